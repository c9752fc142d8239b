// MOVE and MOVEA: one handler per size, source mode, destination mode and destination
// register; the source register comes from bits 2-0. Each size is instantiated in a file of
// its own.
#pragma once

#include "m68k/m68k_internal.h"

namespace m68k_move {

// Size field of the opcode by operand size.
inline constexpr uint32_t SizeField(int size) { return size == 1 ? 1 : size == 4 ? 2 : 3; }

template <int S, int Src, int Dst, int DReg>
void Move(uint32_t op) {
    M68kEa<Src, S> src;
    src.Prepare(op & 7);
    const uint32_t v = src.Read();
    src.Finish();
    if constexpr (Dst == kEaAn) {
        m68k_context.a[DReg] = m68k_sext<S>(v);
    } else {
        M68kEa<Dst, S> dst;
        dst.Prepare(DReg);
        dst.Write(v);
        dst.Finish();
        m68k_flags_logic<S>(v);
    }
    // A -(An) destination costs what (An) does.
    constexpr int kDst = m68k_ea_cycles(Dst == kEaPreDec ? kEaInd : Dst, S);
    m68k_charge(4 + M68kEa<Src, S>::kCycles + kDst);
}

// Rows of one size for the destination registers first..last (destination modes 0-6) and, when
// withAbsolute, the abs.W and abs.L destinations.
template <int S>
void AddMoves(int first, int last, bool withAbsolute) {
    const M68kPattern base = M68kPattern("00zzRRRMMMmmmrrr").Set('z', SizeField(S));
    m68k_static_for<kEaImm + 1>([&]<int Src>() {
        if constexpr (S != 1 || Src != kEaAn) {
            m68k_static_for<kEaAbsL + 1>([&]<int Dst>() {
                if constexpr (S == 1 && Dst == kEaAn) {
                    // MOVE.B to an address register is no instruction.
                } else if constexpr (Dst >= kEaAbsW) {
                    if (withAbsolute)
                        m68k_add(base.SetEa('m', 'r', Src).SetEa('M', 'R', Dst), Move<S, Src, Dst, 0>);
                } else {
                    m68k_static_for<8>([&]<int R>() {
                        if (R >= first && R <= last)
                            m68k_add(base.SetEa('m', 'r', Src).Set('M', Dst).Set('R', R),
                                     Move<S, Src, Dst, R>);
                    });
                }
            });
        }
    });
}

}  // namespace m68k_move

void m68k_add_moves_byte();
void m68k_add_moves_long();
