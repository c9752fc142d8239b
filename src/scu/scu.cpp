/*
 * Emulates the SCU's register window. Reads and writes at byte offsets reach the atomic fields of
 * CScu through Register, and each access can print one trace line taken from a table of texts
 * while m_bLog is set. scu_step is the per-step entry: it starts armed DMA channels, raises the
 * pending unmasked interrupt sources into the machine and clears their status bits, then runs one
 * DSP step. When m_bFull is false, the DMA2 offsets fold onto DMA1, the DSP ports store values
 * without loading them, and a step only runs the interrupt pass. The constructor calls scu_reset
 * once every member is built.
 */
#include "scu/scu.h"

#include <algorithm>

#include "host/host.h"
#include "machine/saturn.h"
#include "scu/scu_dsp_snapshot.h"
#include "sh2/sh2.h"

// Each row's bit is its position in both InterruptSatus and InterruptMask. When several sources
// are due, the interrupt pass raises them in row order. scu_dma.cpp picks rows by index through
// kFactorRow, so reordering rows changes which status bit starts a DMA channel.
const ScuInterruptSource scu_interrupt_sources[kScuInterruptSourceCount] = {
    {0, 0x40, 15, "V-Blank-In"},     {1, 0x41, 14, "V-Blank-Out"},
    {2, 0x42, 13, "H-Blank-In"},     {3, 0x43, 12, "Timer0"},
    {4, 0x44, 11, "Timer1"},         {5, 0x45, 10, "DSP-End"},
    {6, 0x46, 9, "Sound-Request"},   {7, 0x47, 8, "SMPC"},
    {8, 0x48, 8, "PAD"},             {9, 0x49, 6, "DMA-LEVEL2End"},
    {10, 0x4A, 6, "DMA-LEVEL1End"},  {11, 0x4B, 5, "DMA-LEVEL0End"},
    {12, 0x4C, 3, "DMA-Iligal"},     {13, 0x4D, 2, "SpriteEnd"},
};

namespace {

// FindLines matches the offset exactly, so any offset not listed, such as 0x18 or an unaligned
// 0x42, prints the Unknown text instead.
struct RegisterLines {
    uint32_t offset;
    // The lines' text before the access's offset, size, (value) and PC.
    const char* read;  // null: a read prints nothing
    // Every row has a write text, and scu_write_register prints it with no null test.
    const char* write;
};

constexpr RegisterLines kLines[] = {
    {0x00, "SCU : Read access DMA0 ReadAddress         ", "SCU : Write access DMA0 ReadAddress\t"},
    {0x04, "SCU : Read access DMA0 WriteAddress        ", "SCU : Write access DMA0 WriteAddress\t"},
    {0x08, "SCU : Read access DMA0 TransferByteNumber  ",
     "SCU : Write access DMA0 TransferByteNumber\t"},
    {0x0C, "SCU : Read access DMA0 AddVale             ", "SCU : Write access DMA0 AddVale\t"},
    {0x10, "SCU : Read access DMA0 DmaEnable           ", "SCU : Write access DMA0 DmaEnable\t"},
    {0x14, "SCU : Read access DMA0 DmaMode             ", "SCU : Write access DMA0 DmaMode\t"},
    {0x20, "SCU : Read access DMA1 ReadAddress         ", "SCU : Write access DMA1 ReadAddress\t"},
    {0x24, "SCU : Read access DMA1 WriteAddress        ", "SCU : Write access DMA1 WriteAddress\t"},
    {0x28, "SCU : Read access DMA1 TransferByteNumber  ",
     "SCU : Write access DMA1 TransferByteNumber\t"},
    {0x2C, "SCU : Read access DMA1 AddVale             ", "SCU : Write access DMA1 AddVale\t"},
    {0x30, "SCU : Read access DMA1 DmaEnable           ", "SCU : Write access DMA1 DmaEnable\t"},
    {0x34, "SCU : Read access DMA1 DmaMode             ", "SCU : Write access DMA1 DmaMode\t"},
    {0x40, "SCU : Read access DMAForceStop    ", "SCU : Write access DMA2 ReadAddress\t"},
    {0x44, "SCU : Read access DMAForceStop    ", "SCU : Write access DMA2 WriteAddress\t"},
    {0x48, "SCU : Read access DMAForceStop    ", "SCU : Write access DMA2 TransferByteNumber\t"},
    {0x4C, "SCU : Read access DMAForceStop    ", "SCU : Write access DMA2 AddVale\t"},
    {0x50, "SCU : Read access DMAForceStop    ", "SCU : Write access DMA2 DmaEnable\t"},
    {0x54, "SCU : Read access DMAForceStop    ", "SCU : Write access DMA2 DmaMode\t"},
    {0x60, "SCU : Read access DMAForceStop    ", "SCU : Write access DMAForceStop \t"},
    {0x7C, "SCU : Read access DMAStatusReg    ", "SCU : Write access DMAStatusReg \t"},
    {0x80, nullptr, "SCU : Write access DSPProgCtrlPort \t"},
    {0x84, "SCU : Read access DspProgRamDataPort ", "SCU : Write access DSPProgRamDataPort \t"},
    {0x88, "SCU : Read access RamDataAdressPort  ", "SCU : Write access RamDataAdressPort \t"},
    {0x8C, "SCU : Read access DataRamDataPort   ", "SCU : Write access DataRamDataPort \t"},
    {0x90, "SCU : Read access TimerZeroComp     ", "SCU : Write access TimerZeroComp\t"},
    {0x94, "SCU : Read access TimerOneSet       ", "SCU : Write access TimerOneSet\t"},
    {0x98, "SCU : Read access TimerOneMode      ", "SCU : Write access TimerOneMode\t"},
    {0xA0, "SCU : Read access InterruptMask     ", "SCU : Write access InterruptMask\t"},
    {0xA4, "SCU : Read access InterruptSatus     ", "SCU : Write access InterruptSatus\t"},
    {0xA8, "SCU : Read access ABusInterrupt      ", "SCU : Write access ABusInterrupt\t"},
    {0xB0, "SCU : Read access ABusSet0           ", "SCU : Write access ABusSet0\t"},
    {0xB4, "SCU : Read access ABusSet1           ", "SCU : Write access ABusSet1\t"},
    {0xB8, "SCU : Read access ABusRefresh        ", "SCU : Write access ABusRefresh\t"},
    {0xC4, "SCU : Read access SDRAMSelect        ", "SCU : Write access SDRAMSelect\t"},
    {0xC8, "SCU : Read access SCUVer             ", "SCU : Write access SCUVer\t"},
};

// Printed for offsets that have no row; the offset itself follows in the line, so unknown accesses
// can still be told apart.
constexpr const char* kUnknownRead = "SCU : Read access Unknown ";
constexpr const char* kUnknownWrite = "SCU : Write access Unknown ";
// On the reduced variant this replaces the table's null read text for 0x80, so DSP control reads
// are traced there while the full variant prints nothing for them.
constexpr const char* kDspCtrlReadV03 = "SCU : Read access DspProgCtrlPort ";

// Highest offset Register maps; any offset above it gives null before either switch is reached.
constexpr uint32_t kLastOffset = 0xC8;

// A linear search over a few dozen rows; it runs only when logging is on.
const RegisterLines* FindLines(uint32_t offset) {
    for (const RegisterLines& l : kLines) {
        if (l.offset == offset) return &l;
    }
    return nullptr;
}

// A null accessor is traced with PC 0.
uint32_t AccessorPc(const CSh2* accessor) { return accessor != nullptr ? accessor->PC : 0; }

// A null machine counts as the full variant; only V06 is full otherwise.
bool IsFull(const CSaturn* saturn) {
    return saturn == nullptr || saturn->m_variant == Variant::V06;
}

// The earlier program decodes the DMA2 offsets as the DMA1 registers, silently.
bool IsDma2AliasV03(const CScu* scu, uint32_t offset) {
    // For example, offset 0x48 becomes 0x28, DMA1 TransferByteNumber; 0x42 is unaligned and is
    // left as it is.
    return !scu->m_bFull && offset >= 0x40 && offset <= 0x54 && (offset & 3) == 0;
}

}  // namespace

// m_bFull is const and fixed here. scu_reset then sets InterruptMask to 0xBFFF rather than the
// field's initial 0.
CScu::CScu(CSaturn* saturn) : m_pSaturn(saturn), m_bFull(IsFull(saturn)) { scu_reset(this); }

CScu::~CScu() = default;

// Offsets below 0x60 split into a channel (offset >> 5) and a field (offset & 0x1F). For example,
// 0x34 gives channel 1, field 0x14, which is DmaMode. Fields 0x18 and 0x1C, unaligned offsets and
// unlisted offsets all give null.
std::atomic<uint32_t>* CScu::Register(uint32_t offset) {
    if ((offset & 3) != 0 || offset > kLastOffset) return nullptr;
    if (offset < 0x60) {
        const uint32_t channel = offset >> 5;
        if (channel > 2) return nullptr;
        ScuDmaChannel& c = m_dma[channel];
        switch (offset & 0x1F) {
            case 0x00: return &c.ReadAddress;
            case 0x04: return &c.WriteAddress;
            case 0x08: return &c.TransferByteNumber;
            case 0x0C: return &c.AddVale;
            case 0x10: return &c.DmaEnable;
            case 0x14: return &c.DmaMode;
            default: return nullptr;
        }
    }
    switch (offset) {
        case 0x60: return &DMAForceStop;
        case 0x7C: return &DMAStatusReg;
        case 0x80: return &DSPProgCtrlPort;
        case 0x84: return &DSPProgRamDataPort;
        case 0x88: return &RamDataAdressPort;
        case 0x8C: return &DataRamDataPort;
        case 0x90: return &TimerZeroComp;
        case 0x94: return &TimerOneSet;
        case 0x98: return &TimerOneMode;
        case 0xA0: return &InterruptMask;
        case 0xA4: return &InterruptSatus;
        case 0xA8: return &ABusInterrupt;
        case 0xB0: return &ABusSet0;
        case 0xB4: return &ABusSet1;
        case 0xB8: return &ABusRefresh;
        case 0xC4: return &SDRAMSelect;
        case 0xC8: return &SCUVer;
        default: return nullptr;
    }
}

// Only the low two bits choose the pointer, so bank 5 gives CT1.
uint8_t& CScu::Ct(uint32_t bank) {
    switch (bank & 3) {
        case 0: return CT0;
        case 1: return CT1;
        case 2: return CT2;
        default: return CT3;
    }
}

// Converts only the ScuDspRegisters base of the SCU, so fields declared in CScu itself play no
// part in the snapshot.
ScuDspSnapshot scu_dsp_snapshot(const CScu& scu) {
    return static_cast<const ScuDspRegisters&>(scu);
}

// Leaves the DMA channel registers, program RAM, CT pointers and the other DSP registers as they
// are. It zeroes every data-RAM word and turns logging off.
void scu_reset(CScu* scu) {
    constexpr auto r = std::memory_order_relaxed;
    scu->DMAForceStop.store(0, r);
    scu->DMAStatusReg.store(0, r);
    scu->DSPProgCtrlPort.store(0, r);
    scu->DSPProgRamDataPort.store(0, r);
    scu->m_nLastProgRamData = 0;
    scu->RamDataAdressPort.store(0, r);
    scu->DataRamDataPort.store(0, r);
    scu->m_nLastDataRamData = 0;
    scu->TimerZeroComp.store(0, r);
    scu->TimerOneSet.store(0, r);
    scu->TimerOneMode.store(0, r);
    // 0xBFFF sets bits 0-13, so all 14 sources start masked. No interrupt is raised until the
    // program clears mask bits.
    scu->InterruptMask.store(0xBFFF, r);
    scu->InterruptSatus.store(0, r);
    scu->ABusInterrupt.store(0, r);
    scu->ABusSet0.store(0, r);
    scu->ABusSet1.store(0, r);
    scu->ABusRefresh.store(0, r);
    scu->SDRAMSelect.store(0, r);
    scu->SCUVer.store(0, r);
    for (auto& bank : scu->m_dataRam) {
        for (uint32_t& word : bank) word = 0;
    }
    scu->m_bLog.store(0, r);
}

uint32_t scu_read_register(CScu* scu, CSh2* accessor, uint32_t offset, AccessSize size) {
    // On the reduced variant an aliased offset skips the trace line as well as being moved.
    if (IsDma2AliasV03(scu, offset)) {
        offset -= 0x20;
    } else if (scu->m_bLog.load(std::memory_order_relaxed) != 0) {
        const RegisterLines* lines = FindLines(offset);
        const char* text = lines != nullptr ? lines->read : kUnknownRead;
        if (!scu->m_bFull && offset == 0x80) text = kDspCtrlReadV03;
        if (text != nullptr) {
            LogPrintf("%s%5X.%c (PC=%8X)\r\n", text, offset, SizeLetter(size),
                      AccessorPc(accessor));
        }
    }
    // Unmapped and unaligned offsets read as 0. The acquire load pairs with the release store in
    // scu_write_register.
    std::atomic<uint32_t>* reg = scu->Register(offset);
    return reg != nullptr ? reg->load(std::memory_order_acquire) : 0;
}

void scu_write_register(CScu* scu, CSh2* accessor, uint32_t offset, uint32_t value,
                        AccessSize size) {
    // The same folding as the read path, so both directions reach the same DMA1 field.
    if (IsDma2AliasV03(scu, offset)) {
        offset -= 0x20;
    } else if (scu->m_bLog.load(std::memory_order_relaxed) != 0) {
        const RegisterLines* lines = FindLines(offset);
        const char* text = lines != nullptr ? lines->write : kUnknownWrite;
        LogPrintf("%s%5X.%c (%X) (PC=%8X)\r\n", text, offset, SizeLetter(size), value,
                  AccessorPc(accessor));
    }
    std::atomic<uint32_t>* reg = scu->Register(offset);
    // Writes to unmapped offsets are dropped after tracing.
    if (reg == nullptr) return;
    reg->store(value, std::memory_order_release);
    // On the reduced variant, a write to 0x84 or 0x8C only sets the port; program and data RAM
    // stay unchanged.
    if (!scu->m_bFull) return;
    // The DSP's load ports take each written word at once.
    if (offset == 0x84) scu_dsp_take_program_word(scu, value);
    else if (offset == 0x8C) scu_dsp_take_data_word(scu, value);
}

namespace {

// Raises every pending, unmasked source once, in table order, and clears its status bit.
void InterruptPass(CScu* scu, bool logRequests) {
    const uint32_t mask = scu->InterruptMask.load(std::memory_order_relaxed);
    // The & 0x3FFF keeps the 14 source bits. For example, status 0x0081 with mask 0x0080 gives due
    // 0x0001, so only V-Blank-In is raised.
    const uint32_t due = scu->InterruptSatus.load(std::memory_order_acquire) & ~mask & 0x3FFF;
    if (due == 0) return;
    // due is read once, so a status bit set during the loop waits for a later pass. Each bit is
    // cleared after its raise, so one setting gives one request.
    for (const ScuInterruptSource& row : scu_interrupt_sources) {
        const uint32_t bit = 1u << row.bit;
        if ((due & bit) == 0) continue;
        // m_pSaturn must be non-null whenever any source is due.
        scu->m_pSaturn->RaiseInterrupt(row.vector, row.level);
        if (logRequests && scu->m_bLog.load(std::memory_order_relaxed) != 0) {
            LogPrintf("SCU : Interrupt Request '%s' \r\n", row.name);
        }
        scu->InterruptSatus.fetch_and(~bit, std::memory_order_acq_rel);
    }
}

}  // namespace

// DMA start checks run before the interrupt pass because they test the same status bits; if the
// pass ran first, it would clear a start factor's bit before its channel saw it.
void scu_step(CScu* scu) {
    // Most steps find no source pending: the pass's own test is made here first.
    const bool pending = (scu->InterruptSatus.load(std::memory_order_relaxed) &
                          ~scu->InterruptMask.load(std::memory_order_relaxed) & 0x3FFF) != 0;
    // The reduced variant has no DMA or DSP, and its pass prints no request lines.
    if (!scu->m_bFull) {
        if (pending) InterruptPass(scu, false);
        return;
    }
    // OR-ing the three enables tests bit 8 on all channels in one check before looping over them.
    const uint32_t enabled = scu->m_dma[0].DmaEnable.load(std::memory_order_relaxed) |
                             scu->m_dma[1].DmaEnable.load(std::memory_order_relaxed) |
                             scu->m_dma[2].DmaEnable.load(std::memory_order_relaxed);
    if (enabled & 0x100) {
        for (int channel = 0; channel < 3; ++channel) {
            if (scu->m_dma[channel].DmaEnable.load(std::memory_order_relaxed) & 0x100) {
                scu_dma_check_start(scu, channel);
            }
        }
    }
    // The pass runs when a source was due at the step's start or any channel was armed.
    if (pending || (enabled & 0x100)) InterruptPass(scu, true);  // a DMA may have ended
    scu_dsp_step(scu);
}

// Only bit 7 is set, and only while its mask bit is clear. A request made while masked is dropped,
// not held for later.
void scu_request_smpc_interrupt(CScu* scu) {
    if ((scu->InterruptMask.load(std::memory_order_relaxed) & 0x80) == 0) {
        scu->InterruptSatus.fetch_or(0x80, std::memory_order_acq_rel);
    }
}
