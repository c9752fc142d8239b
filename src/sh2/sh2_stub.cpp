// Placeholder until the interpreter lands: every step executes a NOP.
#include "machine/host/host.h"
#include "machine/memory_bus.h"
#include "sh2/sh2.h"

CSh2::CSh2(CMemoryBus* bus) : m_pBus(bus) {}
CSh2::~CSh2() = default;

// A step only moves PC past one 16-bit instruction; no opcode is fetched, so every other register
// stays as it is.
void sh2_step(CSh2& cpu) { cpu.PC += 2; }

void sh2_power_on_reset(CSh2& cpu) {
    // R15 is left out here because it is loaded from the reset vector below.
    for (int i = 0; i < 15; ++i) cpu.R[i] = 0;
    cpu.GBR = cpu.VBR = cpu.MACH = cpu.MACL = cpu.PR = 0;
    cpu.SR = 0xF0;
    // The longword at bus address 0 gives the starting PC and the one at address 4 the stack
    // pointer.
    cpu.PC = bus_read(*cpu.m_pBus, 0, ACCESS_LONG);
    cpu.R[15] = bus_read(*cpu.m_pBus, 4, ACCESS_LONG);
    cpu.m_bStopped = cpu.m_bSleeping = 0;
    LogPrintf("SH2 Processor reset.\r\n");
}

void sh2_slave_reset(CSh2& cpu) { sh2_power_on_reset(cpu); }

void sh2_disassemble(CSh2& cpu, uint32_t address) {
    // The opcode word at the address is read and printed, but the mnemonic shown is always "nop".
    LogPrintf("%08X %04X: %s\r\n", address, bus_read(*cpu.m_pBus, address, ACCESS_WORD), "nop");
}

// Interrupt requests are ignored here, reads of the on-chip module registers answer 0 and writes
// to them are dropped.
void sh2_intc_request(CSh2Intc*, uint8_t, uint8_t) {}
void sh2_intc_clear_pending(CSh2Intc*) {}
uint32_t sh2_dmac_read_register(CSh2Dmac*, uint32_t, AccessSize) { return 0; }
void sh2_dmac_write_register(CSh2Dmac*, uint32_t, uint32_t, AccessSize) {}
uint32_t sh2_frt_read_register(CSh2Frt*, uint32_t, AccessSize) { return 0; }
void sh2_frt_write_register(CSh2Frt*, uint32_t, uint32_t, AccessSize) {}
uint32_t sh2_divu_read_register(CSh2Divu*, uint32_t, AccessSize) { return 0; }
void sh2_divu_write_register(CSh2Divu*, uint32_t, uint32_t, AccessSize) {}
