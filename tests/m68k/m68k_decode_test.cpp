// The opcode table: every word has a handler, no two families claim one word, and the words of
// lines 9 and B to E that take the illegal-instruction exception are exactly those that the
// 68000 disassembler of binutils rejects.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "m68k/m68k_internal.h"
#include "support/test_host.h"

namespace {

TEST(M68kOpcodeTable, EveryWordHasOneHandler) {
    m68k_init();
    EXPECT_EQ(m68k_table_conflicts(), 0);
    for (uint32_t op = 0; op < 65536; ++op) {
        ASSERT_NE(m68k_opcode_table[op], nullptr) << std::hex << op;
        const uint32_t line = op >> 12;
        if (line == 0xA || line == 0xF) {
            EXPECT_EQ(m68k_opcode_table[op], line == 0xA ? m68k_op_line_a : m68k_line_f_exception)
                << std::hex << op;
        }
    }
}

TEST(M68kOpcodeTable, IllegalWordsOfLines9AndBToEMatchBinutils) {
    m68k_init();
    // Each word in a 16-byte slot padded with MOVEQ #0,D0, which is one word long and reads as
    // harmless extension words, so every slot starts a fresh instruction.
    std::vector<uint32_t> words;
    for (uint32_t op = 0x9000; op < 0xF000; ++op) {
        if ((op >> 12) != 0xA) words.push_back(op);
    }
    std::vector<uint8_t> bytes;
    for (uint32_t op : words) {
        bytes.push_back(uint8_t(op >> 8));
        bytes.push_back(uint8_t(op));
        for (int i = 0; i < 7; ++i) {
            bytes.push_back(0x70);
            bytes.push_back(0x00);
        }
    }
    CScratchDir dir;
    dir.Write("words.bin", bytes);
    const std::string command =
        std::string(M68K_OBJDUMP_PATH) + " -D -b binary -m m68k:68000 " + dir.File("words.bin");
    std::set<uint32_t> rejected;
    size_t slots = 0;
    for (const std::string& line : CommandOutputLines(command)) {
        unsigned offset = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), " %x:%n", &offset, &used) != 1 || used == 0 ||
            offset % 16 != 0)
            continue;
        ++slots;
        if (line.find(".short", size_t(used)) != std::string::npos)
            rejected.insert(words[offset / 16]);
    }
    ASSERT_EQ(slots, words.size());
    int mismatches = 0;
    for (uint32_t op : words) {
        const bool illegal = m68k_opcode_table[op] == m68k_illegal_instruction;
        const bool theirs = rejected.count(op) != 0;
        if (illegal != theirs && ++mismatches <= 20) {
            ADD_FAILURE() << std::hex << "opcode " << op << ": illegal here " << illegal
                          << ", rejected by binutils " << theirs;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // 41 words per register field in lines 9, B and D, 81 in line C, 688 in line E.
    EXPECT_EQ(rejected.size(), 3u * 8 * 41 + 8 * 81 + 688);
}

}  // namespace
