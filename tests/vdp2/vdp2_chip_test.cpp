/*
 * Exercises the VDP2 through a powered-on machine's bus: register-file reset values, how byte,
 * word and long writes land in registers, register access logging, big-endian VRAM access, and
 * colour RAM mirroring per RAMCTL mode along with the refusal of out-of-range accesses. Each test
 * gets a fresh Vdp2Machine, so no state carries over between tests. Reads and writes go through
 * bus_read and bus_write, while some checks inspect the chip's fields directly.
 */
#include <gtest/gtest.h>

#include "sh2/sh2.h"
#include "vdp2_fixture.h"

namespace {

class Vdp2ChipTest : public ::testing::Test {
protected:
    Vdp2Machine f;
};

TEST_F(Vdp2ChipTest, ResetValues) {
    EXPECT_EQ(f.Reg(0x000), 0x0001);  // TVMD
    EXPECT_EQ(f.Reg(0x002), 0x0000);  // EXTEN
    // The mask ~0xE leaves bits 1 to 3 of TVSTAT free, so only the other bits must read zero.
    EXPECT_EQ(f.Vdp2().m_awRegs[VDP2_TVSTAT] & ~0xEu, 0u);
    EXPECT_EQ(f.Reg(0x020), 0x0000);  // BGON
    // A default-constructed chip, outside any machine, shows the raw initial state: TVSTAT 2, no
    // screen size, logging off and the block sizes as asserted.
    CVdp2 fresh;
    EXPECT_EQ(fresh.m_awRegs[VDP2_TVSTAT], 2);
    EXPECT_EQ(fresh.m_nScreenWidth, 0);
    EXPECT_EQ(fresh.m_nScreenHeight, 0);
    EXPECT_EQ(fresh.m_pVram->m_nSize, 0x3FFFF9u);
    EXPECT_EQ(fresh.m_pCram->m_nSize, 0x1001u);
    EXPECT_EQ(fresh.m_bLog.load(), 0);
}

TEST_F(Vdp2ChipTest, RegisterFileReadsAndWrites) {
    f.Reg(0x11E, 0xBEEF);
    // A long read of a 16-bit register returns only that register, zero-extended, rather than
    // joining it with the next one.
    EXPECT_EQ(f.Read(Vdp2Machine::kRegs + 0x11E, ACCESS_LONG), 0xBEEFu);  // COBB, zero-extended
    f.Reg(0x04C, 0x1111);
    f.Reg(0x04E, 0x2222);
    EXPECT_EQ(f.Vdp2().m_awRegs[VDP2_MPABN3], 0x1111);
    EXPECT_EQ(f.Reg(0x04E), 0x2222);  // MPCDN3
    // An odd byte offset, offset 0x120 past the register file and the far end of the register
    // window all read back 0xFFFFFFFF.
    EXPECT_EQ(f.Read(Vdp2Machine::kRegs + 0x001, ACCESS_BYTE), 0xFFFFFFFFu);
    EXPECT_EQ(f.Read(Vdp2Machine::kRegs + 0x120, ACCESS_WORD), 0xFFFFFFFFu);
    EXPECT_EQ(f.Read(Vdp2Machine::kRegs + 0x1FFFE, ACCESS_WORD), 0xFFFFFFFFu);

    // A byte write stores its value as the whole register; an odd offset stores nothing.
    f.Write(Vdp2Machine::kRegs + 0x020, 0x12, ACCESS_BYTE);
    EXPECT_EQ(f.Reg(0x020), 0x0012);
    // The flag is cleared first to show that a write which stores nothing still sets it.
    f.Vdp2().m_bRegChanged = 0;
    f.Write(Vdp2Machine::kRegs + 0x021, 0x34, ACCESS_BYTE);
    EXPECT_EQ(f.Reg(0x020), 0x0012);
    EXPECT_EQ(f.Vdp2().m_bRegChanged, 1);
    f.Vdp2().m_bRegChanged = 0;
    // A write past the register file also raises the change flag.
    f.Write(Vdp2Machine::kRegs + 0x200, 1, ACCESS_WORD);
    EXPECT_EQ(f.Vdp2().m_bRegChanged, 1);

    // A long write fills one register with its low half.
    f.Reg(0x072, 0x5555);
    // The high half 0xAAAA is dropped, and the register at 0x072 keeps 0x5555, so this long write
    // does not spill into the next register.
    f.Write(Vdp2Machine::kRegs + 0x070, 0xAAAA1234, ACCESS_LONG);
    EXPECT_EQ(f.Reg(0x070), 0x1234);
    EXPECT_EQ(f.Reg(0x072), 0x5555);
}

TEST_F(Vdp2ChipTest, RegisterAccessesAreLoggedWhileTheSwitchIsOn) {
    // Logging is off by default, so these accesses made before the switch add no lines.
    f.host.Clear();
    f.Reg(0x020, 1);
    f.Reg(0x020);
    EXPECT_TRUE(f.host.Lines().empty());
    f.Vdp2().m_bLog = 1;
    // The master CPU's PC is set so the logged lines carry a known value.
    f.m.m_pMasterSh2->PC = 0x06004000;
    f.Write(Vdp2Machine::kRegs + 0x021, 0x7F, ACCESS_BYTE);
    f.Read(Vdp2Machine::kRegs + 0x120, ACCESS_LONG);
    f.Write(Vdp2Machine::kCram + 2, 0x7FFF, ACCESS_WORD);  // colour RAM is never logged
    // Each line holds the region, the offset, a size letter, the value for writes, and the PC in
    // hex without leading zeros.
    const std::vector<std::string> expected = {
        "VDP2 : Write Registers    21.B (7F) (PC= 6004000)\n",
        "VDP2 : Read access Registers   120.L (PC= 6004000)\n",
    };
    EXPECT_EQ(f.host.Lines(), expected);
}

TEST_F(Vdp2ChipTest, VramIsBigEndianThroughTheBus) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) f.VramByte(uint32_t(i), bytes[i]);
    EXPECT_EQ(f.Read(Vdp2Machine::kVram, ACCESS_LONG), 0x01020304u);
    EXPECT_EQ(vdp2_read_vram(&f.Vdp2(), nullptr, 2, ACCESS_WORD), 0x0304u);
    // An access size of 3 reads zero.
    EXPECT_EQ(vdp2_read_vram(&f.Vdp2(), nullptr, 0, AccessSize(3)), 0u);
    // 0xFFFFC plus four bytes reaches 0x100000, the last long inside the window starting at kVram.
    f.VramLong(0xFFFFC, 0xCAFEF00D);  // the top of the bus window
    EXPECT_EQ(f.Read(Vdp2Machine::kVram + 0xFFFFC, ACCESS_LONG), 0xCAFEF00Du);
}

TEST_F(Vdp2ChipTest, ColourRamMirrorsInModeZeroOnly) {
    // In the default mode 0, a word written at 0x002 also appears at 0x802 and marks colour RAM as
    // changed.
    f.Write(Vdp2Machine::kCram + 0x002, 0x7FFF, ACCESS_WORD);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x002, ACCESS_WORD), 0x7FFFu);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x802, ACCESS_WORD), 0x7FFFu);
    EXPECT_EQ(f.Vdp2().m_bCramChanged, 1);

    // Mode 1 stores only at the written address, so the mirror at 0x804 stays zero.
    f.Reg(0x00E, 0x1000);  // RAMCTL mode 1
    f.Write(Vdp2Machine::kCram + 0x004, 0x1234, ACCESS_WORD);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x004, ACCESS_WORD), 0x1234u);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x804, ACCESS_WORD), 0u);

    f.Reg(0x00E, 0x2000);  // mode 2: 32-bit words, no mirror
    f.Write(Vdp2Machine::kCram + 0x010, 0x00FF8040, ACCESS_LONG);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x010, ACCESS_LONG), 0x00FF8040u);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x810, ACCESS_LONG), 0u);
    // The byte at 0x013 replaces only the lowest byte of the big-endian long at 0x010, so
    // 0x00FF8040 becomes 0x00FF80AB.
    f.Write(Vdp2Machine::kCram + 0x013, 0xAB, ACCESS_BYTE);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x010, ACCESS_LONG), 0x00FF80ABu);
}

TEST_F(Vdp2ChipTest, ColourRamAccessesBeyondTheBlockAreRefusedAndLogged) {
    f.host.Clear();
    // In mode 0 the mirror of 0x800 lands at 0x1000: its long store leaves the block.
    f.Write(Vdp2Machine::kCram + 0x800, 0x11223344, ACCESS_LONG);
    // The store at 0x800 itself succeeds, while its mirror at 0x1000 is refused, so 0x1000 reads
    // zero and the first error is logged.
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x800, ACCESS_LONG), 0x11223344u);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x1000, ACCESS_BYTE), 0u);
    // Here the mirrored offset 0x7FFFF + 0x800 = 0x807FF is refused first, then 0x7FFFF itself,
    // which gives the second and third expected lines.
    f.Write(Vdp2Machine::kCram + 0x7FFFF, 0x55, ACCESS_BYTE);
    EXPECT_EQ(f.Read(Vdp2Machine::kCram + 0x1000, ACCESS_WORD), 0u);
    // Each refusal logs the block size 0x1001 and the offending offset in lowercase hex, and the
    // last line comes from the word read at 0x1000.
    const std::vector<std::string> expected = {
        "Mem acess Error \nsize = 1001 : addr = 1000",
        "Mem acess Error \nsize = 1001 : addr = 807ff",
        "Mem acess Error \nsize = 1001 : addr = 7ffff",
        "Mem acess Error \nsize = 1001 : addr = 1000",
    };
    EXPECT_EQ(f.host.Lines(), expected);
}

TEST_F(Vdp2ChipTest, VariantIsTakenFromTheMachine) {
    EXPECT_EQ(f.Vdp2().m_variant, Variant::V06);
    // A machine built with another variant passes that variant on to its VDP2.
    Vdp2Machine old(Variant::V03);
    EXPECT_EQ(old.Vdp2().m_variant, Variant::V03);
}

}  // namespace
