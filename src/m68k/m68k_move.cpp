// MOVE.B, MOVE.L and MOVE.W rows; the word handlers are also added for the other destination
// registers through m68k_add_move_word.
#include "m68k/m68k_move.h"

void m68k_add_move_word(int first, int last, bool withAbsolute) {
    m68k_move::AddMoves<2>(first, last, withAbsolute);
}

void m68k_family_move() {
    m68k_add_moves_byte();
    m68k_add_moves_long();
    m68k_add_move_word(0, 3, true);
}
