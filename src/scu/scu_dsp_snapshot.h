// The SCU DSP state a debug view shows, copied on the emulation thread.
#pragma once

#include <cstdint>

class CScu;

struct ScuDspSnapshot {
    uint32_t MD[4][64] = {};
    uint32_t RX = 0, RY = 0;
    uint32_t MULTIPLIER[2] = {};  // low word, high word
    uint32_t ALU[2] = {};         // low word, high word
    uint16_t PH = 0;
    uint32_t PL = 0;
    uint16_t ACH = 0;
    uint32_t ACL = 0;
    uint32_t RA0 = 0, WA0 = 0;
};

ScuDspSnapshot scu_dsp_snapshot(const CScu& scu);
