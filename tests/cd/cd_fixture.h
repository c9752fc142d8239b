// CD tests: tiny BIN/CUE images written to a scratch folder, a host drive that records what
// passes through it, and a CD block driven through its registers as a guest drives it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cd/cd_block.h"
#include "cd/cd_drive.h"
#include "platform/cd_host.h"
#include "support/test_host.h"

// The byte at offset i of the user data of the sector at lba (data and audio alike).
inline uint8_t SectorByte(uint32_t lba, uint32_t i) {
    return uint8_t(i < 4 ? lba >> (24 - 8 * i) : (lba * 7 + i) & 0xFF);
}

// A data track of dataSectors Mode 1 sectors from LBA 0, then an audio track of audioSectors.
struct TestDisc {
    static constexpr uint32_t kDataSectors = 110;
    static constexpr uint32_t kAudioSectors = 10;

    static std::vector<uint8_t> Bin(uint32_t dataSectors = kDataSectors,
                                    uint32_t audioSectors = kAudioSectors) {
        std::vector<uint8_t> bin;
        for (uint32_t lba = 0; lba < dataSectors + audioSectors; ++lba) {
            uint8_t raw[2352] = {};
            uint8_t* user = raw;
            if (lba < dataSectors) {
                static const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
                std::copy(sync, sync + 12, raw);
                const uint32_t fad = lba + 150;
                auto bcd = [](uint32_t v) { return uint8_t(v / 10 * 16 + v % 10); };
                raw[12] = bcd(fad / 4500);
                raw[13] = bcd(fad / 75 % 60);
                raw[14] = bcd(fad % 75);
                raw[15] = 1;
                user = raw + 16;
                for (uint32_t i = 0; i < 2048; ++i) user[i] = SectorByte(lba, i);
            } else {
                for (uint32_t i = 0; i < 2352; ++i) user[i] = SectorByte(lba, i);
            }
            bin.insert(bin.end(), raw, raw + 2352);
        }
        return bin;
    }
    static std::string Cue(const std::string& bin = "disc.bin",
                           uint32_t dataSectors = kDataSectors) {
        char index[16];
        std::snprintf(index, sizeof index, "%02u:%02u:%02u", dataSectors / 4500,
                      dataSectors / 75 % 60, dataSectors % 75);
        return "FILE \"" + bin + "\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
               "  TRACK 02 AUDIO\r\n    INDEX 01 " + index + "\r\n";
    }
};

inline void WriteText(const CScratchDir& dir, const std::string& name, const std::string& text) {
    dir.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Wraps a drive: records every CDB and command string, can run a hook inside a sector read
// (as another thread would act while the host drive is busy), fail the reads of chosen sectors
// or the first TOC reads, and run a hook at the start of every drive operation (a slow drive).
class CRecordingCdDrive : public platform::CCdHostDrive {
public:
    explicit CRecordingCdDrive(std::unique_ptr<platform::CCdHostDrive> inner,
                               std::function<void()> onCall = nullptr)
        : onCall(std::move(onCall)), m_pInner(std::move(inner)) {}
    ~CRecordingCdDrive() override {
        if (onGone) onGone();
    }

    std::vector<std::vector<uint8_t>> cdbs;
    std::vector<std::string> strings;
    std::function<void()> onReadCd;
    std::function<bool(uint32_t lba)> failRead;  // true: READ CD of that sector fails
    int tocFailures = 0;                         // READ TOCs that fail before one answers
    const std::function<void()> onCall;
    std::function<void()> onGone;
    int devices = 1;  // CD-ROM devices at adapter 0, targets 0..devices-1, LUN 0

protected:
    int DoTargetCount(uint8_t) override { return devices; }
    int DoDeviceType(uint8_t adapter, uint8_t target, uint8_t lun) override {
        return adapter == 0 && target < devices && lun == 0 ? kDeviceTypeCdRom : -1;
    }
    bool DoScsi(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length,
                platform::ScsiResult& result) override {
        Called();
        cdbs.emplace_back(cdb, cdb + cdbLength);
        if (cdb[0] == 0xBE && onReadCd) onReadCd();
        const uint32_t lba = uint32_t(cdb[2]) << 24 | uint32_t(cdb[3]) << 16 |
                             uint32_t(cdb[4]) << 8 | cdb[5];
        const bool tocFails = cdb[0] == 0x43 && tocFailures > 0;
        if (tocFails) --tocFailures;
        if (tocFails || (cdb[0] == 0xBE && failRead && failRead(lba))) {
            result.sense[2] = 3;  // medium error
            return false;
        }
        return m_pInner->ExecuteScsi(0, 0, 0, cdb, cdbLength, data, length, result);
    }
    bool DoMediaPresent() override {
        Called();
        return Forward("status cdaudio media present wait") == "true";
    }
    bool DoPlay(uint32_t first, uint32_t end) override {
        Called();
        char text[64];
        if (end != 0) {
            std::snprintf(text, sizeof text, "play cdaudio from %u:0:0:0 to %u:0:0:0", first, end);
        } else {
            std::snprintf(text, sizeof text, "play cdaudio from %u:0:0:0 ", first);
        }
        return m_pInner->SendString(text, nullptr, 0) == 0;
    }
    bool DoStop() override {
        Called();
        return m_pInner->SendString("stop cdaudio", nullptr, 0) == 0;
    }
    std::string DoInstallName() override {
        Called();
        return Forward("sysinfo cdaudio installname");
    }

    void OnCommandString(const char* command) override { strings.emplace_back(command); }

private:
    void Called() {
        if (onCall) onCall();
    }
    std::string Forward(const char* command) {
        char reply[256] = {};
        m_pInner->SendString(command, reply, sizeof reply);
        return reply;
    }
    std::unique_ptr<platform::CCdHostDrive> m_pInner;
};

// A CD block whose drive is the test image (wrapped for recording). The drive thread does not
// run unless asked: the test steps it with Pass().
class CdBlockTest : public ::testing::Test {
protected:
    static constexpr uint32_t kHirq = CCdBlock::kHirq, kCr1 = CCdBlock::kCr1,
                              kCr2 = CCdBlock::kCr2, kCr3 = CCdBlock::kCr3, kCr4 = CCdBlock::kCr4;

    void SetUp() override { WriteImage(); }
    // The image Build opens, in the scratch folder.
    std::string imageName = "disc.cue";
    // Given to the recording drive: runs at the start of each of its drive operations, and
    // when it is destroyed; onDriveOpen runs when the drive is opened.
    std::function<void()> onDriveCall, onDriveGone, onDriveOpen;
    int tocFailures = 0;
    // Power On waits for the drive's first look however busy the machine (a test of the wait's
    // end sets it short).
    uint32_t firstCheckWaitMs = 600000;
    void TearDown() override {
        cd.reset();
        EXPECT_TRUE(CCdDrive::WaitForLeftThreads());
        platform::SetCdHostOptions(platform::CdHostOptions());
    }

    void WriteImage() {
        dir.Write("disc.bin", TestDisc::Bin());
        WriteText(dir, "disc.cue", TestDisc::Cue());
    }
    // Builds the block over the image: Power On, with the drive's first look at the disc made.
    void Build(bool thread = false, uint32_t pollMs = 500, Variant variant = Variant::V06) {
        platform::CdHostOptions o;
        const std::string cue = dir.File(imageName);
        o.factory = [this, cue]() -> std::unique_ptr<platform::CCdHostDrive> {
            std::string error;
            auto image = platform::CCdImageDrive::Open(cue, error);
            EXPECT_TRUE(image) << error;
            if (!image) return nullptr;
            this->image = image.get();
            if (onDriveOpen) onDriveOpen();
            auto rec = std::make_unique<CRecordingCdDrive>(std::move(image), onDriveCall);
            rec->onGone = onDriveGone;
            rec->tocFailures = tocFailures;
            this->rec = rec.get();
            return rec;
        };
        o.pollMs = pollMs;
        o.firstCheckWaitMs = firstCheckWaitMs;
        o.startThread = thread;
        platform::SetCdHostOptions(o);
        cd = std::make_unique<CCdBlock>(variant);
        drive = cd->m_pDrive;
        powerOnLines = host.Lines();
        host.Clear();
    }

    uint32_t Read(uint32_t offset, AccessSize size = ACCESS_WORD) {
        return cd_read_register(cd.get(), nullptr, offset, size);
    }
    void Write(uint32_t offset, uint32_t value, AccessSize size = ACCESS_WORD) {
        cd_write_register(cd.get(), nullptr, offset, value, size);
    }
    void Poll(int n = 1) {
        for (int i = 0; i < n; ++i) cd_process_command(cd.get());
    }
    // As a guest gives a command: HIRQ bit 0 cleared, CR1-CR4 written, then one poll.
    void Command(uint16_t cr1, uint16_t cr2 = 0, uint16_t cr3 = 0, uint16_t cr4 = 0) {
        Write(kHirq, Read(kHirq) & ~1u);
        Write(kCr1, cr1);
        Write(kCr2, cr2);
        Write(kCr3, cr3);
        Write(kCr4, cr4);
        Poll();
    }
    std::vector<uint32_t> Crs() { return {Read(kCr1), Read(kCr2), Read(kCr3), Read(kCr4)}; }
    // A disc in the drive reported to the block (the guest's first command comes first).
    void InsertDisc() {
        Command(0x0000);
        drive->Pass();
        ASSERT_EQ(cd->m_nStatus, 0x21);
    }

    CScratchDir dir;
    CRecordingHost host;
    std::vector<std::string> powerOnLines;  // the log lines of the last Build
    std::unique_ptr<CCdBlock> cd;
    CCdDrive* drive = nullptr;
    platform::CCdImageDrive* image = nullptr;
    CRecordingCdDrive* rec = nullptr;
};

using Words = std::vector<uint32_t>;
