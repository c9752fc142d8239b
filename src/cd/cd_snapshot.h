// The CD block's host-interface registers as a debug view shows them, and its one store; both
// take the block's lock.
#pragma once

#include <cstdint>

class CCdBlock;

struct CdBlockSnapshot {
    uint16_t HIRQ = 0;
    uint16_t HIRQMask = 0;
    uint16_t CR1 = 0, CR2 = 0, CR3 = 0, CR4 = 0;
};

CdBlockSnapshot cd_take_snapshot(CCdBlock* cd);
void cd_set_hirq(CCdBlock* cd, uint16_t value);
