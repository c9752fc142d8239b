// The VDP1 sprite processor as the SH-2 sees it: VRAM, frame buffer and registers.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/access_size.h"
#include "host/ram_block.h"
#include "host/variant.h"

class CSaturn;
class CSh2;

// One command-table entry: the first fifteen words of a 32-byte entry in VRAM.
struct Vdp1Command {
    uint16_t CMDCTRL = 0, CMDLINK = 0, CMDPMOD = 0, CMDCOLR = 0, CMDSRCA = 0, CMDSIZE = 0,
             CMDXA = 0, CMDYA = 0, CMDXB = 0, CMDYB = 0, CMDXC = 0, CMDYC = 0, CMDXD = 0,
             CMDYD = 0, CMDGRDA = 0;
};

class CVdp1 {
public:
    static constexpr uint32_t kVramSize = 0x80000;
    static constexpr uint32_t kFrameBufferSize = 0x40000;

    // The machine gives the program variant and the way to the SCU (for the renderer's
    // SpriteEnd bit); without one the chip behaves as the full program and reaches no SCU.
    explicit CVdp1(CSaturn* saturn = nullptr);
    virtual ~CVdp1();
    CVdp1(const CVdp1&) = delete;
    CVdp1& operator=(const CVdp1&) = delete;

    std::unique_ptr<CRamBlock> m_pVram;  // 512 KB, 0xFF at creation
    // Registers: written by the guest on the emulation thread, read (and FBCR, EDSR written) by
    // the renderer on the display thread.
    std::atomic<uint16_t> TVMR{0}, FBCR{0}, PTMR{0}, EWDR{0}, EWLR{0}, EWRR{0}, ENDR{0},
        EDSR{0}, LOPR{0}, COPR{0}, MODR{0};
    std::unique_ptr<CRamBlock> m_pFrameBuffer;  // 256 KB, 0xFF at creation
    std::atomic<uint8_t> m_bLog{0};

    CSaturn* m_pSaturn;
    const Variant m_variant;
};

void vdp1_init(CVdp1* vdp1);
uint32_t vdp1_read_vram(CVdp1* vdp1, CSh2* accessor, uint32_t offset, AccessSize size);
// Earlier program only: its bus stores VRAM through this bounded entry.
void vdp1_write_vram(CVdp1* vdp1, CSh2* accessor, uint32_t offset, uint32_t value,
                     AccessSize size);
uint32_t vdp1_read_framebuffer(CVdp1* vdp1, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp1_write_framebuffer(CVdp1* vdp1, CSh2* accessor, uint32_t offset, uint32_t value,
                            AccessSize size);
uint32_t vdp1_read_register(CVdp1* vdp1, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp1_write_register(CVdp1* vdp1, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size);
// Reads the command-table entry at address (taken modulo 64 KB).
void vdp1_fetch_command(CVdp1* vdp1, uint32_t address, Vdp1Command* command);
// Big-endian read of any block; bytes past its end read as 0.
uint32_t vdp1_peek_vram(const CRamBlock* block, uint32_t offset, AccessSize size);
