// Shared pieces of the two-operand instruction families: the operations, the handler templates
// of their forms (<ea>,Dn; Dn,<ea>; <ea>,An; Dy,Dx and -(Ay),-(Ax) with X; (Ay)+,(Ax)+) and
// the rows that register them. A family file picks its operation and the forms it has.
#pragma once

#include "m68k/m68k_internal.h"

// ---- condition codes of the multi-precision forms ----
// Z only cleared by a non-zero result: a chain over the parts of a number keeps Z set only
// while every part is zero. `before` is the N/Z/C byte held before the instruction.
M68K_INLINE void m68k_keep_z(uint8_t before) {
    if (m68k_run.nzc & kFlagZ) m68k_run.nzc = uint8_t((m68k_run.nzc & ~kFlagZ) | (before & kFlagZ));
}

// Packed decimal d + s + X and d - s - X: the result byte; X, C, N and V set, Z only cleared.
uint32_t m68k_bcd_add(uint32_t s, uint32_t d);
uint32_t m68k_bcd_sub(uint32_t s, uint32_t d);

// ---- operations: Apply<S>(s, d) gives d op s (not masked) and sets the condition codes ----
struct M68kOpAdd {
    static constexpr bool kStores = true;
    static M68K_INLINE uint32_t Raw(uint32_t s, uint32_t d) { return d + s; }
    template <int S>
    static M68K_INLINE uint32_t Apply(uint32_t s, uint32_t d) {
        const uint32_t r = d + s;
        m68k_flags_add<S>(s, d, r);
        return r;
    }
    // With X as carry in.
    template <int S>
    static M68K_INLINE uint32_t ApplyX(uint32_t s, uint32_t d) {
        const uint8_t before = m68k_run.nzc;
        const uint32_t r = d + s + m68k_run.x;
        m68k_flags_add<S>(s, d, r);
        m68k_keep_z(before);
        return r;
    }
};

struct M68kOpSub {
    static constexpr bool kStores = true;
    static M68K_INLINE uint32_t Raw(uint32_t s, uint32_t d) { return d - s; }
    template <int S>
    static M68K_INLINE uint32_t Apply(uint32_t s, uint32_t d) {
        const uint32_t r = d - s;
        m68k_flags_sub<S>(s, d, r);
        return r;
    }
    // With X as borrow in.
    template <int S>
    static M68K_INLINE uint32_t ApplyX(uint32_t s, uint32_t d) {
        const uint8_t before = m68k_run.nzc;
        const uint32_t r = d - s - m68k_run.x;
        m68k_flags_sub<S>(s, d, r);
        m68k_keep_z(before);
        return r;
    }
};

struct M68kOpCmp {
    static constexpr bool kStores = false;
    template <int S>
    static M68K_INLINE uint32_t Apply(uint32_t s, uint32_t d) {
        const uint32_t r = d - s;
        m68k_flags_cmp<S>(s, d, r);
        return r;
    }
};

struct M68kOpAnd {
    static constexpr bool kStores = true;
    template <int S>
    static M68K_INLINE uint32_t Apply(uint32_t s, uint32_t d) {
        m68k_flags_logic<S>(d & s);
        return d & s;
    }
};

struct M68kOpEor {
    static constexpr bool kStores = true;
    template <int S>
    static M68K_INLINE uint32_t Apply(uint32_t s, uint32_t d) {
        m68k_flags_logic<S>(d ^ s);
        return d ^ s;
    }
};

// ---- cycles ----
constexpr bool m68k_ea_is_long_fast(int m) {
    return m == kEaDn || m == kEaAn || m == kEaImm;
}

// <ea>,Dn: 4 + EA; long 6 + EA, 8 + EA from a register or an immediate when the result is stored.
constexpr int m68k_ea_to_dn_cycles(int size, int mode, bool stores) {
    const int ea = m68k_ea_cycles(mode, size);
    if (size != 4) return 4 + ea;
    return (stores && m68k_ea_is_long_fast(mode) ? 8 : 6) + ea;
}
// <ea>,An: 6 + EA for a compare; else word 8 + EA, long as a stored <ea>,Dn.
constexpr int m68k_ea_to_an_cycles(int size, int mode, bool stores) {
    const int ea = m68k_ea_cycles(mode, size);
    if (!stores) return 6 + ea;
    return size == 2 ? 8 + ea : m68k_ea_to_dn_cycles(4, mode, true);
}
// Dn,<ea>: a data register 4 (long 8); memory 8 + EA (long 12 + EA).
constexpr int m68k_dn_to_ea_cycles(int size, int mode) {
    if (mode == kEaDn) return size == 4 ? 8 : 4;
    return (size == 4 ? 12 : 8) + m68k_ea_cycles(mode, size);
}

// ---- handlers; R is the register of bits 11-9 ----
// A source operand whole: its extension words, the read and the register update.
template <int M, int S>
M68K_INLINE uint32_t m68k_source(uint32_t reg) {
    M68kEa<M, S> src;
    src.Prepare(reg);
    const uint32_t v = src.Read();
    src.Finish();
    return v;
}

template <class Op, int S, int M, int R>
void m68k_ea_to_dn(uint32_t op) {
    const uint32_t s = m68k_source<M, S>(op & 7);
    const uint32_t r = Op::template Apply<S>(s, m68k_context.d[R] & kM68kMask<S>);
    if constexpr (Op::kStores) m68k_set_dn<S>(R, r);
    m68k_charge(m68k_ea_to_dn_cycles(S, M, Op::kStores));
}

template <class Op, int S, int M, int R>
void m68k_dn_to_ea(uint32_t op) {
    M68kEa<M, S> dst;
    dst.Prepare(op & 7);
    dst.Write(Op::template Apply<S>(m68k_context.d[R] & kM68kMask<S>, dst.Read()));
    dst.Finish();
    m68k_charge(m68k_dn_to_ea_cycles(S, M));
}

// The source's register update comes before An is read: ADDA.L (A0)+,A0 adds to the stepped A0.
template <class Op, int S, int M, int R>
void m68k_ea_to_an(uint32_t op) {
    const uint32_t s = m68k_sext<S>(m68k_source<M, S>(op & 7));
    uint32_t& a = m68k_context.a[R];
    if constexpr (Op::kStores)
        a = Op::Raw(s, a);
    else
        Op::template Apply<4>(s, a);
    m68k_charge(m68k_ea_to_an_cycles(S, M, Op::kStores));
}

// Dy,Dx with X; Cycles is the charge.
template <class Op, int S, int X, int Cycles>
void m68k_x_register(uint32_t op) {
    const uint32_t s = m68k_context.d[op & 7] & kM68kMask<S>;
    m68k_set_dn<S>(X, Op::template ApplyX<S>(s, m68k_context.d[X] & kM68kMask<S>));
    m68k_charge(Cycles);
}

// Two memory operands, -(Ay),-(Ax) with X or (Ay)+,(Ax)+: Ay is stepped and written back
// before Ax is read; Ax is written back last, after the result when the operation stores one.
template <class Op, int S, int X, int Cycles, int M = kEaPreDec>
void m68k_x_memory(uint32_t op) {
    const uint32_t s = m68k_source<M, S>(op & 7);
    M68kEa<M, S> dst;
    dst.Prepare(X);
    const uint32_t r = Op::template ApplyX<S>(s, dst.Read());
    if constexpr (Op::kStores) dst.Write(r);
    dst.Finish();
    m68k_charge(Cycles);
}

// ---- rows ----
constexpr uint32_t m68k_size_code(int size) {
    return size == 1 ? 0 : size == 2 ? 1 : 2;
}

// Calls f.template operator()<S, M, R>() for every size, EA mode up to Last and register of
// bits 11-9.
template <int Last, class F>
void m68k_for_size_mode_register(F&& f) {
    m68k_static_for<3>([&]<int I>() {
        m68k_static_for<Last + 1>([&]<int M>() {
            m68k_static_for<8>([&]<int R>() { f.template operator()<1 << I, M, R>(); });
        });
    });
}

// <ea>,Dn at opmodes 0-2 of a line, every source form (An only when withAn, never for bytes).
template <class Op>
void m68k_add_ea_to_dn_rows(uint32_t line, bool withAn) {
    const M68kPattern base = M68kPattern("llllRRR0ssmmmrrr").Set('l', line);
    m68k_for_size_mode_register<kEaImm>([&]<int S, int M, int R>() {
        if constexpr (M != kEaAn || S != 1) {
            if (M != kEaAn || withAn)
                m68k_add(base.Set('R', R).Set('s', m68k_size_code(S)).SetEa('m', 'r', M),
                         m68k_ea_to_dn<Op, S, M, R>);
        }
    });
}

// Dn,<ea> at opmodes 4-6: the memory-alterable forms, and Dm when withDn.
template <class Op>
void m68k_add_dn_to_ea_rows(uint32_t line, bool withDn) {
    const M68kPattern base = M68kPattern("llllRRR1ssmmmrrr").Set('l', line);
    m68k_for_size_mode_register<kEaAbsL>([&]<int S, int M, int R>() {
        if constexpr (M != kEaAn) {
            if (M != kEaDn || withDn)
                m68k_add(base.Set('R', R).Set('s', m68k_size_code(S)).SetEa('m', 'r', M),
                         m68k_dn_to_ea<Op, S, M, R>);
        }
    });
}

// <ea>,An at opmodes 3 (word) and 7 (long), every source form.
template <class Op>
void m68k_add_ea_to_an_rows(uint32_t line) {
    m68k_static_for<2>([&]<int L>() {
        constexpr int S = L ? 4 : 2;
        m68k_static_for<kEaImm + 1>([&]<int M>() {
            m68k_static_for<8>([&]<int R>() {
                m68k_add(M68kPattern("llllRRRs11mmmrrr")
                             .Set('l', line)
                             .Set('R', R)
                             .Set('s', L)
                             .SetEa('m', 'r', M),
                         m68k_ea_to_an<Op, S, M, R>);
            });
        });
    });
}

// Dy,Dx and -(Ay),-(Ax) with X at the given sizes (bit I set in sizes: size 1 << I), charging
// register and memory cycles by size (byte/word, long).
template <class Op, int Sizes, int RegCycles, int RegCyclesLong, int MemCycles, int MemCyclesLong>
void m68k_add_x_rows(uint32_t line) {
    m68k_static_for<3>([&]<int I>() {
        constexpr int S = 1 << I;
        if constexpr ((Sizes >> I) & 1) {
            m68k_static_for<8>([&]<int X>() {
                const M68kPattern p =
                    M68kPattern("llllXXX1ss00myyy").Set('l', line).Set('X', X).Set('s', I);
                m68k_add(p.Set('m', 0), m68k_x_register < Op, S, X,
                         S == 4 ? RegCyclesLong : RegCycles >);
                m68k_add(p.Set('m', 1), m68k_x_memory < Op, S, X,
                         S == 4 ? MemCyclesLong : MemCycles >);
            });
        }
    });
}

// The whole of an ADD or SUB line: <ea>,Dn, Dn,<ea>, <ea>,An and the X forms.
template <class Op>
void m68k_add_arithmetic_line(uint32_t line) {
    m68k_add_ea_to_dn_rows<Op>(line, true);
    m68k_add_dn_to_ea_rows<Op>(line, false);
    m68k_add_ea_to_an_rows<Op>(line);
    m68k_add_x_rows<Op, 7, 4, 8, 18, 30>(line);
}
