/*
 * Serves the SH-2's byte, word and long accesses to the sound memory. Each value is built most
 * significant byte first from console offsets, and each byte is found at host position (offset &
 * 0x1FFFFF) ^ 1, so offsets wrap within 2 MB. Long accesses ignore bit 0 of the offset. When
 * m_bLogAccess is set, reads are logged through LogPrintf and writes through printf.
 */
#include "sound/scsp.h"

#include <cstdio>

#include "host/host.h"
#include "host/ram_block.h"
#include "sh2/sh2.h"

// The array form of make_unique value-initialises, so the memory and its spare bytes start at
// zero.
CScsp::CScsp() : m_pSoundRam(std::make_unique<uint8_t[]>(kSize + kSpare)) {}
CScsp::~CScsp() = default;

namespace {
// For example, console offset 0x10 lies at host byte 0x11, and offset 0x200010 wraps to the same
// byte.
inline uint8_t ByteAt(const uint8_t* ram, uint32_t a) { return ram[(a & (CScsp::kSize - 1)) ^ 1]; }
inline void SetByte(uint8_t* ram, uint32_t a, uint8_t v) { ram[(a & (CScsp::kSize - 1)) ^ 1] = v; }
}  // namespace

uint32_t scsp_read_sound_ram(CScsp* scsp, CSh2* accessor, uint32_t offset, AccessSize size) {
    if (scsp->m_bLogAccess.load(std::memory_order_relaxed)) {
        LogPrintf("Read access Sound %5X.%c (PC=%8X)\n", offset, SizeLetter(size),
                  accessor ? accessor->PC : 0);
    }
    const uint8_t* ram = scsp->m_pSoundRam.get();
    switch (size) {
        case ACCESS_BYTE: return ByteAt(ram, offset);
        // At offset 0x1FFFFF, the second byte comes from offset 0 through the mask.
        case ACCESS_WORD: return (uint32_t(ByteAt(ram, offset)) << 8) | ByteAt(ram, offset + 1);
        case ACCESS_LONG:  // bit 0 of the offset plays no part
            // An odd offset such as 0x101 reads bytes 0x100 to 0x103.
            offset &= ~1u;
            return (uint32_t(ByteAt(ram, offset)) << 24) | (uint32_t(ByteAt(ram, offset + 1)) << 16) |
                   (uint32_t(ByteAt(ram, offset + 2)) << 8) | ByteAt(ram, offset + 3);
        default: return 0;
    }
}

void scsp_write_sound_ram(CScsp* scsp, CSh2* accessor, uint32_t offset, uint32_t value,
                          AccessSize size) {
    if (scsp->m_bLogAccess.load(std::memory_order_relaxed)) {
        std::printf("Write access Sound %5X.%c (%X) (PC=%8X)\n", offset, SizeLetter(size), value,
                    accessor ? accessor->PC : 0);
    }
    uint8_t* ram = scsp->m_pSoundRam.get();
    if (size == ACCESS_LONG) offset &= ~1u;
    const uint32_t bytes = AccessBytes(size);
    for (uint32_t i = 0; i < bytes; ++i) {
        // For example, word 0x1234 at offset 0x10 puts 0x12 at console byte 0x10 and 0x34 at
        // console byte 0x11.
        SetByte(ram, offset + i, uint8_t(value >> (8 * (bytes - 1 - i))));
    }
}
