/*
 * Runs the sound CPU's 68000 interpreter over the sound memory through the global m68k_context,
 * which this class fills with its own fetch and data tables. The constructor maps those tables
 * into both supervisor and user modes. The destructor takes them back out before they are freed.
 * Each step executes one instruction and clears the cycle counter. In the later variant, steps run
 * only while m_bSoundOn is set, and the interpreter's results are logged.
 */
#include "sound/mc68k.h"

#include "host/host.h"
#include "sound/scsp.h"

CMc68k::CMc68k(uint8_t* soundRam, Variant variant) : m_pSoundRam(soundRam), m_variant(variant) {
    m68k_map_memory();
}

CMc68k::~CMc68k() {
    // The interpreter's context must not keep tables that die with this object.
    M68kContext& c = m68k_context;
    // The context is global, so any mode map still pointing at this object's fetch table is
    // replaced by an empty one.
    if (c.supervisor.fetch == m_fetch) c.supervisor = M68kMemoryMap{};
    if (c.user.fetch == m_fetch) c.user = M68kMemoryMap{};
    if (c.current.fetch == m_fetch) c.current = M68kMemoryMap{};
}

bool CMc68k::m68k_map_memory() {
    m68k_init();
    // With a 2 MB memory, kHigh is 0x1FFFFF, so region 0 spans the whole sound memory.
    constexpr uint32_t kHigh = CScsp::kSize - 1;
    m_fetch[0] = {0, kHigh, intptr_t(m_pSoundRam)};
    m_fetch[1] = {kM68kTableEnd, 0xFFFFFFFF, 0};
    m_data[0] = {0, kHigh, nullptr, m_pSoundRam};
    m_data[1] = {kM68kTableEnd, 0xFFFFFFFF, nullptr, nullptr};
    // One data table fills all four data slots.
    const M68kMemoryMap map{m_fetch, m_data, m_data, m_data, m_data};
    m68k_context.supervisor = map;
    m68k_context.user = map;
    return true;
}

void CMc68k::m68k_reset_sound_cpu() {
    switch (m68k_reset()) {
        case 0: LogPrintf("m68k : Reset\r\n"); break;
        case 1: LogPrintf("m68k : Reset vector couldn't be fetched\r\n"); break;
        case -1: LogPrintf("m68k :  Double fault\r\n"); break;
        default: break;
    }
}

void CMc68k::m68k_step() {
    if (m_variant == Variant::V06) {
        m68k_execute(1);
        // Clearing the counter after each instruction keeps cycles from adding up across steps.
        m68k_context.cycle_counter = 0;
        return;
    }
    if (!m_bSoundOn) return;
    const uint32_t result = m68k_execute(1);
    m68k_context.cycle_counter = 0;
    if (result == M68K_RUN_DONE) return;
    if (result == M68K_RUN_OUT_OF_BOUNDS) {
        LogPrintf("m68k : Out of Bounds\r\n");
    } else if (result == M68K_RUN_DOUBLE_FAULT) {
        LogPrintf("m68k : Double fault\r\n");
    } else {
        LogPrintf("m68k : Invalid instruction %x \r\n", result);
        // Only an invalid instruction stops the CPU; out-of-bounds and double-fault results are
        // logged, and the next step runs again.
        m_bSoundOn = 0;
    }
}
