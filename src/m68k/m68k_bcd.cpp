// Packed decimal arithmetic: ABCD (line C), SBCD (line 8) and NBCD (line 4) over one pair of
// decimal routines. N is bit 7 of the result and V is cleared; Z is only ever cleared.
#include "m68k/m68k_ops.h"

namespace {

M68K_INLINE uint32_t Flags(uint32_t r, uint32_t carry) {
    const uint8_t before = m68k_run.nzc;
    m68k_run.nzc = uint8_t((r & 0x80) | (r == 0 ? kFlagZ : 0) | carry);
    m68k_keep_z(before);
    m68k_run.v = 0;
    m68k_run.x = uint8_t(carry);
    return r;
}

// Decimal operations in the form the X-operand templates call.
struct OpAbcd {
    static constexpr bool kStores = true;
    template <int S>
    static M68K_INLINE uint32_t ApplyX(uint32_t s, uint32_t d) {
        return m68k_bcd_add(s, d);
    }
};
struct OpSbcd {
    static constexpr bool kStores = true;
    template <int S>
    static M68K_INLINE uint32_t ApplyX(uint32_t s, uint32_t d) {
        return m68k_bcd_sub(s, d);
    }
};

// NBCD <ea>: 0 - operand - X in decimal.
template <int M>
void Nbcd(uint32_t op) {
    M68kEa<M, 1> dst;
    dst.Prepare(op & 7);
    dst.Write(m68k_bcd_sub(dst.Read(), 0));
    dst.Finish();
    m68k_charge(M == kEaDn ? 6 : 8 + M68kEa<M, 1>::kCycles);
}

}  // namespace

// Each digit is corrected by 6 when it passed 9 or carried; both tests of the high digit look
// at the uncorrected sum.
uint32_t m68k_bcd_add(uint32_t s, uint32_t d) {
    const uint32_t x = m68k_run.x;
    const uint32_t t = d + s + x;
    const bool half = (d & 0x0F) + (s & 0x0F) + x > 0x0F;
    uint32_t r = t & 0xFF;
    if ((r & 0x0F) > 9 || half) r = (r + 0x06) & 0xFF;
    uint32_t carry = 0;
    if ((t & 0xFF) > 0x99 || t > 0xFF) {
        r = (r + 0x60) & 0xFF;
        carry = 1;
    }
    return Flags(r, carry);
}

uint32_t m68k_bcd_sub(uint32_t s, uint32_t d) {
    const uint32_t x = m68k_run.x;
    const uint32_t t = (d - s - x) & 0xFF;
    const bool borrow = d < s + x;
    const bool half = (d & 0x0F) < (s & 0x0F) + x;
    uint32_t r = t;
    uint32_t carry = 0;
    if ((t & 0x0F) > 9 || half) {
        r = (t - 0x06) & 0xFF;
        carry = (t < 6 || borrow) ? 1 : 0;
    }
    if (t > 0x99 || borrow) {
        r = (r - 0x60) & 0xFF;
        carry = 1;
    }
    return Flags(r, carry);
}

void m68k_family_bcd() {
    m68k_add_x_rows<OpAbcd, 1, 6, 6, 18, 18>(0xC);
    m68k_add_x_rows<OpSbcd, 1, 6, 6, 18, 18>(0x8);
    m68k_static_for<kEaAbsL + 1>([&]<int M>() {
        if constexpr (m68k_ea_data_alterable(M)) {
            m68k_add(M68kPattern("0100100000mmmrrr").SetEa('m', 'r', M), Nbcd<M>);
        }
    });
}
