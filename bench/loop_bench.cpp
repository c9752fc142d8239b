// Emulation loop iterations per second with the master SH-2 spinning on "bra ." + "nop".
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "machine/saturn.h"
#include "scu/scu.h"

namespace {

void BM_LoopIterations(benchmark::State& state) {
    CSaturn machine(WriteSpinBios("tamarack-bench"), state.range(0) ? Variant::V03 : Variant::V06);
    machine.m_nPowerOffDelayMs = 0;
    machine.PowerOn(false);
    machine.m_pScu->InterruptMask = 0xFFFF;  // no frame hand-over, no interrupts
    constexpr int64_t kBatch = 1 << 20;
    for (auto _ : state) benchmark::DoNotOptimize(machine.RunIterations(kBatch));
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetLabel(state.range(0) ? "v0.3" : "v0.6");
}
BENCHMARK(BM_LoopIterations)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
