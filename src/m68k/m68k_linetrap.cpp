// Lines A and F: every word is an unimplemented instruction that traps through vector 10
// (1010) or 11 (1111) with its own address stacked, so that software can emulate it.
#include "m68k/m68k_internal.h"

namespace {

template <int Vector>
void LineTrap(uint32_t) {
    m68k_run.pc -= 2;
    m68k_raise(Vector, 34);
}

}  // namespace

void m68k_family_linetrap() {
    m68k_add(M68kPattern("1010xxxxxxxxxxxx"), LineTrap<10>);
    m68k_add(M68kPattern("1111xxxxxxxxxxxx"), LineTrap<11>);
}
