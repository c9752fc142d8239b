// Guest instructions per second of the MC68000 interpreter on one core: straight-line runs of
// register arithmetic, logic, shifts and multiplications, and of memory read-modify-writes,
// over one 128 KB direct region, each run ended by RESET.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "m68k/m68k.h"

namespace {

constexpr uint32_t kSize = 0x20000;
constexpr int kRepeats = 2000;

struct M68kBench {
    std::vector<uint8_t> ram = std::vector<uint8_t>(kSize, 0);
    M68kFetchRegion fetch[2];
    M68kMemRegion data[2];
    int instructions = 0;

    // The pattern repeated, then RESET; the code starts at 0x100.
    explicit M68kBench(const std::vector<uint16_t>& pattern) {
        m68k_init();
        fetch[0] = {0, kSize - 1, intptr_t(ram.data())};
        fetch[1] = {0xFFFFFFFF, 0xFFFFFFFF, 0};
        data[0] = {0, kSize - 1, nullptr, ram.data()};
        data[1] = {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr};
        const M68kMemoryMap map{fetch, data, data, data, data};
        m68k_context = M68kContext{};
        m68k_context.supervisor = m68k_context.user = m68k_context.current = map;
        uint32_t at = 0x100;
        for (int i = 0; i < kRepeats; ++i) {
            for (uint16_t w : pattern) {
                std::memcpy(&ram[at], &w, 2);
                at += 2;
            }
        }
        const uint16_t reset = 0x4E70;
        std::memcpy(&ram[at], &reset, 2);
        instructions = kRepeats * int(pattern.size());
    }
    void Run() {
        m68k_context.pc = 0x100;
        m68k_context.sr = 0x2700;
        m68k_context.a[0] = m68k_context.a[1] = 0x18000;
        benchmark::DoNotOptimize(m68k_execute(1 << 30));
    }
};

void Measure(benchmark::State& state, const std::vector<uint16_t>& pattern) {
    M68kBench bench(pattern);
    for (auto _ : state) bench.Run();
    state.SetItemsProcessed(int64_t(state.iterations()) * bench.instructions);
}

// ADD.L D1,D0; SUB.W D2,D3; AND.L D4,D5; EOR.W D6,D7; LSL.L #3,D0; CMP.L D0,D1; MULU.W D1,D2;
// ROXR.B D3,D4; ADDX.L D5,D6; EXG D0,D1.
void BM_M68kRegisterAlu(benchmark::State& state) {
    Measure(state,
            {0xD081, 0x9642, 0xCA84, 0xBD47, 0xE788, 0xB280, 0xC4C1, 0xE634, 0xDD85, 0xC141});
}
BENCHMARK(BM_M68kRegisterAlu);

// ADD.W D0,(A0); SUB.L D1,(A1); AND.B D2,(A0); EOR.W D3,(A1); ASL.W (A0); CMPM.W (A0)+,(A1)+;
// ABCD -(A0),-(A1).
void BM_M68kMemoryAlu(benchmark::State& state) {
    Measure(state, {0xD150, 0x9391, 0xC510, 0xB751, 0xE1D0, 0xB348, 0xC308});
}
BENCHMARK(BM_M68kMemoryAlu);

}  // namespace
