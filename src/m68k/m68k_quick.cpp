// ADDQ and SUBQ #1-8: data and address registers and memory. An address register is changed
// whole at word size too, without flags; ADDQ.W to An is charged 4 cycles, SUBQ.W 8.
#include "m68k/m68k_internal.h"

namespace {

// The value is the o field, bit 8 of the opcode.
enum QuickOp { kAddq = 0, kSubq = 1 };

constexpr int QuickCycles(int op, int size, int mode) {
    if (mode == kEaAn) return (size == 2 && op == kAddq) ? 4 : 8;
    if (mode == kEaDn) return size == 4 ? 8 : 4;
    // E.g. ADDQ.L #1,(A0) costs 12 + m68k_ea_cycles(kEaInd, 4).
    return (size == 4 ? 12 : 8) + m68k_ea_cycles(mode, size);
}

template <int Op, int Q, int S, int M>
void Quick(uint32_t op) {
    if constexpr (M == kEaAn) {
        uint32_t& a = m68k_context.a[op & 7];
        // The whole 32-bit An changes at every size: SUBQ.W #1 on A0 = $10000 gives $FFFF.
        a = Op == kAddq ? a + Q : a - Q;
    } else {
        M68kEa<M, S> ea;
        ea.Prepare(op & 7);
        const uint32_t d = ea.Read();
        const uint32_t r = Op == kAddq ? d + Q : d - Q;
        ea.Write(r);
        // Q is passed as the source operand, so the flag helpers see d + Q or d - Q at size S.
        if constexpr (Op == kAddq) m68k_flags_add<S>(Q, d, r);
        else m68k_flags_sub<S>(Q, d, r);
        ea.Finish();
    }
    m68k_charge(QuickCycles(Op, S, M));
}

template <int Op>
void AddQuick() {
    m68k_static_for<8>([&]<int Q>() {
        m68k_static_for<3>([&]<int SizeIndex>() {
            constexpr int S = m68k_size_of(SizeIndex);
            m68k_static_for<kEaAbsL + 1>([&]<int M>() {
                // Data-alterable destinations, plus An at word and long only.
                if constexpr (m68k_ea_data_alterable(M) || (M == kEaAn && S != 1)) {
                    // A q field of 000 stands for 8, so Q = 0 registers Quick<Op, 8, S, M>.
                    m68k_add(M68kPattern("0101qqqossmmmrrr").Set('q', Q).Set('o', Op).Set('s', m68k_size_field(S))
                                 .SetEa('m', 'r', M),
                             Quick<Op, Q == 0 ? 8 : Q, S, M>);
                }
            });
        });
    });
}

}  // namespace

void m68k_family_quick() {
    AddQuick<kAddq>();
    AddQuick<kSubq>();
}
