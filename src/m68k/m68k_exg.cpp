// Line C: EXG between data registers, address registers, or a data and an address register.
#include "m68k/m68k_internal.h"

namespace {

// First register X of bits 11-9 (FirstA: an address register), second from bits 2-0.
template <bool FirstA, bool SecondA, int X>
void Exg(uint32_t op) {
    uint32_t& first = FirstA ? m68k_context.a[X] : m68k_context.d[X];
    uint32_t& second = SecondA ? m68k_context.a[op & 7] : m68k_context.d[op & 7];
    std::swap(first, second);
    m68k_charge(6);
}

}  // namespace

void m68k_family_exg() {
    m68k_static_for<8>([&]<int X>() {
        m68k_add(M68kPattern("1100XXX101000yyy").Set('X', X), Exg<false, false, X>);
        m68k_add(M68kPattern("1100XXX101001yyy").Set('X', X), Exg<true, true, X>);
        m68k_add(M68kPattern("1100XXX110001yyy").Set('X', X), Exg<false, true, X>);
    });
}
