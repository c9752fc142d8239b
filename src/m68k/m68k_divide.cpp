// DIVU and DIVS <ea>,Dn: a 32-bit dividend by a 16-bit divisor, quotient in the low word and
// remainder in the high word. Overflow sets V and leaves Dn; a zero divisor traps to vector 5
// with the flags untouched. The charge is a constant of the form.
#include "m68k/m68k_internal.h"

namespace {

template <bool Signed, int D, int M>
void Divide(uint32_t op) {
    M68kEa<M, 2> src;
    src.Prepare(op & 7);
    const uint32_t divisor = src.Read();
    src.Finish();
    constexpr int kEa = M68kEa<M, 2>::kCycles;
    if (divisor == 0) return m68k_raise(5, 38 + kEa);
    uint32_t& d = m68k_context.d[D];
    bool overflow;
    uint32_t quotient, remainder;
    if constexpr (Signed) {
        // 64-bit arithmetic: 0x80000000 / -1 must not trap on the host.
        const int64_t dividend = int32_t(d);
        const int64_t by = int16_t(divisor);
        const int64_t q = dividend / by;
        overflow = q < -32768 || q > 32767;
        quotient = uint32_t(q);
        remainder = uint32_t(dividend % by);
    } else {
        quotient = d / divisor;
        remainder = d % divisor;
        overflow = quotient > 0xFFFF;
    }
    m68k_run.v = overflow;
    if (overflow) {
        m68k_run.nzc = 0;
    } else {
        d = (remainder << 16) | (quotient & 0xFFFF);
        m68k_run.nzc = m68k_nz<2>(quotient);
    }
    m68k_charge((Signed ? 150 : 133) + kEa);
}

}  // namespace

void m68k_family_divide() {
    m68k_static_for<8>([&]<int D>() {
        m68k_static_for<kEaImm + 1>([&]<int M>() {
            if constexpr (m68k_ea_data(M)) {
                const M68kPattern base = M68kPattern("1000dddo11mmmrrr").Set('d', D).SetEa('m', 'r', M);
                m68k_add(base.Set('o', 0), Divide<false, D, M>);
                m68k_add(base.Set('o', 1), Divide<true, D, M>);
            }
        });
    });
}
