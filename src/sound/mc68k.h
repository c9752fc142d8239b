// The sound CPU: the MC68000 interpreter over the 2 MB sound memory, reset by the SMPC's SNDON
// and stepped one instruction at a time by the emulation loop.
#pragma once

#include <cstdint>

#include "host/variant.h"
#include "m68k/m68k.h"

class CMc68k {
public:
    // Maps the sound memory as the 68000's whole address space (both modes).
    explicit CMc68k(uint8_t* soundRam, Variant variant = Variant::V06);
    virtual ~CMc68k();
    CMc68k(const CMc68k&) = delete;
    CMc68k& operator=(const CMc68k&) = delete;

    bool m68k_map_memory();
    // Resets the 68000 from the vectors at 0 and 4 and logs the outcome.
    void m68k_reset_sound_cpu();
    // One instruction; the earlier program also reports the interpreter's results.
    void m68k_step();

    uint8_t m_bSoundOn = 0;
    uint8_t* m_pSoundRam;

private:
    const Variant m_variant;
    M68kFetchRegion m_fetch[2];
    M68kMemRegion m_data[2];  // serves the four data tables alike
};
