// One SH-2 processor: registers, step, resets, on-chip modules and disassembler.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/access_size.h"

class CMemoryBus;
class CSh2Intc;
class CSh2Dmac;
class CSh2Frt;
class CSh2Divu;

class CSh2 {
public:
    explicit CSh2(CMemoryBus* bus);
    virtual ~CSh2();
    CSh2(const CSh2&) = delete;
    CSh2& operator=(const CSh2&) = delete;

    CMemoryBus* m_pBus;
    CSh2Dmac* m_pDmac = nullptr;
    CSh2Intc* m_pIntc = nullptr;
    CSh2Frt* m_pFrt = nullptr;
    CSh2Divu* m_pDivu = nullptr;

    uint32_t R[16] = {};
    uint32_t SR = 0;
    uint32_t GBR = 0;
    uint32_t VBR = 0;
    uint32_t MACH = 0;
    uint32_t MACL = 0;
    uint32_t PR = 0;
    uint32_t PC = 0;

    uint32_t m_bStopped = 0;
    uint32_t m_bSleeping = 0;
    std::deque<uint32_t> m_pcHistory;
};

void sh2_step(CSh2& cpu);
void sh2_power_on_reset(CSh2& cpu);
void sh2_slave_reset(CSh2& cpu);
// Logs "%08X %04X: %s\r\n" for the instruction at address.
void sh2_disassemble(CSh2& cpu, uint32_t address);

// Interrupt controller: append a request (vector, level) to the pending list.
void sh2_intc_request(CSh2Intc* intc, uint8_t vector, uint8_t level);
void sh2_intc_clear_pending(CSh2Intc* intc);

// On-chip modules, reached by the bus with the full address.
uint32_t sh2_dmac_read_register(CSh2Dmac* dmac, uint32_t address, AccessSize size);
void sh2_dmac_write_register(CSh2Dmac* dmac, uint32_t address, uint32_t value, AccessSize size);
uint32_t sh2_frt_read_register(CSh2Frt* frt, uint32_t address, AccessSize size);
void sh2_frt_write_register(CSh2Frt* frt, uint32_t address, uint32_t value, AccessSize size);
uint32_t sh2_divu_read_register(CSh2Divu* divu, uint32_t address, AccessSize size);
void sh2_divu_write_register(CSh2Divu* divu, uint32_t address, uint32_t value, AccessSize size);
