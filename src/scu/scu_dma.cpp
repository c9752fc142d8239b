// The three SCU DMA channels: direct-mode transfers through the SH-2 address space.
#include "host/host.h"
#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "scu/scu.h"

namespace {

// Bytes added to the write address per long, indexed by AddVale bits 0-2. For example, 0 keeps the
// address, 1 and 2 both add 4, and 3 adds 8.
constexpr uint32_t kWriteStep[8] = {0, 4, 4, 8, 16, 32, 64, 128};
// The interrupt-table row whose status bit starts a channel, by start factor 0 to 6.
constexpr int kFactorRow[7] = {0, 1, 2, 3, 4, 6, 13};
// Byte-count widths: 20 bits for channel 0, 12 bits for channels 1 and 2.
constexpr uint32_t kCountMask[3] = {0xFFFFF, 0xFFF, 0xFFF};

// DmaEnable bit 8 arms a channel: scu_step only checks armed channels, and a finished transfer
// clears it.
constexpr uint32_t kArmed = 0x100;
// An indirect-mode channel only logs and returns before any transfer, so its armed bit stays set.
constexpr uint32_t kIndirect = 1u << 24;
// When set, the channel's address register keeps the end address of the transfer; when clear, the
// start address is restored.
constexpr uint32_t kKeepWrite = 1u << 8;
constexpr uint32_t kKeepRead = 1u << 16;

}  // namespace

void scu_dma_check_start(CScu* scu, int channel) {
    if (channel < 0 || channel > 2) return;
    ScuDmaChannel& c = scu->m_dma[channel];
    const uint32_t mode = c.DmaMode.load(std::memory_order_relaxed);
    if (mode & kIndirect) {
        LogPrintf("SCU: DMA \x8A\xD4\x90\xDA");
        return;
    }
    // Factor 7 starts on DmaEnable bit 0. Factors 0-6 start on an unmasked status bit. For
    // example, factor 5 maps to row 6, Sound-Request, bit 6.
    const uint32_t factor = mode & 7;
    bool start;
    if (factor == 7) {
        start = (c.DmaEnable.load(std::memory_order_relaxed) & 1) != 0;
    } else {
        const uint32_t bit = 1u << scu_interrupt_sources[kFactorRow[factor]].bit;
        start = (scu->InterruptMask.load(std::memory_order_relaxed) & bit) == 0 &&
                (scu->InterruptSatus.load(std::memory_order_acquire) & bit) != 0;
    }
    if (start) scu_dma_transfer(scu, channel);
}

// Each long is read once and written as four bytes, high byte first. The count is masked by
// channel and then divided by 4, dropping leftovers. For example, 0x1003 gives 0x400 longs on
// channel 0 but 0 on channel 1 (0x1003 & 0xFFF = 3).
void scu_dma_transfer(CScu* scu, int channel) {
    if (channel < 0 || channel > 2) return;
    ScuDmaChannel& c = scu->m_dma[channel];
    CMemoryBus& bus = *scu->m_pSaturn->m_pBus;
    constexpr auto r = std::memory_order_relaxed;
    const uint32_t add = c.AddVale.load(r);
    const uint32_t mode = c.DmaMode.load(r);
    // With AddVale bit 8 clear, every long is read from the same source address.
    const uint32_t readStep = (add & 0x100) ? 4 : 0;
    const uint32_t writeStep = kWriteStep[add & 7];
    const uint32_t readStart = c.ReadAddress.load(r);
    const uint32_t writeStart = c.WriteAddress.load(r);
    const uint32_t longs = (c.TransferByteNumber.load(r) & kCountMask[channel]) / 4;

    uint32_t src = readStart;
    uint32_t dst = writeStart;
    for (uint32_t i = 0; i < longs; ++i) {
        const uint32_t value = bus_read(bus, src, ACCESS_LONG);
        bus_write(bus, dst, value >> 24, ACCESS_BYTE);
        bus_write(bus, dst + 1, (value >> 16) & 0xFF, ACCESS_BYTE);
        bus_write(bus, dst + 2, (value >> 8) & 0xFF, ACCESS_BYTE);
        bus_write(bus, dst + 3, value & 0xFF, ACCESS_BYTE);
        src += readStep;
        dst += writeStep;
    }
    c.ReadAddress.store((mode & kKeepRead) ? src : readStart, r);
    c.WriteAddress.store((mode & kKeepWrite) ? dst : writeStart, r);
    // Disarming happens whether or not any long was moved.
    c.DmaEnable.fetch_and(~kArmed, r);
}
