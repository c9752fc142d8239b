/*
 * Checks the text sh2_format_instruction_string produces for single opcodes, including PC-relative
 * targets computed from the given PC. It also checks that sh2_disassemble reads its opcode through
 * the bus and logs address, opcode and text as one line, even for an address the bus cannot
 * decode.
 */
#include <gtest/gtest.h>

#include <string>

#include "sh2_fixture.h"

namespace {

TEST_F(Sh2Test, InstructionTexts) {
    struct Case {
        uint16_t opcode;
        uint32_t pc;
        const char* text;
    };
    // Targets come from pc: BSR 0xB001 at 0x06004000 gives 0x06004000 + 4 + 1 * 2 = 0x06004006.
    // MOVA 0xC710 at 0x06004002 gives (pc & ~3) + 4 + 0x10 * 4 = 0x06004044. Digit widths differ
    // per form: BRA prints without padding, BF with eight digits.
    const Case cases[] = {
        {0x312C, 0x06004000, "ADD R2, R1"},
        {0x7FFF, 0x06004000, "ADD FF, R15"},
        {0xAFFE, 0x06004000, "BRA 6004000"},
        {0xB001, 0x06004000, "BSR 6004006"},
        {0x8BFE, 0x06004000, "BF 06004000"},
        {0x8D02, 0x06004000, "BT/S 06004008"},
        {0xC710, 0x06004002, "MOVA @(06004044, PC), R0"},
        {0x5123, 0x06004000, "MOV.L @(3, R2), R1"},
        {0x1123, 0x06004000, "MOV.L R2, @(3, R1)"},
        {0x8123, 0x06004000, "MOV.W R0, @(3, R2)"},
        {0x8523, 0x06004000, "MOV.W @(3, R2), R0"},
        {0xC502, 0x06004000, "MOV.W @(004, GBR), R0"},
        {0xC402, 0x06004000, "MOV.B @(02, GBR), R0"},
        {0xC202, 0x06004000, "MOV.L R0, @(008, GBR)"},
        {0xD301, 0x06004002, "MOV.L @(06004008, PC), R3"},
        {0x9301, 0x06004002, "MOV.W @(06004008, PC), R3"},
        {0x0000, 0x06004000, "UNIMPLEMENTED/INVALID"},
        {0x0009, 0x06004000, "NOP"},
        {0x0023, 0x06004000, "BRA R0"},
        {0x4A2B, 0x06004000, "JMP @R10"},
        {0x8880, 0x06004000, "CMP/IM 80, R0"},
        {0xC3FF, 0x06004000, "TRAPA FF"},
        {0xCCFF, 0x06004000, "TST.B FF, (R0, GBR)"},
        {0x4020, 0x06004000, "SHAL R0"},
        {0x0F2A, 0x06004000, "STS PR, R15"},
        {0x6EF3, 0x06004000, "MOV R15, R14"},
        {0x2FE6, 0x06004000, "MOV.L R14, @-R15"},
        {0x4F0F, 0x06004000, "MAC.W @R0+, @R15+"},
    };
    // Formatted text is written into this buffer.
    char text[512];
    for (const Case& c : cases) {
        sh2_format_instruction_string(cpu, c.opcode, text, c.pc);
        EXPECT_STREQ(text, c.text) << std::hex << c.opcode;
    }
}

TEST_F(Sh2Test, DisassembleLogsTheLineAndReadsThroughTheBus) {
    bus_write(rig.Bus(), 0x06004000, 0x312C, ACCESS_WORD);
    rig.Host().Clear();
    // The opcode comes from the bus, so the word written above is what gets decoded.
    sh2_disassemble(cpu, 0x06004000);
    EXPECT_TRUE(rig.Host().HasLine("06004000 312C: ADD R2, R1\r\n"));
    rig.Host().Clear();
    // The next word was never written and reads 0000, which decodes as invalid.
    sh2_disassemble(cpu, 0x06004002);
    EXPECT_TRUE(rig.Host().HasLine("06004002 0000: UNIMPLEMENTED/INVALID\r\n"));
    // An address that nothing decodes: the bus logs its line, the opcode reads as 0000.
    rig.Host().Clear();
    // The bus logs its own undecoded-read line, and disassembly still logs one line with opcode
    // 0000.
    sh2_disassemble(cpu, 0x10000000);
    EXPECT_EQ(rig.Host().CountContaining("Undecoded read access at 10000000.W"), 1u);
    EXPECT_TRUE(rig.Host().HasLine("10000000 0000: UNIMPLEMENTED/INVALID\r\n"));
}

}  // namespace
