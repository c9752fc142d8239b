/*
 * Checks the emulated console memory bus through MachineFixture's Read and Write and a recording
 * host that collects log lines. The tests cover big-endian blocks and their mirrors, which
 * accesses log and which stay silent, and block bounds. They also cover on-chip registers, the
 * VDP1, sound RAM and backup RAM file paths, a bus built with no machine, and the area map that
 * bus_find_area answers from. Log checks clear the host first, so only the lines from that test
 * are counted.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "machine/backup_ram.h"
#include "sound/scsp.h"
#include "vdp1/vdp1.h"
#include "support/machine_fixture.h"

namespace {

class BusTest : public ::testing::Test {
protected:
    MachineFixture f;
};

TEST_F(BusTest, BigEndianBlocksAndMirrors) {
    // A byte written at 0x06000000 becomes the top byte of the long read back, which is what
    // big-endian byte order gives.
    f.Write(0x06000000, 0x12, ACCESS_BYTE);
    EXPECT_EQ(f.Read(0x06000000, ACCESS_LONG), 0x12000000u);
    // Each of these addresses reads the same Work RAM-H byte, although the second test shows that
    // writes to 0x86000000 and 0x07000000 are logged instead.
    for (uint32_t mirror : {0x26000000u, 0x86000000u, 0x07000000u, 0x05900000u}) {
        EXPECT_EQ(f.Read(mirror, ACCESS_LONG), 0x12000000u) << std::hex << mirror;
    }
    f.Write(0x00200010, 0xCAFEBABE, ACCESS_LONG);  // Work RAM-L
    EXPECT_EQ(f.Read(0x00200012, ACCESS_WORD), 0xBABEu);
    // 0x00300000 is a kNone area in the map checked at the end, so the read returns zero and logs
    // a line.
    EXPECT_EQ(f.Read(0x00300012, ACCESS_WORD), 0u);  // a hole, logged
    // A size value outside the named sizes reads zero.
    EXPECT_EQ(f.Read(0x06000000, AccessSize(3)), 0u);
    EXPECT_EQ(f.Read(0x00000100, ACCESS_WORD), 0xAFFEu);  // BIOS
}

TEST_F(BusTest, UndecodedAccessesAreLoggedAndSilentRangesAreNot) {
    f.host.Clear();
    // The BIOS area takes no write, so this logs and the byte stays zero.
    f.Write(0x00000000, 0x55, ACCESS_BYTE);
    EXPECT_EQ(f.Read(0x00000000, ACCESS_BYTE), 0u);  // the BIOS is unchanged
    f.Write(0x86000000, 1, ACCESS_WORD);
    f.Write(0x07000000, 1, ACCESS_WORD);
    EXPECT_EQ(f.Read(0x40000000, ACCESS_LONG), 0u);
    EXPECT_EQ(f.Read(0x05FC0000, ACCESS_LONG), 0u);  // silent
    f.Write(0x05FD0000, 1, ACCESS_LONG);              // silent
    f.Write(0x60000000, 1, ACCESS_LONG);              // silent
    f.Write(0xC0000000, 1, ACCESS_LONG);              // silent
    f.Write(0x01000010, 1, ACCESS_LONG);              // silent
    auto lines = f.host.Lines();
    // Each logged address is hex, padded to eight places, followed by .B, .W or .L. A write also
    // shows its value, and every line carries the same PC.
    const std::vector<std::string> expected = {
        "Undecoded write access at        0.B(      55) (PC=     100)\n",
        "Undecoded write access at 86000000.W(       1) (PC=     100)\n",
        "Undecoded write access at  7000000.W(       1) (PC=     100)\n",
        "Undecoded read access at 40000000.L (PC=     100)\n",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(BusTest, BlocksAreBoundedWithAMemAccessError) {
    struct Case {
        uint32_t address;
        AccessSize size;
        const char* line;
    } cases[] = {
        {0x06180000, ACCESS_BYTE, "Mem acess Error \nsize = 180000 : addr = 180000"},
        {0x0617FFFE, ACCESS_LONG, "Mem acess Error \nsize = 180000 : addr = 17fffe"},
        {0x01000004, ACCESS_BYTE, "Mem acess Error \nsize = 4 : addr = 4"},
        {0x01800002, ACCESS_LONG, "Mem acess Error \nsize = 4 : addr = 2"},
        {0xFFFFFFFF, ACCESS_BYTE, "Mem acess Error \nsize = ffff : addr = ffff"},
        {0x002FFFFF, ACCESS_WORD, "Mem acess Error \nsize = 100000 : addr = fffff"},
        {0x05C7FFFF, ACCESS_WORD, "Mem acess Error \nsize = 80000 : addr = 7ffff"},
        {0x05CBFFFE, ACCESS_LONG, "Mem acess Error \nsize = 40000 : addr = 3fffe"},
    };
    // Each bad access is done as a write and then a read, so its error line must appear exactly
    // twice.
    for (const Case& c : cases) {
        f.host.Clear();
        // The logged addr is the offset inside the block and size is the block's length. For
        // example, a long at offset 0x17FFFE of a 0x180000-byte block runs two bytes past the end.
        f.Write(c.address, 0xFFFFFFFF, c.size);
        EXPECT_EQ(f.Read(c.address, c.size), 0u) << std::hex << c.address;
        EXPECT_EQ(f.host.CountContaining(c.line), 2u) << std::hex << c.address;
    }
    f.host.Clear();  // the BIOS takes no writes, so only the read is bounded there
    // A long at 0x7FFFE in a 0x80000-byte BIOS needs bytes up to 0x80001.
    EXPECT_EQ(f.Read(0x0007FFFE, ACCESS_LONG), 0u);
    EXPECT_EQ(f.host.CountContaining("Mem acess Error \nsize = 80000 : addr = 7fffe"), 1u);
}

TEST_F(BusTest, OnChipSerialResetValues) {
    // The word and the long read at 0xFFFFFE04 both give 0x84, so the long read does not pull in a
    // neighbouring register.
    EXPECT_EQ(f.Read(0xFFFFFE04, ACCESS_WORD), 0x84u);
    EXPECT_EQ(f.Read(0xFFFFFE04, ACCESS_LONG), 0x84u);
    EXPECT_EQ(f.Read(0xFFFFFE01, ACCESS_BYTE), 0xFFu);
    // This register keeps what is written, unlike the read-only reset values above.
    f.Write(0xFFFFFE90, 0xABCD, ACCESS_WORD);
    EXPECT_EQ(f.Read(0xFFFFFE90, ACCESS_WORD), 0xABCDu);
}

TEST_F(BusTest, Vdp1VramIsWrittenStraightAndTheABusStubLogs) {
    f.host.Clear();
    f.Write(0x05C00000, 0x1234, ACCESS_WORD);
    // The word lands in VRAM bytes high first, with no swap.
    EXPECT_EQ(f.m.m_pVdp1->m_pVram->m_pData[0], 0x12);
    EXPECT_EQ(f.m.m_pVdp1->m_pVram->m_pData[1], 0x34);
    // The CSx stub reads zero and keeps no writes. It logs addresses relative to its region, so
    // 0x02000000 shows as 0 and 0x05000004 as 1000004.
    EXPECT_EQ(f.Read(0x01000010, ACCESS_BYTE), 0u);
    f.Write(0x02000000, 0x11223344, ACCESS_LONG);
    EXPECT_EQ(f.Read(0x02000000, ACCESS_LONG), 0u);
    f.Write(0x05000004, 7, ACCESS_BYTE);
    auto lines = f.host.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "CSx: Read access 1000010.B (PC=     100)\n");
    EXPECT_EQ(lines[1], "CSx: Write access     0.L (11223344) (PC=     100)\n");
    EXPECT_EQ(lines[2], "CSx: Read access     0.L (PC=     100)\n");
    EXPECT_EQ(lines[3], "CSx: Write access 1000004.B (7) (PC=     100)\n");
}

TEST_F(BusTest, SoundMemoryIsBigEndianOverHostWords) {
    // Console bytes 11 22 33 44 go to host bytes 1, 0, 3, 2, so the host holds 22 11 44 33.
    f.Write(0x05A00000, 0x11223344, ACCESS_LONG);
    const uint8_t* ram = f.m.m_pScsp->m_pSoundRam.get();
    EXPECT_EQ(ram[0], 0x22);  // console byte a lies at host byte a ^ 1
    EXPECT_EQ(ram[1], 0x11);
    // An unaligned word at console byte 1 reads console bytes 1 and 2.
    EXPECT_EQ(f.Read(0x05A00001, ACCESS_WORD), 0x2233u);
    f.Write(0x05A00003, 0xAB, ACCESS_BYTE);
    EXPECT_EQ(f.Read(0x05A00000, ACCESS_LONG), 0x112233ABu);
}

TEST_F(BusTest, BackupRamFileIsCreatedAndWrittenInPlace) {
    // The fixture creates the file before this test runs. Console address 0x00180000 plus n
    // reaches file byte n.
    auto file = f.dir.Read("bakup.ram");
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 'B');
    EXPECT_EQ(file[3], 'a');
    EXPECT_EQ(file[65534], 0xFF);
    EXPECT_EQ(file[65535], 0x00);
    EXPECT_EQ(f.Read(0x00180001, ACCESS_BYTE), 0x42u);
    EXPECT_EQ(f.Read(0x00180000, ACCESS_BYTE), 0xFFu);
    EXPECT_EQ(f.Read(0x00180000, ACCESS_WORD), 0xFF42u);
    // Offset 0x10000 is 65536, one past the last byte.
    EXPECT_EQ(f.Read(0x00190000, ACCESS_BYTE), 0xFFFFFFFFu);  // past the end of the file
    // Offset 0x81 is file byte 129, which the check after PowerOff reads from the disk.
    f.Write(0x00180081, 0x5A, ACCESS_BYTE);
    EXPECT_EQ(f.Read(0x00180081, ACCESS_BYTE), 0x5Au);
    f.m.PowerOff();
    EXPECT_EQ(f.dir.Read("bakup.ram")[129], 0x5A);
}

TEST(BusWithoutMachine, ChipAreasReadZeroAndDropWritesWhileItsOwnMemoryWorks) {
    CRecordingHost host;
    CMemoryBus bus(nullptr);
    // With no machine, each of these chip areas reads zero for a word and drops writes, including
    // the mirror at 0x25FE0000.
    const uint32_t chipAreas[] = {0x00100001, 0x00180001, 0x00200000, 0x01000000, 0x01800000,
                                  0x02000000, 0x04000000, 0x05000000, 0x05800000, 0x05A00000,
                                  0x05C00000, 0x05C80000, 0x05D00000, 0x05E00000, 0x05F00000,
                                  0x05F80000, 0x05FE0000, 0x25FE0000};
    for (uint32_t address : chipAreas) {
        bus_write(bus, address, 0x1234, ACCESS_WORD);
        EXPECT_EQ(bus_read(bus, address, ACCESS_WORD), 0u) << std::hex << address;
    }
    // Work RAM-H belongs to the bus itself, so it still works and mirrors at bit 29.
    bus_write(bus, 0x06000010, 0xCAFE, ACCESS_WORD);
    EXPECT_EQ(bus_read(bus, 0x26000010, ACCESS_WORD), 0xCAFEu);
    EXPECT_EQ(bus_read(bus, 0xFFFFFE04, ACCESS_BYTE), 0x84u);
}

TEST(BackupRam, ExistingFileIsUsedUnchangedAndMissingDirectoryDegradesQuietly) {
    CScratchDir dir;
    dir.Write("small.ram", {1, 2, 3});
    {
        CBackUpRam ram("small.ram");
        // A word read at offset 1 takes file bytes 1 and 2, high byte first.
        EXPECT_EQ(backup_read(&ram, nullptr, 1, ACCESS_WORD), 0x0203u);
        // A read past the end ORs in EOF (-1) and so returns all ones.
        EXPECT_EQ(backup_read(&ram, nullptr, 0, ACCESS_LONG), 0xFFFFFFFFu);
        // The one-byte gap at offset 3 is filled with zero.
        backup_write(&ram, nullptr, 4, 0xA1B2, ACCESS_WORD);  // lengthens the file
    }
    EXPECT_EQ(dir.Read("small.ram"), (std::vector<uint8_t>{1, 2, 3, 0, 0xA1, 0xB2}));

    // The directory does not exist, so reads give zero and the write is dropped without failing.
    CBackUpRam none("no/such/dir/bakup.ram");
    EXPECT_EQ(backup_read(&none, nullptr, 0, ACCESS_BYTE), 0u);
    backup_write(&none, nullptr, 0, 1, ACCESS_BYTE);
}

// On a disk without room for it (57,344 bytes) the file is made whole or not at all: nothing is
// left, not even beside it; with room, the next Power On makes all 65,536 bytes.
TEST(BackupRam, AFileIsCreatedWholeOrNotAtAll) {
    CScratchDir dir;
    // The lambda packs its two checks into bits, so a result of 0 means no file object was made
    // and the error line was logged once.
    const int result = WithFileSizeLimit(57344, [] {
        CRecordingHost host;
        CBackUpRam ram("bakup.ram");
        const bool said = host.CountContaining(
                              "Cannot create backup RAM file \"bakup.ram\" (File too large)") == 1;
        return (ram.m_pFile == nullptr ? 0 : 1) | (said ? 0 : 2);
    });
    EXPECT_EQ(result, 0);
    // No partial file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    {
        CBackUpRam ram("bakup.ram");
        EXPECT_NE(ram.m_pFile, nullptr);
    }
    EXPECT_EQ(dir.Read("bakup.ram").size(), 65536u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Writes that cannot reach the disk (past the end, with no room to lengthen the file) are logged
// once per Power On; a write inside the file still lands after one failed.
TEST(BackupRam, AWriteThatCannotReachTheDiskIsLoggedOncePerPowerOn) {
    CScratchDir dir;
    { CBackUpRam made("bakup.ram"); }
    // The limit equals the file's own size, so writes inside the file fit and writes past its end
    // cannot lengthen it.
    const int lines = WithFileSizeLimit(65536, [] {
        CRecordingHost host;
        // Each CBackUpRam object counts as one Power On. It logs its first failed write and stays
        // quiet for the three failures after it.
        for (int powerOn = 0; powerOn < 2; ++powerOn) {
            CBackUpRam ram("bakup.ram");
            backup_write(&ram, nullptr, 0x10000, 0x12, ACCESS_BYTE);
            backup_write(&ram, nullptr, 0x10001, 0x1234, ACCESS_WORD);
            // Offsets 0x81 and then 0x83 are inside the file, so both land even after a failure.
            backup_write(&ram, nullptr, 0x81 + powerOn * 2, 0x5A, ACCESS_BYTE);
            backup_write(&ram, nullptr, 0x20000, 0x12345678, ACCESS_LONG);
        }
        return int(
            host.CountContaining("Cannot write backup RAM file \"bakup.ram\" (File too "
                                 "large): saves are not kept\r\n"));
    });
    // One line for each of the two Power Ons.
    EXPECT_EQ(lines, 2);
    const std::vector<uint8_t> file = dir.Read("bakup.ram");
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(file[0x81], 0x5A);
    EXPECT_EQ(file[0x83], 0x5A);
}

}  // namespace

TEST(BusAreas, OneMapAnswersWhichMemoryHoldsAnAddress) {
    struct Case {
        uint32_t address;
        BusAreaKind kind;
        uint32_t first;
        uint32_t size;
    } cases[] = {
        {0x06001000, BusAreaKind::kRam, 0x06000000, CMemoryBus::kWorkRamHSize},
        {0x26001000, BusAreaKind::kRam, 0x06000000, CMemoryBus::kWorkRamHSize},  // bit 29
        {0x002FFFFF, BusAreaKind::kRam, 0x00200000, 0x100000},                   // Work RAM-L
        {0x05C7FFFF, BusAreaKind::kRam, 0x05C00000, CVdp1::kVramSize},
        {0x00000100, BusAreaKind::kRom, 0x00000000, CMemoryBus::kBiosSize},
        {0x07000000, BusAreaKind::kRom, 0x07000000, CMemoryBus::kWorkRamHSize},
        {0x0100000F, BusAreaKind::kDevice, 0x01000000, 0},  // MINIT
        {0x01000010, BusAreaKind::kDevice, 0x01000010, 0},  // the A-Bus beside it
        {0x00300000, BusAreaKind::kNone, 0x00300000, 0},
    };
    for (const Case& c : cases) {
        const BusArea* area = bus_find_area(c.address);
        ASSERT_NE(area, nullptr) << std::hex << c.address;
        EXPECT_EQ(area->kind, c.kind) << std::hex << c.address;
        EXPECT_EQ(area->first, c.first) << std::hex << c.address;
        EXPECT_EQ(area->size, c.size) << std::hex << c.address;
    }
    // 0x08000000 and 0x86000000 find no area at all.
    EXPECT_EQ(bus_find_area(0x08000000), nullptr);
    EXPECT_EQ(bus_find_area(0x86000000), nullptr);
    // The list covers the window in order.
    uint32_t next = 0;
    // Each area starts one past the previous area's inclusive last, so the map has no gaps or
    // overlaps up to kBusWindowSize.
    for (const BusArea& area : bus_areas()) {
        EXPECT_EQ(area.first, next);
        next = area.last + 1;
    }
    EXPECT_EQ(next, kBusWindowSize);
}
