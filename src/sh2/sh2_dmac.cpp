// The on-chip DMA controller: two memory-to-memory channels. A channel's whole transfer runs
// inside one on-chip tick of its processor, unless Power Off asks the machine to stop.
#include "host/host.h"
#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "sh2/sh2.h"
#include "sh2/sh2_onchip.h"

namespace {

// CHCR bits.
constexpr uint32_t kChcrDe = 0x0001;
constexpr uint32_t kChcrTe = 0x0002;
constexpr uint32_t kChcrIe = 0x0004;
// DMAOR bits.
constexpr uint32_t kDmaorDme = 0x0001;
constexpr uint32_t kDmaorNmif = 0x0002;
constexpr uint32_t kDmaorAe = 0x0004;

constexpr uint32_t kTcrMask = 0x00FFFFFF;
// A transfer looks for Power Off's stop request after this many units.
constexpr uint32_t kStopCheckUnits = 4096;

// The register that an address's low 12 bits name, or null.
uint32_t* Register32(CSh2Dmac& d, uint32_t address) {
    switch (address & 0xFFF) {
        case 0xF80: return &d.m_channel[0].SAR;
        case 0xF84: return &d.m_channel[0].DAR;
        case 0xF88: return &d.m_channel[0].TCR;
        case 0xF8C: return &d.m_channel[0].CHCR;
        case 0xF90: return &d.m_channel[1].SAR;
        case 0xF94: return &d.m_channel[1].DAR;
        case 0xF98: return &d.m_channel[1].TCR;
        case 0xF9C: return &d.m_channel[1].CHCR;
        case 0xFA0: return &d.m_channel[0].VCRDMA;
        case 0xFA8: return &d.m_channel[1].VCRDMA;
        case 0xFB0: return &d.DMAOR;
        default: return nullptr;
    }
}

// Address step of a source (SM) or destination (DM) mode for one unit of the given bytes.
int32_t Step(uint32_t mode, int32_t unitBytes) {
    switch (mode & 3) {
        case 1: return unitBytes;
        case 2: return -unitBytes;
        default: return 0;
    }
}

}  // namespace

int sh2_dmac_run_channel(CSh2Dmac& dmac, int index) {
    index &= 1;
    Sh2DmaChannel& ch = dmac.m_channel[index];
    if ((ch.CHCR & (kChcrTe | kChcrDe)) != kChcrDe) return 0;
    if ((dmac.DMAOR & (kDmaorDme | kDmaorNmif | kDmaorAe)) != kDmaorDme) return 0;
    if (index == 1) {
        LogPrintf("sh2: CPU DMA1 exec %08x to %08x, %d times \r\n", ch.SAR, ch.DAR,
                  int(ch.TCR));
    }

    const uint32_t ts = (ch.CHCR >> 10) & 3;
    static constexpr AccessSize kSizes[4] = {ACCESS_BYTE, ACCESS_WORD, ACCESS_LONG, ACCESS_LONG};
    static constexpr int32_t kBytes[4] = {1, 2, 4, 4};  // 16-byte units move long by long
    const AccessSize size = kSizes[ts];
    const uint32_t srcStep = uint32_t(Step(ch.CHCR >> 12, kBytes[ts]));
    const uint32_t dstStep = uint32_t(Step(ch.CHCR >> 14, kBytes[ts]));
    CMemoryBus& bus = *dmac.m_pCpu->m_pBus;

    // TCR is a 24-bit down-counter: a count of N moves N units and wraps it to 0xFFFFFF. A
    // 16-byte unit counts four; a count that runs out inside one ends the transfer at 0.
    uint32_t tcr = ch.TCR & kTcrMask;
    const CSaturn* machine = bus.m_pSaturn;
    for (uint32_t units = 1;; ++units) {
        if (units % kStopCheckUnits == 0 && machine != nullptr && machine->StopRequested()) {
            ch.TCR = tcr;  // the machine is going away: the transfer ends where it is
            return 1;
        }
        const uint32_t taken = tcr;
        tcr = (tcr - 1) & kTcrMask;
        if (taken == 0) break;
        bus_write(bus, ch.DAR, bus_read(bus, ch.SAR, size), size);
        if (ts == 3) {
            bool ranOut = false;
            for (int k = 0; k < 3; ++k) {
                if (tcr == 0) {
                    ranOut = true;
                    break;
                }
                ch.DAR += dstStep;
                --tcr;
                ch.SAR += srcStep;
                bus_write(bus, ch.DAR, bus_read(bus, ch.SAR, ACCESS_LONG), ACCESS_LONG);
            }
            if (ranOut) {
                ch.SAR += srcStep;
                ch.DAR += dstStep;
                break;
            }
        }
        ch.SAR += srcStep;
        ch.DAR += dstStep;
    }
    ch.TCR = tcr;

    if (ch.CHCR & kChcrIe) {
        if (index == 1) LogPrintf("interupt : DMAC");
        ch.CHCR &= ~kChcrIe;
    }
    ch.CHCR = (ch.CHCR & ~kChcrDe) | kChcrTe;
    return 1;
}

CSh2Dmac::CSh2Dmac(CSh2* cpu) : m_pCpu(cpu) {}
CSh2Dmac::~CSh2Dmac() = default;

uint32_t sh2_dmac_read_register(CSh2Dmac* dmac, uint32_t address, AccessSize) {
    switch (address & 0xFFF) {
        case 0xE71: return dmac->m_channel[0].DRCR;
        case 0xE72: return dmac->m_channel[1].DRCR;
        default: break;
    }
    const uint32_t* reg = Register32(*dmac, address);
    return reg != nullptr ? *reg : 0;
}

void sh2_dmac_write_register(CSh2Dmac* dmac, uint32_t address, uint32_t value, AccessSize) {
    sh2_onchip_wake(*dmac->m_pCpu);
    switch (address & 0xFFF) {
        case 0xE71: dmac->m_channel[0].DRCR = uint8_t(value); return;
        case 0xE72: dmac->m_channel[1].DRCR = uint8_t(value); return;
        case 0xF88: dmac->m_channel[0].TCR = value & kTcrMask; return;
        case 0xF98: dmac->m_channel[1].TCR = value & kTcrMask; return;
        default: break;
    }
    if (uint32_t* reg = Register32(*dmac, address)) *reg = value;
}

