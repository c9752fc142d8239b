// The SH-2 registers a debug view shows, copied on the emulation thread.
#pragma once

#include <cstdint>

class CSh2;

struct Sh2Snapshot {
    uint32_t R[16] = {};
    uint32_t SR = 0, GBR = 0, VBR = 0, MACH = 0, MACL = 0, PR = 0, PC = 0;
};

Sh2Snapshot sh2_snapshot(const CSh2& cpu);
