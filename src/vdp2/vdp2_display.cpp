// The VDP2 state the display reads and sets once per frame.
#include "host/layer.h"
#include "vdp2/vdp2.h"

// The fetch_or sets only bit 15 and keeps every bit the guest wrote.
void vdp2_display_frame_shown(CVdp2* vdp2) { vdp2->SetTvmdDisp(); }

void vdp2_display_take_screen_size(CVdp2* vdp2) {
    const uint16_t tvmd = vdp2->LoadTvmd();
    // Bits 4-5 choose the height, and code 3 keeps the previous height. Bits 0-1 choose the width.
    // For example, TVMD 0x0011 gives 352 by 240.
    switch ((tvmd >> 4) & 3) {
        case 0: vdp2->m_nScreenHeight = 224; break;
        case 1: vdp2->m_nScreenHeight = 240; break;
        case 2: vdp2->m_nScreenHeight = 256; break;
        default: break;
    }
    static const int32_t widths[4] = {320, 352, 640, 704};
    vdp2->m_nScreenWidth = widths[tvmd & 3];
}

// Clearing both flags lets the next frame see only changes made after this point.
void vdp2_display_frame_updated(CVdp2* vdp2) {
    vdp2->m_bRegChanged = 0;
    vdp2->m_bCramChanged = 0;
}

int vdp2_display_sprite_priority(const CVdp2* vdp2) { return vdp2->m_awRegs[VDP2_PRISA] & 7; }
