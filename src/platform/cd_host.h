// The host's CD drive as the CD subsystem reaches it: SCSI data-in commands as ASPI sends them
// and the CD-audio device's command strings as MCI takes them. Two back ends: a real drive
// through libcdio (the CDBs go through MMC pass-through) and a disc image (a CUE sheet parsed by
// libcue with the files it names, or an ISO file), whose answers are built from the image.
// Every call on one drive is serialised by the drive's own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// How one SCSI command ended: status 1 done without error, anything else failed.
struct ScsiResult {
    uint8_t status = 0;
    uint8_t hostStatus = 0;
    uint8_t targetStatus = 0;
    uint8_t sense[16] = {};
};

class CCdHostDrive {
public:
    static constexpr int kDeviceTypeCdRom = 5;
    static constexpr uint32_t kScsiTimeoutMs = 4000;
    // Error code of a command string that failed (0 is success).
    static constexpr uint32_t kMciError = 1;

    virtual ~CCdHostDrive() = default;

    // The host adapters and devices behind them, as an ASPI layer lists them.
    int AdapterCount();
    int TargetCount(uint8_t adapter);
    // The SCSI device type at the address, or -1 when nothing answers there.
    int DeviceType(uint8_t adapter, uint8_t target, uint8_t lun);
    // Sends one data-in command (cdbLength bytes of cdb) and fills up to length bytes of data.
    // Returns true when result.status is 1.
    bool ExecuteScsi(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb,
                     uint32_t cdbLength, uint8_t* data, uint32_t length, ScsiResult& result);
    // One command string of the "cdaudio" device; the reply (when there is one) goes into
    // reply. Returns 0 on success, kMciError otherwise.
    uint32_t SendString(const char* command, char* reply, size_t replySize);

protected:
    virtual int DoAdapterCount() { return 1; }
    virtual int DoTargetCount(uint8_t) { return 1; }
    virtual int DoDeviceType(uint8_t adapter, uint8_t target, uint8_t lun) {
        return adapter == 0 && target == 0 && lun == 0 ? kDeviceTypeCdRom : -1;
    }
    virtual bool DoScsi(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length,
                        ScsiResult& result) = 0;
    virtual bool DoMediaPresent() = 0;
    // Plays tracks first to end - 1; end 0 plays to the end of the disc.
    virtual bool DoPlay(uint32_t first, uint32_t end) = 0;
    virtual bool DoStop() = 0;
    virtual std::string DoInstallName() = 0;
    // Sees every command string before it is parsed (a recording drive keeps them).
    virtual void OnCommandString(const char*) {}
    // The lock every call above runs under; the Do operations never take it themselves.
    std::mutex& DriveLock() { return m_lock; }

private:
    std::mutex m_lock;
};

// A drive without a disc and without a device behind it: every SCSI command fails, the
// CD-audio device opens, finds no disc and plays nothing.
class CEmptyCdDrive : public CCdHostDrive {
protected:
    bool DoScsi(const uint8_t*, uint32_t, uint8_t*, uint32_t, ScsiResult& result) override;
    bool DoMediaPresent() override { return false; }
    bool DoPlay(uint32_t, uint32_t) override { return false; }
    bool DoStop() override { return true; }
    std::string DoInstallName() override { return std::string(); }
};

struct CdImageTrack {
    uint8_t control = 0;     // 4 for a data track, 0 for audio
    uint32_t startLba = 0;   // INDEX 01 of the track
    uint8_t readMode = 0;    // how a sector's user data is read (image back end's own code)
};

// A disc image: the TOC and the sectors come from the image; audio play is only reported.
// A CUE sheet may name several files (relative to its folder); its tracks may be AUDIO,
// MODE1/2048, MODE1/2352, MODE2/2336 or MODE2/2352, with INDEX 00 pregaps inside the file and
// PREGAP and POSTGAP gaps outside it (they take disc time and read as zeros). A sector read gives
// what a drive gives as user data: 2,048 bytes of a data sector, 2,352 of an audio sector.
class CCdImageDrive : public CCdHostDrive {
public:
    struct Image;
    // Opens a CUE sheet (or the .cue beside a .bin) or an ISO file of 2,048-byte sectors.
    // Returns null and a reason when the image is missing, unreadable or malformed.
    static std::unique_ptr<CCdImageDrive> Open(const std::string& path, std::string& error);
    ~CCdImageDrive() override;

    // The disc leaves the drive and comes back (as a user would open and close the tray).
    void Eject();
    void Insert();
    size_t TrackCount() const;

protected:
    bool DoScsi(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length,
                ScsiResult& result) override;
    bool DoMediaPresent() override;
    bool DoPlay(uint32_t first, uint32_t end) override;
    bool DoStop() override;
    std::string DoInstallName() override;

private:
    explicit CCdImageDrive(std::unique_ptr<Image> image);
    bool ReadUserData(uint32_t lba, uint8_t* data, uint32_t length, uint32_t& written);
    std::unique_ptr<Image> m_pImage;
};

// Opens the drive the CD subsystem uses: the image named by TAMARACK_CD_IMAGE when it is set,
// otherwise the host's default CD drive. A drive or image that cannot be opened is one log
// line and an empty drive.
std::unique_ptr<CCdHostDrive> OpenCdHostDrive();

// What the line check of a CUE sheet learns that libcue does not keep: each FILE's type and
// path, and each track's PREGAP and POSTGAP (libcue drops a PREGAP beside an INDEX 00).
struct CueSheetFacts {
    struct File {
        std::string name;  // as the sheet writes it
        std::string path;
        bool byteSwapped;  // MOTOROLA
    };
    struct Track {
        size_t file;  // index into files
        uint32_t pregap, postgap;  // in sectors
    };
    std::vector<File> files;
    std::vector<Track> tracks;
};

// Checks a CUE sheet's text (LF line ends, no byte-order mark) before libcue sees it: size, line
// length, control characters, known commands only, each where libcue's grammar takes it and with
// its keywords, numbers and times unquoted, no backslash before a closing quote, sane numbers,
// tracks in order, every FILE a readable regular file in dir and followed by a track. Lines the
// layout does not use (REM, CD-TEXT, CDTEXTFILE, CATALOG, ISRC) pass anywhere, of any length and
// whatever bytes follow their keyword. Returns an empty string when it is acceptable, else the
// reason (with the line number for a line).
std::string CheckCueSheet(const std::string& text, const std::string& dir,
                          CueSheetFacts* facts = nullptr);

// Routes libcdio's own messages away: its default handler ends the process on an error.
void InstallCdioLogHandler();

// Test and front-end hooks: where the drive comes from, how often the drive thread looks at it,
// how long Power On waits for its first look, and whether the thread runs at all (tests step it
// themselves).
struct CdHostOptions {
    std::function<std::unique_ptr<CCdHostDrive>()> factory;
    uint32_t pollMs = 500;
    uint32_t firstCheckWaitMs = 2000;
    bool startThread = true;
};
void SetCdHostOptions(const CdHostOptions& options);
CdHostOptions GetCdHostOptions();

}  // namespace platform
