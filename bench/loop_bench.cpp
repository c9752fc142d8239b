// Emulation loop iterations per second with the master SH-2 spinning on "bra ." + "nop".
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "machine/saturn.h"
#include "scu/scu.h"

namespace {

std::string WriteSpinBios() {
    std::vector<char> bios(0x80000, 0);
    const unsigned char head[] = {0x00, 0x00, 0x01, 0x00, 0x06, 0x10, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), bios.begin());
    const unsigned char spin[] = {0xAF, 0xFE, 0x00, 0x09};
    std::copy(std::begin(spin), std::end(spin), bios.begin() + 0x100);
    auto dir = std::filesystem::temp_directory_path() / "tamarack-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);  // the machine's data files land here
    std::ofstream(dir / "bios.bin", std::ios::binary).write(bios.data(), long(bios.size()));
    return (dir / "bios.bin").string();
}

void BM_LoopIterations(benchmark::State& state) {
    CSaturn machine(WriteSpinBios(), state.range(0) ? Variant::V03 : Variant::V06);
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
