// The on-chip division unit: 32/32 and 64/32 signed division, done at the processor's next
// on-chip tick after the dividend is written.
#include "sh2/sh2.h"
#include "sh2/sh2_onchip.h"

namespace {

// Quotient and remainder start with this value and keep it when DVSR is zero, so a division by
// zero writes it to both result registers.
constexpr uint32_t kDivideByZero = 0x00800000;

// Signed 64/32 division truncated toward zero, in unsigned arithmetic so that no quotient
// (the most negative dividend by -1 included) traps; results are the low 32 bits.
void Divide(int64_t dividend, int32_t divisor, uint32_t& quotient, uint32_t& remainder) {
    const bool negDividend = dividend < 0;
    const bool negDivisor = divisor < 0;
    // Magnitudes are taken as unsigned 64-bit values; negating INT64_MIN this way gives 2^63
    // without overflow.
    const uint64_t a = negDividend ? 0 - uint64_t(dividend) : uint64_t(dividend);
    const uint64_t b = negDivisor ? 0 - uint64_t(int64_t(divisor)) : uint64_t(int64_t(divisor));
    uint64_t q = a / b;
    uint64_t r = a % b;
    // The quotient's sign follows the operands and the remainder's the dividend: -7 / 2 gives q =
    // -3 and r = -1.
    if (negDividend != negDivisor) q = 0 - q;
    if (negDividend) r = 0 - r;
    quotient = uint32_t(q);
    remainder = uint32_t(r);
}

}  // namespace

CSh2Divu::CSh2Divu(Variant variant) : m_variant(variant) {}
CSh2Divu::~CSh2Divu() = default;

uint32_t sh2_divu_read_register(CSh2Divu* divu, uint32_t address, AccessSize size) {
    // Byte reads return 0xFF without looking at any register.
    if (size == ACCESS_BYTE) return 0xFF;
    switch (address & 0xFF) {
        case 0x00: return divu->DVSR;
        case 0x04: return divu->DVDNT;
        case 0x08: return divu->DVCR;
        case 0x0C: return divu->VCRDIV;
        case 0x10: return divu->DVDNTH;
        case 0x14: return divu->DVDNTL;
        default: return 0;
    }
}

void sh2_divu_write_register(CSh2Divu* divu, uint32_t address, uint32_t value, AccessSize) {
    // Every write first wakes the owning processor's on-chip work, when there is a processor.
    if (divu->m_pCpu != nullptr) sh2_onchip_wake(*divu->m_pCpu);
    switch (address & 0xFF) {
        case 0x00: divu->DVSR = value; break;
        case 0x04:
            divu->DVDNT = value;
            // Writing DVDNT queues a 32/32 division, writing DVDNTL a 64/32 one; whichever of the
            // two is written last sets the mode.
            divu->m_nPending = 1;
            break;
        case 0x08: divu->DVCR = value; break;
        case 0x0C: divu->VCRDIV = value; break;
        case 0x10: divu->DVDNTH = value; break;
        case 0x14:
            divu->DVDNTL = value;
            divu->m_nPending = 2;
            break;
        default: break;
    }
}

int sh2_divu_tick(CSh2Divu& divu) {
    uint32_t quotient = kDivideByZero;
    uint32_t remainder = kDivideByZero;
    if (divu.m_nPending == 1) {
        if (divu.DVSR != 0) {
            Divide(int32_t(divu.DVDNT), int32_t(divu.DVSR), quotient, remainder);
        }
    } else if (divu.m_nPending == 2) {
        if (divu.DVSR != 0) {
            // DVDNTH is the high word: 0x00000001:0x00000000 divided by 2 gives quotient
            // 0x80000000.
            const int64_t dividend = int64_t((uint64_t(divu.DVDNTH) << 32) | divu.DVDNTL);
            Divide(dividend, int32_t(divu.DVSR), quotient, remainder);
        }
    } else {
        // With nothing queued, no register changes.
        return 0;
    }
    // Both modes put the remainder in DVDNTH and the quotient in DVDNTL; only V06 also copies the
    // quotient into DVDNT.
    divu.DVDNTH = remainder;
    divu.DVDNTL = quotient;
    if (divu.m_variant == Variant::V06) divu.DVDNT = quotient;
    divu.m_nPending = 0;
    return 0;
}
