// Line 9: SUB, SUBA and SUBX.
#include "m68k/m68k_ops.h"

void m68k_family_sub() {
    m68k_add_arithmetic_line<M68kOpSub>(0x9);
}
