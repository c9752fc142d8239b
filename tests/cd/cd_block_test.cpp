// The CD block as a guest drives it: CR1-CR4 and HIRQ, the data port and the sector data port,
// against a BIN/CUE image with a data track (LBA 0-109) and an audio track (LBA 110-119).
#include <cstring>

#include "cd/cd_fixture.h"
#include "machine/memory_bus.h"
#include "support/machine_fixture.h"

namespace {

TEST_F(CdBlockTest, RegistersAtStartAndTheirMirrors) {
    Build();
    EXPECT_EQ(Crs(), (Words{0x0043, 0x4442, 0x4C4F, 0x434B}));
    const Words bytes = {Read(kCr1, ACCESS_BYTE), Read(kCr2, ACCESS_BYTE), Read(kCr3, ACCESS_BYTE),
                         Read(kCr4, ACCESS_BYTE)};
    EXPECT_EQ(bytes, (Words{0x00, 0x44, 0x4C, 0x43}));
    EXPECT_EQ(Read(0x9000A), 0xFFFFu);  // HIRQ's mirror on read
    Write(0x9000A, 0x1234);             // ... but not on write
    EXPECT_EQ(Read(kHirq), 0xFFFFu);
    EXPECT_EQ(Read(0x90009, ACCESS_BYTE), 0u);
    EXPECT_EQ(Read(CCdBlock::kDataPort), 0xFFFFFFFFu);
    EXPECT_EQ(Read(CCdBlock::kSectorPort), 0u);
    Write(CCdBlock::kDataPort, 1);
    EXPECT_EQ(host.Lines(), (std::vector<std::string>{
                                "CD : UNKNOWN wrining 9000A \r\n", "CD : UNKNOWN Reading 90009 \r\n",
                                "CD : Data Buffer Reading\r\n", "CD : Invaild Buffer Reading\r\n",
                                "CD : UNKNOWN wrining 98000 \r\n"}));
    // The first poll: HIRQ 0xFFFF becomes 0x0FE1 and, with CR1 still 0x0043, nothing else moves.
    Poll();
    EXPECT_EQ(Read(kHirq), 0x0FE1u);
    EXPECT_EQ(Read(kCr1), 0x0043u);
}

TEST(CdBlockBus, TheBusReachesTheBlockInBothPrograms) {
    for (Variant v : {Variant::V06, Variant::V03}) {
        MachineFixture f(v);
        EXPECT_EQ(f.Read(0x05890018, ACCESS_WORD), 0x0043u);
        f.Write(0x05890008, 0, ACCESS_WORD);
        EXPECT_EQ(f.Read(0x05890008, ACCESS_WORD), 0u);
    }
}

// The machine's Power On with a disc image in the drive: the guest's first CD command,
// GetHardwareInfo, given through the bus, finds the disc.
TEST(CdBlockBus, FirstGetHardwareInfoAfterPowerOnFindsTheDisc) {
    CScratchDir disc;
    disc.Write("disc.bin", TestDisc::Bin());
    WriteText(disc, "disc.cue", TestDisc::Cue());
    platform::CdHostOptions o;
    o.factory = [cue = disc.File("disc.cue")]() -> std::unique_ptr<platform::CCdHostDrive> {
        std::string error;
        return platform::CCdImageDrive::Open(cue, error);
    };
    platform::SetCdHostOptions(o);
    {
        MachineFixture f(Variant::V06);
        f.Write(0x05890008, 0, ACCESS_WORD);       // HIRQ
        f.Write(0x05890018, 0x0100, ACCESS_WORD);  // CR1: GetHardwareInfo
        cd_process_command(f.m.m_pCdBlock.get());  // the loop's CD poll
        EXPECT_EQ(f.Read(0x05890018, ACCESS_WORD), 0x2100u);
    }
    platform::SetCdHostOptions(platform::CdHostOptions());
}

TEST_F(CdBlockTest, AnsweredReplyGetsThePeriodicFlagAndUnansweredCommandsRepeat) {
    Build();
    Command(0x0300);  // GetSessionInfo 0: CR1 0x0100
    EXPECT_EQ(Read(kCr1), 0x0100u);
    Poll();
    EXPECT_EQ(Read(kCr1), 0x2100u);
    Command(0x0500);  // OpenCDTray: logged at every poll, never answered
    Poll(2);
    EXPECT_EQ(host.CountContaining("CD : OpenCDTray\r\n"), 3u);
    EXPECT_EQ(Read(kHirq) & 1, 0u);
    Command(0x0600);  // EndDataTransfer with no word read
    EXPECT_EQ(Crs()[0] & 0xFF, 0xFFu);
    EXPECT_EQ(Crs()[1], 0xFFFFu);
}

TEST_F(CdBlockTest, DiscArrivalAndRemoval) {
    Build();
    drive->Pass();  // refused: the guest has given no command yet
    EXPECT_EQ(cd->m_nStatus, 0x26);
    EXPECT_EQ(drive->m_bMediaPresent.load(), 0);
    Command(0x0000);
    drive->Pass();
    EXPECT_EQ(Crs(), (Words{0x2100, 0x4101, 0x0100, 0x0096}));
    EXPECT_NE(Read(kHirq) & 0x20, 0u);
    Poll();
    EXPECT_EQ(Read(kHirq) & 0x20, 0u);  // the report cleared the disc-changed flag
    image->Eject();
    drive->Pass();
    EXPECT_EQ(cd->m_nStatus, 0x27);
    EXPECT_EQ(cd->m_nFad, 0xFFFFFFFFu);
    EXPECT_EQ(cd->m_nTrack, 0xFFFFu);
    EXPECT_NE(Read(kHirq) & 0x20, 0u);
    Command(0x0200);  // no disc, no TOC
    EXPECT_EQ(Read(CCdBlock::kDataPort), 0xFFFFu);
    image->Insert();
    drive->Pass();
    EXPECT_EQ(cd->m_nStatus, 0x21);
}

// A disc in the drive at Power On: the guest's very first command, GetHardwareInfo, finds it
// with its TOC in place, whether the drive thread runs or the drive is stepped; the report is
// made once.
TEST_F(CdBlockTest, FirstCommandGetHardwareInfoFindsTheDisc) {
    for (const bool threaded : {false, true}) {
        Build(threaded, 60000);  // no look at the disc but Power On's and those asked for
        Command(0x0100);
        EXPECT_EQ(Crs(), (Words{0x2100, 0x0001, 0x0000, 0x0400})) << threaded;
        EXPECT_NE(Read(kHirq) & CdHirq::kDchg, 0u) << threaded;
        Command(0x0200);
        EXPECT_EQ(Read(CCdBlock::kDataPort), 0x4100u) << threaded;
        EXPECT_EQ(Read(CCdBlock::kDataPort), 0x0096u) << threaded;
        if (!threaded) drive->Pass();
        Command(0x0100);  // no second report: the status stays GetToc's pause
        EXPECT_EQ(Read(kCr1), 0x0100u) << threaded;
        EXPECT_EQ(Read(kHirq) & CdHirq::kDchg, 0u) << threaded;
        cd.reset();
    }
}

// A TOC read that failed at the disc's arrival is read again by the drive: at its next look,
// or when GetToc finds the TOC empty (it asks the drive thread, and makes no host call).
TEST_F(CdBlockTest, ATocThatFailedToReadIsReadAgain) {
    auto tocWords = [this] {  // the first track's entry and the lead-out's FAD
        Command(0x0200);
        Words w;
        for (int i = 0; i < 204; ++i) w.push_back(Read(CCdBlock::kDataPort));
        return Words{w[0], w[1], w[203]};
    };
    const Words failed = {0xFFFF, 0xFFFF, 0xFFFF}, read = {0x4100, 0x0096, 0x010E};
    tocFailures = 1;
    Build();
    Command(0x0100);
    EXPECT_EQ(Read(kCr1), 0x2100u);
    EXPECT_EQ(tocWords(), failed);
    drive->Pass();
    EXPECT_EQ(tocWords(), read);
    cd.reset();

    tocFailures = 1;
    Build(true, 60000);  // no look at the disc but Power On's and those asked for
    std::vector<CdTocEntry> list;
    CdTocEntry leadOut{};
    drive->LastToc(list, leadOut);
    EXPECT_TRUE(list.empty());
    Command(0x0000);
    Command(0x0200);  // finds the TOC empty: asks the drive thread for a look
    ASSERT_TRUE(WaitUntil([&] {
        drive->LastToc(list, leadOut);
        return !list.empty();
    }));
    EXPECT_EQ(tocWords(), read);
}

TEST_F(CdBlockTest, DiscArrivalLeavesAPendingCommandsWords) {
    Build();
    Command(0x0000);
    // The guest writes the next command; the disc report comes before the poll takes it.
    Write(kHirq, 0);
    Write(kCr1, 0x0200);
    drive->Pass();
    EXPECT_EQ(cd->m_nStatus, 0x21);
    EXPECT_EQ(cd->m_nTrack, 1u);
    EXPECT_NE(Read(kHirq) & 0x20, 0u);
    EXPECT_EQ(Read(kCr1), 0x0200u);
    Poll();  // GetToc answers: CR1 is the status before GetToc
    EXPECT_EQ(Crs(), (Words{0x2100, 0x00CC, 0, 0}));
}

TEST_F(CdBlockTest, TocThroughTheDataPort) {
    Build();
    InsertDisc();
    Command(0x0200);
    EXPECT_EQ(Read(kHirq) & 3, 3u);
    Words words;
    for (int i = 0; i < 204; ++i) words.push_back(Read(CCdBlock::kDataPort));
    Words expected = {0x4100, 0x0096, 0x0100, 0x0104};
    expected.resize(198, 0xFFFF);
    expected.insert(expected.end(), {0x4101, 0x0000, 0x0102, 0x0000, 0x0100, 0x010E});
    EXPECT_EQ(words, expected);
    EXPECT_EQ(Read(CCdBlock::kDataPort), 0xFFFFFFFFu);
    EXPECT_EQ(host.CountContaining("CD : Data Buffer Reading\r\n"), 1u);
    Command(0x0600);
    EXPECT_EQ(Crs()[1], 0x00CCu);
    // Sessions: the lead-out, session 1, anything else.
    const struct {
        uint16_t session;
        Words crs;
    } sessions[] = {{0, {0x0100, 0, 0x0100, 0x010E}},
                    {1, {0x0100, 0, 0x0100, 0x0000}},
                    {7, {0x0100, 0, 0xFFFF, 0xFFFF}}};
    for (const auto& s : sessions) {
        Command(uint16_t(0x0300 | s.session));
        EXPECT_EQ(Crs(), s.crs) << s.session;
    }
}

TEST_F(CdBlockTest, DiskSeek) {
    Build();
    InsertDisc();
    const struct {
        uint16_t cr2;
        Words crs;  // reply; empty: the command's own words stay
        uint32_t fad;
        uint16_t status;
    } rows[] = {
        {0x0200, {0x0000, 0x0102, 0x0100, 0x0104}, 0x104, 0x04},
        {0x0100, {0x0000, 0x4101, 0x0100, 0x0096}, 0x96, 0x04},
        {0xFF00, {}, 0x96, 0x01},   // keeps the position
        {0x0300, {}, 0x96, 0x01},   // past the last track: as 0xFF
        {0x0000, {0x01FF, 0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFFFFFF, 0x01},
    };
    for (const auto& r : rows) {
        Command(0x1100, r.cr2);
        if (r.crs.empty()) {
            EXPECT_EQ(Crs(), (Words{0x1100, r.cr2, 0, 0})) << r.cr2;
        } else {
            EXPECT_EQ(Crs(), r.crs) << r.cr2;
        }
        EXPECT_EQ(cd->m_nFad, r.fad);
        EXPECT_EQ(cd->m_nStatus, r.status) << r.cr2;
        EXPECT_EQ(Read(kHirq) & 0x11, 0x11u);
        Poll();  // the seek ends at the next poll: paused (standby after ten), HIRQ bit 4
        EXPECT_TRUE(cd->m_nStatus == 0x01 || cd->m_nStatus == 0x02) << cd->m_nStatus;
        EXPECT_NE(Read(kHirq) & 0x10, 0u);
    }
}

TEST_F(CdBlockTest, PlayOfAFadRangeQueuesItsSectorsAndEnds) {
    Build();
    InsertDisc();
    Command(0x1000, 0x0096, 0x0080, 0x0004);  // FAD 150-153
    EXPECT_EQ(Read(kCr1), 0x0380u);
    for (int i = 0; i < 6; ++i) drive->Pass();  // two passes past the end add nothing
    EXPECT_EQ(cd->m_nFad, 154u);
    EXPECT_EQ(cd->m_sectorWords.size(), 4u * 512);
    Command(0x5100);  // whole sectors queued
    EXPECT_EQ(Read(kCr4), 4u);
    EXPECT_EQ(cd->m_nStatus, 0x01);  // the same poll found the end
    EXPECT_NE(Read(kHirq) & 0x10, 0u);
    Command(0x6300);
    for (uint32_t lba = 0; lba < 4; ++lba) {
        for (uint32_t i = 0; i < 2048; i += 4) {
            const uint32_t word = Read(CCdBlock::kSectorPort, ACCESS_LONG);
            const uint32_t want = uint32_t(SectorByte(lba, i)) << 24 |
                                  uint32_t(SectorByte(lba, i + 1)) << 16 |
                                  uint32_t(SectorByte(lba, i + 2)) << 8 | SectorByte(lba, i + 3);
            ASSERT_EQ(word, want) << lba << " " << i;
        }
    }
    EXPECT_EQ(cd->m_bSectorReady, 0);
    Poll(8);  // the 10th poll in status 1, counting the one that ended the play
    EXPECT_EQ(cd->m_nStatus, 0x02);
}

TEST_F(CdBlockTest, PlayEndingAtFad255Ends) {
    Build();
    InsertDisc();
    Command(0x1000, 250, 0x0080, 5);
    for (int i = 0; i < 5; ++i) drive->Pass();
    EXPECT_EQ(cd->m_nFad, 255u);
    Poll();
    EXPECT_EQ(cd->m_nStatus, 0x01);
    EXPECT_EQ(cd->m_bPlaying, 0);
}

TEST_F(CdBlockTest, SectorLengthsAndTheQueueCap) {
    Build();
    InsertDisc();
    Command(0x6004);  // code 4: nothing changes, still answered
    EXPECT_EQ(cd->m_nSectorLength, 2048);
    EXPECT_EQ(Read(kHirq) & 0x41, 0x41u);
    Command(0x6003);
    EXPECT_EQ(drive->m_aspi.m_nSectorSize.load(), 2352u);
    Command(0x1000, 0x0096, 0x0080, 101);
    for (int i = 0; i < 101; ++i) drive->Pass();
    ASSERT_EQ(cd->m_sectorWords.size(), CCdBlock::kMaxSectorWords);
    // The 101st sector pushed out the first: the queue now starts with LBA 1.
    EXPECT_EQ(cd->m_sectorWords.front(), 1u);
}

TEST_F(CdBlockTest, AudioPlaysAdvanceWithoutDataAndStopWhenTheBlockStops) {
    Build();
    InsertDisc();
    Command(0x1100, 0x0200);  // seek to the audio track
    Poll();
    Command(0x1000, 0, 0x0000);  // to the end of the disc
    drive->Pass();
    drive->Pass();
    EXPECT_EQ(cd->m_nFad, 0x106u);
    EXPECT_TRUE(cd->m_sectorWords.empty());
    EXPECT_EQ(cd->m_bSectorReady, 1);
    Command(0x1000, 0, 0x0001);  // the current track alone
    Command(0x1100, 0xFF00);     // a seek stops the play; the drive stops CD audio
    drive->Pass();
    EXPECT_EQ(drive->m_bAudioPlaying.load(), 0);
    // After opening CD audio, its name and the looks at the disc of Power On and InsertDisc:
    const std::vector<std::string> audio(rec->strings.begin() + 4, rec->strings.end());
    EXPECT_EQ(audio, (std::vector<std::string>{
                         "set cdaudio time format tmsf", "play cdaudio from 2:0:0:0 ",
                         "status cdaudio media present wait", "status cdaudio media present wait",
                         "set cdaudio time format tmsf", "play cdaudio from 2:0:0:0 to 3:0:0:0",
                         "status cdaudio media present wait", "stop cdaudio"}));
}

TEST_F(CdBlockTest, SubcodeQ) {
    Build();
    InsertDisc();
    Command(0x1000, 0x0096, 0x0080, 0x0010);
    for (int i = 0; i < 3; ++i) drive->Pass();
    Command(0x2000, 0);
    EXPECT_EQ(Crs(), (Words{0x0300, 0x0005, 0, 0}));
    Words q;
    for (int i = 0; i < 5; ++i) q.push_back(Read(CCdBlock::kDataPort));
    EXPECT_EQ(q, (Words{0x4101, 0x0100, 0x0003, 0x0000, 0x0099}));
    EXPECT_EQ(Read(CCdBlock::kDataPort), 0xFFFFFFFFu);
    Poll();
    EXPECT_EQ(Read(kHirq) & 0x400, 0u);
    // Without a track the buffer keeps its bytes, and the transfer is still five words.
    cd->m_nTrack = 0xFFFF;
    Command(0x2000, 0);
    q.clear();
    for (int i = 0; i < 5; ++i) q.push_back(Read(CCdBlock::kDataPort));
    EXPECT_EQ(q, (Words{0x4101, 0x0100, 0x0003, 0x0000, 0x0099}));
}

TEST_F(CdBlockTest, FixedFormReplies) {
    Build();
    InsertDisc();
    const struct {
        uint16_t cr1;
        uint16_t hirq;
        Words crs;
    } rows[] = {
        {0x0100, 0x0001, {0x2100, 0x0001, 0x0000, 0x0400}},  // GetHardwareInfo
        {0x0000, 0x0011, {0x0100, 0x4101, 0x0100, 0x0096}},  // GetStatus keeps bits 0-3
        {0x3000, 0x0041, {0x0100, 0x4101, 0x0100, 0x0096}},
        {0x4400, 0x0041, {0x0100, 0x4101, 0x0100, 0x0096}},
        {0x5000, 0x0041, {0x0100, 0x0000, 0x1800, 0x00C8}},  // GetCDBlockSize
        {0x6700, 0x0101, {0x0100, 0, 0, 0}},                 // GetCopyError
        {0x7500, 0x0201, {0x0100, 0x4101, 0x0100, 0x0096}},  // AbortFile
        {0x4800, 0x0041, {0x0100, 0x4101, 0x0100, 0x0096}},  // ResetSelector
        {0x0400, 0x0041, {0x0100, 0x4101, 0x0100, 0x0096}},  // InitSystem
    };
    for (const auto& r : rows) {
        Command(r.cr1);
        EXPECT_EQ(Read(kHirq) & r.hirq, r.hirq) << std::hex << r.cr1;
        EXPECT_EQ(Crs(), r.crs) << std::hex << r.cr1;
    }
    EXPECT_EQ(cd->m_bDiscChanged, 0);
}

TEST_F(CdBlockTest, EarlierProgramGivesFixedReplies) {
    Build(false, 500, Variant::V03);
    EXPECT_EQ(cd->m_pDrive, nullptr);
    const struct {
        uint16_t cr1;
        uint16_t hirq;
        Words crs;
    } rows[] = {
        {0x0000, 0x0401, {0x26FF, 0xFFFF, 0xFFFF, 0xFFFF}}, {0x0100, 0x0401, {0x2600, 1, 0, 0x0400}},
        {0x0400, 0x0441, {0x26FF, 0xFFFF, 0xFFFF, 0xFFFF}}, {0x0600, 0x0401, {0x2600, 0, 0, 0}},
        {0x4800, 0x0441, {0x26FF, 0xFFFF, 0xFFFF, 0xFFFF}}, {0x6000, 0x0441, {0x26FF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {0x6700, 0x0501, {0x2600, 0, 0, 0}},                {0x7500, 0x0601, {0x26FF, 0xFFFF, 0xFFFF, 0xFFFF}},
    };
    for (const auto& r : rows) {
        Write(kHirq, r.cr1 == 0x0600 ? 0x0002 : 0);  // EndDataTransfer also clears bit 1
        Write(kCr1, r.cr1);
        Poll();
        EXPECT_EQ(Read(kHirq), r.hirq) << std::hex << r.cr1;
        EXPECT_EQ(Crs(), r.crs) << std::hex << r.cr1;
    }
    Write(kHirq, 0);
    Write(kCr1, 0x2000);  // GetCurrentSubCodeQ: not answered
    Write(kCr2, 0);
    Poll();
    EXPECT_EQ(Read(kHirq), 0x0400u);
    EXPECT_EQ(Read(CCdBlock::kDataPort), 0u);
    Write(CCdBlock::kDataPort, 5);
    EXPECT_TRUE(host.Lines().empty());
}

TEST_F(CdBlockTest, SnapshotAndHirqStore) {
    Build();
    cd_set_hirq(cd.get(), 0x0123);
    const CdBlockSnapshot s = cd_take_snapshot(cd.get());
    EXPECT_EQ(s.HIRQ, 0x0123);
    EXPECT_EQ(s.HIRQMask, 0xFFFF);
    EXPECT_EQ(s.CR1, 0x0043);
    EXPECT_EQ(s.CR4, 0x434B);
}

}  // namespace
