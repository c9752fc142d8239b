// The SCU DSP state a debug view shows. CScu keeps these fields in this record, so a snapshot is
// a copy of it, taken on the emulation thread.
#pragma once

#include <cstdint>

class CScu;

struct ScuDspRegisters {
    uint32_t m_dataRam[4][64] = {};  // MD0 to MD3
    uint32_t RX = 0, RY = 0;
    uint32_t MULTIPLIER[2] = {};  // low word, high word
    uint32_t ALU[2] = {};         // low word, high word
    uint16_t PH = 0;
    uint32_t PL = 0;
    uint16_t ACH = 0;
    uint32_t ACL = 0;
    uint32_t RA0 = 0, WA0 = 0;
};
using ScuDspSnapshot = ScuDspRegisters;

ScuDspSnapshot scu_dsp_snapshot(const CScu& scu);
