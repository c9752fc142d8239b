// The on-chip interrupt controller: the pending requests of one processor and its exception
// entry.
#include <iterator>

#include "machine/memory_bus.h"
#include "sh2/sh2.h"
#include "sh2/sh2_onchip.h"

CSh2Intc::CSh2Intc(CSh2* cpu) : m_pBus(cpu->m_pBus), m_pCpu(cpu) {}
CSh2Intc::~CSh2Intc() = default;

void sh2_intc_request(CSh2Intc* intc, uint8_t vector, uint8_t level) {
    if (intc == nullptr) return;
    // Keep the list ordered by level: after the last entry of equal or higher level. Requests
    // of one level usually arrive alone, so the walk from the back stops at once.
    auto& list = intc->m_pending;
    auto pos = list.end();
    while (pos != list.begin() && std::prev(pos)->level < level) --pos;
    // A source is a flag, not a queue: one that is already pending is not added again, however
    // often it fires before it is taken. Its equals in level lie just before pos.
    for (auto it = pos; it != list.begin() && std::prev(it)->level == level; --it) {
        if (std::prev(it)->vector == vector) return;
    }
    list.insert(pos, Sh2InterruptRequest{vector, level});
    intc->m_pCpu->m_bIntPending = 1;
}

void sh2_intc_clear_pending(CSh2Intc* intc) {
    if (intc == nullptr) return;
    intc->m_pending.clear();
    intc->m_pCpu->m_bIntPending = 0;
}

void sh2_intc_accept_pending(CSh2Intc& intc) {
    if (intc.m_pending.empty()) return;
    const Sh2InterruptRequest first = intc.m_pending.front();
    if (sh2_intc_enter_interrupt(intc, first.vector, first.level)) {
        intc.m_pending.pop_front();
        intc.m_pCpu->m_bIntPending = intc.m_pending.empty() ? 0 : 1;
    }
}

bool sh2_intc_enter_interrupt(CSh2Intc& intc, uint8_t vector, uint8_t level) {
    CSh2& cpu = *intc.m_pCpu;
    if (level <= ((cpu.SR & kSrImask) >> 4)) return false;
    CMemoryBus& bus = *intc.m_pBus;
    cpu.R[15] -= 4;
    bus_write(bus, cpu.R[15], cpu.SR, ACCESS_LONG);
    cpu.R[15] -= 4;
    bus_write(bus, cpu.R[15], cpu.PC, ACCESS_LONG);
    cpu.SR = (cpu.SR & ~kSrImask) | ((uint32_t(level) & 0xF) << 4);
    cpu.PC = bus_read(bus, cpu.VBR + uint32_t(vector) * 4, ACCESS_LONG);
    return true;
}
