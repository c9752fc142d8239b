// Line C: AND <ea>,Dn and AND Dn,<ea>.
#include "m68k/m68k_ops.h"

void m68k_family_and() {
    m68k_add_ea_to_dn_rows<M68kOpAnd>(0xC, false);
    m68k_add_dn_to_ea_rows<M68kOpAnd>(0xC, false);
}
