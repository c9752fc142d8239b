// The SH-2 address space: decodes every 32-bit address to a memory block or a chip handler.
// Holds the BIOS area, Work RAM-H (its own block) and the on-chip register block itself.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/access_size.h"
#include "machine/ram_block.h"

class CSaturn;

class CMemoryBus : public CRamBlock {
public:
    static constexpr uint32_t kWorkRamHSize = 0x180000;
    static constexpr uint32_t kBiosSize = 0x80000;
    static constexpr uint32_t kOnChipSize = 0xFFFF;

    // The machine may be null (tests and benchmarks of a lone CPU): the bus is guarded, so that
    // only what the bus holds itself is memory and every chip's area reads 0 and drops writes,
    // as before Power On.
    explicit CMemoryBus(CSaturn* saturn);
    ~CMemoryBus() override;

    CSaturn* m_pSaturn;
    uint8_t m_abBios[kBiosSize];
    const std::unique_ptr<CRamBlock> m_pOnChip;
};

uint32_t bus_read_slow(CMemoryBus& bus, uint32_t address, AccessSize size);
void bus_write_slow(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size);

// Work RAM-H (0x06000000 and its bit-29 mirror) and the BIOS are taken without the full decode.
inline bool FitsBlock(uint32_t offset, AccessSize size, uint32_t blockSize) {
    return static_cast<unsigned>(size) <= ACCESS_LONG && offset + AccessBytes(size) <= blockSize;
}

inline uint32_t bus_read(CMemoryBus& bus, uint32_t address, AccessSize size) {
    if ((address & 0xDF000000) == 0x06000000) {
        const uint32_t o = address & 0xFFFFFF;
        if (FitsBlock(o, size, CMemoryBus::kWorkRamHSize)) return LoadBE(bus.m_pData + o, size);
    } else if ((address & 0xDFF80000) == 0) {
        const uint32_t o = address & 0x7FFFF;
        if (FitsBlock(o, size, CMemoryBus::kBiosSize)) return LoadBE(bus.m_abBios + o, size);
    }
    return bus_read_slow(bus, address, size);
}

inline void bus_write(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size) {
    if ((address & 0xDF000000) == 0x06000000) {
        const uint32_t o = address & 0xFFFFFF;
        if (FitsBlock(o, size, CMemoryBus::kWorkRamHSize)) {
            StoreBE(bus.m_pData + o, value, size);
            return;
        }
    }
    bus_write_slow(bus, address, value, size);
}

// The memories of the address space as the decoder above reaches them, each from its first
// address for as many bytes as its block holds: Work RAM-H (and its second window), Work RAM-L,
// the backup RAM (the 64 KB of the file Power On makes), the sound memory, and the VDP1 and VDP2
// memories. Each answers at its address in 0x00000000-0x07FFFFFF and at the same address with
// bit 29 set. Everything else is the BIOS, a chip's registers (MINIT and SINIT among them), the
// A-bus or a hole.
struct BusMemoryArea {
    uint32_t first;
    uint32_t size;
    const char* name;
};
inline constexpr int kBusMemoryAreaCount = 9;
extern const BusMemoryArea bus_memory_areas[kBusMemoryAreaCount];
// The memory area that holds address for writes, or null; room is what is left of it from there.
const BusMemoryArea* bus_find_memory_area(uint32_t address, uint32_t* room);

void bus_store_bios_byte(CMemoryBus& bus, uint32_t offset, uint8_t value);
uint32_t bus_read_onchip(CMemoryBus& bus, uint32_t offset, AccessSize size);
void bus_write_onchip(CMemoryBus& bus, uint32_t offset, uint32_t value, AccessSize size);
