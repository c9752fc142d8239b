// The disassembler: fills a form's display text with the opcode's operands.
#include <cstdio>

#include "host/host.h"
#include "machine/memory_bus.h"
#include "sh2/sh2.h"
#include "sh2/sh2_decode.h"

namespace {

// Size of every text buffer the formatter writes into; snprintf truncates longer text, so callers
// must supply at least this many bytes.
constexpr size_t kTextSize = 512;

// The one value of a displacement form (GBR offsets, MOVA and conditional-branch targets).
uint32_t Disp8Value(Sh2Handler h, uint32_t d8, uint32_t pc) {
    // GBR forms scale the unsigned 8-bit field by their access size: a long form with d8 = 0x10
    // shows 0x40.
    if (h == sh2_movblg || h == sh2_movbsg) return d8;
    if (h == sh2_movwlg || h == sh2_movwsg) return d8 * 2;
    if (h == sh2_movllg || h == sh2_movlsg) return d8 * 4;
    // MOVA's target is counted from pc + 4 and rounded down to a multiple of 4: at pc 0x1002 with
    // d8 = 1 it shows (0x1006 + 4) & ~3 = 0x1008.
    if (h == sh2_mova) return (pc + 4 + d8 * 4) & ~3u;
    // Every other D8 form takes d8 as a signed byte counting instructions: d8 = 0xFE at pc 0x100
    // shows 0x104 - 4 = 0x100.
    return pc + 4 + uint32_t(int32_t(int8_t(d8))) * 2;  // BF, BT, BF/S, BT/S
}

}  // namespace

void sh2_format_instruction_string(CSh2& cpu, uint32_t opcode, char* text, uint32_t pc) {
    // Only the low 16 bits pick the form and its operands.
    opcode &= 0xFFFF;
    const Sh2InstructionDesc& d = sh2_decoded(cpu, opcode);
    const uint32_t n = (opcode >> 8) & 15, m = (opcode >> 4) & 15;
    const uint32_t d4 = opcode & 0xF, d8 = opcode & 0xFF, d12 = opcode & 0xFFF;
    const char* f = d.mnemonic;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    switch (d.format) {
        case FMT_NONE: std::snprintf(text, kTextSize, "%s", f); break;
        case FMT_RN:
        case FMT_RM: std::snprintf(text, kTextSize, f, n); break;
        case FMT_RM_RN: std::snprintf(text, kTextSize, f, m, n); break;
        case FMT_D4_RM:
        case FMT_D4_RN: std::snprintf(text, kTextSize, f, d4, m); break;
        case FMT_RM_D4_RN: std::snprintf(text, kTextSize, f, m, d4, n); break;
        case FMT_D8: std::snprintf(text, kTextSize, f, Disp8Value(d.handler, d8, pc)); break;
        case FMT_D12: {
            // Shifting the 12-bit field to the top of a 16-bit value and shifting it back
            // arithmetically sign-extends it: 0xFFF becomes -1, so a branch at pc 0x200 shows
            // 0x202.
            const uint32_t disp = uint32_t(int32_t(int16_t(uint16_t(d12 << 4))) >> 4);
            std::snprintf(text, kTextSize, f, pc + 4 + disp * 2);
            break;
        }
        case FMT_D8_RN: {
            const uint32_t address =
                d.handler == sh2_movli ? (pc + 4 + d8 * 4) & ~3u : pc + 4 + d8 * 2;
            std::snprintf(text, kTextSize, f, address, n);
            break;
        }
        case FMT_I8: std::snprintf(text, kTextSize, f, d8); break;
        case FMT_I8_RN: std::snprintf(text, kTextSize, f, d8, n); break;
        case FMT_D4_RM_RN: std::snprintf(text, kTextSize, f, d4, m, n); break;
        default: std::snprintf(text, kTextSize, "%s", f); break;
    }
#pragma GCC diagnostic pop
}

void sh2_disassemble(CSh2& cpu, uint32_t address) {
    // The word read at address is both decoded and shown, and address serves as the PC for
    // relative targets.
    const uint32_t opcode = bus_read(*cpu.m_pBus, address, ACCESS_WORD) & 0xFFFF;
    char text[kTextSize];
    sh2_format_instruction_string(cpu, opcode, text, address);
    LogPrintf("%08X %04X: %s\r\n", address, opcode, text);
}
