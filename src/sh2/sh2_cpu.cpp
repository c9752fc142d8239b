// The SH-2 processor object: construction, resets, the step and the invalid opcode.
#include "host/host.h"
#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "sh2/sh2.h"
#include "sh2/sh2_decode.h"
#include "sh2/sh2_onchip.h"
#include "sh2/sh2_snapshot.h"

namespace {

// Gives Variant::V06 both for a null bus and for a bus whose m_pSaturn is null, so a processor can
// be built without a machine.
Variant MachineVariant(const CMemoryBus* bus) {
    if (bus == nullptr || bus->m_pSaturn == nullptr) return Variant::V06;
    return bus->m_pSaturn->m_variant;
}

// DMA channels, timer and division unit, in this order.
inline void TickOnChip(CSh2& cpu) {
    // Both DMA channels run before the timer. The division unit is visited only while it has a
    // division pending, so an idle unit costs one compare.
    sh2_dmac_channel0(*cpu.m_pDmac);
    sh2_dmac_channel1(*cpu.m_pDmac);
    sh2_frt_tick(*cpu.m_pFrt);
    if (cpu.m_pDivu->m_nPending != 0) sh2_divu_tick(*cpu.m_pDivu);
}

void ClearRegisters(CSh2& cpu) {
    // Only R0 to R14 are cleared, because each reset sets R15 from its own source. SR 0xF0 sets
    // all four interrupt mask bits and clears T, S, Q and M.
    for (int i = 0; i < 15; ++i) cpu.R[i] = 0;
    cpu.SR = 0xF0;
    cpu.GBR = cpu.MACH = cpu.MACL = cpu.PR = 0;
}

void ClearRunState(CSh2& cpu) {
    // Leaves m_nBranchTarget and the on-chip counters as they are. A zero m_nDelaySlot already
    // keeps the old target from being used.
    cpu.m_nDelaySlot = 0;
    cpu.m_bStopped = 0;
    cpu.m_bSleeping = 0;
    cpu.m_nIntHoldOff = 0;
}

}  // namespace

// The fetch fast path in sh2_step reads two bytes at any offset below kFetchBlockSize - 1 straight
// from the bus's block, so this size must equal the block's real size.
static_assert(CSh2::kFetchBlockSize == CMemoryBus::kWorkRamHSize);

CSh2::CSh2(CMemoryBus* bus) : m_pBus(bus), m_variant(MachineVariant(bus)) {
    m_pcHistory.clear();
    m_pWorkRamH = bus != nullptr ? bus->m_pData : nullptr;
    // The earlier program ticks after every step (first tick and period both 1). The full program
    // keeps the defaults: a first tick after 5 steps, then one every 2.
    if (m_variant == Variant::V03) m_nOnChipTick = m_nOnChipPeriod = 1;
    sh2_build_decode_table(*this);
    m_pDmac = std::make_unique<CSh2Dmac>(this);
    m_pIntc = std::make_unique<CSh2Intc>(this);
    m_pFrt = std::make_unique<CSh2Frt>(this);
    m_pDivu = std::make_unique<CSh2Divu>(m_variant);
    // The division unit's constructor takes only the variant, so its back-pointer to the processor
    // is set here afterwards.
    m_pDivu->m_pCpu = this;
}

CSh2::~CSh2() = default;

Sh2Snapshot sh2_snapshot(const CSh2& cpu) {
    // Copies only the Sh2Registers base, so the decode tables, run state and on-chip modules are
    // not part of a snapshot.
    return static_cast<const Sh2Registers&>(cpu);
}

void sh2_power_on_reset(CSh2& cpu) {
    ClearRegisters(cpu);
    cpu.VBR = 0;
    // VBR is zeroed first because the stack pointer is read through it. PC comes from the long at
    // address 0 and R15 from the long at VBR + 4, which is 4.
    cpu.PC = bus_read(*cpu.m_pBus, 0, ACCESS_LONG);
    cpu.R[15] = bus_read(*cpu.m_pBus, cpu.VBR + 4, ACCESS_LONG);
    ClearRunState(cpu);
    // Restarts the countdown to the first on-chip tick, but keeps m_nOnChipPeriod and the idle
    // counters.
    cpu.m_nOnChipTick = cpu.m_variant == Variant::V03 ? 1 : 5;
    LogPrintf("SH2 Processor reset.\r\n");
}

void sh2_slave_reset(CSh2& cpu) {
    const bool early = cpu.m_variant == Variant::V03;
    ClearRegisters(cpu);
    // The slave takes its PC from the long at its VBR, 0x06000400 in the earlier program and
    // 0x06000300 in the full one. Its stack is a fixed address, and unlike the power-on reset it
    // leaves m_nOnChipTick as it is.
    cpu.VBR = early ? 0x06000400 : 0x06000300;
    cpu.PC = bus_read(*cpu.m_pBus, cpu.VBR, ACCESS_LONG);
    cpu.R[15] = early ? 0x06000800 : 0x06001000;
    ClearRunState(cpu);
    LogPrintf("SH2 Processor reset.\r\n");
}

void sh2_start_at_address(CSh2& cpu, uint32_t address) {
    cpu.PC = address;
    cpu.VBR = 0x06000000;
    cpu.R[15] = 0x06002000;
    cpu.SR = 0x0000000F;
    sh2_intc_clear_pending(cpu.m_pIntc.get());
    // A branch pending from the old code must not carry the new start elsewhere.
    cpu.m_nDelaySlot = 0;
    cpu.m_nBranchTarget = 0;
    cpu.m_nIntHoldOff = 0;
}

void sh2_step_interrupts(CSh2& cpu) {
    // A hold-off counts down before any request is considered. For example, with a hold-off of 1
    // and a request pending, this step only drops it to 0 and the next step accepts the request.
    if (cpu.m_nIntHoldOff > 0) {
        --cpu.m_nIntHoldOff;
    } else if (cpu.m_bIntPending != 0 && cpu.m_nDelaySlot == 0) {
        // A request also waits while a delayed branch is in flight, so the branch and its slot
        // instruction finish first.
        sh2_intc_accept_pending(*cpu.m_pIntc);
    }
}

void sh2_onchip_wake(CSh2& cpu) {
    // Adds the idle ticks that already went by without visiting the timer (granted minus still
    // remaining) to the prescaler. For example, 6 granted with 2 left adds 4. Zeroing both then
    // makes the next tick do work.
    cpu.m_pFrt->m_nPrescaler += cpu.m_nOnChipIdleGranted - cpu.m_nOnChipIdle;
    cpu.m_nOnChipIdle = cpu.m_nOnChipIdleGranted = 0;
}

void sh2_onchip_tick(CSh2& cpu) {
    // The wake comes first so the prescaler includes the skipped ticks before TickOnChip advances
    // it.
    sh2_onchip_wake(cpu);
    TickOnChip(cpu);
    // Until the timer's next period nothing happens while both DMA channels are off and no
    // division is pending; a register write ends the run early.
    const CSh2Dmac& dmac = *cpu.m_pDmac;
    const CSh2Frt& frt = *cpu.m_pFrt;
    if (((dmac.m_channel[0].CHCR | dmac.m_channel[1].CHCR) & 1) == 0 &&
        cpu.m_pDivu->m_nPending == 0) {
        // The number of ticks left before the prescaler reaches the divider. For example, divider
        // 8 with prescaler 3 grants 4 idle ticks; a result of zero or less grants none.
        const int32_t idle = frt.m_nClockDivider - frt.m_nPrescaler - 1;
        cpu.m_nOnChipIdle = cpu.m_nOnChipIdleGranted = idle > 0 ? idle : 0;
    }
}

// Logs the opcode and every register, showing each SR flag in upper case when set and in lower
// case when clear, then only marks the processor stopped; PC is not moved here.
void sh2_invalid_opcode(CSh2& cpu) {
    const uint32_t* r = cpu.R;
    LogPrintf("Invalid opcode (%04X)!\n", cpu.m_wOpcode);
    LogPrintf("R00..: %08X R01..: %08X R02..: %08X R03..: %08X\r\n", r[0], r[1], r[2], r[3]);
    LogPrintf("R04..: %08X R05..: %08X R06..: %08X R07..: %08X\r\n", r[4], r[5], r[6], r[7]);
    LogPrintf("R08..: %08X R09..: %08X R10..: %08X R11..: %08X\r\n", r[8], r[9], r[10], r[11]);
    LogPrintf("R12..: %08X R13..: %08X R14..: %08X R15..: %08X\r\n", r[12], r[13], r[14],
              r[15]);
    LogPrintf("MACH.: %08X MACL.: %08X GBR..: %08X VBR..: %08X\r\n", cpu.MACH, cpu.MACL, cpu.GBR,
              cpu.VBR);
    const uint32_t sr = cpu.SR;
    LogPrintf("PC...: %08X PR...: %08X SR...: %08X FLAG.: %c%c%c%c\r\n", cpu.PC, cpu.PR, sr,
              (sr & kSrM) ? 'M' : 'm', (sr & kSrQ) ? 'Q' : 'q', (sr & kSrS) ? 'S' : 's',
              (sr & kSrT) ? 'T' : 't');
    cpu.m_bStopped = 1;
}
