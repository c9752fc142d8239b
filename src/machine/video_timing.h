// Turns loop iterations into lines and frames: 320 slots a line, 224 lines of active display,
// then V-Blank-In; the loop starts each frame with OnVBlankOut.
#pragma once

#include <cstdint>

#include "host/variant.h"

class CSaturn;
class CScu;
class CVdp1;
class CVdp2;

class CVideoTiming {
public:
    explicit CVideoTiming(CSaturn* saturn);
    virtual ~CVideoTiming() = default;

    void OnVBlankOut();
    // One slot; the loop calls it while m_nSlotCountdown is not -1 (v0.3: on every iteration).
    void Tick() {
        if (m_nSlotCountdown == -1 && m_variant == Variant::V06) return;
        TickSlot();
    }
    void OnVBlankIn();
    void OnHBlankIN();

    int32_t m_nTimer1Countdown = 7000000;
    int32_t m_nTimer1Delay = 0;
    int32_t m_nLine = 0;
    int32_t m_nSlotCountdown = -1;
    int32_t m_nLines = 224;
    const int32_t m_nSlotsPerLine = 320;
    uint8_t m_bOddField = 0;
    CScu* m_pScu;
    CVdp2* m_pVdp2;
    CVdp1* m_pVdp1;

private:
    void TickSlot();
    Variant m_variant;
};
