// The SCU DSP interpreter: one instruction per SCU step, a trace line per operation.
#include "scu/scu_dsp.h"

#include "host/host.h"
#include "scu/scu.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The PC and every flag share DSPProgCtrlPort; each setter reads and rewrites the whole word.
uint32_t Ctrl(const CScu* scu) { return scu->DSPProgCtrlPort.load(kRelaxed); }
void SetCtrl(CScu* scu, uint32_t value) { scu->DSPProgCtrlPort.store(value, kRelaxed); }

// The program counter lives in bits 0-7; moving it never touches the bits above.
void SetPc(CScu* scu, uint32_t pc) {
    SetCtrl(scu, (Ctrl(scu) & ~CScu::kDspPcMask) | (pc & CScu::kDspPcMask));
}
uint32_t Pc(const CScu* scu) { return Ctrl(scu) & CScu::kDspPcMask; }

// flag may hold several bits; kDspC | kDspV sets or clears both at once.
void SetFlag(CScu* scu, uint32_t flag, bool on) {
    const uint32_t c = Ctrl(scu);
    SetCtrl(scu, on ? (c | flag) : (c & ~flag));
}
bool Flag(const CScu* scu, uint32_t flag) { return (Ctrl(scu) & flag) != 0; }

// S is ACL bit 31, and Z is set when ACL is zero; ACH plays no part.
void SetSZFromAcl(CScu* scu) {
    SetFlag(scu, CScu::kDspS, (scu->ACL & 0x80000000u) != 0);
    SetFlag(scu, CScu::kDspZ, scu->ACL == 0);
}

// bits must be between 1 and 32. Example: value 0x1FF with 8 bits masks to 0xFF, XOR 0x80 gives
// 0x7F, and subtracting 0x80 gives -1.
int32_t SignExtend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return int32_t((value ^ sign) - sign);
}

// CT & 63 keeps the index within a bank's 64 words, so a pointer advanced to 64 reads word 0.
uint32_t& DataWord(CScu* scu, uint32_t bank) {
    return scu->m_dataRam[bank & 3][scu->Ct(bank) & 63];
}

// The bank (bits 20-21) of a data-bus read; bit 22 asks for the pointer to advance.
uint32_t BusRead(CScu* scu, bool mayAdvance) {
    // A bus read with bit 22 clear, or with mayAdvance false, leaves the pointer as it is.
    const uint32_t bank = (scu->m_nDspInstruction >> 20) & 3;
    const uint32_t value = DataWord(scu, bank);
    if (mayAdvance && (scu->m_nDspInstruction & (1u << 22))) ++scu->Ct(bank);
    return value;
}

// Stores into MDn[CTn] and advances CTn.
void StoreData(CScu* scu, uint32_t bank, uint32_t value) {
    DataWord(scu, bank) = value;
    ++scu->Ct(bank);
}

// Logic results clear the high half and carry, with S and Z taken from the value.
void LogicResult(CScu* scu, uint32_t value) {
    scu->ALU[0] = value;
    scu->ALU[1] = 0;
    scu->ACH = 0;
    scu->ACL = value;
    SetSZFromAcl(scu);
    SetFlag(scu, CScu::kDspC, false);
}

bool CondZ(const CScu* s) { return Flag(s, CScu::kDspZ); }
bool CondS(const CScu* s) { return Flag(s, CScu::kDspS); }
bool CondC(const CScu* s) { return Flag(s, CScu::kDspC); }
bool CondT0(const CScu* s) { return Flag(s, CScu::kDspT0); }

// The name is logged even when the condition fails. The destination is bits 26-29, and the
// immediate is bits 0-18, sign-extended.
void ConditionalMvi(CScu* scu, const char* name, bool holds) {
    LogPrintf("%s\r\n", name);
    if (!holds) return;
    const uint32_t w = scu->m_nDspInstruction;
    dsp_mvi(scu, (w >> 26) & 0xF, SignExtend(w, 19));
}

// The target is the instruction's low 8 bits, an absolute program-RAM address.
void Jump(CScu* scu, const char* name, bool holds) {
    LogPrintf("%s\r\n", name);
    if (holds) SetPc(scu, scu->m_nDspInstruction & 0xFF);
}

constexpr const char* kDataRamText[4] = {"DATA RAM0, CT0++", "DATA RAM1, CT1++",
                                         "DATA RAM2, CT2++", "DATA RAM3, CT3++"};

}  // namespace

// ALU operations.

void dsp_and(CScu* scu) {
    LogPrintf("dsp_and\r\n");
    LogicResult(scu, scu->PL & scu->ACL);
}

void dsp_or(CScu* scu) {
    LogPrintf("dsp_or\r\n");
    LogicResult(scu, scu->PL | scu->ACL);
}

void dsp_xor(CScu* scu) {
    LogPrintf("dsp_xor\r\n");
    LogicResult(scu, scu->PL ^ scu->ACL);
}

void dsp_add(CScu* scu) {
    LogPrintf("dsp_add\r\n");
    // The 64-bit sum carries into ALU[1] and ACH, and Z looks at the whole sum. For example, PL
    // 0xFFFFFFFF plus ACL 1 gives ACL 0, ACH 1, and Z clear.
    const uint64_t sum = uint64_t(scu->PL) + scu->ACL;
    scu->ALU[0] = uint32_t(sum);
    scu->ALU[1] = uint32_t(sum >> 32);
    scu->ACH = uint16_t(scu->ALU[1]);
    scu->ACL = scu->ALU[0];
    SetFlag(scu, CScu::kDspS, (scu->ACL & 0x80000000u) != 0);
    SetFlag(scu, CScu::kDspZ, sum == 0);
    SetFlag(scu, CScu::kDspC | CScu::kDspV, false);
}

void dsp_sub(CScu* scu) {
    LogPrintf("dsp_sub\r\n");
    // The difference wraps modulo 2^32, and the high half is cleared.
    scu->ALU[0] = scu->ACL - scu->PL;
    scu->ALU[1] = 0;
    scu->ACH = 0;
    scu->ACL = scu->ALU[0];
    SetSZFromAcl(scu);
    SetFlag(scu, CScu::kDspC | CScu::kDspV, false);
}

void dsp_a2(CScu* scu) {
    LogPrintf("dsp_a2\r\n");
    // ACH + PH wraps at 16 bits, and ACL + PL does not carry into ACH. S and Z come from ACH, not
    // ACL.
    scu->ACH = uint16_t(scu->ACH + scu->PH);
    scu->ACL += scu->PL;
    SetFlag(scu, CScu::kDspS, (scu->ACH & 0x8000) != 0);
    SetFlag(scu, CScu::kDspZ, scu->ACH == 0);
    SetFlag(scu, CScu::kDspC | CScu::kDspV, false);
}

void dsp_sr(CScu* scu) {
    LogPrintf("dsp_sr\r\n");
    SetFlag(scu, CScu::kDspC, (scu->ACL & 1) != 0);
    // Bit 31 is kept, so the shift is arithmetic. For example, 0x80000002 becomes 0xC0000001 with
    // C clear.
    scu->ACL = (scu->ACL >> 1) | (scu->ACL & 0x80000000u);
    SetSZFromAcl(scu);
}

void dsp_rr(CScu* scu) {
    LogPrintf("dsp_rr\r\n");
    SetFlag(scu, CScu::kDspC, (scu->ACL & 1) != 0);
    scu->ACL = (scu->ACL >> 1) | (scu->ACL << 31);
    SetSZFromAcl(scu);
}

void dsp_sl(CScu* scu) {
    LogPrintf("dsp_sl\r\n");
    SetFlag(scu, CScu::kDspC, (scu->ACL & 0x80000000u) != 0);
    scu->ACL <<= 1;
    SetSZFromAcl(scu);
}

void dsp_rl(CScu* scu) {
    LogPrintf("dsp_rl\r\n");
    SetFlag(scu, CScu::kDspC, (scu->ACL & 0x80000000u) != 0);
    scu->ACL = (scu->ACL << 1) | (scu->ACL >> 31);
    SetSZFromAcl(scu);
}

void dsp_rl8(CScu* scu) {
    LogPrintf("dsp_rl8\r\n");
    // C takes bit 23, which becomes bit 31 after the rotate. For example, 0x12345678 becomes
    // 0x34567812.
    SetFlag(scu, CScu::kDspC, (scu->ACL & 0x00800000u) != 0);
    scu->ACL = (scu->ACL << 8) | (scu->ACL >> 24);
    SetSZFromAcl(scu);
}

// Data-bus operations.

void dsp_xmov1(CScu* scu) {
    LogPrintf("dsp_xmov1\r\n");
    scu->RX = BusRead(scu, true);
}

void dsp_xmov2(CScu* scu) {
    LogPrintf("dsp_xmov2\r\n");
    // Loads P from the multiplier halves, keeping the low 16 bits of MULTIPLIER[1].
    scu->PH = uint16_t(scu->MULTIPLIER[1]);
    scu->PL = scu->MULTIPLIER[0];
}

void dsp_xmov3(CScu* scu) {
    LogPrintf("dsp_xmov3\r\n");
    // Unlike xmov1 and ymov3, this read never advances the pointer.
    scu->PL = BusRead(scu, false);
}

void dsp_ymov1(CScu* scu) {
    LogPrintf("dsp_ymov1\r\n");
    scu->RY = BusRead(scu, true);
}

void dsp_yclr(CScu* scu) {
    LogPrintf("dsp_yclr\r\n");
    scu->ACH = 0;
    scu->ACL = 0;
}

void dsp_ymov2(CScu* scu) {
    LogPrintf("dsp_ymov2\r\n");
    scu->ACH = uint16_t(scu->ALU[1]);
    scu->ACL = scu->ALU[0];
}

void dsp_ymov3(CScu* scu) {
    LogPrintf("dsp_ymov3\r\n");
    scu->ACL = BusRead(scu, true);
}

void dsp_mov(CScu* scu) {
    const uint32_t w = scu->m_nDspInstruction;
    const uint32_t value = uint32_t(SignExtend(w, 8));
    const uint32_t destination = (w >> 8) & 0xF;
    const char* text = "[???]";
    switch (destination) {
        case 0:
        case 1:
        case 2:
        case 3:
            StoreData(scu, destination, value);
            text = kDataRamText[destination];
            break;
        case 4: scu->RX = value; text = "[RX]"; break;
        case 5: scu->PL = value; text = "[PL]"; break;
        case 6: scu->RA0 = value; text = "[RA0]"; break;
        case 7: scu->WA0 = value; text = "[WA0]"; break;
        case 10: scu->LOP = uint16_t(value); text = "[LOP]"; break;
        case 11: scu->TOP = uint8_t(w); text = "[TOP]"; break;
        case 12: scu->CT0 = uint8_t(w); text = "[CT0]"; break;
        case 13: scu->CT1 = uint8_t(w); text = "[CT1]"; break;
        case 14: scu->CT2 = uint8_t(w); text = "[CT2]"; break;
        case 15: scu->CT3 = uint8_t(w); text = "[CT3]"; break;
        default: break;
    }
    LogPrintf("MOV S%X, %s\r\n", value, text);
}

// Immediate moves.

void dsp_mvi(CScu* scu, uint32_t destination, int32_t immediate) {
    // Destination 12 saves m_nDspExecPc, the address of this instruction, into TOP before jumping.
    // SetPc keeps only 8 bits of the immediate.
    const uint32_t value = uint32_t(immediate);
    const char* text = "";
    switch (destination & 0xF) {
        case 0:
        case 1:
        case 2:
        case 3:
            StoreData(scu, destination & 3, value);
            text = kDataRamText[destination & 3];
            break;
        case 4: scu->RX = value; text = "[RX]"; break;
        case 5: scu->PL = value; text = "[PL]"; break;
        case 6: scu->RA0 = value; text = "[RA0]"; break;
        case 7: scu->WA0 = value; text = "[WA0]"; break;
        case 10: scu->LOP = uint16_t(value); text = "[LOP]"; break;
        case 12:
            scu->TOP = scu->m_nDspExecPc;
            SetPc(scu, value);
            text = "[PC]->[TOP],[PC]";
            break;
        default: break;
    }
    LogPrintf("MVI %X, %s\r\n", value, text);
}

// The immediate is bits 0-23, sign-extended, so 0xFFFFFF moves -1.
void dsp_mvi01(CScu* scu) {
    LogPrintf("dsp_mvi01\r\n");
    const uint32_t w = scu->m_nDspInstruction;
    dsp_mvi(scu, (w >> 26) & 0xF, SignExtend(w, 24));
}

void dsp_mvi02(CScu* scu) { ConditionalMvi(scu, "dsp_mvi02", CondZ(scu)); }
void dsp_mvi03(CScu* scu) { ConditionalMvi(scu, "dsp_mvi03", !CondZ(scu)); }
void dsp_mvi04(CScu* scu) { ConditionalMvi(scu, "dsp_mvi04", CondS(scu)); }
void dsp_mvi05(CScu* scu) { ConditionalMvi(scu, "dsp_mvi05", !CondS(scu)); }
void dsp_mvi06(CScu* scu) { ConditionalMvi(scu, "dsp_mvi06", CondC(scu)); }
void dsp_mvi07(CScu* scu) { ConditionalMvi(scu, "dsp_mvi07", !CondC(scu)); }
void dsp_mvi08(CScu* scu) { ConditionalMvi(scu, "dsp_mvi08", CondT0(scu)); }
void dsp_mvi09(CScu* scu) { ConditionalMvi(scu, "dsp_mvi09", !CondT0(scu)); }
void dsp_mvi10(CScu* scu) { ConditionalMvi(scu, "dsp_mvi10", CondZ(scu) || CondS(scu)); }
void dsp_mvi11(CScu* scu) { ConditionalMvi(scu, "dsp_mvi11", !CondZ(scu) && !CondS(scu)); }

// Jumps, loops and ends.

void dsp_jmp_im(CScu* scu) { Jump(scu, "dsp_jmp_im", true); }
void dsp_jmp_z(CScu* scu) { Jump(scu, "dsp_jmp_z", CondZ(scu)); }
void dsp_jmp_nz(CScu* scu) { Jump(scu, "dsp_jmp_nz", !CondZ(scu)); }
void dsp_jmp_s(CScu* scu) { Jump(scu, "dsp_jmp_s", CondS(scu)); }
void dsp_jmp_ns(CScu* scu) { Jump(scu, "dsp_jmp_ns", !CondS(scu)); }
void dsp_jmp_c(CScu* scu) { Jump(scu, "dsp_jmp_c", CondC(scu)); }
void dsp_jmp_nc(CScu* scu) { Jump(scu, "dsp_jmp_nc", !CondC(scu)); }
void dsp_jmp_t0(CScu* scu) { Jump(scu, "dsp_jmp_t0", CondT0(scu)); }
void dsp_jmp_nt0(CScu* scu) { Jump(scu, "dsp_jmp_nt0", !CondT0(scu)); }
void dsp_jmp_zs(CScu* scu) { Jump(scu, "dsp_jmp_zs", CondZ(scu) || CondS(scu)); }
void dsp_jmp_nzs(CScu* scu) { Jump(scu, "dsp_jmp_nzs", !CondZ(scu) && !CondS(scu)); }

// With LOP at n, the body ending in this instruction runs n + 1 times; at zero, execution falls
// through.
void dsp_btm(CScu* scu) {
    LogPrintf("dsp_btm\r\n");
    if (scu->LOP == 0) return;
    --scu->LOP;
    SetPc(scu, scu->TOP);
}

void dsp_lps(CScu* scu) {
    LogPrintf("dsp_lps\r\n");
    if (scu->LOP == 0) return;
    // scu_dsp_step has already moved the PC past this instruction, so Pc - 1 re-runs it,
    // decrementing LOP each step until it reaches zero.
    SetPc(scu, Pc(scu) - 1);
    --scu->LOP;
}

// Clearing EX makes later scu_dsp_step calls return at once; dsp_endi also sets E.
void dsp_end(CScu* scu) {
    LogPrintf("dsp_end\r\n");
    SetFlag(scu, CScu::kDspEX, false);
}

void dsp_endi(CScu* scu) {
    LogPrintf("dsp_endi\r\n");
    SetCtrl(scu, (Ctrl(scu) & ~CScu::kDspEX) | CScu::kDspE);
}

// Decoding.

namespace {

using DspOp = void (*)(CScu*);

// Null entries are codes with no operation; Run skips them.
constexpr DspOp kAluOps[16] = {nullptr, dsp_and, dsp_or,  dsp_xor, dsp_add, dsp_sub,
                               dsp_a2,  dsp_sr,  dsp_rr,  dsp_sl,  dsp_rl,  dsp_rl8,
                               nullptr, nullptr, nullptr, nullptr};
constexpr DspOp kXBusOps[8] = {nullptr, nullptr, dsp_xmov2, dsp_xmov3,
                               dsp_xmov1, nullptr, nullptr, nullptr};
constexpr DspOp kYBusOps[8] = {nullptr, dsp_yclr, dsp_ymov2, dsp_ymov3,
                               dsp_ymov1, nullptr, nullptr, nullptr};

// code is bits 19-24. Bit 5 selects the flag's set sense, and bits 0-3 pick the flag: 1 is Z, 2 is
// S, 4 is C, 8 is T0, and 3 is Z or S.
DspOp ConditionalMviOp(uint32_t code) {
    switch (code) {
        case 0x21: return dsp_mvi02;
        case 0x01: return dsp_mvi03;
        case 0x22: return dsp_mvi04;
        case 0x02: return dsp_mvi05;
        case 0x24: return dsp_mvi06;
        case 0x04: return dsp_mvi07;
        case 0x28: return dsp_mvi08;
        case 0x08: return dsp_mvi09;
        case 0x23: return dsp_mvi10;
        case 0x03: return dsp_mvi11;
        default: return nullptr;
    }
}

// code is bits 19-25, and 0x00 jumps unconditionally. Any code not listed executes nothing.
DspOp JumpOp(uint32_t code) {
    switch (code) {
        case 0x00: return dsp_jmp_im;
        case 0x61: return dsp_jmp_z;
        case 0x41: return dsp_jmp_nz;
        case 0x62: return dsp_jmp_s;
        case 0x42: return dsp_jmp_ns;
        case 0x64: return dsp_jmp_c;
        case 0x44: return dsp_jmp_nc;
        case 0x66: return dsp_jmp_t0;
        case 0x46: return dsp_jmp_nt0;
        case 0x63: return dsp_jmp_zs;
        case 0x43: return dsp_jmp_nzs;
        default: return nullptr;
    }
}

void Run(DspOp op, CScu* scu) {
    if (op != nullptr) op(scu);
}

}  // namespace

// The ALU op runs before the bus moves, so a Y-bus load in the same word replaces the ACL the ALU
// just set.
void dsp_execute(CScu* scu, uint32_t instruction) {
    scu->m_nDspInstruction = instruction;
    const uint32_t aluCode = instruction >> 26;  // 1-11 only with bits 30-31 clear
    if (aluCode < 16) Run(kAluOps[aluCode], scu);
    // Bits 30-31 choose the class. Class 1 does nothing. Class 3 is split by bits 28-31: 0xC only
    // logs, 0xD jumps, 0xE picks btm or lps by bit 27, and 0xF picks end or endi by bit 27.
    switch (instruction >> 30) {
        case 0:
            Run(kXBusOps[(instruction >> 23) & 7], scu);
            Run(kYBusOps[(instruction >> 17) & 7], scu);
            if (instruction & (1u << 12)) dsp_mov(scu);
            break;
        case 1: break;
        case 2:
            if ((instruction & (1u << 25)) == 0) dsp_mvi01(scu);
            else Run(ConditionalMviOp((instruction >> 19) & 0x3F), scu);
            break;
        default:
            switch (instruction >> 28) {
                case 0xC: LogPrintf("dma call\r\n"); break;
                case 0xD: Run(JumpOp((instruction >> 19) & 0x7F), scu); break;
                case 0xE:
                    if ((instruction >> 27) == 0x1C) dsp_btm(scu);
                    else dsp_lps(scu);
                    break;
                default:
                    if ((instruction >> 27) == 0x1E) dsp_end(scu);
                    else dsp_endi(scu);
                    break;
            }
            break;
    }
}

// The PC advances before the instruction runs, wrapping from 0xFF to 0, so jumps write absolute
// targets over it. The instruction's own address stays in m_nDspExecPc.
void scu_dsp_step(CScu* scu) {
    const uint32_t ctrl = Ctrl(scu);
    if ((ctrl & CScu::kDspEX) == 0) return;
    scu->m_nDspExecPc = uint8_t(ctrl);
    SetCtrl(scu, (ctrl & ~CScu::kDspPcMask) | ((ctrl + 1) & CScu::kDspPcMask));
    dsp_execute(scu, scu->m_programRam[scu->m_nDspExecPc]);
}

// Loads only while LE is set and EX is clear. Each word goes to the current PC, which then
// advances, so a load starts wherever a control write left the PC.
void scu_dsp_take_program_word(CScu* scu, uint32_t value) {
    const uint32_t ctrl = Ctrl(scu);
    if ((ctrl & CScu::kDspLE) == 0 || (ctrl & CScu::kDspEX) != 0) return;
    scu->m_programRam[ctrl & CScu::kDspPcMask] = value;
    SetCtrl(scu, (ctrl & ~CScu::kDspPcMask) | ((ctrl + 1) & CScu::kDspPcMask));
    scu->m_nLastProgRamData = value;
}

// Address bits 6-7 pick the bank and bits 0-5 the word, so 0x45 writes bank 1, word 5. The port
// then advances by one.
void scu_dsp_take_data_word(CScu* scu, uint32_t value) {
    if (Flag(scu, CScu::kDspEX)) return;
    const uint32_t address = scu->RamDataAdressPort.load(kRelaxed);
    scu->m_dataRam[(address >> 6) & 3][address & 63] = value;
    scu->m_nLastDataRamData = value;
    scu->RamDataAdressPort.store(address + 1, kRelaxed);
}
