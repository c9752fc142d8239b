/*
 * Drives the console's display status and video interrupts from a countdown of slots. OnVBlankOut
 * starts a frame by loading m_nSlotCountdown. TickSlot then counts it down one slot at a time: it
 * clears the H-Blank bit and flips the odd-field bit of VDP2's TVSTAT at every 320-slot boundary,
 * and it calls OnVBlankIn at zero. OnVBlankIn sets the V-Blank bit, flags the SCU's V-Blank-In
 * interrupt and parks the countdown at -1. The V03 variant counts twice as many slots, logs each
 * blank and flags VDP1's draw end as it ticks.
 */
#include "machine/video_timing.h"

#include <cstdio>

#include "host/host.h"
#include "machine/saturn.h"
#include "scu/scu.h"
#include "vdp1/vdp1.h"
#include "vdp2/vdp2.h"

namespace {
constexpr int32_t kSlotsPerLine = 320;
constexpr uint16_t kTvstatVblank = 0x8;
constexpr uint16_t kTvstatHblank = 0x4;
constexpr uint16_t kTvstatOdd = 0x2;
constexpr uint32_t kIntVBlankIn = 0x1;
constexpr uint32_t kIntVBlankOut = 0x2;
constexpr uint32_t kIntSpriteDrawEndV03 = 0x1000;
}  // namespace

CVideoTiming::CVideoTiming(CSaturn* saturn)
    : m_pScu(saturn->m_pScu.get()),
      m_pVdp2(saturn->m_pVdp2.get()),
      m_pVdp1(saturn->m_pVdp1.get()),
      m_variant(saturn->m_variant) {}

void CVideoTiming::OnVBlankOut() {
    m_pVdp2->m_awRegs[VDP2_TVSTAT] &= uint16_t(~kTvstatVblank);
    if (m_variant == Variant::V03) {
        std::printf("Interrupt : OnVBlankOut\r\n");
        // 320 × 224 × 2 = 143,360 slots, twice the 71,680 of the other variant.
        m_nSlotCountdown = m_nSlotsPerLine * m_nLines * 2;
        m_pScu->InterruptSatus.fetch_or(kIntVBlankOut, std::memory_order_relaxed);
        WaitDisplayFrame();  // only flags the frame in this program
        return;
    }
    // 224 lines × 320 = 71,680, a multiple of 320, so the first tick already lands on a line
    // boundary.
    m_nSlotCountdown = m_nLines * kSlotsPerLine;
    m_pScu->InterruptSatus.fetch_or(kIntVBlankOut, std::memory_order_relaxed);
    m_nTimer1Countdown = 7000000;
    m_nTimer1Delay = 0;
    m_nLine = 0;
}

void CVideoTiming::TickSlot() {
    // While bit 1 of VDP1's EDSR stays set, the draw-end bit is set again on every tick.
    if (m_variant == Variant::V03 && (m_pVdp1->EDSR & 0x2)) {
        m_pScu->InterruptSatus.fetch_or(kIntSpriteDrawEndV03, std::memory_order_relaxed);
    }
    // At zero the handler sets -1 first; -1 % 320 is -1 in C++, so no H-Blank step follows and the
    // countdown is not decremented.
    if (m_nSlotCountdown == 0) OnVBlankIn();
    // m_nSlotsPerLine is 320 for the object's life: a constant divisor keeps this cheap.
    if (m_nSlotCountdown % kSlotsPerLine == 0) {
        OnHBlankIN();
        uint16_t& tvstat = m_pVdp2->m_awRegs[VDP2_TVSTAT];
        // The bit flips once per line, so TVSTAT shows it set on every other line.
        if (m_bOddField) {
            m_bOddField = 0;
            tvstat |= kTvstatOdd;
        } else {
            m_bOddField = 1;
            tvstat &= uint16_t(~kTvstatOdd);
        }
    }
    // H-Blank-In, Timer 0 and Timer 1 are not raised: the SCU never sees those sources.
    if (m_nSlotCountdown != -1) --m_nSlotCountdown;
}

void CVideoTiming::OnVBlankIn() {
    m_pVdp2->m_awRegs[VDP2_TVSTAT] |= kTvstatVblank;
    m_nLine = 0;
    m_nSlotCountdown = -1;
    m_pScu->InterruptSatus.fetch_or(kIntVBlankIn, std::memory_order_relaxed);
    if (m_variant == Variant::V03) {
        std::printf("Interrupt : OnVBlankIn\r\n");
        return;
    }
    // The frame is flagged here only when the V-Blank-In bit of the SCU's mask is clear.
    if ((m_pScu->InterruptMask.load(std::memory_order_relaxed) & kIntVBlankIn) == 0) {
        WaitDisplayFrame();
    }
}

void CVideoTiming::OnHBlankIN() { m_pVdp2->m_awRegs[VDP2_TVSTAT] &= uint16_t(~kTvstatHblank); }
