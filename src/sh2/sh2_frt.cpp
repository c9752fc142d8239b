// The on-chip free-running timer: a 16-bit counter with two compare registers, overflow and
// input capture. It counts in bursts: every period of m_nClockDivider on-chip ticks advances
// the counter by that many counts, so it runs at one count per tick on average.
#include "machine/memory_bus.h"
#include "sh2/sh2.h"
#include "sh2/sh2_onchip.h"

namespace {

constexpr uint8_t kIcf = 0x80;
constexpr uint8_t kOcfa = 0x08;
constexpr uint8_t kOcfb = 0x04;
constexpr uint8_t kOvf = 0x02;
constexpr uint8_t kCclra = 0x01;
constexpr uint8_t kOciae = 0x08;
constexpr uint8_t kOcibe = 0x04;
constexpr uint8_t kOvie = 0x02;
constexpr uint8_t kOcrSelect = 0x10;  // TOCR: the compare addresses reach OCRB
// Every timer interrupt request uses this level.
constexpr uint8_t kTimerLevel = 3;

// Interrupt vector registers in the bus's on-chip store.
constexpr uint32_t kVcrc = 0xFE66;
constexpr uint32_t kVcrd = 0xFE68;

// OCRA and OCRB share one pair of addresses; TOCR's select bit decides which one reads and writes
// reach.
uint16_t& SelectedOcr(CSh2Frt& frt) { return (frt.TOCR & kOcrSelect) ? frt.OCRB : frt.OCRA; }

// Byte writes to a 16-bit register replace one half and keep the other.
void SetHigh(uint16_t& reg, uint32_t byte) { reg = uint16_t((reg & 0x00FF) | ((byte & 0xFF) << 8)); }
void SetLow(uint16_t& reg, uint32_t byte) { reg = uint16_t((reg & 0xFF00) | (byte & 0xFF)); }

}  // namespace

CSh2Frt::CSh2Frt(CSh2* cpu) : m_pCpu(cpu) {}
CSh2Frt::~CSh2Frt() = default;

uint32_t sh2_frt_read_register(CSh2Frt* frt, uint32_t address, AccessSize) {
    // The registers sit at low-byte offsets 0x10 to 0x19; each 16-bit register appears as its high
    // byte followed by its low byte.
    switch (int(address & 0xFF) - 0x10) {
        case 0: return frt->TIER;
        case 1: return frt->FTCSR;
        case 2: return uint32_t(frt->FRC >> 8);
        case 3: return frt->FRC;
        case 4: return uint32_t(SelectedOcr(*frt) >> 8);
        case 5: return SelectedOcr(*frt) & 0xFFu;
        case 6: return frt->TCR;
        case 7: return frt->TOCR;
        case 8: return uint32_t(frt->FICR >> 8);
        case 9: return frt->FICR & 0xFFu;
        default: return 0;
    }
}

void sh2_frt_write_register(CSh2Frt* frt, uint32_t address, uint32_t value, AccessSize) {
    sh2_onchip_wake(*frt->m_pCpu);
    const uint8_t byte = uint8_t(value);
    switch (int(address & 0xFF) - 0x10) {
        case 0: frt->TIER = byte; break;
        case 1: frt->FTCSR = byte; break;
        case 2: SetHigh(frt->FRC, byte); break;
        case 3: SetLow(frt->FRC, byte); break;
        case 4: SetHigh(SelectedOcr(*frt), byte); break;
        case 5: SetLow(SelectedOcr(*frt), byte); break;
        case 6: {
            // TCR's low two bits set the period length in ticks, and so the counts per period: 0
            // gives 8, 3 gives 10.
            static constexpr int32_t kDividers[4] = {8, 32, 128, 10};
            frt->TCR = byte;
            frt->m_nClockDivider = kDividers[byte & 3];
            break;
        }
        case 7: frt->TOCR = byte; break;
        case 8: SetHigh(frt->FICR, byte); break;
        case 9: SetLow(frt->FICR, byte); break;
        default: break;
    }
}

void sh2_frt_period(CSh2Frt& frt) {
    frt.m_nPrescaler = 0;
    // The countdown runs back to 10 after reaching 0, and a period captures only when it equals
    // 10, that is once every ten periods.
    if (--frt.m_nCaptureCountdown == 0) frt.m_nCaptureCountdown = 10;

    // Flags the last period left: clear them and, when enabled, request the interrupt.
    CSh2& cpu = *frt.m_pCpu;
    // Only V06 requests interrupts; other variants still clear the flags.
    const bool interrupts = cpu.m_variant == Variant::V06;
    // Flags raised during the previous period are cleared at the start of this one, whether or not
    // an interrupt is requested; ICF never requests one.
    if (frt.FTCSR & (kIcf | kOcfa | kOcfb | kOvf)) {
        frt.FTCSR &= uint8_t(~kIcf);
        if (frt.FTCSR & kOcfa) {
            frt.FTCSR &= uint8_t(~kOcfa);
            if (interrupts && (frt.TIER & kOciae)) {
                const uint32_t vcrc = bus_read_onchip(*cpu.m_pBus, kVcrc, ACCESS_WORD);
                sh2_intc_request(cpu.m_pIntc.get(), uint8_t(vcrc & 0x7F), kTimerLevel);
            }
        }
        if (frt.FTCSR & kOcfb) {
            frt.FTCSR &= uint8_t(~kOcfb);
            if (interrupts && (frt.TIER & kOcibe)) {
                const uint32_t vcrc = bus_read_onchip(*cpu.m_pBus, kVcrc, ACCESS_WORD);
                sh2_intc_request(cpu.m_pIntc.get(), uint8_t(vcrc & 0x7F), kTimerLevel);
            }
        }
        if (frt.FTCSR & kOvf) {
            frt.FTCSR &= uint8_t(~kOvf);
            if (interrupts && (frt.TIER & kOvie)) {
                const uint32_t vcrd = bus_read_onchip(*cpu.m_pBus, kVcrd, ACCESS_WORD);
                // Both compare matches take the vector from the low 7 bits of the word at kVcrc;
                // overflow takes bits 8-14 of the word at kVcrd.
                sh2_intc_request(cpu.m_pIntc.get(), uint8_t((vcrd >> 8) & 0x7F), kTimerLevel);
            }
        }
    }

    const bool capture = frt.m_nCaptureCountdown == 10;
    // Most periods meet no compare value, no overflow and no capture: count them at once.
    const uint32_t from = frt.FRC;
    const uint32_t to = from + uint32_t(frt.m_nClockDivider);
    const auto inPeriod = [&](uint32_t v) { return v > from && v <= to; };
    // With FRC = 0x1000 and a divider of 8, to = 0x1008; if neither compare value lies in (0x1000,
    // 0x1008] and no capture is due, FRC jumps straight to 0x1008.
    if (!capture && to <= 0xFFFF && !inPeriod(frt.OCRA) && !inPeriod(frt.OCRB)) {
        frt.FRC = uint16_t(to);
        return;
    }
    // The slow path steps count by count so every match and the wrap from 0xFFFF to 0 set their
    // flags at the exact value.
    for (int32_t i = 0; i < frt.m_nClockDivider; ++i) {
        if (frt.FRC == 0xFFFF) {
            frt.FRC = 0;
            frt.FTCSR |= kOvf;
        } else {
            ++frt.FRC;
        }
        if (frt.FRC == frt.OCRA) {
            frt.FTCSR |= kOcfa;
            // With CCLRA set, an OCRA match clears FRC at once, so the OCRB test that follows
            // compares against 0.
            if (frt.FTCSR & kCclra) frt.FRC = 0;
        }
        if (frt.FRC == frt.OCRB) frt.FTCSR |= kOcfb;
        if (capture) {
            // During a capture period FICR is overwritten after every count, so it ends holding
            // the period's last count.
            frt.FICR = frt.FRC;
            frt.FTCSR |= kIcf;
        }
    }
}
