/*
 * Registers MOVE.B for destination registers 0-7 and the absolute destinations.
 */
#include "m68k/m68k_move.h"

void m68k_add_moves_byte() { m68k_move::AddMoves<1>(0, 7, true); }
