/*
 * Drives CD units through the host's SCSI pass-through. Init scans every adapter, target and LUN,
 * records each CD-ROM with its INQUIRY strings, and then selects one by product name. Reads and
 * table-of-contents requests go to that selected address. Every command goes through Send, which
 * fails with an empty result when there is no host. The sector length used by AtapiRead is atomic
 * and only SetSectorSize changes it.
 */
#include "cd/aspi.h"

#include <cstdio>
#include <cstring>

#include "platform/cd_host.h"

// Codes 0 to 3 map to a length (code 3 gives 2352), and any other code gives 0, which
// SetSectorSize treats as "leave unchanged".
uint32_t cd_sector_length_of_code(uint32_t code) {
    static constexpr uint32_t kLengths[] = {2048, 2336, 2340, 2352};
    return code < 4 ? kLengths[code] : 0;
}

CAspi::CAspi(platform::CCdHostDrive* host) : m_pHost(host) {
    std::memset(m_drives, 0, sizeof m_drives);
}

CAspi::~CAspi() = default;

bool CAspi::Send(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb,
                 uint32_t cdbLength, uint8_t* data, uint32_t length,
                 platform::ScsiResult& result) {
    if (m_pHost == nullptr) {
        result = platform::ScsiResult();
        return false;
    }
    return m_pHost->ExecuteScsi(adapter, target, lun, cdb, cdbLength, data, length, result);
}

int CAspi::GetAdapterCount() {
    const int count = m_pHost != nullptr ? m_pHost->AdapterCount() : 0;
    // A count outside 0 to 255 becomes -1, so the loop in EnumerateDrives runs over no adapter.
    return count >= 0 && count <= 0xFF ? count : -1;
}

void CAspi::EnumerateDrives() {
    std::memset(m_drives, 0, sizeof m_drives);
    m_nDriveCount = 0;
    const int adapters = GetAdapterCount();
    for (int ha = 0; ha < adapters; ++ha) {
        int targets = m_pHost->TargetCount(uint8_t(ha));
        if (targets < 0) continue;  // the adapter inquiry failed
        // An adapter that reports no targets is scanned as if it had 8.
        if (targets == 0) targets = 8;
        for (int t = 0; t < targets && t < 256; ++t) {
            for (int lun = 0; lun < 8; ++lun) {
                // Devices that are not CD-ROMs are passed over. Once kMaxDrives records are
                // filled, later drives are skipped, although the scan goes on to the end.
                if (m_pHost->DeviceType(uint8_t(ha), uint8_t(t), uint8_t(lun)) !=
                        platform::CCdHostDrive::kDeviceTypeCdRom ||
                    m_nDriveCount >= kMaxDrives) {
                    continue;
                }
                AspiDriveRecord& r = m_drives[m_nDriveCount++];
                r.hostAdapter = uint8_t(ha);
                r.target = uint8_t(t);
                r.lun = uint8_t(lun);
                // The result of Inquiry is not checked; on failure the record keeps the strings
                // zeroed at the start of the scan.
                Inquiry(r.hostAdapter, r.target, r.lun, r);
            }
        }
    }
}

int CAspi::Inquiry(uint8_t adapter, uint8_t target, uint8_t lun, AspiDriveRecord& record) {
    const uint8_t cdb[6] = {0x12, 0x00, 0x00, 0x00, 0x64, 0x00};
    uint8_t reply[100] = {};
    platform::ScsiResult result;
    if (!Send(adapter, target, lun, cdb, 6, reply, sizeof reply, result)) return 4;
    // Each field is copied at its offset in the reply and ended after n bytes, so the field must
    // hold n + 1 chars.
    auto text = [&](char* out, size_t offset, size_t n) {
        std::memcpy(out, reply + offset, n);
        out[n] = '\0';
    };
    text(record.vendor, 8, 8);
    text(record.product, 16, 16);
    text(record.revision, 32, 4);
    std::memcpy(record.vendorSpecific, reply + 36, 20);
    char line[256];
    std::snprintf(line, sizeof line, "%s, %s v%s (%d:%d:%d)", record.vendor, record.product,
                  record.revision, adapter, target, lun);
    // The description is cut to 64 characters and a terminator.
    std::memcpy(record.description, line, 64);
    record.description[64] = '\0';
    return 1;
}

void CAspi::SelectDrive(const std::string& name) {
    // With no product match the first drive is chosen; with no drives at all, the address is
    // 0:0:0.
    const AspiDriveRecord* chosen = m_nDriveCount > 0 ? &m_drives[0] : nullptr;
    for (uint8_t i = 0; i < m_nDriveCount; ++i) {
        if (name == m_drives[i].product) {
            chosen = &m_drives[i];
            break;
        }
    }
    m_nHostAdapter = chosen != nullptr ? chosen->hostAdapter : 0;
    m_nTarget = chosen != nullptr ? chosen->target : 0;
    m_nLun = chosen != nullptr ? chosen->lun : 0;
}

void CAspi::Init(const std::string& name) {
    if (m_pHost == nullptr) return;
    EnumerateDrives();
    SelectDrive(name);
}

void CAspi::SetSectorSize(uint32_t code) {
    if (const uint32_t length = cd_sector_length_of_code(code)) m_nSectorSize.store(length);
}

bool CAspi::AtapiRead(CdSectorRequest& request) {
    const uint32_t sectorSize = m_nSectorSize.load();
    // The sectors must fit the buffer: 16 sectors at 2352 bytes need a capacity of at least 37632.
    // The product is taken in 64 bits so it cannot wrap.
    if (uint64_t(request.sectorCount) * sectorSize > request.capacity ||
        request.capacity > sizeof request.data) {
        return false;
    }
    std::printf("AtapiRead -> (%d:%d:%d) %06X:%02X", m_nHostAdapter, m_nTarget, m_nLun,
                request.startLba, request.sectorCount);
    const uint32_t lba = request.startLba;
    // The LBA goes into bytes 3 to 5, so only its low 24 bits are sent, and the sector count goes
    // into byte 8.
    const uint8_t cdb[12] = {0xBE, 0x00, 0x00, uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
                             0x00, 0x00, uint8_t(request.sectorCount), 0x10, 0x00, 0x00};
    platform::ScsiResult r;
    if (!Send(m_nHostAdapter, m_nTarget, m_nLun, cdb, 12, request.data, request.capacity, r)) {
        std::printf("akrip32: readCDAudioLBA_ATAPI: ERROR! 0x%08X\n", r.status);
        std::printf("akrip32:  haStat == %d (0x%04X), tgtStat == %d (0x%04X)", r.hostStatus,
                    r.hostStatus, r.targetStatus, r.targetStatus);
        for (int row = 0; row < 2; ++row) {
            const uint8_t* s = r.sense + 8 * row;
            std::printf("  %02X %02X %02X %02X %02X %02X %02X %02X", s[0], s[1], s[2], s[3], s[4],
                        s[5], s[6], s[7]);
        }
        return false;
    }
    // bytesRead is the requested size; it is not a count reported by the host.
    request.bytesRead = request.sectorCount * sectorSize;
    request.startOffset = 0;
    request.status = 1;
    return true;
}

bool CAspi::ReadToc(uint8_t* reply) {
    const uint8_t cdb[10] = {0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x24, 0x00};
    platform::ScsiResult r;
    if (!Send(m_nHostAdapter, m_nTarget, m_nLun, cdb, 10, reply, kTocReplyBytes, r)) {
        std::printf("faild Read Toc\r\n");
        return false;
    }
    return true;
}

void CAspi::BuildToc(std::vector<CdTocEntry>& list, CdTocEntry& leadOut) {
    uint8_t reply[kTocReplyBytes] = {};
    list.clear();
    leadOut = {0xFF, 0xFF, 0xFF, 0xFF};
    if (!ReadToc(reply)) return;
    // Descriptors within the reply's own data length (and the buffer), up to the lead-out.
    const size_t dataEnd = std::min<size_t>(2 + (size_t(reply[0]) << 8 | reply[1]), sizeof reply);
    for (size_t at = 4; at + 8 <= dataEnd; at += 8) {
        const uint8_t* d = reply + at;
        // The big-endian LBA plus 150 gives the FAD, so LBA 0 becomes FAD 150.
        const uint32_t fad = (uint32_t(d[4]) << 24 | uint32_t(d[5]) << 16 | uint32_t(d[6]) << 8 |
                              d[7]) + 150;
        const CdTocEntry entry = {uint8_t(d[1] << 4 | d[1] >> 4), uint8_t(fad >> 16),
                                  uint8_t(fad >> 8), uint8_t(fad)};
        // Track 0xAA is the lead-out and ends the scan. If no lead-out appears, leadOut stays all
        // 0xFF.
        if (d[2] == 0xAA) {
            leadOut = entry;
            return;
        }
        list.push_back(entry);
    }
}
