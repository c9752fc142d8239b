// The "SEGA Saturn" window's paint at full screen (1600 x 1000): the display's 640 x 480 picture
// stretched into the widget, as the GUI thread does it for every frame shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <vector>

#include "display/d3d_wnd.h"
#include "ui/saturn_window.h"

namespace {

// One QApplication for the whole process, kept in statics so later runs of the benchmark reuse it.
// The platform is set to offscreen only when QT_QPA_PLATFORM is unset, and before the application
// is built, so the window can be painted without a screen.
QApplication& App() {
    static int argc = 1;
    static char name[] = "ui_window_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_PaintFullScreen(benchmark::State& state) {
    App();
    CD3DWnd display;
    CSaturnWindow window(&display);
    window.resize(1600, 1000);
    std::vector<uint32_t> picture(640 * 480);
    // Each pixel is its index times a constant, kept to 24 bits, so neighbouring pixels differ and
    // the stretch cannot pass over runs of one colour.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    window.Present(picture.data(), 640, 480, 640);
    QElapsedTimer waited;
    waited.start();
    // Events are pumped in 10 ms slices for up to five seconds, until the window reports a picture
    // shown. Without this, the measured paints would draw a widget that holds no picture.
    while (window.PicturesShown() == 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (window.PicturesShown() == 0) {
        state.SkipWithError("the window took no picture");
        return;
    }
    QImage target(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        window.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel("640x480 into 1600x1000");
    display.SetPresenter(nullptr);
}
BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace
