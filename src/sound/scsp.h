// The sound memory (2 MB) with the SCSP register window, as the SH-2 sees it. The memory holds
// the console's big-endian words as host-order 16-bit words for the 68000 interpreter, so the
// byte at console offset a lies at host byte a ^ 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "machine/access_size.h"

class CSh2;

class CScsp {
public:
    static constexpr uint32_t kSize = 0x200000;
    CScsp();
    virtual ~CScsp();
    CScsp(const CScsp&) = delete;
    CScsp& operator=(const CScsp&) = delete;

    const std::unique_ptr<uint8_t[]> m_pSoundRam;
    std::atomic<uint8_t> m_bLogAccess{0};
};

uint32_t scsp_read_sound_ram(CScsp* scsp, CSh2* accessor, uint32_t offset, AccessSize size);
void scsp_write_sound_ram(CScsp* scsp, CSh2* accessor, uint32_t offset, uint32_t value,
                          AccessSize size);

// The sound CPU: the 68000 over the sound memory, switched by the SMPC.
class CMc68k {
public:
    explicit CMc68k(uint8_t* soundRam);
    virtual ~CMc68k();

    uint8_t* m_pSoundRam;
    uint8_t m_bSoundOn = 0;
};

void m68k_step(CMc68k* cpu);
void m68k_reset_sound_cpu(CMc68k* cpu);
