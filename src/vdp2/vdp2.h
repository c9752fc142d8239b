// The VDP2 background processor's state: VRAM, colour RAM and the register file.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/access_size.h"
#include "machine/ram_block.h"

class CSh2;

// Register file indices (offset / 2).
enum Vdp2Register : int { VDP2_TVMD = 0x000 / 2, VDP2_TVSTAT = 0x004 / 2 };

class CVdp2 {
public:
    CVdp2();
    ~CVdp2();

    int32_t m_nScreenHeight = 224;
    int32_t m_nScreenWidth = 320;
    uint8_t m_bRegChanged = 0;
    uint8_t m_bCramChanged = 0;
    CRamBlock* m_pVram;
    CRamBlock* m_pCram;
    uint16_t m_awRegs[144] = {};
    std::atomic<uint8_t> m_bLog{0};
};

uint32_t vdp2_read_register(CVdp2* vdp2, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp2_write_register(CVdp2* vdp2, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size);
uint32_t vdp2_read_vram(CVdp2* vdp2, CSh2* accessor, uint32_t offset, AccessSize size);
uint32_t vdp2_read_cram(CVdp2* vdp2, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp2_write_cram(CVdp2* vdp2, CSh2* accessor, uint32_t offset, uint32_t value,
                     AccessSize size);
