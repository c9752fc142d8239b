// The System Control Unit: registers, interrupt sources, DMA and the DSP.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/access_size.h"

class CSaturn;
class CSh2;

class CScu {
public:
    explicit CScu(CSaturn* saturn);
    virtual ~CScu();

    CSaturn* m_pSaturn;
    std::atomic<uint8_t> m_bLog{0};

    // Registers the video timing and the VDP1 renderer reach directly.
    std::atomic<uint32_t> InterruptMask{0};
    std::atomic<uint32_t> InterruptSatus{0};
    std::atomic<uint32_t> TimerZeroComp{0};
    std::atomic<uint32_t> TimerOneSet{0};
};

uint32_t scu_read_register(CScu* scu, CSh2* accessor, uint32_t offset, AccessSize size);
void scu_write_register(CScu* scu, CSh2* accessor, uint32_t offset, uint32_t value,
                        AccessSize size);
void scu_step(CScu* scu);
void scu_request_smpc_interrupt(CScu* scu);
