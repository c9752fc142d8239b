// MOVEM: the register list mask first, then the operand form's words; one walk over the 16
// mask bits. The predecrement form walks A7 down to D0 and stores the register at the end.
#include "m68k/m68k_internal.h"

namespace {

// The value is the d field, bit 10 of the opcode.
enum Direction { kToMemory = 0, kToRegisters = 1 };

// Base cost before 8 per long register or 4 per word: MOVEM.L of three registers to (A0) charges 8
// + 3 * 8 = 32.
constexpr int MovemBase(int dir, int mode) {
    switch (mode) {
        case kEaInd: case kEaPostInc: case kEaPreDec: return dir == kToMemory ? 8 : 12;
        case kEaIndex: case kEaPcIndex: return dir == kToMemory ? 14 : 18;
        case kEaAbsL: return dir == kToMemory ? 16 : 20;
        default: return dir == kToMemory ? 12 : 16;
    }
}

template <int Dir, int S, int M>
void Movem(uint32_t op) {
    // Bit i of the mask selects m68k_reg(i), except in the predecrement form, where it selects
    // m68k_reg(15 - i).
    uint32_t mask = m68k_fetch();
    const uint32_t reg = op & 7;
    uint32_t addr;
    // (An)+ and -(An) start from An itself and write it back; the other modes compute a fixed
    // address.
    if constexpr (M == kEaPostInc || M == kEaPreDec) addr = m68k_context.a[reg];
    else addr = m68k_control_address<M>(reg);
    int count = 0;
    for (uint32_t i = 0; mask != 0; ++i, mask >>= 1) {
        if ((mask & 1) == 0) continue;
        ++count;
        if constexpr (M == kEaPreDec) {
            // Decrementing before each store leaves addr at An - count * S once the walk ends.
            addr -= S;
            m68k_write<S>(addr, m68k_reg(15 - i));
        } else if constexpr (Dir == kToMemory) {
            m68k_write<S>(addr, m68k_reg(i));
            addr += S;
        } else {
            // A word load is sign-extended into the whole register, data registers included.
            m68k_reg(i) = m68k_sext<S>(m68k_read<S>(addr));
            addr += S;
        }
    }
    if constexpr (M == kEaPostInc || M == kEaPreDec) m68k_context.a[reg] = addr;
    m68k_charge(MovemBase(Dir, M) + count * (S == 4 ? 8 : 4));
}

template <int Dir, int S>
void AddMovem() {
    m68k_static_for<kEaPcIndex + 1>([&]<int M>() {
        // To memory: the control modes below the PC-relative ones, plus -(An); to registers: every
        // control mode plus (An)+.
        constexpr bool kValid = Dir == kToMemory ? (m68k_ea_control(M) && M < kEaPcDisp) || M == kEaPreDec
                                                 : m68k_ea_control(M) || M == kEaPostInc;
        if constexpr (kValid) {
            m68k_add(M68kPattern("01001d001smmmrrr").Set('d', Dir).Set('s', S == 4).SetEa('m', 'r', M),
                     Movem<Dir, S, M>);
        }
    });
}

}  // namespace

void m68k_family_movem() {
    AddMovem<kToMemory, 2>();
    AddMovem<kToMemory, 4>();
    AddMovem<kToRegisters, 2>();
    AddMovem<kToRegisters, 4>();
}
