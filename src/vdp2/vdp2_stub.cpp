/*
 * A reduced VDP2 with the same bus handlers. Register access is word-only, there is no logging,
 * TVMD and RAMCTL get no atomic stores, and colour RAM writes have no mode 0 mirror.
 */
#include "vdp2/vdp2.h"

CVdp2::CVdp2() : m_pVram(new CRamBlock(0x3FFFF9)), m_pCram(new CRamBlock(0x1001)) {
    m_awRegs[VDP2_TVMD] = 1;
    m_awRegs[VDP2_TVSTAT] = 2;
}
CVdp2::~CVdp2() {
    delete m_pVram;
    delete m_pCram;
}

uint32_t vdp2_read_register(CVdp2* vdp2, CSh2*, uint32_t offset, AccessSize size) {
    // Byte and long accesses, and indices of 144 and up, read 0. An odd offset reaches the
    // register below it: 0x11 reads index 8.
    if (size != ACCESS_WORD || offset / 2 >= 144) return 0;
    return vdp2->m_awRegs[offset / 2];
}
void vdp2_write_register(CVdp2* vdp2, CSh2*, uint32_t offset, uint32_t value, AccessSize size) {
    if (size != ACCESS_WORD || offset / 2 >= 144) return;
    vdp2->m_awRegs[offset / 2] = uint16_t(value);
    // Unlike the full handler, this sets the changed flag only after a write is accepted.
    vdp2->m_bRegChanged = 1;
}
uint32_t vdp2_read_vram(CVdp2* vdp2, CSh2*, uint32_t offset, AccessSize size) {
    return ReadBlock(*vdp2->m_pVram, offset, size);
}
uint32_t vdp2_read_cram(CVdp2* vdp2, CSh2*, uint32_t offset, AccessSize size) {
    return ReadBlock(*vdp2->m_pCram, offset, size);
}
void vdp2_write_cram(CVdp2* vdp2, CSh2*, uint32_t offset, uint32_t value, AccessSize size) {
    WriteBlock(*vdp2->m_pCram, offset, value, size);
    vdp2->m_bCramChanged = 1;
}
