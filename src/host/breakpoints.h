// Master SH-2 program-counter breakpoints, in the order they were added; duplicates allowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBreakPointList {
public:
    CBreakPointList() = default;
    virtual ~CBreakPointList() = default;
    CBreakPointList(const CBreakPointList&) = default;
    CBreakPointList& operator=(const CBreakPointList&) = default;

    void Add(uint32_t address) { m_addresses.push_back(address); }
    void Remove(uint32_t address);
    bool Contains(uint32_t address) const;
    // Empties texts, then appends one "%08X" text per address in list order.
    void ToStrings(std::vector<std::string>& texts) const;

    bool IsEmpty() const { return m_addresses.empty(); }
    const std::vector<uint32_t>& Addresses() const { return m_addresses; }

private:
    std::vector<uint32_t> m_addresses;
};
