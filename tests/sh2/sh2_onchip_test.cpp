/*
 * Drives the master SH-2's division unit, DMA controller and free-running timer, either through
 * their memory-mapped registers on the bus or by calling their tick and channel functions
 * directly, and checks the registers and memory they leave. Writing a dividend register arms a
 * pending division, which the next on-chip tick completes. A DMA channel runs only when CHCR and
 * DMAOR allow it. The timer adds its whole divider to FRC each time its prescaler completes a
 * period. Tests that step whole instructions model the step loop as ticking after steps 5, 7, 9
 * and so on. The V03 variant is checked where its results differ.
 */
#include <gtest/gtest.h>

#include <array>

#include "sh2_fixture.h"

namespace {

// DVDNT and DVDNTL are separate addresses, but after a division both read the quotient.
constexpr uint32_t kDvsr = 0xFFFFFF00, kDvdnt = 0xFFFFFF04, kDvdnth = 0xFFFFFF10,
                   kDvdntl = 0xFFFFFF14;
constexpr uint32_t kSar0 = 0xFFFFFF80, kDar0 = 0xFFFFFF84, kTcr0 = 0xFFFFFF88,
                   kChcr0 = 0xFFFFFF8C;
constexpr uint32_t kSar1 = 0xFFFFFF90, kDar1 = 0xFFFFFF94, kTcr1 = 0xFFFFFF98,
                   kChcr1 = 0xFFFFFF9C, kDmaor = 0xFFFFFFB0;

// ---- division unit ----

TEST_F(Sh2Test, DivisionsThroughTheBus) {
    // One division: the divisor, whether the 64-bit DVDNTH/DVDNTL form is used, the dividend
    // longs, and the expected quotient and remainder.
    struct Case {
        int32_t dvsr;
        bool wide;
        uint32_t high, low;
        uint32_t quotient, remainder;
    };
    // Division by zero is expected to leave 0x00800000 in both the quotient and the remainder for
    // either width. In the -3 case, -100 / -3 gives 33 with remainder -100 - (-99) = -1.
    const Case cases[] = {
        {3, false, 0, uint32_t(-7), uint32_t(-2), uint32_t(-1)},
        {0, false, 0, 5, 0x00800000, 0x00800000},
        {7, true, 0, 100, 14, 2},
        {0, true, 1, 2, 0x00800000, 0x00800000},
        {-3, true, 0xFFFFFFFF, uint32_t(-100), 33, uint32_t(-1)},
        // The most negative dividends by -1: low 32 bits of the true results, no host trap.
        {-1, false, 0, 0x80000000, 0x80000000, 0},
        {-1, true, 0x80000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        rig.Write32(kDvsr, uint32_t(c.dvsr));
        // A 32-bit dividend goes to DVDNT alone, and a 64-bit one to DVDNTH then DVDNTL.
        // m_nPending reads 1 or 2 accordingly.
        if (c.wide) {
            rig.Write32(kDvdnth, c.high);
            rig.Write32(kDvdntl, c.low);
        } else {
            rig.Write32(kDvdnt, c.low);
        }
        EXPECT_EQ(cpu.m_pDivu->m_nPending, c.wide ? 2 : 1);
        // One tick finishes the division. The quotient then reads from both DVDNTL and DVDNT, and
        // the remainder from DVDNTH.
        sh2_divu_tick(*cpu.m_pDivu);
        EXPECT_EQ(cpu.m_pDivu->m_nPending, 0);
        EXPECT_EQ(rig.Read32(kDvdntl), c.quotient) << c.dvsr << " " << c.low;
        EXPECT_EQ(rig.Read32(kDvdnt), c.quotient);
        EXPECT_EQ(rig.Read32(kDvdnth), c.remainder);
    }
    // After the last case, whose quotient is 0, a byte read of DVDNTL still gives 0xFF, and a long
    // at 0xFFFFFF02 gives 0.
    EXPECT_EQ(bus_read(rig.Bus(), kDvdntl, ACCESS_BYTE), 0xFFu);
    EXPECT_EQ(bus_read(rig.Bus(), 0xFFFFFF02, ACCESS_LONG), 0u);
}

TEST_F(Sh2Test, DivisionResultAppearsAtTheNextOnChipTick) {
    bus_write(rig.Bus(), 0x06008000, 0x0009, ACCESS_WORD);  // NOP; NOP
    bus_write(rig.Bus(), 0x06008002, 0x0009, ACCESS_WORD);
    cpu.PC = 0x06008000;
    // With the counter at 2, the first step does not tick and the second does, after which the
    // counter is back at 2.
    cpu.m_nOnChipTick = 2;
    rig.Write32(kDvsr, 7);
    // Writing DVDNTL arms 21 / 7; the 3 shows up only after the tick.
    rig.Write32(kDvdntl, 21);
    rig.Step();
    EXPECT_EQ(rig.Read32(kDvdntl), 21u);  // no tick yet
    rig.Step();
    EXPECT_EQ(rig.Read32(kDvdntl), 3u);
    EXPECT_EQ(cpu.m_nOnChipTick, 2);
}

TEST(Sh2DivuEarly, EarlyProgramLeavesDvdntAndTicksEveryInstruction) {
    Sh2Rig rig(Variant::V03);
    CSh2& cpu = rig.Cpu();
    bus_write(rig.Bus(), 0x06008000, 0x0009, ACCESS_WORD);
    cpu.PC = 0x06008000;
    // On V03, one NOP is enough for the tick, and a division armed through DVDNT puts 40 / 4 = 10
    // in DVDNTL while DVDNT still reads the dividend 40.
    rig.Write32(kDvsr, 4);
    rig.Write32(kDvdnt, 40);
    rig.Step();
    EXPECT_EQ(rig.Read32(kDvdntl), 10u);
    EXPECT_EQ(rig.Read32(kDvdnt), 40u);
}

TEST_F(Sh2Test, GuestCodeUsesDivisionUnitAndPollsDmaEnd) {
    // Four source longs that the guest's channel-0 transfer must copy to 0x06012000.
    for (uint32_t i = 0; i < 4; ++i) rig.Write32(0x06011000 + 4 * i, 0xA0B0C0D0 + i);
    rig.Load(SH2_GUEST_ONCHIP);
    rig.RunToSleep(10000);
    ASSERT_EQ(cpu.m_bSleeping, 1u);
    EXPECT_EQ(rig.Result(1), uint32_t(-2));  // DVDNTL
    EXPECT_EQ(rig.Result(2), uint32_t(-1));  // DVDNTH
    EXPECT_EQ(rig.Result(3), uint32_t(-2));  // DVDNT
    EXPECT_EQ(rig.Result(4), 0x5802u);       // CHCR: TE set, IE and DE cleared
    EXPECT_GE(rig.Result(5), 1u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rig.Read32(0x06012000 + 4 * i), 0xA0B0C0D0 + i);
    EXPECT_EQ(rig.Host().CountContaining("sh2: CPU DMA1"), 0u);  // channel 0 does not log
}

// ---- DMA controller ----

class Sh2DmacTest : public Sh2Test {
protected:
    // Fills 16 source longs with distinct multiples of 0x11223344 and sets DMAOR to 1, the one
    // DMAOR value among those in StartConditions that lets a channel start.
    void SetUp() override {
        for (uint32_t i = 0; i < 16; ++i) rig.Write32(0x06011000 + 4 * i, 0x11223344 * (i + 1));
        rig.Write32(kDmaor, 1);
    }
    // Runs one channel's transfer directly; the tests expect 1 when it ran and 0 when its start
    // conditions blocked it.
    int Run(int channel) {
        return channel == 0 ? sh2_dmac_channel0(*cpu.m_pDmac) : sh2_dmac_channel1(*cpu.m_pDmac);
    }
};

TEST_F(Sh2DmacTest, Channel1LongTransferLogsAndEndsWithTe) {
    rig.Write32(kSar1, 0x06011000);
    rig.Write32(kDar1, 0x06012000);
    rig.Write32(kTcr1, 4);
    // CHCR 0x5805 ends as 0x5802: bits 0x1 and 0x4 (DE and IE) are cleared and 0x2 (TE) is set.
    rig.Write32(kChcr1, 0x5805);
    EXPECT_EQ(Run(1), 1);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.Read32(0x06012000 + 4 * i), rig.Read32(0x06011000 + 4 * i));
    }
    // The fifth long stays 0, so exactly the TCR count of longs moved.
    EXPECT_EQ(rig.Read32(0x06012010), 0u);
    // SAR and DAR both end 16 bytes on.
    EXPECT_EQ(rig.Read32(kSar1), 0x06011010u);
    EXPECT_EQ(rig.Read32(kDar1), 0x06012010u);
    EXPECT_EQ(rig.Read32(kTcr1), 0x00FFFFFFu);  // a 24-bit counter run down past 0
    EXPECT_EQ(rig.Read32(kChcr1), 0x5802u);
    const std::vector<std::string> lines = rig.Host().Lines();
    ASSERT_GE(lines.size(), 2u);
    // The transfer's log line and the DMAC interrupt line are the last two lines, in that order.
    EXPECT_EQ(lines[lines.size() - 2], "sh2: CPU DMA1 exec 06011000 to 06012000, 4 times \r\n");
    EXPECT_EQ(lines.back(), "interupt : DMAC");
    EXPECT_EQ(Run(1), 0);  // TE now keeps it from running again
}

TEST_F(Sh2DmacTest, StartConditions) {
    struct Case {
        uint32_t chcr, dmaor;
    };
    // Each case changes one setting that works in SetUp: CHCR with TE already set (0x5803) or DE
    // clear (0x5800), or DMAOR at 0, 3 or 5 instead of 1.
    const Case blocked[] = {{0x5803, 1}, {0x5800, 1}, {0x5801, 0}, {0x5801, 3}, {0x5801, 5}};
    for (const Case& c : blocked) {
        rig.Write32(kSar0, 0x06011000);
        rig.Write32(kDar0, 0x06013000);
        rig.Write32(kTcr0, 1);
        rig.Write32(kChcr0, c.chcr);
        rig.Write32(kDmaor, c.dmaor);
        EXPECT_EQ(Run(0), 0) << std::hex << c.chcr << " " << c.dmaor;
        // A blocked channel copies nothing and leaves TCR at its count.
        EXPECT_EQ(rig.Read32(0x06013000), 0u);
        EXPECT_EQ(rig.Read32(kTcr0), 1u);
    }
}

TEST_F(Sh2DmacTest, AddressModesAndUnitSizes) {
    // Fixed source, bytes: the same byte three times.
    rig.Write32(kSar0, 0x06011000);
    rig.Write32(kDar0, 0x06013000);
    rig.Write32(kTcr0, 3);
    // 0x4001 keeps SAR fixed and moves bytes, so the first source byte 0x11 fills the top three
    // bytes at DAR and the fourth stays 0.
    rig.Write32(kChcr0, 0x4001);
    EXPECT_EQ(Run(0), 1);
    EXPECT_EQ(rig.Read32(0x06013000), 0x11111100u);
    EXPECT_EQ(rig.Read32(kSar0), 0x06011000u);
    // Decrementing source, words.
    rig.Write32(kSar0, 0x06011002);
    rig.Write32(kDar0, 0x06013010);
    rig.Write32(kTcr0, 2);
    // Words are read from 0x06011002 downward: 0x3344, then 0x1122, giving 0x33441122 at DAR, and
    // SAR ends two words lower at 0x06010FFE.
    rig.Write32(kChcr0, 0x6401);
    EXPECT_EQ(Run(0), 1);
    EXPECT_EQ(rig.Read32(0x06013010), 0x33441122u);
    EXPECT_EQ(rig.Read32(kSar0), 0x06010FFEu);
    // 16-byte units: a count of 8 moves 32 bytes.
    rig.Write32(kSar0, 0x06011000);
    rig.Write32(kDar0, 0x06013100);
    rig.Write32(kTcr0, 8);
    rig.Write32(kChcr0, 0x5C01);
    EXPECT_EQ(Run(0), 1);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rig.Read32(0x06013100 + 4 * i), rig.Read32(0x06011000 + 4 * i)) << i;
    }
    // Nothing is written past the 32 bytes, and DAR ends at 0x06013100 + 0x20.
    EXPECT_EQ(rig.Read32(0x06013120), 0u);
    EXPECT_EQ(rig.Read32(kDar0), 0x06013120u);
    // A count that runs out inside a 16-byte unit ends the transfer there.
    rig.Write32(kSar0, 0x06011000);
    rig.Write32(kDar0, 0x06013200);
    // A count of 6 copies six longs, the last at offset 0x14, and TCR ends at 0.
    rig.Write32(kTcr0, 6);
    rig.Write32(kChcr0, 0x5C01);
    EXPECT_EQ(Run(0), 1);
    EXPECT_EQ(rig.Read32(0x06013214), rig.Read32(0x06011014));
    EXPECT_EQ(rig.Read32(0x06013218), 0u);
    EXPECT_EQ(rig.Read32(kTcr0), 0u);
}

TEST_F(Sh2DmacTest, RegisterAccesses) {
    rig.Write32(kTcr0, 0xFFFFFFFF);
    // TCR keeps only 24 bits of a write.
    EXPECT_EQ(rig.Read32(kTcr0), 0x00FFFFFFu);
    rig.Write32(kDmaor, 0x9);
    EXPECT_EQ(bus_read(rig.Bus(), kDmaor, ACCESS_WORD), 0x9u);
    EXPECT_EQ(rig.Read32(0xFFFFFFA4), 0u);
    // A byte write at 0xFFFFFE71 keeps only the low byte 0x34 of 0x1234.
    bus_write(rig.Bus(), 0xFFFFFE71, 0x1234, ACCESS_BYTE);
    EXPECT_EQ(bus_read(rig.Bus(), 0xFFFFFE71, ACCESS_BYTE), 0x34u);
    EXPECT_EQ(rig.Read32(0xFFFFFFA0), 0xFFFFFFFFu);  // VCRDMA0 construction value
    rig.Write32(0xFFFFFFA8, 0x55);
    EXPECT_EQ(rig.Read32(0xFFFFFFA8), 0x55u);
}

// ---- free-running timer ----

class Sh2FrtTest : public Sh2Test {
protected:
    CSh2Frt& frt() { return *cpu.m_pFrt; }
    void W8(uint32_t a, uint32_t v) { bus_write(rig.Bus(), a, v, ACCESS_BYTE); }
    uint32_t R8(uint32_t a) { return bus_read(rig.Bus(), a, ACCESS_BYTE); }
    // Calls the timer's tick directly, outside the instruction step and its tick counter.
    void Tick(int n) {
        for (int i = 0; i < n; ++i) sh2_frt_tick(frt());
    }
};

TEST_F(Sh2FrtTest, ByteRegisters) {
    // FRC is written one byte at a time, high byte first, then low.
    W8(0xFFFFFE12, 0x12);
    W8(0xFFFFFE13, 0x34);
    EXPECT_EQ(frt().FRC, 0x1234);
    EXPECT_EQ(R8(0xFFFFFE12), 0x12u);
    EXPECT_EQ(bus_read(rig.Bus(), 0xFFFFFE12, ACCESS_WORD), 0x12u);
    EXPECT_EQ(bus_read(rig.Bus(), 0xFFFFFE13, ACCESS_WORD), 0x1234u);
    W8(0xFFFFFE17, 0xF0);  // TOCR: compare addresses reach OCRB
    W8(0xFFFFFE14, 0xAB);
    W8(0xFFFFFE15, 0xCD);
    // With TOCR at 0xF0 the byte writes land in OCRB, and OCRA stays 0xFFFF.
    EXPECT_EQ(frt().OCRB, 0xABCD);
    EXPECT_EQ(frt().OCRA, 0xFFFF);
    EXPECT_EQ(R8(0xFFFFFE15), 0xCDu);
    EXPECT_EQ(R8(0xFFFFFE10), 0x01u);  // TIER
}

TEST_F(Sh2FrtTest, ClockDividerSetsThePeriod) {
    // Clock selects 1 and 3 give dividers of 32 and 10. FRC jumps by the whole divider when the
    // 32nd tick completes a period.
    W8(0xFFFFFE16, 0x01);
    EXPECT_EQ(frt().m_nClockDivider, 32);
    Tick(31);
    EXPECT_EQ(frt().FRC, 0);
    Tick(1);
    EXPECT_EQ(frt().FRC, 32);
    W8(0xFFFFFE16, 0x03);
    EXPECT_EQ(frt().m_nClockDivider, 10);
}

TEST_F(Sh2FrtTest, CompareMatchClearsAndRequestsAtTheNextPeriod) {
    bus_write(rig.Bus(), 0xFFFFFE66, 0x00E5, ACCESS_WORD);  // VCRC
    // One 8-tick period of the default divider takes FRC from 0xF8 to 0x100, which matches OCRA,
    // and CCLRA clears the counter to 0.
    frt().FRC = 0x00F8;
    frt().OCRA = 0x0100;
    W8(0xFFFFFE11, 0x01);  // CCLRA
    W8(0xFFFFFE10, 0x08);  // OCIAE
    Tick(8);
    EXPECT_EQ(frt().FRC, 0);
    EXPECT_EQ(R8(0xFFFFFE11), 0x09u);  // OCFA visible until the next period
    // No request is queued in the period of the match. One period later the request appears and
    // OCFA (0x08) is cleared.
    EXPECT_TRUE(cpu.m_pIntc->m_pending.empty());
    Tick(8);
    EXPECT_EQ(R8(0xFFFFFE11) & 0x08, 0u);
    ASSERT_EQ(cpu.m_pIntc->m_pending.size(), 1u);
    EXPECT_EQ(cpu.m_pIntc->m_pending.front().vector, 0x65);
    EXPECT_EQ(cpu.m_pIntc->m_pending.front().level, 3);
}

TEST_F(Sh2FrtTest, OverflowAndInputCapture) {
    bus_write(rig.Bus(), 0xFFFFFE68, 0x6600, ACCESS_WORD);  // VCRD: overflow vector 0x66
    W8(0xFFFFFE10, 0x02);                                   // OVIE
    frt().FRC = 0xFFFC;
    // FRC 0xFFFC overflows in the first period. After nine periods the overflow request is queued
    // and FICR is still 0; the tenth period copies FRC into FICR and sets FTCSR bit 7.
    Tick(8 * 9);  // nine periods: the capture period is the tenth
    EXPECT_EQ(frt().FICR, 0);
    ASSERT_EQ(cpu.m_pIntc->m_pending.size(), 1u);
    EXPECT_EQ(cpu.m_pIntc->m_pending.front().vector, 0x66);
    Tick(8);
    EXPECT_EQ(frt().FICR, frt().FRC);
    EXPECT_NE(frt().FTCSR & 0x80, 0);
}

TEST(Sh2FrtEarly, EarlyProgramClearsFlagsWithoutRequests) {
    Sh2Rig rig(Variant::V03);
    CSh2Frt& frt = *rig.Cpu().m_pFrt;
    // On V03, eight ticks clear FTCSR bits 0x0E even though TIER enables all three, and no request
    // is queued.
    frt.TIER = 0x0E;
    frt.FTCSR = 0x0E;
    for (int i = 0; i < 8; ++i) sh2_frt_tick(frt);
    EXPECT_EQ(frt.FTCSR & 0x0E, 0);
    EXPECT_TRUE(rig.Cpu().m_pIntc->m_pending.empty());
}

// The step skips the ticks that only count the prescaler; register writes in the middle of such a
// run (a new clock divider, a division) must land at the same tick as with every tick worked.
TEST(Sh2OnChipIdle, WritesDuringIdleTicksTakeEffectAtTheSameTick) {
    Sh2Rig rig;
    CSh2& cpu = rig.Cpu();
    for (uint32_t a = 0x06008000; a < 0x06008400; a += 2) bus_write(rig.Bus(), a, 0x0009, ACCESS_WORD);
    cpu.PC = 0x06008000;
    struct Write {
        int beforeStep;
        uint32_t tcr;  // clock select written to TCR, or none
        bool divide;   // start 21 / 7
    };
    // TCR changes before steps 38, 150 and 232, and 21 / 7 divisions start before steps 101 and
    // 231. Writes 231 and 232 come on back-to-back steps.
    const Write writes[] = {{38, 0x01, false}, {101, ~0u, true}, {150, 0x03, false},
                            {231, 0x00, true}, {232, 0x02, false}};
    // Tick by tick: ticks after steps 5, 7, 9, ...; a period every 'divider' ticks adds it to FRC.
    int tick = 5, prescaler = 0, divider = 8;
    uint32_t frc = 0;
    bool dividing = false;
    for (int step = 1; step <= 500; ++step) {
        for (const Write& w : writes) {
            if (w.beforeStep != step) continue;
            if (w.tcr != ~0u) {
                bus_write(rig.Bus(), 0xFFFFFE16, w.tcr, ACCESS_BYTE);
                // Clock selects 0 to 3 map to dividers 8, 32, 128 and 10, matching
                // ClockDividerSetsThePeriod.
                divider = std::array<int, 4>{8, 32, 128, 10}[w.tcr];
            }
            if (w.divide) {
                rig.Write32(kDvsr, 7);
                rig.Write32(kDvdntl, 21);
                dividing = true;
            }
        }
        sh2_step(cpu);
        // Any tick completes a pending division, so dividing goes false at the first tick after
        // the write.
        if (--tick <= 0) {
            tick = 2;
            if (++prescaler >= divider) {
                prescaler = 0;
                frc += uint32_t(divider);
            }
            dividing = false;
        }
        // Both are compared after every step, so a write that takes effect one tick early or late
        // during skipped idle ticks fails at that step.
        ASSERT_EQ(cpu.m_pFrt->FRC, frc) << "step " << step;
        ASSERT_EQ(cpu.m_pDivu->m_nPending != 0, dividing) << "step " << step;
    }
    // The division started before step 231 left 21 / 7 = 3.
    EXPECT_EQ(rig.Read32(kDvdntl), 3u);
}

TEST(Sh2FrtSlave, EachProcessorTicksItsOwnTimer) {
    Sh2Rig rig;
    CSh2& slave = rig.Slave();
    // 0x06000300 is where the V06 slave's reset reads its start PC, as SlaveResetVectorsByVariant
    // checks.
    rig.Write32(0x06000300, 0x06008000);  // the slave's start vector; NOPs follow
    for (uint32_t a = 0x06008000; a < 0x06008100; a += 2) {
        bus_write(rig.Bus(), a, 0x0009, ACCESS_WORD);
    }
    sh2_slave_reset(slave);
    // Ticks after steps 5, 7, 9, ...: eight ticks make one period of the default divider, so
    // the counter moves at the 19th step, not before.
    for (int i = 0; i < 18; ++i) sh2_step(slave);
    EXPECT_EQ(slave.m_pFrt->FRC, 0);
    sh2_step(slave);
    EXPECT_EQ(slave.m_pFrt->FRC, 8);
    // The master was never stepped, so its FRC stays 0 while the slave's has moved.
    EXPECT_EQ(rig.Cpu().m_pFrt->FRC, 0);
}

}  // namespace
