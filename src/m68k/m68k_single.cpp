// Line 4 single-operand instructions: NEGX, CLR, NEG, NOT, TST, TAS, SWAP, EXT.W and EXT.L.
#include "m68k/m68k_internal.h"

namespace {

// Bits 11-8 of the word.
enum UnaryOp { kNegx = 0x0, kClr = 0x2, kNeg = 0x4, kNot = 0x6, kTst = 0xA };

// Cycles come from the operation, size and mode, with the effective-address cost added for memory
// modes; for example NEG.L on a data register takes the second Dn branch and gives 6, CLR.B on one
// gives 4, and TST adds its flat 4 to whatever m68k_ea_cycles returns, even for Dn.
constexpr int UnaryCycles(int op, int size, int mode) {
    const int ea = m68k_ea_cycles(mode, size);
    if (op == kTst) return 4 + ea;
    if (op == kClr) {
        if (mode == kEaDn) return size == 4 ? 8 : 4;
        return (size == 4 ? 12 : 6) + ea;
    }
    if (mode == kEaDn) return size == 4 ? 6 : 4;
    return (size == 4 ? 12 : 8) + ea;
}

template <int Op, int S, int M>
void Unary(uint32_t op) {
    M68kEa<M, S> ea;
    // The low three bits are the register field; Prepare runs before Read or Write, and Finish
    // after them.
    ea.Prepare(op & 7);
    if constexpr (Op == kClr) {
        ea.Write(0);
        // CLR never reads its operand; the flags become Z alone with V clear, and X is left as it
        // was.
        m68k_run.nzc = kFlagZ;
        m68k_run.v = 0;
    } else {
        const uint32_t d = ea.Read();
        if constexpr (Op == kTst) {
            m68k_flags_logic<S>(d);
        } else if constexpr (Op == kNot) {
            ea.Write(~d);
            m68k_flags_logic<S>(~d);
        } else if constexpr (Op == kNeg) {
            const uint32_t r = 0u - d;
            ea.Write(r);
            m68k_flags_sub<S>(d, 0, r);
        } else {
            // The extend bit is subtracted too: d = 0 with X set gives 0 - 0 - 1 = 0xFFFFFFFF
            // before the write.
            const uint32_t r = 0u - d - m68k_run.x;
            ea.Write(r);
            m68k_flags_subx<S>(d, 0, r);
        }
    }
    ea.Finish();
    m68k_charge(UnaryCycles(Op, S, M));
}

// TAS: the byte is tested, then written back with bit 7 set.
template <int M>
void Tas(uint32_t op) {
    M68kEa<M, 1> ea;
    ea.Prepare(op & 7);
    const uint32_t d = ea.Read();
    m68k_flags_logic<1>(d);
    ea.Write(d | 0x80);
    ea.Finish();
    // Register TAS costs 4; in memory it is 14 plus the mode's own cost.
    m68k_charge(M == kEaDn ? 4 : 14 + M68kEa<M, 1>::kCycles);
}

void Swap(uint32_t op) {
    uint32_t& d = m68k_context.d[op & 7];
    // A 16-bit rotate, so 0x12345678 becomes 0x56781234, with the flags taken from all 32 bits.
    d = (d >> 16) | (d << 16);
    m68k_flags_logic<4>(d);
    m68k_charge(4);
}

// EXT.W (S = 2) sign-extends the low byte into the low word, EXT.L (S = 4) the low word.
template <int S>
void Ext(uint32_t op) {
    const uint32_t n = op & 7;
    // EXT.W reads the low byte, EXT.L the low word; a low byte of 0x80 sign-extends to 0xFFFFFF80,
    // and the flags are set at size S.
    const uint32_t v = S == 2 ? m68k_sext<1>(m68k_context.d[n]) : m68k_sext<2>(m68k_context.d[n]);
    m68k_set_dn<S>(n, v);
    m68k_flags_logic<S>(v);
    m68k_charge(4);
}

template <int Op>
void AddUnary() {
    m68k_static_for<3>([&]<int SizeIndex>() {
        constexpr int S = m68k_size_of(SizeIndex);
        m68k_static_for<kEaAbsL + 1>([&]<int M>() {
            if constexpr (m68k_ea_data_alterable(M)) {
                m68k_add(M68kPattern("0100oooossmmmrrr").Set('o', Op).Set('s', m68k_size_field(S)).SetEa('m', 'r', M),
                         Unary<Op, S, M>);
            }
        });
    });
}

}  // namespace

void m68k_family_single() {
    AddUnary<kNegx>();
    AddUnary<kClr>();
    AddUnary<kNeg>();
    AddUnary<kNot>();
    AddUnary<kTst>();
    m68k_static_for<kEaAbsL + 1>([&]<int M>() {
        if constexpr (m68k_ea_data_alterable(M)) m68k_add(M68kPattern("0100101011mmmrrr").SetEa('m', 'r', M), Tas<M>);
    });
    m68k_add(M68kPattern("0100100001000rrr"), Swap);
    m68k_add(M68kPattern("0100100010000rrr"), Ext<2>);
    m68k_add(M68kPattern("0100100011000rrr"), Ext<4>);
}
