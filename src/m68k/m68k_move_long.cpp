/*
 * Registers MOVE.L and MOVEA.L for destination registers 0-7 and the absolute destinations.
 */
#include "m68k/m68k_move.h"

void m68k_add_moves_long() { m68k_move::AddMoves<4>(0, 7, true); }
