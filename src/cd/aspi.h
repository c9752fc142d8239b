// Access to the host's CD-ROM drive below the file system: lists the CD-ROM devices, picks one
// and sends it INQUIRY, READ CD (one sector of user data) and READ TOC.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class CCdHostDrive;
struct ScsiResult;
}

struct AspiDriveRecord {
    uint8_t hostAdapter;
    uint8_t target;
    uint8_t lun;
    char description[65];
    char vendor[9];
    char product[17];
    char revision[5];
    uint8_t vendorSpecific[20];
};

// One sector read for the drive thread.
struct CdSectorRequest {
    uint32_t startLba;
    uint32_t sectorCount;
    uint32_t capacity;
    uint32_t bytesRead;
    uint32_t status;  // 1 after a good read
    int32_t startOffset;
    uint8_t data[2352];
};

// A TOC entry: control/ADR, then the start FAD bits 16-23, 8-15, 0-7.
using CdTocEntry = std::array<uint8_t, 4>;

class CAspi {
public:
    static constexpr size_t kMaxDrives = 8;
    static constexpr uint32_t kTocReplyBytes = 804;

    explicit CAspi(platform::CCdHostDrive* host);
    virtual ~CAspi();
    CAspi(const CAspi&) = delete;
    CAspi& operator=(const CAspi&) = delete;

    // Lists the CD-ROM devices and chooses the one whose product identification is name.
    void Init(const std::string& name);
    // 0 2048, 1 2336, 2 2340, 3 2352 bytes; other codes leave the size.
    void SetSectorSize(uint32_t code);
    bool AtapiRead(CdSectorRequest& request);
    // The disc's track entries in order and its lead-out. A failed READ TOC gives an empty list
    // and a lead-out of 0xFF bytes.
    void BuildToc(std::vector<CdTocEntry>& list, CdTocEntry& leadOut);

    int GetAdapterCount();
    void EnumerateDrives();
    int Inquiry(uint8_t adapter, uint8_t target, uint8_t lun, AspiDriveRecord& record);
    void SelectDrive(const std::string& name);
    bool ReadToc(uint8_t* reply);

    platform::CCdHostDrive* const m_pHost;
    uint8_t m_nDriveCount = 0;
    AspiDriveRecord m_drives[kMaxDrives];
    uint8_t m_nHostAdapter = 0;
    uint8_t m_nTarget = 0;
    uint8_t m_nLun = 0;
    // Set on the emulation thread, read on the drive thread.
    std::atomic<uint32_t> m_nSectorSize{2352};

private:
    bool Send(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb, uint32_t cdbLength,
              uint8_t* data, uint32_t length, platform::ScsiResult& result);
};

// The sector length of a SetSectorLength code, or 0 for a code outside the table.
uint32_t cd_sector_length_of_code(uint32_t code);
