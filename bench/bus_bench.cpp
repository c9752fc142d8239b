// Bus accesses per second through the full decode (the areas the inline Work RAM-H and BIOS
// paths do not take): Work RAM-L, the VDP1 and VDP2 memories and registers, sound RAM, the SCU.
#include <benchmark/benchmark.h>

#include <iterator>

#include "bench_support.h"
#include "machine/memory_bus.h"
#include "machine/saturn.h"

namespace {

constexpr uint32_t kAddresses[] = {
    0x00200100,  // Work RAM-L
    0x25C00040,  // VDP1 VRAM (cache-through)
    0x05C80200,  // VDP1 frame buffer
    0x25E01000,  // VDP2 VRAM
    0x05F00020,  // VDP2 colour RAM
    0x05F8000E,  // VDP2 register
    0x05A00400,  // sound RAM
    0x25FE00A0,  // SCU interrupt mask
};

void BM_BusSlowPath(benchmark::State& state) {
    CSaturn machine(WriteSpinBios("tamarack-bench"), Variant::V06);
    machine.m_nPowerOffDelayMs = 0;
    machine.PowerOn(false);
    CMemoryBus& bus = *machine.m_pBus;
    const bool writes = state.range(0) != 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t address : kAddresses) {
            if (writes) {
                bus_write(bus, address, sum, ACCESS_WORD);
            } else {
                sum += bus_read(bus, address, ACCESS_WORD);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(kAddresses)));
    state.SetLabel(writes ? "writes" : "reads");
}

}  // namespace

BENCHMARK(BM_BusSlowPath)->Arg(0)->Arg(1);
