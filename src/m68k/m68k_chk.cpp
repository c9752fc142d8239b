// CHK <ea>,Dn: the low word of Dn against 0 and a signed word bound; out of range traps to
// vector 6. Z, V and C are cleared in every outcome, N is set only below zero.
#include "m68k/m68k_internal.h"

namespace {

template <int D, int M>
void Chk(uint32_t op) {
    M68kEa<M, 2> src;
    src.Prepare(op & 7);
    const auto bound = int16_t(src.Read());
    src.Finish();
    const auto value = int16_t(m68k_context.d[D]);
    constexpr int kEa = M68kEa<M, 2>::kCycles;
    m68k_run.v = 0;
    m68k_run.nzc = value < 0 ? kFlagN : uint8_t(0);
    if (value < 0 || value > bound) return m68k_raise(6, 40 + kEa);
    m68k_charge(10 + kEa);
}

}  // namespace

void m68k_family_chk() {
    m68k_static_for<8>([&]<int D>() {
        m68k_static_for<kEaImm + 1>([&]<int M>() {
            if constexpr (m68k_ea_data(M))
                m68k_add(M68kPattern("0100ddd110mmmrrr").Set('d', D).SetEa('m', 'r', M), Chk<D, M>);
        });
    });
}
