// The sound memory (2 MB) with the SCSP register window, as the SH-2 sees it. The memory holds
// the console's big-endian words as host-order 16-bit words for the 68000 interpreter, so the
// byte at console offset a lies at host byte a ^ 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "host/access_size.h"

class CSh2;

class CScsp {
public:
    static constexpr uint32_t kSize = 0x200000;
    // Zero bytes after the end keep an access at the last offsets inside owned memory.
    static constexpr uint32_t kSpare = 4;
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
