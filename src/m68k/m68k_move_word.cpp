// MOVE.W and MOVEA.W to destination registers 4-7 (the absolute destinations come with 0-3).
#include "m68k/m68k_internal.h"

void m68k_family_move_word() { m68k_add_move_word(4, 7, false); }
