// The MC68000 interpreter's context, memory routines, dispatch loop, exceptions, interrupts and
// opcode table.
#include <bit>

#include "m68k/m68k_internal.h"

// Dispatch and m68k_reset copy guest words straight into uint16_t. That yields the guest value
// only when host byte order matches the way direct regions store each word.
static_assert(std::endian::native == std::endian::little,
              "guest words are held as host 16-bit values on a little-endian host");

M68kContext m68k_context;
M68kRun m68k_run;
// Indexed by the whole opcode word. m68k_init first fills every entry with
// m68k_illegal_instruction, so an opcode no family claims traps to vector 4.
M68kHandler m68k_opcode_table[65536];

namespace {

constexpr uint32_t kAddressMask = 0xFFFFFF;
// Counts opcode slots that m68k_add filled more than once. m68k_init resets it and
// m68k_table_conflicts reads it.
int g_conflicts = 0;

// A linear search in which the first entry whose inclusive [low, high] holds the address wins. A
// null table or no match gives null, and callers then read all ones or drop the write.
const M68kMemRegion* FindRegion(const M68kMemRegion* table, uint32_t a) {
    if (table == nullptr) return nullptr;
    for (const M68kMemRegion* r = table; r->low != kM68kTableEnd; ++r) {
        if (a >= r->low && a <= r->high) return r;
    }
    return nullptr;
}

// Host byte i of a direct region; a byte past 'high' reads 0xFF.
uint8_t HostByte(const M68kMemRegion* r, uint32_t o) {
    // o counts from low, and high - low is the last valid offset because high is inclusive.
    return o <= r->high - r->low ? static_cast<const uint8_t*>(r->data)[o] : 0xFF;
}
void SetHostByte(const M68kMemRegion* r, uint32_t o, uint8_t v) {
    if (o <= r->high - r->low) static_cast<uint8_t*>(r->data)[o] = v;
}

// The host 16-bit value at guest address a of region r (a word at an odd address is the value
// at the odd host position); bytes past the region's end read 0xFF.
uint32_t RegionRead16(const M68kMemRegion* r, uint32_t a) {
    if (r->callback != nullptr) return reinterpret_cast<M68kReadCallback>(r->callback)(a, r) & 0xFFFF;
    const uint32_t o = a - r->low;
    // Host byte o is the low half of the guest word. Host bytes 0x34, 0x12 give 0x1234.
    return HostByte(r, o) | (uint32_t(HostByte(r, o + 1)) << 8);
}
void RegionWrite16(const M68kMemRegion* r, uint32_t a, uint32_t v) {
    if (r->callback != nullptr) {
        reinterpret_cast<M68kWriteCallback>(r->callback)(a, v & 0xFFFF, r);
        return;
    }
    // Writes the low byte at o and the high byte at o + 1. A byte past the region's end is
    // dropped.
    const uint32_t o = a - r->low;
    SetHostByte(r, o, uint8_t(v));
    SetHostByte(r, o + 1, uint8_t(v >> 8));
}

}  // namespace

// ---------------------------------------------------------------- memory routines

uint32_t m68k_read8(uint32_t address) {
    // Only the 24-bit bus address is used, so the top byte of the address has no effect.
    const uint32_t a = address & kAddressMask;
    const M68kMemRegion* r = FindRegion(m68k_context.current.read_byte, a);
    if (r == nullptr) return 0xFF;
    if (r->callback != nullptr) return reinterpret_cast<M68kReadCallback>(r->callback)(a, r) & 0xFF;
    // The offset is XORed with 1 because each guest word is a little-endian host value. For guest
    // word 0x1234 at low, host bytes are 34 12, so guest byte low (0x12) is host[1].
    return static_cast<const uint8_t*>(r->data)[(a - r->low) ^ 1];
}

uint32_t m68k_read16(uint32_t address) {
    const uint32_t a = address & kAddressMask;
    const M68kMemRegion* r = FindRegion(m68k_context.current.read_word, a);
    return r != nullptr ? RegionRead16(r, a) : 0xFFFF;
}

uint32_t m68k_read32(uint32_t address) {
    const uint32_t a = address & kAddressMask;
    const M68kMemRegion* r = FindRegion(m68k_context.current.read_word, a);
    if (r == nullptr) return 0xFFFFFFFF;  // every end entry has high 0xFFFFFFFF
    const uint32_t hi = RegionRead16(r, a);
    // The second word comes from the same region only if it starts inside it. Otherwise a fresh
    // m68k_read16 looks it up, possibly finding another region or reading 0xFFFF.
    const uint32_t lo = (a + 2 <= r->high) ? RegionRead16(r, a + 2) : m68k_read16(address + 2);
    return (hi << 16) | lo;
}

void m68k_write8(uint32_t address, uint32_t value) {
    const uint32_t a = address & kAddressMask;
    const M68kMemRegion* r = FindRegion(m68k_context.current.write_byte, a);
    if (r == nullptr) return;
    if (r->callback != nullptr) {
        reinterpret_cast<M68kWriteCallback>(r->callback)(a, value & 0xFF, r);
        return;
    }
    static_cast<uint8_t*>(r->data)[(a - r->low) ^ 1] = uint8_t(value);
}

void m68k_write16(uint32_t address, uint32_t value) {
    const uint32_t a = address & kAddressMask;
    if (const M68kMemRegion* r = FindRegion(m68k_context.current.write_word, a)) RegionWrite16(r, a, value);
}

void m68k_write32(uint32_t address, uint32_t value) {
    const uint32_t a = address & kAddressMask;
    const M68kMemRegion* r = FindRegion(m68k_context.current.write_word, a);
    if (r == nullptr) {
        // With no region for the first word, its high half is dropped, but the low half is still
        // tried at address + 2.
        m68k_write16(address + 2, value);
        return;
    }
    RegionWrite16(r, a, value >> 16);
    // The low half is split between regions the same way as in m68k_read32.
    if (a + 2 <= r->high) RegionWrite16(r, a + 2, value);
    else m68k_write16(address + 2, value);
}

// ---------------------------------------------------------------- fetch regions

bool m68k_find_fetch_region(uint32_t pc) {
    const uint32_t a = pc & kAddressMask;
    // Bits above the 24-bit bus are folded into the stored bounds and taken out of the host base.
    // For pc 0x01000100 in a region with low 0x100, fetch_low is 0x01000100 and host + pc is
    // offset + 0x100.
    const uint32_t upper = pc & ~kAddressMask;
    if (const M68kFetchRegion* t = m68k_context.current.fetch) {
        for (const M68kFetchRegion* r = t; r->low != kM68kTableEnd; ++r) {
            if (a < r->low || a > r->high) continue;
            m68k_run.fetch_low = r->low | upper;
            m68k_run.fetch_high = r->high | upper;
            // The span is high - low, so Dispatch's test pc - fetch_low < fetch_span passes only
            // for a word whose both bytes lie in the region. A word at the last byte goes to
            // m68k_fetch_slow.
            m68k_run.fetch_span = r->high - r->low;
            m68k_run.host = uintptr_t(r->offset) - upper;
            return true;
        }
    }
    // Bounds with fetch_low 0xFFFFFFFF and span 0 make the fast test fail for every pc. The slice
    // is dropped so the run stops at its next check.
    m68k_run.fetch_low = 0xFFFFFFFF;
    m68k_run.fetch_high = 0;
    m68k_run.fetch_span = 0;
    m68k_run.host = 0;
    m68k_run.out_of_bounds = 1;
    m68k_drop_slice();
    return false;
}

// A word that does not lie whole in the stored bounds: look the region up again; with none the
// call ends and the word reads 0xFFFF; a word at the region's last byte gets 0xFF as its
// missing half.
uint32_t m68k_fetch_slow() {
    const uint32_t pc = m68k_run.pc;
    // PC advances before the lookup, so both fetch paths leave the PC past the word.
    m68k_run.pc = pc + 2;
    if (!m68k_find_fetch_region(pc)) return 0xFFFF;
    const auto* host = reinterpret_cast<const uint8_t*>(m68k_run.host + pc);
    if (pc - m68k_run.fetch_low < m68k_run.fetch_span) return host[0] | (uint32_t(host[1]) << 8);
    return host[0] | 0xFF00u;
}

uint32_t m68k_index_ea() {
    // Bits 15-12 of the extension word pick the register. Bit 11 picks all 32 bits or the
    // sign-extended low word, and the low byte is a signed displacement. 0x0804 gives register 0,
    // long, plus 4.
    const uint32_t ext = m68k_fetch();
    const uint32_t reg = m68k_reg(ext >> 12);
    const uint32_t index = (ext & 0x800) ? reg : m68k_sext<2>(reg);
    return index + m68k_sext<1>(ext);
}

// ---------------------------------------------------------------- status register

void m68k_write_sr(uint32_t value) {
    M68kContext& c = m68k_context;
    const bool s = (value & 0x2000) != 0;
    // A change of S swaps A7 with the other mode's stack pointer and switches the memory tables.
    if (s != ((c.sr & 0x2000) != 0)) {
        std::swap(c.a[7], c.inactive_sp);
        c.current = s ? c.supervisor : c.user;
    }
    // The high byte keeps only T, S and the mask (0xA700). The condition codes go to the run state
    // through m68k_set_ccr.
    c.sr = (c.sr & 0xFF) | ((value & 0xA700));
    m68k_set_ccr(value);
}

// ---------------------------------------------------------------- exceptions

void m68k_drop_slice() {
    M68kRun& r = m68k_run;
    // Shrinks slice to what has been consumed, so Finish still counts those cycles. Zeroing the
    // rest ends the dispatch loop. With slice 100, cycles 30 and put_aside 10, slice becomes 60.
    r.slice -= r.cycles + r.put_aside + r.held;
    r.cycles = r.put_aside = r.held = 0;
}

uint32_t m68k_enter_exception(int vector) {
    M68kContext& c = m68k_context;
    // Taking any exception leaves the stopped state.
    c.interrupt_state &= uint8_t(~1u);
    // The vector is read through the tables in force before the switch to supervisor.
    const uint32_t target = m68k_read32(uint32_t(vector) * 4);
    // The stacked SR is the value from before the exception, with the live condition codes.
    const uint32_t stacked = m68k_get_sr();
    if ((c.sr & 0x2000) == 0) {
        std::swap(c.a[7], c.inactive_sp);
        c.current = c.supervisor;
        c.sr |= 0x2000;
    }
    c.sr &= ~0x8000u;
    m68k_run.trace = 0;
    // Builds a six-byte frame: the PC at SP-4 and the SR at SP-6. Only pc is set here, so callers
    // must refresh the fetch bounds, as m68k_raise does through m68k_jump.
    m68k_write32(c.a[7] - 4, m68k_run.pc);
    m68k_write16(c.a[7] - 6, stacked);
    c.a[7] -= 6;
    m68k_run.pc = target;
    return target;
}

void m68k_raise(int vector, int32_t cycles) {
    m68k_jump(m68k_enter_exception(vector));
    m68k_charge(cycles);
}

void m68k_privilege_violation() {
    // Moves back to the faulting opcode so the stacked PC points at it.
    m68k_run.pc -= 2;
    m68k_raise(8, 34);
}

void m68k_illegal_instruction(uint32_t) {
    m68k_run.pc -= 2;
    m68k_raise(4, 34);
}

void m68k_reset_instruction() {
    if (m68k_context.reset_callback != nullptr) {
        m68k_context.reset_callback();
        m68k_charge(132);
        return;
    }
    // With no callback, the run ends with the RESET word's 24-bit address as m68k_execute's
    // result.
    m68k_run.pc -= 2;
    m68k_run.exit = 1;
    m68k_run.exit_code = m68k_run.pc & kAddressMask;
    m68k_drop_slice();
}

namespace {

// Level 7 always, else the highest pending level above the mask; enters it without looking the
// new PC up or charging. Returns whether one was taken.
bool AcceptInterrupt() {
    M68kContext& c = m68k_context;
    const uint32_t mask = (c.sr >> 8) & 7;
    for (uint32_t level = 7; level >= 1; --level) {
        // Level 7 ignores the mask. With mask 3, only levels 7 to 4 are looked at.
        if (level != 7 && level <= mask) break;
        if ((c.interrupt_state & (1u << level)) == 0) continue;
        c.interrupt_state &= uint8_t(~(1u << level));
        m68k_enter_exception(c.interrupt_vector[level - 1]);
        // The mask is raised to the level taken only after the old SR has been stacked.
        c.sr = (c.sr & ~0x0700u) | (level << 8);
        return true;
    }
    return false;
}

bool InterruptPending() {
    const M68kContext& c = m68k_context;
    const uint32_t mask = (c.sr >> 8) & 7;
    const uint32_t pending = c.interrupt_state & 0xFE;
    // Any pending bit above the mask survives the shift. With mask 3 and level 4 pending (0x10),
    // 0x10 >> 4 is 1. With mask 7 only bit 7 counts.
    return (pending & 0x80) != 0 || (pending >> (mask + 1)) != 0;
}

// Interrupt check: false when the interrupt's PC lies in no fetch region.
bool InterruptCheck(bool& taken) {
    taken = false;
    if (!InterruptPending() || !AcceptInterrupt()) return true;
    taken = true;
    m68k_charge(44);
    // Entering an interrupt does not call m68k_jump, so the new PC's fetch bounds are looked up
    // here.
    return m68k_find_fetch_region(m68k_run.pc);
}

uint32_t Finish(uint32_t result) {
    M68kContext& c = m68k_context;
    M68kRun& r = m68k_run;
    c.pc = r.pc;
    c.sr = (c.sr & 0xFF00) | m68k_get_ccr();
    // The slice minus the cycles left is what was consumed. With slice 100 ending at cycles -6,
    // 106 are counted.
    c.cycle_counter += uint32_t(r.slice - r.cycles);
    r.running = 0;
    r.out_of_bounds = 0;
    r.slice = 0;
    r.cycles = 0;
    r.put_aside = 0;
    r.held = 0;
    return result;
}

M68K_INLINE void Dispatch() {
    M68kRun& r = m68k_run;
    const uint32_t pc = r.pc;
    uint32_t op;
    // Unsigned subtraction makes a PC below fetch_low wrap to a huge value, so one compare tests
    // both bounds.
    if (pc - r.fetch_low < r.fetch_span) [[likely]] {
        uint16_t w;
        std::memcpy(&w, reinterpret_cast<const void*>(r.host + pc), 2);
        op = w;
        r.pc = pc + 2;
    } else {
        op = m68k_fetch_slow();
        if (r.out_of_bounds) {  // no region holds the opcode: the call ends here
            // The PC goes back to the opcode's address, and exit code 2 becomes
            // M68K_RUN_OUT_OF_BOUNDS.
            r.pc = pc;
            r.exit = 2;
            return;
        }
    }
    m68k_opcode_table[op](op);
}

}  // namespace

uint32_t m68k_execute(int32_t cycles) {
    M68kContext& c = m68k_context;
    M68kRun& r = m68k_run;
    if (c.interrupt_state & 1) {
        // A stopped processor spends the whole budget. An odd PC, as left by a failed or
        // odd-vector reset, reports a double fault.
        if (c.pc & 1) return M68K_RUN_DOUBLE_FAULT;
        c.cycle_counter += uint32_t(cycles);
        return M68K_RUN_DONE;
    }
    r.slice = r.cycles = cycles;
    r.put_aside = r.held = 0;
    r.exit = 0;
    r.status_changed = 0;
    r.out_of_bounds = 0;
    r.trace = 0;
    // Copies the condition codes into the run state, where instructions keep them during the run.
    m68k_set_ccr(c.sr);
    r.running = 1;
    r.pc = c.pc;
    if (!m68k_find_fetch_region(r.pc)) return Finish(M68K_RUN_OUT_OF_BOUNDS);
    bool taken;
    for (;;) {
        // Status check: interrupts, then the trace.
        if (!InterruptCheck(taken)) return Finish(M68K_RUN_OUT_OF_BOUNDS);
        r.trace = (c.sr & 0x8000) ? 1 : 0;
        // With T set, all cycles are put aside, so the do-while runs exactly one instruction
        // before the end-of-slice check raises trace vector 9.
        if (r.trace) {
            r.put_aside += r.cycles;
            r.cycles = 0;
        }
        for (;;) {
            do {
                Dispatch();
            } while (r.cycles > 0);
            if (r.exit) return Finish(r.exit == 1 ? r.exit_code : M68K_RUN_OUT_OF_BOUNDS);
            // After an instruction flags a status change, held cycles return. If budget remains,
            // the status check runs again for newly unmasked interrupts or the trace.
            if (r.status_changed) {
                r.status_changed = 0;
                r.cycles += r.held;
                r.held = 0;
                if (r.cycles > 0) break;  // to the status check
            }
            // End-of-slice check.
            if (r.trace) {
                m68k_raise(9, 34);
            }
            if (!InterruptCheck(taken)) return Finish(M68K_RUN_OUT_OF_BOUNDS);
            if (taken && r.out_of_bounds) return Finish(M68K_RUN_OUT_OF_BOUNDS);
            // Cycles put aside by the trace or by m68k_interrupt return here, and the run goes on
            // if any budget is left.
            r.cycles += r.put_aside;
            r.put_aside = 0;
            if (r.cycles <= 0 || r.out_of_bounds) return Finish(M68K_RUN_DONE);
        }
    }
}

// ---------------------------------------------------------------- other entry points

int32_t m68k_init() {
    static bool built = false;
    // The table is built once, and later calls leave it and g_conflicts as they are.
    if (built) return 0;
    for (auto& h : m68k_opcode_table) h = m68k_illegal_instruction;
    g_conflicts = 0;
// Each entry of m68k_families.def calls its m68k_family_ function, which registers its handlers
// through m68k_add.
#define M68K_FAMILY(name) m68k_family_##name();
#include "m68k/m68k_families.def"
#undef M68K_FAMILY
    built = true;
    return 0;
}

void m68k_add(const M68kPattern& p, M68kHandler handler) {
    const uint32_t free = ~p.mask & 0xFFFF;
    // (s - free) & free steps through every subset of the free bits in increasing order, from 0 up
    // to free. Free bits 0x0007 give s = 0 to 7. A pattern with no free bits yields its one
    // opcode.
    for (uint32_t s = 0;; s = (s - free) & free) {  // every combination of the free bits
        const uint32_t op = p.match | s;
        if (m68k_opcode_table[op] != m68k_illegal_instruction) ++g_conflicts;
        m68k_opcode_table[op] = handler;
        if (s == free) break;
    }
}

int m68k_table_conflicts() { return g_conflicts; }

int32_t m68k_reset() {
    M68kContext& c = m68k_context;
    // Refuses (1) during a run or without a supervisor fetch table.
    if (m68k_run.running || c.supervisor.fetch == nullptr) return 1;
    m68k_run = M68kRun{};
    for (auto& d : c.d) d = 0;
    for (auto& a : c.a) a = 0;
    c.inactive_sp = 0;
    c.sr = 0x2700;
    c.current = c.supervisor;
    // PC 1 and the stopped state remain if reset fails, so m68k_execute reports a double fault.
    c.pc = 1;
    c.interrupt_state = 1;
    const M68kFetchRegion* region = nullptr;
    for (const M68kFetchRegion* f = c.supervisor.fetch; f->low != kM68kTableEnd; ++f) {
        if (f->low == 0) {
            region = f;
            break;
        }
    }
    // Needs a region starting at 0 that holds bytes 0-7, the initial stack pointer and PC.
    if (region == nullptr || region->high < 7) return 1;
    auto readLong = [&](uint32_t a) {
        uint16_t w[2];
        std::memcpy(w, reinterpret_cast<const void*>(uintptr_t(region->offset) + a), 4);
        // The first host 16-bit value is the long's high word.
        return (uint32_t(w[0]) << 16) | w[1];
    };
    c.a[7] = readLong(0);
    c.pc = readLong(4);
    // An odd initial PC leaves the processor stopped and returns -1.
    c.interrupt_state = c.pc & 1;
    return (c.pc & 1) ? -1 : 0;
}

int32_t m68k_interrupt(int32_t level, int32_t vector) {
    // Vector -2 becomes 24 and -1 becomes 24 + level, so level 3 with -1 uses 27.
    if (level < 1 || level > 7 || vector > 255 || vector < -2) return 2;
    if (vector == -2) vector = 24;
    if (vector == -1) vector = 24 + level;
    M68kContext& c = m68k_context;
    // A level already pending returns 1 and keeps its first vector.
    if (c.interrupt_state & (1u << level)) return 1;
    c.interrupt_state = uint8_t((c.interrupt_state | (1u << level)) & ~1u);
    c.interrupt_vector[level - 1] = uint8_t(vector);
    // Inside a run, such as from a memory callback, the budget is put aside. The loop then stops
    // after the current instruction, and the end-of-slice check takes the interrupt before the
    // cycles return.
    if (m68k_run.running) {
        m68k_run.put_aside += m68k_run.cycles;
        m68k_run.cycles = 0;
    }
    return 0;
}

void m68k_take_pending_interrupts() {
    // Only between runs, on the context itself. The 44 cycles go straight to the counter.
    if (m68k_run.running) return;
    M68kContext& c = m68k_context;
    m68k_set_ccr(c.sr);
    m68k_run.pc = c.pc;
    if (AcceptInterrupt()) c.cycle_counter += 44;
    c.sr = (c.sr & 0xFF00) | m68k_get_ccr();
    c.pc = m68k_run.pc;
}

int32_t m68k_get_context_size() { return int32_t(sizeof(M68kContext)); }

int32_t m68k_get_context(M68kContext* out) {
    *out = m68k_context;
    return 0;
}

int32_t m68k_set_context(const M68kContext* in) {
    // current is taken as given and not recomputed from S.
    m68k_context = *in;
    return 0;
}

uint32_t m68k_fetch_word(uint32_t address) {
    const uint32_t a = address & kAddressMask;
    // Always the supervisor fetch table, whatever the mode. 0xFFFFFFFF, beyond any 16-bit word,
    // means unmapped.
    const M68kFetchRegion* t = m68k_context.supervisor.fetch;
    if (t == nullptr) return 0xFFFFFFFF;
    for (const M68kFetchRegion* r = t; r->low != kM68kTableEnd; ++r) {
        if (a < r->low || a > r->high) continue;
        const auto* host = reinterpret_cast<const uint8_t*>(uintptr_t(r->offset) + a);
        // A word at the region's last byte gets 0xFF as its high half.
        return host[0] | (uint32_t(a < r->high ? host[1] : 0xFF) << 8);
    }
    return 0xFFFFFFFF;
}

namespace {
int32_t ConsumedSoFar() {
    const M68kRun& r = m68k_run;
    // Consumed in this run is the slice minus the remaining, put-aside and held cycles. It is 0
    // outside a run.
    return r.running ? r.slice - r.cycles - r.put_aside - r.held : 0;
}
}  // namespace

uint32_t m68k_read_cycle_counter() { return m68k_context.cycle_counter + uint32_t(ConsumedSoFar()); }

uint32_t m68k_take_cycle_counter() {
    const uint32_t total = m68k_read_cycle_counter();
    m68k_context.cycle_counter = 0;
    M68kRun& r = m68k_run;
    // Sets slice to what is left, so consumption restarts at 0. With slice 100 and cycles 40,
    // slice becomes 40.
    if (r.running) r.slice = r.cycles + r.put_aside + r.held;
    return total;
}

uint32_t m68k_cycle_counter_control(int32_t take) {
    return take != 0 ? m68k_take_cycle_counter() : m68k_read_cycle_counter();
}

void m68k_end_slice() {
    // Drops the rest of the budget, so the run returns at its next check.
    if (m68k_run.running) m68k_drop_slice();
}

// During a run, the context's pc is only updated by Finish.
uint32_t m68k_read_pc() { return m68k_run.running ? m68k_run.pc : m68k_context.pc; }
