/*
 * Gives CVdp1 a 0x80000-byte VRAM and a 0x40000-byte frame buffer, both filled with 0xFF. VRAM
 * reads and frame-buffer reads and writes go straight to these blocks, register reads return 0,
 * and register writes are ignored.
 */
#include <cstring>

#include "vdp1/vdp1.h"

CVdp1::CVdp1() : m_pVram(new CRamBlock(0x80000)), m_pFrameBuffer(new CRamBlock(0x40000)) {
    std::memset(m_pVram->m_pData, 0xFF, m_pVram->m_nSize);
    std::memset(m_pFrameBuffer->m_pData, 0xFF, m_pFrameBuffer->m_nSize);
}
CVdp1::~CVdp1() {
    delete m_pVram;
    delete m_pFrameBuffer;
}

uint32_t vdp1_read_vram(CVdp1* vdp1, CSh2*, uint32_t offset, AccessSize size) {
    return ReadBlock(*vdp1->m_pVram, offset, size);
}
uint32_t vdp1_read_framebuffer(CVdp1* vdp1, CSh2*, uint32_t offset, AccessSize size) {
    return ReadBlock(*vdp1->m_pFrameBuffer, offset, size);
}
void vdp1_write_framebuffer(CVdp1* vdp1, CSh2*, uint32_t offset, uint32_t value,
                            AccessSize size) {
    WriteBlock(*vdp1->m_pFrameBuffer, offset, value, size);
}
uint32_t vdp1_read_register(CVdp1*, CSh2*, uint32_t, AccessSize) { return 0; }
void vdp1_write_register(CVdp1*, CSh2*, uint32_t, uint32_t, AccessSize) {}
