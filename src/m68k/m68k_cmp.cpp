// Line B comparisons: CMP <ea>,Dn, CMPA <ea>,An and CMPM (Ay)+,(Ax)+.
#include "m68k/m68k_ops.h"

namespace {

// CMPM has no extend: the two-operand template's operation is the plain compare.
struct OpCmpm : M68kOpCmp {
    template <int S>
    static M68K_INLINE uint32_t ApplyX(uint32_t s, uint32_t d) {
        return Apply<S>(s, d);
    }
};

}  // namespace

void m68k_family_cmp() {
    m68k_add_ea_to_dn_rows<M68kOpCmp>(0xB, true);
    m68k_add_ea_to_an_rows<M68kOpCmp>(0xB);
    m68k_static_for<3>([&]<int I>() {
        m68k_static_for<8>([&]<int X>() {
            m68k_add(M68kPattern("1011XXX1ss001yyy").Set('X', X).Set('s', I),
                     m68k_x_memory < OpCmpm, 1 << I, X, I == 2 ? 20 : 12, kEaPostInc >);
        });
    });
}
