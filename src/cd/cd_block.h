// The CD block: the register window through which the guest gives commands (CR1-CR4, HIRQ)
// and reads replies, the TOC, subcode Q and sector data, over a host drive.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "cd/aspi.h"
#include "cd/cd_snapshot.h"
#include "host/access_size.h"
#include "host/variant.h"

class CCdDrive;
class CSh2;

// HIRQ bits, by the console's names.
struct CdHirq {
    enum : uint16_t {
        kCmok = 0x0001,  // command taken: the reply is in CR1-CR4
        kDrdy = 0x0002,  // data transfer ready
        kCsct = 0x0004,  // sector stored
        kBful = 0x0008,  // buffer full
        kPend = 0x0010,  // play ended
        kDchg = 0x0020,  // disc changed
        kEsel = 0x0040,  // selector set
        kEhst = 0x0080,  // host I/O ended
        kEcpy = 0x0100,  // copy or move ended
        kEfls = 0x0200,  // file system command ended
        kScdq = 0x0400,  // subcode Q renewed
        kMped = 0x0800,  // MPEG ended
        kMpcm = 0x1000,  // MPEG interrupt
        kMpst = 0x2000,  // MPEG status
        kAll = 0xFFFF,
    };
};

// The status byte: a code in bits 0-3 and flags above it.
struct CdStatus {
    enum : uint16_t {
        kBusy = 0x00,
        kPause = 0x01,
        kStandby = 0x02,
        kPlay = 0x03,
        kSeek = 0x04,
        kScan = 0x05,
        kOpen = 0x06,     // tray open
        kNoDisc = 0x07,
        kCodeMask = 0x0F,
        kPeriodic = 0x20,  // a periodic report, not a command's reply
    };
};

class CCdBlock {
public:
    // Offsets in the window (address AND 0xFFFFF).
    static constexpr uint32_t kHirq = 0x90008;
    static constexpr uint32_t kHirqMask = 0x9000C;
    static constexpr uint32_t kCr1 = 0x90018;
    static constexpr uint32_t kCr2 = 0x9001C;
    static constexpr uint32_t kCr3 = 0x90020;
    static constexpr uint32_t kCr4 = 0x90024;
    static constexpr uint32_t kDataPort = 0x98000;
    static constexpr uint32_t kSectorPort = 0x18000;

    static constexpr uint32_t kTocBytes = 408;
    static constexpr uint32_t kSubcodeQBytes = 10;
    static constexpr size_t kMaxSectorWords = 58800;
    // CR1 until the guest gives its first command.
    static constexpr uint16_t kCr1AtStart = 0x0043;

    // The full program's block builds and starts its drive on the configured host drive; the
    // earlier program's has none.
    explicit CCdBlock(Variant variant = Variant::V06);
    virtual ~CCdBlock();
    CCdBlock(const CCdBlock&) = delete;
    CCdBlock& operator=(const CCdBlock&) = delete;

    // Disc reports from the drive; false when refused (no command from the guest yet).
    bool cd_disc_inserted();
    bool cd_disc_removed();
    // The TOC buffer from the TOC the drive last read for the disc in it (no host call).
    void cd_refresh_toc();
    // The lead-out's FAD (0xFFFFFF before any TOC): a play stops there.
    uint32_t LeadOutFad() const;
    bool cd_seek_track(uint32_t track);

    CCdDrive* m_pDrive = nullptr;
    uint16_t m_nHIRQ = 0xFFFF;
    uint16_t m_nHIRQMask = 0xFFFF;
    uint16_t m_nCR1 = kCr1AtStart;
    uint16_t m_nCR2 = 0x4442;
    uint16_t m_nCR3 = 0x4C4F;
    uint16_t m_nCR4 = 0x434B;
    uint16_t m_nStatus = 0x26;
    uint32_t m_nPauseCount = 0;
    uint32_t m_nTocReadPos = 0;
    uint32_t m_nTransferWords = 0;
    uint8_t m_abToc[kTocBytes];
    std::vector<CdTocEntry> m_tocEntries;
    CdTocEntry m_abLeadOut = {0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t m_nFlags = 0xFFFFFFFF;
    uint32_t m_nCtrlAdr = 0xFFFFFFFF;
    uint32_t m_nTrack = 0xFFFFFFFF;
    uint32_t m_nIndex = 0xFFFFFFFF;
    uint32_t m_nFad = 0xFFFFFFFF;
    uint32_t m_nEndFad = 0xFF;
    // Whether m_nEndFad ends the current play; without it the play has no end.
    bool m_bHasEndFad = false;
    uint16_t m_nSectorLength = 2048;
    int32_t m_nDataPortMode = -1;
    int32_t m_nSectorPortMode = -1;
    uint8_t m_bPlaying = 0;
    uint8_t m_bSectorReady = 0;
    uint8_t m_bDiscChanged = 1;
    uint8_t m_bSubcodeReady = 1;
    uint8_t m_abSubcodeQ[kSubcodeQBytes] = {};
    uint32_t m_nSubcodeReadPos = 0;
    std::deque<uint32_t> m_sectorWords;
    // Guards every field above between the emulation, drive and GUI threads; nobody holds it
    // across a host drive call (the drive thread makes them all). Recursive: the disc reports
    // run cd_refresh_toc and cd_seek_track, which take it as well.
    std::recursive_mutex m_lock;
    uint8_t m_bLog = 1;
    const bool m_bEarly;

private:
    // The drive's owner: a drive thread still inside a host call at Power Off keeps the drive
    // alive until that call returns, and never touches the block again.
    std::shared_ptr<CCdDrive> m_driveOwner;
};

uint32_t cd_read_register(CCdBlock* cd, CSh2* accessor, uint32_t offset, AccessSize size);
void cd_write_register(CCdBlock* cd, CSh2* accessor, uint32_t offset, uint32_t value,
                       AccessSize size);
// One poll: HIRQ upkeep, end of play, pause timer, and the command in CR1 when one is pending.
void cd_process_command(CCdBlock* cd);

// The CD block window's Get and Set: both take the block's lock.
