// Lines A and F: every word is an unimplemented instruction that traps through vector 10
// (1010) or 11 (1111) with its own address stacked, so that software can emulate it.
#include "m68k/m68k_internal.h"

namespace {

void LineTrap(int vector) {
    m68k_run.pc -= 2;
    m68k_raise(vector, 34);
}

}  // namespace

void m68k_op_line_a(uint32_t) {
    LineTrap(10);
}
void m68k_line_f_exception(uint32_t) {
    LineTrap(11);
}

void m68k_family_linetrap() {
    m68k_add(M68kPattern("1010xxxxxxxxxxxx"), m68k_op_line_a);
    m68k_add(M68kPattern("1111xxxxxxxxxxxx"), m68k_line_f_exception);
}
