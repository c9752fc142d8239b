// The SH-2 instruction forms and the per-processor decode table built from them.
#pragma once

#include <cstdint>

#include "sh2/sh2.h"

// Operand layout of a form, for the disassembler (n = bits 8-11, m = bits 4-7).
enum Sh2OperandFormat : int32_t {
    FMT_NONE = 0,       // -
    FMT_RN = 1,         // Rn
    FMT_RM = 2,         // register in bits 8-11
    FMT_RM_RN = 3,      // Rm, Rn
    FMT_D4_RM = 4,      // disp4, register in bits 4-7
    FMT_D4_RN = 5,      // disp4, register in bits 4-7
    FMT_RM_D4_RN = 6,   // Rm, disp4, Rn
    FMT_D8 = 7,         // GBR, MOVA or conditional-branch displacement
    FMT_D12 = 8,        // branch displacement
    FMT_D8_RN = 9,      // PC-relative displacement, Rn
    FMT_I8 = 10,        // imm8
    FMT_I8_RN = 11,     // imm8, Rn
    FMT_D4_RM_RN = 12,  // disp4, Rm, Rn
};

struct Sh2InstructionDesc {
    uint16_t mask;   // the opcode bits that identify the form
    uint16_t match;  // their value
    Sh2OperandFormat format;
    Sh2Handler handler;
    const char* mnemonic;  // display text: a printf format for the operands
};

// The 142 forms in search order; the record after them is the fallback of every opcode value
// that no form matches (the invalid opcode).
extern const Sh2InstructionDesc sh2_instruction_table[];
extern const int32_t sh2_instruction_count;
extern const int32_t sh2_implemented_count;

// Copies the first of the implemented forms that matches opcode, or the fallback.
void sh2_lookup_instruction(uint32_t opcode, Sh2InstructionDesc& desc);
// Index into sh2_instruction_table of the form of opcode (sh2_instruction_count: none).
int sh2_lookup_index(uint32_t opcode);
// Fills cpu.m_decodeTable, points cpu.m_pHandlers at the shared handler table and logs the
// four statistics lines.
void sh2_build_decode_table(CSh2& cpu);

// The form of an opcode value in a processor's decode table.
inline const Sh2InstructionDesc& sh2_decoded(const CSh2& cpu, uint32_t opcode) {
    return sh2_instruction_table[cpu.m_decodeTable[opcode & 0xFFFF]];
}

// Instruction handlers (SHAL and SHLL share sh2_shll).
void sh2_nop(CSh2& cpu);
void sh2_add(CSh2& cpu);
void sh2_addi(CSh2& cpu);
void sh2_addc(CSh2& cpu);
void sh2_addv(CSh2& cpu);
void sh2_and(CSh2& cpu);
void sh2_andi(CSh2& cpu);
void sh2_andm(CSh2& cpu);
void sh2_bf(CSh2& cpu);
void sh2_bfs(CSh2& cpu);
void sh2_bt(CSh2& cpu);
void sh2_bts(CSh2& cpu);
void sh2_clrmac(CSh2& cpu);
void sh2_clrt(CSh2& cpu);
void sh2_sett(CSh2& cpu);
void sh2_cmpeq(CSh2& cpu);
void sh2_cmpge(CSh2& cpu);
void sh2_cmpgt(CSh2& cpu);
void sh2_cmphi(CSh2& cpu);
void sh2_cmphs(CSh2& cpu);
void sh2_cmppl(CSh2& cpu);
void sh2_cmppz(CSh2& cpu);
void sh2_cmpstr(CSh2& cpu);
void sh2_cmpim(CSh2& cpu);
void sh2_div0s(CSh2& cpu);
void sh2_div0u(CSh2& cpu);
void sh2_div1(CSh2& cpu);
void sh2_dmuls(CSh2& cpu);
void sh2_dmulu(CSh2& cpu);
void sh2_dt(CSh2& cpu);
void sh2_extsb(CSh2& cpu);
void sh2_extsw(CSh2& cpu);
void sh2_extub(CSh2& cpu);
void sh2_extuw(CSh2& cpu);
void sh2_sleep(CSh2& cpu);
void sh2_bra(CSh2& cpu);
void sh2_braf(CSh2& cpu);
void sh2_bsr(CSh2& cpu);
void sh2_bsrf(CSh2& cpu);
void sh2_jmp(CSh2& cpu);
void sh2_jsr(CSh2& cpu);
void sh2_ldcsr(CSh2& cpu);
void sh2_ldcgbr(CSh2& cpu);
void sh2_ldcvbr(CSh2& cpu);
void sh2_ldcmsr(CSh2& cpu);
void sh2_ldcmgbr(CSh2& cpu);
void sh2_ldcmvbr(CSh2& cpu);
void sh2_ldsmach(CSh2& cpu);
void sh2_ldsmacl(CSh2& cpu);
void sh2_ldspr(CSh2& cpu);
void sh2_ldsmmach(CSh2& cpu);
void sh2_ldsmmacl(CSh2& cpu);
void sh2_ldsmpr(CSh2& cpu);
void sh2_macl(CSh2& cpu);
void sh2_macw(CSh2& cpu);
void sh2_mov(CSh2& cpu);
void sh2_movbs0(CSh2& cpu);
void sh2_movws0(CSh2& cpu);
void sh2_movls0(CSh2& cpu);
void sh2_movbs(CSh2& cpu);
void sh2_movws(CSh2& cpu);
void sh2_movls(CSh2& cpu);
void sh2_movbl(CSh2& cpu);
void sh2_movwl(CSh2& cpu);
void sh2_movll(CSh2& cpu);
void sh2_movbm(CSh2& cpu);
void sh2_movwm(CSh2& cpu);
void sh2_movlm(CSh2& cpu);
void sh2_movbp(CSh2& cpu);
void sh2_movwp(CSh2& cpu);
void sh2_movlp(CSh2& cpu);
void sh2_movbl0(CSh2& cpu);
void sh2_movwl0(CSh2& cpu);
void sh2_movll0(CSh2& cpu);
void sh2_movi(CSh2& cpu);
void sh2_movwi(CSh2& cpu);
void sh2_movli(CSh2& cpu);
void sh2_movblg(CSh2& cpu);
void sh2_movwlg(CSh2& cpu);
void sh2_movllg(CSh2& cpu);
void sh2_movbsg(CSh2& cpu);
void sh2_movwsg(CSh2& cpu);
void sh2_movlsg(CSh2& cpu);
void sh2_movbs4(CSh2& cpu);
void sh2_movws4(CSh2& cpu);
void sh2_movls4(CSh2& cpu);
void sh2_movbl4(CSh2& cpu);
void sh2_movwl4(CSh2& cpu);
void sh2_movll4(CSh2& cpu);
void sh2_mova(CSh2& cpu);
void sh2_movt(CSh2& cpu);
void sh2_mull(CSh2& cpu);
void sh2_muls(CSh2& cpu);
void sh2_mulu(CSh2& cpu);
void sh2_neg(CSh2& cpu);
void sh2_negc(CSh2& cpu);
void sh2_not(CSh2& cpu);
void sh2_or(CSh2& cpu);
void sh2_ori(CSh2& cpu);
void sh2_orm(CSh2& cpu);
void sh2_rotcl(CSh2& cpu);
void sh2_rotcr(CSh2& cpu);
void sh2_rotl(CSh2& cpu);
void sh2_rotr(CSh2& cpu);
void sh2_rte(CSh2& cpu);
void sh2_rts(CSh2& cpu);
void sh2_shll(CSh2& cpu);
void sh2_shar(CSh2& cpu);
void sh2_shll2(CSh2& cpu);
void sh2_shll8(CSh2& cpu);
void sh2_shll16(CSh2& cpu);
void sh2_shlr(CSh2& cpu);
void sh2_shlr2(CSh2& cpu);
void sh2_shlr8(CSh2& cpu);
void sh2_shlr16(CSh2& cpu);
void sh2_stcsr(CSh2& cpu);
void sh2_stcgbr(CSh2& cpu);
void sh2_stcvbr(CSh2& cpu);
void sh2_stcmsr(CSh2& cpu);
void sh2_stcmgbr(CSh2& cpu);
void sh2_stcmvbr(CSh2& cpu);
void sh2_stsmach(CSh2& cpu);
void sh2_stsmacl(CSh2& cpu);
void sh2_stspr(CSh2& cpu);
void sh2_stsmmach(CSh2& cpu);
void sh2_stsmmacl(CSh2& cpu);
void sh2_stsmpr(CSh2& cpu);
void sh2_sub(CSh2& cpu);
void sh2_subc(CSh2& cpu);
void sh2_subv(CSh2& cpu);
void sh2_swapb(CSh2& cpu);
void sh2_swapw(CSh2& cpu);
void sh2_tas(CSh2& cpu);
void sh2_trapa(CSh2& cpu);
void sh2_tst(CSh2& cpu);
void sh2_tsti(CSh2& cpu);
void sh2_tstm(CSh2& cpu);
void sh2_xor(CSh2& cpu);
void sh2_xori(CSh2& cpu);
void sh2_xorm(CSh2& cpu);
void sh2_xtrct(CSh2& cpu);
