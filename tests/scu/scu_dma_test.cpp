// SCU DMA channels, armed and run through the SCU window.
#include "scu_fixture.h"

namespace {

constexpr uint32_t kSrc = 0x06010000;
constexpr uint32_t kDst = 0x06020000;
constexpr uint32_t kWorkRamL = 0x00200000;

class ScuDma : public ::testing::Test {
protected:
    void SetUp() override {
        // Fills 64 longs at kSrc with 0x11000000 + i, so every copied value names its source
        // index. The tests read zero at any destination that was not written.
        for (uint32_t i = 0; i < 64; ++i) bus_write(m.Bus(), kSrc + 4 * i, 0x11000000u + i, ACCESS_LONG);
    }
    // Programs a channel; DmaEnable last, as a guest would.
    void Arm(int channel, uint32_t read, uint32_t write, uint32_t bytes, uint32_t add,
             uint32_t mode, uint32_t enable) {
        // Each channel's registers sit 0x20 apart: read address, write address, byte count and add
        // value, then enable at 0x10 and mode at 0x14.
        const uint32_t base = 0x20 * channel;
        m.Write(base + 0x00, read);
        m.Write(base + 0x04, write);
        m.Write(base + 0x08, bytes);
        m.Write(base + 0x0C, add);
        m.Write(base + 0x14, mode);
        m.Write(base + 0x10, enable);
    }
    uint32_t Long(uint32_t address) { return bus_read(m.Bus(), address, ACCESS_LONG); }
    ScuDmaChannel& Channel(int n) { return m.Scu().m_dma[n]; }

    ScuMachine m;
};

}  // namespace

TEST_F(ScuDma, ImmediateStartCopiesAndDisarms) {
    // Add 0x101 gives read and write steps of 4. Mode 7 starts the channel from bit 0 of the
    // enable write instead of waiting for a source, and it keeps both address registers as
    // written, which the reads below check.
    Arm(0, kSrc, kWorkRamL, 16, 0x101, 7, 0x101);
    EXPECT_EQ(Long(kWorkRamL), 0u);  // nothing happens before the step
    m.Step();
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Long(kWorkRamL + 4 * i), 0x11000000u + i);
    // 16 bytes move exactly four longs, so the fifth long stays zero.
    EXPECT_EQ(Long(kWorkRamL + 16), 0u);
    // After the run, bit 8 of the enable register is cleared and bit 0 remains.
    EXPECT_EQ(m.Read(0x10), 0x001u);
    EXPECT_EQ(m.Read(0x00), kSrc);
    EXPECT_EQ(m.Read(0x04), kWorkRamL);
    EXPECT_EQ(m.Read(0x08), 16u);
}

TEST_F(ScuDma, ArmedWithoutStartBitWaits) {
    // Bit 8 alone arms channel 1, whose registers start at 0x20. No step moves anything until bit
    // 0 is written.
    Arm(1, kSrc, kDst, 8, 0x101, 7, 0x100);
    m.Step(3);
    EXPECT_EQ(Long(kDst), 0u);
    EXPECT_EQ(m.Read(0x30), 0x100u);
    // Writing bit 0 as well starts the channel on the next step, and afterwards only bit 0
    // remains.
    m.Write(0x30, 0x101);
    m.Step();
    EXPECT_EQ(Long(kDst + 4), 0x11000001u);
    EXPECT_EQ(m.Read(0x30), 0x001u);
}

TEST_F(ScuDma, ByteCounts) {
    const struct {
        uint32_t bytes;
        uint32_t longs;
    } cases[] = {{0, 0}, {3, 0}, {4, 1}, {6, 1}, {12, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Each case reuses the same destination, so it is cleared first.
        for (uint32_t i = 0; i < 8; ++i) bus_write(m.Bus(), kDst + 4 * i, 0, ACCESS_LONG);
        // Mode 0x10107 writes both address registers back advanced, so 12 bytes leave the read
        // address at kSrc + 12.
        Arm(2, kSrc, kDst, c.bytes, 0x101, 0x10107, 0x101);
        m.Step();
        for (uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(Long(kDst + 4 * i), i < c.longs ? 0x11000000u + i : 0u);
        }
        EXPECT_EQ(m.Read(0x40), kSrc + 4 * c.longs);
        EXPECT_EQ(m.Read(0x44), kDst + 4 * c.longs);
        // Bit 8 of channel 2's enable register is cleared even when nothing moved.
        EXPECT_EQ(m.Read(0x50) & 0x100, 0u);
    }
}

TEST_F(ScuDma, StepsAndKeptAddresses) {
    // Write step for each code in the low three bits of the add value. Codes 1 and 2 both give 4,
    // and code 0 gives no advance.
    const uint32_t expectedStep[8] = {0, 4, 4, 8, 16, 32, 64, 128};
    for (uint32_t code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        // Each code writes into its own 0x1000 block, so earlier runs stay readable. Bit 8 keeps
        // the read step at 4.
        Arm(0, kSrc, kDst + 0x1000 * code, 12, 0x100 | code, 0x10107, 0x101);
        m.Step();
        EXPECT_EQ(m.Read(0x00), kSrc + 12);
        // Example, code 3: 12 bytes are three longs at step 8, so the write address ends at base +
        // 24 and the third long lands at base + 16.
        EXPECT_EQ(m.Read(0x04), kDst + 0x1000 * code + 3 * expectedStep[code]);
        EXPECT_EQ(Long(kDst + 0x1000 * code + 2 * expectedStep[code]), 0x11000002u);
    }
    // Write step 0: every long lands on the same four bytes, the last one stays.
    EXPECT_EQ(Long(kDst), 0x11000002u);
    EXPECT_EQ(Long(kDst + 4), 0u);

    // Read step 0: the first long is copied again and again; mode 0 restores both addresses.
    Arm(1, kSrc + 8, kWorkRamL, 12, 0x002, 7, 0x101);
    m.Step();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Long(kWorkRamL + 4 * i), 0x11000002u);
    EXPECT_EQ(m.Read(0x20), kSrc + 8);
    EXPECT_EQ(m.Read(0x24), kWorkRamL);
}

TEST_F(ScuDma, CountsKeepTheChannelWidths) {
    // Channel 0 counts 20 bits, channels 1 and 2 count 12 bits.
    Arm(0, kSrc, kDst, 0xFFF00008, 0x101, 0x10107, 0x101);
    Arm(1, kSrc, kDst + 0x100, 0x1004, 0x101, 0x10107, 0x101);
    Arm(2, kSrc, kDst + 0x200, 0xFFFFF00C, 0x101, 0x10107, 0x101);
    m.Step();
    EXPECT_EQ(m.Read(0x04), kDst + 8);
    EXPECT_EQ(m.Read(0x24), kDst + 0x100 + 4);
    EXPECT_EQ(m.Read(0x44), kDst + 0x200 + 12);
    EXPECT_EQ(m.Read(0x08), 0xFFF00008u);  // the register itself is kept as written
}

TEST_F(ScuDma, FactorStartedChannelRunsBeforeItsInterrupt) {
    // With m_bLog set, delivering the interrupt is expected to leave exactly one host line naming
    // its source.
    m.Scu().m_bLog = 1;
    Arm(0, kSrc, kDst, 4, 0x101, 0, 0x100);  // factor 0: V-Blank-In
    // Writing bit 0 to 0xA4 makes status bit 0 pending. Until 0xA0 is written, that bit neither
    // starts the channel nor clears.
    m.Write(0xA4, 0x1);
    m.Step(2);
    EXPECT_EQ(Long(kDst), 0u);
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 1u);
    // Clearing bit 0 of 0xA0 lets the next step run the channel first, then deliver the interrupt
    // and clear the pending bit.
    m.Write(0xA0, 0xBFFE);
    m.host.Clear();
    m.Step();
    EXPECT_EQ(Long(kDst), 0x11000000u);
    EXPECT_EQ(m.Read(0x10), 0u);
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0u);
    EXPECT_EQ(m.host.CountContaining("'V-Blank-In'"), 1u);
}

TEST_F(ScuDma, EachFactorWaitsForItsSource) {
    // The status bit that each factor from 0 to 6 waits on. Factor 5 waits on bit 6, and factor 6
    // waits on bit 13.
    const uint32_t sourceBit[7] = {0, 1, 2, 3, 4, 6, 13};
    m.Write(0xA0, 0);
    for (uint32_t factor = 0; factor < 7; ++factor) {
        SCOPED_TRACE(factor);
        // Each factor uses its own source and destination long, so results left by earlier factors
        // cannot match.
        Arm(0, kSrc + 4 * factor, kWorkRamL + 4 * factor, 4, 0x101, factor, 0x100);
        // Every other source pending: the channel does not start.
        m.Scu().InterruptSatus = 0x3FFF & ~(1u << sourceBit[factor]);
        m.Step();
        EXPECT_EQ(Long(kWorkRamL + 4 * factor), 0u);
        EXPECT_EQ(m.Read(0x10), 0x100u);
        m.Scu().InterruptSatus = 1u << sourceBit[factor];
        m.Step();
        EXPECT_EQ(Long(kWorkRamL + 4 * factor), 0x11000000u + factor);
        EXPECT_EQ(m.Read(0x10), 0u);
    }
}

TEST_F(ScuDma, ChannelsRunInOrderInOneStep) {
    // Both channels wait on factor 1, which is status bit 1 and is raised by the write to 0xA4.
    // Both channels target kDst.
    Arm(0, kSrc, kDst, 4, 0x101, 1, 0x100);
    Arm(1, kSrc + 4, kDst, 4, 0x101, 1, 0x100);
    m.Write(0xA0, 0xBFFD);
    m.Write(0xA4, 0x2);
    m.Step();
    EXPECT_EQ(Long(kDst), 0x11000001u);  // channel 1 wrote last
    EXPECT_EQ(m.Read(0x10) | m.Read(0x30), 0u);
}

TEST_F(ScuDma, TransferReachesChipRegistersAndUndecodedSpace) {
    // A destination inside the SCU window writes its registers byte by byte.
    bus_write(m.Bus(), kSrc, 0xAB001234, ACCESS_LONG);
    Arm(0, kSrc, 0x25FE0090, 4, 0x101, 7, 0x101);
    m.Step();
    EXPECT_EQ(m.Scu().TimerZeroComp.load(), 0xABu);  // 0x91 to 0x93 hold no register
    // Reading holes gives zeros and the transfer goes on.
    Arm(1, 0x01000000, kDst, 8, 0x101, 7, 0x101);
    // kDst is filled with ones first, so the zeros read back prove the copy happened.
    bus_write(m.Bus(), kDst, 0xFFFFFFFF, ACCESS_LONG);
    m.Step();
    EXPECT_EQ(Long(kDst), 0u);
    // The channel finished: only bit 0 remains.
    EXPECT_EQ(m.Read(0x30), 0x1u);
}

TEST_F(ScuDma, IndirectModeOnlyPrintsItsLine) {
    m.Scu().m_bLog = 0;
    // Mode bit 24 moves nothing and leaves the channel armed at 0x101. It prints the same line on
    // every step even though m_bLog is 0.
    Arm(2, kSrc, kDst, 16, 0x101, 0x01000007, 0x101);
    m.host.Clear();
    m.Step(3);
    EXPECT_EQ(m.Lines(), std::vector<std::string>(3, "SCU: DMA \x8A\xD4\x90\xDA"));
    EXPECT_EQ(Long(kDst), 0u);
    EXPECT_EQ(m.Read(0x50), 0x101u);
}
