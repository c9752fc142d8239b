// Whole frames through the display thread: the machine runs, on its emulation thread, a boot
// image that draws five VDP2 layers and a VDP1 list and waits for V-Blank as a game does; each
// V-Blank-In hands the frame over to the display thread, which composes it and presents it to a
// presenter that keeps nothing.
// Counters: emulated frames a second (and as a multiple of the console's 60), and per frame the
// emulation thread's wait in the hand-over, the display thread's composing and presenting, and
// the hand-over's own cost (the wait less the drawing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "bench_support.h"
#include "display/d3d_wnd.h"
#include "display/display_host_link.h"
#include "host/host.h"
#include "machine/saturn.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The emulation side's hooks: the frame goes to the display, the time it takes is summed.
class CFrameHost final : public IHost {
public:
    void AppendLogLine(const char*) override {}
    void WaitDisplayFrame() override {
        const int64_t start = NowNs();
        m_link.WaitDisplayFrame();
        m_nWaitNs.fetch_add(NowNs() - start, std::memory_order_relaxed);
        m_nHandOvers.fetch_add(1, std::memory_order_relaxed);
    }

    CDisplayHostLink m_link;
    std::atomic<int64_t> m_nWaitNs{0};
    std::atomic<uint64_t> m_nHandOvers{0};
};

// Draws nowhere; counts the pictures and the display thread's time from the frame's start
// (the VDP1 renderer's plot check, the first step of a handed-over frame) to its present.
class CNullPresenter final : public IFramePresenter {
public:
    bool Present(const uint32_t*, int, int, int) override {
        m_nDrawNs.fetch_add(NowNs() - m_nFrameStart.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_nFrames;
        }
        m_presented.notify_all();
        return true;
    }
    // Waits until count pictures were presented in all; false after five seconds without one.
    bool WaitFrames(uint64_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        uint64_t seen = m_nFrames;
        while (m_nFrames < count) {
            if (!m_presented.wait_for(guard, std::chrono::seconds(5),
                                      [&] { return m_nFrames != seen; }))
                return false;
            seen = m_nFrames;
        }
        return true;
    }
    uint64_t Frames() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nFrames;
    }

    std::atomic<int64_t> m_nFrameStart{0};
    std::atomic<int64_t> m_nDrawNs{0};

private:
    std::mutex m_lock;
    std::condition_variable m_presented;
    uint64_t m_nFrames = 0;
};

// The real VDP1 renderer, with the start of each frame noted for the presenter.
class CTimedVdp1 final : public IVdp1Renderer {
public:
    CTimedVdp1(std::unique_ptr<IVdp1Renderer> inner, CNullPresenter* presenter)
        : m_inner(std::move(inner)), m_presenter(presenter) {}
    void Attach(CVdp1* vdp1, const IDisplayStatus* display, d3d::CDevice* device) override {
        m_inner->Attach(vdp1, display, device);
    }
    void ReleaseTextures() override { m_inner->ReleaseTextures(); }
    void CheckPlotTrigger() override {
        m_presenter->m_nFrameStart.store(NowNs(), std::memory_order_relaxed);
        m_inner->CheckPlotTrigger();
    }
    void CheckFrameBufferMode() override { m_inner->CheckFrameBufferMode(); }
    void ChangeFrame() override { m_inner->ChangeFrame(); }
    void ExecutePlot() override { m_inner->ExecutePlot(); }
    void ExecuteErase() override { m_inner->ExecuteErase(); }
    void DrawDisplayList(d3d::CDevice* device) override { m_inner->DrawDisplayList(device); }
    bool ChangePending() const override { return m_inner->ChangePending(); }
    void SetChangePending(bool pending) override { m_inner->SetChangePending(pending); }
    int DrawRequest() const override { return m_inner->DrawRequest(); }

private:
    std::unique_ptr<IVdp1Renderer> m_inner;
    CNullPresenter* m_presenter;
};

void BM_FramesThroughDisplay(benchmark::State& state) {
    EnterBenchFolder("tamarack-frame-bench");
    CFrameHost host;
    SetHost(&host);
    CNullPresenter presenter;
    CSaturn machine(FRAME_BIOS);
    machine.m_nPowerOffDelayMs = 0;
    CD3DWnd display;
    display.SetPresenter(&presenter);
    display.SetRendererFactories(CreateLayerRenderer, [&](CSaturn* saturn) {
        return std::unique_ptr<IVdp1Renderer>(
            std::make_unique<CTimedVdp1>(CreateVdp1Renderer(saturn), &presenter));
    });
    host.m_link.Attach(&display);
    const bool started = machine.PowerOn() == 1 && display.Start(&machine) == 0;
    // A few frames first: the machine's start delay and the boot image's set-up.
    bool flowing = started && presenter.WaitFrames(10);

    constexpr uint64_t kFramesPerBatch = 30;
    const uint64_t handOvers0 = host.m_nHandOvers.load();
    const int64_t wait0 = host.m_nWaitNs.load();
    const uint64_t presented0 = presenter.Frames();
    const int64_t draw0 = presenter.m_nDrawNs.load();
    const int64_t clock0 = NowNs();
    for (auto _ : state) {
        if (!flowing) break;
        flowing = presenter.WaitFrames(presenter.Frames() + kFramesPerBatch);
    }
    const double handOvers = double(host.m_nHandOvers.load() - handOvers0);
    const double waitMs = double(host.m_nWaitNs.load() - wait0) * 1e-6;
    const double presented = double(presenter.Frames() - presented0);
    const double drawMs = double(presenter.m_nDrawNs.load() - draw0) * 1e-6;
    const double seconds = double(NowNs() - clock0) * 1e-9;

    display.Stop();
    machine.PowerOff();
    host.m_link.Detach();
    SetHost(nullptr);
    const int drawCalls = display.Device() ? display.Device()->DrawCalls() : 0;
    if (!flowing) {
        state.SkipWithError(started ? "no frames came through the display" : "could not start");
        return;
    }
    // Every picture: five layers and the hundred VDP1 commands.
    if (presenter.Frames() == 0 || uint64_t(drawCalls) / presenter.Frames() < 100) {
        state.SkipWithError("the frames did not draw five layers and a hundred sprites");
        return;
    }
    const double fps = seconds > 0 ? handOvers / seconds : 0.0;
    state.counters["fps"] = fps;
    state.counters["x_console"] = fps / 60.0;
    state.counters["wait_ms"] = handOvers > 0 ? waitMs / handOvers : 0.0;
    state.counters["draw_ms"] = presented > 0 ? drawMs / presented : 0.0;
    state.counters["handover_ms"] =
        handOvers > 0 && presented > 0 ? waitMs / handOvers - drawMs / presented : 0.0;
}
BENCHMARK(BM_FramesThroughDisplay)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
