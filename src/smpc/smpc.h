// The SMPC system manager: registers, command processor and battery-backed memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/access_size.h"

class CSaturn;
class CSh2;

class CSmpc {
public:
    // Byte registers of the window: the register at offset k is word k of the file.
    static constexpr uint32_t kRegCount = 0x80;
    static constexpr uint32_t kIreg0 = 0x01;  // IREGn at 0x01 + 2n, n = 0..6
    static constexpr uint32_t kComreg = 0x1F;
    static constexpr uint32_t kOreg0 = 0x21;  // OREGn at 0x21 + 2n, n = 0..31
    static constexpr uint32_t kSr = 0x61;
    static constexpr uint32_t kSf = 0x63;
    static constexpr uint32_t kPdr1 = 0x75;
    static constexpr uint32_t kPdr2 = 0x77;
    static constexpr uint32_t kDdr1 = 0x79;
    static constexpr uint32_t kDdr2 = 0x7B;
    static constexpr uint32_t kIosel = 0x7D;
    static constexpr uint32_t kExel = 0x7F;
    static constexpr uint32_t Ireg(uint32_t n) { return kIreg0 + 2 * n; }
    static constexpr uint32_t Oreg(uint32_t n) { return kOreg0 + 2 * n; }

    // The battery-backed memory file, in the current directory.
    static constexpr const char* kSmemFile = "Smem.dat";

    // INTBACK progress.
    static constexpr int32_t kIntbackIdle = 1;
    static constexpr int32_t kIntbackPeripheralDue = 3;
    // A latch value that is no command code.
    static constexpr uint16_t kNoCommand = 0xFFFF;

    explicit CSmpc(CSaturn* saturn);
    virtual ~CSmpc();
    CSmpc(const CSmpc&) = delete;
    CSmpc& operator=(const CSmpc&) = delete;

    CSaturn* m_pSaturn;
    uint16_t m_regs[kRegCount];
    int32_t m_nIntbackState = kIntbackIdle;
    uint16_t m_wLastCommand = kNoCommand;
    uint8_t m_bSmemChanged = 0;
    int m_nSmemCreateError = 0;  // errno when the file was missing and could not be created
    uint8_t m_abSmem[4] = {0x00, 0x00, 0x00, 0x05};
    // Written by the GUI thread (settings), read by the emulation thread.
    std::atomic<uint8_t> m_bLog{0};
    std::atomic<uint8_t> m_bSetTime{1};
    std::atomic<int32_t> m_nAreaCode{1};
    // The earlier program reads unnamed registers as 0 and logs each INTBACK step it runs.
    const bool m_bEarly;
};

uint32_t smpc_read_register(CSmpc* smpc, CSh2* accessor, uint32_t offset, AccessSize size);
void smpc_write_register(CSmpc* smpc, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size);
void smpc_process_command(CSmpc* smpc);

// All registers 0xFFFF, OREG31 0x0006, log switch and set-time flag clear.
void smpc_reset(CSmpc* smpc);
// Reads the 4 SMEM bytes from the file, creating it (00 00 00 05) when there is none.
void smpc_read_smem(CSmpc* smpc);
// Writes IREG0-IREG3's low bytes to the file; never recreates an existing file.
void smpc_write_smem(CSmpc* smpc);
