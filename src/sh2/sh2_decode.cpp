// The instruction forms of the SH-2, one row per form as its bit pattern in the programming
// manual's notation (n, m: register fields; d: displacement; i: immediate), and the decode
// tables built from them once and shared by every processor.
#include "sh2/sh2_decode.h"

#include <cstring>
#include <memory>

#include "host/host.h"

namespace {

// Mask and match of a bit pattern: '0' and '1' are fixed bits, any letter a free one.
constexpr uint16_t PatternMask(const char* p) {
    // Reads exactly 16 characters, the first one becoming bit 15, so every pattern must be at
    // least 16 characters long. For example, "0011nnnnmmmm1100" gives the mask 0xF00F.
    uint16_t mask = 0;
    for (int i = 0; i < 16; ++i) mask = uint16_t((mask << 1) | (p[i] == '0' || p[i] == '1'));
    return mask;
}
constexpr uint16_t PatternMatch(const char* p) {
    uint16_t match = 0;
    // Only '1' sets a bit, so free bits are 0 in the match just as they are cleared by the mask,
    // and (opcode & mask) == match can hold. For example, "0011nnnnmmmm1100" gives 0x300C.
    for (int i = 0; i < 16; ++i) match = uint16_t((match << 1) | (p[i] == '1'));
    return match;
}
constexpr Sh2InstructionDesc Form(const char* pattern, Sh2OperandFormat format,
                                  Sh2Handler handler, const char* mnemonic) {
    // Being constexpr, the mask and match of every row can be computed at compile time, so the
    // table needs no start-up work.
    return {PatternMask(pattern), PatternMatch(pattern), format, handler, mnemonic};
}

}  // namespace

// Rows are matched in order and the first match wins, so a form whose fixed bits also fit an
// earlier row's pattern is never reached. The fallback row has mask 0 and match 0, fits every
// opcode, and must stay last at index sh2_instruction_count. SHAL and SHLL have different patterns
// but share the handler sh2_shll, so a handler does not identify one row. Each mnemonic is a
// printf format whose operands the row's format value selects.
const Sh2InstructionDesc sh2_instruction_table[] = {
    Form("0000000000001001", FMT_NONE,         sh2_nop,        "NOP"),
    Form("0011nnnnmmmm1100", FMT_RM_RN,        sh2_add,        "ADD R%d, R%d"),
    Form("0111nnnniiiiiiii", FMT_I8_RN,        sh2_addi,       "ADD %02X, R%d"),
    Form("0011nnnnmmmm1110", FMT_RM_RN,        sh2_addc,       "ADDC R%d, R%d"),
    Form("0011nnnnmmmm1111", FMT_RM_RN,        sh2_addv,       "ADDV R%d, R%d"),
    Form("0010nnnnmmmm1001", FMT_RM_RN,        sh2_and,        "AND R%d, R%d"),
    Form("11001001iiiiiiii", FMT_I8,           sh2_andi,       "AND %02X, R0"),
    Form("11001101iiiiiiii", FMT_I8,           sh2_andm,       "AND.B %02X, @(R0, GBR)"),
    Form("10001011dddddddd", FMT_D8,           sh2_bf,         "BF %08X"),
    Form("10001111dddddddd", FMT_D8,           sh2_bfs,        "BF/S %08X"),
    Form("10001001dddddddd", FMT_D8,           sh2_bt,         "BT %08X"),
    Form("10001101dddddddd", FMT_D8,           sh2_bts,        "BT/S %08X"),
    Form("0000000000101000", FMT_NONE,         sh2_clrmac,     "CLRMAC"),
    Form("0000000000001000", FMT_NONE,         sh2_clrt,       "CLRT"),
    Form("0000000000011000", FMT_NONE,         sh2_sett,       "SETT"),
    Form("0011nnnnmmmm0000", FMT_RM_RN,        sh2_cmpeq,      "CMP/EQ R%d, R%d"),
    Form("0011nnnnmmmm0011", FMT_RM_RN,        sh2_cmpge,      "CMP/GE R%d, R%d"),
    Form("0011nnnnmmmm0111", FMT_RM_RN,        sh2_cmpgt,      "CMP/GT R%d, R%d"),
    Form("0011nnnnmmmm0110", FMT_RM_RN,        sh2_cmphi,      "CMP/HI R%d, R%d"),
    Form("0011nnnnmmmm0010", FMT_RM_RN,        sh2_cmphs,      "CMP/HS R%d, R%d"),
    Form("0100nnnn00010101", FMT_RN,           sh2_cmppl,      "CMP/PL R%d"),
    Form("0100nnnn00010001", FMT_RN,           sh2_cmppz,      "CMP/PZ R%d"),
    Form("0010nnnnmmmm1100", FMT_RM_RN,        sh2_cmpstr,     "CMP/STR R%d, R%d"),
    Form("10001000iiiiiiii", FMT_I8,           sh2_cmpim,      "CMP/IM %02X, R0"),
    Form("0010nnnnmmmm0111", FMT_RM_RN,        sh2_div0s,      "DIV0S R%d, R%d"),
    Form("0000000000011001", FMT_NONE,         sh2_div0u,      "DIV0U"),
    Form("0011nnnnmmmm0100", FMT_RM_RN,        sh2_div1,       "DIV1 R%d, R%d"),
    Form("0011nnnnmmmm1101", FMT_RM_RN,        sh2_dmuls,      "DMULS.L R%d, R%d"),
    Form("0011nnnnmmmm0101", FMT_RM_RN,        sh2_dmulu,      "DMULU.L R%d, R%d"),
    Form("0100nnnn00010000", FMT_RN,           sh2_dt,         "DT R%d"),
    Form("0110nnnnmmmm1110", FMT_RM_RN,        sh2_extsb,      "EXTS.B R%d, R%d"),
    Form("0110nnnnmmmm1111", FMT_RM_RN,        sh2_extsw,      "EXTS.W R%d, R%d"),
    Form("0110nnnnmmmm1100", FMT_RM_RN,        sh2_extub,      "EXTU.B R%d, R%d"),
    Form("0110nnnnmmmm1101", FMT_RM_RN,        sh2_extuw,      "EXTU.W R%d, R%d"),
    Form("0000000000011011", FMT_NONE,         sh2_sleep,      "SLEEP"),
    Form("1010dddddddddddd", FMT_D12,          sh2_bra,        "BRA %03X"),
    Form("0000mmmm00100011", FMT_RM,           sh2_braf,       "BRA R%d"),
    Form("1011dddddddddddd", FMT_D12,          sh2_bsr,        "BSR %03X"),
    Form("0000mmmm00000011", FMT_RM,           sh2_bsrf,       "BSRF R%d"),
    Form("0100mmmm00101011", FMT_RM,           sh2_jmp,        "JMP @R%d"),
    Form("0100mmmm00001011", FMT_RM,           sh2_jsr,        "JSR @R%d"),
    Form("0100mmmm00001110", FMT_RM,           sh2_ldcsr,      "LDC R%d, SR"),
    Form("0100mmmm00011110", FMT_RM,           sh2_ldcgbr,     "LDC R%d, GBR"),
    Form("0100mmmm00101110", FMT_RM,           sh2_ldcvbr,     "LDC R%d, VBR"),
    Form("0100mmmm00000111", FMT_RM,           sh2_ldcmsr,     "LDC.L @R%d+, SR"),
    Form("0100mmmm00010111", FMT_RM,           sh2_ldcmgbr,    "LDC.L @R%d+, GBR"),
    Form("0100mmmm00100111", FMT_RM,           sh2_ldcmvbr,    "LDC.L @R%d+, VBR"),
    Form("0100mmmm00001010", FMT_RM,           sh2_ldsmach,    "LDS R%d, MACH"),
    Form("0100mmmm00011010", FMT_RM,           sh2_ldsmacl,    "LDS R%d, MACL"),
    Form("0100mmmm00101010", FMT_RM,           sh2_ldspr,      "LDS R%d, PR"),
    Form("0100mmmm00000110", FMT_RM,           sh2_ldsmmach,   "LDS.L @R%d+, MACH"),
    Form("0100mmmm00010110", FMT_RM,           sh2_ldsmmacl,   "LDS.L @R%d+, MACL"),
    Form("0100mmmm00100110", FMT_RM,           sh2_ldsmpr,     "LDS.L @R%d+, PR"),
    Form("0000nnnnmmmm1111", FMT_RM_RN,        sh2_macl,       "MAC.L @R%d+, @R%d+"),
    Form("0100nnnnmmmm1111", FMT_RM_RN,        sh2_macw,       "MAC.W @R%d+, @R%d+"),
    Form("0110nnnnmmmm0011", FMT_RM_RN,        sh2_mov,        "MOV R%d, R%d"),
    Form("0000nnnnmmmm0100", FMT_RM_RN,        sh2_movbs0,     "MOV.B R%d, @(R0, R%d)"),
    Form("0000nnnnmmmm0101", FMT_RM_RN,        sh2_movws0,     "MOV.W R%d, @(R0, R%d)"),
    Form("0000nnnnmmmm0110", FMT_RM_RN,        sh2_movls0,     "MOV.L R%d, @(R0, R%d)"),
    Form("0010nnnnmmmm0000", FMT_RM_RN,        sh2_movbs,      "MOV.B R%d, @R%d"),
    Form("0010nnnnmmmm0001", FMT_RM_RN,        sh2_movws,      "MOV.W R%d, @R%d"),
    Form("0010nnnnmmmm0010", FMT_RM_RN,        sh2_movls,      "MOV.L R%d, @R%d"),
    Form("0110nnnnmmmm0000", FMT_RM_RN,        sh2_movbl,      "MOV.B @R%d, R%d"),
    Form("0110nnnnmmmm0001", FMT_RM_RN,        sh2_movwl,      "MOV.W @R%d, R%d"),
    Form("0110nnnnmmmm0010", FMT_RM_RN,        sh2_movll,      "MOV.L @R%d, R%d"),
    Form("0010nnnnmmmm0100", FMT_RM_RN,        sh2_movbm,      "MOV.B R%d, @-R%d"),
    Form("0010nnnnmmmm0101", FMT_RM_RN,        sh2_movwm,      "MOV.W R%d, @-R%d"),
    Form("0010nnnnmmmm0110", FMT_RM_RN,        sh2_movlm,      "MOV.L R%d, @-R%d"),
    Form("0110nnnnmmmm0100", FMT_RM_RN,        sh2_movbp,      "MOV.B @R%d+, R%d"),
    Form("0110nnnnmmmm0101", FMT_RM_RN,        sh2_movwp,      "MOV.W @R%d+, R%d"),
    Form("0110nnnnmmmm0110", FMT_RM_RN,        sh2_movlp,      "MOV.L @R%d+, R%d"),
    Form("0000nnnnmmmm1100", FMT_RM_RN,        sh2_movbl0,     "MOV.B @(R0, R%d), R%d"),
    Form("0000nnnnmmmm1101", FMT_RM_RN,        sh2_movwl0,     "MOV.W @(R0, R%d), R%d"),
    Form("0000nnnnmmmm1110", FMT_RM_RN,        sh2_movll0,     "MOV.L @(R0, R%d), R%d"),
    Form("1110nnnniiiiiiii", FMT_I8_RN,        sh2_movi,       "MOV %02X, R%d"),
    Form("1001nnnndddddddd", FMT_D8_RN,        sh2_movwi,      "MOV.W @(%08X, PC), R%d"),
    Form("1101nnnndddddddd", FMT_D8_RN,        sh2_movli,      "MOV.L @(%08X, PC), R%d"),
    Form("11000100dddddddd", FMT_D8,           sh2_movblg,     "MOV.B @(%02X, GBR), R0"),
    Form("11000101dddddddd", FMT_D8,           sh2_movwlg,     "MOV.W @(%03X, GBR), R0"),
    Form("11000110dddddddd", FMT_D8,           sh2_movllg,     "MOV.L @(%03X, GBR), R0"),
    Form("11000000dddddddd", FMT_D8,           sh2_movbsg,     "MOV.B R0, @(%02X, GBR)"),
    Form("11000001dddddddd", FMT_D8,           sh2_movwsg,     "MOV.W R0, @(%03X, GBR)"),
    Form("11000010dddddddd", FMT_D8,           sh2_movlsg,     "MOV.L R0, @(%03X, GBR)"),
    Form("10000000nnnndddd", FMT_D4_RN,        sh2_movbs4,     "MOV.B R0, @(%01X, R%d)"),
    Form("10000001nnnndddd", FMT_D4_RN,        sh2_movws4,     "MOV.W R0, @(%01X, R%d)"),
    Form("0001nnnnmmmmdddd", FMT_RM_D4_RN,     sh2_movls4,     "MOV.L R%d, @(%01X, R%d)"),
    Form("10000100mmmmdddd", FMT_D4_RM,        sh2_movbl4,     "MOV.B @(%01X, R%d), R0"),
    Form("10000101mmmmdddd", FMT_D4_RM,        sh2_movwl4,     "MOV.W @(%01X, R%d), R0"),
    Form("0101nnnnmmmmdddd", FMT_D4_RM_RN,     sh2_movll4,     "MOV.L @(%01X, R%d), R%d"),
    Form("11000111dddddddd", FMT_D8,           sh2_mova,       "MOVA @(%08X, PC), R0"),
    Form("0000nnnn00101001", FMT_RN,           sh2_movt,       "MOVT R%d"),
    Form("0000nnnnmmmm0111", FMT_RM_RN,        sh2_mull,       "MUL.L R%d, R%d"),
    Form("0010nnnnmmmm1111", FMT_RM_RN,        sh2_muls,       "MULS(.W) R%d, R%d"),
    Form("0010nnnnmmmm1110", FMT_RM_RN,        sh2_mulu,       "MULU(.W) R%d, R%d"),
    Form("0110nnnnmmmm1011", FMT_RM_RN,        sh2_neg,        "NEG R%d, R%d"),
    Form("0110nnnnmmmm1010", FMT_RM_RN,        sh2_negc,       "NEGC R%d, R%d"),
    Form("0110nnnnmmmm0111", FMT_RM_RN,        sh2_not,        "NOT R%d, R%d"),
    Form("0010nnnnmmmm1011", FMT_RM_RN,        sh2_or,         "OR R%d, R%d"),
    Form("11001011iiiiiiii", FMT_I8,           sh2_ori,        "OR %02X, R0"),
    Form("11001111iiiiiiii", FMT_I8,           sh2_orm,        "OR.B %02X, @(R0, GBR)"),
    Form("0100nnnn00100100", FMT_RN,           sh2_rotcl,      "ROTCL R%d"),
    Form("0100nnnn00100101", FMT_RN,           sh2_rotcr,      "ROTCR R%d"),
    Form("0100nnnn00000100", FMT_RN,           sh2_rotl,       "ROTL R%d"),
    Form("0100nnnn00000101", FMT_RN,           sh2_rotr,       "ROTR R%d"),
    Form("0000000000101011", FMT_NONE,         sh2_rte,        "RTE"),
    Form("0000000000001011", FMT_NONE,         sh2_rts,        "RTS"),
    Form("0100nnnn00100000", FMT_RN,           sh2_shll,       "SHAL R%d"),
    Form("0100nnnn00100001", FMT_RN,           sh2_shar,       "SHAR R%d"),
    Form("0100nnnn00000000", FMT_RN,           sh2_shll,       "SHLL R%d"),
    Form("0100nnnn00001000", FMT_RN,           sh2_shll2,      "SHLL2 R%d"),
    Form("0100nnnn00011000", FMT_RN,           sh2_shll8,      "SHLL8 R%d"),
    Form("0100nnnn00101000", FMT_RN,           sh2_shll16,     "SHLL16 R%d"),
    Form("0100nnnn00000001", FMT_RN,           sh2_shlr,       "SHLR R%d"),
    Form("0100nnnn00001001", FMT_RN,           sh2_shlr2,      "SHLR2 R%d"),
    Form("0100nnnn00011001", FMT_RN,           sh2_shlr8,      "SHLR8 R%d"),
    Form("0100nnnn00101001", FMT_RN,           sh2_shlr16,     "SHLR16 R%d"),
    Form("0000nnnn00000010", FMT_RN,           sh2_stcsr,      "STC SR, R%d"),
    Form("0000nnnn00010010", FMT_RN,           sh2_stcgbr,     "STC GBR, R%d"),
    Form("0000nnnn00100010", FMT_RN,           sh2_stcvbr,     "STC VBR, R%d"),
    Form("0100nnnn00000011", FMT_RN,           sh2_stcmsr,     "STC.L SR, @-R%d"),
    Form("0100nnnn00010011", FMT_RN,           sh2_stcmgbr,    "STC.L GBR, @-R%d"),
    Form("0100nnnn00100011", FMT_RN,           sh2_stcmvbr,    "STC.L VBR, @-R%d"),
    Form("0000nnnn00001010", FMT_RN,           sh2_stsmach,    "STS MACH, R%d"),
    Form("0000nnnn00011010", FMT_RN,           sh2_stsmacl,    "STS MACL, R%d"),
    Form("0000nnnn00101010", FMT_RN,           sh2_stspr,      "STS PR, R%d"),
    Form("0100nnnn00000010", FMT_RN,           sh2_stsmmach,   "STS.L MACH, @-R%d"),
    Form("0100nnnn00010010", FMT_RN,           sh2_stsmmacl,   "STS.L MACL, @-R%d"),
    Form("0100nnnn00100010", FMT_RN,           sh2_stsmpr,     "STS.L PR, @-R%d"),
    Form("0011nnnnmmmm1000", FMT_RM_RN,        sh2_sub,        "SUB R%d, R%d"),
    Form("0011nnnnmmmm1010", FMT_RM_RN,        sh2_subc,       "SUBC R%d, R%d"),
    Form("0011nnnnmmmm1011", FMT_RM_RN,        sh2_subv,       "SUBV R%d, R%d"),
    Form("0110nnnnmmmm1000", FMT_RM_RN,        sh2_swapb,      "SWAP.B R%d, R%d"),
    Form("0110nnnnmmmm1001", FMT_RM_RN,        sh2_swapw,      "SWAP.W R%d, R%d"),
    Form("0100nnnn00011011", FMT_RN,           sh2_tas,        "TAS.B @R%d"),
    Form("11000011iiiiiiii", FMT_I8,           sh2_trapa,      "TRAPA %02X"),
    Form("0010nnnnmmmm1000", FMT_RM_RN,        sh2_tst,        "TST R%d, R%d"),
    Form("11001000iiiiiiii", FMT_I8,           sh2_tsti,       "TST %02X, R0"),
    Form("11001100iiiiiiii", FMT_I8,           sh2_tstm,       "TST.B %02X, (R0, GBR)"),
    Form("0010nnnnmmmm1010", FMT_RM_RN,        sh2_xor,        "XOR R%d, R%d"),
    Form("11001010iiiiiiii", FMT_I8,           sh2_xori,       "XOR %02X, R0"),
    Form("11001110iiiiiiii", FMT_I8,           sh2_xorm,       "XOR.B %02X, (R0, GBR)"),
    Form("0010nnnnmmmm1101", FMT_RM_RN,        sh2_xtrct,      "XTRCT R%d, R%d"),
    // fallback
    {0, 0, FMT_NONE, sh2_invalid_opcode, "UNIMPLEMENTED/INVALID"},
};
// Both counts are literals. Adding a form means changing them, the 143 row total in the
// static_assert and the 142 in the byte-size check together.
const int32_t sh2_instruction_count = 142;
// Bounds the search in sh2_lookup_index, so no row at or past this index is ever matched by
// pattern. With both counts at 142, every form is searched, and the fallback row is reached only
// through the return value sh2_instruction_count.
const int32_t sh2_implemented_count = 142;

static_assert(sizeof(sh2_instruction_table) / sizeof(sh2_instruction_table[0]) == 143);
// The decode table stores each form index in a uint8_t, so the row count, fallback included, must
// stay below 256.
static_assert(142 < 256, "the decode table holds one byte per opcode value");

// A linear scan of at most 142 compares, used while building the tables and by
// sh2_lookup_instruction, never per step. For example, 0x7105 fails NOP (mask 0xFFFF) and ADD
// Rm,Rn (0x7105 & 0xF00F is 0x7005, not 0x300C), then matches ADD #imm (mask 0xF000, match
// 0x7000), giving index 2.
int sh2_lookup_index(uint32_t opcode) {
    for (int i = 0; i < sh2_implemented_count; ++i) {
        const Sh2InstructionDesc& d = sh2_instruction_table[i];
        if ((opcode & d.mask) == d.match) return i;
    }
    // An opcode that fits no form gets the fallback row's index, whose handler is
    // sh2_invalid_opcode.
    return sh2_instruction_count;
}

void sh2_lookup_instruction(uint32_t opcode, Sh2InstructionDesc& desc) {
    // The opcode is cut to 16 bits first, so any higher bits in the argument are ignored. The
    // caller gets a copy of the row.
    desc = sh2_instruction_table[sh2_lookup_index(opcode & 0xFFFF)];
}

namespace {

// The form index and the handler of every opcode value, built on first use.
struct SharedTables {
    // One form index per 16-bit opcode value, indexed by the opcode itself.
    uint8_t index[65536];
    // 65536 function pointers, which is why the whole struct is allocated on the heap rather than
    // placed on the stack.
    Sh2Handler handlers[65536];
    // The count of opcode values whose handler is not sh2_invalid_opcode.
    int available = 0;
};

const SharedTables& Tables() {
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation safe when several threads call at once. Every later call, from any processor,
    // returns the same tables, which live until the program exits.
    static const std::unique_ptr<SharedTables> tables = [] {
        auto t = std::make_unique<SharedTables>();
        // Runs sh2_lookup_index for all 65536 opcode values, so the row order decides each entry
        // just as it does for a single lookup.
        for (uint32_t op = 0; op < 65536; ++op) {
            const int index = sh2_lookup_index(op);
            t->index[op] = uint8_t(index);
            t->handlers[op] = sh2_instruction_table[index].handler;
            // Counting by handler works because only the fallback row uses sh2_invalid_opcode.
            if (t->handlers[op] != sh2_invalid_opcode) ++t->available;
        }
        return t;
    }();
    return *tables;
}

}  // namespace

void sh2_build_decode_table(CSh2& cpu) {
    const SharedTables& tables = Tables();
    // Each processor gets its own 64 KiB copy of the index table, so changing one processor's copy
    // leaves the others alone.
    std::memcpy(cpu.m_decodeTable, tables.index, sizeof cpu.m_decodeTable);
    // The handler array is shared, not copied. The pointer stays valid for the program's lifetime
    // because the tables are static.
    cpu.m_pHandlers = tables.handlers;
    const int available = tables.available;
    // With both counts at 142, this prints 142/142 and the next line prints 0.
    LogPrintf("SH2: %d/%d implemented opcodes.\r\n", sh2_implemented_count, sh2_instruction_count);
    LogPrintf("SH2: %d unimplemented opcodes.\r\n", sh2_instruction_count - sh2_implemented_count);
    // The opcode values that reach a real handler, out of all 65536. The next line prints the
    // rest, the ones that fall back to sh2_invalid_opcode.
    LogPrintf("SH2: %d/65536 instructions available.\r\n", available);
    LogPrintf("SH2: %d unimplemented accesses.\r\n", 65536 - available);
}
