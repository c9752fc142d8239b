// The bus's full decode as the processors and chips call it: one jump through the pointers that
// the machine's map sets (machine/memory_bus.cpp), so that nothing below the machine links it.
#include "machine/memory_bus.h"

uint32_t bus_read_slow(CMemoryBus& bus, uint32_t address, AccessSize size) {
    return bus.m_readSlow(bus, address, size);
}

void bus_write_slow(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size) {
    bus.m_writeSlow(bus, address, value, size);
}
