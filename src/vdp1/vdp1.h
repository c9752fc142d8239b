// The VDP1 sprite processor as the SH-2 sees it: VRAM, frame buffer and registers.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/access_size.h"
#include "machine/ram_block.h"

class CSh2;

class CVdp1 {
public:
    CVdp1();
    virtual ~CVdp1();

    CRamBlock* m_pVram;         // 512 KB, 0xFF at creation
    CRamBlock* m_pFrameBuffer;  // 256 KB, 0xFF at creation
    uint16_t TVMR = 0, FBCR = 0, PTMR = 0, EWDR = 0, EWLR = 0, EWRR = 0, ENDR = 0, EDSR = 0,
             LOPR = 0, COPR = 0, MODR = 0;
    std::atomic<uint8_t> m_bLog{0};
};

uint32_t vdp1_read_vram(CVdp1* vdp1, CSh2* accessor, uint32_t offset, AccessSize size);
uint32_t vdp1_read_framebuffer(CVdp1* vdp1, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp1_write_framebuffer(CVdp1* vdp1, CSh2* accessor, uint32_t offset, uint32_t value,
                            AccessSize size);
uint32_t vdp1_read_register(CVdp1* vdp1, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp1_write_register(CVdp1* vdp1, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size);
