// LEA <ea>,An and PEA <ea>: the address of a control form, loaded or pushed whole.
#include "m68k/m68k_internal.h"

namespace {

// LEA's charge by control form; PEA charges 8 more.
constexpr int LeaCycles(int mode) {
    switch (mode) {
        case kEaInd: return 4;
        case kEaDisp: case kEaAbsW: case kEaPcDisp: return 8;
        default: return 12;
    }
}

template <int A, int M>
void Lea(uint32_t op) {
    m68k_context.a[A] = m68k_control_address<M>(op & 7);
    m68k_charge(LeaCycles(M));
}

template <int M>
void Pea(uint32_t op) {
    m68k_push32(m68k_control_address<M>(op & 7));
    m68k_charge(LeaCycles(M) + 8);
}

}  // namespace

void m68k_family_address() {
    m68k_static_for<kEaPcIndex + 1>([&]<int M>() {
        if constexpr (m68k_ea_control(M)) {
            m68k_static_for<8>([&]<int A>() {
                m68k_add(M68kPattern("0100aaa111mmmrrr").Set('a', A).SetEa('m', 'r', M), Lea<A, M>);
            });
            m68k_add(M68kPattern("0100100001mmmrrr").SetEa('m', 'r', M), Pea<M>);
        }
    });
}
