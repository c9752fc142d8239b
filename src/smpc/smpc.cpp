/*
 * Emulates the SMPC's register file and command processing. Bus accesses go through
 * smpc_read_register and smpc_write_register, which keep 16-bit values in m_regs, indexed by the
 * low 16 bits of the offset, and may log them. smpc_process_command later reads COMREG, finds the
 * code's row in kCommands and runs its action; for commands other than INTBACK it then sets OREG31
 * and clears SF as the row's result says. INTBACK asked for both blocks sends the status block
 * first and the peripheral block on a later call. The battery-backed bytes are mirrored in
 * m_abSmem and kept in a file, which is read at construction and written by SETSMEM.
 */
#include "smpc/smpc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "machine/saturn.h"
#include "platform/host_file.h"
#include "scu/scu.h"
#include "sh2/sh2.h"
#include "sound/mc68k.h"

namespace {

constexpr uint16_t kIntbackCommand = 0x10;
// The bytes a newly created memory file gets, and what m_abSmem holds whenever the file cannot be
// read.
constexpr uint8_t kNewSmem[4] = {0x00, 0x00, 0x00, 0x05};

// What a command does besides its log lines.
enum class Action { kNone, kSlaveOn, kSlaveOff, kSoundOn, kSoundOff, kSetTime, kSetSmem, kIntback };
// How a finished command leaves OREG31.
enum class Result { kKeep, kCode, kResetEnable, kResetDisable };

// One row per command code; kCommands is indexed by the code itself, so row 0x10 is INTBACK.
struct Command {
    const char* name;  // null: the code is no command and is ignored
    const char* writeLine;
    CLogFormat processLine;  // SSHON/SSHOFF show the master's PC
    Action action;
    Result result;
};

// Empty rows ({}) have a null name, which FindCommand treats as no command. writeLine is logged
// when the code is written to COMREG, processLine when the command is processed.
constexpr Command kCommands[] = {
    /*0x00*/ {"MSHON", "SMPC : Recieved Master SH-2 On\r\n", nullptr, Action::kNone, Result::kCode},
    /*0x01*/ {},
    /*0x02*/ {"SSHON", "SMPC : Recieved Slave SH-2 On\r\n",
              "SMPC : Recieved Slave SH-2 On (PC=%08X)\r\n", Action::kSlaveOn, Result::kCode},
    /*0x03*/ {"SSHOFF", "SMPC : Recieved Slave SH-2 Off\r\n",
              "SMPC : Recieved Slave SH-2 Off(PC=%08X)\r\n", Action::kSlaveOff, Result::kCode},
    /*0x04*/ {},
    /*0x05*/ {},
    /*0x06*/ {"SNDON", "SMPC : Recieved Sound On\r\n", "SMPC : Recieved Sound On\r\n",
              Action::kSoundOn, Result::kCode},
    /*0x07*/ {"SNDOFF", "SMPC : Recieved Sound Off\r\n", "SMPC : Recieved Sound Off\r\n",
              Action::kSoundOff, Result::kCode},
    /*0x08*/ {"CDON", "SMPC : Recieved CD On\r\n", "SMPC : Recieved CD On\r\n", Action::kNone,
              Result::kKeep},
    /*0x09*/ {"CDOFF", "SMPC : Recieved CD Off\r\n", "SMPC : Recieved CD Off\r\n", Action::kNone,
              Result::kKeep},
    /*0x0A*/ {},
    /*0x0B*/ {},
    /*0x0C*/ {},
    /*0x0D*/ {"SYSRES", "SMPC : Recieved System Reset\r\n", nullptr, Action::kNone, Result::kKeep},
    /*0x0E*/ {"CKCHG352", "SMPC : Recieved Mode change to 352\r\n",
              "SMPC : Recieved Mode change to 352\r\n", Action::kNone, Result::kKeep},
    /*0x0F*/ {"CKCHG320", "SMPC : Recieved Mode change to 320\r\n",
              "SMPC : Recieved Mode change to 320\r\n", Action::kNone, Result::kKeep},
    /*0x10*/ {"INTBACK", "SMPC : Recieved Interupt Back \r\n", nullptr, Action::kIntback,
              Result::kKeep},
    /*0x11*/ {},
    /*0x12*/ {},
    /*0x13*/ {},
    /*0x14*/ {},
    /*0x15*/ {},
    /*0x16*/ {"SETTIME", "SMPC : Recieved Set Time\r\n", "SMPC : Recieved Set Time\r\n",
              Action::kSetTime, Result::kKeep},
    /*0x17*/ {"SETSMEM", "SMPC : Recieved Set Memoey\r\n", "SMPC : Recieved Set Memoey\r\n",
              Action::kSetSmem, Result::kCode},
    /*0x18*/ {"NMIREQ", "SMPC : Recieved NMIREQ \r\n", "SMPC : Recieved NMIREQ \r\n",
              Action::kNone, Result::kKeep},
    /*0x19*/ {"RESENAB", "SMPC : Recieved Reset Enable \r\n", "SMPC : Recieved Reset Enable \r\n",
              Action::kNone, Result::kResetEnable},
    /*0x1A*/ {"RESDISA", "SMPC : Recieved Reset Disable \r\n",
              "SMPC : Recieved Reset Disable \r\n", Action::kNone, Result::kResetDisable},
};
constexpr uint32_t kCommandCount = sizeof kCommands / sizeof kCommands[0];
// The assert ties the table to codes 0x00 through 0x1A, so a row added or dropped breaks the build
// instead of shifting every later code.
static_assert(kCommandCount == 0x1B);

// Code 0x01 is in range but its row is empty, so it gives null, as does any code from 0x1B up.
const Command* FindCommand(uint32_t code) {
    if (code >= kCommandCount || kCommands[code].name == nullptr) return nullptr;
    return &kCommands[code];
}

bool Logging(const CSmpc* s) { return s->m_bLog.load(std::memory_order_relaxed) != 0; }

// Falls back to 0 when no machine or master processor is attached, as for a CSmpc built with a
// null CSaturn.
uint32_t MasterPc(const CSmpc* s) {
    if (s->m_pSaturn != nullptr && s->m_pSaturn->m_pMasterSh2 != nullptr) {
        return s->m_pSaturn->m_pMasterSh2->PC;
    }
    return 0;
}

// An access made without a known processor logs the master's PC.
uint32_t AccessorPc(const CSmpc* s, const CSh2* accessor) {
    return accessor != nullptr ? accessor->PC : MasterPc(s);
}

constexpr const char* kOregNames[32] = {
    "OREG0",  "OREG1",  "OREG2",  "OREG3",  "OREG4",  "OREG5",  "OREG6",  "OREG7",
    "OREG8",  "OREG9",  "OREG10", "OREG11", "OREG12", "OREG13", "OREG14", "OREG15",
    "OREG16", "OREG17", "OREG18", "OREG19", "OREG20", "OREG21", "OREG22", "OREG23",
    "OREG24", "OREG25", "OREG26", "OREG27", "OREG28", "OREG29", "OREG30", "OREG31"};

// The name a read logs: IREGs, COMREG, OREGs, SR and SF; null for the rest.
const char* ReadName(uint32_t offset) {
    static const char* const kIregNames[] = {"IREG0", "IREG1", "IREG2", "IREG3",
                                             "IREG4", "IREG5", "IREG6"};
    // Only odd offsets carry names. Up to Ireg(6), offset >> 1 picks the name, so offset 5 logs as
    // IREG2.
    if ((offset & 1) == 0) return nullptr;
    if (offset <= CSmpc::Ireg(6)) return kIregNames[offset >> 1];
    if (offset == CSmpc::kComreg) return "COMREG";
    // OREG names use the distance from kOreg0 halved, so kOreg0 + 4 logs as OREG2.
    if (offset >= CSmpc::kOreg0 && offset <= CSmpc::Oreg(31)) {
        return kOregNames[(offset - CSmpc::kOreg0) >> 1];
    }
    if (offset == CSmpc::kSr) return "SR";
    if (offset == CSmpc::kSf) return "SF";
    return nullptr;
}

// The name a write logs: IREGs, COMREG, SR, SF and the port registers; null for the rest.
const char* WriteName(uint32_t offset) {
    // Writes in the OREG range get no name and log as Unknown, although reads of them are named.
    if (offset >= CSmpc::kOreg0 && offset <= CSmpc::Oreg(31)) return nullptr;
    // Every other name a read would log is reused; the port registers are added only for writes.
    if (const char* name = ReadName(offset)) return name;
    switch (offset) {
        case CSmpc::kPdr1: return "PDR1";
        case CSmpc::kPdr2: return "PDR2";
        case CSmpc::kDdr1: return "DDR1";
        case CSmpc::kDdr2: return "DDR2";
        case CSmpc::kIosel: return "IOSEL";
        case CSmpc::kExel: return "EXEL";
        default: return nullptr;
    }
}

// Callers pass only the named register constants.
uint16_t& Reg(CSmpc* s, uint32_t offset) { return s->m_regs[offset]; }

// Resetting m_wLastCommand as well as COMREG lets the next command be processed even when its code
// repeats the last one.
void EndIntback(CSmpc* s) {
    Reg(s, CSmpc::kComreg) = CSmpc::kNoCommand;
    s->m_wLastCommand = CSmpc::kNoCommand;
}

// Does nothing when no machine or SCU is attached.
void RaiseSmpcInterrupt(CSmpc* s) {
    if (s->m_pSaturn != nullptr && s->m_pSaturn->m_pScu != nullptr) {
        scu_request_smpc_interrupt(s->m_pSaturn->m_pScu.get());
    }
}

// The console's status block.
void smpc_intback_status(CSmpc* s) {
    uint16_t& oreg0 = Reg(s, CSmpc::Oreg(0));
    // Only bits 6 and 7 of OREG0 are rebuilt: bit 6 is always set, and bit 7 follows whether
    // SETTIME has been received.
    oreg0 = uint16_t((oreg0 & ~0xC0u) | 0x40u |
                     (s->m_bSetTime.load(std::memory_order_relaxed) ? 0x80u : 0u));
    // These eight bytes are fixed, so OREG1 to OREG8 read the same at every INTBACK.
    static constexpr uint16_t kClock[] = {0x19, 0x94, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00};
    for (uint32_t n = 0; n < 8; ++n) Reg(s, CSmpc::Oreg(1 + n)) = kClock[n];
    Reg(s, CSmpc::Oreg(9)) = uint16_t(s->m_nAreaCode.load(std::memory_order_relaxed));
    Reg(s, CSmpc::Oreg(10)) = 0x3F;
    Reg(s, CSmpc::Oreg(11)) = 0x42;
    // After SETSMEM marked the block changed, it is reloaded from the file first, so OREG12 to
    // OREG15 show what was written.
    if (s->m_bSmemChanged) smpc_read_smem(s);
    for (uint32_t n = 0; n < 4; ++n) Reg(s, CSmpc::Oreg(12 + n)) = s->m_abSmem[n];
    // OREG31 gets INTBACK's own code, 0x10.
    Reg(s, CSmpc::Oreg(31)) = 0x10;
    Reg(s, CSmpc::kSr) = 0x40;
}

// Pad 1 as a standard digital pad.
void smpc_intback_peripheral(CSmpc* s) {
    uint16_t word1 = 0x00FF;  // released, in case no display fills them
    uint16_t word2 = 0x00FF;
    ReadPadState(&word1, &word2);
    Reg(s, CSmpc::Oreg(0)) = 0xF1;
    Reg(s, CSmpc::Oreg(1)) = 0x02;
    Reg(s, CSmpc::Oreg(2)) = word1;
    Reg(s, CSmpc::Oreg(3)) = word2;
    Reg(s, CSmpc::Oreg(4)) = 0x02;
    Reg(s, CSmpc::Oreg(5)) = 0xFF;
    Reg(s, CSmpc::Oreg(6)) = 0xFF;
    Reg(s, CSmpc::kSr) = 0xC0;
    // SF is cleared here, so the peripheral block ends the busy state both on the direct path and
    // on the continued one.
    Reg(s, CSmpc::kSf) = 0;
}

void smpc_intback(CSmpc* s) {
    // A call made after the status half has gone out delivers only the peripheral block.
    if (s->m_nIntbackState == CSmpc::kIntbackPeripheralDue) {
        smpc_intback_peripheral(s);
        RaiseSmpcInterrupt(s);
        return;
    }
    const bool status = (Reg(s, CSmpc::Ireg(0)) & 0x01) != 0;
    const bool peripheral = (Reg(s, CSmpc::Ireg(1)) & 0x08) != 0;
    // With IREG0 = 0x01 and IREG1 = 0x08 both blocks are asked for: the status block goes out with
    // SR bit 5 set, the state becomes kIntbackPeripheralDue and the interrupt is raised; SF stays
    // set.
    if (status && peripheral) {
        smpc_intback_status(s);
        Reg(s, CSmpc::kSr) |= 0x20;
        s->m_nIntbackState = CSmpc::kIntbackPeripheralDue;
        RaiseSmpcInterrupt(s);
    } else if (status) {
        smpc_intback_status(s);
        Reg(s, CSmpc::kSf) = 0;
        EndIntback(s);
    } else if (peripheral) {
        smpc_intback_peripheral(s);
        EndIntback(s);
        RaiseSmpcInterrupt(s);
    } else {
        // Neither block is asked for: SR becomes 0x40 and the command simply ends.
        Reg(s, CSmpc::kSr) = 0x40;
        Reg(s, CSmpc::kSf) = 0;
        EndIntback(s);
    }
}

// Runs the command's action, then applies its result to OREG31 and clears SF; INTBACK returns
// before that, leaving SF to smpc_intback.
void Act(CSmpc* s, const Command& c, uint16_t code) {
    CSaturn* m = s->m_pSaturn;
    switch (c.action) {
        case Action::kNone: break;
        case Action::kSlaveOn:
            if (m != nullptr && m->m_pSlaveSh2 != nullptr) m->SlaveOn();
            break;
        case Action::kSlaveOff:
            if (m != nullptr) m->SlaveOff();
            break;
        case Action::kSoundOn:
            if (m != nullptr && m->m_pMc68k != nullptr) {
                m->m_pMc68k->m68k_reset_sound_cpu();
                m->m_pMc68k->m_bSoundOn = 1;
            }
            break;
        case Action::kSoundOff:
            if (m != nullptr && m->m_pMc68k != nullptr) m->m_pMc68k->m_bSoundOn = 0;
            break;
        case Action::kSetTime: s->m_bSetTime.store(1, std::memory_order_relaxed); break;
        case Action::kSetSmem: smpc_write_smem(s); break;
        case Action::kIntback:
            // With SF already 0 the INTBACK request does nothing.
            if (Reg(s, CSmpc::kSf) != 0) {
                if (s->m_bEarly && Logging(s)) LogPrintf("Exe InteruptBack\r\n");
                smpc_intback(s);
            }
            return;
    }
    uint16_t& oreg31 = Reg(s, CSmpc::Oreg(31));
    switch (c.result) {
        case Result::kKeep: break;
        // kCode writes the code back, so SSHON (0x02) leaves OREG31 = 0x02.
        case Result::kCode: oreg31 = code; break;
        // Reset enable clears bit 6 of OREG31 and reset disable sets it; the other bits are kept.
        case Result::kResetEnable: oreg31 = uint16_t(oreg31 & ~0x40u); break;
        case Result::kResetDisable: oreg31 = uint16_t(oreg31 | 0x40u); break;
    }
    Reg(s, CSmpc::kSf) = 0;
}

}  // namespace

// m_bEarly is set only for a V03 machine; it makes reads of unnamed offsets return 0 and enables
// the "Exe InteruptBack" log line.
CSmpc::CSmpc(CSaturn* saturn)
    : m_pSaturn(saturn), m_bEarly(saturn != nullptr && saturn->m_variant == Variant::V03) {
    smpc_reset(this);
    m_nIntbackState = kIntbackIdle;
    m_nAreaCode.store(1);
    m_wLastCommand = kNoCommand;
    m_bSmemChanged = 0;
    // Loads the battery bytes from their file, creating the file from kNewSmem when it is missing.
    smpc_read_smem(this);
}

CSmpc::~CSmpc() = default;

void smpc_reset(CSmpc* smpc) {
    // Every register starts at 0xFFFF except OREG31, which reads 0x0006; logging and the SETTIME
    // flag are also cleared.
    for (uint16_t& r : smpc->m_regs) r = 0xFFFF;
    smpc->m_regs[CSmpc::Oreg(31)] = 0x0006;
    smpc->m_bLog.store(0);
    smpc->m_bSetTime.store(0);
}

uint32_t smpc_read_register(CSmpc* smpc, CSh2* accessor, uint32_t offset, AccessSize size) {
    // Only the low 16 bits select a register, so offsets 0x10001 and 0x00001 reach the same one.
    const uint32_t o = offset & 0xFFFF;
    const char* name = ReadName(o);
    if (Logging(smpc)) {
        LogPrintf("SMPC : Read access %s %5X.%c (PC=%8X)\r\n", name ? name : "'UNKNOUWN'", o,
                  SizeLetter(size), AccessorPc(smpc, accessor));
    }
    // Offsets past the register file read 0; on the early variant so does any unnamed offset, even
    // ones included.
    if (o >= CSmpc::kRegCount) return 0;
    if (smpc->m_bEarly && name == nullptr) return 0;
    return smpc->m_regs[o];
}

void smpc_write_register(CSmpc* smpc, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size) {
    const uint32_t o = offset & 0xFFFF;
    const uint16_t v = uint16_t(value);
    // The value is stored before the logging check, so a write takes effect with logging off; only
    // the low 16 bits are kept, so 0x12345 stores 0x2345.
    if (o < CSmpc::kRegCount) smpc->m_regs[o] = v;
    if (!Logging(smpc)) return;
    const char* name = WriteName(o);
    LogPrintf("SMPC : Write access %s %5X.%c (%X) (PC=%8X)\r\n", name ? name : "Unknown", o,
              SizeLetter(size), v, AccessorPc(smpc, accessor));
    if (o == CSmpc::kComreg) {
        // Writing a code to COMREG only logs it; the command itself runs when smpc_process_command
        // is called.
        if (const Command* c = FindCommand(v)) LogPrintf("%s", c->writeLine);
    }
}

void smpc_process_command(CSmpc* smpc) {
    const uint16_t code = Reg(smpc, CSmpc::kComreg);
    if (code == kIntbackCommand) {
        const uint16_t ireg0 = Reg(smpc, CSmpc::Ireg(0));
        // Break is tested before continue: with IREG0 = 0xC0 both bits are set and the INTBACK
        // stops.
        if (ireg0 & 0x40) {  // break
            if (Logging(smpc)) LogPrintf("Break Interupt Back\r\n");
            smpc->m_nIntbackState = CSmpc::kIntbackIdle;
            Reg(smpc, CSmpc::kSf) = 0;
            EndIntback(smpc);
            return;
        }
        // Continue is honoured only while an INTBACK is in progress; otherwise control falls
        // through and INTBACK starts afresh.
        if (smpc->m_nIntbackState != CSmpc::kIntbackIdle && (ireg0 & 0x80)) {  // continue
            if (Logging(smpc)) LogPrintf("Continue Interupt Back\r\n");
            smpc_intback(smpc);
            // SR is forced to 0x40 after the continued block, replacing what smpc_intback set.
            Reg(smpc, CSmpc::kSr) = 0x40;
            return;
        }
    } else {
        // Other codes run only when they differ from the last code seen, so the same code written
        // twice runs once until EndIntback resets m_wLastCommand.
        if (code == smpc->m_wLastCommand) return;
        smpc->m_wLastCommand = code;
    }
    const Command* c = FindCommand(code);
    // Unknown codes change no register, but they still count as the last code seen.
    if (c == nullptr) return;
    if (Logging(smpc)) LogLine(c->processLine, MasterPc(smpc));
    Act(smpc, *c, code);
}

// The battery-backed memory lives in a small file. Mending rules: a file that exists is read and
// never recreated; only a missing file is created, whole or not at all (never over another file).

void smpc_read_smem(CSmpc* smpc) {
    // Defaults go in before the file is tried, so every failure path leaves m_abSmem at kNewSmem.
    std::memcpy(smpc->m_abSmem, kNewSmem, sizeof kNewSmem);
    smpc->m_bSmemChanged = 0;
    smpc->m_nSmemCreateError = 0;
    FILE* f = platform::OpenRegularFile(CSmpc::kSmemFile, "rb");
    if (f == nullptr) {
        // Only a missing file leads to creating one; any other open error is just logged.
        if (errno != ENOENT) {
            LogPrintf("SMPC : Cannot read \"%s\" (%s)\r\n", CSmpc::kSmemFile, std::strerror(errno));
            return;
        }
        if (!platform::CreateWholeFile(CSmpc::kSmemFile, kNewSmem, sizeof kNewSmem)) {
            // An EEXIST failure is logged but not kept in m_nSmemCreateError.
            if (errno != EEXIST) smpc->m_nSmemCreateError = errno;
            LogPrintf("SMPC : Cannot create \"%s\" (%s)\r\n", CSmpc::kSmemFile,
                      std::strerror(errno));
        }
        return;
    }
    uint8_t bytes[4];
    const size_t got = std::fread(bytes, 1, sizeof bytes, f);
    // A read error takes errno when it is set and EIO otherwise, so the log always names an error.
    const int error = std::ferror(f) == 0 ? 0 : errno != 0 ? errno : EIO;
    std::fclose(f);
    if (error != 0) {
        LogPrintf("SMPC : Cannot read \"%s\" (%s)\r\n", CSmpc::kSmemFile, std::strerror(error));
        return;
    }
    // A short file is padded with 0xFF: a 2-byte file gives its two bytes, then 0xFF, 0xFF.
    for (size_t i = 0; i < sizeof bytes; ++i) smpc->m_abSmem[i] = i < got ? bytes[i] : 0xFF;
}

void smpc_write_smem(CSmpc* smpc) {
    uint8_t bytes[4];
    // The four bytes are the low bytes of IREG0 to IREG3.
    for (uint32_t n = 0; n < 4; ++n) bytes[n] = uint8_t(smpc->m_regs[CSmpc::Ireg(n)]);
    // "r+b" overwrites the first four bytes of an existing file in place, without truncating it.
    FILE* f = platform::OpenRegularFile(CSmpc::kSmemFile, "r+b");
    bool written = false;
    if (f != nullptr) {
        written = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
        // errno is saved right after fwrite so that a successful fclose cannot replace the cause
        // that gets logged; a failing fclose counts as a failed write and its own errno is logged.
        const int error = errno;
        if (std::fclose(f) != 0) {
            written = false;
        } else if (!written) {
            errno = error;
        }
    } else if (errno == ENOENT) {
        // Only a missing file is created; other open errors go straight to the log.
        written = platform::CreateWholeFile(CSmpc::kSmemFile, bytes, sizeof bytes);
    }
    if (!written) {
        LogPrintf("SMPC : Cannot write \"%s\" (%s)\r\n", CSmpc::kSmemFile, std::strerror(errno));
    }
    // OREG31 and the changed flag are set even when the write failed, so the next status block
    // reloads the bytes from the file.
    smpc->m_regs[CSmpc::Oreg(31)] = 0x17;
    smpc->m_bSmemChanged = 1;
}
