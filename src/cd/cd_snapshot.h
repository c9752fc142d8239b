// The CD block's host-interface registers as a debug view shows them, and its one store.
#pragma once

#include <cstdint>

class CCdBlock;

struct CdRegisterSnapshot {
    uint16_t HIRQ = 0;
    uint16_t HIRQMask = 0;
    uint16_t CR1 = 0, CR2 = 0, CR3 = 0, CR4 = 0;
};

CdRegisterSnapshot cd_register_snapshot(const CCdBlock& cd);
void cd_store_hirq(CCdBlock& cd, uint16_t value);
