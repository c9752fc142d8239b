// Line 6: BRA, BSR and Bcc. A short branch takes its displacement from the word; the word
// with displacement 0 has a handler of its own for the 16-bit form.
#include "m68k/m68k_internal.h"

namespace {

constexpr int kBra = 0, kBsr = 1;

template <int C>
void Short(uint32_t op) {
    const uint32_t next = m68k_run.pc;
    if constexpr (C == kBsr) {
        m68k_jump(next + m68k_sext<1>(op));
        m68k_push32(next);
        m68k_charge(18);
    } else if (m68k_condition<C>()) {
        m68k_jump(next + m68k_sext<1>(op));
        m68k_charge(10);
    } else {
        m68k_charge(8);
    }
}

template <int C>
void Word(uint32_t) {
    const uint32_t base = m68k_run.pc;
    if constexpr (C == kBsr) {
        const uint32_t target = base + m68k_sext<2>(m68k_fetch());
        const uint32_t next = m68k_run.pc;
        m68k_jump(target);
        m68k_push32(next);
        m68k_charge(18);
    } else if (m68k_condition<C>()) {
        m68k_jump(base + m68k_sext<2>(m68k_fetch()));
        m68k_charge(10);
    } else {
        m68k_run.pc = base + 2;
        m68k_charge(12);
    }
}

}  // namespace

void m68k_family_branch() {
    m68k_static_for<16>([&]<int C>() {
        const M68kPattern base = M68kPattern("0110ccccdddddddd").Set('c', C);
        m68k_add(base.Set('d', 0), Word<C>);
        for (uint32_t d = 1; d < 256; ++d) m68k_add(base.Set('d', d), Short<C>);
    });
}
