// The VDP2 background processor's state: VRAM, colour RAM and the register file, the bus
// handlers for its windows, and the VRAM fetchers and character decoders the layers use.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/access_size.h"
#include "host/ram_block.h"
#include "host/variant.h"

class CSh2;

// Register file indices (offset / 2).
enum Vdp2Register : int {
    VDP2_TVMD = 0x000 / 2,
    VDP2_EXTEN = 0x002 / 2,
    VDP2_TVSTAT = 0x004 / 2,
    VDP2_RAMCTL = 0x00E / 2,
    VDP2_CYCA0L = 0x010 / 2,
    VDP2_CYCA0U = 0x012 / 2,
    VDP2_CYCA1L = 0x014 / 2,
    VDP2_CYCA1U = 0x016 / 2,
    VDP2_CYCB0L = 0x018 / 2,
    VDP2_CYCB0U = 0x01A / 2,
    VDP2_CYCB1L = 0x01C / 2,
    VDP2_CYCB1U = 0x01E / 2,
    VDP2_BGON = 0x020 / 2,
    VDP2_CHCTLA = 0x028 / 2,
    VDP2_CHCTLB = 0x02A / 2,
    VDP2_BMPNA = 0x02C / 2,
    VDP2_PNCN0 = 0x030 / 2,
    VDP2_PNCN1 = 0x032 / 2,
    VDP2_PNCN2 = 0x034 / 2,
    VDP2_PNCN3 = 0x036 / 2,
    VDP2_PNCR = 0x038 / 2,
    VDP2_PLSZ = 0x03A / 2,
    VDP2_MPOFN = 0x03C / 2,
    VDP2_MPOFR = 0x03E / 2,
    VDP2_MPABN0 = 0x040 / 2,
    VDP2_MPCDN0 = 0x042 / 2,
    VDP2_MPABN1 = 0x044 / 2,
    VDP2_MPCDN1 = 0x046 / 2,
    VDP2_MPABN2 = 0x048 / 2,
    VDP2_MPCDN2 = 0x04A / 2,
    VDP2_MPABN3 = 0x04C / 2,
    VDP2_MPCDN3 = 0x04E / 2,
    VDP2_MPABRA = 0x050 / 2,
    VDP2_MPOPRA = 0x05E / 2,
    VDP2_SCXIN0 = 0x070 / 2,
    VDP2_SCYIN0 = 0x074 / 2,
    VDP2_SCXIN1 = 0x080 / 2,
    VDP2_SCXDN1 = 0x082 / 2,
    VDP2_SCYIN1 = 0x084 / 2,
    VDP2_SCYDN1 = 0x086 / 2,
    VDP2_SCXN2 = 0x090 / 2,
    VDP2_SCYN2 = 0x092 / 2,
    VDP2_SCXN3 = 0x094 / 2,
    VDP2_SCYN3 = 0x096 / 2,
    VDP2_CRAOFA = 0x0E4 / 2,
    VDP2_CRAOFB = 0x0E6 / 2,
    VDP2_CCCTL = 0x0EC / 2,
    VDP2_PRISA = 0x0F0 / 2,
    VDP2_PRINA = 0x0F8 / 2,
    VDP2_PRINB = 0x0FA / 2,
    VDP2_PRIR = 0x0FC / 2,
    VDP2_CCRNA = 0x108 / 2,
    VDP2_CCRNB = 0x10A / 2,
    VDP2_CCRR = 0x10C / 2,
    VDP2_CLOFEN = 0x110 / 2,
    VDP2_CLOFSL = 0x112 / 2,
    VDP2_COAR = 0x114 / 2,
    VDP2_COAG = 0x116 / 2,
    VDP2_COAB = 0x118 / 2,
    VDP2_COBR = 0x11A / 2,
    VDP2_COBG = 0x11C / 2,
    VDP2_COBB = 0x11E / 2,
    VDP2_REGISTER_COUNT = 144
};

// A decoded pixel that colour code 0 made transparent.
constexpr uint32_t kVdp2Transparent = 0xFF000000u;

class CVdp2 {
public:
    static constexpr uint32_t kVramSize = 0x3FFFF9;
    static constexpr uint32_t kCramSize = 0x1001;
    // Colour RAM mode 0 stores each write this far on as well.
    static constexpr uint32_t kCramMirror = 0x800;

    explicit CVdp2(Variant variant = Variant::V06);
    ~CVdp2();
    CVdp2(const CVdp2&) = delete;
    CVdp2& operator=(const CVdp2&) = delete;

    // Colour RAM mode, RAMCTL bits 12-13: 0 and 1 16-bit words, 2 32-bit words, 3 not drawn.
    // Load To Memory reads it on the GUI thread while the guest may write RAMCTL: the register's
    // loads and stores are relaxed atomics.
    int CramMode() const {
        const auto ramctl = std::atomic_ref<uint16_t>(const_cast<uint16_t&>(m_awRegs[VDP2_RAMCTL]));
        return (ramctl.load(std::memory_order_relaxed) >> 12) & 3;
    }
    // The bytes of colour RAM from offset 0 that a write in the current mode keeps inside the
    // block, mirror included.
    uint32_t CramMappedSize() const {
        return CramMode() == 0 ? kCramSize - kCramMirror : kCramSize;
    }

    // TVMD is where the emulation and display threads meet without a handover in the earlier
    // program: the display thread reads it once per frame while the guest may write it and
    // the emulation thread sets its display bit. Those three accesses are relaxed atomics; no
    // order with the rest of the video state is implied.
    uint16_t LoadTvmd() const {
        return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(m_awRegs[VDP2_TVMD]))
            .load(std::memory_order_relaxed);
    }
    void StoreTvmd(uint16_t value) {
        std::atomic_ref<uint16_t>(m_awRegs[VDP2_TVMD]).store(value, std::memory_order_relaxed);
    }
    void SetTvmdDisp() {
        std::atomic_ref<uint16_t>(m_awRegs[VDP2_TVMD]).fetch_or(0x8000, std::memory_order_relaxed);
    }

    int32_t m_nScreenHeight = 0;
    int32_t m_nScreenWidth = 0;
    uint8_t m_bRegChanged = 0;
    uint8_t m_bCramChanged = 0;
    std::unique_ptr<CRamBlock> m_pVram;
    std::unique_ptr<CRamBlock> m_pCram;
    uint16_t m_awRegs[VDP2_REGISTER_COUNT] = {};
    std::atomic<uint8_t> m_bLog{0};
    Variant m_variant;
};

// Fresh zero-filled memories and the registers' reset values; the message switch off.
void vdp2_reset(CVdp2* vdp2);

// Bus handlers (emulation thread). The accessor only gives the program counter for log lines.
uint32_t vdp2_read_register(CVdp2* vdp2, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp2_write_register(CVdp2* vdp2, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size);
uint32_t vdp2_read_vram(CVdp2* vdp2, CSh2* accessor, uint32_t offset, AccessSize size);
uint32_t vdp2_read_cram(CVdp2* vdp2, CSh2* accessor, uint32_t offset, AccessSize size);
void vdp2_write_cram(CVdp2* vdp2, CSh2* accessor, uint32_t offset, uint32_t value,
                     AccessSize size);

// Runs of big-endian pattern names from VRAM. Bytes beyond VRAM read as 0.
void vdp2_read_vram_words(const CVdp2* vdp2, uint32_t offset, uint16_t* out, int count);
void vdp2_read_vram_longs(const CVdp2* vdp2, uint32_t offset, uint32_t* out, int count);

// Character decoders: pixelCount (64 or 256) pixels into out, each a colour word (16-bit, or
// 32-bit for the long form) or kVdp2Transparent. Pixels a decoder does not decode keep their
// value. colourCount: the screen's colour count code (0: 16 colours, 1: 256 colours).
void vdp2_decode_cell_1word(const CVdp2* vdp2, int cramOffset, uint16_t control, int colourCount,
                            uint16_t name, uint32_t* out, int pixelCount);
void vdp2_decode_cell_2word(const CVdp2* vdp2, int cramOffset, bool transparent, int colourCount,
                            uint32_t name, uint32_t* out, int pixelCount);
void vdp2_decode_cell_2word_long(const CVdp2* vdp2, int cramOffset, bool transparent,
                                 int colourCount, uint32_t name, uint32_t* out, int pixelCount);

// Colour RAM entries: the 16-bit word at entry x 2 or the 32-bit word at entry x 4. An entry
// beyond colour RAM yields 0 and logs "Mem acess Error".
uint32_t vdp2_cram_word(const CVdp2* vdp2, uint32_t entry);
uint32_t vdp2_cram_long(const CVdp2* vdp2, uint32_t entry);
