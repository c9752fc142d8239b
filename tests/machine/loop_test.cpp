/*
 * Tests drive the machine loop in two ways: synchronously through RunIterations on a
 * MachineFixture, or on its own emulation thread through ThreadedMachine. They pin the iteration
 * numbers at which SCU, CD and SMPC steps, V-Blank edges, frames and the timing report happen, for
 * the default variant and for V03. Breakpoints, Step, Go and Pause are checked against the status
 * RunIterations returns and against the host's refresh count. Power Off and On are checked to stop
 * the thread, even during the start delay or a long DMA, and to start a new loop with fresh
 * counters.
 */
#include <gtest/gtest.h>

#include "machine/video_timing.h"
#include "scu/scu.h"
#include "support/machine_fixture.h"
#include "vdp2/vdp2.h"

namespace {

// Reads the VDP2 status word straight from the register array; the tests look at bit 0x8, which
// V-Blank-In sets and V-Blank-Out clears, and at bit 0x2, the odd bit.
uint16_t Tvstat(CSaturn& m) { return m.m_pVdp2->m_awRegs[VDP2_TVSTAT]; }

TEST(Loop, TasksRunOnTheirIterations) {
    MachineFixture f;
    f.m.m_pScu->InterruptMask = 0;
    struct Point {
        int64_t iteration;
        uint64_t scu, cd, smpc;
    } points[] = {{1, 0, 0, 0},           {2, 0, 0, 0},          {3, 1, 0, 0},
                  {10000, 3333, 0, 0},    {10001, 3333, 1, 0},   {20002, 6667, 2, 0},
                  {100000, 33333, 9, 0},  {100001, 33333, 9, 1}, {200002, 66667, 19, 2}};
    // The points hold cumulative iteration numbers, so RunIterations gets only the difference from
    // what has already run. The step totals fit an SCU step every 3rd iteration (3,333 by 10,000),
    // a CD step every 10,001st (9 by 100,000, 19 by 200,002) and an SMPC step every 100,001st.
    int64_t done = 0;
    for (const Point& p : points) {
        ASSERT_EQ(f.m.RunIterations(p.iteration - done), CSaturn::kLoopBudgetSpent);
        done = p.iteration;
        EXPECT_EQ(f.m.Stats().scuSteps, p.scu) << p.iteration;
        EXPECT_EQ(f.m.Stats().cdSteps, p.cd) << p.iteration;
        EXPECT_EQ(f.m.Stats().smpcSteps, p.smpc) << p.iteration;
    }
}

TEST(Loop, FramesBeginEvery204801IterationsAndBlankAfter224Lines) {
    MachineFixture f;
    CSaturn& m = f.m;
    m.m_pScu->InterruptMask = 0;
    // Two frame periods leave the timing in blanking, with countdown -1, and the next iteration is
    // a V-Blank-Out.
    ASSERT_EQ(m.RunIterations(409600), CSaturn::kLoopBudgetSpent);
    EXPECT_EQ(m.m_pTiming->m_nSlotCountdown, -1);
    m.m_pVdp2->m_awRegs[VDP2_TVSTAT] |= 0x8;  // shows that V-Blank-Out clears it
    m.RunIterations(1);                        // iteration 409,601: V-Blank-Out ticks slot 1
    EXPECT_EQ(Tvstat(m) & 0x8, 0);
    // The countdown covers the 71,680 iterations of the 224 active lines, which is 320 iterations
    // a line, down to the V-Blank-In.
    EXPECT_EQ(m.m_pTiming->m_nSlotCountdown, 71679);
    m.RunIterations(71679);  // iteration 481,280: the last active slot
    EXPECT_EQ(Tvstat(m) & 0x8, 0);
    EXPECT_EQ(f.host.frameCount.load(), 0);
    m.RunIterations(1);  // V-Blank-In
    EXPECT_NE(Tvstat(m) & 0x8, 0);
    EXPECT_EQ(f.host.frameCount.load(), 1);
    EXPECT_EQ(m.m_pTiming->m_nSlotCountdown, -1);
    // Since this V-Blank-Out, 71,681 iterations have run, so this many more reach the last
    // iteration of the frame's 204,801.
    m.RunIterations(204801 - 71681);  // up to the iteration before the next V-Blank-Out
    EXPECT_NE(Tvstat(m) & 0x8, 0);
    m.RunIterations(1);
    EXPECT_EQ(Tvstat(m) & 0x8, 0);
}

TEST(Loop, MaskedVBlankInIsNotHandedOverAndTheOddBitKeepsItsPhase) {
    MachineFixture f;
    CSaturn& m = f.m;
    // Mask bit 1 keeps V-Blank-In from reaching the host, so no frame is counted, yet bit 0 of the
    // SCU status is still set. The odd bit toggles 224 times a frame, an even number, so after a
    // whole frame it is back in its old phase.
    m.m_pScu->InterruptMask = 1;
    m.RunIterations(409601);
    const uint16_t odd = Tvstat(m) & 0x2;
    m.RunIterations(204801);
    EXPECT_EQ(Tvstat(m) & 0x2, odd);  // toggled 224 times a frame
    EXPECT_EQ(f.host.frameCount.load(), 0);
    EXPECT_NE(m.m_pScu->InterruptSatus.load() & 0x1, 0u);
}

TEST(Loop, TimingReportEvery26687500Iterations) {
    MachineFixture f;
    f.m.m_pScu->InterruptMask = 1;
    // The report comes exactly on iteration 26,687,500 and on no iteration before it.
    f.m.RunIterations(26687499);
    EXPECT_EQ(f.host.CountContaining("PLL : "), 0u);
    f.m.RunIterations(1);
    auto lines = f.host.Lines();
    ASSERT_EQ(f.host.CountContaining("PLL : CPU Time Passed ... 1 / "), 1u);
    EXPECT_EQ(f.host.CountContaining(", vblank 129 fps "), 1u);
}

TEST(Loop, BreakpointPausesStepRunsOneIterationGoRunsOn) {
    MachineFixture f;
    CSaturn& m = f.m;
    CBreakPointList list;
    list.Add(0x102);  // after "bra ." the delay slot stands next
    m.SetBreakPoints(list);
    EXPECT_EQ(m.GetBreakPoints().Addresses(), list.Addresses());

    // The breakpoint stops the loop after its first iteration, before the first SCU step on
    // iteration 3. The single refresh is the one from the paused wait.
    EXPECT_EQ(m.RunIterations(10), CSaturn::kLoopPausedWaiting);
    EXPECT_EQ(m.Stats().scuSteps, 0u);  // stopped after the first iteration
    EXPECT_EQ(f.host.refreshCount.load(), 1);
    EXPECT_EQ(m.m_bTraceOnBreak.load(), 0);
    EXPECT_EQ(m.RunIterations(10), CSaturn::kLoopPausedWaiting);  // nothing runs while paused
    EXPECT_EQ(f.host.refreshCount.load(), 1);

    // Step runs one iteration, which gives one more refresh, and then clears the continue flag.
    m.Step();
    EXPECT_EQ(m.RunIterations(10), CSaturn::kLoopPausedWaiting);
    EXPECT_EQ(f.host.refreshCount.load(), 2);
    EXPECT_EQ(m.m_bContinue.load(), 0);

    // The breakpoints are cleared before Go so that the loop can spend the whole budget.
    m.SetBreakPoints(CBreakPointList());
    m.Go();
    EXPECT_EQ(m.RunIterations(10), CSaturn::kLoopBudgetSpent);
    EXPECT_EQ(m.m_bPaused.load(), 0);
}

// Step and Go that arrive while the loop is not paused leave nothing behind: the flag is clear
// after the next iteration, and Go does not cut the budget.
TEST(Loop, StepOrGoWhileRunningIsForgotten) {
    MachineFixture f;
    f.m.Step();
    f.m.RunIterations(1);
    EXPECT_EQ(f.m.m_bContinue.load(), 0);
    f.m.Go();
    EXPECT_EQ(f.m.RunIterations(5), CSaturn::kLoopBudgetSpent);
}

TEST(Loop, EarlierProgramPeriods) {
    MachineFixture f(Variant::V03);
    CSaturn& m = f.m;
    m.RunIterations(93311);
    // 93,311 iterations halved and rounded down is 46,655. The first CD and SMPC steps come on
    // iteration 93,312.
    EXPECT_EQ(m.Stats().scuSteps, 46655u);  // every even iteration
    EXPECT_EQ(m.Stats().cdSteps, 0u);
    m.RunIterations(1);
    EXPECT_EQ(m.Stats().cdSteps, 1u);
    EXPECT_EQ(m.Stats().smpcSteps, 1u);
    m.RunIterations(444790 - 93312);
    EXPECT_EQ(m.m_pTiming->m_nSlotCountdown, -1);
    EXPECT_EQ(f.host.frameCount.load(), 0);
    m.RunIterations(1);  // V-Blank-Out flags the frame at once
    EXPECT_EQ(f.host.frameCount.load(), 1);
    // In V03 the active period is 143,360 iterations, which is 640 for each of the 224 lines. CD
    // steps at 93,312, 193,312, 293,312 and 393,312 make 4 by iteration 444,791.
    EXPECT_EQ(m.m_pTiming->m_nSlotCountdown, 143360 - 1);
    EXPECT_EQ(m.Stats().cdSteps, 4u);  // 93,312 + k * 100,000
}

TEST(Loop, EarlierProgramRefreshesEveryIterationInDebugMode) {
    MachineFixture f(Variant::V03);
    f.m.m_bDebugMode = 1;
    f.m.RunIterations(7);
    EXPECT_EQ(f.host.refreshCount.load(), 7);
}

// A machine powered on with its emulation thread.
struct ThreadedMachine {
    // dir is declared before m, so it is built first, and the comma expression writes the BIOS
    // before m opens it. Reordering the members would break this.
    ThreadedMachine() : m((dir.Write("bios.bin", SpinBios()), dir.File("bios.bin"))) {
        m.m_nPowerOffDelayMs = 0;
        m.PowerOn();
    }
    CScratchDir dir;
    CRecordingHost host;
    CSaturn m;
};

TEST(Loop, ThreadStartsPausesStepsAndStops) {
    ThreadedMachine t;
    CSaturn& m = t.m;
    CRecordingHost& host = t.host;
    ASSERT_TRUE(WaitUntil([&] { return m.m_bRunning.load() != 0; }));
    m.Pause();
    // The paused wait: one refresh, then the loop stands still.
    ASSERT_TRUE(WaitUntil([&] { return m.m_bParkedPaused.load() != 0; }));
    const int refreshes = host.refreshCount.load();
    EXPECT_EQ(refreshes, 1);
    m.Step();
    ASSERT_TRUE(WaitUntil([&] { return host.refreshCount.load() != refreshes; }));
    EXPECT_TRUE(WaitUntil([&] { return m.m_bParkedPaused.load() != 0; }));
    EXPECT_EQ(host.refreshCount.load(), refreshes + 1);  // one iteration
    m.PowerOff();
    EXPECT_FALSE(m.IsPoweredOn());
    EXPECT_EQ(host.Lines().back(), "**** Saturn Power [OFF] ****\r\n");
    // A second PowerOff on a machine that is already off must do no harm.
    m.PowerOff();  // idempotent
}

TEST(Loop, PowerOffDuringTheStartDelayStopsTheLoop) {
    ThreadedMachine t;
    CSaturn& m = t.m;
    m.PowerOff();  // well within the 100 ms start delay
    EXPECT_FALSE(m.IsPoweredOn());
    EXPECT_FALSE(m.ThreadRunning());
}

TEST(Loop, OneMachineRunsAgainAfterOffAndOn) {
    {
        ThreadedMachine t;
        CSaturn& m = t.m;
        ASSERT_TRUE(WaitUntil([&] { return m.m_bRunning.load() != 0; }));
        m.PowerOff();
        // The second PowerOn on the same object starts a fresh loop, which must not inherit the
        // stop request of the first loop.
        ASSERT_EQ(m.PowerOn(), 1);
        // The new loop was not told to stop: it runs on to the pause.
        m.Pause();
        ASSERT_TRUE(WaitUntil([&] { return m.m_bParkedPaused.load() != 0; }));
        EXPECT_TRUE(m.ThreadRunning());
    }
    {
        MachineFixture f;
        ASSERT_EQ(f.m.RunIterations(10), CSaturn::kLoopBudgetSpent);
        f.m.PowerOff();
        ASSERT_EQ(f.m.PowerOn(false), 1);
        EXPECT_EQ(f.m.RunIterations(10), CSaturn::kLoopBudgetSpent);
        // With an SCU step every 3rd iteration, 10 iterations give 3. A counter carried over from
        // before Power Off would show 6.
        EXPECT_EQ(f.m.Stats().scuSteps, 3u);  // a new loop: counters from the start
    }
}

// Power Off comes while the master's DMAC moves 16 M units, a read logged and a backup RAM write
// each: the transfer ends where it is and the guest runs no further.
TEST(Loop, PowerOffEndsALongDmaAtOnce) {
    CScratchDir dir;
    dir.Write("bios.bin", ReadBinary(LONG_DMA_BIOS));
    CRecordingHost host;
    CSaturn m(dir.File("bios.bin"));
    m.m_nPowerOffDelayMs = 0;
    ASSERT_EQ(m.PowerOn(), 1);
    const std::string read = "Undecoded read access at  8000000.B";
    // The logged undecoded read shows that the DMA has started before Power Off is sent.
    ASSERT_TRUE(WaitUntil([&] { return host.CountContaining(read) > 0; }));  // under way
    m.PowerOff();
    EXPECT_FALSE(m.IsPoweredOn());
    // Fewer reads than the 16 M units show that the transfer was cut short. No undecoded write is
    // logged at all.
    EXPECT_LT(host.CountContaining(read), 0xFFFFFFu);
    EXPECT_EQ(host.CountContaining("Undecoded write access"), 0u);
}

}  // namespace
