// Line 5 with size 11: DBcc and Scc.
#include "m68k/m68k_internal.h"

namespace {

// DBcc Dn,d16: a true condition falls through; else the low word counts down and the branch is
// taken until it runs out at 0xFFFF.
template <int C>
void Dbcc(uint32_t op) {
    const uint32_t base = m68k_run.pc;
    if (m68k_condition<C>()) {
        m68k_run.pc = base + 2;
        m68k_charge(12);
        return;
    }
    const uint32_t n = op & 7;
    const uint32_t count = (m68k_context.d[n] - 1) & 0xFFFF;
    m68k_set_dn<2>(n, count);
    if (count == 0xFFFF) {
        m68k_run.pc = base + 2;
        m68k_charge(14);
        return;
    }
    m68k_jump(base + m68k_sext<2>(m68k_fetch()));
    m68k_charge(10);
}

// Scc <ea>: 0xFF or 0x00, written without a read.
template <int C, int M>
void Scc(uint32_t op) {
    M68kEa<M, 1> dst;
    dst.Prepare(op & 7);
    const bool condition = m68k_condition<C>();
    dst.Write(condition ? 0xFF : 0x00);
    dst.Finish();
    if constexpr (M == kEaDn) m68k_charge(condition ? 6 : 4);
    else m68k_charge(8 + M68kEa<M, 1>::kCycles);
}

}  // namespace

void m68k_family_condition() {
    m68k_static_for<16>([&]<int C>() {
        const M68kPattern base = M68kPattern("0101cccc11mmmrrr").Set('c', C);
        m68k_add(base.SetEa('m', 'r', kEaAn), Dbcc<C>);
        m68k_static_for<kEaAbsL + 1>([&]<int M>() {
            if constexpr (m68k_ea_data_alterable(M)) m68k_add(base.SetEa('m', 'r', M), Scc<C, M>);
        });
    });
}
