/*
 * Builds the debug windows' texts as fixed-width upper-case hexadecimal and reads typed
 * hexadecimal back, using C sscanf and snprintf; no state is kept between calls.
 */
#include "machine/debug_text.h"

#include <cinttypes>
#include <cstdio>

namespace debug_text {

uint32_t ParseAddress(const std::string& text) {
    unsigned int value = 0;
    // The scan's result is not checked, so text with no hexadecimal digit leaves value at 0.
    std::sscanf(text.c_str(), "%08X", &value);
    return value;
}

bool ParseWord(const std::string& text, uint16_t* value) {
    unsigned int read = 0;
    if (std::sscanf(text.c_str(), "%04X", &read) != 1) return false;
    *value = uint16_t(read);
    return true;
}

std::string Hex8(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string Hex4(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string Wide(uint32_t low, uint32_t high) {
    char text[24];
    // Twelve digits pad short values: high 0x1 and low 0x2 give 000100000002; a larger high word
    // yields up to 16 digits.
    std::snprintf(text, sizeof text, "%012" PRIX64, (uint64_t(high) << 32) | low);
    return text;
}

std::array<std::string, kSh2FieldCount> Sh2Fields(const Sh2Snapshot& cpu) {
    std::array<std::string, kSh2FieldCount> fields;
    for (size_t n = 0; n < 16; ++n) fields[n] = Hex8(cpu.R[n]);
    // The seven remaining registers follow R0-R15 in the window's order, at fields 16 to 22.
    const uint32_t rest[] = {cpu.GBR, cpu.VBR, cpu.MACH, cpu.MACL, cpu.PC, cpu.PR, cpu.SR};
    for (size_t i = 0; i < 7; ++i) fields[16 + i] = Hex8(rest[i]);
    return fields;
}

ScuDspTexts ScuDspFields(const ScuDspSnapshot& dsp) {
    ScuDspTexts t;
    t.ACH = Hex4(dsp.ACH);
    t.ACL = Hex8(dsp.ACL);
    t.PH = Hex4(dsp.PH);
    t.PL = Hex8(dsp.PL);
    t.ALU = Wide(dsp.ALU[0], dsp.ALU[1]);
    t.RX = Hex8(dsp.RX);
    t.RY = Hex8(dsp.RY);
    t.MULTIPLIER = Wide(dsp.MULTIPLIER[0], dsp.MULTIPLIER[1]);
    t.RA0 = Hex8(dsp.RA0);
    t.WA0 = Hex8(dsp.WA0);
    for (size_t bank = 0; bank < 4; ++bank) {
        for (size_t n = 0; n < 64; ++n) t.MD[bank][n] = Hex8(dsp.m_dataRam[bank][n]);
    }
    return t;
}

std::array<std::string, 6> CdFields(const CdBlockSnapshot& cd) {
    return {Hex4(cd.HIRQ), Hex4(cd.HIRQMask), Hex4(cd.CR1),
            Hex4(cd.CR2),  Hex4(cd.CR3),      Hex4(cd.CR4)};
}

std::string MemoryDump(uint32_t start, const uint8_t* bytes) {
    std::string text;
    // Each line is 10 + 48 + 2 + 16 + 2 = 78 characters, so 32 lines fill the reserved 2,496
    // exactly.
    text.reserve(kDumpBytes / 16 * 78);
    char cell[16];
    for (uint32_t line = 0; line < kDumpBytes / 16; ++line) {
        const uint8_t* b = bytes + line * 16;
        std::snprintf(cell, sizeof cell, "%08X: ", start + line * 16);
        text += cell;
        for (int i = 0; i < 16; ++i) {
            std::snprintf(cell, sizeof cell, "%02X%c", b[i], i == 7 ? '-' : ' ');
            text += cell;
        }
        text += "  ";
        // Bytes outside printable ASCII show as a dot.
        for (int i = 0; i < 16; ++i) text += b[i] >= 0x20 && b[i] <= 0x7E ? char(b[i]) : '.';
        text += "\r\n";
    }
    return text;
}

uint32_t SpinAddress(uint32_t address, int proposed) {
    // Unsigned arithmetic wraps: 0x00000100 stepped back becomes 0xFFFFFF00.
    if (proposed == -1) return address - 0x200;
    if (proposed == 1) return address + 0x200;
    return address;
}

}  // namespace debug_text
