// A flat address space for the 68000 interpreter: one region over all 16 MB in every table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "m68k/m68k.h"

// Gives the interpreter one 16 MB RAM that serves every fetch and data table, with word and long
// helpers for placing and checking guest values.
class M68kFlatMemory {
public:
    static constexpr uint32_t kSize = 0x1000000;

    // Two spare bytes let a word at 0xFFFFFF, which the mask leaves unchanged, be copied without
    // leaving the vector.
    M68kFlatMemory() : m_ram(kSize + 2, 0) {
        m68k_init();
        m_fetch[0] = {0, kSize - 1, intptr_t(m_ram.data())};
        m_fetch[1] = {0xFFFFFFFF, 0xFFFFFFFF, 0};
        m_data[0] = {0, kSize - 1, nullptr, m_ram.data()};
        m_data[1] = {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr};
        // One data region with no callback backs byte and word reads and writes alike, and each
        // table ends with its all-ones entry.
        const M68kMemoryMap map{m_fetch, m_data, m_data, m_data, m_data};
        m68k_context = M68kContext{};
        m68k_context.supervisor = map;
        m68k_context.user = map;
        m68k_context.current = map;
    }
    // Guest word at an even address.
    void PokeWord(uint32_t address, uint16_t w) { std::memcpy(&m_ram[address & (kSize - 1)], &w, 2); }
    uint16_t PeekWord(uint32_t address) const {
        uint16_t w;
        std::memcpy(&w, &m_ram[address & (kSize - 1)], 2);
        return w;
    }
    // High word first, so a long reads in guest order.
    void PokeLong(uint32_t address, uint32_t v) {
        PokeWord(address, uint16_t(v >> 16));
        PokeWord(address + 2, uint16_t(v));
    }
    uint32_t PeekLong(uint32_t address) const {
        return (uint32_t(PeekWord(address)) << 16) | PeekWord(address + 2);
    }
    void PokeWords(uint32_t address, const std::vector<uint16_t>& words) {
        for (uint16_t w : words) {
            PokeWord(address, w);
            address += 2;
        }
    }

protected:
    std::vector<uint8_t> m_ram;
    M68kFetchRegion m_fetch[2];
    M68kMemRegion m_data[2];
};
