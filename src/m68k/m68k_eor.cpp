// Line B: EOR Dn,<ea> into a data register or memory.
#include "m68k/m68k_ops.h"

void m68k_family_eor() {
    m68k_add_dn_to_ea_rows<M68kOpEor>(0xB, true);
}
