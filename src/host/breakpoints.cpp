/*
 * Remove drops every copy of an address, Contains searches the vector linearly, and ToStrings
 * formats each entry as eight uppercase hex digits.
 */
#include "host/breakpoints.h"

#include <algorithm>
#include <cstdio>

void CBreakPointList::Remove(uint32_t address) {
    m_addresses.erase(std::remove(m_addresses.begin(), m_addresses.end(), address),
                      m_addresses.end());
}

bool CBreakPointList::Contains(uint32_t address) const {
    return std::find(m_addresses.begin(), m_addresses.end(), address) != m_addresses.end();
}

void CBreakPointList::ToStrings(std::vector<std::string>& texts) const {
    texts.clear();
    for (uint32_t address : m_addresses) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", address);
        texts.emplace_back(text);
    }
}
