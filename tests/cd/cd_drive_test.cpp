// The host drive side: the SCSI commands ASPI sends, the TOC it builds, CD audio's command
// strings, the drive thread's sector feed (its failures and stale reads) and its stop.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>

#include "cd/cd_fixture.h"

namespace {

// Answers READ TOC with a canned reply (or fails) and records the CDBs it is sent.
class CScriptedDrive : public platform::CCdHostDrive {
public:
    std::vector<uint8_t> toc;  // empty: READ TOC fails
    std::vector<std::vector<uint8_t>> cdbs;

protected:
    bool DoScsi(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length,
                platform::ScsiResult&) override {
        cdbs.emplace_back(cdb, cdb + cdbLength);
        if (cdb[0] != 0x43 || toc.empty()) return false;
        std::memcpy(data, toc.data(), std::min<size_t>(toc.size(), length));
        return true;
    }
    bool DoMediaPresent() override { return false; }
    bool DoPlay(uint32_t, uint32_t) override { return false; }
    bool DoStop() override { return false; }
    std::string DoInstallName() override { return ""; }
};

using Bytes = std::vector<uint8_t>;

TEST_F(CdBlockTest, CdbBytesSentToTheDrive) {
    Build();
    InsertDisc();
    Command(0x1000, 251, 0x0080, 1);  // LBA 101
    drive->Pass();
    ASSERT_EQ(rec->cdbs.size(), 3u);
    EXPECT_EQ(rec->cdbs[0], (Bytes{0x12, 0x00, 0x00, 0x00, 0x64, 0x00}));
    EXPECT_EQ(rec->cdbs[1], (Bytes{0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x24, 0x00}));
    EXPECT_EQ(rec->cdbs[2],
              (Bytes{0xBE, 0x00, 0x00, 0x00, 0x00, 0x65, 0x00, 0x00, 0x01, 0x10, 0x00, 0x00}));
    EXPECT_EQ(std::string(drive->m_aspi.m_drives[0].product), "CD IMAGE        ");
    EXPECT_EQ(std::string(drive->m_aspi.m_drives[0].description),
              "TAMARACK, CD IMAGE         v1.0  (0:0:0)");

    // A read of two raw sectors into a one-sector buffer is refused before anything is sent.
    drive->m_aspi.SetSectorSize(3);
    CdSectorRequest r{};
    r.sectorCount = 2;
    r.capacity = 2352;
    EXPECT_FALSE(drive->m_aspi.AtapiRead(r));
    EXPECT_EQ(rec->cdbs.size(), 3u);
}

TEST_F(CdBlockTest, DriveListKeepsEightAndSelectsByProduct) {
    Build();
    rec->devices = 9;
    drive->m_aspi.EnumerateDrives();
    ASSERT_EQ(drive->m_aspi.m_nDriveCount, 8);
    EXPECT_EQ(drive->m_aspi.m_drives[7].target, 7);
    std::strcpy(drive->m_aspi.m_drives[3].product, "MYDRIVE");
    drive->m_aspi.SelectDrive("MYDRIVE");
    EXPECT_EQ(drive->m_aspi.m_nTarget, 3);
    drive->m_aspi.SelectDrive("mydrive");  // exact comparison: falls back to the first
    EXPECT_EQ(drive->m_aspi.m_nTarget, 0);
}

TEST(CdAspi, TocFromReplies) {
    CScriptedDrive host;
    CAspi aspi(&host);
    aspi.Init("");
    const struct {
        Bytes reply;
        std::vector<CdTocEntry> list;
        CdTocEntry leadOut;
    } rows[] = {
        // One data track (ADR 1, CONTROL 4) at LBA 0, lead-out at LBA 1000.
        {{0, 18, 1, 1, 0, 0x14, 1, 0, 0, 0, 0, 0, 0, 0x14, 0xAA, 0, 0, 0, 0x03, 0xE8},
         {{0x41, 0x00, 0x00, 0x96}},
         {0x41, 0x00, 0x04, 0x7E}},
        // The first descriptor is the lead-out already.
        {{0, 10, 1, 0, 0, 0x10, 0xAA, 0, 0, 0, 0, 0x10}, {}, {0x01, 0x00, 0x00, 0xA6}},
        // The read fails: nothing, and a lead-out of 0xFF bytes.
        {{}, {}, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& r : rows) {
        host.toc = r.reply;
        std::vector<CdTocEntry> list = {{1, 2, 3, 4}};
        CdTocEntry leadOut{};
        aspi.BuildToc(list, leadOut);
        EXPECT_EQ(list, r.list);
        EXPECT_EQ(leadOut, r.leadOut);
    }
}

// Every play ends: at the lead-out as at an end FAD, with nothing read there.
TEST_F(CdBlockTest, PlaysEndAtTheLeadOut) {
    Build();
    InsertDisc();
    const struct {
        const char* what;
        uint16_t track;                   // sought first
        uint16_t cr1, cr2, cr3, cr4;      // PlayDisk
        uint32_t endFad, sectors;
    } rows[] = {
        {"a FAD range across the lead-out", 1, 0x1000, 265, 0x0080, 20, 270, 5},
        {"a FAD range past the lead-out", 1, 0x1000, 300, 0x0080, 2, 300, 0},
        {"an audio play to the end of the disc", 2, 0x1000, 0, 0x0000, 0, 270, 0},
    };
    for (const auto& r : rows) {
        Command(0x1100, uint16_t(r.track << 8));
        Poll();
        const size_t before = cd->m_sectorWords.size();
        Command(r.cr1, r.cr2, r.cr3, r.cr4);
        for (int i = 0; i < 30; ++i) drive->Pass();
        Poll();
        EXPECT_EQ(cd->m_nFad, r.endFad) << r.what;
        EXPECT_EQ(cd->m_nStatus, CdStatus::kPause) << r.what;
        EXPECT_EQ(cd->m_bPlaying, 0) << r.what;
        EXPECT_NE(Read(kHirq) & CdHirq::kPend, 0u) << r.what;
        EXPECT_EQ(cd->m_sectorWords.size() - before, r.sectors * 512) << r.what;
    }
    EXPECT_EQ(host.CountContaining("CD : cannot read"), 0u);
}

// A sector that fails is not delivered and is tried again; after three failures in a row the
// play moves past it.
TEST_F(CdBlockTest, FailedSectorReadsAreRetriedThenSkipped) {
    Build();
    InsertDisc();
    std::map<uint32_t, int> failures = {{2, 2}, {4, 1000}};  // LBA 2 reads at the third try
    rec->failRead = [&](uint32_t lba) {
        const auto it = failures.find(lba);
        return it != failures.end() && it->second-- > 0;
    };
    Command(0x1000, 150, 0x0080, 6);  // LBA 0-5
    for (int i = 0; i < 6; ++i) drive->Pass();
    EXPECT_EQ(cd->m_nFad, 154u);  // LBA 4 has failed twice: the play waits on it
    for (int i = 0; i < 6; ++i) drive->Pass();
    Poll();
    EXPECT_EQ(cd->m_nFad, 156u);
    EXPECT_EQ(cd->m_nStatus, CdStatus::kPause);
    EXPECT_NE(Read(kHirq) & CdHirq::kPend, 0u);
    ASSERT_EQ(cd->m_sectorWords.size(), 5u * 512);
    Words firsts;
    for (size_t at = 0; at < cd->m_sectorWords.size(); at += 512) {
        firsts.push_back(cd->m_sectorWords[at]);  // a sector's first word is its LBA
    }
    EXPECT_EQ(firsts, (Words{0, 1, 2, 3, 5}));
    EXPECT_EQ(host.CountContaining("CD : cannot read the sector at FAD 000098; retrying"), 1u);
    EXPECT_EQ(host.CountContaining("CD : cannot read the sector at FAD 00009A; retrying"), 1u);
    EXPECT_EQ(host.CountContaining("does not read; skipped"), 1u);
    EXPECT_EQ(host.CountContaining("CD : the sector at FAD 00009A does not read; skipped\r\n"), 1u);
}

TEST_F(CdBlockTest, SectorReadWhileTheGuestMovesThePlayIsDropped) {
    Build();
    InsertDisc();
    Command(0x1000, 150, 0x0080, 4);
    rec->onReadCd = [this] { Command(0x1100, 0x0200); };  // seek to track 2 meanwhile
    drive->Pass();
    EXPECT_TRUE(cd->m_sectorWords.empty());
    EXPECT_EQ(cd->m_nFad, 0x104u);
}

TEST(CdAudioTest, CommandStrings) {
    CScratchDir dir;
    CRecordingHost host;
    dir.Write("disc.bin", TestDisc::Bin());
    WriteText(dir, "disc.cue", TestDisc::Cue());
    std::string error;
    auto rec = std::make_unique<CRecordingCdDrive>(
        platform::CCdImageDrive::Open(dir.File("disc.cue"), error));
    {
        CCdAudio audio(rec.get());
        EXPECT_TRUE(audio.Open());
        audio.Play(3, 4);
        audio.Play(3, 0);
        audio.Play(65535, 0);  // no such track: fails without a message
        EXPECT_TRUE(audio.IsMediaPresent());
        std::string name;
        audio.GetDeviceName(name);
        EXPECT_EQ(name, "CD IMAGE");
    }
    EXPECT_EQ(rec->strings,
              (std::vector<std::string>{
                  "open cdaudio shareable wait", "set cdaudio time format tmsf",
                  "play cdaudio from 3:0:0:0 to 4:0:0:0", "set cdaudio time format tmsf",
                  "play cdaudio from 3:0:0:0 ", "set cdaudio time format tmsf",
                  "play cdaudio from 65535:0:0:0 ", "status cdaudio media present wait",
                  "sysinfo cdaudio installname", "close cdaudio wait"}));
    EXPECT_TRUE(host.Boxes().empty());
    // Failures: a device without a back end answers nothing.
    CCdAudio none(nullptr);
    EXPECT_FALSE(none.Open());
    EXPECT_FALSE(none.IsMediaPresent());
    none.Stop();
    std::string name = "x";
    none.GetDeviceName(name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(host.Boxes(), (std::vector<std::string>{": MCI Init faild.", ": Error Play",
                                                      ": Error Get Devicename"}));
}

// The drive thread against the emulation side: run under ThreadSanitizer in the test script.
TEST_F(CdBlockTest, CdThreadFeedsWhileTheGuestReadsAndStopsAtOnce) {
    Build(true, 1);
    std::atomic<bool> done{false};
    std::thread window([&] {  // the CD block window's Get and Set
        while (!done.load()) {
            const CdBlockSnapshot s = cd_take_snapshot(cd.get());
            cd_set_hirq(cd.get(), s.HIRQ);
            std::this_thread::yield();
        }
    });
    Command(0x0000);
    ASSERT_TRUE(WaitUntil([&] { return drive->m_bMediaPresent.load() == 1; }));
    Command(0x6300);
    uint32_t words = 0;
    for (int round = 0; round < 4; ++round) {
        Command(0x1000, uint16_t(150 + round), 0x0080, 8);
        for (;;) {
            Command(0x5100);  // whole sectors queued
            const uint32_t n = Read(kCr4) * 512;
            for (uint32_t i = 0; i < n; ++i) Read(CCdBlock::kSectorPort, ACCESS_LONG);
            words += n;
            Command(0x0000);
            if ((Read(kCr1) >> 8) != 0x03) break;  // the play has ended
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Command(0x1100, 0x0100);
    }
    done.store(true);
    window.join();
    EXPECT_GT(words, 0u);
    cd.reset();  // the thread ends (the tear-down checks that none is left running)
}

// Holds every drive call until it is opened, and tells when the drive is gone; the drive's close
// may linger until another event.
struct DriveGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false, gone = false;

    void Call() {
        std::unique_lock<std::mutex> l(lock);
        changed.wait(l, [&] { return open; });
    }
    void Set(bool DriveGate::*flag) {
        {
            std::lock_guard<std::mutex> l(lock);
            this->*flag = true;
        }
        changed.notify_all();
    }
    bool Wait(bool DriveGate::*flag, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, limit, [&] { return this->*flag; });
    }
};

// A drive whose every operation waits until the test lets it go: the guest's commands are still
// answered, Power On waits for the drive's first look no longer than it is told, and Power Off
// does not wait for the drive (a wait for it would never end).
TEST_F(CdBlockTest, ASlowDriveNeverStallsTheBlock) {
    auto gate = std::make_shared<DriveGate>();
    onDriveCall = [gate] { gate->Call(); };
    onDriveGone = [gate] { gate->Set(&DriveGate::gone); };
    firstCheckWaitMs = 100;
    Build(true, 1);
    EXPECT_EQ(powerOnLines,
              (std::vector<std::string>{
                  "CD : the drive has not answered within 100 ms; its disc is reported when it "
                  "does\r\n"}));
    Command(0x0000);
    Command(0x0100);  // GetHardwareInfo
    EXPECT_EQ(Crs(), (Words{0x0600, 0x0001, 0x0000, 0x0400}));
    Command(0x1000, 0, 0x0000);  // PlayDisk: CD audio to the end of the disc
    EXPECT_EQ(Read(kCr1), 0x0380u);
    Command(0x0200);  // GetToc
    EXPECT_EQ(Read(kCr2), 0x00CCu);
    Poll(1000);
    cd.reset();  // as Power Off deletes the block
    // The drive thread, left inside its call, ends by itself and frees the drive.
    gate->Set(&DriveGate::open);
    EXPECT_TRUE(gate->Wait(&DriveGate::gone, std::chrono::seconds(30)));
}

// A drive thread that Power Off left inside a drive call ends (and closes its drive) before the
// next Power On opens the drive, and the program's exit waits for such a thread.
TEST_F(CdBlockTest, ADriveThreadLeftAtPowerOffEndsBeforeTheNextDriveOpens) {
    constexpr auto kLinger = std::chrono::milliseconds(200);
    auto first = std::make_shared<DriveGate>(), next = std::make_shared<DriveGate>(),
         opened = std::make_shared<DriveGate>();  // open: the next drive is opened
    firstCheckWaitMs = 10;
    onDriveCall = [first] { first->Call(); };
    // The first drive's close waits a while for the next drive's opening.
    onDriveGone = [first, opened, kLinger] {
        opened->Wait(&DriveGate::open, kLinger);
        first->Set(&DriveGate::gone);
    };
    Build(true, 1);
    cd.reset();  // its thread is held inside a drive call
    first->Set(&DriveGate::open);
    bool firstGoneAtOpen = false;
    onDriveOpen = [&] {
        {
            std::lock_guard<std::mutex> l(first->lock);
            firstGoneAtOpen = first->gone;
        }
        opened->Set(&DriveGate::open);
    };
    onDriveCall = [next] { next->Call(); };
    onDriveGone = [next, kLinger] {
        std::this_thread::sleep_for(kLinger);
        next->Set(&DriveGate::gone);
    };
    Build(true, 1);
    EXPECT_TRUE(firstGoneAtOpen);

    // The program's exit after a Power Off that left the next drive's thread held.
    cd.reset();
    next->Set(&DriveGate::open);
    EXPECT_TRUE(CCdDrive::WaitForLeftThreads());
    std::lock_guard<std::mutex> l(next->lock);
    EXPECT_TRUE(next->gone);
}

// Stop wakes the thread's wait between passes: with passes an hour apart, the thread still ends
// (the tear-down waits for every drive thread left to end alone, and fails on one still waiting).
TEST_F(CdBlockTest, CdThreadStopsAtOnceMidWait) {
    Build(true, 3600000);
    cd.reset();
}

}  // namespace
