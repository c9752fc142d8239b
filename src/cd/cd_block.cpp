/*
 * Emulates the CD block's register window. The guest writes a command into CR1-CR4, and each poll
 * does HIRQ upkeep, ends plays and ages pauses. Then, while CMOK is clear, the poll looks CR1's
 * high byte up in kCommands and runs the handler, which writes the reply into CR1-CR4 and raises
 * CMOK. Register reads stream the TOC, subcode Q and sector buffers through two ports. Every entry
 * point takes the recursive lock shared with the drive thread, and the early variant answers a few
 * commands from a fixed table.
 */
#include "cd/cd_block.h"

#include <cstring>
#include <iterator>

#include "cd/cd_drive.h"
#include "host/host.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using H = CdHirq;
using S = CdStatus;

// The bits each poll clears before it copies the three flags.
constexpr uint16_t kHirqMomentary =
    H::kDrdy | H::kBful | H::kPend | H::kMpcm | H::kMpst | 0xC000;  // and the two unused bits

uint16_t Lo16(uint32_t v) { return uint16_t(v & 0xFFFF); }
// Skips the control/ADR byte and joins the three FAD bytes high first, so {0x41, 0x00, 0x02, 0x96}
// gives 0x000296.
uint32_t EntryFad(const CdTocEntry& e) { return uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3]; }

// The reply most commands give: status, flags and the position record.
void StatusReport(CCdBlock& cd) {
    // Example: status 0x01, flags 0, control/ADR 0x41, track 1, index 1 and FAD 0x000296 give
    // CR1-CR4 of 0x0100, 0x4101, 0x0100 and 0x0296.
    cd.m_nCR1 = Lo16(uint32_t(cd.m_nStatus) << 8 | (cd.m_nFlags & 0xFF));
    cd.m_nCR2 = Lo16((cd.m_nCtrlAdr & 0xFF) << 8 | (cd.m_nTrack & 0xFF));
    cd.m_nCR3 = Lo16((cd.m_nIndex & 0xFF) << 8 | ((cd.m_nFad >> 16) & 0xFF));
    cd.m_nCR4 = Lo16(cd.m_nFad);
}

void Reply(CCdBlock& cd, uint16_t hirq, uint16_t cr1, uint16_t cr2, uint16_t cr3, uint16_t cr4) {
    cd.m_nHIRQ |= hirq;
    cd.m_nCR1 = cr1;
    cd.m_nCR2 = cr2;
    cd.m_nCR3 = cr3;
    cd.m_nCR4 = cr4;
}

uint16_t StatusHigh(const CCdBlock& cd) { return Lo16(uint32_t(cd.m_nStatus) << 8); }
uint16_t StatusCode(const CCdBlock& cd) { return cd.m_nStatus & S::kCodeMask; }

void SetBit(uint16_t& reg, uint16_t mask, bool on) { reg = on ? reg | mask : reg & ~mask; }

// Poll steps 1 and 2: clear the momentary bits, copy the three flag bytes.
void HirqUpkeep(CCdBlock& cd) {
    // DRDY, PEND and the other momentary bits a handler raises therefore last only until the next
    // poll. CSCT, DCHG and SCDQ instead follow the three flag bytes, so clearing a flag drops its
    // bit here.
    cd.m_nHIRQ &= uint16_t(~kHirqMomentary);
    SetBit(cd.m_nHIRQ, H::kCsct, cd.m_bSectorReady != 0);
    SetBit(cd.m_nHIRQ, H::kDchg, cd.m_bDiscChanged != 0);
    SetBit(cd.m_nHIRQ, H::kScdq, cd.m_bSubcodeReady != 0);
}

void ReportWithHirq(CCdBlock& cd, uint16_t hirq) {
    cd.m_nHIRQ |= hirq;
    StatusReport(cd);
}

void cd_get_status(CCdBlock& cd) {
    cd.m_nStatus &= S::kCodeMask;
    ReportWithHirq(cd, H::kCmok | H::kPend);
}

void cd_get_hardware_info(CCdBlock& cd) {
    // The disc change the drive thread's latest look found is reported first (a disc in the
    // drive at Power On answers 0x2100); the thread is asked to look again, and the reply does
    // not wait for it.
    if (cd.m_pDrive != nullptr) {
        cd.m_pDrive->ReportDiscChange(cd);
        cd.m_pDrive->RequestMediaCheck();
    }
    Reply(cd, H::kCmok, StatusHigh(cd), 0x0001, 0x0000, 0x0400);
}

void cd_get_toc(CCdBlock& cd) {
    // Taken before the status turns to Pause, so the reply shows the state the command found.
    const uint16_t cr1 = StatusHigh(cd);
    cd.cd_refresh_toc();
    // A TOC that failed to read is read again by the drive thread, for the next GetToc.
    if (cd.m_tocEntries.empty() && cd.m_pDrive != nullptr) cd.m_pDrive->RequestMediaCheck();
    // The data port now streams m_abToc from byte 0. CR2 0x00CC is 204 words, the 408 bytes that
    // ReadDataPort hands out two at a time.
    cd.m_nDataPortMode = 0;
    cd.m_nTocReadPos = 0;
    cd.m_nStatus = S::kPause;
    Reply(cd, H::kCmok | H::kDrdy, cr1, 0x00CC, 0x0000, 0x0000);
}

void cd_get_session_info(CCdBlock& cd) {
    uint16_t cr3 = 0xFFFF, cr4 = 0xFFFF;
    // Session 0 answers with the lead-out's four bytes and session 1 with fixed words. Any other
    // number leaves 0xFFFF in CR3 and CR4.
    switch (cd.m_nCR1 & 0xFF) {
    case 0:
        cr3 = Lo16(uint32_t(cd.m_abLeadOut[0]) << 8 | cd.m_abLeadOut[1]);
        cr4 = Lo16(uint32_t(cd.m_abLeadOut[2]) << 8 | cd.m_abLeadOut[3]);
        break;
    case 1:
        cr3 = 0x0100;
        cr4 = 0x0000;
        break;
    }
    cd.m_nStatus = S::kPause;
    Reply(cd, H::kCmok, S::kPause << 8, 0x0000, cr3, cr4);
}

void cd_init_system(CCdBlock& cd) {
    const uint16_t code = StatusCode(cd);
    // With the tray open or no disc, the flags and status stay as they are. Otherwise the block
    // pauses with subcode ready and disc change cleared. HirqUpkeep runs again so this reply's
    // HIRQ already shows the new flags.
    if (code != S::kOpen && code != S::kNoDisc) {
        cd.m_bSectorReady = 0;
        cd.m_nStatus = S::kPause;
        cd.m_bDiscChanged = 0;
        cd.m_bSubcodeReady = 1;
        cd.m_bPlaying = 1;
    }
    HirqUpkeep(cd);
    std::memset(cd.m_abSubcodeQ, 0, sizeof cd.m_abSubcodeQ);
    cd.m_sectorWords.clear();
    ReportWithHirq(cd, H::kCmok | H::kEsel);
}

void cd_end_data_transfer(CCdBlock& cd) {
    cd.m_nHIRQ = uint16_t((cd.m_nHIRQ & ~H::kDrdy) | H::kCmok);
    // m_nTransferWords counts data port reads since the previous EndDataTransfer, for example 204
    // after a whole TOC. With none, CR1's low byte and CR2 read as all ones.
    if (cd.m_nTransferWords == 0) {
        Reply(cd, 0, StatusHigh(cd) | 0x00FF, 0xFFFF, 0x0000, 0x0000);
    } else {
        Reply(cd, 0, StatusHigh(cd), Lo16(cd.m_nTransferWords), 0x0000, 0x0000);
    }
    cd.m_nTransferWords = 0;
}

void cd_play_disk(CCdBlock& cd) {
    cd.m_bPlaying = 1;
    // CR3's low byte picks the mode. 0x00 plays from the current track to the disc's end, with an
    // end FAD of all ones. 0x80 takes a FAD range without asking the host drive. Any other value
    // asks the drive to play from the current track to the next and leaves the end FAD as it was.
    switch (cd.m_nCR3 & 0xFF) {
    case 0x00:
        if (cd.m_pDrive != nullptr) cd.m_pDrive->PlayAudio(cd.m_nTrack, 0);
        cd.m_nEndFad = 0xFFFFFFFF;
        cd.m_bHasEndFad = true;
        break;
    case 0x80:
        // FAD bits 16-19 come from CR1's low nibble, the rest from CR2, and CR4 is the length: CR2
        // 0x0296 with CR4 0x0100 runs from 0x296 to 0x396.
        cd.m_nFad = uint32_t(cd.m_nCR1 & 0x000F) << 16 | cd.m_nCR2;
        cd.m_nEndFad = cd.m_nFad + cd.m_nCR4;
        cd.m_bHasEndFad = true;
        break;
    default:
        if (cd.m_nTrack != 0xFF && cd.m_pDrive != nullptr) {
            cd.m_pDrive->PlayAudio(cd.m_nTrack, cd.m_nTrack + 1);
        }
        break;
    }
    cd.m_nFlags = 0x80;
    cd.m_nStatus = S::kPlay;
    cd.m_bSubcodeReady = 1;
    StatusReport(cd);
    cd.m_nHIRQ |= H::kCmok;
    cd.m_nCR1 = S::kPlay << 8 | 0x80;
}

void cd_disk_seek(CCdBlock& cd) {
    // CR2's high byte is the track. Track 0 clears the position to all ones and reports Pause. A
    // track the TOC holds moves to its start and sets Seek, though CR1 reads Busy.
    const uint32_t track = cd.m_nCR2 >> 8;
    if (track == 0x00) {
        cd.m_nFlags = cd.m_nCtrlAdr = cd.m_nTrack = cd.m_nIndex = cd.m_nFad = 0xFFFFFFFF;
        cd.m_nStatus = S::kPause;
        Reply(cd, 0, S::kPause << 8 | 0xFF, 0xFFFF, 0xFFFF, 0xFFFF);
    } else if (track != 0xFF && track <= cd.m_tocEntries.size()) {
        cd.cd_seek_track(track);
        cd.m_nStatus = S::kSeek;
        StatusReport(cd);
        cd.m_nCR1 = S::kBusy << 8;
    }
    // 0xFF, and any track the disc does not hold, keeps the position and the CR words.
    cd.m_nHIRQ |= H::kCmok | H::kPend;
    cd.m_bPlaying = 0;
    // An end FAD of 0 that counts ends any play: the next poll's end check fires, raising PEND and
    // settling in Pause.
    cd.m_nEndFad = 0;
    cd.m_bHasEndFad = true;
}

void cd_get_current_subcode_q(CCdBlock& cd) {
    // Track 0 and the all-ones track fail this test and keep the previous Q bytes. Otherwise, a
    // track starting at 0x296 with the FAD at 0x300 gives a relative FAD of 0x6A.
    if (cd.m_nTrack >= 1 && cd.m_nTrack <= cd.m_tocEntries.size()) {
        const CdTocEntry& e = cd.m_tocEntries[cd.m_nTrack - 1];
        const uint32_t relative = cd.m_nFad - EntryFad(e);
        const uint8_t q[CCdBlock::kSubcodeQBytes] = {
            e[0],
            uint8_t(cd.m_nTrack),
            uint8_t(cd.m_nIndex),
            uint8_t(relative >> 16),
            uint8_t(relative >> 8),
            uint8_t(relative),
            0,
            uint8_t(cd.m_nFad >> 16),
            uint8_t(cd.m_nFad >> 8),
            uint8_t(cd.m_nFad)};
        std::memcpy(cd.m_abSubcodeQ, q, sizeof q);
    }
    // CR2 0x0005 is the five words that the data port then streams from m_abSubcodeQ.
    Reply(cd, H::kCmok | H::kDrdy, StatusHigh(cd), 0x0005, 0x0000, 0x0000);
    cd.m_nSubcodeReadPos = 0;
    cd.m_bSubcodeReady = 0;
    cd.m_nDataPortMode = 1;
}

void cd_acknowledge_selector_setting(CCdBlock& cd) { ReportWithHirq(cd, H::kCmok | H::kEsel); }

void cd_reset_selector(CCdBlock& cd) {
    cd.m_bDiscChanged = 0;
    ReportWithHirq(cd, H::kCmok | H::kEsel);
}

void cd_get_cd_block_size(CCdBlock& cd) {
    Reply(cd, H::kCmok | H::kEsel, StatusHigh(cd), 0x0000, 0x1800, 0x00C8);
}

void cd_get_sector_number(CCdBlock& cd) {
    // Counts whole sectors only: at 2048 bytes a sector is 512 words, so 1100 buffered words
    // report 2.
    const size_t sectors = cd.m_sectorWords.size() / (cd.m_nSectorLength / 4u);
    Reply(cd, H::kCmok | H::kEsel, StatusHigh(cd), 0x0000, 0x0000, Lo16(uint32_t(sectors)));
}

void cd_set_sector_length(CCdBlock& cd) {
    const uint32_t code = cd.m_nCR1 & 0xFF;
    // A code outside the table keeps the block's length, yet still goes to the drive, which also
    // leaves its size unchanged for such codes.
    if (const uint32_t length = cd_sector_length_of_code(code)) {
        cd.m_nSectorLength = uint16_t(length);
    }
    if (cd.m_pDrive != nullptr) cd.m_pDrive->m_aspi.SetSectorSize(code);
    ReportWithHirq(cd, H::kCmok | H::kEsel);
}

void cd_get_then_delete_sector_data(CCdBlock& cd) {
    cd.m_nSectorPortMode = 2;
    ReportWithHirq(cd, H::kCmok | H::kDrdy);
}

void cd_get_copy_error(CCdBlock& cd) { Reply(cd, H::kCmok | H::kEcpy, StatusHigh(cd), 0, 0, 0); }

void cd_abort_file(CCdBlock& cd) {
    cd.m_bSubcodeReady = 1;
    ReportWithHirq(cd, H::kCmok | H::kEfls);
}

// A row with a null handler gets no reply. CMOK stays clear, so the same command is looked up, and
// logged, again at every poll.
struct Command {
    uint8_t code;
    CLogFormat log;              // null: taken without a log line
    void (*handler)(CCdBlock&);  // null: not answered
};

// Command 0x20 is looked up by CR2 (0 or 1) in its own rows below.
constexpr Command kCommands[] = {
    {0x00, nullptr, cd_get_status},
    {0x01, "CD : GetHardwareInfo\r\n ", cd_get_hardware_info},
    {0x02, "CD : GetToc\r\n", cd_get_toc},
    {0x03, "CD : GetSessionInfo No %02X\r\n", cd_get_session_info},
    {0x04, "CD : InitSystem flg %02X\r\n", cd_init_system},
    {0x05, "CD : OpenCDTray\r\n", nullptr},
    {0x06, nullptr, cd_end_data_transfer},
    {0x10, "CD : PlayDisk\r\n", cd_play_disk},
    {0x11, "CD : DiskSeek\r\n", cd_disk_seek},
    {0x12, "CD : CDScan\r\n", nullptr},
    {0x30, "CD : SetCDDeviceConnection\r\n", cd_acknowledge_selector_setting},
    {0x31, "CD : GetCDDeviceConnection\r\n", nullptr},
    {0x32, "CD : GetLastBufferDestination\r\n", nullptr},
    {0x40, "CD : SetFilterRange\r\n", nullptr},
    {0x41, "CD : GetFilterRange\r\n", nullptr},
    {0x42, "CD : SetFilterSubheaderConditions\r\n", cd_acknowledge_selector_setting},
    {0x43, "CD : GetFilterSubheaderConditions\r\n", nullptr},
    {0x44, "CD : SetFilterMode\r\n", cd_acknowledge_selector_setting},
    {0x45, "CD : GetFilterMode\r\n", nullptr},
    {0x46, "CD : SetFilterConnection\r\n", cd_acknowledge_selector_setting},
    {0x47, "CD : GetFilterConnection\r\n", nullptr},
    {0x48, "CD : ResetSelector\r\n", cd_reset_selector},
    {0x50, "CD : GetCDBlockSize\r\n", cd_get_cd_block_size},
    {0x51, nullptr, cd_get_sector_number},
    {0x52, "CD : CalculateActualSize\r\n", nullptr},
    {0x53, "CD : GetActualBlockSize\r\n", nullptr},
    {0x54, "CD : GetSectorInfo\r\n", nullptr},
    {0x55, "CD : ExecuteFADsearch\r\n", nullptr},
    {0x56, "CD : GetFADsearchRes\r\n", nullptr},
    {0x60, "CD : SetSectorLength\r\n", cd_set_sector_length},
    {0x61, "CD : GetSectorData\r\n", nullptr},
    {0x62, "CD : DeleteSectorData\r\n", nullptr},
    {0x63, "CD : GetThenDeleteSectorData\r\n", cd_get_then_delete_sector_data},
    {0x65, "CD : CopySectorData\r\n", nullptr},
    {0x66, "CD : MoveSectorData\r\n", nullptr},
    {0x67, "CD : GetCopyError\r\n", cd_get_copy_error},
    {0x70, "CD : ChangeDirectory\r\n", nullptr},
    {0x71, "CD : ReadDirectory\r\n", nullptr},
    {0x72, "CD : GetFileSystemScope\r\n", nullptr},
    {0x73, "CD : GetFileInfo\r\n", nullptr},
    {0x74, "CD : ReadFile\r\n", nullptr},
    {0x75, "CD : AbortFile\r\n", cd_abort_file},
};
// For command 0x20, CR2 0 answers subcode Q and 1 is only logged. Any other value falls to
// kUnknown, which neither logs nor answers.
constexpr Command kSubCodeQ = {0x20, nullptr, cd_get_current_subcode_q};
constexpr Command kSubCodeRw = {0x20, "CD : GetCurrentSubCodeRW\r\n", nullptr};
constexpr Command kUnknown = {0xFF, nullptr, nullptr};

const Command& FindCommand(uint8_t code, uint16_t cr2) {
    if (code == 0x20) return cr2 == 0 ? kSubCodeQ : cr2 == 1 ? kSubCodeRw : kUnknown;
    for (const Command& c : kCommands) {
        if (c.code == code) return c;
    }
    return kUnknown;
}

// The earlier program: a fixed reply for each command it answers (the status byte is always the
// periodic report of an open tray).
struct FixedReply {
    uint8_t code;
    uint16_t hirq;
    uint16_t cr1, cr2, cr3, cr4;
};
constexpr uint16_t kEarlyStatus = (S::kPeriodic | S::kOpen) << 8;
constexpr FixedReply kEarlyReplies[] = {
    {0x00, H::kCmok, kEarlyStatus | 0xFF, 0xFFFF, 0xFFFF, 0xFFFF},            // GetStatus
    {0x01, H::kCmok, kEarlyStatus, 0x0001, 0x0000, 0x0400},                   // GetHardwareInfo
    {0x04, H::kCmok | H::kEsel, kEarlyStatus | 0xFF, 0xFFFF, 0xFFFF, 0xFFFF}, // InitSystem
    {0x06, H::kCmok, kEarlyStatus, 0x0000, 0x0000, 0x0000},  // EndDataTransfer (also clears DRDY)
    {0x48, H::kCmok | H::kEsel, kEarlyStatus | 0xFF, 0xFFFF, 0xFFFF, 0xFFFF}, // ResetSelector
    {0x60, H::kCmok | H::kEsel, kEarlyStatus | 0xFF, 0xFFFF, 0xFFFF, 0xFFFF}, // SetSectorLength
    {0x67, H::kCmok | H::kEcpy, kEarlyStatus, 0x0000, 0x0000, 0x0000},        // GetCopyError
    {0x75, H::kCmok | H::kEfls, kEarlyStatus | 0xFF, 0xFFFF, 0xFFFF, 0xFFFF}, // AbortFile
};

void EarlyPoll(CCdBlock& cd) {
    // SCDQ is raised at every poll. A command is answered only while CMOK is clear and only if its
    // code has a row, so other commands stay pending with their words untouched.
    cd.m_nHIRQ |= H::kScdq;
    if (cd.m_nHIRQ & H::kCmok) return;
    const uint8_t code = uint8_t(cd.m_nCR1 >> 8);
    for (const FixedReply& r : kEarlyReplies) {
        if (r.code != code) continue;
        if (code == 0x06) cd.m_nHIRQ &= uint16_t(~H::kDrdy);
        Reply(cd, r.hirq, r.cr1, r.cr2, r.cr3, r.cr4);
        return;
    }
}

// Reads at a register's offset plus 2 fall back one step to that register, so a read at 0x9001A
// returns CR1. Writes there match nothing.
uint16_t* Register(CCdBlock& cd, uint32_t offset, bool read) {
    switch (offset) {
    case CCdBlock::kHirq: return &cd.m_nHIRQ;
    case CCdBlock::kHirqMask: return &cd.m_nHIRQMask;
    case CCdBlock::kCr1: return &cd.m_nCR1;
    case CCdBlock::kCr2: return &cd.m_nCR2;
    case CCdBlock::kCr3: return &cd.m_nCR3;
    case CCdBlock::kCr4: return &cd.m_nCR4;
    }
    // Reads also answer at the odd word of each register's long slot.
    if (read && (offset & 2) != 0) return Register(cd, offset - 2, false);
    return nullptr;
}

// The next word of the TOC or subcode Q buffer on the data port.
uint32_t ReadDataPort(CCdBlock& cd) {
    // Words are big-endian byte pairs, so TOC bytes 0x41 0x00 read as 0x4100. After the last pair
    // (TOC bytes 406-407, Q bytes 8-9) the mode drops to -1, and later reads log and return all
    // ones.
    if (cd.m_nDataPortMode == 0) {
        const uint32_t pos = cd.m_nTocReadPos;
        const uint32_t word = uint32_t(cd.m_abToc[pos]) << 8 | cd.m_abToc[pos + 1];
        cd.m_nTocReadPos = pos + 2;
        ++cd.m_nTransferWords;
        if (cd.m_nTocReadPos >= CCdBlock::kTocBytes) {
            cd.m_nTocReadPos = 0;
            cd.m_nDataPortMode = -1;
        }
        return word;
    }
    if (cd.m_nDataPortMode == 1) {
        const uint32_t pos = cd.m_nSubcodeReadPos;
        const uint32_t word = uint32_t(cd.m_abSubcodeQ[pos]) << 8 | cd.m_abSubcodeQ[pos + 1];
        cd.m_nSubcodeReadPos = pos + 2;
        ++cd.m_nTransferWords;
        if (cd.m_nSubcodeReadPos >= CCdBlock::kSubcodeQBytes) {
            cd.m_nSubcodeReadPos = 0;
            cd.m_nDataPortMode = -1;
            cd.m_bSubcodeReady = 0;
        }
        return word;
    }
    LogPrintf("CD : Data Buffer Reading\r\n");
    return 0xFFFFFFFF;
}

uint32_t ReadSectorPort(CCdBlock& cd) {
    // Taking the last word clears m_bSectorReady, so CSCT drops at the next poll. An empty buffer
    // or any other mode logs and gives 0.
    if (cd.m_nSectorPortMode == 2 && !cd.m_sectorWords.empty()) {
        const uint32_t word = cd.m_sectorWords.front();
        cd.m_sectorWords.pop_front();
        if (cd.m_sectorWords.empty()) cd.m_bSectorReady = 0;
        return word;
    }
    LogPrintf("CD : Invaild Buffer Reading\r\n");
    if (cd.m_nSectorPortMode == 2) cd.m_bSectorReady = 0;
    return 0;
}

}  // namespace

CCdBlock::CCdBlock(Variant variant) : m_bEarly(variant == Variant::V03) {
    // The TOC buffer starts as all 0xFF. The early variant turns logging off and leaves m_pDrive
    // null.
    std::memset(m_abToc, 0xFF, sizeof m_abToc);
    if (m_bEarly) {
        m_bLog = 0;
        return;
    }
    m_driveOwner = std::make_shared<CCdDrive>();
    m_pDrive = m_driveOwner.get();
    m_pDrive->Start(this);  // the thread may run from here on: every field is set already
}

CCdBlock::~CCdBlock() {
    if (m_pDrive != nullptr) m_pDrive->Stop();
    m_pDrive = nullptr;
    m_driveOwner.reset();
}

bool CCdBlock::cd_disc_inserted() {
    Lock lock(m_lock);
    // Refused while CR1 keeps its power-on value, that is, before the guest's first command.
    // Seeking track 1 does nothing on an empty TOC, and with m_bDiscChanged cleared the next
    // poll's upkeep drops DCHG again.
    if (m_nCR1 == kCr1AtStart) return false;
    m_nHIRQ |= H::kDchg;
    m_nStatus = S::kPeriodic | S::kPause;
    m_bDiscChanged = 0;
    cd_refresh_toc();
    cd_seek_track(1);
    // A pending command keeps its words for its own answer.
    if (m_nHIRQ & H::kCmok) StatusReport(*this);
    return true;
}

bool CCdBlock::cd_disc_removed() {
    // Never refused, unlike insertion. The TOC entries stay as they were until the next refresh.
    Lock lock(m_lock);
    m_nHIRQ |= H::kDchg;
    m_nFlags = m_nCtrlAdr = m_nTrack = m_nIndex = 0xFFFF;
    m_nStatus = S::kPeriodic | S::kNoDisc;
    m_nFad = 0xFFFFFFFF;
    return true;
}

void CCdBlock::cd_refresh_toc() {
    Lock lock(m_lock);
    // Entries fill 4 bytes each at 4*i for the first 99, and the rest stay 0xFF. Bytes 396-407
    // hold a tail: the first entry's control/ADR, fixed bytes, the count of entries with
    // control/ADR 0x41 or 0x01 (tail byte 5, for example 3 for three such tracks) and the
    // lead-out. With no drive, the lead-out keeps its bytes.
    m_tocEntries.clear();
    std::memset(m_abToc, 0xFF, sizeof m_abToc);
    if (m_pDrive != nullptr) m_pDrive->LastToc(m_tocEntries, m_abLeadOut);
    uint32_t tracks = 0;
    for (size_t i = 0; i < m_tocEntries.size(); ++i) {
        if (i < 99) std::memcpy(m_abToc + 4 * i, m_tocEntries[i].data(), 4);
        if (m_tocEntries[i][0] == 0x41 || m_tocEntries[i][0] == 0x01) ++tracks;
    }
    const uint8_t tail[12] = {m_abToc[0], 0x01, 0x00, 0x00, 0x01, uint8_t(tracks), 0x00, 0x00,
                              m_abLeadOut[0], m_abLeadOut[1], m_abLeadOut[2], m_abLeadOut[3]};
    std::memcpy(m_abToc + 396, tail, sizeof tail);
}

uint32_t CCdBlock::LeadOutFad() const { return EntryFad(m_abLeadOut); }

bool CCdBlock::cd_seek_track(uint32_t track) {
    Lock lock(m_lock);
    // Tracks are 1-based. Track 0, or one beyond the TOC, returns false and leaves the position.
    if (track == 0 || m_tocEntries.size() < track) return false;
    const CdTocEntry& e = m_tocEntries[track - 1];
    m_nFlags = 0;
    m_nCtrlAdr = e[0];
    m_nTrack = track;
    m_nIndex = 1;
    m_nFad = EntryFad(e);
    return true;
}

uint32_t cd_read_register(CCdBlock* cd, CSh2*, uint32_t offset, AccessSize size) {
    Lock lock(cd->m_lock);
    uint32_t value = 0;
    // The early variant answers 0 for every offset other than the registers. Byte reads shift the
    // value right by 8, so HIRQ 0x0401 reads as 0x04. The data port's all-ones end marker is the
    // exception and comes back whole.
    if (const uint16_t* reg = Register(*cd, offset, true)) {
        value = *reg;
    } else if (cd->m_bEarly) {
        return 0;
    } else if (offset == CCdBlock::kDataPort) {
        value = ReadDataPort(*cd);
        if (value == 0xFFFFFFFF) return value;
    } else if (offset == CCdBlock::kSectorPort) {
        value = ReadSectorPort(*cd);
    } else {
        LogPrintf("CD : UNKNOWN Reading %X \r\n", offset);
        return 0;
    }
    return size == ACCESS_BYTE ? value >> 8 : value;
}

void cd_write_register(CCdBlock* cd, CSh2*, uint32_t offset, uint32_t value, AccessSize) {
    Lock lock(cd->m_lock);
    // Only the six registers take writes, cut to 16 bits. Anything else, odd words and ports
    // included, is dropped, with a log line outside the early variant.
    if (uint16_t* reg = Register(*cd, offset, false)) {
        *reg = Lo16(value);
    } else if (!cd->m_bEarly) {
        LogPrintf("CD : UNKNOWN wrining %X \r\n", offset);
    }
}

void cd_process_command(CCdBlock* cd) {
    Lock lock(cd->m_lock);
    CCdBlock& c = *cd;
    if (c.m_bEarly) {
        EarlyPoll(c);
        return;
    }
    // Upkeep comes first, so the PEND that the end check below sets survives this poll.
    HirqUpkeep(c);
    // A play ends at its end FAD, and any play at the lead-out.
    if ((c.m_bHasEndFad && c.m_nEndFad <= c.m_nFad) ||
        (StatusCode(c) == S::kPlay && c.m_nFad >= c.LeadOutFad())) {
        c.m_nHIRQ |= H::kPend;
        c.m_bPlaying = 0;
        c.m_nStatus = S::kPause;
        c.m_nFlags = 0;
        c.m_nEndFad = 0xFF;
        c.m_bHasEndFad = false;
    }
    if (StatusCode(c) == S::kPause) {
        // The tenth poll in a row in Pause turns the status to Standby, and any other state
        // restarts the count.
        if (++c.m_nPauseCount >= 10) {
            c.m_nStatus = S::kStandby;
            c.m_nPauseCount = 0;
        }
    } else {
        c.m_nPauseCount = 0;
    }
    if (c.m_nHIRQ & H::kCmok) {
        // While a reply waits, CR1's top nibble becomes the periodic flag and the code in bits
        // 8-11 stays, so 0x0100 becomes 0x2100. The power-on value is kept, since cd_disc_inserted
        // tests it.
        if (c.m_nCR1 != CCdBlock::kCr1AtStart) {
            c.m_nCR1 = uint16_t((c.m_nCR1 & 0x0FFF) | S::kPeriodic << 8);
        }
        return;
    }
    const Command& command = FindCommand(uint8_t(c.m_nCR1 >> 8), c.m_nCR2);
    if (c.m_bLog) LogLine(command.log, c.m_nCR1 & 0xFFu);
    if (command.handler != nullptr) command.handler(c);
}

CdBlockSnapshot cd_take_snapshot(CCdBlock* cd) {
    Lock lock(cd->m_lock);
    // Copied under the lock, so the six words all come from one moment.
    return CdBlockSnapshot{cd->m_nHIRQ, cd->m_nHIRQMask, cd->m_nCR1,
                           cd->m_nCR2, cd->m_nCR3,      cd->m_nCR4};
}

void cd_set_hirq(CCdBlock* cd, uint16_t value) {
    Lock lock(cd->m_lock);
    // Replaces HIRQ whole, where the reply helpers only OR bits in.
    cd->m_nHIRQ = value;
}
