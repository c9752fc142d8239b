// The MC68000 interpreter's handler framework: the working state of a call, instruction-stream
// reads, the effective-address operand template, condition-code helpers, exceptions and the
// opcode-table rows through which every instruction family registers its handlers.
//
// Handler contract
// ----------------
// - A handler is `void handler(uint32_t opcode)`. The loop has read the opcode word and
//   advanced m68k_run.pc past it. The handler takes its extension words with m68k_fetch()
//   (or m68k_fetch_long()), in instruction order, and leaves m68k_run.pc at the next
//   instruction (or at a new PC, see below).
// - Everything but the register field of bits 2-0 (or data that the word carries, such as a
//   short displacement) is fixed by the handler's template arguments; the handler reads only
//   that field from the opcode. Mode-7 operand forms get handlers of their own.
// - Operands go through M68kEa<Mode, Size>: Prepare(reg) takes the extension words and forms
//   the address, Read()/Write() access the operand (registers, or m68k_read*/m68k_write*),
//   Finish() stores the (An)+ / -(An) register update after the operand's last access. Do a
//   source completely (Prepare, Read, Finish) before preparing the destination.
// - Costs: M68kEa<Mode, Size>::kCycles is the effective-address time (long column for Size 4);
//   a handler's cost is a constexpr of its template arguments, charged last with
//   m68k_charge(cycles).
// - Condition codes live in m68k_run while a call runs: nzc (N bit 7, Z bit 6, C bit 0), v (0/1)
//   and x (0/1). Use m68k_flags_logic/add/sub/cmp<Size>() or set them directly; fold them with
//   m68k_get_ccr()/m68k_get_sr() and load them with m68k_set_ccr()/m68k_write_sr().
// - A new PC from a register, memory or a vector goes through m68k_jump(pc), which looks the
//   fetch region up only when the PC leaves the stored bounds. Relative branches use it too.
// - Exceptions: m68k_raise(vector, cycles) stacks m68k_run.pc (set it first to the address to
//   push) and charges; m68k_privilege_violation() is the tail of a privileged handler in user
//   mode (test m68k_supervisor() before taking any extension word); a handler that writes the
//   system byte of SR calls m68k_write_sr() and, after charging, m68k_sr_changed().
// - Registration: each family lives in its own m68k_<family>.cpp with one function
//   `void m68k_family_<family>()` listed in m68k_families.def. It adds rows with
//   m68k_add(M68kPattern("0000xxx0ssmmmrrr").Set('x', 1)..., handler): '0' and '1' are fixed
//   bits, letters are fields, Set() fixes a field's bits, SetEa() fixes an EA mode/register
//   pair. Every word left unclaimed runs m68k_illegal_instruction; claiming a word twice is
//   counted (m68k_table_conflicts()) and fails the tests.
// - m68k_static_for<N>([&]<int I>() { ... }) instantiates a handler template per value.
// - Claimed so far: line 0 (m68k_line0.cpp); MOVE.B, MOVE.L and MOVE.W/MOVEA.W into D0-D3,
//   A0-A3 and the absolute addresses (m68k_move.cpp; m68k_add_move_word adds the other
//   registers); NOP, STOP, RESET, RTE and TRAP #n (m68k_system.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "m68k/m68k.h"

#define M68K_INLINE inline __attribute__((always_inline))

using M68kHandler = void (*)(uint32_t opcode);
extern M68kHandler m68k_opcode_table[65536];

// State of the call of m68k_execute in progress; none of it is part of the context.
struct M68kRun {
    uint32_t pc;          // guest PC, upper byte kept
    int32_t cycles;       // cycles left
    int32_t slice;        // consumed = slice - cycles - put_aside - held
    int32_t put_aside;    // trace and interrupt requests from callbacks
    int32_t held;         // cycles held across a status change
    uint32_t fetch_low;   // stored bounds of the current fetch region (upper byte of the PC)
    uint32_t fetch_high;
    uint32_t fetch_span;  // a word at pc is inside when pc - fetch_low < fetch_span
    uintptr_t host;       // host address of guest pc is host + pc
    uint8_t nzc;          // N bit 7, Z bit 6, C bit 0
    uint8_t v;
    uint8_t x;
    uint8_t trace;
    uint8_t running;
    uint8_t out_of_bounds;
    uint8_t status_changed;
    uint8_t exit;         // a RESET without callback ends the call with exit_code
    uint32_t exit_code;
};
extern M68kRun m68k_run;

constexpr uint8_t kFlagN = 0x80;
constexpr uint8_t kFlagZ = 0x40;
constexpr uint8_t kFlagC = 0x01;

// ---- instruction stream ----
uint32_t m68k_fetch_slow();
M68K_INLINE uint32_t m68k_fetch() {
    const uint32_t pc = m68k_run.pc;
    if (pc - m68k_run.fetch_low < m68k_run.fetch_span) [[likely]] {
        uint16_t w;
        std::memcpy(&w, reinterpret_cast<const void*>(m68k_run.host + pc), 2);
        m68k_run.pc = pc + 2;
        return w;
    }
    return m68k_fetch_slow();
}
M68K_INLINE uint32_t m68k_fetch_long() {
    const uint32_t hi = m68k_fetch();
    return (hi << 16) | m68k_fetch();
}
uint32_t m68k_index_ea();
bool m68k_find_fetch_region(uint32_t pc);
// Loads a new PC, looking the region up only when it leaves the stored bounds.
M68K_INLINE void m68k_jump(uint32_t pc) {
    m68k_run.pc = pc;
    if (pc < m68k_run.fetch_low || pc > m68k_run.fetch_high) m68k_find_fetch_region(pc);
}

// ---- data access: inline fast path for the first region of a table ----
M68K_INLINE const M68kMemRegion* m68k_direct(const M68kMemRegion* r, uint32_t a, uint32_t extra) {
    if (r == nullptr || r->callback != nullptr) return nullptr;
    const uint32_t o = a - r->low;
    const uint32_t span = r->high - r->low;
    return (o <= span && span - o >= extra) ? r : nullptr;
}
M68K_INLINE uint32_t m68k_rd8(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (const M68kMemRegion* r = m68k_direct(m68k_context.current.read_byte, a, 0)) [[likely]]
        return static_cast<const uint8_t*>(r->data)[(a - r->low) ^ 1];
    return m68k_read8(address);
}
M68K_INLINE uint32_t m68k_rd16(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (const M68kMemRegion* r = m68k_direct(m68k_context.current.read_word, a, 1)) [[likely]] {
        uint16_t w;
        std::memcpy(&w, static_cast<const uint8_t*>(r->data) + (a - r->low), 2);
        return w;
    }
    return m68k_read16(address);
}
M68K_INLINE uint32_t m68k_rd32(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (const M68kMemRegion* r = m68k_direct(m68k_context.current.read_word, a, 3)) [[likely]] {
        uint16_t w[2];
        std::memcpy(w, static_cast<const uint8_t*>(r->data) + (a - r->low), 4);
        return (uint32_t(w[0]) << 16) | w[1];
    }
    return m68k_read32(address);
}
M68K_INLINE void m68k_wr8(uint32_t address, uint32_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (const M68kMemRegion* r = m68k_direct(m68k_context.current.write_byte, a, 0)) [[likely]] {
        static_cast<uint8_t*>(r->data)[(a - r->low) ^ 1] = uint8_t(value);
        return;
    }
    m68k_write8(address, value);
}
M68K_INLINE void m68k_wr16(uint32_t address, uint32_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (const M68kMemRegion* r = m68k_direct(m68k_context.current.write_word, a, 1)) [[likely]] {
        const uint16_t w = uint16_t(value);
        std::memcpy(static_cast<uint8_t*>(r->data) + (a - r->low), &w, 2);
        return;
    }
    m68k_write16(address, value);
}
M68K_INLINE void m68k_wr32(uint32_t address, uint32_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (const M68kMemRegion* r = m68k_direct(m68k_context.current.write_word, a, 3)) [[likely]] {
        const uint16_t w[2] = {uint16_t(value >> 16), uint16_t(value)};
        std::memcpy(static_cast<uint8_t*>(r->data) + (a - r->low), w, 4);
        return;
    }
    m68k_write32(address, value);
}

// ---- sizes ----
template <int S> constexpr uint32_t kM68kMask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr int kM68kTop = 8 * S - 1;
// Operand size by the index 0-2 of the usual size field (byte, word, long), and back.
constexpr int m68k_size_of(int index) { return index == 0 ? 1 : index == 1 ? 2 : 4; }
constexpr uint32_t m68k_size_field(int size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }

template <int S>
M68K_INLINE uint32_t m68k_read(uint32_t address) {
    if constexpr (S == 1) return m68k_rd8(address);
    else if constexpr (S == 2) return m68k_rd16(address);
    else return m68k_rd32(address);
}
template <int S>
M68K_INLINE void m68k_write(uint32_t address, uint32_t value) {
    if constexpr (S == 1) m68k_wr8(address, value);
    else if constexpr (S == 2) m68k_wr16(address, value);
    else m68k_wr32(address, value);
}
// Sign extension of a Size-byte value.
template <int S>
M68K_INLINE uint32_t m68k_sext(uint32_t v) {
    if constexpr (S == 1) return uint32_t(int32_t(int8_t(v)));
    else if constexpr (S == 2) return uint32_t(int32_t(int16_t(v)));
    else return v;
}

// Register n of 0-15: D0-D7 then A0-A7.
M68K_INLINE uint32_t& m68k_reg(uint32_t n) {
    return n < 8 ? m68k_context.d[n] : m68k_context.a[n & 7];
}
// A Size-byte result into a data register: the upper bits keep their value.
template <int S>
M68K_INLINE void m68k_set_dn(uint32_t n, uint32_t v) {
    uint32_t& d = m68k_context.d[n];
    d = (d & ~kM68kMask<S>) | (v & kM68kMask<S>);
}

// ---- effective addresses ----
enum M68kEaMode : int {
    kEaDn, kEaAn, kEaInd, kEaPostInc, kEaPreDec, kEaDisp, kEaIndex,
    kEaAbsW, kEaAbsL, kEaPcDisp, kEaPcIndex, kEaImm, kEaModeCount
};
// Mode and register fields of an opcode to the mode above; -1 when they form no mode.
constexpr int m68k_ea_mode(int mode, int reg) {
    return mode < 7 ? mode : (reg <= 4 ? 7 + reg : -1);
}
constexpr bool m68k_ea_is_register(int m) { return m == kEaDn || m == kEaAn; }
constexpr bool m68k_ea_is_memory(int m) { return m >= kEaInd && m <= kEaPcIndex; }
// Data alterable: Dn and the memory modes that can be written.
constexpr bool m68k_ea_data_alterable(int m) { return m == kEaDn || (m >= kEaInd && m <= kEaAbsL); }
constexpr bool m68k_ea_memory_alterable(int m) { return m >= kEaInd && m <= kEaAbsL; }
// Data: every form but An. Control: the forms that name an address without a step of their own.
constexpr bool m68k_ea_data(int m) { return m != kEaAn; }
constexpr bool m68k_ea_control(int m) { return m == kEaInd || (m >= kEaDisp && m <= kEaPcIndex); }

// Effective-address calculation time, byte/word and long columns.
constexpr int m68k_ea_cycles(int m, int size) {
    constexpr int kWord[kEaModeCount] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
    constexpr int kLong[kEaModeCount] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
    return size == 4 ? kLong[m] : kWord[m];
}

template <int M, int S>
struct M68kEa {
    static constexpr int kCycles = m68k_ea_cycles(M, S);
    static constexpr uint32_t Step(uint32_t reg) { return (S == 1 && reg == 7) ? 2 : S; }
    uint32_t reg;
    uint32_t addr;  // the address, or the immediate value

    M68K_INLINE void Prepare(uint32_t r) {
        reg = r;
        if constexpr (M == kEaInd || M == kEaPostInc) addr = m68k_context.a[r];
        else if constexpr (M == kEaPreDec) addr = m68k_context.a[r] - Step(r);
        else if constexpr (M == kEaDisp) addr = m68k_context.a[r] + m68k_sext<2>(m68k_fetch());
        else if constexpr (M == kEaIndex) addr = m68k_context.a[r] + m68k_index_ea();
        else if constexpr (M == kEaAbsW) addr = m68k_sext<2>(m68k_fetch());
        else if constexpr (M == kEaAbsL) addr = m68k_fetch_long();
        else if constexpr (M == kEaPcDisp) {
            const uint32_t base = m68k_run.pc;
            addr = base + m68k_sext<2>(m68k_fetch());
        } else if constexpr (M == kEaPcIndex) {
            const uint32_t base = m68k_run.pc;
            addr = base + m68k_index_ea();
        } else if constexpr (M == kEaImm) {
            if constexpr (S == 4) addr = m68k_fetch_long();
            else addr = m68k_fetch() & kM68kMask<S>;
        }
    }
    // The operand, zero-extended from its size.
    M68K_INLINE uint32_t Read() const {
        if constexpr (M == kEaDn) return m68k_context.d[reg] & kM68kMask<S>;
        else if constexpr (M == kEaAn) return m68k_context.a[reg] & kM68kMask<S>;
        else if constexpr (M == kEaImm) return addr;
        else return m68k_read<S>(addr);
    }
    M68K_INLINE void Write(uint32_t v) const {
        if constexpr (M == kEaDn) m68k_set_dn<S>(reg, v);
        else if constexpr (M == kEaAn) m68k_context.a[reg] = v;
        else if constexpr (m68k_ea_memory_alterable(M)) m68k_write<S>(addr, v);
    }
    M68K_INLINE void Finish() const {
        if constexpr (M == kEaPostInc) m68k_context.a[reg] = addr + Step(reg);
        else if constexpr (M == kEaPreDec) m68k_context.a[reg] = addr;
    }
};

// The address that a control form names, its extension words taken.
template <int M>
M68K_INLINE uint32_t m68k_control_address(uint32_t reg) {
    M68kEa<M, 4> ea;
    ea.Prepare(reg);
    return ea.addr;
}

// ---- condition codes ----
template <int S>
M68K_INLINE uint8_t m68k_nz(uint32_t r) {
    r &= kM68kMask<S>;
    return uint8_t(((r >> kM68kTop<S>) << 7) | (r == 0 ? kFlagZ : 0));
}
template <int S>
M68K_INLINE void m68k_flags_logic(uint32_t r) {
    m68k_run.nzc = m68k_nz<S>(r);
    m68k_run.v = 0;
}
// d + s = r (r not yet masked); X = C.
template <int S>
M68K_INLINE void m68k_flags_add(uint32_t s, uint32_t d, uint32_t r) {
    const uint32_t c = (((s & d) | (~r & (s | d))) >> kM68kTop<S>) & 1;
    m68k_run.nzc = uint8_t(m68k_nz<S>(r) | c);
    m68k_run.v = uint8_t((((s ^ r) & (d ^ r)) >> kM68kTop<S>) & 1);
    m68k_run.x = uint8_t(c);
}
// d - s = r without touching X (compare).
template <int S>
M68K_INLINE void m68k_flags_cmp(uint32_t s, uint32_t d, uint32_t r) {
    const uint32_t c = (((s & ~d) | (r & (s | ~d))) >> kM68kTop<S>) & 1;
    m68k_run.nzc = uint8_t(m68k_nz<S>(r) | c);
    m68k_run.v = uint8_t((((s ^ d) & (r ^ d)) >> kM68kTop<S>) & 1);
}
// d - s = r; X = C.
template <int S>
M68K_INLINE void m68k_flags_sub(uint32_t s, uint32_t d, uint32_t r) {
    m68k_flags_cmp<S>(s, d, r);
    m68k_run.x = m68k_run.nzc & kFlagC;
}
// The extended forms (NEGX, SUBX): Z is cleared by a non-zero result and kept by a zero one.
template <int S>
M68K_INLINE void m68k_flags_subx(uint32_t s, uint32_t d, uint32_t r) {
    const uint8_t z = m68k_run.nzc & kFlagZ;
    m68k_flags_sub<S>(s, d, r);
    if ((r & kM68kMask<S>) == 0) m68k_run.nzc = uint8_t((m68k_run.nzc & ~kFlagZ) | z);
}
// The sixteen conditions of Bcc, DBcc and Scc on the running condition codes (X plays no part).
template <int C>
M68K_INLINE bool m68k_condition() {
    const uint32_t f = m68k_run.nzc;
    const bool n = (f & kFlagN) != 0, z = (f & kFlagZ) != 0, c = (f & kFlagC) != 0, v = m68k_run.v != 0;
    if constexpr (C == 0) return true;
    else if constexpr (C == 1) return false;
    else if constexpr (C == 2) return !c && !z;
    else if constexpr (C == 3) return c || z;
    else if constexpr (C == 4) return !c;
    else if constexpr (C == 5) return c;
    else if constexpr (C == 6) return !z;
    else if constexpr (C == 7) return z;
    else if constexpr (C == 8) return !v;
    else if constexpr (C == 9) return v;
    else if constexpr (C == 10) return !n;
    else if constexpr (C == 11) return n;
    else if constexpr (C == 12) return n == v;
    else if constexpr (C == 13) return n != v;
    else if constexpr (C == 14) return !z && n == v;
    else return z || n != v;
}
// X N Z V C in bits 4-0.
M68K_INLINE uint32_t m68k_get_ccr() {
    const uint8_t f = m68k_run.nzc;
    return (uint32_t(m68k_run.x) << 4) | ((f >> 4) & 8) | ((f >> 4) & 4) | (uint32_t(m68k_run.v) << 1) |
           (f & 1);
}
M68K_INLINE void m68k_set_ccr(uint32_t ccr) {
    m68k_run.x = (ccr >> 4) & 1;
    m68k_run.nzc = uint8_t(((ccr & 8) << 4) | ((ccr & 4) << 4) | (ccr & 1));
    m68k_run.v = (ccr >> 1) & 1;
}
M68K_INLINE uint32_t m68k_get_sr() { return (m68k_context.sr & 0xFF00) | m68k_get_ccr(); }
M68K_INLINE bool m68k_supervisor() { return (m68k_context.sr & 0x2000) != 0; }
// The whole SR: a change of S exchanges the stack pointers and the memory tables.
void m68k_write_sr(uint32_t value);

// ---- cycles and continuation ----
M68K_INLINE void m68k_charge(int32_t cycles) { m68k_run.cycles -= cycles; }
// After charging: the loop looks at interrupts and the trace before the next instruction.
M68K_INLINE void m68k_sr_changed() {
    m68k_run.held += m68k_run.cycles;
    m68k_run.cycles = 0;
    m68k_run.status_changed = 1;
}
// Gives up the rest of the slice without counting it.
void m68k_drop_slice();

// ---- the active stack ----
M68K_INLINE void m68k_push32(uint32_t v) {
    const uint32_t sp = m68k_context.a[7] - 4;
    m68k_wr32(sp, v);
    m68k_context.a[7] = sp;
}
M68K_INLINE uint32_t m68k_pop32() {
    const uint32_t v = m68k_rd32(m68k_context.a[7]);
    m68k_context.a[7] += 4;
    return v;
}

// ---- exceptions ----
// Stacks m68k_run.pc and SR, enters supervisor mode and returns the vector's PC, which is
// m68k_run.pc afterwards (not yet looked up).
uint32_t m68k_enter_exception(int vector);
// Exception entry, look-up of the new PC and the charge.
void m68k_raise(int vector, int32_t cycles);
void m68k_privilege_violation();
void m68k_illegal_instruction(uint32_t opcode);
// The traps of every word of lines A and F (vectors 10 and 11), the opcode's address stacked.
void m68k_op_line_a(uint32_t opcode);
void m68k_line_f_exception(uint32_t opcode);
// RESET: the reset callback, or the end of the call with the instruction's address.
void m68k_reset_instruction();

// ---- opcode table rows ----
struct M68kPattern {
    const char* bits;
    uint32_t mask = 0;
    uint32_t match = 0;
    uint32_t fixed = 0;  // bits of free fields fixed by Set

    constexpr explicit M68kPattern(const char* b) : bits(b) {
        for (int i = 0; i < 16; ++i) {
            mask = (mask << 1) | (b[i] == '0' || b[i] == '1');
            match = (match << 1) | (b[i] == '1');
        }
    }
    // Fixes the bits of field letter f to v (its lowest bit at the letter's last position).
    constexpr M68kPattern Set(char f, uint32_t v) const {
        M68kPattern p = *this;
        for (int i = 15; i >= 0; --i) {
            if (bits[i] != f) continue;
            const uint32_t bit = 1u << (15 - i);
            p.mask |= bit;
            p.match = (p.match & ~bit) | ((v & 1) ? bit : 0);
            v >>= 1;
        }
        return p;
    }
    // Fixes mode letter m and, for the mode-7 forms, register letter r to an M68kEaMode.
    constexpr M68kPattern SetEa(char m, char r, int ea) const {
        return ea < 7 ? Set(m, uint32_t(ea)) : Set(m, 7).Set(r, uint32_t(ea - 7));
    }
};
void m68k_add(const M68kPattern& pattern, M68kHandler handler);
int m68k_table_conflicts();

template <int N, class F>
constexpr void m68k_static_for(F&& f) {
    [&]<int... I>(std::integer_sequence<int, I...>) {
        (f.template operator()<I>(), ...);
    }(std::make_integer_sequence<int, N>{});
}

// MOVE.W and MOVEA.W rows for destination registers first..last (modes 0-6), and the abs.W and
// abs.L destinations when withAbsolute.
void m68k_add_move_word(int first, int last, bool withAbsolute);

#define M68K_FAMILY(name) void m68k_family_##name();
#include "m68k/m68k_families.def"
#undef M68K_FAMILY
