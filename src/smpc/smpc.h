// The SMPC system manager: registers, command processor and battery-backed memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "machine/access_size.h"

class CSaturn;
class CSh2;

class CSmpc {
public:
    explicit CSmpc(CSaturn* saturn);
    virtual ~CSmpc();

    CSaturn* m_pSaturn;
    // Written by the GUI thread (settings), read by the emulation thread.
    std::atomic<uint8_t> m_bLog{0};
    std::atomic<uint8_t> m_bSetTime{1};
    std::atomic<int32_t> m_nAreaCode{1};
};

uint32_t smpc_read_register(CSmpc* smpc, CSh2* accessor, uint32_t offset, AccessSize size);
void smpc_write_register(CSmpc* smpc, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size);
void smpc_process_command(CSmpc* smpc);
