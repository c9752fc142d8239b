// Line D: ADD, ADDA and ADDX.
#include "m68k/m68k_ops.h"

void m68k_family_add() {
    m68k_add_arithmetic_line<M68kOpAdd>(0xD);
}
