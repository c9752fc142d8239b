// The renderer's frame: plot trigger, frame-buffer modes, the command-table walk and its bounds.
#include <gtest/gtest.h>

#include "vdp1_test_util.h"

using namespace vdp1test;

namespace {

class Vdp1Frame : public ::testing::TestWithParam<Variant> {
protected:
    Vdp1Rig rig{GetParam()};
    bool V03() const { return GetParam() == Variant::V03; }
    uint32_t Status() { return rig.fx.m.m_pScu->InterruptSatus.load(); }
};

TEST_P(Vdp1Frame, PlotOfFreshVramExecutesNothingButEnds) {
    rig.vdp1->m_bLog = 1;
    rig.vdp1->EDSR = 0x1234;
    rig.renderer.ExecutePlot();
    EXPECT_EQ(rig.renderer.m_nLastExecuted, 0);
    EXPECT_TRUE(rig.fx.host.HasLine("VDP1: Execute Plot '\n"));
    EXPECT_TRUE(rig.fx.host.HasLine("VDP1: Comannd count 0\n"));
    EXPECT_EQ(Status() & 0x2000, 0x2000u);
    EXPECT_EQ(rig.R16(kEDSR), 0xFFFF);
    EXPECT_EQ(rig.renderer.DrawRequest(), 0);
}

TEST_P(Vdp1Frame, EndlessChainIsCut) {
    // 1,000 polygons chained by "next" without an end bit: the walk runs into the end of the
    // first 64 KB and wraps, so only the command limit (or the earlier program's walk limit)
    // ends it.
    for (uint32_t i = 0; i < 2048; ++i) rig.WriteCommand(i * 32, Polygon(0x8001, 0, 0, 1, 1));
    rig.renderer.ExecutePlot();
    if (V03()) {
        EXPECT_EQ(rig.renderer.m_nLastWalked, 257);
        EXPECT_EQ(rig.renderer.m_nLastExecuted, 257);
        EXPECT_EQ(rig.renderer.m_DisplayList.size(), 257u);  // exchanged at the plot's end
    } else {
        EXPECT_EQ(rig.renderer.m_nLastExecuted, 801);
        EXPECT_EQ(rig.renderer.m_DrawList.size(), 801u);
    }
}

TEST_P(Vdp1Frame, LoopOfSkippedEntriesEnds) {
    // Entry 0 skips to entry 1, entry 1 skips back to entry 0: nothing is ever executed.
    Cmd a = Polygon(0x8001, 0, 0, 1, 1), b = a;
    a.ctrl = 0x5004, a.link = 0x20 / 8;
    b.ctrl = 0x5004, b.link = 0;
    rig.WriteCommand(0, a);
    rig.WriteCommand(0x20, b);
    rig.renderer.ExecutePlot();
    EXPECT_EQ(rig.renderer.m_nLastExecuted, 0);
    EXPECT_EQ(rig.renderer.m_nLastWalked, V03() ? 257 : CVdp1Renderer::kMaxWalkedEntries);
    EXPECT_EQ(Status() & 0x2000, 0x2000u);
    EXPECT_EQ(rig.R16(kEDSR), 0xFFFF);
}

TEST_P(Vdp1Frame, JumpModesSkipsAndEnd) {
    // 0x000 call 0x100 -> 0x100 polygon, return -> 0x020 skip-next -> 0x040 assign 0x200 ->
    // 0x200 skip-call 0x300 -> 0x300 return (skipped) -> 0x220 end (never executed).
    Cmd call = Polygon(0x8001, 0, 0, 1, 1);
    call.ctrl = 0x2004, call.link = 0x100 / 8;
    Cmd sub = Polygon(0x8002, 0, 0, 1, 1);
    sub.ctrl = 0x3004;
    Cmd skipNext = Polygon(0x8003, 0, 0, 1, 1);
    skipNext.ctrl = 0x4004;
    Cmd assign = Polygon(0x8004, 0, 0, 1, 1);
    assign.ctrl = 0x1004, assign.link = 0x200 / 8 + 3;  // the low two link bits are ignored
    Cmd skipCall = Polygon(0x8005, 0, 0, 1, 1);
    skipCall.ctrl = 0x6004, skipCall.link = 0x300 / 8;
    Cmd skipRet = Polygon(0x8006, 0, 0, 1, 1);
    skipRet.ctrl = 0x7004;
    Cmd end = Polygon(0x8007, 0, 0, 1, 1);
    end.ctrl = 0x8004;
    rig.WriteCommand(0x000, call);
    rig.WriteCommand(0x100, sub);
    rig.WriteCommand(0x020, skipNext);
    rig.WriteCommand(0x040, assign);
    rig.WriteCommand(0x200, skipCall);
    rig.WriteCommand(0x300, skipRet);
    rig.WriteCommand(0x220, end);
    rig.renderer.ExecutePlot();
    const auto& list = V03() ? rig.renderer.m_DisplayList : rig.renderer.m_DrawList;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].corners[0].diffuse, 0x080000u);  // call
    EXPECT_EQ(list[1].corners[0].diffuse, 0x100000u);  // subroutine
    EXPECT_EQ(list[2].corners[0].diffuse, 0x200000u);  // assign
    EXPECT_EQ(rig.renderer.m_nLastExecuted, 3);
    EXPECT_EQ(rig.renderer.m_nLastWalked, 6);
}

TEST_P(Vdp1Frame, ReturnWithoutCallGoesToZero) {
    Cmd first = Polygon(0x8001, 0, 0, 1, 1);
    first.ctrl = 0x1004, first.link = 0x40 / 8;  // 0x000 -> 0x040
    Cmd ret = Polygon(0x8002, 0, 0, 1, 1);
    ret.ctrl = 0x3004;  // 0x040 -> return address 0
    rig.WriteCommand(0, first);
    rig.WriteCommand(0x40, ret);
    rig.renderer.ExecutePlot();  // loops 0 -> 0x40 -> 0 ... until the limit
    EXPECT_EQ(rig.renderer.m_nLastExecuted, V03() ? 257 : 801);
}

TEST_P(Vdp1Frame, PlotTriggerAndTvModeLines) {
    rig.vdp1->m_bLog = 1;
    struct Row {
        uint16_t ptmr;
        int request;
        const char* line;
    };
    const Row rows[] = {
        {1, 1, "VDP1: Plot Trigger Register Changed to 'Wait Drawing until 01B(] is written'\n"},
        {0, 0, "VDP1: Plot Trigger Register Changed to 'idle'\n"},
        {2, 1, "VDP1: Plot Trigger Register Changed to 'Start Drawing Automatic'\n"},
        {3, 1, nullptr},  // unchanged request, no line, but remembered
        {2, 1, "VDP1: Plot Trigger Register Changed to 'Start Drawing Automatic'\n"},
    };
    rig.renderer.CheckPlotTrigger();  // first check: logs the current TV mode
    EXPECT_TRUE(rig.fx.host.HasLine("vdp1 : TV mode 'Normal' 16bit Color\r\n"));
    for (const Row& r : rows) {
        rig.fx.host.Clear();
        rig.W16(kPTMR, r.ptmr);
        rig.fx.host.Clear();
        rig.renderer.CheckPlotTrigger();
        EXPECT_EQ(rig.renderer.DrawRequest(), r.request) << r.ptmr;
        if (r.line != nullptr) {
            EXPECT_EQ(rig.fx.host.Lines(), std::vector<std::string>{r.line});
        } else {
            EXPECT_TRUE(rig.fx.host.Lines().empty());
        }
    }
    // Writing 2 again changes nothing.
    rig.renderer.m_nDrawRequest = 0;
    rig.W16(kPTMR, 2);
    rig.renderer.CheckPlotTrigger();
    EXPECT_EQ(rig.renderer.DrawRequest(), 0);

    // TV mode lines come whatever the switch; mode 5 is remembered without a line.
    rig.vdp1->m_bLog = 0;
    const char* modes[] = {"vdp1 : TV mode 'HighRes' 8bit Color\r\n",
                           "vdp1 : TV mode 'Rotation 16' 16bit Color\r\n",
                           "vdp1 : TV mode 'Rotation 8' 8bit Color\r\n",
                           "vdp1 : TV mode 'HDTV' 16bit Color\r\n"};
    for (uint16_t m = 1; m <= 4; ++m) {
        rig.W16(kTVMR, m);
        rig.fx.host.Clear();
        rig.renderer.CheckPlotTrigger();
        EXPECT_EQ(rig.fx.host.Lines(), std::vector<std::string>{modes[m - 1]});
    }
    rig.W16(kTVMR, 5);
    rig.fx.host.Clear();
    rig.renderer.CheckPlotTrigger();
    rig.renderer.CheckPlotTrigger();
    EXPECT_TRUE(rig.fx.host.Lines().empty());
}

// The frame-buffer mode table: what each guest write of FBCR does to the next frame step.
struct ModeRow {
    const char* name;
    uint16_t tvmr, modr, ptmr;
    uint16_t fbcr;
    int request;      // draw request after the check
    bool change;      // frame change due (full program)
    const char* line;
};

TEST_P(Vdp1Frame, FrameBufferModeTable) {
    const char* kOne = "VDP1: Frame Buffer Mode Changed to 'One cycle mode' \n";
    const char* kErase = "VDP1: Frame Buffer Mode Changed to 'Manual Mode ( erase )'\n";
    const char* kChange = "VDP1: Frame Buffer Mode Changed to 'Manual Mode ( change )'\n";
    const char* kBoth = "VDP1: Frame Buffer Mode Changed to 'Manual Mode ( erase & change )'\n";
    // VBE lives in TVMR bit 3, in MODR bit 3 for the earlier program.
    const uint16_t vbeT = V03() ? 0 : 8, vbeM = V03() ? 8 : 0;
    const ModeRow rows[] = {
        {"one cycle", 0, 0, 0, 0x10, 1, !V03(), kOne},
        {"mode 1", 0, 0, 0, 0x11, 0, false, nullptr},
        {"erase", 0, 0, 0, 2, 2, false, kErase},
        {"change", 0, 0, 0, 3, 1, !V03(), kChange},
        {"erase and change", vbeT, vbeM, 0, 3, 1, false, kBoth},
        {"erase with automatic drawing", 0, 0, 2, 2, V03() ? 2 : 1, false, kErase},
    };
    for (const ModeRow& r : rows) {
        Vdp1Rig rig2(GetParam());
        rig2.vdp1->m_bLog = 1;
        rig2.W16(kTVMR, r.tvmr);
        rig2.W16(kMODR, r.modr);
        rig2.W16(kPTMR, r.ptmr);
        rig2.renderer.m_wLastPtmr = r.ptmr;  // the trigger check is not under test here
        rig2.W16(kFBCR, r.fbcr);
        rig2.fx.host.Clear();
        rig2.renderer.CheckFrameBufferMode();
        EXPECT_EQ(rig2.renderer.DrawRequest(), r.request) << r.name;
        EXPECT_EQ(rig2.renderer.ChangePending(), r.change) << r.name;
        if (r.line != nullptr) {
            EXPECT_TRUE(rig2.fx.host.HasLine(r.line)) << r.name;
        } else {
            EXPECT_TRUE(rig2.fx.host.Lines().empty()) << r.name;
        }
        EXPECT_EQ(rig2.R16(kFBCR), 0xFFFF) << r.name;  // what the guest reads back
    }
}

TEST_P(Vdp1Frame, FirstWriteOfZeroIsNotSeen) {
    rig.W16(kFBCR, 0);
    rig.renderer.CheckFrameBufferMode();
    EXPECT_EQ(rig.renderer.DrawRequest(), 0);
    EXPECT_FALSE(rig.renderer.ChangePending());
    EXPECT_EQ(rig.R16(kFBCR), 0);
}

TEST_P(Vdp1Frame, OneCyclePlotsAndChangesEveryFrame) {
    rig.WriteTable({Polygon(0x801F, 0, 0, 10, 10), End()});
    if (V03()) {
        // No one-cycle flag: with automatic drawing and FBCR bits 0-1 at 0 every frame plots,
        // and every plot exchanges the lists.
        rig.W16(kPTMR, 2);
        rig.W16(kFBCR, 0);
        for (int i = 0; i < 3; ++i) {
            rig.renderer.m_nDrawRequest = 0;
            rig.renderer.m_wLastPtmr = 2;
            rig.Frame();
            EXPECT_EQ(rig.renderer.m_nLastExecuted, 1);
            EXPECT_EQ(rig.renderer.m_DisplayList.size(), 1u);
            EXPECT_TRUE(rig.renderer.m_DrawList.empty());
        }
        return;
    }
    rig.W16(kFBCR, 1);
    rig.Frame();
    rig.W16(kFBCR, 0);
    rig.Frame();  // change (nothing to show yet), then plot
    EXPECT_TRUE(rig.renderer.m_DisplayList.empty());
    EXPECT_EQ(rig.renderer.m_DrawList.size(), 1u);
    rig.Frame();  // no guest write: changes and plots again
    EXPECT_EQ(rig.renderer.m_DisplayList.size(), 1u);
    EXPECT_EQ(rig.renderer.m_DrawList.size(), 1u);
    EXPECT_EQ(rig.device.Pixel(5, 5), 0xF80000u);
}

TEST_P(Vdp1Frame, EraseAndChangeAlternatesPlotFirst) {
    rig.WriteTable({Polygon(0x801F, 0, 0, 10, 10), End()});
    if (V03()) {
        rig.W16(kMODR, 8);
    } else {
        rig.W16(kTVMR, 8);
    }
    rig.vdp1->m_bLog = 1;
    std::vector<int> requests;
    for (int i = 0; i < 4; ++i) {
        rig.W16(kFBCR, 3);
        rig.renderer.CheckFrameBufferMode();
        requests.push_back(rig.renderer.DrawRequest());
        if (rig.renderer.DrawRequest() == 1) rig.renderer.ExecutePlot();
        if (rig.renderer.DrawRequest() == 2) rig.renderer.ExecuteErase();
    }
    EXPECT_EQ(requests, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_FALSE(rig.renderer.ChangePending());
    EXPECT_TRUE(rig.fx.host.HasLine("VDP1: Execute Erase '\n"));

    // With automatic drawing the erase becomes a plot.
    rig.renderer.m_nDrawRequest = 0;
    rig.W16(kPTMR, 2);
    rig.renderer.m_wLastPtmr = 2;
    rig.W16(kFBCR, 3);
    rig.renderer.CheckFrameBufferMode();
    if (!V03()) {
        EXPECT_EQ(rig.renderer.DrawRequest(), 1);
    }
}

TEST_P(Vdp1Frame, EraseEmptiesDrawingListAndClearsEdsrBit1) {
    rig.WriteTable({Polygon(0x801F, 0, 0, 10, 10), End()});
    rig.renderer.m_nDrawRequest = 1;
    rig.renderer.ExecutePlot();
    rig.renderer.m_nDrawRequest = 2;
    rig.renderer.ExecuteErase();
    EXPECT_TRUE(rig.renderer.m_DrawList.empty());
    EXPECT_EQ(rig.R16(kEDSR), 0xFFFD);
    EXPECT_EQ(rig.renderer.DrawRequest(), V03() ? 2 : 0);  // the earlier program keeps it
}

TEST_P(Vdp1Frame, AutomaticDrawingWithoutChangeStaysBounded) {
    // 801 quads per frame, never a frame change or an erase: the list stops growing.
    for (uint32_t i = 0; i < 2048; ++i) rig.WriteCommand(i * 32, Polygon(0x8001, 0, 0, 1, 1));
    rig.W16(kPTMR, 2);
    const int frames = V03() ? 4 : 90;
    for (int i = 0; i < frames; ++i) {
        rig.renderer.CheckPlotTrigger();
        rig.renderer.CheckFrameBufferMode();
        ASSERT_EQ(rig.renderer.DrawRequest(), 1);
        rig.renderer.ExecutePlot();
    }
    if (V03()) {
        EXPECT_EQ(rig.renderer.m_DisplayList.size(), 257u);  // every plot exchanges
    } else {
        EXPECT_EQ(rig.renderer.m_DrawList.size(), CVdp1Renderer::kMaxDrawListQuads);
    }
}

TEST_P(Vdp1Frame, ManualChangeShowsWhatWasPlotted) {
    rig.WriteTable({Polygon(0x83E0, 10, 10, 20, 20), End()});
    rig.ShowTable();
    EXPECT_EQ(rig.device.Pixel(30, 30), 0x00F800u);
    // The earlier program exchanges on every second plot while manual change was selected.
    rig.WriteTable({Polygon(0xFC00, 10, 10, 20, 20), End()});
    rig.W16(kFBCR, 3);
    rig.Frame();
    EXPECT_EQ(rig.device.Pixel(30, 30), V03() ? 0x0000F8u : 0x00F800u);
    rig.W16(kFBCR, 3);
    rig.Frame();
    EXPECT_EQ(rig.device.Pixel(30, 30), 0x0000F8u);
}

TEST_P(Vdp1Frame, LocalCoordinatesOutliveThePlot) {
    rig.vdp1->m_bLog = 1;
    rig.WriteTable({Local(-16, 8), End()});
    rig.renderer.ExecutePlot();
    EXPECT_TRUE(rig.fx.host.HasLine("VDP1: SetLocalCordinate\n"));
    rig.WriteTable({Polygon(0x8001, 20, 0, 30, 10), End()});
    rig.renderer.ExecutePlot();
    const auto& list = V03() ? rig.renderer.m_DisplayList : rig.renderer.m_DrawList;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].corners[0].sx, 8.0f);  // (20 - 16) * 2
    EXPECT_EQ(list[0].corners[0].sy, 17.0f);  // 8 * 480 / 224
}

TEST_P(Vdp1Frame, LogOnlyCommands) {
    rig.vdp1->m_bLog = 1;
    Cmd c5, c6, c8, c9, c2;
    c5.ctrl = 5, c6.ctrl = 6, c8.ctrl = 8, c9.ctrl = 9;
    c2 = Sprite(5, 0, 0x1000, 8, 8, 0, 0);
    c2.ctrl = 2;
    rig.WriteTable({c5, c6, c8, c9, c2, End()});
    rig.renderer.ExecutePlot();
    for (const char* line : {"VDP1: PolyLineDraw\n", "VDP1: LineSraw\n",
                             "VDP1: SetUserClipping\n"}) {
        EXPECT_TRUE(rig.fx.host.HasLine(line)) << line;
    }
    EXPECT_EQ(rig.fx.host.HasLine("VDP1: SetSystemClipping\n"), !V03());
    EXPECT_EQ(rig.fx.host.HasLine("VDP1: DistordSpriteDraw\n"), V03());
    EXPECT_TRUE(rig.fx.host.HasLine("VDP1: Comannd count 5\n"));

    rig.vdp1->m_bLog = 0;
    rig.fx.host.Clear();
    rig.renderer.ExecutePlot();
    EXPECT_TRUE(rig.fx.host.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, Vdp1Frame, ::testing::Values(Variant::V06, Variant::V03),
                         VariantName);

}  // namespace
