// Line C: MULU.W and MULS.W <ea>,Dn, 16 x 16 -> 32 bits, with the data-dependent time.
#include <bit>

#include "m68k/m68k_ops.h"

namespace {

// 38 + EA + 2n: n counts the one bits of the source (MULU) or the 01/10 pairs of the source
// with a 0 appended below bit 0 (MULS).
template <bool Signed, int M, int R>
void Mul(uint32_t op) {
    const uint32_t s = m68k_source<M, 2>(op & 7);
    const uint32_t f = m68k_context.d[R] & 0xFFFF;
    uint32_t p;
    int n;
    if constexpr (Signed) {
        p = uint32_t(int32_t(int16_t(s)) * int32_t(int16_t(f)));
        n = std::popcount((s ^ (s << 1)) & 0xFFFF);
    } else {
        p = s * f;
        n = std::popcount(s);
    }
    m68k_context.d[R] = p;
    m68k_flags_logic<4>(p);
    m68k_charge(38 + M68kEa<M, 2>::kCycles + 2 * n);
}

}  // namespace

void m68k_family_mul() {
    m68k_static_for<2>([&]<int Signed>() {
        m68k_static_for<kEaImm + 1>([&]<int M>() {
            if constexpr (M != kEaAn) {
                m68k_static_for<8>([&]<int R>() {
                    m68k_add(M68kPattern("1100RRRs11mmmrrr")
                                 .Set('R', R)
                                 .Set('s', Signed)
                                 .SetEa('m', 'r', M),
                             Mul<Signed != 0, M, R>);
                });
            }
        });
    });
}
