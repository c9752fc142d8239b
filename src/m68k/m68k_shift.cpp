// Line E: ASL/ASR, LSL/LSR, ROXL/ROXR and ROL/ROR of a data register (count 1-8 in the opcode
// or a register count modulo 64) and of a memory word by one bit.
#include "m68k/m68k_internal.h"

namespace {

enum ShiftType { kAs = 0, kLs = 1, kRox = 2, kRo = 3 };

// D shifted or rotated by n at size S; sets the condition codes (X as the operation does).
template <int Type, bool Left, int S>
M68K_INLINE uint32_t Shift(uint32_t d, uint32_t n) {
    constexpr uint32_t w = 8 * S;
    constexpr uint64_t mask = kM68kMask<S>;
    const uint64_t v = d & mask;
    const uint32_t msb = uint32_t(v >> (w - 1));
    uint64_t r = v;
    uint32_t c = 0;
    uint32_t ov = 0;
    if (n == 0) {
        c = Type == kRox ? m68k_run.x : 0;
    } else if constexpr (Type == kAs || Type == kLs) {
        if constexpr (Left) {
            r = n < w ? (v << n) & mask : 0;
            c = n <= w ? uint32_t(v >> (w - n)) & 1 : 0;
            if constexpr (Type == kAs) {
                // The bits from the top down to bit w - 1 - n must all be equal.
                if (n >= w) {
                    ov = v != 0;
                } else {
                    const uint64_t top = v >> (w - 1 - n);
                    ov = top != 0 && top != (uint64_t(1) << (n + 1)) - 1;
                }
            }
        } else {
            const uint64_t fill = (Type == kAs && msb) ? mask : 0;
            if (n < w) {
                r = ((v >> n) | (fill << (w - n))) & mask;
                c = uint32_t(v >> (n - 1)) & 1;
            } else {
                r = fill;
                c = (n == w || Type == kAs) ? msb : 0;
            }
        }
        m68k_run.x = uint8_t(c);
    } else if constexpr (Type == kRo) {
        const uint32_t k = n % w;
        r = (Left ? (v << k) | (v >> (w - k)) : (v >> k) | (v << (w - k))) & mask;
        c = Left ? uint32_t(r & 1) : uint32_t(r >> (w - 1));
    } else {
        // Through X: a ring of w + 1 bits with X on top.
        const uint32_t k = n % (w + 1);
        const uint64_t ring = (uint64_t(m68k_run.x) << w) | v;
        constexpr uint64_t ringMask = (uint64_t(1) << (w + 1)) - 1;
        const uint64_t turned =
            (Left ? (ring << k) | (ring >> (w + 1 - k)) : (ring >> k) | (ring << (w + 1 - k))) &
            ringMask;
        r = turned & mask;
        c = uint32_t(turned >> w);
        m68k_run.x = uint8_t(c);
    }
    m68k_run.nzc = uint8_t(m68k_nz<S>(uint32_t(r)) | c);
    m68k_run.v = uint8_t(ov);
    return uint32_t(r);
}

// Register forms: Count 1-8 in the opcode, or the count in D(CountReg) when CountReg >= 0.
template <int Type, bool Left, int S, int Count, int CountReg>
void ShiftRegister(uint32_t op) {
    const uint32_t n =
        CountReg >= 0 ? (m68k_context.d[CountReg < 0 ? 0 : CountReg] & 63) : uint32_t(Count);
    const uint32_t reg = op & 7;
    m68k_set_dn<S>(reg, Shift<Type, Left, S>(m68k_context.d[reg], n));
    m68k_charge((S == 4 ? 8 : 6) + 2 * int(n));
}

template <int Type, bool Left, int M>
void ShiftMemory(uint32_t op) {
    M68kEa<M, 2> dst;
    dst.Prepare(op & 7);
    dst.Write(Shift<Type, Left, 2>(dst.Read(), 1));
    dst.Finish();
    m68k_charge(8 + M68kEa<M, 2>::kCycles);
}

}  // namespace

void m68k_family_shift() {
    m68k_static_for<4>([&]<int Type>() {
        m68k_static_for<2>([&]<int Left>() {
            m68k_static_for<3>([&]<int I>() {
                m68k_static_for<8>([&]<int C>() {
                    const M68kPattern p = M68kPattern("1110cccdssittrrr")
                                              .Set('c', C)
                                              .Set('d', Left)
                                              .Set('s', I)
                                              .Set('t', Type);
                    m68k_add(p.Set('i', 0), ShiftRegister < Type, Left != 0, 1 << I, C == 0 ? 8 : C,
                             -1 >);
                    m68k_add(p.Set('i', 1), ShiftRegister<Type, Left != 0, 1 << I, 0, C>);
                });
            });
            m68k_static_for<kEaAbsL + 1>([&]<int M>() {
                if constexpr (m68k_ea_memory_alterable(M)) {
                    m68k_add(M68kPattern("11100ttd11mmmrrr")
                                 .Set('t', Type)
                                 .Set('d', Left)
                                 .SetEa('m', 'r', M),
                             ShiftMemory<Type, Left != 0, M>);
                }
            });
        });
    });
}
