/*
 * Models the VDP2's bus side (register file, VRAM and colour RAM) and the readers the layers use
 * to turn VRAM pattern data into colours. The bus handlers store TVMD and RAMCTL through relaxed
 * atomic_refs, because other threads read those two registers. Colour RAM writes in mode 0 are
 * duplicated `kCramMirror` bytes on. The VRAM fetchers read big-endian values through `VramSpan`,
 * which zero-fills whatever lies past VRAM. The decoders combine pattern-name fields into a VRAM
 * address and a colour RAM base, then fetch each pixel's colour with `vdp2_cram_word` or
 * `vdp2_cram_long`.
 */
#include "vdp2/vdp2.h"

#include <cstring>

#include "host/host.h"
#include "sh2/sh2.h"

namespace {
// This is the offset of the last register, COBB. Both register handlers reject any odd offset or
// any offset past this one.
constexpr uint32_t kRegisterWindowEnd = 0x11E;

// A handler may be called with no accessor; its log line then prints PC as 0.
uint32_t AccessorPc(const CSh2* accessor) { return accessor ? accessor->PC : 0; }
}  // namespace

CVdp2::CVdp2(Variant variant) : m_variant(variant) { vdp2_reset(this); }

CVdp2::~CVdp2() = default;

// The constructor calls this, so a new object and a reset one start the same way. The memories are
// replaced with new blocks rather than cleared, and `m_bLog` is switched off.
void vdp2_reset(CVdp2* vdp2) {
    vdp2->m_pVram = std::make_unique<CRamBlock>(CVdp2::kVramSize);
    vdp2->m_pCram = std::make_unique<CRamBlock>(CVdp2::kCramSize);
    std::memset(vdp2->m_awRegs, 0, sizeof vdp2->m_awRegs);
    vdp2->m_awRegs[VDP2_TVMD] = 1;
    vdp2->m_awRegs[VDP2_TVSTAT] = 2;
    vdp2->m_bLog = 0;
}

uint32_t vdp2_read_register(CVdp2* vdp2, CSh2* accessor, uint32_t offset, AccessSize size) {
    if (vdp2->m_bLog) {
        LogPrintf("VDP2 : Read access Registers %5X.%c (PC=%8X)\n", offset, SizeLetter(size),
                  AccessorPc(accessor));
    }
    // For example, offset 0x10 returns index 8 (CYCA0L). Offsets 0x11F (odd) and 0x120 (past the
    // window) both read as all ones.
    if ((offset & 1) || offset > kRegisterWindowEnd) return 0xFFFFFFFFu;
    return vdp2->m_awRegs[offset / 2];
}

void vdp2_write_register(CVdp2* vdp2, CSh2* accessor, uint32_t offset, uint32_t value,
                         AccessSize size) {
    if (vdp2->m_bLog) {
        LogPrintf("VDP2 : Write Registers %5X.%c (%X) (PC=%8X)\n", offset, SizeLetter(size),
                  value, AccessorPc(accessor));
    }
    // The flag is set before the range check, so even a rejected write marks the registers changed
    // until the display clears the flag.
    vdp2->m_bRegChanged = 1;
    if ((offset & 1) || offset > kRegisterWindowEnd) return;
    // `CramMode` and `LoadTvmd` read these two registers from other threads, so both are written
    // with atomic stores.
    if (offset / 2 == VDP2_TVMD) {
        vdp2->StoreTvmd(uint16_t(value));
    } else if (offset / 2 == VDP2_RAMCTL) {
        std::atomic_ref<uint16_t>(vdp2->m_awRegs[VDP2_RAMCTL])
            .store(uint16_t(value), std::memory_order_relaxed);
    } else {
        vdp2->m_awRegs[offset / 2] = uint16_t(value);
    }
}

uint32_t vdp2_read_vram(CVdp2* vdp2, CSh2*, uint32_t offset, AccessSize size) {
    return ReadBlock(*vdp2->m_pVram, offset, size);
}

uint32_t vdp2_read_cram(CVdp2* vdp2, CSh2*, uint32_t offset, AccessSize size) {
    return ReadBlock(*vdp2->m_pCram, offset, size);
}

void vdp2_write_cram(CVdp2* vdp2, CSh2*, uint32_t offset, uint32_t value, AccessSize size) {
    // For example, in mode 0 a word written at 0x10 is also stored at 0x810. The mirror copy is
    // written first and the primary copy second.
    vdp2->m_bCramChanged = 1;
    // Mode 0 keeps the second half of colour RAM a copy of the first.
    if (vdp2->CramMode() == 0) {
        WriteBlock(*vdp2->m_pCram, offset + CVdp2::kCramMirror, value, size);
    }
    WriteBlock(*vdp2->m_pCram, offset, value, size);
}

// ---- Fetchers ----

namespace {
// Copies bytes [offset, offset + n) of VRAM into dst; what lies beyond VRAM reads as 0.
void CopyVram(const CVdp2* vdp2, uint32_t offset, uint8_t* dst, uint32_t n) {
    const CRamBlock& vram = *vdp2->m_pVram;
    // Example: with `m_nSize` 0x3FFFF9, offset 0x3FFFF8 and n 2 give avail 1, so one byte is
    // copied and one is zeroed. An offset at or past the size copies nothing.
    uint32_t avail = offset < vram.m_nSize ? vram.m_nSize - offset : 0;
    if (avail > n) avail = n;
    if (avail) std::memcpy(dst, vram.m_pData + offset, avail);
    if (avail < n) std::memset(dst + avail, 0, n - avail);
}

// A pointer to n bytes of VRAM at offset, or to a zero-filled copy when they leave VRAM.
const uint8_t* VramSpan(const CVdp2* vdp2, uint32_t offset, uint32_t n, uint8_t* scratch) {
    const CRamBlock& vram = *vdp2->m_pVram;
    // The check compares n with the remaining size rather than adding offset + n, so an offset
    // near the top of the range cannot overflow the sum.
    if (offset < vram.m_nSize && n <= vram.m_nSize - offset) return vram.m_pData + offset;
    CopyVram(vdp2, offset, scratch, n);
    return scratch;
}

// Capping the count at 256 keeps each decoder's 256-byte scratch buffer large enough for any
// request.
int ClampPixels(int pixelCount) { return pixelCount < 0 ? 0 : pixelCount > 256 ? 256 : pixelCount; }
}  // namespace

void vdp2_read_vram_words(const CVdp2* vdp2, uint32_t offset, uint16_t* out, int count) {
    if (count <= 0) return;
    uint8_t scratch[2];
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = VramSpan(vdp2, offset + uint32_t(i) * 2, 2, scratch);
        out[i] = uint16_t((p[0] << 8) | p[1]);
    }
}

void vdp2_read_vram_longs(const CVdp2* vdp2, uint32_t offset, uint32_t* out, int count) {
    if (count <= 0) return;
    uint8_t scratch[4];
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = VramSpan(vdp2, offset + uint32_t(i) * 4, 4, scratch);
        out[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
}

uint32_t vdp2_cram_word(const CVdp2* vdp2, uint32_t entry) {
    const CRamBlock& cram = *vdp2->m_pCram;
    const uint32_t off = entry * 2;
    // The `entry` limit keeps `entry * 2` from wrapping past the size check. For example, entry
    // 0x800 gives offset 0x1000, and 0x1002 exceeds 0x1001, so the read falls through to
    // `ReadBlock`.
    if (entry < 0x80000000u && off + 2 <= cram.m_nSize)
        return (uint32_t(cram.m_pData[off]) << 8) | cram.m_pData[off + 1];
    return ReadBlock(cram, off, ACCESS_WORD);  // logs the stray fetch, yields 0
}

uint32_t vdp2_cram_long(const CVdp2* vdp2, uint32_t entry) {
    const CRamBlock& cram = *vdp2->m_pCram;
    const uint32_t off = entry * 4;
    // Here the limit is 0x40000000, because this form multiplies the entry by 4.
    if (entry < 0x40000000u && off + 4 <= cram.m_nSize) return LoadBE(cram.m_pData + off, ACCESS_LONG);
    return ReadBlock(cram, off, ACCESS_LONG);
}

// ---- Character decoders ----

namespace {
// `Fetch` picks either 16-bit or 32-bit colour entries, so both public two-word forms share this
// decoding.
template <uint32_t (*Fetch)(const CVdp2*, uint32_t)>
void Decode2Word(const CVdp2* vdp2, int cramOffset, bool transparent, int colourCount,
                 uint32_t name, uint32_t* out, int pixelCount) {
    pixelCount = ClampPixels(pixelCount);
    // The low 15 bits of the name give the character, 32 bytes apart. For example, name 3 starts
    // at byte 0x60.
    const uint32_t charAddr = (name & 0x7FFF) * 32;
    const uint32_t palette = (name >> 16) & 0x7F;
    // The low three bits of `cramOffset` select a bank of 256 colour entries.
    const uint32_t bankOffset = uint32_t(cramOffset & 7) * 256;
    uint8_t scratch[256];
    // Any colour count code other than 0 or 1 writes nothing to `out`.
    if (colourCount == 1) {
        const uint8_t* data = VramSpan(vdp2, charAddr, uint32_t(pixelCount), scratch);
        // Only palette bits 4-6 count in 256-colour mode. For example, palette 0x35 gives base
        // 0x300 plus the bank offset.
        const uint32_t base = ((palette & 0x70) << 4) + bankOffset;
        for (int i = 0; i < pixelCount; ++i) {
            const uint32_t code = data[i];
            // With `transparent` set, code 0 becomes `kVdp2Transparent` without any colour RAM
            // fetch.
            out[i] = (transparent && code == 0) ? kVdp2Transparent : Fetch(vdp2, base + code);
        }
    } else if (colourCount == 0) {
        // Four bits a pixel, high nibble first: 32 bytes for each 8 x 8 cell.
        const uint32_t bytes = uint32_t(pixelCount + 1) / 2;
        // For example, 64 pixels need 32 bytes, and an odd count rounds up.
        const uint8_t* data = VramSpan(vdp2, charAddr, bytes, scratch);
        // Each palette holds 16 entries. For example, palette 0x35 gives base 0x350.
        const uint32_t base = (palette << 4) + bankOffset;
        for (int i = 0; i < pixelCount; ++i) {
            // Even pixels take the high nibble and odd pixels the low nibble.
            const uint32_t code = (i & 1) ? (data[i >> 1] & 0x0F) : (data[i >> 1] >> 4);
            out[i] = (transparent && code == 0) ? kVdp2Transparent : Fetch(vdp2, base + code);
        }
    }
}
}  // namespace

void vdp2_decode_cell_2word(const CVdp2* vdp2, int cramOffset, bool transparent, int colourCount,
                            uint32_t name, uint32_t* out, int pixelCount) {
    Decode2Word<vdp2_cram_word>(vdp2, cramOffset, transparent, colourCount, name, out,
                                pixelCount);
}

void vdp2_decode_cell_2word_long(const CVdp2* vdp2, int cramOffset, bool transparent,
                                 int colourCount, uint32_t name, uint32_t* out, int pixelCount) {
    Decode2Word<vdp2_cram_long>(vdp2, cramOffset, transparent, colourCount, name, out,
                                pixelCount);
}

void vdp2_decode_cell_1word(const CVdp2* vdp2, int /*cramOffset*/, uint16_t control,
                            int colourCount, uint16_t name, uint32_t* out, int pixelCount) {
    // If control bit 14 is set or the mode is 16 colours, this returns without touching `out`.
    if ((control & 0x4000) || colourCount == 0) return;
    pixelCount = ClampPixels(pixelCount);
    // The character number takes the supplement bits of the control word; 8 x 8 and 16 x 16
    // characters form it the same way.
    const uint32_t number =
        (((uint32_t(control & 0x0C) << 8) | (name & 0x3FFu)) << 2) | (control & 0x03u);
    // Name bits 12-14 select a bank of 256 entries. For example, name 0x3005 gives bank 0x300.
    const uint32_t bank = uint32_t((name >> 12) & 7) << 8;
    uint8_t scratch[256];
    // Example: control 0x0D and name 0x005 give number 0x3015, which reads from VRAM address
    // 0x602A0.
    const uint8_t* data = VramSpan(vdp2, number * 32, uint32_t(pixelCount), scratch);
    // Each byte is used as an entry within the bank. There is no transparency test here, so code 0
    // also fetches a colour.
    for (int i = 0; i < pixelCount; ++i) out[i] = vdp2_cram_word(vdp2, bank | data[i]);
}
