// The VDP1 chip through the SH-2 bus: registers, VRAM, frame buffer and the command fetch.
#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"
#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "sh2/sh2.h"
#include "support/test_host.h"
#include "support/variant_names.h"
#include "vdp1/vdp1.h"

namespace {

// SH-2 bus addresses of the chip's VRAM, frame buffer and registers; the tests reach the chip
// through bus_read and bus_write at these.
constexpr uint32_t kVram = 0x25C00000;
constexpr uint32_t kFb = 0x25C80000;
constexpr uint32_t kRegs = 0x25D00000;

// Each test powers on a fresh machine from a BIOS of 0x1000 bytes of 0x09. It sets the master PC
// to 0x06004000, the PC printed in the expected log lines, and clears host so only the test's own
// output is checked.
class Vdp1Bus : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        dir.Write("bios.bin", std::vector<uint8_t>(0x1000, 0x09));
        machine = std::make_unique<CSaturn>(dir.File("bios.bin"), GetParam());
        ASSERT_EQ(machine->PowerOn(false), 1);
        vdp1 = machine->m_pVdp1.get();
        machine->m_pMasterSh2->PC = 0x06004000;
        host.Clear();
    }
    uint32_t Read(uint32_t a, AccessSize s) { return bus_read(*machine->m_pBus, a, s); }
    void Write(uint32_t a, uint32_t v, AccessSize s) { bus_write(*machine->m_pBus, a, v, s); }

    CScratchDir dir;
    CRecordingHost host;
    std::unique_ptr<CSaturn> machine;
    CVdp1* vdp1 = nullptr;
};

// Fresh VRAM and frame buffer read all ones at every access size, the listed registers read 0, and
// a command fetched from untouched VRAM has 0xFFFF in the checked words.
TEST_P(Vdp1Bus, StartsFilledWithOnesAndRegistersClear) {
    EXPECT_EQ(vdp1->m_variant, GetParam());
    for (AccessSize s : {ACCESS_BYTE, ACCESS_WORD, ACCESS_LONG}) {
        const uint32_t ones = s == ACCESS_BYTE ? 0xFF : s == ACCESS_WORD ? 0xFFFF : 0xFFFFFFFF;
        EXPECT_EQ(Read(kVram + 0x40000, s), ones);
        EXPECT_EQ(Read(kFb + 0x100, s), ones);
    }
    for (uint32_t off : {0x00u, 0x02u, 0x04u, 0x10u, 0x16u}) EXPECT_EQ(Read(kRegs + off, ACCESS_WORD), 0u);
    Vdp1Command c;
    vdp1_fetch_command(vdp1, 0, &c);
    EXPECT_EQ(c.CMDCTRL, 0xFFFF);
    EXPECT_EQ(c.CMDGRDA, 0xFFFF);
}

// A long write of 0x12345678 leaves only 0x5678, in PTMR alone, with EWDR still 0. Byte reads
// return the low byte of a register.
TEST_P(Vdp1Bus, RegisterWritesKeepLow16BitsInOneRegister) {
    vdp1->m_bLog = 1;
    Write(kRegs + 0x04, 0x12345678, ACCESS_LONG);
    EXPECT_EQ(vdp1->PTMR, 0x5678);
    EXPECT_EQ(vdp1->EWDR, 0);
    EXPECT_EQ(Read(kRegs + 0x04, ACCESS_LONG), 0x5678u);
    EXPECT_TRUE(host.HasLine("VDP1: Write access VDP1 Registers     4.L (5678) (PC= 6004000)\n"));
    host.Clear();

    Write(kRegs + 0x00, 0xABCD, ACCESS_WORD);
    EXPECT_EQ(Read(kRegs + 0x00, ACCESS_BYTE), 0xCDu);  // the low byte, not the high one
    Write(kRegs + 0x16, 0x1FF, ACCESS_BYTE);
    EXPECT_EQ(vdp1->MODR, 0x1FF);  // the bus hands the value over unchanged; 16 bits stored
    Write(kRegs + 0x12, 0xEE, ACCESS_BYTE);
    EXPECT_EQ(Read(kRegs + 0x12, ACCESS_WORD), 0xEEu);
    // An access size outside byte, word and long reads 0.
    EXPECT_EQ(Read(kRegs + 0x12, AccessSize(3)), 0u);
}

TEST_P(Vdp1Bus, OffsetsWithoutRegister) {
    // Every register is distinct and reads back what was written.
    const uint32_t offs[] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x10, 0x12, 0x14, 0x16};
    for (uint32_t i = 0; i < 11; ++i) Write(kRegs + offs[i], 0x100 + i, ACCESS_WORD);
    for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(Read(kRegs + offs[i], ACCESS_WORD), 0x100 + i);

    vdp1->m_bLog = 1;
    host.Clear();
    // Offsets 0x0E and 0x18 hold no register: writes there log only their write line, and the read
    // gives 0.
    Write(kRegs + 0x0E, 0x55, ACCESS_WORD);
    Write(kRegs + 0x18, 0x55, ACCESS_WORD);
    EXPECT_EQ(host.Lines().size(), 2u);  // the write lines only, no error line
    EXPECT_EQ(Read(kRegs + 0x0E, ACCESS_WORD), 0u);
    host.Clear();
    EXPECT_EQ(Read(kRegs + 0x01, ACCESS_BYTE), 0u);
    EXPECT_EQ(host.Lines(), (std::vector<std::string>{
                                "Read access VDP1 Registers     1.B (PC= 6004000)\n",
                                "Error VDP1 Registers     1.B (PC= 6004000)\n"}));

    // With logging off, neither valid nor invalid accesses produce any line.
    vdp1->m_bLog = 0;
    host.Clear();
    Read(kRegs + 0x01, ACCESS_BYTE);
    Write(kRegs + 0x02, 1, ACCESS_WORD);
    EXPECT_TRUE(host.Lines().empty());
}

TEST_P(Vdp1Bus, VramAndFrameBufferAreBigEndian) {
    // Example: a long 0x11223344 reads back as bytes 11, 22, 33, 44. A word 0xBEEF over the
    // initial ones reads as long 0xBEEFFFFF. A byte write of 0x1234 keeps only 0x34.
    Write(kFb + 8, 0x11223344, ACCESS_LONG);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Read(kFb + 8 + i, ACCESS_BYTE), 0x11u * (i + 1));
    Write(kFb + 0x20, 0xBEEF, ACCESS_WORD);
    EXPECT_EQ(Read(kFb + 0x20, ACCESS_LONG), 0xBEEFFFFFu);
    Write(kFb + 0x30, 0x1234, ACCESS_BYTE);
    EXPECT_EQ(Read(kFb + 0x30, ACCESS_WORD), 0x34FFu);

    Write(kVram + 0x100, 0xCAFEF00D, ACCESS_LONG);
    EXPECT_EQ(Read(kVram + 0x102, ACCESS_WORD), 0xF00Du);
    EXPECT_EQ(vdp1_read_vram(vdp1, nullptr, 0x100, ACCESS_BYTE), 0xCAu);
    EXPECT_TRUE(host.Lines().empty());
}

TEST_P(Vdp1Bus, AccessesAtTheBlockEndStayInside) {
    // The last bytes of VRAM and of the frame buffer: a long access there must not leave them.
    vdp1->m_pVram->m_pData[CVdp1::kVramSize - 1] = 0x5A;
    // A long read at kVramSize-1 and a long write at kFrameBufferSize-2 would overrun their
    // blocks. The logged lines print the block size and offset in hex.
    const uint32_t v = vdp1_read_vram(vdp1, nullptr, CVdp1::kVramSize - 1, ACCESS_LONG);
    vdp1_write_framebuffer(vdp1, nullptr, CVdp1::kFrameBufferSize - 2, 0xA1B2C3D4, ACCESS_LONG);
    const uint32_t f = vdp1_read_framebuffer(vdp1, nullptr, CVdp1::kFrameBufferSize - 2, ACCESS_WORD);
    EXPECT_EQ(vdp1_read_vram(vdp1, nullptr, CVdp1::kVramSize, ACCESS_BYTE), 0u);
    // Both programs refuse the access and log it, as every block of the bus does.
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(f, 0xFFFFu);
    EXPECT_TRUE(host.HasLine("Mem acess Error \nsize = 80000 : addr = 7ffff"));
    EXPECT_TRUE(host.HasLine("Mem acess Error \nsize = 40000 : addr = 3fffe"));
}

// Sixteen words from 0x20 fill one 32-byte entry, and fetching at 0x10020 returns them, so the
// address wraps at 64 KB. CMDSIZE is word 5 (0x1005) and CMDYD word 13 (0x100D). The entry at
// 0xFFE0 is still untouched VRAM, so CMDCTRL reads 0xFFFF.
TEST_P(Vdp1Bus, CommandFetchWrapsAt64K) {
    for (uint32_t i = 0; i < 16; ++i) Write(kVram + 0x20 + 2 * i, 0x1000 + i, ACCESS_WORD);
    Vdp1Command c;
    vdp1_fetch_command(vdp1, 0x10020, &c);
    EXPECT_EQ(c.CMDCTRL, 0x1000);
    EXPECT_EQ(c.CMDLINK, 0x1001);
    EXPECT_EQ(c.CMDSIZE, 0x1005);
    EXPECT_EQ(c.CMDYD, 0x100D);
    EXPECT_EQ(c.CMDGRDA, 0x100E);
    vdp1_fetch_command(vdp1, 0xFFE0, &c);  // the last entry of the first 64 KB
    EXPECT_EQ(c.CMDCTRL, 0xFFFF);
}

// Every test runs once for each variant, named through VariantName.
INSTANTIATE_TEST_SUITE_P(Variants, Vdp1Bus, ::testing::Values(Variant::V06, Variant::V03),
                         VariantName);

}  // namespace
