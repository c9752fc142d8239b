// Emulation loop iterations per second with the master SH-2 spinning on "bra ." + "nop"; the
// last case also runs the slave, switched on through the SMPC as the BIOS does it.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "scu/scu.h"
#include "sh2/sh2.h"

namespace {

enum LoopCase { kMaster06, kMaster03, kBoth06 };

constexpr uint32_t kSlaveVector = 0x06000300;  // the slave's reset vector (VBR) in Work RAM-H
constexpr uint32_t kSlaveSpin = 0x06000400;
constexpr uint32_t kSmpcComreg = 0x0010001F;
constexpr uint32_t kSshon = 0x02;

// The slave's vector and spin loop in Work RAM-H, then SSHON; runs until the SMPC took it.
bool SwitchSlaveOn(CSaturn& machine) {
    CMemoryBus& bus = *machine.m_pBus;
    bus_write(bus, kSlaveVector, kSlaveSpin, ACCESS_LONG);
    bus_write(bus, kSlaveSpin, 0xAFFE, ACCESS_WORD);  // bra .
    bus_write(bus, kSlaveSpin + 2, 0x0009, ACCESS_WORD);  // nop
    bus_write(bus, kSmpcComreg, kSshon, ACCESS_BYTE);
    for (int i = 0; i < 64 && machine.m_bSlaveOn.load() == 0; ++i) machine.RunIterations(1 << 14);
    const uint32_t pc = machine.m_pSlaveSh2->PC;
    return machine.m_bSlaveOn.load() != 0 && (pc == kSlaveSpin || pc == kSlaveSpin + 2);
}

void BM_LoopIterations(benchmark::State& state) {
    const auto which = LoopCase(state.range(0));
    CSaturn machine(WriteSpinBios("tamarack-bench"),
                    which == kMaster03 ? Variant::V03 : Variant::V06);
    machine.m_nPowerOffDelayMs = 0;
    machine.PowerOn(false);
    machine.m_pScu->InterruptMask = 0xFFFF;  // no frame hand-over, no interrupts
    if (which == kBoth06 && !SwitchSlaveOn(machine)) {
        state.SkipWithError("the slave SH-2 did not start");
        return;
    }
    constexpr int64_t kBatch = 1 << 20;
    for (auto _ : state) benchmark::DoNotOptimize(machine.RunIterations(kBatch));
    state.SetItemsProcessed(state.iterations() * kBatch);
    static const char* const kLabels[] = {"v0.6", "v0.3", "v0.6, both SH-2s"};
    state.SetLabel(kLabels[which]);
}
BENCHMARK(BM_LoopIterations)->Arg(kMaster06)->Arg(kMaster03)->Arg(kBoth06)
    ->Unit(benchmark::kMillisecond);

}  // namespace
