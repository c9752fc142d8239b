/*
 * Checks the SH-2 instruction form table and its uses. Form patterns must never overlap and must
 * cover exactly 53752 of the 65536 opcodes. Lookup falls back to an invalid-opcode form, and the
 * per-opcode handler table shared by both processors must agree with lookup. The table's valid set
 * is also compared against objdump's disassembly of every 16-bit word, and each processor's
 * construction log must carry the same statistics.
 */
#include "sh2/sh2_decode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "sh2_fixture.h"

namespace {

TEST(Sh2DecodeTable, FormsDoNotOverlapAndCoverTheDocumentedCount) {
    ASSERT_EQ(sh2_instruction_count, 142);
    ASSERT_EQ(sh2_implemented_count, 142);
    int covered = 0;
    for (int i = 0; i < sh2_instruction_count; ++i) {
        const Sh2InstructionDesc& d = sh2_instruction_table[i];
        // Match bits outside the mask could never be hit, since those opcode bits are masked off
        // before comparing.
        EXPECT_EQ(d.match & ~d.mask, 0) << d.mnemonic;
        // A form covers 2 to the power of its free bits; a mask with 8 set bits adds 256 opcodes.
        covered += 1 << (16 - std::popcount(unsigned(d.mask)));
    }
    // Every opcode value matches at most one form, so the per-form counts add up exactly.
    int matched = 0;
    // Brute force over all 16-bit values; hits counts the forms whose masked opcode equals their
    // match.
    for (uint32_t op = 0; op < 65536; ++op) {
        int hits = 0;
        for (int i = 0; i < sh2_instruction_count; ++i) {
            hits += (op & sh2_instruction_table[i].mask) == sh2_instruction_table[i].match;
        }
        ASSERT_LE(hits, 1) << std::hex << op;
        matched += hits;
    }
    // matched can equal covered only if no opcode is counted by two forms.
    EXPECT_EQ(matched, 53752);
    EXPECT_EQ(covered, 53752);
}

TEST(Sh2DecodeTable, LookupEdgeCases) {
    Sh2InstructionDesc d;
    sh2_lookup_instruction(0x0009, d);
    EXPECT_EQ(d.handler, sh2_nop);
    // All three fall back to the invalid-opcode descriptor: handler, mnemonic and FMT_NONE.
    for (uint32_t op : {0x0000u, 0xFFFFu, 0x0001u}) {
        sh2_lookup_instruction(op, d);
        EXPECT_EQ(d.handler, sh2_invalid_opcode);
        EXPECT_STREQ(d.mnemonic, "UNIMPLEMENTED/INVALID");
        EXPECT_EQ(d.format, FMT_NONE);
    }
    // SHAL and SHLL share the sh2_shll handler but keep their own mnemonics.
    Sh2InstructionDesc shal, shll;
    sh2_lookup_instruction(0x4020, shal);
    sh2_lookup_instruction(0x4000, shll);
    EXPECT_EQ(shal.handler, sh2_shll);
    EXPECT_EQ(shll.handler, sh2_shll);
    EXPECT_STREQ(shal.mnemonic, "SHAL R%d");
    EXPECT_STREQ(shll.mnemonic, "SHLL R%d");
    sh2_lookup_instruction(0x0023, d);
    EXPECT_STREQ(d.mnemonic, "BRA R%d");
    sh2_lookup_instruction(0x8800, d);
    EXPECT_STREQ(d.mnemonic, "CMP/IM %02X, R0");
}

TEST_F(Sh2Test, ConstructionLogsTheStatisticsForBothProcessors) {
    const std::vector<std::string> lines = rig.Host().Lines();
    const std::vector<std::string> stats = {
        "SH2: 142/142 implemented opcodes.\r\n", "SH2: 0 unimplemented opcodes.\r\n",
        "SH2: 53752/65536 instructions available.\r\n", "SH2: 11784 unimplemented accesses.\r\n"};
    // Each header must be followed directly by the four statistics lines in order; 11784 is 65536
    // minus 53752.
    for (const char* header : {"\r\nPrimary Cpu ---\r\n", "\r\nSecondary Cpu ---\r\n"}) {
        auto it = std::find(lines.begin(), lines.end(), header);
        ASSERT_NE(it, lines.end()) << header;
        for (const std::string& s : stats) {
            ++it;
            ASSERT_NE(it, lines.end());
            EXPECT_EQ(*it, s);
        }
    }
}

// The step's handler table is the forms' table in another shape, shared by both processors.
TEST_F(Sh2Test, HandlerTableFollowsTheForms) {
    ASSERT_EQ(cpu.m_pHandlers, rig.Slave().m_pHandlers);
    int mismatches = 0;
    for (uint32_t op = 0; op < 65536; ++op) {
        // Every mismatch is counted, but only the first ten are reported.
        if (cpu.m_pHandlers[op] != sh2_decoded(cpu, op).handler && ++mismatches <= 10) {
            ADD_FAILURE() << std::hex << "opcode " << op;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The decode table's valid set must equal what the SH-2 disassembler of binutils accepts.
TEST_F(Sh2Test, ValidOpcodesMatchBinutils) {
    const std::string file = "all_words.bin";
    {
        // Each opcode is written big-endian in two bytes, so byte offset / 2 gives the opcode
        // back.
        std::ofstream out(file, std::ios::binary);
        for (uint32_t op = 0; op < 65536; ++op) {
            const char bytes[2] = {char(op >> 8), char(op & 0xFF)};
            out.write(bytes, 2);
        }
    }
    // -z keeps zero blocks, -D disassembles everything and -b binary with -EB treats the file as
    // raw big-endian words.
    const std::string command =
        std::string(SH_ELF_OBJDUMP_PATH) + " -z -D -b binary -m sh2 -EB " + file;
    std::set<uint32_t> invalid;
    int listed = 0;
    for (const std::string& line : CommandOutputLines(command)) {
        unsigned offset = 0;
        char b0[3], b1[3];
        int used = 0;
        // Lines other than offset-and-two-bytes entries are skipped; %n records where the bytes
        // end, so .word is only searched for after them.
        if (std::sscanf(line.c_str(), " %x:\t%2s %2s%n", &offset, b0, b1, &used) != 3) continue;
        ++listed;
        // objdump prints .word for words it cannot decode.
        if (line.find(".word", size_t(used)) != std::string::npos) invalid.insert(offset / 2);
    }
    // Every word must appear exactly once in the listing.
    ASSERT_EQ(listed, 65536);
    int mismatches = 0;
    for (uint32_t op = 0; op < 65536; ++op) {
        const bool ours = sh2_decoded(cpu, op).handler != sh2_invalid_opcode;
        const bool theirs = invalid.count(op) == 0;
        if (ours != theirs && ++mismatches <= 10) {
            ADD_FAILURE() << std::hex << "opcode " << op << ": decode table " << ours
                          << ", binutils " << theirs;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(65536 - int(invalid.size()), 53752);
}

}  // namespace
