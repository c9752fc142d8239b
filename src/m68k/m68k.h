// The MC68000 interpreter: one global processor context, memory reached only through the
// user's region tables, and plain entry points with 32-bit results. It calls nothing of the
// rest of the system but the user's memory callbacks and reset callback, logs nothing and
// runs on its caller's thread; it is not re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>

struct M68kMemRegion;

// Instruction fetch region: host address of guest x is x + offset.
struct M68kFetchRegion {
    uint32_t low;
    uint32_t high;  // inclusive
    intptr_t offset;
};

// Read callbacks return the value in their low 8 or 16 bits; write callbacks receive the value
// zero-extended. Both get the whole 24-bit address and their table entry.
using M68kReadCallback = uint32_t (*)(uint32_t address, const M68kMemRegion* region);
using M68kWriteCallback = void (*)(uint32_t address, uint32_t value, const M68kMemRegion* region);

// Data region: either a callback (a read or a write one, by the table it sits in) or host
// memory that holds guest address 'low', each guest word stored as one host 16-bit value.
struct M68kMemRegion {
    uint32_t low;
    uint32_t high;  // inclusive
    void* callback;
    void* data;
};

// A table ends with an entry whose low is 0xFFFFFFFF.
constexpr uint32_t kM68kTableEnd = 0xFFFFFFFFu;

struct M68kMemoryMap {
    const M68kFetchRegion* fetch;
    const M68kMemRegion* read_byte;
    const M68kMemRegion* read_word;
    const M68kMemRegion* write_byte;
    const M68kMemRegion* write_word;
};

struct M68kContext {
    M68kMemoryMap current;     // supervisor or user, by S
    M68kMemoryMap supervisor;
    M68kMemoryMap user;
    void (*reset_callback)();  // called by the RESET instruction, or null
    uint32_t d[8];
    uint32_t a[8];             // A7 is the stack pointer of the current mode
    uint32_t inactive_sp;      // the other mode's stack pointer
    uint32_t pc;
    uint32_t cycle_counter;
    uint8_t interrupt_state;   // bit 0 stopped, bit n level n pending
    uint8_t interrupt_vector[7];
    uint32_t sr;               // T S mask in the upper byte, X N Z V C in bits 4-0
};

extern M68kContext m68k_context;

// Results of m68k_execute besides the 24-bit address of a RESET without a reset callback.
constexpr uint32_t M68K_RUN_DONE = 0x80000000u;
constexpr uint32_t M68K_RUN_OUT_OF_BOUNDS = 0x80000001u;
constexpr uint32_t M68K_RUN_DOUBLE_FAULT = 0xFFFFFFFFu;

int32_t m68k_init();
int32_t m68k_reset();
uint32_t m68k_execute(int32_t cycles);
int32_t m68k_interrupt(int32_t level, int32_t vector);
void m68k_take_pending_interrupts();
int32_t m68k_get_context_size();
int32_t m68k_get_context(M68kContext* out);
int32_t m68k_set_context(const M68kContext* in);
uint32_t m68k_fetch_word(uint32_t address);
uint32_t m68k_read_cycle_counter();
uint32_t m68k_take_cycle_counter();
uint32_t m68k_cycle_counter_control(int32_t take);
void m68k_end_slice();
uint32_t m68k_read_pc();

// Data accesses through the current tables (also usable by debuggers between calls).
uint32_t m68k_read8(uint32_t address);
uint32_t m68k_read16(uint32_t address);
uint32_t m68k_read32(uint32_t address);
void m68k_write8(uint32_t address, uint32_t value);
void m68k_write16(uint32_t address, uint32_t value);
void m68k_write32(uint32_t address, uint32_t value);
