// Status-register transfers: MOVE from SR, MOVE to CCR, MOVE to SR and the two MOVE USP forms.
#include "m68k/m68k_internal.h"

namespace {

// MOVE SR,<ea>: the destination is written without a read.
template <int M>
void FromSr(uint32_t op) {
    M68kEa<M, 2> dst;
    dst.Prepare(op & 7);
    dst.Write(m68k_get_sr());
    dst.Finish();
    // A register destination costs 6, memory 8 plus the mode's cost.
    m68k_charge(M == kEaDn ? 6 : 8 + M68kEa<M, 2>::kCycles);
}

template <int M>
uint32_t SourceWord(uint32_t op) {
    M68kEa<M, 2> src;
    src.Prepare(op & 7);
    const uint32_t v = src.Read();
    src.Finish();
    return v;
}

template <int M>
void ToCcr(uint32_t op) {
    m68k_set_ccr(SourceWord<M>(op));
    m68k_charge(12 + M68kEa<M, 2>::kCycles);
}

template <int M>
void ToSr(uint32_t op) {
    // The privilege check comes first, so a user-mode attempt raises the violation without
    // touching the source operand or charging cycles here.
    if (!m68k_supervisor()) return m68k_privilege_violation();
    m68k_write_sr(SourceWord<M>(op));
    m68k_charge(12 + M68kEa<M, 2>::kCycles);
    m68k_sr_changed();
}

void ToUsp(uint32_t op) {
    if (!m68k_supervisor()) return m68k_privilege_violation();
    // In supervisor mode the stack pointer not in use is the user one, so inactive_sp holds USP.
    m68k_context.inactive_sp = m68k_context.a[op & 7];
    m68k_charge(4);
}

void FromUsp(uint32_t op) {
    if (!m68k_supervisor()) return m68k_privilege_violation();
    m68k_context.a[op & 7] = m68k_context.inactive_sp;
    m68k_charge(4);
}

}  // namespace

void m68k_family_status() {
    m68k_static_for<kEaImm + 1>([&]<int M>() {
        if constexpr (m68k_ea_data_alterable(M)) m68k_add(M68kPattern("0100000011mmmrrr").SetEa('m', 'r', M), FromSr<M>);
        if constexpr (m68k_ea_data(M)) {
            m68k_add(M68kPattern("0100010011mmmrrr").SetEa('m', 'r', M), ToCcr<M>);
            m68k_add(M68kPattern("0100011011mmmrrr").SetEa('m', 'r', M), ToSr<M>);
        }
    });
    m68k_add(M68kPattern("0100111001100rrr"), ToUsp);
    m68k_add(M68kPattern("0100111001101rrr"), FromUsp);
}
