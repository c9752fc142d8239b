#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "host/settings.h"
#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "scu/scu.h"
#include "sh2/sh2.h"
#include "smpc/smpc.h"
#include "sound/mc68k.h"
#include "sound/scsp.h"
#include "support/test_host.h"

namespace {

constexpr uint32_t kWindow = 0x20100000;  // the SMPC registers, cache-through
constexpr uint32_t kIreg0 = 0x01, kComreg = 0x1F, kSr = 0x61, kSf = 0x63;
constexpr uint32_t Ireg(uint32_t n) { return 0x01 + 2 * n; }
constexpr uint32_t Oreg(uint32_t n) { return 0x21 + 2 * n; }

// Reset vector -> 0x100, where "bra ." and "nop" keep the master busy.
std::vector<uint8_t> SpinBios() {
    std::vector<uint8_t> bios(0x200, 0);
    const uint8_t head[] = {0x00, 0x00, 0x01, 0x00, 0x06, 0x10, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), bios.begin());
    bios[0x100] = 0xAF;
    bios[0x101] = 0xFE;
    bios[0x102] = 0x00;
    bios[0x103] = 0x09;
    return bios;
}

// A machine powered on without its thread; the SMPC is driven through the bus as the BIOS does.
class Smpc : public ::testing::Test {
protected:
    void PowerOn(Variant variant = Variant::V06) {
        dir.Write("bios.bin", SpinBios());
        m = std::make_unique<CSaturn>(dir.File("bios.bin"), variant);
        ASSERT_EQ(m->PowerOn(false), 1);
        smpc = m->m_pSmpc.get();
        m->m_pScu->InterruptMask = 0;  // as the BIOS leaves it: SMPC interrupt enabled
        host.Clear();
    }
    uint32_t Read(uint32_t offset) { return bus_read(*m->m_pBus, kWindow + offset, ACCESS_BYTE); }
    void Write(uint32_t offset, uint32_t value) {
        bus_write(*m->m_pBus, kWindow + offset, value, ACCESS_BYTE);
    }
    // IREGs, then SF = 1 and COMREG, as the BIOS issues a command; then one poll.
    void Issue(uint32_t code, std::initializer_list<uint32_t> iregs = {}) {
        uint32_t n = 0;
        for (uint32_t v : iregs) Write(Ireg(n++), v);
        Write(kSf, 1);
        Write(kComreg, code);
        Poll();
    }
    void Poll() { smpc_process_command(smpc); }
    // Whether the SMPC interrupt was requested since the last call.
    bool TakeInterrupt() {
        const bool raised = (m->m_pScu->InterruptSatus.load() & 0x80) != 0;
        m->m_pScu->InterruptSatus.fetch_and(~0x80u);
        return raised;
    }
    std::vector<uint32_t> Oregs(uint32_t first, uint32_t last) {
        std::vector<uint32_t> v;
        for (uint32_t n = first; n <= last; ++n) v.push_back(Read(Oreg(n)));
        return v;
    }

    CScratchDir dir;
    CRecordingHost host;
    std::unique_ptr<CSaturn> m;
    CSmpc* smpc = nullptr;
};

using U = std::vector<uint32_t>;

// ---- Register file ---------------------------------------------------------------------------

TEST_F(Smpc, PowerOnRegisterFileAndWindowBounds) {
    PowerOn();
    for (uint32_t o = 0; o < 0x80; ++o) {
        EXPECT_EQ(Read(o), o == Oreg(31) ? 0x0006u : 0xFFFFu) << std::hex << o;
    }
    // Only the low 16 bits of the window offset count: 0x00110001 is IREG0 again.
    Write(Ireg(0), 0x1234);
    EXPECT_EQ(bus_read(*m->m_pBus, 0x20110001, ACCESS_BYTE), 0x1234u);
    // A long write stores the low 16 bits; offsets from 0x80 on read 0 and keep nothing.
    bus_write(*m->m_pBus, kWindow + Ireg(1), 0xAABBCCDD, ACCESS_LONG);
    EXPECT_EQ(Read(Ireg(1)), 0xCCDDu);
    Write(0x81, 0x55);
    Write(0xFFFF, 0x55);
    EXPECT_EQ(Read(0x81), 0u);
    EXPECT_EQ(Read(0xFFFF), 0u);
}

TEST_F(Smpc, EarlyProgramReadsUnnamedRegistersAsZero) {
    PowerOn(Variant::V03);
    for (uint32_t o = 0; o < 0x80; ++o) {
        const bool named = (o & 1) && (o <= Ireg(6) || o == kComreg ||
                                       (o >= Oreg(0) && o <= Oreg(31)) || o == kSr || o == kSf);
        const uint32_t expected = !named ? 0u : o == Oreg(31) ? 0x0006u : 0xFFFFu;
        EXPECT_EQ(Read(o), expected) << std::hex << o;
    }
    Write(0x75, 0x12);  // PDR1 is stored, but reads as 0 here
    EXPECT_EQ(Read(0x75), 0u);
    EXPECT_EQ(smpc->m_regs[0x75], 0x12u);
}

TEST_F(Smpc, AccessLogLines) {
    PowerOn();
    smpc->m_bLog = 1;
    m->m_pMasterSh2->PC = 0x06001234;
    Read(Oreg(31));
    Read(0x75);
    Write(kSr, 0x1F);
    Write(Oreg(3), 0x1);
    Write(0x7F, 0x2);
    bus_write(*m->m_pBus, kWindow + kComreg, 0x10002, ACCESS_WORD);
    Write(kComreg, 0x05);  // no such command: no write-time line
    EXPECT_EQ(host.Lines(),
              (std::vector<std::string>{
                  "SMPC : Read access OREG31    5F.B (PC= 6001234)\r\n",
                  "SMPC : Read access 'UNKNOUWN'    75.B (PC= 6001234)\r\n",
                  "SMPC : Write access SR    61.B (1F) (PC= 6001234)\r\n",
                  "SMPC : Write access Unknown    27.B (1) (PC= 6001234)\r\n",
                  "SMPC : Write access EXEL    7F.B (2) (PC= 6001234)\r\n",
                  "SMPC : Write access COMREG    1F.W (2) (PC= 6001234)\r\n",
                  "SMPC : Recieved Slave SH-2 On\r\n",
                  "SMPC : Write access COMREG    1F.B (5) (PC= 6001234)\r\n",
              }));
    host.Clear();
    smpc->m_bLog = 0;
    Read(Oreg(31));
    Issue(0x02);
    EXPECT_EQ(host.CountContaining("SMPC"), 0u);
    EXPECT_EQ(m->m_bSlaveOn.load(), 1);  // actions do not depend on the switch
}

// ---- Commands --------------------------------------------------------------------------------

TEST_F(Smpc, SlaveSwitchReachesTheMachineOncePerCommand) {
    PowerOn();
    smpc->m_bLog = 1;
    m->m_pMasterSh2->PC = 0x00000ABC;
    // MSHON right after power on is acted on: the latch starts at no command.
    Issue(0x00);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_EQ(Read(Oreg(31)), 0x00u);

    Issue(0x02);
    EXPECT_EQ(m->m_bSlaveOn.load(), 1);
    EXPECT_EQ(Read(Oreg(31)), 0x02u);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_TRUE(host.HasLine("SMPC : Recieved Slave SH-2 On (PC=00000ABC)\r\n"));
    Issue(0x03);
    EXPECT_EQ(m->m_bSlaveOn.load(), 0);
    EXPECT_EQ(Read(Oreg(31)), 0x03u);
    EXPECT_TRUE(host.HasLine("SMPC : Recieved Slave SH-2 Off(PC=00000ABC)\r\n"));
    Issue(0x02);
    EXPECT_EQ(m->m_bSlaveOn.load(), 1);

    // The same code again is not acted on: SF stays as the guest wrote it.
    m->SlaveOff();
    host.Clear();
    Issue(0x02);
    EXPECT_EQ(m->m_bSlaveOn.load(), 0);
    EXPECT_EQ(Read(kSf), 1u);
    EXPECT_EQ(host.CountContaining("SMPC : Recieved Slave SH-2 On ("), 0u);  // no processing line
}

TEST_F(Smpc, UnknownCodesDoNothingButMoveTheLatch) {
    PowerOn();
    smpc->m_bLog = 1;
    Issue(0x02);
    m->SlaveOff();
    for (uint32_t code : {0x01u, 0x04u, 0x05u, 0x0Au, 0x0Cu, 0x11u, 0x15u, 0x1Bu, 0xFFu, 0xFFFEu}) {
        Write(Oreg(31), 0x1234);
        host.Clear();
        Issue(code);
        EXPECT_EQ(host.Lines().size(), 2u) << code;  // the SF and COMREG write lines only
        EXPECT_EQ(Read(kSf), 1u) << code;
        EXPECT_EQ(Read(Oreg(31)), 0x1234u) << code;
    }
    Issue(0x02);  // another code was seen in between: acted on again
    EXPECT_EQ(m->m_bSlaveOn.load(), 1);
    EXPECT_EQ(Read(kSf), 0u);
}

TEST_F(Smpc, SoundSwitch) {
    PowerOn();
    ASSERT_EQ(m->m_pMc68k->m_bSoundOn, 0);
    Issue(0x06);
    EXPECT_EQ(m->m_pMc68k->m_bSoundOn, 1);
    EXPECT_EQ(Read(Oreg(31)), 0x06u);
    EXPECT_EQ(Read(kSf), 0u);
    Issue(0x07);
    EXPECT_EQ(m->m_pMc68k->m_bSoundOn, 0);
    EXPECT_EQ(Read(Oreg(31)), 0x07u);
    EXPECT_EQ(Read(kSf), 0u);
}

TEST_F(Smpc, CommandsThatOnlyFinish) {
    struct Case {
        uint32_t code;
        const char* line;  // the processing line, or null
    };
    const Case cases[] = {
        {0x08, "SMPC : Recieved CD On\r\n"},
        {0x09, "SMPC : Recieved CD Off\r\n"},
        {0x0D, nullptr},
        {0x0E, "SMPC : Recieved Mode change to 352\r\n"},
        {0x0F, "SMPC : Recieved Mode change to 320\r\n"},
        {0x18, "SMPC : Recieved NMIREQ \r\n"},
    };
    PowerOn();
    smpc->m_bLog = 1;
    for (const Case& c : cases) {
        Write(Oreg(31), 0x0099);
        host.Clear();
        Issue(c.code);
        // Lines: SF write, COMREG write, the write-time line, then the processing line.
        const std::vector<std::string> lines = host.Lines();
        EXPECT_EQ(Read(kSf), 0u) << c.code;
        EXPECT_EQ(Read(Oreg(31)), 0x0099u) << c.code;
        ASSERT_EQ(lines.size(), c.line ? 4u : 3u) << c.code;
        if (c.line) {
            EXPECT_EQ(lines[2], c.line);
            EXPECT_EQ(lines[3], c.line);
        }
    }
    EXPECT_EQ(m->m_bSlaveOn.load(), 0);
}

TEST_F(Smpc, ResetDisableAndEnableToggleOreg31Bit6) {
    PowerOn();
    Write(Oreg(31), 0x0083);
    Issue(0x1A);
    EXPECT_EQ(Read(Oreg(31)), 0x00C3u);
    EXPECT_EQ(Read(kSf), 0u);
    Issue(0x19);
    EXPECT_EQ(Read(Oreg(31)), 0x0083u);
    EXPECT_EQ(Read(kSf), 0u);
}

// ---- INTBACK ---------------------------------------------------------------------------------

TEST_F(Smpc, StatusOnlyIntback) {
    PowerOn();
    smpc->m_bSetTime = 0;
    smpc->m_nAreaCode = 0x12344;  // OREG9 takes the low 16 bits
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Oregs(0, 15), (U{0xFF7F, 0x19, 0x94, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x2344,
                               0x3F, 0x42, 0x00, 0x00, 0x00, 0x05}));
    EXPECT_EQ(Oregs(16, 30), U(15, 0xFFFF));
    EXPECT_EQ(Read(Oreg(31)), 0x10u);
    EXPECT_EQ(Read(kSr), 0x40u);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_EQ(Read(kComreg), 0xFFFFu);
    EXPECT_FALSE(TakeInterrupt());
    // The latch was cleared too: the same status request runs again.
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Read(kSf), 0u);
}

TEST_F(Smpc, TwoPhaseIntbackWithPad) {
    PowerOn();
    int padReads = 0;
    host.onReadPad = [&](uint16_t* w1, uint16_t* w2) {
        ++padReads;
        *w1 = 0x00EF;  // up
        *w2 = 0x00BF;  // A
    };
    smpc->m_bLog = 1;
    Issue(0x10, {0x01, 0x08});
    EXPECT_EQ(Read(Oreg(1)), 0x19u);
    EXPECT_EQ(Read(Oreg(31)), 0x10u);
    EXPECT_EQ(Read(kSr), 0x60u);
    EXPECT_EQ(Read(kSf), 1u);
    EXPECT_EQ(Read(kComreg), 0x10u);
    EXPECT_TRUE(TakeInterrupt());
    EXPECT_EQ(padReads, 0);

    Poll();  // IREG0 unchanged, SF still set: the peripheral phase
    EXPECT_EQ(Oregs(0, 6), (U{0xF1, 0x02, 0x00EF, 0x00BF, 0x02, 0xFF, 0xFF}));
    EXPECT_EQ(Read(Oreg(31)), 0x10u);
    EXPECT_EQ(Read(kSr), 0xC0u);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_TRUE(TakeInterrupt());
    EXPECT_EQ(padReads, 1);

    Poll();  // neither continue nor break, SF 0: nothing
    EXPECT_EQ(Read(kSr), 0xC0u);
    EXPECT_FALSE(TakeInterrupt());
    EXPECT_EQ(padReads, 1);

    // Continue: every poll delivers the pads again and leaves SR 0x40.
    Write(Ireg(0), 0x81);
    host.Clear();
    for (int i = 0; i < 2; ++i) {
        Write(Oreg(0), 0);
        Poll();
        EXPECT_EQ(Read(Oreg(0)), 0xF1u);
        EXPECT_EQ(Read(kSr), 0x40u);
        EXPECT_EQ(Read(kSf), 0u);
        EXPECT_TRUE(TakeInterrupt());
    }
    EXPECT_EQ(padReads, 3);
    EXPECT_EQ(host.CountContaining("Continue Interupt Back\r\n"), 2u);

    // Break ends it; a new status-only INTBACK then answers with the status block.
    Write(Ireg(0), 0x40);
    Write(kSf, 1);
    Poll();
    EXPECT_TRUE(host.HasLine("Break Interupt Back\r\n"));
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_EQ(Read(kComreg), 0xFFFFu);
    EXPECT_EQ(smpc->m_nIntbackState, 1);
    EXPECT_FALSE(TakeInterrupt());
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Read(Oreg(1)), 0x19u);
    EXPECT_EQ(Read(kSr), 0x40u);
    EXPECT_EQ(Read(kComreg), 0xFFFFu);
}

TEST_F(Smpc, NewIntbackWhilePeripheralDueGetsThePeripheralPhase) {
    PowerOn();
    Issue(0x10, {0x01, 0x08});
    ASSERT_EQ(smpc->m_nIntbackState, 3);
    TakeInterrupt();
    Issue(0x10, {0x00, 0x00});  // asks for nothing, still answered with the pads
    EXPECT_EQ(Read(Oreg(0)), 0xF1u);
    EXPECT_EQ(Read(kSr), 0xC0u);
    EXPECT_EQ(Read(kComreg), 0x10u);
    EXPECT_EQ(smpc->m_nIntbackState, 3);
    EXPECT_TRUE(TakeInterrupt());
}

TEST_F(Smpc, PeripheralOnlyAndEmptyIntback) {
    PowerOn();
    // No display: the pad words read as released.
    Issue(0x10, {0x00, 0x08});
    EXPECT_EQ(Oregs(0, 6), (U{0xF1, 0x02, 0x00FF, 0x00FF, 0x02, 0xFF, 0xFF}));
    EXPECT_EQ(Read(Oreg(31)), 0x0006u);
    EXPECT_EQ(Read(kSr), 0xC0u);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_EQ(Read(kComreg), 0xFFFFu);
    EXPECT_EQ(smpc->m_nIntbackState, 1);
    EXPECT_TRUE(TakeInterrupt());

    Write(Oreg(0), 0x1234);
    Issue(0x10, {0x00, 0x00});
    EXPECT_EQ(Read(Oreg(0)), 0x1234u);
    EXPECT_EQ(Read(kSr), 0x40u);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_EQ(Read(kComreg), 0xFFFFu);
    EXPECT_FALSE(TakeInterrupt());
}

TEST_F(Smpc, IntbackWithSfClearDoesNothing) {
    PowerOn();
    Write(Ireg(0), 0x01);
    Write(Ireg(1), 0x08);
    Write(kSf, 0);
    Write(kComreg, 0x10);
    Poll();
    EXPECT_EQ(Read(Oreg(1)), 0xFFFFu);
    EXPECT_EQ(Read(kSr), 0xFFFFu);
    EXPECT_FALSE(TakeInterrupt());
}

TEST_F(Smpc, MaskedSmpcInterruptIsNotRequested) {
    PowerOn();
    m->m_pScu->InterruptMask = 0x80;
    Issue(0x10, {0x00, 0x08});
    EXPECT_EQ(Read(Oreg(0)), 0xF1u);
    EXPECT_FALSE(TakeInterrupt());
}

TEST_F(Smpc, StatusOreg0KeepsItsOtherBits) {
    PowerOn();
    smpc->m_bSetTime = 0;
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Read(Oreg(0)), 0xFF7Fu);
    Issue(0x10, {0x00, 0x08});
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Read(Oreg(0)), 0x0071u);
}

TEST_F(Smpc, SetTimeAndAreaCodeFollowTheSettings) {
    PowerOn();
    m->m_pSettings->m_bSetTime = 0;
    m->m_pSettings->m_nAreaCode = 4;
    m->ApplySettings();
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Read(Oreg(0)) & 0x80, 0u);
    EXPECT_EQ(Read(Oreg(9)), 4u);

    Issue(0x16);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_EQ(Read(Oreg(31)), 0x10u);  // kept
    for (int i = 0; i < 2; ++i) {
        Issue(0x10, {0x01, 0x00});
        EXPECT_EQ(Read(Oreg(0)) & 0x80, 0x80u);
    }
    m->ApplySettings();  // the settings say no time set
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Read(Oreg(0)) & 0x80, 0u);
}

TEST_F(Smpc, EarlyProgramLogsEachIntbackStep) {
    PowerOn(Variant::V03);
    smpc->m_bLog = 1;
    Issue(0x10, {0x01, 0x08});
    EXPECT_EQ(host.CountContaining("Exe InteruptBack\r\n"), 1u);
    Write(Ireg(0), 0x81);
    Poll();  // the continue path runs its step without that line
    EXPECT_EQ(host.CountContaining("Exe InteruptBack\r\n"), 1u);
    EXPECT_EQ(Read(kSr), 0x40u);
    Write(Oreg(0), 0);
    Write(Ireg(0), 0x01);
    Write(kSf, 1);
    Poll();
    EXPECT_EQ(host.CountContaining("Exe InteruptBack\r\n"), 2u);
    EXPECT_EQ(Read(Oreg(0)), 0xF1u);
}

// ---- The loop polls ---------------------------------------------------------------------------

TEST_F(Smpc, TheLoopPollsCommands) {
    struct Case {
        Variant variant;
        int64_t before;  // iterations that do not yet reach the poll
    };
    for (const Case& c : {Case{Variant::V06, 100000}, Case{Variant::V03, 93311}}) {
        PowerOn(c.variant);
        Write(kSf, 1);
        Write(kComreg, 0x02);
        m->RunIterations(c.before);
        EXPECT_EQ(Read(kSf), 1u);
        EXPECT_EQ(m->m_bSlaveOn.load(), 0);
        m->RunIterations(1);
        EXPECT_EQ(Read(kSf), 0u);
        EXPECT_EQ(m->m_bSlaveOn.load(), 1);
        m.reset();
    }
}

// ---- Battery-backed memory -------------------------------------------------------------------

TEST_F(Smpc, MissingFileIsCreated) {
    PowerOn();
    EXPECT_EQ(dir.Read("Smem.dat"), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x05}));
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Oregs(12, 15), (U{0x00, 0x00, 0x00, 0x05}));
}

TEST_F(Smpc, ShortFileReadsFFBeyondItsEnd) {
    dir.Write("Smem.dat", {0xAB, 0xCD});
    PowerOn();
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Oregs(12, 15), (U{0xAB, 0xCD, 0xFF, 0xFF}));
    EXPECT_EQ(dir.Read("Smem.dat"), (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST_F(Smpc, SetSmemRoundTrip) {
    dir.Write("Smem.dat", {1, 2, 3, 4, 0xEE, 0xEF});
    PowerOn();
    Issue(0x17, {0x12, 0x34, 0x56, 0x178});  // low bytes only
    EXPECT_EQ(Read(Oreg(31)), 0x17u);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_EQ(dir.Read("Smem.dat"), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0xEE, 0xEF}));
    // The bytes reported change only with the next status phase, which rereads the file.
    EXPECT_EQ(smpc->m_abSmem[0], 1);
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Oregs(12, 15), (U{0x12, 0x34, 0x56, 0x78}));
    // And a later Power On reads them back.
    m.reset();
    PowerOn();
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Oregs(12, 15), (U{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(Smpc, SetSmemCreatesAMissingFile) {
    PowerOn();
    std::filesystem::remove(dir.File("Smem.dat"));
    Issue(0x17, {0x9A, 0xBC, 0xDE, 0xF0});
    EXPECT_EQ(dir.Read("Smem.dat"), (std::vector<uint8_t>{0x9A, 0xBC, 0xDE, 0xF0}));
}

// Smem.dat is made whole or not at all: on a disk with room for less than its four bytes,
// neither Power On nor SETSMEM leaves a part of it (or anything beside it), and both say why.
TEST_F(Smpc, AFullDiskLeavesNoPartOfANewFile) {
    dir.Write("bios.bin", SpinBios());
    CSettings().WriteDefaultSettings();
    const int result = WithFileSizeLimit(3, [&] {
        m = std::make_unique<CSaturn>(dir.File("bios.bin"));
        EXPECT_EQ(m->PowerOn(false), 1);
        smpc = m->m_pSmpc.get();
        const std::string reason = std::string(" (") + std::strerror(EFBIG) + ")\r\n";
        EXPECT_TRUE(host.HasLine("SMPC : Cannot create \"Smem.dat\"" + reason));
        EXPECT_FALSE(std::filesystem::exists("Smem.dat"));
        Issue(0x17, {0x12, 0x34, 0x56, 0x78});
        EXPECT_EQ(Read(Oreg(31)), 0x17u);
        EXPECT_TRUE(host.HasLine("SMPC : Cannot write \"Smem.dat\"" + reason));
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"KWZ6.ini", "bios.bin"}));
}

TEST_F(Smpc, ReadOnlyFileIsNeverTruncated) {
    const std::vector<uint8_t> saved{0x11, 0x22, 0x33, 0x44, 0x55};
    dir.Write("Smem.dat", saved);
    ASSERT_EQ(::chmod(dir.File("Smem.dat").c_str(), 0444), 0);
    const auto body = [&] {
        PowerOn();
        Issue(0x10, {0x01, 0x00});
        EXPECT_EQ(Oregs(12, 15), (U{0x11, 0x22, 0x33, 0x44}));
        Issue(0x17, {0xA0, 0xA1, 0xA2, 0xA3});
        EXPECT_EQ(Read(Oreg(31)), 0x17u);
        EXPECT_EQ(Read(kSf), 0u);
        EXPECT_EQ(host.CountContaining("Smem.dat"), 1u);  // the failure is logged
        EXPECT_EQ(dir.Read("Smem.dat"), saved);
        Issue(0x10, {0x01, 0x00});
        EXPECT_EQ(Oregs(12, 15), (U{0x11, 0x22, 0x33, 0x44}));
        m.reset();
        EXPECT_EQ(dir.Read("Smem.dat"), saved);
    };
    if (::geteuid() != 0) {
        body();
        return;
    }
    // Root writes read-only files: run the machine in a child without those rights.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("Smem.dat"), saved);
}

TEST_F(Smpc, UnusableFileGivesDefaultsAndCommandsStillFinish) {
    // Something that exists but is no file: it is neither read, nor replaced, nor written.
    std::filesystem::create_directory(dir.File("Smem.dat"));
    PowerOn();
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Smem.dat")));
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Oregs(12, 15), (U{0x00, 0x00, 0x00, 0x05}));
    Issue(0x17, {1, 2, 3, 4});
    EXPECT_EQ(Read(Oreg(31)), 0x17u);
    EXPECT_EQ(Read(kSf), 0u);
    EXPECT_GE(host.CountContaining("Smem.dat"), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Smem.dat")));
    Issue(0x10, {0x01, 0x00});
    EXPECT_EQ(Oregs(12, 15), (U{0x00, 0x00, 0x00, 0x05}));
}

}  // namespace
