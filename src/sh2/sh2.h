// One SH-2 processor: registers, step, resets, on-chip modules and disassembler.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

#include "host/access_size.h"
#include "host/variant.h"
#include "machine/memory_bus.h"
#include "sh2/sh2_snapshot.h"

class CMemoryBus;
class CSh2Intc;
class CSh2Dmac;
class CSh2Frt;
class CSh2Divu;
class CSh2;

// SR bits.
constexpr uint32_t kSrT = 0x001;
constexpr uint32_t kSrS = 0x002;
constexpr uint32_t kSrImask = 0x0F0;
constexpr uint32_t kSrQ = 0x100;
constexpr uint32_t kSrM = 0x200;
constexpr uint32_t kSrLoadMask = 0x3F3;  // the bits a load of SR keeps

using Sh2Handler = void (*)(CSh2& cpu);

// The interpreter: one sh2_step executes one instruction, no cycles are counted. Big (it holds
// its own decode table), so create it on the heap.
class CSh2 : public Sh2Registers {
public:
    // Builds the decode table (logging its statistics) and the on-chip modules. The program
    // variant is taken from the bus's machine; a bus without a machine means the full program.
    explicit CSh2(CMemoryBus* bus);
    virtual ~CSh2();
    CSh2(const CSh2&) = delete;
    CSh2& operator=(const CSh2&) = delete;

    CMemoryBus* m_pBus;
    std::unique_ptr<CSh2Dmac> m_pDmac;
    std::unique_ptr<CSh2Intc> m_pIntc;
    std::unique_ptr<CSh2Frt> m_pFrt;
    std::unique_ptr<CSh2Divu> m_pDivu;

    // R0-R15, SR, GBR, VBR, MACH, MACL, PR and PC come from Sh2Registers.

    uint16_t m_wOpcode = 0;
    uint32_t m_nBranchTarget = 0;
    int32_t m_nDelaySlot = 0;  // 0 none; a delayed branch sets 2
    uint32_t m_bStopped = 0;   // 1 after an invalid opcode
    uint32_t m_bSleeping = 0;  // 1 after SLEEP
    int32_t m_nIntHoldOff = 0;  // coming steps in which no interrupt is taken
    int32_t m_nOnChipTick = 5;  // steps to the next tick of the on-chip modules (earlier program: 1)
    int32_t m_nOnChipPeriod = 2;  // steps between ticks after the first (earlier program: 1)
    // Coming ticks that only count the timer's prescaler, and how many the last working tick
    // granted: the step counts them down instead of visiting the modules.
    int32_t m_nOnChipIdle = 0;
    int32_t m_nOnChipIdleGranted = 0;
    uint32_t m_bIntPending = 0;  // 1 while the interrupt controller holds a request
    Variant m_variant = Variant::V06;
    const uint8_t* m_pWorkRamH = nullptr;  // the bus's Work RAM-H block, for instruction fetches
    static constexpr uint32_t kFetchBlockSize = 0x180000;  // its size

    // Per opcode value: index of its instruction form in sh2_instruction_table (the index
    // sh2_instruction_count names the invalid-opcode form).
    uint8_t m_decodeTable[65536];
    // Per opcode value: the handler of its form (or sh2_invalid_opcode), the step's one-load
    // decode. All processors share the table.
    const Sh2Handler* m_pHandlers = nullptr;

    std::deque<uint32_t> m_pcHistory;
};

// The parts of the step that most steps skip.
void sh2_step_interrupts(CSh2& cpu);
// One on-chip tick that does work: the DMA channels, the timer and the division unit, then the
// idle ticks that follow it.
void sh2_onchip_tick(CSh2& cpu);
// Brings the prescaler up to date and ends the idle ticks: register writes to the modules call
// it, so the next tick visits them.
void sh2_onchip_wake(CSh2& cpu);
void sh2_power_on_reset(CSh2& cpu);
void sh2_slave_reset(CSh2& cpu);
// Load To Memory's start: PC at address, VBR at Work RAM-H, R15 0x06002000, SR 0x0F, no pending
// interrupt, no delayed branch or hold-off. The other registers and the stop/sleep flags stay.
void sh2_start_at_address(CSh2& cpu, uint32_t address);
// The handler of every opcode value without an instruction form: register dump, stop.
void sh2_invalid_opcode(CSh2& cpu);

// Logs "%08X %04X: %s\r\n" for the instruction at address.
void sh2_disassemble(CSh2& cpu, uint32_t address);
// Writes the instruction text of opcode (at most 512 characters with the terminator); pc is
// the instruction's address, for PC-relative operands.
void sh2_format_instruction_string(CSh2& cpu, uint32_t opcode, char* text, uint32_t pc);

// Interrupt controller: add a request (vector, level) to the pending list, unless that same
// request is pending already.
void sh2_intc_request(CSh2Intc* intc, uint8_t vector, uint8_t level);
void sh2_intc_clear_pending(CSh2Intc* intc);

// On-chip modules, reached by the bus with the full address.
uint32_t sh2_dmac_read_register(CSh2Dmac* dmac, uint32_t address, AccessSize size);
void sh2_dmac_write_register(CSh2Dmac* dmac, uint32_t address, uint32_t value, AccessSize size);
uint32_t sh2_frt_read_register(CSh2Frt* frt, uint32_t address, AccessSize size);
void sh2_frt_write_register(CSh2Frt* frt, uint32_t address, uint32_t value, AccessSize size);
uint32_t sh2_divu_read_register(CSh2Divu* divu, uint32_t address, AccessSize size);
void sh2_divu_write_register(CSh2Divu* divu, uint32_t address, uint32_t value, AccessSize size);

// One instruction: interrupts when requested or held off, fetch, the handler, the delayed jump,
// then the on-chip modules' tick. Inline, so the loops that run processors keep it in theirs.
inline void sh2_step(CSh2& cpu) {
    if ((cpu.m_nIntHoldOff | int32_t(cpu.m_bIntPending)) != 0) [[unlikely]] {
        sh2_step_interrupts(cpu);
    }

    // Code in Work RAM-H is fetched straight from the bus's block (big-endian words); the rest
    // through the bus.
    const uint32_t pc = cpu.PC;
    const uint32_t offset = pc - 0x06000000;
    uint32_t opcode;
    if (offset < CSh2::kFetchBlockSize - 1) [[likely]] {
        uint16_t word;
        std::memcpy(&word, cpu.m_pWorkRamH + offset, sizeof word);
        opcode = std::endian::native == std::endian::little ? __builtin_bswap16(word) : word;
    } else {
        opcode = bus_read(*cpu.m_pBus, pc, ACCESS_WORD) & 0xFFFF;
    }
    cpu.m_wOpcode = uint16_t(opcode);
    cpu.m_pHandlers[opcode](cpu);

    if (cpu.m_nDelaySlot != 0 && --cpu.m_nDelaySlot == 0) cpu.PC = cpu.m_nBranchTarget;

    // The full program ticks the modules after every second instruction, the earlier one
    // after every instruction; the idle ticks only count down.
    if (--cpu.m_nOnChipTick <= 0) {
        cpu.m_nOnChipTick = cpu.m_nOnChipPeriod;
        if (cpu.m_nOnChipIdle > 0) {
            --cpu.m_nOnChipIdle;
        } else {
            sh2_onchip_tick(cpu);
        }
    }
}
