// Guest instructions per second of the SH-2 interpreter on one core: straight-line ALU code,
// and a loop of loads and stores to Work RAM-H. The processor runs on a bare bus (no other
// chips); its on-chip modules tick as in the machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "machine/memory_bus.h"
#include "sh2/sh2.h"

namespace {

constexpr uint32_t kCode = 0x06004000;

struct Sh2Bench {
    std::unique_ptr<CMemoryBus> bus = std::make_unique<CMemoryBus>(nullptr);
    std::unique_ptr<CSh2> cpu;

    explicit Sh2Bench(const std::vector<uint16_t>& program) {
        for (size_t i = 0; i < program.size(); ++i) {
            bus_write(*bus, kCode + uint32_t(i) * 2, program[i], ACCESS_WORD);
        }
        cpu = std::make_unique<CSh2>(bus.get());
        cpu->PC = kCode;
        cpu->SR = 0xF0;
        cpu->m_nOnChipTick = 2;
        for (int i = 0; i < 16; ++i) cpu->R[i] = 0x1111u * uint32_t(i + 1);
    }
};

// BRA from the instruction at index 'from' back to index 'to', then a NOP in its slot.
void AppendBranchBack(std::vector<uint16_t>& p, size_t to) {
    const int32_t from = int32_t(p.size());
    const int32_t disp = (int32_t(to) * 2 - (from * 2 + 4)) / 2;
    p.push_back(uint16_t(0xA000 | (uint32_t(disp) & 0xFFF)));
    p.push_back(0x0009);
}

std::vector<uint16_t> AluProgram() {
    static const uint16_t kOps[] = {
        0x321C,  // ADD R1,R2
        0x243A,  // XOR R3,R4
        0x4500,  // SHLL R5
        0x7601,  // ADD #1,R6
        0x3878,  // SUB R7,R8
        0x2A99,  // AND R9,R10
        0x2CBB,  // OR R11,R12
        0x3ED0,  // CMP/EQ R13,R14
        0x6D23,  // MOV R2,R13
        0x331E,  // ADDC R1,R3
        0x4509,  // SHLR2 R5
        0x676D,  // EXTU.W R6,R7
        0x4910,  // DT R9
        0x2218,  // TST R1,R2
        0x6B47,  // NOT R4,R11
        0x6C8B,  // NEG R8,R12
    };
    std::vector<uint16_t> p;
    for (int i = 0; i < 2032; ++i) p.push_back(kOps[i % 16]);
    AppendBranchBack(p, 0);
    return p;
}

std::vector<uint16_t> LoadStoreProgram() {
    return {
        0xD106,  // 00 MOV.L @(src,PC),R1
        0xD407,  // 02 MOV.L @(dst,PC),R4
        0xE740,  // 04 MOV #64,R7
        0x6216,  // 06 loop: MOV.L @R1+,R2
        0x332C,  // 08 ADD R2,R3
        0x2432,  // 0A MOV.L R3,@R4
        0x7404,  // 0C ADD #4,R4
        0x6611,  // 0E MOV.W @R1,R6
        0x2460,  // 10 MOV.B R6,@R4
        0x4710,  // 12 DT R7
        0x8BF7,  // 14 BF loop
        0xAFF3,  // 16 BRA 00
        0x0009,  // 18 NOP
        0x0009,  // 1A
        0x0602, 0x0000,  // 1C src: 0x06020000
        0x0603, 0x0000,  // 20 dst: 0x06030000
    };
}

void Run(benchmark::State& state, const std::vector<uint16_t>& program) {
    Sh2Bench b(program);
    CSh2& cpu = *b.cpu;
    constexpr int kBatch = 1024;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) sh2_step(cpu);
    }
    if (cpu.m_bStopped != 0) state.SkipWithError("the guest program met an invalid opcode");
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["MIPS"] = benchmark::Counter(double(state.iterations()) * kBatch / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_Sh2StraightLineAlu(benchmark::State& state) { Run(state, AluProgram()); }
void BM_Sh2LoadStoreLoop(benchmark::State& state) { Run(state, LoadStoreProgram()); }

BENCHMARK(BM_Sh2StraightLineAlu);
BENCHMARK(BM_Sh2LoadStoreLoop);

}  // namespace
