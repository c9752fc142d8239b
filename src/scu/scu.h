// The System Control Unit: registers, interrupt sources, DMA and the DSP.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/access_size.h"
#include "scu/scu_dsp_snapshot.h"

class CSaturn;
class CSh2;

// One SCU DMA channel. The registers are atomics because the debugger's memory window may read
// them from the GUI thread; only the emulation thread writes them.
struct ScuDmaChannel {
    std::atomic<uint32_t> ReadAddress{0};
    std::atomic<uint32_t> WriteAddress{0};
    std::atomic<uint32_t> TransferByteNumber{0};
    std::atomic<uint32_t> AddVale{0};
    std::atomic<uint32_t> DmaEnable{0};
    std::atomic<uint32_t> DmaMode{0};
};

// A row of the interrupt table: status/mask bit, SH-2 vector, level and name.
struct ScuInterruptSource {
    uint32_t bit;
    uint32_t vector;
    uint8_t level;
    char name[35];
};

inline constexpr int kScuInterruptSourceCount = 14;
extern const ScuInterruptSource scu_interrupt_sources[kScuInterruptSourceCount];

class CScu : public ScuDspRegisters {
public:
    // DSPProgCtrlPort bits.
    static constexpr uint32_t kDspPcMask = 0xFF;
    static constexpr uint32_t kDspLE = 1u << 15;
    static constexpr uint32_t kDspEX = 1u << 16;
    static constexpr uint32_t kDspE = 1u << 18;
    static constexpr uint32_t kDspV = 1u << 19;
    static constexpr uint32_t kDspC = 1u << 20;
    static constexpr uint32_t kDspZ = 1u << 21;
    static constexpr uint32_t kDspS = 1u << 22;
    static constexpr uint32_t kDspT0 = 1u << 23;

    explicit CScu(CSaturn* saturn);
    virtual ~CScu();
    CScu(const CScu&) = delete;
    CScu& operator=(const CScu&) = delete;

    CSaturn* m_pSaturn = nullptr;
    ScuDmaChannel m_dma[3];

    // Registers. Atomics: the video timing, the VDP1 renderer (display thread) and the GUI's
    // memory window reach some of them from outside the SCU.
    std::atomic<uint32_t> DMAForceStop{0};
    std::atomic<uint32_t> DMAStatusReg{0};
    std::atomic<uint32_t> DSPProgCtrlPort{0};
    std::atomic<uint32_t> DSPProgRamDataPort{0};
    uint32_t m_nLastProgRamData = 0;
    std::atomic<uint32_t> RamDataAdressPort{0};
    std::atomic<uint32_t> DataRamDataPort{0};
    uint32_t m_nLastDataRamData = 0;
    std::atomic<uint32_t> TimerZeroComp{0};
    std::atomic<uint32_t> TimerOneSet{0};
    std::atomic<uint32_t> TimerOneMode{0};
    std::atomic<uint32_t> InterruptMask{0};
    std::atomic<uint32_t> InterruptSatus{0};
    std::atomic<uint32_t> ABusInterrupt{0};
    std::atomic<uint32_t> ABusSet0{0};
    std::atomic<uint32_t> ABusSet1{0};
    std::atomic<uint32_t> ABusRefresh{0};
    std::atomic<uint32_t> SDRAMSelect{0};
    std::atomic<uint32_t> SCUVer{0};

    // DSP state (emulation thread; the DSP window reads it while the loop is paused).
    uint8_t m_nDspExecPc = 0;
    uint8_t TOP = 0;
    uint16_t LOP = 0;
    uint8_t CT0 = 0;
    uint8_t CT1 = 0;
    uint8_t CT2 = 0;
    uint8_t CT3 = 0;
    // The data RAM (MD0 to MD3), RX, RY, MULTIPLIER, ALU, PH, PL, ACH, ACL, RA0 and WA0 come
    // from ScuDspRegisters.
    uint32_t m_programRam[256] = {};
    uint32_t m_nDspInstruction = 0;

    std::atomic<uint8_t> m_bLog{0};

    // False in the earlier program, which has neither DMA nor DSP.
    const bool m_bFull;

    // The register at a window offset, or null when no register sits there.
    std::atomic<uint32_t>* Register(uint32_t offset);
    // The data-RAM pointer of bank b (0 to 3).
    uint8_t& Ct(uint32_t bank);
};

void scu_reset(CScu* scu);
uint32_t scu_read_register(CScu* scu, CSh2* accessor, uint32_t offset, AccessSize size);
void scu_write_register(CScu* scu, CSh2* accessor, uint32_t offset, uint32_t value,
                        AccessSize size);
void scu_step(CScu* scu);
void scu_request_smpc_interrupt(CScu* scu);

// DMA (scu_dma.cpp).
void scu_dma_check_start(CScu* scu, int channel);
void scu_dma_transfer(CScu* scu, int channel);

// DSP (scu_dsp.cpp).
void scu_dsp_step(CScu* scu);
void scu_dsp_take_program_word(CScu* scu, uint32_t value);
void scu_dsp_take_data_word(CScu* scu, uint32_t value);
void dsp_execute(CScu* scu, uint32_t instruction);
