// The debug windows' texts, made without any window: register fields, the memory dump, the
// DSP lists, and the reading of typed hexadecimal values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cd/cd_snapshot.h"
#include "scu/scu_dsp_snapshot.h"
#include "sh2/sh2_snapshot.h"

namespace debug_text {

// A typed address: the C scan "%08X" into a value preset to 0 (at most eight hexadecimal
// digits after leading white space; no digit gives 0).
uint32_t ParseAddress(const std::string& text);
// A typed 16-bit register: the C scan "%04X"; false (value untouched) when no digit is read.
bool ParseWord(const std::string& text, uint16_t* value);

std::string Hex8(uint32_t value);
std::string Hex4(uint32_t value);
// Two words as one 64-bit value, the first the low half, at least 12 digits.
std::string Wide(uint32_t low, uint32_t high);

// The SH-2 window's 23 fields in the order the refresh writes them: R0 to R15, GBR, VBR, MACH,
// MACL, PC, PR, SR.
inline constexpr int kSh2FieldCount = 23;
std::array<std::string, kSh2FieldCount> Sh2Fields(const Sh2Snapshot& cpu);

// The SCU DSP window's texts.
struct ScuDspTexts {
    std::string ACH, ACL, ALU, MULTIPLIER, PH, PL, RX, RY, RA0, WA0;
    std::array<std::array<std::string, 64>, 4> MD;  // MD0 to MD3, word n on line n
};
ScuDspTexts ScuDspFields(const ScuDspSnapshot& dsp);

// The CD block window's six fields: HIRQ, HIRQMask, CR1 to CR4, each "%04X".
std::array<std::string, 6> CdFields(const CdBlockSnapshot& cd);

// The memory window: 32 lines of 16 bytes from start, "%08X: ", the bytes "%02X" with "-"
// after the eighth and " " after the others, two blanks, the characters (0x20-0x7E, else "."),
// "\r\n". 2,496 characters.
inline constexpr uint32_t kDumpBytes = 512;
std::string MemoryDump(uint32_t start, const uint8_t* bytes);
// One spin step: -1 moves back 0x200, +1 forward, anything else stays; 32-bit wrap.
uint32_t SpinAddress(uint32_t address, int proposed);

}  // namespace debug_text
