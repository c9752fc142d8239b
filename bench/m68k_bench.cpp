// Guest instructions per second of the MC68000 interpreter on one core: a loop of register
// moves, memory moves and line-0 immediate and bit operations, closed by a TRAP whose vector
// points back at its start; and straight-line runs of register arithmetic, logic, shifts and
// multiplications, and of memory read-modify-writes, each run ended by RESET.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "m68k/m68k.h"

namespace {

// One flat region from address 0 over `ram`, for fetches and data alike.
struct FlatMap {
    M68kFetchRegion fetch[2];
    M68kMemRegion data[2];
    M68kMemoryMap Map(std::vector<uint8_t>& ram, uint32_t size) {
        fetch[0] = {0, size - 1, intptr_t(ram.data())};
        fetch[1] = {0xFFFFFFFF, 0xFFFFFFFF, 0};
        data[0] = {0, size - 1, nullptr, ram.data()};
        data[1] = {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr};
        return M68kMemoryMap{fetch, data, data, data, data};
    }
};

constexpr uint32_t kCode = 0x100000;

struct M68kLoopBench {
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x1000000 + 2, 0);
    FlatMap flat;
    uint32_t loopInstructions = 0;
    uint32_t loopCycles = 0;

    void Word(uint32_t& at, uint32_t w) {
        const uint16_t v = uint16_t(w);
        std::memcpy(&ram[at], &v, 2);
        at += 2;
    }

    M68kLoopBench() {
        m68k_init();
        const M68kMemoryMap map = flat.Map(ram, 0x1000000);
        m68k_context = M68kContext{};
        m68k_context.supervisor = m68k_context.user = map;
        uint32_t at = 0;
        Word(at, 0x00F0);  // stack
        Word(at, 0x0000);
        Word(at, kCode >> 16);  // reset PC
        Word(at, kCode & 0xFFFF);
        at = 32 * 4;  // TRAP #0 returns to the start
        Word(at, kCode >> 16);
        Word(at, kCode & 0xFFFF);

        static const std::vector<uint16_t> kMix[] = {
            {0x2001},                  // MOVE.L D1,D0
            {0x3202},                  // MOVE.W D2,D1
            {0x1610},                  // MOVE.B (A0),D3
            {0x0680, 0x0000, 0x0001},  // ADDI.L #1,D0
            {0x0441, 0x0001},          // SUBI.W #1,D1
            {0x0A42, 0x5555},          // EORI.W #$5555,D2
            {0x0C40, 0x1234},          // CMPI.W #$1234,D0
            {0x0803, 0x0003},          // BTST #3,D3
            {0x08C4, 0x0005},          // BSET #5,D4
            {0x2141, 0x0010},          // MOVE.L D1,(16,A0)
            {0x3028, 0x0010},          // MOVE.W (16,A0),D0
            {0x0285, 0x00FF, 0x00FF},  // ANDI.L #$FF00FF,D5
            {0x2C3C, 0x1234, 0x5678},  // MOVE.L #$12345678,D6
            {0x10C3},                  // MOVE.B D3,(A0)+
            {0x4E71},                  // NOP
        };
        at = kCode;
        for (uint16_t w : {0x207C, 0x0020, 0x0000, 0x2E7C, 0x00F0, 0x0000}) Word(at, w);  // A0, A7
        for (int i = 0; i < 64; ++i) {
            for (const auto& insn : kMix) {
                for (uint16_t w : insn) Word(at, w);
            }
        }
        Word(at, 0x4E40);  // TRAP #0
        m68k_reset();

        // One pass, an instruction at a time, to weigh cycles against instructions.
        m68k_take_cycle_counter();
        do {
            m68k_execute(1);
            ++loopInstructions;
        } while (m68k_context.pc != kCode);
        loopCycles = m68k_take_cycle_counter();
    }
};

void BM_M68kMixedLoop(benchmark::State& state) {
    M68kLoopBench bench;
    uint64_t cycles = 0;
    for (auto _ : state) {
        m68k_execute(1000000);
        cycles += m68k_take_cycle_counter();
    }
    state.SetItemsProcessed(int64_t(cycles * bench.loopInstructions / bench.loopCycles));
    state.counters["cycles_per_insn"] = double(bench.loopCycles) / bench.loopInstructions;
}
BENCHMARK(BM_M68kMixedLoop);


constexpr uint32_t kSize = 0x20000;
constexpr int kRepeats = 2000;

struct M68kStraightBench {
    std::vector<uint8_t> ram = std::vector<uint8_t>(kSize, 0);
    FlatMap flat;
    int instructions = 0;

    // The pattern repeated, then RESET; the code starts at 0x100.
    explicit M68kStraightBench(const std::vector<uint16_t>& pattern) {
        m68k_init();
        const M68kMemoryMap map = flat.Map(ram, kSize);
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
    M68kStraightBench bench(pattern);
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
