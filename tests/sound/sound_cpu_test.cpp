// The sound CPU in the machine: an SH-2 boot image copies a 68000 program into the sound memory
// and issues SNDON through the SMPC; the loop then steps the 68000.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "m68k/m68k.h"
#include "smpc/smpc.h"
#include "sound/mc68k.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint32_t kSound = 0x25A00000;
constexpr uint32_t kResetPcConfig = 0x06000008;
constexpr uint32_t kMain = 0x400, kResets = 0x500, kLeaves = 0x600, kCounts = 0x700;
constexpr int64_t kBeforeSmpcPoll = 90000;
constexpr int64_t kPastSmpcPoll = 20000;

std::vector<uint8_t> SoundBios() {
    std::vector<uint8_t> bios = ReadBinary(SOUND_BIOS);
    EXPECT_GT(bios.size(), 0x100u);
    bios.resize(0x80000, 0);
    return bios;
}

// Boots the image with the given 68000 reset PC and runs until just before the SMPC's poll.
class SoundCpu : public MachineFixture {
public:
    SoundCpu(Variant variant, uint32_t resetPc) : MachineFixture(variant, SoundBios()) {
        Write(kResetPcConfig, resetPc, ACCESS_LONG);
        m.RunIterations(kBeforeSmpcPoll);
    }
    uint32_t Sound(uint32_t offset, AccessSize size = ACCESS_LONG) { return Read(kSound + offset, size); }
    int Count(const std::string& line) {
        const auto lines = host.Lines();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    CMc68k& Cpu() { return *m.m_pMc68k; }
    // SNDOFF or SNDON as the BIOS issues it, processed at once.
    void Command(uint32_t code) {
        Write(0x20100063, 1, ACCESS_BYTE);
        Write(0x2010001F, code, ACCESS_BYTE);
        smpc_process_command(m.m_pSmpc.get());
    }
};

TEST(SoundCpuTest, RunsOnlyAfterSndonAndSeesTheSoundMemory) {
    for (Variant variant : {Variant::V06, Variant::V03}) {
        SCOPED_TRACE(variant == Variant::V06 ? "v0.6" : "v0.3");
        SoundCpu f(variant, kMain);
        EXPECT_EQ(f.Sound(4), kMain);  // placed by the SH-2
        EXPECT_EQ(f.Sound(0x3000), 0u);
        EXPECT_EQ(f.Cpu().m_bSoundOn, 0);
        EXPECT_EQ(f.Count("m68k : Reset\r\n"), 0);

        f.m.RunIterations(kPastSmpcPoll);
        EXPECT_EQ(f.Count("m68k : Reset\r\n"), 1);
        EXPECT_EQ(f.Cpu().m_bSoundOn, 1);
        EXPECT_EQ(f.Sound(0x3000), 0x12345678u);
        EXPECT_EQ(f.Sound(0x3004), 0xFFFFFFFFu);  // read above the sound memory
        EXPECT_EQ(f.Sound(0x10), 0u);             // the write above it changed nothing
        EXPECT_EQ(f.Sound(0x3008), 0x1000u);       // stack pointer from the vector at 0
        EXPECT_EQ(m68k_context.pc, kMain + 0x22u);  // stopped after STOP
        EXPECT_EQ(m68k_context.interrupt_state & 1, 1);

        // SNDOFF, then SNDON: the 68000 starts again from its vectors.
        f.Write(kSound + 0x3000, 0, ACCESS_LONG);
        f.Command(0x07);
        EXPECT_EQ(f.Cpu().m_bSoundOn, 0);
        f.m.RunIterations(30);
        EXPECT_EQ(f.Sound(0x3000), 0u);
        f.Command(0x06);
        f.m.RunIterations(30);
        EXPECT_EQ(f.Count("m68k : Reset\r\n"), 2);
        EXPECT_EQ(f.Sound(0x3000), 0x12345678u);
        EXPECT_EQ(f.Count("m68k : Out of Bounds\r\n") + f.Count("m68k : Double fault\r\n"), 0);
    }
}

TEST(SoundCpuTest, OneInstructionEveryThirdOrSecondIteration) {
    struct Case { Variant variant; uint32_t instructions; };
    for (const Case& c : {Case{Variant::V06, 100}, Case{Variant::V03, 150}}) {
        SoundCpu f(c.variant, kCounts);
        f.Command(0x06);  // the SNDON that the boot image left, taken now
        f.m.RunIterations(300);
        EXPECT_EQ(f.Sound(0x3010, ACCESS_WORD), c.instructions);
        EXPECT_EQ(m68k_context.cycle_counter, 0u);  // cleared after every step
    }
}

TEST(SoundCpuTest, OddResetPcIsADoubleFault) {
    SoundCpu f(Variant::V06, kMain + 1);
    f.m.RunIterations(kPastSmpcPoll);
    EXPECT_EQ(f.Count("m68k :  Double fault\r\n"), 1);
    EXPECT_EQ(f.Sound(0x3000), 0u);
    EXPECT_EQ(f.Count("m68k : Double fault\r\n"), 0);  // the full program's step logs nothing

    SoundCpu old(Variant::V03, kMain + 1);
    old.m.RunIterations(kPastSmpcPoll);
    EXPECT_EQ(old.Count("m68k :  Double fault\r\n"), 1);
    EXPECT_GT(old.Count("m68k : Double fault\r\n"), 100);  // every step of the earlier program
    EXPECT_EQ(old.Cpu().m_bSoundOn, 1);
}

TEST(SoundCpuTest, EarlierProgramReportsOutOfBoundsAndReset) {
    SoundCpu leaves(Variant::V03, kLeaves);
    leaves.m.RunIterations(kPastSmpcPoll);
    EXPECT_EQ(m68k_context.pc, 0x200000u);
    EXPECT_GT(leaves.Count("m68k : Out of Bounds\r\n"), 100);
    EXPECT_EQ(leaves.Cpu().m_bSoundOn, 1);

    SoundCpu full(Variant::V06, kLeaves);
    full.m.RunIterations(kPastSmpcPoll);
    EXPECT_EQ(full.Count("m68k : Out of Bounds\r\n"), 0);

    SoundCpu resets(Variant::V03, kResets);
    resets.m.RunIterations(kPastSmpcPoll);
    EXPECT_EQ(resets.Count("m68k : Invalid instruction 500 \r\n"), 1);
    EXPECT_EQ(resets.Cpu().m_bSoundOn, 0);
    EXPECT_EQ(resets.Sound(0x300C, ACCESS_WORD), 0u);  // nothing after the RESET ran
}

TEST(SoundMemoryTest, OddOffsetsAndTheLastBytes) {
    MachineFixture f;
    const uint32_t base = 0x05A00000;
    f.Write(base + 0x200, 0x11223344, ACCESS_LONG);
    EXPECT_EQ(f.Read(base + 0x201, ACCESS_LONG), 0x11223344u);  // bit 0 plays no part in a long
    EXPECT_EQ(f.Read(base + 0x201, ACCESS_WORD), 0x2233u);
    f.Write(base + 0x201, 0x5566AABB, ACCESS_LONG);
    EXPECT_EQ(f.Read(base + 0x200, ACCESS_LONG), 0x5566AABBu);
    EXPECT_EQ(f.Read(base + 0x1FFFFE, ACCESS_WORD), 0u);  // zero-filled at Power On
    f.Write(base + 0x1FFFFF, 0xABCD, ACCESS_WORD);
    EXPECT_EQ(f.Read(base + 0x1FFFFF, ACCESS_BYTE), 0xABu);
}

}  // namespace
