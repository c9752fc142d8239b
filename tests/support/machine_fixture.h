// A powered-on machine without its thread, for driving the bus and the loop from a test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "support/test_host.h"

// A BIOS whose reset vector points at "bra ." + "nop" at 0x100 (stack at 0x06100000).
std::vector<uint8_t> SpinBios(size_t size = 0x200);

struct MachineFixture {
    explicit MachineFixture(Variant variant = Variant::V06,
                            const std::vector<uint8_t>& bios = SpinBios());
    ~MachineFixture();

    uint32_t Read(uint32_t address, AccessSize size) { return bus_read(*m.m_pBus, address, size); }
    void Write(uint32_t address, uint32_t value, AccessSize size) {
        bus_write(*m.m_pBus, address, value, size);
    }

    CScratchDir dir;
    CRecordingHost host;
    CSaturn m;
};
