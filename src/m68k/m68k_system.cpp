// The system-control words the dispatch and exception machinery rests on: NOP, STOP, RESET,
// RTE and TRAP #n.
#include "m68k/m68k_internal.h"

namespace {

void Nop(uint32_t) { m68k_charge(4); }

void Trap(uint32_t op) { m68k_raise(32 + int(op & 15), 34); }

void Reset(uint32_t) {
    if (!m68k_supervisor()) return m68k_privilege_violation();
    m68k_reset_instruction();
}

// STOP #imm: loads SR, stops the processor and ends the call after it.
void Stop(uint32_t) {
    if (!m68k_supervisor()) return m68k_privilege_violation();
    m68k_write_sr(m68k_fetch());
    m68k_context.interrupt_state |= 1;
    m68k_charge(4);
    if (m68k_run.cycles > 0) m68k_run.cycles = 0;
}

void Rte(uint32_t) {
    if (!m68k_supervisor()) return m68k_privilege_violation();
    const uint32_t sp = m68k_context.a[7];
    const uint32_t sr = m68k_read16(sp);
    const uint32_t pc = m68k_read32(sp + 2);
    m68k_write_sr(sr);
    if (m68k_supervisor()) m68k_context.a[7] += 6;
    else m68k_context.inactive_sp += 6;
    m68k_jump(pc);
    m68k_charge(20);
    m68k_sr_changed();
}

}  // namespace

void m68k_family_system() {
    m68k_add(M68kPattern("0100111001110001"), Nop);
    m68k_add(M68kPattern("0100111001110000"), Reset);
    m68k_add(M68kPattern("0100111001110010"), Stop);
    m68k_add(M68kPattern("0100111001110011"), Rte);
    m68k_add(M68kPattern("010011100100vvvv"), Trap);
}
