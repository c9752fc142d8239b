// Program control besides the system words: TRAPV, LINK, UNLK, RTS, RTR, JSR and JMP.
#include "m68k/m68k_internal.h"

namespace {

// TRAPV: vector 7 when V is set, charged 38 cycles.
void Trapv(uint32_t) {
    if (m68k_run.v) return m68k_raise(7, 38);
    m68k_charge(4);
}

// LINK An,#d16: pushes An as it was before the push (A7 too), An = A7, A7 += d16.
void Link(uint32_t op) {
    uint32_t* a = m68k_context.a;
    const uint32_t n = op & 7;
    const uint32_t displacement = m68k_sext<2>(m68k_fetch());
    const uint32_t sp = a[7] - 4;
    m68k_wr32(sp, a[n]);
    a[7] = sp;
    a[n] = sp;
    a[7] += displacement;
    m68k_charge(16);
}

// UNLK An: A7 = An, then An = the long popped (for A7 the popped long wins).
void Unlk(uint32_t op) {
    uint32_t* a = m68k_context.a;
    a[7] = a[op & 7];
    a[op & 7] = m68k_pop32();
    m68k_charge(12);
}

void Rts(uint32_t) {
    m68k_jump(m68k_pop32());
    m68k_charge(16);
}

// RTR: the condition codes from the low five bits of a popped word, then the PC.
void Rtr(uint32_t) {
    uint32_t& sp = m68k_context.a[7];
    m68k_set_ccr(m68k_rd16(sp));
    sp += 2;
    m68k_jump(m68k_pop32());
    m68k_charge(20);
}

constexpr int JmpCycles(int mode) {
    switch (mode) {
        case kEaInd: return 8;
        case kEaIndex: case kEaPcIndex: return 14;
        case kEaAbsL: return 12;
        default: return 10;
    }
}

// The target is taken from the registers before the push: JSR (A7) jumps to the old A7.
template <int M>
void Jsr(uint32_t op) {
    const uint32_t target = m68k_control_address<M>(op & 7);
    const uint32_t ret = m68k_run.pc;
    m68k_jump(target);
    m68k_push32(ret);
    m68k_charge(JmpCycles(M) + 8);
}

template <int M>
void Jmp(uint32_t op) {
    m68k_jump(m68k_control_address<M>(op & 7));
    m68k_charge(JmpCycles(M));
}

}  // namespace

void m68k_family_control() {
    m68k_add(M68kPattern("0100111001110110"), Trapv);
    m68k_add(M68kPattern("0100111001010rrr"), Link);
    m68k_add(M68kPattern("0100111001011rrr"), Unlk);
    m68k_add(M68kPattern("0100111001110101"), Rts);
    m68k_add(M68kPattern("0100111001110111"), Rtr);
    m68k_static_for<kEaPcIndex + 1>([&]<int M>() {
        if constexpr (m68k_ea_control(M)) {
            m68k_add(M68kPattern("0100111010mmmrrr").SetEa('m', 'r', M), Jsr<M>);
            m68k_add(M68kPattern("0100111011mmmrrr").SetEa('m', 'r', M), Jmp<M>);
        }
    });
}
