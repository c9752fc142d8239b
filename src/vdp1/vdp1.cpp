/*
 * Gives the SH-2 side of the VDP1. VRAM and frame-buffer accesses go through the shared bounded
 * block readers and writers. The eleven registers sit at even offsets 0x00 to 0x16, with no
 * register at 0x0E, and are reached through RegisterAt. Command-table entries are copied out of
 * VRAM for the renderer. vdp1_init, run by the constructor, makes both blocks, fills them with
 * 0xFF and zeroes every register. The accessor CSh2 is used only for the PC in log lines, which
 * are written while m_bLog is nonzero.
 */
#include "vdp1/vdp1.h"

#include <cstring>

#include "host/host.h"
#include "machine/saturn.h"
#include "sh2/sh2.h"

namespace {

// A null accessor logs PC 0.
uint32_t PcOf(const CSh2* accessor) { return accessor != nullptr ? accessor->PC : 0; }

// The register at an offset of the window, or null for offsets without one.
std::atomic<uint16_t>* RegisterAt(CVdp1* v, uint32_t offset) {
    switch (offset) {
        case 0x00: return &v->TVMR;
        case 0x02: return &v->FBCR;
        case 0x04: return &v->PTMR;
        case 0x06: return &v->EWDR;
        case 0x08: return &v->EWLR;
        case 0x0A: return &v->EWRR;
        case 0x0C: return &v->ENDR;
        case 0x10: return &v->EDSR;
        case 0x12: return &v->LOPR;
        case 0x14: return &v->COPR;
        case 0x16: return &v->MODR;
        default: return nullptr;
    }
}

// Memory entries, bounded like every block of the bus: an access that would leave the block
// logs "Mem acess Error", reads 0 and stores nothing.
uint32_t ReadMemory(const CVdp1*, const CRamBlock* block, uint32_t offset, AccessSize size) {
    return ReadBlock(*block, offset, size);
}

void WriteMemory(const CVdp1*, CRamBlock* block, uint32_t offset, uint32_t value,
                 AccessSize size) {
    WriteBlock(*block, offset, value, size);
}

}  // namespace

CVdp1::CVdp1(CSaturn* saturn)
    : m_pSaturn(saturn), m_variant(saturn != nullptr ? saturn->m_variant : Variant::V06) {
    vdp1_init(this);
}

CVdp1::~CVdp1() = default;

void vdp1_init(CVdp1* vdp1) {
    // make_unique replaces any existing blocks, so calling init again discards the old VRAM and
    // frame-buffer contents.
    vdp1->m_pVram = std::make_unique<CRamBlock>(CVdp1::kVramSize);
    vdp1->m_pFrameBuffer = std::make_unique<CRamBlock>(CVdp1::kFrameBufferSize);
    std::memset(vdp1->m_pVram->m_pData, 0xFF, vdp1->m_pVram->m_nSize);
    std::memset(vdp1->m_pFrameBuffer->m_pData, 0xFF, vdp1->m_pFrameBuffer->m_nSize);
    // Walks 0x00 to 0x16 in steps of 2; 0x0E yields null and is skipped.
    for (uint32_t offset = 0; offset <= 0x16; offset += 2) {
        if (std::atomic<uint16_t>* reg = RegisterAt(vdp1, offset)) reg->store(0);
    }
    vdp1->m_bLog = 0;
}

uint32_t vdp1_peek_vram(const CRamBlock* block, uint32_t offset, AccessSize size) {
    const uint32_t bytes = AccessBytes(size);
    if (bytes == 0) return 0;
    // Written as bytes <= size - offset so that offset + bytes cannot overflow. Otherwise the
    // bytes are gathered one by one: a word at 0x7FFFF of a 0x80000-byte block reads data[0x7FFFF]
    // << 8 with a 0 low byte.
    if (offset < block->m_nSize && bytes <= block->m_nSize - offset) {
        return LoadBE(block->m_pData + offset, size);
    }
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t at = offset + i;
        // The at >= offset test catches addresses that wrapped past 32 bits; those bytes read 0
        // too.
        const uint8_t b = (at >= offset && at < block->m_nSize) ? block->m_pData[at] : 0;
        value = (value << 8) | b;
    }
    return value;
}

uint32_t vdp1_read_vram(CVdp1* vdp1, CSh2*, uint32_t offset, AccessSize size) {
    return ReadMemory(vdp1, vdp1->m_pVram.get(), offset, size);
}

void vdp1_write_vram(CVdp1* vdp1, CSh2*, uint32_t offset, uint32_t value, AccessSize size) {
    WriteMemory(vdp1, vdp1->m_pVram.get(), offset, value, size);
}

uint32_t vdp1_read_framebuffer(CVdp1* vdp1, CSh2*, uint32_t offset, AccessSize size) {
    return ReadMemory(vdp1, vdp1->m_pFrameBuffer.get(), offset, size);
}

void vdp1_write_framebuffer(CVdp1* vdp1, CSh2*, uint32_t offset, uint32_t value,
                            AccessSize size) {
    WriteMemory(vdp1, vdp1->m_pFrameBuffer.get(), offset, value, size);
}

uint32_t vdp1_read_register(CVdp1* vdp1, CSh2* accessor, uint32_t offset, AccessSize size) {
    const bool log = vdp1->m_bLog != 0;
    if (log) {
        LogPrintf("Read access VDP1 Registers %5X.%c (PC=%8X)\n", offset, SizeLetter(size),
                  PcOf(accessor));
    }
    // A byte read returns the register's low 8 bits at its even offset. Odd offsets have no entry
    // and read 0, with an error line when logging.
    const std::atomic<uint16_t>* reg = RegisterAt(vdp1, offset);
    if (reg == nullptr) {
        if (log) {
            LogPrintf("Error VDP1 Registers %5X.%c (PC=%8X)\n", offset, SizeLetter(size),
                      PcOf(accessor));
        }
        return 0;
    }
    const uint16_t value = reg->load();
    switch (size) {
        case ACCESS_BYTE: return value & 0xFF;
        case ACCESS_WORD:
        // A long read gives only this register's 16 bits, not the next register's.
        case ACCESS_LONG: return value;
        default: return 0;
    }
}

void vdp1_write_register(CVdp1* vdp1, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size) {
    if (vdp1->m_bLog != 0) {
        LogPrintf("VDP1: Write access VDP1 Registers %5X.%c (%X) (PC=%8X)\n", offset,
                  SizeLetter(size), value & 0xFFFF, PcOf(accessor));
    }
    // Any size stores the low 16 bits. Unmapped offsets are ignored without an error line.
    if (std::atomic<uint16_t>* reg = RegisterAt(vdp1, offset)) reg->store(uint16_t(value));
}

void vdp1_fetch_command(CVdp1* vdp1, uint32_t address, Vdp1Command* command) {
    // Masking keeps base at most 0xFFFF, so the 30 bytes read end well inside the 512 KB VRAM;
    // address 0x12340 reads from 0x2340.
    const uint32_t base = address & 0xFFFF;  // always a whole entry inside VRAM
    const uint8_t* p = vdp1->m_pVram->m_pData + base;
    uint16_t* words[] = {&command->CMDCTRL, &command->CMDLINK, &command->CMDPMOD,
                         &command->CMDCOLR, &command->CMDSRCA, &command->CMDSIZE,
                         &command->CMDXA,   &command->CMDYA,   &command->CMDXB,
                         &command->CMDYB,   &command->CMDXC,   &command->CMDYC,
                         &command->CMDXD,   &command->CMDYD,   &command->CMDGRDA};
    // Each word is big-endian, so bytes 0x12, 0x34 give 0x1234. The sixteenth word of the 32-byte
    // entry is not read.
    for (int i = 0; i < 15; ++i) *words[i] = uint16_t((p[2 * i] << 8) | p[2 * i + 1]);
}
