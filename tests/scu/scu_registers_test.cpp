// SCU register window, log lines and the interrupt pass.
#include <cstdio>

#include "scu_fixture.h"

namespace {

// The format consumes offset, size letter and PC in that order; text longer than 255 characters is
// cut off by snprintf.
std::string Format(const char* format, uint32_t offset, char size, uint32_t pc) {
    char text[256];
    std::snprintf(text, sizeof text, format, offset, size, pc);
    return text;
}

// Same as Format with the written value between the size letter and the PC.
std::string FormatWrite(const char* format, uint32_t offset, char size, uint32_t value,
                        uint32_t pc) {
    char text[256];
    std::snprintf(text, sizeof text, format, offset, size, value, pc);
    return text;
}

// Builds the exact line the interrupt pass logs for a source, including the space before the CR
// LF.
std::string Request(const char* name) { return std::string("SCU : Interrupt Request '") + name + "' \r\n"; }

// name and readText are copied byte for byte from what the SCU logs, padding included. That is why
// the DMA2 rows read back under the DMAForceStop text.
struct RegisterRow {
    uint32_t offset;
    const char* name;  // as the write line spells it
    // nullptr when reading the register logs nothing, as for 0x80 on the full program.
    const char* readText;
};

const RegisterRow kRows[] = {
    {0x00, "DMA0 ReadAddress", "DMA0 ReadAddress         "},
    {0x04, "DMA0 WriteAddress", "DMA0 WriteAddress        "},
    {0x08, "DMA0 TransferByteNumber", "DMA0 TransferByteNumber  "},
    {0x0C, "DMA0 AddVale", "DMA0 AddVale             "},
    {0x10, "DMA0 DmaEnable", "DMA0 DmaEnable           "},
    {0x14, "DMA0 DmaMode", "DMA0 DmaMode             "},
    {0x20, "DMA1 ReadAddress", "DMA1 ReadAddress         "},
    {0x24, "DMA1 WriteAddress", "DMA1 WriteAddress        "},
    {0x28, "DMA1 TransferByteNumber", "DMA1 TransferByteNumber  "},
    {0x2C, "DMA1 AddVale", "DMA1 AddVale             "},
    {0x30, "DMA1 DmaEnable", "DMA1 DmaEnable           "},
    {0x34, "DMA1 DmaMode", "DMA1 DmaMode             "},
    {0x40, "DMA2 ReadAddress", "DMAForceStop    "},
    {0x44, "DMA2 WriteAddress", "DMAForceStop    "},
    {0x48, "DMA2 TransferByteNumber", "DMAForceStop    "},
    {0x4C, "DMA2 AddVale", "DMAForceStop    "},
    {0x50, "DMA2 DmaEnable", "DMAForceStop    "},
    {0x54, "DMA2 DmaMode", "DMAForceStop    "},
    {0x60, "DMAForceStop ", "DMAForceStop    "},
    {0x7C, "DMAStatusReg ", "DMAStatusReg    "},
    {0x80, "DSPProgCtrlPort ", nullptr},
    {0x84, "DSPProgRamDataPort ", "DspProgRamDataPort "},
    {0x88, "RamDataAdressPort ", "RamDataAdressPort  "},
    {0x8C, "DataRamDataPort ", "DataRamDataPort   "},
    {0x90, "TimerZeroComp", "TimerZeroComp     "},
    {0x94, "TimerOneSet", "TimerOneSet       "},
    {0x98, "TimerOneMode", "TimerOneMode      "},
    {0xA0, "InterruptMask", "InterruptMask     "},
    {0xA4, "InterruptSatus", "InterruptSatus     "},
    {0xA8, "ABusInterrupt", "ABusInterrupt      "},
    {0xB0, "ABusSet0", "ABusSet0           "},
    {0xB4, "ABusSet1", "ABusSet1           "},
    {0xB8, "ABusRefresh", "ABusRefresh        "},
    {0xC4, "SDRAMSelect", "SDRAMSelect        "},
    {0xC8, "SCUVer", "SCUVer             "},
};

}  // namespace

TEST(ScuRegisters, ResetValues) {
    ScuMachine m;
    CScu& scu = m.Scu();
    // 0xBFFF has bit 14 clear and every other low bit set, so every source (bits 0 to 13) starts
    // masked.
    EXPECT_EQ(m.Read(0xA0), 0xBFFFu);
    EXPECT_EQ(m.Read(0xA4), 0u);
    EXPECT_EQ(m.Read(0x80), 0u);
    // Checks every word of every data RAM bank, not just the first.
    for (const auto& bank : scu.m_dataRam) {
        for (uint32_t w : bank) EXPECT_EQ(w, 0u);
    }
    // The rest of the object starts at zero as well.
    EXPECT_EQ(scu.LOP, 0u);
    EXPECT_EQ(scu.TOP, 0u);
    // ORing the four counters checks them all in one comparison; any stray bit in any of them
    // fails it.
    EXPECT_EQ(scu.CT0 | scu.CT1 | scu.CT2 | scu.CT3, 0);
    EXPECT_EQ(scu.ACL | scu.PL | scu.RX | scu.RY | scu.RA0 | scu.WA0, 0u);
    EXPECT_EQ(scu.m_programRam[0] | scu.m_programRam[255], 0u);
    EXPECT_EQ(scu.m_dma[1].DmaEnable.load(), 0u);
}

TEST(ScuRegisters, EveryRegisterStoresWholeValueAndLogsItsLines) {
    ScuMachine m;
    m.Scu().m_bLog = 1;
    for (const RegisterRow& row : kRows) {
        SCOPED_TRACE(row.name);
        // Mask and status writes would start interrupts; keep them harmless.
        const uint32_t value = row.offset == 0xA0 ? 0xFFFFu : row.offset == 0xA4 ? 0 : 0xA5000000u + row.offset;
        // Cleared per row so that lines holds only this row's write and read lines.
        m.host.Clear();
        m.Write(row.offset, value);
        EXPECT_EQ(m.Read(row.offset), value);
        const auto lines = m.Lines();
        // PC is read after the accesses. The expectation relies on nothing in the loop running the
        // processor between the access and this read.
        const std::string write = FormatWrite(
            ("SCU : Write access " + std::string(row.name) + "\t%5X.%c (%X) (PC=%8X)\r\n").c_str(),
            row.offset, 'L', value, m.Pc());
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0], write);
        // A register whose read is silent must produce the write line and nothing else.
        if (row.readText == nullptr) {
            EXPECT_EQ(lines.size(), 1u);
        } else {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1], Format(("SCU : Read access " + std::string(row.readText) +
                                        "%5X.%c (PC=%8X)\r\n").c_str(),
                                       row.offset, 'L', m.Pc()));
        }
    }
}

TEST(ScuRegisters, SizeDoesNotMatterButAlignmentDoes) {
    ScuMachine m;
    m.Scu().m_bLog = 1;
    // A byte write stores its value whole into the 32-bit mask register; no lane within the
    // register is selected.
    m.Write(0xA0, 0x12, ACCESS_BYTE);  // the bus passes the byte as the value
    EXPECT_EQ(m.Scu().InterruptMask.load(), 0x12u);
    // With mask 0x12, this leaves every open source pending, so the word write below must replace
    // the status outright for 0x1 to remain.
    m.Scu().InterruptSatus = 0x3FFF & ~0x12u;
    m.Write(0xA4, 0x0001, ACCESS_WORD);
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0x1u);

    m.host.Clear();
    // 0xA3 is not a register offset, so the read returns 0 and logs the Unknown line with size
    // letter B.
    EXPECT_EQ(m.Read(0xA3, ACCESS_BYTE), 0u);
    EXPECT_EQ(m.Lines(), std::vector<std::string>{Format(
                             "SCU : Read access Unknown %5X.%c (PC=%8X)\r\n", 0xA3, 'B', m.Pc())});
    m.host.Clear();
    m.Write(0xA2, 0x5555, ACCESS_WORD);
    EXPECT_EQ(m.Lines(), std::vector<std::string>{FormatWrite(
                             "SCU : Write access Unknown %5X.%c (%X) (PC=%8X)\r\n", 0xA2, 'W',
                             0x5555, m.Pc())});
    // The misaligned word write at 0xA2 was only logged; the mask keeps the byte write's 0x12.
    EXPECT_EQ(m.Scu().InterruptMask.load(), 0x12u);
    // Holes between registers and offsets past the last one.
    for (uint32_t offset : {0x18u, 0x3Cu, 0x58u, 0x64u, 0x9Cu, 0xACu, 0xC0u, 0xCCu, 0x1FFFCu}) {
        m.Write(offset, 0xFFFFFFFF);
        EXPECT_EQ(m.Read(offset), 0u) << std::hex << offset;
    }
}

// Switching logging off silences the lines only. The step still raises every open source and
// clears the status, which is what the final expectation checks.
TEST(ScuRegisters, SilentWhileSwitchIsOff) {
    ScuMachine m;
    m.Scu().m_bLog = 0;
    m.Write(0xA0, 0);
    m.Read(0xA0);
    m.Read(0xA3);
    m.Write(0xA4, 0x3FFF);
    m.Step();
    EXPECT_TRUE(m.Lines().empty());
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0u);
}

// Power-on mask 0xBFFF covers every source bit, so three passes raise nothing and all 14 pending
// bits survive.
TEST(ScuInterrupts, MaskedAtPowerOnNothingRaised) {
    ScuMachine m;
    m.Scu().m_bLog = 1;
    m.Write(0xA4, 0x3FFF);
    m.host.Clear();
    m.Step(3);
    EXPECT_TRUE(m.Lines().empty());
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0x3FFFu);
}

// One pass raises every pending open source and clears its bit. Bits 14 and 15 are no source and
// stay set, which leaves 0xC000; the second pass therefore finds nothing to raise.
TEST(ScuInterrupts, AllPendingUnmaskedSourcesRaiseInTableOrder) {
    ScuMachine m;
    m.Scu().m_bLog = 1;
    m.Write(0xA0, 0);
    m.Write(0xA4, 0xFFFF);  // bits 14 and 15 are no source
    m.host.Clear();
    m.Step();
    std::vector<std::string> expected;
    // Built from the table itself, so the expected order is whatever order scu_interrupt_sources
    // holds.
    for (const ScuInterruptSource& row : scu_interrupt_sources) expected.push_back(Request(row.name));
    EXPECT_EQ(m.Lines(), expected);
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0xC000u);
    m.host.Clear();
    m.Step();
    EXPECT_TRUE(m.Lines().empty());
}

// bit must equal the row index, so status bit i always maps to table row i.
TEST(ScuInterrupts, SourceTable) {
    const struct {
        uint32_t vector;
        uint8_t level;
        const char* name;
    } expected[] = {{0x40, 15, "V-Blank-In"},    {0x41, 14, "V-Blank-Out"},
                    {0x42, 13, "H-Blank-In"},    {0x43, 12, "Timer0"},
                    {0x44, 11, "Timer1"},        {0x45, 10, "DSP-End"},
                    {0x46, 9, "Sound-Request"},  {0x47, 8, "SMPC"},
                    {0x48, 8, "PAD"},            {0x49, 6, "DMA-LEVEL2End"},
                    {0x4A, 6, "DMA-LEVEL1End"},  {0x4B, 5, "DMA-LEVEL0End"},
                    {0x4C, 3, "DMA-Iligal"},     {0x4D, 2, "SpriteEnd"}};
    for (int i = 0; i < kScuInterruptSourceCount; ++i) {
        EXPECT_EQ(scu_interrupt_sources[i].bit, uint32_t(i));
        EXPECT_EQ(scu_interrupt_sources[i].vector, expected[i].vector);
        EXPECT_EQ(scu_interrupt_sources[i].level, expected[i].level);
        EXPECT_STREQ(scu_interrupt_sources[i].name, expected[i].name);
    }
}

TEST(ScuInterrupts, MaskedSourceWaitsForItsMaskBit) {
    ScuMachine m;
    m.Scu().m_bLog = 1;
    // 0xBFFF & ~0x10 is 0xBFEF: only bit 4 (Timer1) is open.
    m.Write(0xA0, 0xBFFF & ~0x10u);  // only Timer1 open
    // 0x11 sets bit 0 (V-Blank-In) and bit 4 (Timer1).
    m.Write(0xA4, 0x11);             // V-Blank-In and Timer1 pending
    m.host.Clear();
    m.Step();
    EXPECT_EQ(m.Lines(), std::vector<std::string>{Request("Timer1")});
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0x1u);
    // A masked source stays pending across passes; it is neither dropped nor raised.
    m.Step(2);
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0x1u);
    // 0xBFFE opens bit 0 alone, so the waiting V-Blank-In goes on the next pass.
    m.Write(0xA0, 0xBFFE);
    m.host.Clear();
    m.Step();
    EXPECT_EQ(m.Lines(), std::vector<std::string>{Request("V-Blank-In")});
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0u);
}

// Unlike a status write, an SMPC request made while bit 7 is masked leaves no pending bit at all.
// Once the bit is open, the request sets 0x80 without a line, and the next pass logs and clears
// it.
TEST(ScuInterrupts, SmpcRequestHonoursMask) {
    ScuMachine m;
    m.Scu().m_bLog = 1;
    scu_request_smpc_interrupt(&m.Scu());
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0u);
    m.Write(0xA0, 0xBFFF & ~0x80u);
    m.host.Clear();
    scu_request_smpc_interrupt(&m.Scu());
    EXPECT_TRUE(m.Lines().empty());
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0x80u);
    m.Step();
    EXPECT_EQ(m.Lines(), std::vector<std::string>{Request("SMPC")});
    EXPECT_EQ(m.Scu().InterruptSatus.load(), 0u);
}

TEST(ScuInterrupts, VideoTimingBlankBitsReachTheRequestPass) {
    ScuMachine m;
    m.Scu().m_bLog = 1;
    // 0xBFFC opens bits 0 and 1 only; the blank bits come from the video timing, not from status
    // writes.
    m.Write(0xA0, 0xBFFC);  // V-Blank-In and V-Blank-Out open
    m.machine->RunIterations(409601 + 224 * 320 + 3);
    EXPECT_GE(m.host.CountContaining("'V-Blank-Out'"), 1u);
    EXPECT_GE(m.host.CountContaining("'V-Blank-In'"), 1u);
}

// In the earlier program, register 0x48 stores into m_dma[1] and leaves m_dma[2] alone. The write,
// and the read that follows, log no line even with logging on.
TEST(ScuEarlierProgram, Dma2OffsetsAliasDma1Silently) {
    ScuMachine m(Variant::V03);
    m.Scu().m_bLog = 1;
    m.Write(0x48, 0x1234);
    EXPECT_EQ(m.Scu().m_dma[1].TransferByteNumber.load(), 0x1234u);
    EXPECT_EQ(m.Scu().m_dma[2].TransferByteNumber.load(), 0u);
    EXPECT_EQ(m.Read(0x48), 0x1234u);
    EXPECT_TRUE(m.Lines().empty());
    // On this program a read of 0x80 is logged under the DspProgCtrlPort text, unlike the full
    // program where it is silent.
    EXPECT_EQ(m.Read(0x80), 0u);
    EXPECT_EQ(m.Lines(), std::vector<std::string>{Format(
                             "SCU : Read access DspProgCtrlPort %5X.%c (PC=%8X)\r\n", 0x80, 'L',
                             m.Pc())});    m.host.Clear();
    // 0x42 is not a register offset, so it is neither aliased nor stored; it reads 0 and logs
    // Unknown with size W.
    EXPECT_EQ(m.Read(0x42, ACCESS_WORD), 0u);  // inside a register: no alias
    EXPECT_EQ(m.Lines(), std::vector<std::string>{Format(
                             "SCU : Read access Unknown %5X.%c (PC=%8X)\r\n", 0x42, 'W', m.Pc())});
}

// A DMA transfer and a DSP program are set up, then two passes run. Neither copies a word nor
// loads the program, and the pending sources are raised without a line.
TEST(ScuEarlierProgram, StepRaisesWithoutLinesAndHasNoDmaOrDsp) {
    ScuMachine m(Variant::V03);
    CScu& scu = m.Scu();
    bus_write(m.Bus(), 0x06000000, 0xCAFEF00D, ACCESS_LONG);
    m.Write(0x00, 0x06000000);
    m.Write(0x04, 0x06000100);
    m.Write(0x08, 4);
    m.Write(0x0C, 0x101);
    m.Write(0x14, 7);
    m.Write(0x10, 0x101);
    // The LE write, the program word and the EX write are all stored as written; the program RAM
    // stays 0 and 0x80 reads back kDspEX.
    m.Write(0x80, CScu::kDspLE);
    m.Write(0x84, 0xF0000000);  // stored only
    m.Write(0x80, CScu::kDspEX);
    // Logging goes on only after setup, and the host is cleared again before stepping, so only the
    // passes' lines are checked.
    scu.m_bLog = 1;
    m.Write(0xA0, 0);
    m.Write(0xA4, 0x3);
    m.host.Clear();
    m.Step(2);
    EXPECT_TRUE(m.Lines().empty());
    EXPECT_EQ(scu.InterruptSatus.load(), 0u);
    EXPECT_EQ(bus_read(m.Bus(), 0x06000100, ACCESS_LONG), 0u);
    EXPECT_EQ(scu.m_dma[0].DmaEnable.load(), 0x101u);
    EXPECT_EQ(scu.m_programRam[0], 0u);
    EXPECT_EQ(m.Read(0x80), CScu::kDspEX);
}
