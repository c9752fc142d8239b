// The display object: start and stop, the frame handshake with the emulation side, the event
// loop (minimise, restore, click), device objects and composition by priority.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "display/d3d_wnd.h"
#include "display/display_host_link.h"
#include "display_fixture.h"
#include "host/host.h"
#include "platform/platform.h"
#include "scu/scu.h"
#include "support/golden.h"

namespace {

DisplayEvent Event(DisplayEvent::Type type) {
    DisplayEvent e;
    e.type = type;
    return e;
}

DisplayEvent SizeEvent(bool minimised) {
    DisplayEvent e = Event(DisplayEvent::Size);
    e.minimised = minimised;
    return e;
}

// Runs a hand-over on its own thread (the emulation thread held by a minimised window) and
// waits until it has handed its frame over.
struct HeldHandOver {
    explicit HeldHandOver(DisplayFixture& f)
        : thread([this, &f] {
              f.display.HandOverFrame();
              returned = true;
          }) {
        EXPECT_TRUE(WaitFor([&] { return f.display.m_bFrameReady.load() == 1; }));
    }
    ~HeldHandOver() {
        if (thread.joinable()) thread.join();
    }
    std::atomic<bool> returned{false};
    std::thread thread;
};

bool HasBox(const CRecordingHost& host, const std::string& box) {
    for (const std::string& b : host.Boxes())
        if (b == box) return true;
    return false;
}

}  // namespace

TEST(Display, ConstructedWithTitleAndNothingRunning) {
    CD3DWnd display;
    EXPECT_EQ("SEGA Saturn", display.Title());
    EXPECT_EQ(0, display.m_bRunning.load());
    EXPECT_EQ(0, display.m_bFrameReady.load());
    EXPECT_FALSE(display.IsReady());
    EXPECT_EQ(nullptr, display.m_pNbg0);
    EXPECT_EQ(1, display.m_bVideoOn.load());
    // No thread: Stop returns without waiting.
    const uint64_t sleeps = platform::SleepsOnThisThread();
    EXPECT_EQ(0, display.Stop());
    EXPECT_EQ(sleeps, platform::SleepsOnThisThread());
}

TEST(Display, StartBuildsRenderersAndDeviceObjectsThenStopEndsTheThread) {
    DisplayFixture f;
    f.Start();
    for (TestLayer* layer : f.layers) {
        ASSERT_NE(nullptr, layer);
        EXPECT_EQ(1, layer->creates);
        EXPECT_TRUE(layer->HasTexture());
    }
    ASSERT_NE(nullptr, f.vdp1);
    EXPECT_TRUE(f.vdp1->attached);
    EXPECT_TRUE(f.display.IsActive());
    EXPECT_EQ(1, f.display.m_bRunning.load());
    EXPECT_EQ(0, f.display.Stop());
    EXPECT_TRUE(f.display.ThreadFinished());
    EXPECT_EQ(0, f.display.ThreadExitCode());
    EXPECT_FALSE(f.display.IsReady());
}

TEST(Display, StopDuringStartUpEndsTheThread) {
    for (int i = 0; i < 20; ++i) {
        DisplayFixture f;
        ASSERT_EQ(0, f.display.Start(&f.machine.m));
        EXPECT_EQ(0, f.display.Stop());  // at once, whatever the thread has done so far
        EXPECT_TRUE(f.display.ThreadFinished());
        EXPECT_EQ(0, f.display.m_bRunning.load());
        f.display.HandOverFrame();  // not ready: passes at once
    }
}

TEST(Display, HandOverWaitsUntilTheFrameIsDrawnAndSetsDisp) {
    DisplayFixture f;
    f.Start();
    f.Reg(VDP2_TVMD) = 0x0000;
    std::atomic<bool> handing{false};
    bool sawWaiting = false;
    f.layers[0]->onUpdate = [&] { sawWaiting = handing.load(); };
    handing = true;
    f.display.HandOverFrame();
    handing = false;
    EXPECT_TRUE(sawWaiting);  // the frame was composed while the emulation side waited
    EXPECT_EQ(1u, f.display.FramesDrawn());
    EXPECT_EQ(0, f.display.m_bFrameReady.load());
    EXPECT_EQ(0x8000, f.Reg(VDP2_TVMD) & 0x8000);
    f.display.HandOverFrame();
    EXPECT_EQ(2u, f.display.FramesDrawn());
    EXPECT_EQ(2u, f.display.Headless().Frames());
}

TEST(Display, EmulationLoopWaitsAtVBlankInAndNeverWritesVideoStateDuringAFrame) {
    DisplayFixture f;
    f.Start();
    CDisplayHostLink link;
    link.Attach(&f.display);
    std::atomic<bool> inHandOver{false};
    int framesSeenInWait = 0, framesOutside = 0;
    f.layers[0]->onUpdate = [&] { (inHandOver.load() ? framesSeenInWait : framesOutside)++; };
    f.machine.m.m_pScu->InterruptMask.store(0);
    f.machine.host.onWaitDisplayFrame = [&] {
        inHandOver = true;
        link.WaitDisplayFrame();
        inHandOver = false;
    };
    // Two frames of the real loop: V-Blank-Out at 409,601, V-Blank-In 224 lines later.
    f.machine.m.RunIterations(409601 + 224 * 320 + 204800 + 10);
    EXPECT_GE(f.machine.host.frameCount.load(), 1);
    EXPECT_EQ(f.machine.host.frameCount.load(), framesSeenInWait);
    EXPECT_EQ(0, framesOutside);
    EXPECT_EQ(0x8000, f.Reg(VDP2_TVMD) & 0x8000);

    // Masked V-Blank-In: no handover.
    int before = f.machine.host.frameCount.load();
    f.machine.m.m_pScu->InterruptMask.store(0x1);
    f.machine.m.RunIterations(204800 * 2);
    EXPECT_EQ(before, f.machine.host.frameCount.load());
    link.Detach();
}

TEST(Display, VideoMemoryStaysStillWhileAFrameIsComposed) {
    DisplayFixture f;
    f.Start();
    CRamBlock& vram = *f.machine.m.m_pVdp2->m_pVram;
    uint32_t seenAtUpdate = 0;
    int changed = 0;
    f.layers[0]->onUpdate = [&] {
        seenAtUpdate = LoadBE(vram.m_pData, ACCESS_LONG);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    f.layers[0]->priority = 1;
    f.layers[0]->onDraw = [&] { changed += LoadBE(vram.m_pData, ACCESS_LONG) != seenAtUpdate; };
    // The "emulation thread" writes video memory as fast as it can between frames.
    std::thread emulation([&] {
        for (uint32_t n = 0; n < 20; ++n) {
            for (uint32_t k = 0; k < 1000; ++k) StoreBE(vram.m_pData, n * 1000 + k, ACCESS_LONG);
            f.display.HandOverFrame();
        }
    });
    emulation.join();
    EXPECT_EQ(20u, f.display.FramesDrawn());
    EXPECT_EQ(0, changed);
}

TEST(Display, MinimisedWindowHoldsTheEmulationUntilRestored) {
    DisplayFixture f;
    f.Start();
    f.PostBetweenFrames(SizeEvent(true));
    f.display.HandOverFrame();  // the loop takes the event after this frame
    ASSERT_TRUE(WaitFor([&] { return !f.display.IsActive(); }));
    const uint64_t drawn = f.display.FramesDrawn();
    HeldHandOver emulation(f);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(emulation.returned.load());
    EXPECT_EQ(drawn, f.display.FramesDrawn());
    int creates = f.layers[0]->creates;
    f.display.PostEvent(SizeEvent(false));  // restore: the device objects are rebuilt
    emulation.thread.join();
    EXPECT_TRUE(f.display.IsActive());
    ASSERT_TRUE(WaitFor([&] { return f.display.IsReady(); }));
    EXPECT_GT(f.layers[0]->creates, creates);
    EXPECT_TRUE(f.layers[0]->HasTexture());
    // The rebuild let the waiting frame go undrawn; the next one is drawn.
    f.display.HandOverFrame();
    EXPECT_EQ(drawn + 1, f.display.FramesDrawn());
}

TEST(Display, StopReleasesAnEmulationThreadWaitingInTheHandover) {
    DisplayFixture f;
    f.Start();
    f.PostBetweenFrames(SizeEvent(true));
    f.display.HandOverFrame();
    ASSERT_TRUE(WaitFor([&] { return !f.display.IsActive(); }));
    HeldHandOver emulation(f);
    EXPECT_EQ(0, f.display.Stop());
    emulation.thread.join();
    EXPECT_TRUE(emulation.returned.load());
    EXPECT_TRUE(f.display.ThreadFinished());
}

TEST(Display, StopEndsTheFrameInProgressBeforeReleasingTheEmulation) {
    DisplayFixture f;
    f.Start();
    std::atomic<bool> composing{false}, entered{false};
    f.layers[0]->onUpdate = [&] {
        composing = true;
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        composing = false;
    };
    bool releasedDuringFrame = true;
    std::thread emulation([&] {
        f.display.HandOverFrame();
        releasedDuringFrame = composing.load();
    });
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    EXPECT_EQ(0, f.display.Stop());  // while the frame is being composed
    emulation.join();
    EXPECT_FALSE(releasedDuringFrame);
    EXPECT_TRUE(f.display.ThreadFinished());
    EXPECT_EQ(0, f.display.m_bRunning.load());
    EXPECT_EQ(0, f.display.m_bFrameReady.load());
}

TEST(Display, ClickTogglesFullScreenAndRebuildsTheDevice) {
    DisplayFixture f;
    f.Start();
    int creates = f.layers[4]->creates;
    f.PostBetweenFrames(Event(DisplayEvent::LButtonDown));
    f.display.HandOverFrame();  // the loop takes the click after this frame
    ASSERT_TRUE(WaitFor([&] { return f.display.IsFullScreen() && f.display.IsReady(); }));
    EXPECT_TRUE(f.display.Headless().FullScreen());
    EXPECT_EQ(creates + 1, f.layers[4]->creates);
    f.PostBetweenFrames(Event(DisplayEvent::LButtonDown));
    f.display.HandOverFrame();
    ASSERT_TRUE(WaitFor([&] { return !f.display.IsFullScreen() && f.display.IsReady(); }));
    EXPECT_FALSE(f.display.Headless().FullScreen());
    EXPECT_EQ(creates + 2, f.layers[4]->creates);
}

// A paused machine hands no frame over: the display sits in its frame wait, and a click acts at
// the first frame after Go, not before.
TEST(Display, AClickWhilePausedTogglesAtTheNextFrameAfterGo) {
    DisplayFixture f;
    f.machine.m.Pause();
    f.Start();
    const int creates = f.layers[0]->creates;
    f.PostBetweenFrames(Event(DisplayEvent::LButtonDown));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(f.display.WaitsForFrame());
    EXPECT_FALSE(f.display.IsFullScreen());
    EXPECT_EQ(creates, f.layers[0]->creates);

    f.machine.m.Go();
    f.display.HandOverFrame();
    ASSERT_TRUE(WaitFor([&] { return f.display.IsFullScreen() && f.display.WaitsForFrame(); }));
    EXPECT_EQ(1u, f.display.FramesDrawn());  // drawn before the click was taken
    EXPECT_TRUE(f.display.Headless().FullScreen());
    EXPECT_EQ(creates + 1, f.layers[0]->creates);
}

// With no frames at all, clicks wait in the queue, and Stop still ends the thread.
TEST(Display, ClicksWithoutFramesWaitAndStopEndsTheThread) {
    DisplayFixture f;
    f.Start();
    const int creates = f.layers[0]->creates;
    for (int i = 0; i < 3; ++i) f.PostBetweenFrames(Event(DisplayEvent::LButtonDown));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(f.display.IsFullScreen());
    EXPECT_EQ(creates, f.layers[0]->creates);
    EXPECT_EQ(0, f.display.Stop());
    EXPECT_TRUE(f.display.ThreadFinished());
    EXPECT_EQ(0, f.display.ThreadExitCode());
    EXPECT_EQ(0u, f.display.FramesDrawn());
}

TEST(Display, QueuedWindowEventsCoalesceAndAFrameIsDrawnBetweenRebuilds) {
    DisplayFixture f;
    f.Start();
    // What the display thread does, in order: R a device rebuild, F a frame.
    std::mutex lock;
    std::string steps;
    auto note = [&](char c) {
        std::lock_guard<std::mutex> guard(lock);
        steps += c;
    };
    f.layers[0]->onCreate = [&] { note('R'); };
    f.layers[0]->onUpdate = [&] { note('F'); };
    // A live resize drag, a click (full screen: one rebuild) and more of the drag, all queued
    // while the display waits for a frame.
    ASSERT_TRUE(WaitFor([&] { return f.display.WaitsForFrame(); }));
    for (int i = 0; i < 30; ++i) f.display.PostEvent(SizeEvent(false));
    f.display.PostEvent(Event(DisplayEvent::LButtonDown));
    for (int i = 0; i < 30; ++i) f.display.PostEvent(SizeEvent(false));
    std::atomic<bool> done{false};
    std::thread emulation([&] {
        while (!done.load()) {
            f.display.HandOverFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return f.display.IsFullScreen() && steps.back() == 'F' &&
               std::count(steps.begin(), steps.end(), 'R') >= 2;
    }));
    done = true;
    emulation.join();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(std::string::npos, steps.find("RR")) << steps;
    // The newest size stands for the drag: a rebuild for it and one for the toggle.
    EXPECT_EQ(2, std::count(steps.begin(), steps.end(), 'R')) << steps;
}

TEST(Display, WindowThatCannotBeCreatedEndsTheThreadAndFramesPass) {
    DisplayFixture f;
    f.display.SetWindowCreationFails(true);
    ASSERT_EQ(0, f.display.Start(&f.machine.m));
    ASSERT_TRUE(WaitFor([&] { return f.display.ThreadFinished(); }));
    EXPECT_EQ(-1, f.display.ThreadExitCode());
    EXPECT_TRUE(HasBox(f.machine.host, "Error: Fail to Create D3DWnd"));
    f.Reg(VDP2_TVMD) = 0;
    f.display.HandOverFrame();
    EXPECT_EQ(0, f.Reg(VDP2_TVMD) & 0x8000);
    EXPECT_EQ(0, f.display.Stop());
}

TEST(Display, FailedPresentDestroysTheWindowAndTheEmulationRunsOn) {
    DisplayFixture f;
    f.Start();
    f.display.Headless().m_bFail = true;
    f.display.HandOverFrame();
    ASSERT_TRUE(WaitFor([&] { return !f.display.WindowExists(); }));
    EXPECT_FALSE(f.display.IsReady());
    EXPECT_FALSE(f.layers[0]->HasTexture());  // the device objects went with the window
    // Not ready: the hand-over passes without giving the display a frame, so none is shown.
    f.Reg(VDP2_TVMD) = 0;
    f.display.HandOverFrame();
    EXPECT_EQ(0, f.Reg(VDP2_TVMD) & 0x8000);
    EXPECT_EQ(0, f.display.m_bFrameReady.load());
    EXPECT_FALSE(f.display.ThreadFinished());
    EXPECT_EQ(0, f.display.Stop());
}

TEST(Display, LayerTextureFailureLogsAndStopsTheSetUp) {
    DisplayFixture f;
    // The factories run in Start; make NBG2 fail once it exists, before the thread builds.
    f.display.SetDeviceCreatedHook([&](d3d::CDevice&) { f.layers[2]->failCreate = true; });
    f.Start();
    EXPECT_TRUE(f.machine.host.HasLine("D3D : Fail To init NBG2\r\n"));
    EXPECT_TRUE(f.layers[1]->HasTexture());
    EXPECT_EQ(0, f.layers[3]->creates);  // later layers left alone
    EXPECT_EQ(0, f.layers[4]->creates);
    EXPECT_FALSE(f.vdp1->attached);
    // Frames are still handed over and drawn; the layer without texture is neither updated
    // nor drawn.
    f.layers[2]->priority = 1;
    f.display.HandOverFrame();
    EXPECT_EQ(1u, f.display.FramesDrawn());
    EXPECT_EQ(0, f.layers[2]->updates);
    EXPECT_EQ(0, f.layers[2]->draws);
}

TEST(Display, ScreenSizeFollowsTvmd) {
    DisplayFixture f;
    f.Start();
    CVdp2& vdp2 = *f.machine.m.m_pVdp2;
    struct Case {
        uint16_t tvmd;
        int width, height;
    } cases[] = {
        {0x0000, 320, 224}, {0x0011, 352, 240}, {0x0022, 640, 256},
        {0x0033, 704, 256},  // vertical 3 keeps the height
        {0x0004, 320, 224}, {0x0017, 704, 240}, {0x0036, 640, 240},
    };
    for (const Case& c : cases) {
        f.Reg(VDP2_TVMD) = c.tvmd;
        f.display.HandOverFrame();
        EXPECT_EQ(c.width, vdp2.m_nScreenWidth) << std::hex << c.tvmd;
        EXPECT_EQ(c.height, vdp2.m_nScreenHeight) << std::hex << c.tvmd;
    }
}

TEST(Display, FrameStepOrderOfTheSpriteRenderer) {
    DisplayFixture f;
    f.Start();
    f.vdp1->calls.clear();
    f.vdp1->changePending = true;
    f.vdp1->drawRequest = 1;
    f.Reg(VDP2_PRISA) = 2;
    f.display.HandOverFrame();
    std::vector<std::string> expect = {"CheckPlotTrigger", "CheckFrameBufferMode", "ChangeFrame",
                                       "ExecutePlot", "DrawDisplayList"};
    EXPECT_EQ(expect, f.vdp1->calls);
    EXPECT_FALSE(f.vdp1->changePending);
    f.vdp1->calls.clear();
    f.vdp1->drawRequest = 2;
    f.display.HandOverFrame();
    expect = {"CheckPlotTrigger", "CheckFrameBufferMode", "ExecuteErase", "DrawDisplayList"};
    EXPECT_EQ(expect, f.vdp1->calls);
}

// ---------------------------------------------------------------------------------------------
// Composition

namespace {

// NBG3 yellow at 1 (bottom), NBG1 green, NBG0 red and RBG0 cyan at 3, sprites magenta at 4,
// NBG2 blue-grey at 5 with colour calculation (ratio 16).
void SetScene(DisplayFixture& f) {
    struct L {
        int prio;
        uint8_t r, g, b;
        Rect rect;
        int ratio;
    } scene[5] = {
        {3, 255, 0, 0, {0, 0, 400, 300}, 0},       // NBG0
        {3, 0, 255, 0, {100, 100, 500, 400}, 0},   // NBG1
        {5, 64, 64, 200, {200, 50, 600, 250}, 16}, // NBG2
        {1, 255, 255, 0, {40, 200, 320, 470}, 0},  // NBG3
        {3, 0, 255, 255, {300, 280, 640, 480}, 0}, // RBG0
    };
    for (int i = 0; i < 5; ++i) {
        TestLayer& l = *f.layers[i];
        l.priority = scene[i].prio;
        l.r = scene[i].r;
        l.g = scene[i].g;
        l.b = scene[i].b;
        l.rect = scene[i].rect;
        l.ratio = scene[i].ratio;
    }
    f.vdp1->rect = {150, 150, 260, 360};
    f.Reg(VDP2_PRISA) = 4;
}

}  // namespace

TEST(DisplayComposition, LayersStackByPriorityThenNbg3ToRbg0ThenSprites) {
    DisplayFixture f;
    f.Start();
    SetScene(f);
    f.display.HandOverFrame();
    EXPECT_EQ(0xFF0000u, f.PixelAt(149, 120));  // NBG0 over NBG1 at equal priority (its keyed hole starts at 150)
    EXPECT_EQ(0x00FFFFu, f.PixelAt(350, 290));  // RBG0 over NBG0
    EXPECT_EQ(0xFF00FFu, f.PixelAt(200, 280));  // sprites (4) over priority 3
    EXPECT_EQ(0xA120E7u, f.PixelAt(200, 200));  // NBG2 (5) blended over the sprites
    EXPECT_EQ(0x00FF00u, f.PixelAt(450, 265));  // NBG1 alone
    EXPECT_EQ(0xFFFF00u, f.PixelAt(60, 450));   // NBG3 alone
    EXPECT_EQ(0x000000u, f.PixelAt(620, 20));   // nothing
    // NBG2 at 5 blended over red: its red 64 packs to 8 and expands to 66;
    // (66 * 127 + 255 * 128 + 127) / 255 = 161.
    uint32_t p = f.PixelAt(250, 60);
    EXPECT_EQ(161u, p >> 16);
    // Keyed holes: NBG0's (texels 3-4 of 8 across 400 x 300) shows NBG1 beneath; NBG2's shows
    // NBG1 unblended.
    EXPECT_EQ(0x00FF00u, f.PixelAt(180, 130));
    EXPECT_EQ(0x00FF00u, f.PixelAt(420, 150));
    EXPECT_TRUE(golden::MatchesGolden("display", "composition", f.Picture().data(), 640, 480,
                                      640));
}

TEST(DisplayComposition, SwitchesPriorityZeroAndVideoOff) {
    DisplayFixture f;
    f.Start();
    SetScene(f);
    f.display.m_bNBG0 = 0;  // NBG0 gone: NBG1 shows where they overlapped
    f.display.HandOverFrame();
    EXPECT_EQ(0x00FF00u, f.PixelAt(149, 120));
    EXPECT_EQ(0, f.layers[0]->updates);

    f.display.m_bNBG0 = 1;
    f.display.m_bNBG1 = 0;  // gates RBG0 as well
    f.layers[4]->draws = 0;
    f.display.HandOverFrame();
    EXPECT_EQ(0xFF0000u, f.PixelAt(149, 120));
    EXPECT_NE(0x00FFFFu, f.PixelAt(500, 450));
    EXPECT_EQ(0, f.layers[4]->draws);

    f.display.m_bNBG1 = 1;
    f.display.m_bVDP1 = 0;
    f.layers[3]->priority = 0;  // priority 0 is never drawn
    f.display.HandOverFrame();
    EXPECT_EQ(0xFF0000u, f.PixelAt(200, 280));
    EXPECT_EQ(0x000000u, f.PixelAt(60, 450));

    f.display.m_bVDP1 = 1;
    f.Reg(VDP2_PRISA) = 0;  // sprites at 0: not drawn
    f.display.HandOverFrame();
    EXPECT_EQ(0xFF0000u, f.PixelAt(200, 280));

    f.display.m_bVideoOn = 0;
    int updates = f.layers[1]->updates;
    f.display.HandOverFrame();
    EXPECT_EQ(updates, f.layers[1]->updates);
    for (uint32_t px : f.Picture()) ASSERT_EQ(0u, px);
}

TEST(DisplayComposition, EarlierProgramDrawsPriorityZeroAndDoesNotWait) {
    DisplayFixture f(Variant::V03);
    f.Reg(VDP2_TVMD) = 0;
    f.StartWithScene([&] {
        SetScene(f);
        f.layers[3]->priority = 0;
    });
    f.display.HandOverFrame();  // flags the frame and returns at once
    EXPECT_EQ(0x8000, f.Reg(VDP2_TVMD) & 0x8000);
    ASSERT_TRUE(WaitFor([&] { return f.display.FramesDrawn() >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return f.display.Headless().Frames() >= 3; }));
    EXPECT_EQ(0xFFFF00u, f.PixelAt(60, 450));  // NBG3 at priority 0 still drawn
    EXPECT_EQ(0, f.display.m_bFrameReady.load());
    EXPECT_EQ(0, f.display.Stop());
}

TEST(DisplayComposition, SceneThatCannotBeBegunShowsOnlyTheClear) {
    DisplayFixture f;
    f.display.SetDeviceCreatedHook([](d3d::CDevice& device) { device.SetBeginSceneFail(true); });
    f.Start();
    SetScene(f);
    f.display.HandOverFrame();
    EXPECT_EQ(1, f.layers[0]->updates);  // the frame step ran
    EXPECT_EQ(0, f.layers[0]->draws);
    for (uint32_t px : f.Picture()) ASSERT_EQ(0u, px);
    EXPECT_EQ(0x8000, f.Reg(VDP2_TVMD) & 0x8000);
}
