// Under a real X server: start the program, power on with the picture BIOS, and look at the two
// windows as a person would. The screenshots are written beside the test for viewing.
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "ui/debugger_app.h"
#include "ui/main_frame.h"
#include "ui/saturn_window.h"
#include "ui_support.h"

TEST(Screenshot, MainWindowAndSegaSaturnWindowAfterPowerOn) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CUiScratch scratch;
    scratch.Dir().Write("picture.bin", PictureBios());
    CDebuggerApp app(Variant::V06);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    frame.SetBiosPath(QString::fromStdString(scratch.File("picture.bin")));
    ASSERT_TRUE(WaitFor([&] { return frame.isVisible() && frame.isMaximized(); }));
    frame.OnPowerOn();
    auto* window = dynamic_cast<CSaturnWindow*>(frame.SaturnWindow());
    ASSERT_NE(window, nullptr);
    window->move(200, 150);

    // The widget's own pixels, scaled from the display's picture: red over green.
    QImage shot;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (window->PicturesShown() == 0) return false;
            shot = window->grab().toImage();
            const int w = shot.width(), h = shot.height();
            return RedShare(shot, QRect(w / 10, h / 10, w * 8 / 10, h * 3 / 10)) > 0.9 &&
                   GreenShare(shot, QRect(w / 10, h * 6 / 10, w * 8 / 10, h * 3 / 10)) > 0.9;
        },
        60000))
        << "red " << RedShare(shot, shot.rect()) << " green " << GreenShare(shot, shot.rect());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("SEGA Saturn"));

    // The main window shows the log of the power-on; the whole screen is kept for a person.
    QImage main = frame.grab().toImage();
    EXPECT_GT(main.width(), 600);
    EXPECT_TRUE(LogHas(frame, "**** Saturn Power [ON] ****\r\n"));
    const QByteArray dir = qgetenv("TAMARACK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        WaitFor([] { return false; }, 300);  // let the window manager-less screen settle
        const QString base = QString::fromLocal8Bit(dir);
        main.save(base + QStringLiteral("/main_window.png"));
        shot.save(base + QStringLiteral("/sega_saturn_window.png"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(base + QStringLiteral("/screen.png"));
    }
    frame.OnPowerOff();
    EXPECT_FALSE(frame.IsPoweredOn());
}
