// MOVEQ #d8,Dn: one handler per register, the data taken from the word.
#include "m68k/m68k_internal.h"

namespace {

template <int R>
void Moveq(uint32_t op) {
    const uint32_t v = m68k_sext<1>(op);
    m68k_context.d[R] = v;
    m68k_flags_logic<4>(v);
    m68k_charge(4);
}

}  // namespace

void m68k_family_moveq() {
    m68k_static_for<8>([&]<int R>() { m68k_add(M68kPattern("0111rrr0dddddddd").Set('r', R), Moveq<R>); });
}
