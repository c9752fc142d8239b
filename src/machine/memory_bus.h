// The SH-2 address space: decodes every 32-bit address to a memory block or a chip handler.
// Holds the BIOS area, Work RAM-H (its own block) and the on-chip register block itself.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "host/access_size.h"
#include "host/ram_block.h"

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
    // The full decode behind the inline paths (the map in memory_bus.cpp), reached through
    // these so that the processors and chips, which sit below the machine, link nothing of it.
    uint32_t (*const m_readSlow)(CMemoryBus& bus, uint32_t address, AccessSize size);
    void (*const m_writeSlow)(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size);
};

// The map of the 128 MB window 0x00000000-0x07FFFFFF that the bus decodes (bit 29, the
// cache-through mirror, is ignored before the decode). Each area is one row of one table that
// both reads and writes use.
inline constexpr uint32_t kBusWindowSize = 0x08000000;

enum class BusAreaKind : uint8_t {
    kNone,    // nothing answers (an undecoded hole)
    kRam,     // memory the machine holds, read and written through the bus
    kRom,     // memory the bus reads but does not write (the BIOS, a read-only mirror)
    kDevice,  // a chip's registers, a file or an external bus: no memory of its own here
};

struct BusArea {
    uint32_t first;  // first and last address of the area
    uint32_t last;
    const char* name;
    BusAreaKind kind;
    // Memory (kRam, kRom): the bytes that lie from `first` on; address - first is the offset.
    // Devices and holes: 0.
    uint32_t size;
};

// The area that decodes an address, or null outside the window and its bit-29 mirror.
const BusArea* bus_find_area(uint32_t address);
// Every area, in address order, covering the window without gaps.
std::span<const BusArea> bus_areas();

// The full decode, out of line so that the inline paths stay small: one jump through the
// pointers above (sh2/sh2_bus.cpp).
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

// The writable memory (a kRam area) that holds address, or null: the BIOS, a chip's registers
// (MINIT and SINIT among them), the A-bus, a hole, the read-only mirror, or an address past the
// memory behind its window (the backup RAM holds the 64 KB of the file Power On makes; colour
// RAM what its current mode maps, in mode 0 the bytes whose mirror 0x800 on stays in the
// block). room is what is left of that memory from address on.
const BusArea* bus_find_memory_area(CMemoryBus& bus, uint32_t address, uint32_t* room);
// The memory whose block holds address where its chip maps none of it now (colour RAM past what
// its current mode maps), or null. mapped is what the chip maps from the block's start.
const BusArea* bus_find_unmapped_memory(CMemoryBus& bus, uint32_t address, uint32_t* mapped);

void bus_store_bios_byte(CMemoryBus& bus, uint32_t offset, uint8_t value);
// The on-chip register block's own store (the serial status at 0xFE04 reads 0x84).
inline uint32_t bus_read_onchip(CMemoryBus& bus, uint32_t offset, AccessSize size) {
    if (offset == 0xFE04) return 0x84;
    return ReadBlock(*bus.m_pOnChip, offset, size);
}
inline void bus_write_onchip(CMemoryBus& bus, uint32_t offset, uint32_t value, AccessSize size) {
    WriteBlock(*bus.m_pOnChip, offset, value, size);
}
