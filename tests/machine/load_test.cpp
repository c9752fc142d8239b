#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "sh2/sh2.h"
#include "sh2/sh2_onchip.h"
#include "support/machine_fixture.h"
#include "vdp2/vdp2.h"

namespace {

// mov #5,r0 ; bra .   (the delay slot after it is zero memory)
const std::vector<uint8_t> kProgram = {0xE0, 0x05, 0xAF, 0xFE};
constexpr uint32_t kStart = 0x06004000;

TEST(LoadToMemory, DefaultsLandTheBytesAndStartTheMasterEvenFromADelaySlot) {
    MachineFixture f(Variant::V03);
    CSh2& master = *f.m.m_pMasterSh2;
    f.m.RunIterations(1);  // "bra ." at 0x100: the master now sits in its delay slot
    ASSERT_NE(master.m_nDelaySlot, 0);
    master.R[3] = 0x1234;
    master.PR = 0x55;
    master.m_nIntHoldOff = 2;
    sh2_intc_request(master.m_pIntc.get(), 0x40, 5);
    f.m.m_pSlaveSh2->PC = 0x777;
    f.dir.Write("prog.bin", kProgram);
    const size_t resets = f.host.CountContaining("SH2 Processor reset.\r\n");

    EXPECT_EQ(f.m.LoadFileToMemory(kStart, f.dir.File("prog.bin"), true), 1);
    EXPECT_TRUE(f.host.HasLine("File: [" + f.dir.File("prog.bin") + "]\r\n"));
    EXPECT_EQ(f.Read(kStart, ACCESS_LONG), 0xE005AFFEu);
    EXPECT_EQ(master.PC, kStart);
    EXPECT_EQ(master.VBR, 0x06000000u);
    EXPECT_EQ(master.R[15], 0x06002000u);
    EXPECT_EQ(master.SR, 0x0000000Fu);
    EXPECT_TRUE(master.m_pIntc->m_pending.empty());
    EXPECT_EQ(master.R[3], 0x1234u);
    EXPECT_EQ(master.PR, 0x55u);
    EXPECT_EQ(f.m.m_pSlaveSh2->PC, 0x100u);  // reset from the BIOS vectors
    EXPECT_EQ(f.host.CountContaining("SH2 Processor reset.\r\n"), resets + 1);
    EXPECT_EQ(f.m.m_bPaused.load(), 1);

    // The first instruction of the loaded code runs, and the old branch is gone.
    EXPECT_EQ(f.m.RunIterations(1), CSaturn::kLoopPausedWaiting);
    EXPECT_EQ(master.R[0], 5u);
    EXPECT_EQ(master.PC, kStart + 2);
}

TEST(LoadToMemory, WithoutSetAsPcOnlyTheBytesChangeAndAnEmptyFileWritesNothing) {
    MachineFixture f(Variant::V03);
    CSh2& master = *f.m.m_pMasterSh2;
    f.dir.Write("prog.bin", kProgram);
    f.dir.Write("empty.bin", {});
    const uint32_t pc = master.PC;
    EXPECT_EQ(f.m.LoadFileToMemory(0x06010001, f.dir.File("prog.bin"), false), 1);
    EXPECT_EQ(f.Read(0x06010001, ACCESS_BYTE), 0xE0u);
    EXPECT_EQ(f.Read(0x06010004, ACCESS_BYTE), 0xFEu);
    EXPECT_EQ(master.PC, pc);
    EXPECT_EQ(f.m.m_bPaused.load(), 0);  // was running: runs on

    f.m.Pause();
    EXPECT_EQ(f.m.LoadFileToMemory(0x06020000, f.dir.File("empty.bin"), true), 1);
    EXPECT_TRUE(f.host.HasLine("File: [" + f.dir.File("empty.bin") + "]\r\n"));
    EXPECT_EQ(f.Read(0x06020000, ACCESS_LONG), 0u);
    EXPECT_EQ(master.PC, 0x06020000u);
    EXPECT_EQ(f.m.m_bPaused.load(), 1);
}

TEST(LoadToMemory, WhatCannotBeOpenedIsRefusedAndChangesNothing) {
    MachineFixture f(Variant::V03);
    ASSERT_EQ(::mkfifo(f.dir.File("pipe").c_str(), 0600), 0);
    const std::string refused[] = {f.dir.File("missing.bin"), f.dir.Path().string(),
                                   f.dir.File("pipe")};
    for (uint8_t paused : {0, 1}) {
        for (const std::string& path : refused) {
            f.m.m_bPaused = paused;
            f.host.Clear();
            EXPECT_EQ(f.m.LoadFileToMemory(kStart, path, true), 0) << path;
            EXPECT_EQ(f.host.Lines(),
                      std::vector<std::string>{"Cannot open selected file \"" + path + "\"\r\n"});
            EXPECT_EQ(f.m.m_bPaused.load(), paused) << path;
            EXPECT_NE(f.m.m_pMasterSh2->PC, kStart) << path;
        }
    }
    f.host.Clear();
    EXPECT_EQ(f.m.LoadFileToMemory(kStart, "", true), 0);
    EXPECT_TRUE(f.host.Lines().empty());
}

// Every memory area takes a file up to its last byte (also through the bit-29 window) with no
// line but "File: [%s]"; a file one byte longer is refused whole with one line.
TEST(LoadToMemory, AFileFillsItsAreaToTheEndAndOneByteMoreIsRefusedWhole) {
    MachineFixture f(Variant::V03);
    f.Write(0x25F8000E, 0x1000, ACCESS_WORD);  // colour RAM mode 1: no mirrored half
    f.dir.Write("three.bin", {0x11, 0x22, 0x33});
    f.dir.Write("four.bin", {0x44, 0x55, 0x66, 0x77});
    const std::string three = f.dir.File("three.bin");
    const std::string four = f.dir.File("four.bin");
    int i = 0;
    for (const BusArea& area : bus_areas()) {
        if (area.kind != BusAreaKind::kRam) continue;
        SCOPED_TRACE(area.name);
        const uint32_t at = area.first + area.size - 3 + (i++ % 2 != 0 ? 0x20000000 : 0);
        f.host.Clear();
        ASSERT_EQ(f.m.LoadFileToMemory(at, three, false), 1);
        EXPECT_EQ(f.host.Lines(), std::vector<std::string>{"File: [" + three + "]\r\n"});
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(f.Read(at + k, ACCESS_BYTE), 0x11u * (k + 1));

        f.host.Clear();
        char room[160];
        std::snprintf(room, sizeof room,
                      "the file is 4 bytes, but %s has room for 3 bytes from %08X", area.name, at);
        EXPECT_EQ(f.m.LoadFileToMemory(at, four, true), 0);
        ASSERT_EQ(f.host.Lines().size(), 1u);
        EXPECT_NE(f.host.Lines()[0].find(room), std::string::npos) << f.host.Lines()[0];
        EXPECT_EQ(f.Read(at, ACCESS_BYTE), 0x11u);  // nothing written
        EXPECT_NE(f.m.m_pMasterSh2->PC, at);
    }
    // Backup RAM, Work RAM-L, Work RAM-H in both windows, sound memory, and the VDP memories.
    EXPECT_EQ(i, 9);
    EXPECT_EQ(std::filesystem::file_size(f.dir.File("bakup.ram")), 65536u);
}

// Colour RAM takes what its current mode maps: mode 0 also stores each byte 0x800 further on,
// so only the bytes whose copy stays in the 4,097-byte block; the other modes the whole block.
// Exactly the room loads without an error line; one byte more is refused and writes nothing.
TEST(LoadToMemory, ColourRamTakesWhatItsModeMaps) {
    MachineFixture f(Variant::V03);
    const CRamBlock& cram = *f.m.m_pVdp2->m_pCram;
    struct Case {
        uint16_t ramctl;
        uint32_t start;
        uint32_t room;
    };
    const Case cases[] = {{0x0000, 0x05F00000, 0x801},  {0x0000, 0x25F00700, 0x101},
                          {0x0000, 0x05F00800, 1},      {0x1000, 0x05F00000, 0x1001},
                          {0x2000, 0x25F00000, 0x1001}, {0x3000, 0x05F00800, 0x801}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ramctl << " " << c.start);
        f.Write(0x25F8000E, c.ramctl, ACCESS_WORD);
        std::memset(cram.m_pData, 0, cram.m_nSize);
        f.dir.Write("fits.bin", std::vector<uint8_t>(c.room, 0xA5));
        f.dir.Write("long.bin", std::vector<uint8_t>(c.room + 1, 0x5A));

        f.host.Clear();
        EXPECT_EQ(f.m.LoadFileToMemory(c.start, f.dir.File("long.bin"), false), 0);
        char line[160];
        std::snprintf(line, sizeof line,
                      "the file is %u bytes, but VDP2 colour RAM has room for %u bytes from %08X",
                      c.room + 1, c.room, c.start);
        ASSERT_EQ(f.host.Lines().size(), 1u);
        EXPECT_NE(f.host.Lines()[0].find(line), std::string::npos) << f.host.Lines()[0];
        EXPECT_TRUE(std::all_of(cram.m_pData, cram.m_pData + cram.m_nSize,
                                [](uint8_t b) { return b == 0; }));

        f.host.Clear();
        EXPECT_EQ(f.m.LoadFileToMemory(c.start, f.dir.File("fits.bin"), false), 1);
        EXPECT_EQ(f.host.Lines(),
                  std::vector<std::string>{"File: [" + f.dir.File("fits.bin") + "]\r\n"});
        EXPECT_EQ(f.Read(c.start, ACCESS_BYTE), 0xA5u);
        EXPECT_EQ(f.Read(c.start + c.room - 1, ACCESS_BYTE), 0xA5u);
    }
    // In mode 0 a start in the block past what the mode maps is refused as colour RAM, with
    // what the mode maps (in the start's window).
    f.Write(0x05F8000E, 0, ACCESS_WORD);
    const std::string fits = f.dir.File("fits.bin");
    for (const char* start : {"05F00801", "25F01000"}) {
        f.host.Clear();
        EXPECT_EQ(f.m.LoadFileToMemory(std::stoul(start, nullptr, 16), fits, false), 0);
        EXPECT_EQ(f.host.Lines(),
                  std::vector<std::string>{"Cannot load \"" + fits + "\": " + start +
                                           " is in VDP2 colour RAM, but its current mode maps "
                                           "only 2049 bytes from " +
                                           (start[0] == '2' ? "25F00000" : "05F00000") +
                                           "; nothing was written\r\n"});
    }
}

// A huge file (sparse: no disk space) at the default address is refused at once, unread: nothing
// wraps through the address space into the backup RAM, and the machine runs on.
TEST(LoadToMemory, AFileLongerThanItsAreaIsRefusedBeforeAnythingIsWritten) {
    MachineFixture f(Variant::V03);
    const std::vector<uint8_t> backup = f.dir.Read("bakup.ram");
    { std::ofstream(f.dir.File("huge.bin")) << "x"; }
    std::filesystem::resize_file(f.dir.File("huge.bin"), uint64_t(1) << 30);
    f.host.Clear();
    EXPECT_EQ(f.m.LoadFileToMemory(kStart, f.dir.File("huge.bin"), true), 0);
    EXPECT_EQ(f.host.Lines(),
              std::vector<std::string>{"Cannot load \"" + f.dir.File("huge.bin") +
                                       "\": the file is 1073741824 bytes, but Work RAM-H has "
                                       "room for 1556480 bytes from 06004000; nothing was "
                                       "written\r\n"});
    EXPECT_EQ(f.Read(kStart, ACCESS_BYTE), 0u);
    EXPECT_NE(f.m.m_pMasterSh2->PC, kStart);
    EXPECT_EQ(f.m.m_bPaused.load(), 0);
    EXPECT_EQ(f.dir.Read("bakup.ram"), backup);
}

// A start in no memory (the BIOS, a chip's registers, the A-bus, a hole, the read-only mirror,
// the cache-through range) is refused with one line, even for an empty file.
TEST(LoadToMemory, AStartInNoMemoryIsRefused) {
    MachineFixture f(Variant::V03);
    f.dir.Write("prog.bin", kProgram);
    f.dir.Write("empty.bin", {});
    const uint32_t starts[] = {0x00000000, 0x00100000, 0x00190000, 0x00300000, 0x01000000,
                               0x01800000, 0x02000000, 0x05800000, 0x05CC0000, 0x05D00000,
                               0x05F01001, 0x05F80000, 0x25FE00A0, 0x06180000, 0x07000000,
                               0x86004000, 0xFFFFFE10};
    for (const char* file : {"prog.bin", "empty.bin"}) {
        for (uint32_t start : starts) {
            f.host.Clear();
            char line[64];
            std::snprintf(line, sizeof line, "\": %08X is in no memory", start);
            EXPECT_EQ(f.m.LoadFileToMemory(start, f.dir.File(file), true), 0) << std::hex << start;
            ASSERT_EQ(f.host.Lines().size(), 1u) << std::hex << start;
            EXPECT_NE(f.host.Lines()[0].find(line), std::string::npos) << f.host.Lines()[0];
            EXPECT_NE(f.m.m_pMasterSh2->PC, start);
            EXPECT_EQ(f.m.m_bPaused.load(), 0);
        }
    }
    EXPECT_EQ(f.m.m_pMasterSh2->m_pFrt->TIER, 0x01);  // the timer's registers untouched
}

// A powered-on machine of the earlier program with its emulation thread, in debug mode, so the
// host's refresh count tells each iteration.
struct ThreadedV03 {
    // onRefresh runs in each iteration's refresh; it is set before the thread starts.
    explicit ThreadedV03(std::function<void()> onRefresh = {})
        : m((dir.Write("bios.bin", SpinBios()), dir.File("bios.bin")), Variant::V03) {
        host.onRefresh = std::move(onRefresh);
        m.m_nPowerOffDelayMs = 0;
        m.m_nParkTimeoutMs = 600000;  // a load waits for the park however busy the machine
        m.m_bDebugMode = 1;
        m.PowerOn();
    }
    // Waits until the loop has run past count iterations.
    bool RunsPast(int count) {
        return WaitUntil([&] { return host.refreshCount.load() > count; });
    }
    bool Parks() {
        return WaitUntil([&] { return m.m_bParkedPaused.load() != 0; });
    }
    CScratchDir dir;
    CRecordingHost host;
    CSaturn m;
};

TEST(LoadToMemory, ARunningMachineParksForTheLoadAndRunsOnOrStartsAtTheAddress) {
    ThreadedV03 t;
    t.dir.Write("prog.bin", kProgram);
    ASSERT_TRUE(t.RunsPast(0));
    ASSERT_EQ(t.m.LoadFileToMemory(0x06008000, t.dir.File("prog.bin"), false), 1);
    EXPECT_EQ(t.m.m_bPaused.load(), 0);
    EXPECT_TRUE(t.RunsPast(t.host.refreshCount.load()));

    ASSERT_EQ(t.m.LoadFileToMemory(kStart, t.dir.File("prog.bin"), true), 1);
    ASSERT_TRUE(t.Parks());
    const int before = t.host.refreshCount.load();
    t.m.Step();
    ASSERT_TRUE(t.RunsPast(before));
    ASSERT_TRUE(t.Parks());
    EXPECT_EQ(t.m.m_pMasterSh2->R[0], 5u);
    EXPECT_EQ(t.m.m_pMasterSh2->PC, kStart + 2);
    EXPECT_EQ(bus_read(*t.m.m_pBus, 0x06008000, ACCESS_LONG), 0xE005AFFEu);
    t.m.PowerOff();
}

TEST(LoadToMemory, ALoopThatDoesNotParkInTimeIsLeftAloneAndNothingIsWritten) {
    std::mutex lock;
    std::condition_variable released;
    bool hold = true;
    ThreadedV03 t([&] {  // ends before what its hook uses
        std::unique_lock<std::mutex> l(lock);
        released.wait(l, [&] { return !hold; });
    });
    t.dir.Write("prog.bin", kProgram);
    ASSERT_TRUE(t.RunsPast(0));  // the loop now hangs in its refresh
    t.m.m_nParkTimeoutMs = 50;
    EXPECT_EQ(t.m.LoadFileToMemory(kStart, t.dir.File("prog.bin"), true), 0);
    EXPECT_EQ(t.host.CountContaining("Cannot load \"" + t.dir.File("prog.bin") +
                                     "\": the emulation did not pause within 50 ms; nothing was "
                                     "written\r\n"),
              1u);
    EXPECT_EQ(t.host.CountContaining("File: [" + t.dir.File("prog.bin")), 1u);
    EXPECT_EQ(t.m.m_bPaused.load(), 0);
    {
        std::lock_guard<std::mutex> l(lock);
        hold = false;
    }
    released.notify_all();
    t.m.Pause();
    ASSERT_TRUE(t.Parks());
    EXPECT_EQ(bus_read(*t.m.m_pBus, kStart, ACCESS_LONG), 0u);
    EXPECT_NE(t.m.m_pMasterSh2->PC, kStart);
    t.m.PowerOff();
}

// The start and the room are taken again once the loop is parked: a guest that switched colour
// RAM from mode 1 to mode 0 after the first look gets the refusal's line after the "File:" line
// logged before the pause, not an error line per byte.
TEST(LoadToMemory, TheRoomIsTakenAgainOnceTheLoopIsParked) {
    const struct {
        uint32_t start;
        uint32_t bytes;
        const char* refusal;
    } cases[] = {
        {0x05F00000, CVdp2::kCramSize, "but VDP2 colour RAM has room for 2049 bytes from 05F00000"},
        {0x05F00900, 16, "05F00900 is in VDP2 colour RAM, but its current mode maps only 2049"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        std::mutex lock;
        std::condition_variable released;
        bool hold = true;
        CVdp2* switchToMode0 = nullptr;
        ThreadedV03 t([&] {  // ends before what its hook uses
            std::unique_lock<std::mutex> l(lock);
            released.wait(l, [&] { return !hold; });
            if (switchToMode0 != nullptr) switchToMode0->m_awRegs[VDP2_RAMCTL] = 0;
            switchToMode0 = nullptr;
        });
        t.dir.Write("cram.bin", std::vector<uint8_t>(c.bytes, 0xA5));
        ASSERT_TRUE(t.RunsPast(0));  // the loop now hangs in its refresh
        t.m.m_pVdp2->m_awRegs[VDP2_RAMCTL] = 0x1000;
        int loaded = -1;
        std::thread loader(
            [&] { loaded = t.m.LoadFileToMemory(c.start, t.dir.File("cram.bin"), false); });
        ASSERT_TRUE(WaitUntil([&] { return t.m.m_bPaused.load() != 0; }));  // past the first look
        {
            std::lock_guard<std::mutex> l(lock);
            hold = false;
            switchToMode0 = t.m.m_pVdp2.get();
        }
        released.notify_all();
        loader.join();
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(t.host.CountContaining(c.refusal), 1u);
        EXPECT_EQ(t.host.CountContaining("Cannot load"), 1u);
        const std::vector<std::string> lines = t.host.Lines();
        const std::string file = "File: [" + t.dir.File("cram.bin") + "]\r\n";
        const auto fileLine = std::find(lines.begin(), lines.end(), file);
        const auto refusal = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(c.refusal) != std::string::npos;
        });
        EXPECT_LT(fileLine, refusal);
        EXPECT_EQ(t.host.CountContaining("Mem acess Error"), 0u);
        EXPECT_EQ(t.m.m_bPaused.load(), 0);
        t.m.Pause();
        ASSERT_TRUE(t.Parks());
        EXPECT_EQ(bus_read(*t.m.m_pBus, c.start, ACCESS_BYTE), 0u);
        t.m.PowerOff();
    }
}

}  // namespace
