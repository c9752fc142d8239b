// The SH-2 registers a debug view shows. CSh2 keeps its registers in this record, so a snapshot
// is a copy of it, taken on the emulation thread.
#pragma once

#include <cstdint>

class CSh2;

struct Sh2Registers {
    uint32_t R[16] = {};
    uint32_t SR = 0, GBR = 0, VBR = 0, MACH = 0, MACL = 0, PR = 0;
    uint32_t PC = 0;  // address of the instruction being executed
};
using Sh2Snapshot = Sh2Registers;

Sh2Snapshot sh2_snapshot(const CSh2& cpu);
