// The SH-2's on-chip modules: interrupt controller, division unit, free-running timer and
// DMA controller. Each processor owns one of each; the bus reaches only the master's.
#pragma once

#include <cstdint>
#include <list>

#include "host/access_size.h"
#include "host/variant.h"
#include "sh2/sh2.h"

struct Sh2InterruptRequest {
    uint8_t vector;
    uint8_t level;
};

class CSh2Intc {
public:
    explicit CSh2Intc(CSh2* cpu);
    virtual ~CSh2Intc();

    CMemoryBus* m_pBus;
    CSh2* m_pCpu;
    // Kept ordered by level, highest first; equal levels in order of arrival. A vector and level
    // pending already are not added again, so the list holds each source at most once.
    std::list<Sh2InterruptRequest> m_pending;
};

// Offers the first pending request to the processor; removes it when taken.
void sh2_intc_accept_pending(CSh2Intc& intc);
// The exception entry for one request: false (nothing changes) when the level does not exceed
// SR's mask; otherwise pushes SR and PC, sets the mask and jumps through the vector.
bool sh2_intc_enter_interrupt(CSh2Intc& intc, uint8_t vector, uint8_t level);

class CSh2Divu {
public:
    explicit CSh2Divu(Variant variant = Variant::V06);
    virtual ~CSh2Divu();

    CSh2* m_pCpu = nullptr;  // the processor whose idle ticks a register write ends
    int32_t m_nPending = 0;  // 0 none, 1 a 32/32 division, 2 a 64/32 division
    uint32_t DVSR = 0;
    uint32_t DVDNT = 0;
    uint32_t DVCR = 0;
    uint32_t VCRDIV = 0;
    uint32_t DVDNTH = 0;
    uint32_t DVDNTL = 0;
    Variant m_variant;
};

int sh2_divu_tick(CSh2Divu& divu);

class CSh2Frt {
public:
    explicit CSh2Frt(CSh2* cpu);
    virtual ~CSh2Frt();

    CSh2* m_pCpu;
    uint8_t TIER = 0x01;
    uint8_t FTCSR = 0x00;
    uint16_t FRC = 0x0000;
    uint16_t OCRA = 0xFFFF;
    uint16_t OCRB = 0xFFFF;
    uint8_t TCR = 0x00;
    uint8_t TOCR = 0xE0;
    uint16_t FICR = 0x0000;
    int32_t m_nClockDivider = 8;
    int32_t m_nPrescaler = 0;
    int32_t m_nCaptureCountdown = 10;
};

// One on-chip tick: counts the prescaler; every m_nClockDivider ticks runs a period.
void sh2_frt_period(CSh2Frt& frt);
inline void sh2_frt_tick(CSh2Frt& frt) {
    if (++frt.m_nPrescaler >= frt.m_nClockDivider) sh2_frt_period(frt);
}

struct Sh2DmaChannel {
    uint32_t SAR = 0x00FFFFFF;
    uint32_t DAR = 0x00FFFFFF;
    uint32_t TCR = 0x00FFFFFF;  // 24 bits, as on the console
    uint32_t CHCR = 0;
    uint32_t VCRDMA = 0xFFFFFFFF;
    uint8_t DRCR = 0;
};

class CSh2Dmac {
public:
    explicit CSh2Dmac(CSh2* cpu);
    virtual ~CSh2Dmac();

    CSh2* m_pCpu;
    Sh2DmaChannel m_channel[2];
    uint32_t DMAOR = 0;
};

// 1 when the channel transferred, 0 when its start conditions did not hold. The enable bit
// is tested inline: the step asks both channels at every on-chip tick.
int sh2_dmac_run_channel(CSh2Dmac& dmac, int index);
inline int sh2_dmac_channel0(CSh2Dmac& dmac) {
    return (dmac.m_channel[0].CHCR & 1) ? sh2_dmac_run_channel(dmac, 0) : 0;
}
inline int sh2_dmac_channel1(CSh2Dmac& dmac) {
    return (dmac.m_channel[1].CHCR & 1) ? sh2_dmac_run_channel(dmac, 1) : 0;
}
