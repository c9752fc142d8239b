// The layer renderer base: texture creation, the per-frame cell and bitmap fills, cell
// placement, colour offset and the layer quad.
#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "vdp2/nbg.h"
#include "vdp2/vdp2.h"

namespace {
// Texture size before device limits: CreateTexture may enlarge each side when the device wants
// powers of two, and when it allows only square textures both sides become the larger one.
constexpr int kBaseTextureWidth = 320;
constexpr int kBaseTextureHeight = 224;
constexpr int kLastCellRow = 248;  // rows below this one are never written by a cell

}  // namespace

// NBG0's fields in the register file.
const CNbg0::ScreenRegs CNbg0::kNbg0Regs = {
    .priorityReg = VDP2_PRINA, .priorityShift = 0,
    .bit = 0,
    .ratioReg = VDP2_CCRNA, .ratioShift = 0,
    .scrollXReg = VDP2_SCXIN0, .scrollXFracReg = -1,
    .scrollYReg = VDP2_SCYIN0, .scrollYFracReg = -1,
    .bitmapBit = 1,
    .charSizeReg = VDP2_CHCTLA, .charSizeBit = 0,
    .plszShift = 0,
    .craofReg = VDP2_CRAOFA, .craofShift = 0,
    .pncnReg = VDP2_PNCN0,
    .mpofShift = 0,
    .planeAReg = VDP2_MPABN0,
    .colourReg = VDP2_CHCTLA, .colourShift = 4, .colourMask = 7,
};

CNbg0::CNbg0(Variant variant) : m_variant(variant) {}

CNbg0::~CNbg0() { ReleaseTexture(); }

// Reads the live register array through m_pVdp2, which stays null until CreateTexture succeeds, so
// callers must have a texture first or test m_pVdp2 themselves.
uint16_t CNbg0::Reg(int index) const { return m_pVdp2->m_awRegs[index]; }

// ---- Device objects ----

int CNbg0::CreateTexture(CVdp2* vdp2, d3d::CDevice* device) {
    // Dropping any earlier texture first means a failed call leaves no texture and a null device,
    // which DrawTexture and UpdateScreen treat as nothing to draw.
    ReleaseTexture();
    if (!vdp2 || !device) return 0;
    d3d::Caps caps;
    if (device->GetCaps(&caps) != d3d::kOk) return 0;

    int width = kBaseTextureWidth;
    int height = kBaseTextureHeight;
    if (caps.pow2) {
        width = d3d::PowerOfTwoAtLeast(width);
        height = d3d::PowerOfTwoAtLeast(height);
    }
    if (caps.squareOnly) width = height = std::max(width, height);

    d3d::PixelFormat format;
    bool found = false;
    // Enumeration stops at the first format the callback accepts, so the device's listing order
    // decides the format when several plain 16-bit RGB formats exist.
    device->EnumTextureFormats(
        [&](const d3d::PixelFormat& f) { return TextureFormatCallback(f, &format, &found); });
    if (!found) return 0;
    // The channel packing comes from the chosen format and drives every texel built later by
    // PackTexel, KeyTexel and PrepareTexels.
    m_packing = d3d::ChannelPacking::Of(format);

    d3d::TexturePtr texture;
    if (device->CreateTexture(width, height, format, &texture) != d3d::kOk || !texture) return 0;
    m_pTexture = texture;
    m_nTextureWidth = width;
    m_nTextureHeight = height;
    // The VDP2 and the device are stored only after every step above has succeeded.
    m_pVdp2 = vdp2;
    m_pDevice = device;
    // Pure blue, the same colour KeyTexel packs, serves as the key, so texels written as
    // m_nKeyTexel are the layer's see-through pixels.
    m_pTexture->SetColorKeyColor(0, 0, 0xFF);
    // A new texture starts black, so a draw before the first update shows no leftover memory.
    ClearTexture();
    return 1;
}

bool CNbg0::TextureFormatCallback(const d3d::PixelFormat& format, d3d::PixelFormat* chosen,
                                  bool* found) {
    // Returning true continues the enumeration; returning false stops it once a plain 16-bit RGB
    // format has been stored.
    if (!d3d::IsPlainRgb16(format)) return true;
    *chosen = format;
    *found = true;
    return false;
}

// Only the texture and the device are dropped; m_pVdp2 keeps pointing at the chip.
void CNbg0::ReleaseTexture() {
    m_pTexture.reset();
    m_pDevice = nullptr;
}

void CNbg0::ClearTexture() {
    if (m_pTexture) m_pTexture->FillColor(0, 0, 0);
}

// ---- Texels ----

uint16_t CNbg0::PackTexel(uint8_t r, uint8_t g, uint8_t b) const {
    return m_packing.Pack(r, g, b);
}

uint16_t CNbg0::KeyTexel() const { return m_packing.Blue(0xFF); }

// The layer's bit in CLOFEN turns the offset on; when V03() holds, a layer whose CLOFSL bit picks
// offset B gets no offset at all.
bool CNbg0::OffsetActive() const {
    const int k = m_nLayerIndex;
    if (!((Reg(VDP2_CLOFEN) >> k) & 1)) return false;
    return !(V03() && ((Reg(VDP2_CLOFSL) >> k) & 1));
}

// Each of the three registers from the chosen base adjusts one channel: with bit 8 clear its low
// byte is added and clamped at 255, e.g. o = 0x020 and c = 250 give 255; with bit 8 set 255 minus
// the low byte is subtracted and floored at 0, e.g. o = 0x1F0 and c = 100 give d = 15 and 85.
void CNbg0::ApplyColorOffset(uint8_t& red, uint8_t& green, uint8_t& blue) const {
    if (!m_pVdp2 || !OffsetActive()) return;
    const bool useB = (Reg(VDP2_CLOFSL) >> m_nLayerIndex) & 1;
    const int base = useB ? VDP2_COBR : VDP2_COAR;
    uint8_t* channels[3] = {&red, &green, &blue};
    for (int i = 0; i < 3; ++i) {
        const uint16_t o = Reg(base + i);
        const int c = *channels[i];
        if (!(o & 0x100)) {
            *channels[i] = uint8_t(std::min(255, c + (o & 0xFF)));
        } else {
            const int d = 255 - (o & 0xFF);
            *channels[i] = uint8_t(c > d ? c - d : 0);
        }
    }
}

// Builds this frame's channel tables: 8-bit channel -> its texel bits after the colour offset.
void CNbg0::PrepareTexels() {
    // The CRAM mode is cached so TexelOf knows whether pixels carry 8 or 5 bits per channel.
    m_nCramMode = m_pVdp2->CramMode();
    // Sizes stay at 256 after the first frame, so later calls rebuild the tables without
    // reallocating.
    m_redTexel.resize(256);
    m_greenTexel.resize(256);
    m_blueTexel.resize(256);
    for (size_t c = 0; c < 256; ++c) {
        // All three channels get the same level because each table is indexed by one channel on
        // its own; the colour offset is paid here once per level, not once per pixel.
        uint8_t r = uint8_t(c), g = uint8_t(c), b = uint8_t(c);
        ApplyColorOffset(r, g, b);
        m_redTexel[c] = m_packing.Red(r);
        m_greenTexel[c] = m_packing.Green(g);
        m_blueTexel[c] = m_packing.Blue(b);
    }
    // The key texel skips the colour offset so transparent pixels always match the texture's
    // colour key.
    m_nKeyTexel = KeyTexel();
}

// Needs PrepareTexels to have run this frame; the transparent marker maps straight to the key
// texel.
inline uint16_t CNbg0::TexelOf(uint32_t pixel) const {
    if (pixel == kVdp2Transparent) return m_nKeyTexel;
    // Mode 2 pixels hold 8-bit red, green and blue in bits 0-7, 8-15 and 16-23.
    if (m_nCramMode == 2) {
        return m_redTexel[pixel & 0xFF] | m_greenTexel[(pixel >> 8) & 0xFF] |
               m_blueTexel[(pixel >> 16) & 0xFF];
    }
    // Other modes hold three 5-bit channels; shifting each left by 3 reaches the 8-bit table, so
    // 0x7FFF reads entry 248 of each table.
    return m_redTexel[(pixel & 0x1F) << 3] | m_greenTexel[((pixel >> 5) & 0x1F) << 3] |
           m_blueTexel[((pixel >> 10) & 0x1F) << 3];
}

// ---- Cell placement ----

namespace {
constexpr int kCramEntries = 0x800;  // whole 16-bit entries in colour RAM

// One 8 x 8 block of a character placed with flips; row(first, out, dir) writes the 8 texels
// of the row that starts at character pixel first to out[0], out[dir], ... out[7 * dir].
template <int kFlips, typename RowFn>
inline void PutBlock(uint16_t* bits, int texW, int x, int y, int first, const RowFn& row) {
    // A vertical flip starts at the block's bottom row and walks up one texture row per character
    // row.
    const ptrdiff_t step = (kFlips & 2) ? -ptrdiff_t(texW) : ptrdiff_t(texW);
    uint16_t* dst = bits + size_t((kFlips & 2) ? y + 7 : y) * size_t(texW) + x;
    // Straight into the texture, mirrored by writing backwards.
    for (int i = 0; i < 8; ++i, dst += step) {
        // Character row i starts at first + i * 8 because each 8 x 8 block is stored as 64
        // consecutive pixels; a horizontal flip writes that row from dst + 7 leftwards.
        if (kFlips & 1) row(first + i * 8, dst + 7, -1);
        else row(first + i * 8, dst, 1);
    }
}

// A 16 x 16 character is four 64-pixel blocks in the order top-left, top-right, bottom-left,
// bottom-right; flips swap the blocks' places and PutBlock mirrors each one inside.
template <int kFlips, typename RowFn>
inline void PutCellFlipped(uint16_t* bits, int texW, int x, int y, int cellSize,
                           const RowFn& row) {
    if (cellSize == 8) {
        PutBlock<kFlips>(bits, texW, x, y, 0, row);
        return;
    }
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            // With kFlips = 1, block b = 0 lands at x + 8 and block b = 1 at x.
            const int bx = x + 8 * ((kFlips & 1) ? 1 - b : b);
            const int by = y + 8 * ((kFlips & 2) ? 1 - a : a);
            PutBlock<kFlips>(bits, texW, bx, by, (a * 2 + b) * 64, row);
        }
    }
}

// Flips vary cell by cell: one choice per cell, none per row.
template <typename RowFn>
inline void PutCell(uint16_t* bits, int texW, int x, int y, int flips, int cellSize,
                    const RowFn& row) {
    // Turning the runtime flip bits into a template argument keeps flip tests out of the per-pixel
    // loops.
    switch (flips & 3) {
        case 0: PutCellFlipped<0>(bits, texW, x, y, cellSize, row); break;
        case 1: PutCellFlipped<1>(bits, texW, x, y, cellSize, row); break;
        case 2: PutCellFlipped<2>(bits, texW, x, y, cellSize, row); break;
        default: PutCellFlipped<3>(bits, texW, x, y, cellSize, row); break;
    }
}
}  // namespace

// Writes a cell straight into the locked texture without clipping, so the caller must pass a cell
// lying wholly inside it; it returns false, writing nothing, when the character data or palette
// would fall outside VRAM or CRAM, and DrawPage then uses the decoder path.
bool CNbg0::DirectCell(uint16_t* bits, bool oneWord, uint16_t control, int colourCount,
                       uint32_t name, int x, int y, int cellSize) {
    const CRamBlock& vram = *m_pVdp2->m_pVram;
    const int pixelCount = cellSize * cellSize;
    const uint16_t* lut = m_entryTexel.data();
    const int texW = m_nTextureWidth;
    if (oneWord) {
        if ((control & 0x4000) || colourCount == 0) {
            // The decoder writes nothing: every cell shows the untouched pixel buffer.
            const uint16_t texel = TexelOf(m_pixels[0]);
            PutCell(bits, texW, x, y, 0, cellSize, [&](int, uint16_t* out, int dir) {
                for (int j = 0; j < 8; ++j) out[j * dir] = texel;
            });
            return true;
        }
        // Control bits 2-3 sit above the 10-bit name and control bits 0-1 below it after a shift
        // of 2: control 0x0005 with name 0x012 gives 0x412, then 0x1049, and byte address 0x1049 *
        // 32 = 0x20920.
        const uint32_t number =
            (((uint32_t(control & 0x0C) << 8) | (name & 0x3FFu)) << 2) | (control & 0x03u);
        const uint32_t addr = number * 32;
        // Here each pixel is one byte, so the cell needs pixelCount bytes of VRAM.
        if (addr + uint32_t(pixelCount) > vram.m_nSize) return false;
        const uint8_t* data = vram.m_pData + addr;
        // Name bits 12-14 pick one 256-entry slice of the CRAM texel table; this path has no
        // transparent test.
        const uint16_t* bank = lut + (((name >> 12) & 7) << 8);
        PutCell(bits, texW, x, y, (name >> 10) & 3, cellSize, [&](int first, uint16_t* out, int dir) {
            const uint8_t* d = data + first;
            for (int j = 0; j < 8; ++j) out[j * dir] = bank[d[j]];
        });
        return true;
    }
    // Two-word names: bits 0-14 the character in 32-byte units, bits 16-22 the palette, bits 30-31
    // the flips.
    const uint32_t addr = (name & 0x7FFF) * 32;
    const uint32_t palette = (name >> 16) & 0x7F;
    const uint32_t bankOffset = uint32_t(m_nCramOffset & 7) * 256;
    const int flips = int(name >> 30) & 3;
    const uint16_t key = m_nKeyTexel;
    const bool transparent = m_bTransparent;
    if (colourCount == 1) {
        // Only palette bits 4-6 count here, each step 256 entries: palette 0x35 gives 0x300 plus
        // the CRAM offset bank.
        const uint32_t base = ((palette & 0x70) << 4) + bankOffset;
        // The last entry of the 256-colour bank must stay below 0x800, so base can be at most
        // 0x700.
        if (base + 0xFF >= uint32_t(kCramEntries)) return false;
        if (addr + uint32_t(pixelCount) > vram.m_nSize) return false;
        const uint8_t* data = vram.m_pData + addr;
        const uint16_t* colours = lut + base;
        if (transparent) {
            PutCell(bits, texW, x, y, flips, cellSize, [&](int first, uint16_t* out, int dir) {
                const uint8_t* d = data + first;
                // Index 0 becomes the key only when the screen's transparency is on.
                for (int j = 0; j < 8; ++j) out[j * dir] = d[j] ? colours[d[j]] : key;
            });
        } else {
            PutCell(bits, texW, x, y, flips, cellSize, [&](int first, uint16_t* out, int dir) {
                const uint8_t* d = data + first;
                for (int j = 0; j < 8; ++j) out[j * dir] = colours[d[j]];
            });
        }
        return true;
    }
    if (colourCount == 0) {
        // Sixteen entries per palette number: palette 3 with CRAM offset 1 gives base 48 + 256 =
        // 304.
        const uint32_t base = (palette << 4) + bankOffset;
        if (base + 0xF >= uint32_t(kCramEntries)) return false;
        // Two pixels per byte, so the cell needs half as many bytes as pixels.
        if (addr + uint32_t(pixelCount / 2) > vram.m_nSize) return false;
        const uint8_t* data = vram.m_pData + addr;
        uint16_t colours[16];
        // A local copy lets entry 0 turn into the key without altering the shared per-frame table.
        std::memcpy(colours, lut + base, sizeof colours);
        if (transparent) colours[0] = key;
        PutCell(bits, texW, x, y, flips, cellSize, [&](int first, uint16_t* out, int dir) {
            // first / 2 turns a pixel index into a byte index; the high nibble is the left pixel
            // of each pair.
            const uint8_t* d = data + first / 2;
            for (int k = 0; k < 4; ++k) {
                out[2 * k * dir] = colours[d[k] >> 4];
                out[(2 * k + 1) * dir] = colours[d[k] & 0x0F];
            }
        });
        return true;
    }
    // Other colour counts: the decoder writes nothing, as above.
    const uint16_t texel = TexelOf(m_pixels[0]);
    PutCell(bits, texW, x, y, 0, cellSize, [&](int, uint16_t* out, int dir) {
        for (int j = 0; j < 8; ++j) out[j * dir] = texel;
    });
    return true;
}

void CNbg0::BlitCell8(uint16_t* bits, const uint32_t* pixels, int x, int y, int flips) {
    // Mode 3 leaves the cell's texels as they were.
    if (m_nCramMode == 3) return;
    const int texW = m_nTextureWidth;
    const int texH = m_nTextureHeight;
    const bool hflip = flips & 1;
    const bool vflip = flips & 2;
    // Fast path when all 64 texels fit in the texture and the bottom row is at or above
    // kLastCellRow.
    if (x >= 0 && x + 7 < texW && y >= 0 && y + 7 <= kLastCellRow && y + 7 < texH) {
        for (int i = 0; i < 8; ++i) {
            uint16_t* dst = bits + size_t(vflip ? y + 7 - i : y + i) * size_t(texW) + size_t(x);
            const uint32_t* src = pixels + i * 8;
            if (hflip) {
                for (int j = 0; j < 8; ++j) dst[7 - j] = TexelOf(src[j]);
            } else {
                for (int j = 0; j < 8; ++j) dst[j] = TexelOf(src[j]);
            }
        }
        return;
    }
    // A cell at the texture's edge: step by step, with the stops of the full walk.
    for (int i = 0; i < 8; ++i) {
        const int row = vflip ? y + 7 - i : y + i;
        for (int j = 0; j < 8; ++j) {
            const int col = hflip ? x + 7 - j : x + j;
            // Pixels one row or column past the texture, or left of or above it, are skipped;
            // anything further past, or below kLastCellRow, ends the whole cell, and since the
            // walk follows flip order the flips decide what was written before that stop.
            if (row < 0 || col < 0 || row == texH || col == texW) continue;
            if (row > kLastCellRow || row > texH || col > texW) return;
            bits[size_t(row) * size_t(texW) + size_t(col)] = TexelOf(pixels[i * 8 + j]);
        }
    }
}

void CNbg0::BlitCell16(uint16_t* bits, const uint32_t* pixels, int x, int y, int flips) {
    const bool hflip = flips & 1;
    const bool vflip = flips & 2;
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            // Same block order and swaps as PutCellFlipped; each block also gets the flips so
            // BlitCell8 mirrors it inside.
            const int bx = x + 8 * (hflip ? 1 - b : b);
            const int by = y + 8 * (vflip ? 1 - a : a);
            BlitCell8(bits, pixels + (a * 2 + b) * 64, bx, by, flips);
        }
    }
}

// ---- Geometry ----

void CNbg0::PlaneSizeFromField(int field) {
    // Width and height from a two-bit field.
    switch (field & 3) {
        case 0: m_nPlaneWidth = 1, m_nPlaneHeight = 1; break;
        case 1: m_nPlaneWidth = 2, m_nPlaneHeight = 1; break;
        case 3: m_nPlaneWidth = 2, m_nPlaneHeight = 2; break;
        default: break;  // 2 leaves the plane size as it was
    }
}

void CNbg0::ScreenGeometry(const ScreenRegs& regs) {
    // The character-size bit selects 16 x 16 cells when set, otherwise 8 x 8.
    m_nCellWidth = m_nCellHeight = ((Reg(regs.charSizeReg) >> regs.charSizeBit) & 1) ? 16 : 8;
    PlaneSizeFromField(Reg(VDP2_PLSZ) >> regs.plszShift);
    // The map is always 2 x 2 and the cell scroll takes only the integer scroll register.
    m_nMapWidth = m_nMapHeight = 2;
    m_nCellScrollX = Reg(regs.scrollXReg);
    m_nCellScrollY = Reg(regs.scrollYReg);
}

void CNbg0::CalcGeometry() { ScreenGeometry(kNbg0Regs); }

void CNbg0::CalcPlaneUnit(uint32_t* unit, uint32_t* mask) const {
    // RBG0 reads PNCR; the other layers read PNCN0 plus their layer index, with bit 15 selecting
    // one-word names; with no VDP2 this counts as two-word.
    const bool oneWord = m_pVdp2 && (Reg(m_nLayerIndex == LAYER_RBG0
                                             ? VDP2_PNCR
                                             : VDP2_PNCN0 + m_nLayerIndex) & 0x8000);
    const bool big = m_nCellWidth == 16;
    *unit = 0;
    *mask = 0;
    int size = -1;
    if (m_nPlaneWidth == 1 && m_nPlaneHeight == 1) size = 0;
    if (m_nPlaneWidth == 2 && m_nPlaneHeight == 1) size = 1;
    if (m_nPlaneWidth == 2 && m_nPlaneHeight == 2) size = 2;
    // A plane size other than the three listed leaves unit and mask at 0, so the plane address
    // works out to 0.
    if (size < 0) return;
    static const uint32_t kUnits[3][4] = {{0x2000, 0x800, 0x4000, 0x1000},
                                          {0x4000, 0x1000, 0x4000, 0x1000},
                                          {0x8000, 0x2000, 0x10000, 0x4000}};
    // Table columns: one-word 8 x 8, one-word 16 x 16, two-word 8 x 8, two-word 16 x 16; e.g. a 1
    // x 1 plane with two-word 8 x 8 cells gives unit 0x4000 and mask 0x3F.
    const int column = (oneWord ? 0 : 2) + (big ? 1 : 0);
    *unit = kUnits[size][column];
    *mask = oneWord ? (big ? 0x1FF : 0x7F) : (big ? 0x1FF : 0x3F);
}

// ---- Bank lookup (earlier program) ----

int32_t CNbg0::SearchBank(int code) const {
    // Eight cycle-pattern registers of four 4-bit fields each, two registers per 0x20000-byte
    // bank; the first match wins, so a code first found in register 5 gives 0x40000, and -1 means
    // no field holds the code.
    for (int i = 0; i < 8; ++i) {
        const uint16_t pattern = Reg(VDP2_CYCA0L + i);
        for (int field = 0; field < 4; ++field) {
            if (((pattern >> (field * 4)) & 0xF) == code) return (i / 2) * 0x20000;
        }
    }
    return -1;
}

void CNbg0::FindVramBanks() {
    // A code missing from every register leaves the earlier bank value in place.
    const int32_t names = SearchBank(0);
    const int32_t chars = SearchBank(4);
    if (names >= 0) m_nPatternBank = names;
    if (chars >= 0) m_nCharBank = chars;
}

// ---- Per-frame update ----

int CNbg0::UpdateTexture() { return UpdateScreen(kNbg0Regs, 0); }

// Always returns 0; the frame's work is the texture it fills and the display, transparency,
// colour-calculation and priority state it leaves for DrawTexture.
int CNbg0::UpdateScreen(const ScreenRegs& regs, int v03Steps) {
    if (!m_pTexture || !m_pVdp2) return 0;
    const uint8_t priority = uint8_t((Reg(regs.priorityReg) >> regs.priorityShift) & 7);
    // Without V03() a priority of 0 hides the screen at once; with it the priority is only stored
    // once the bank lookup has passed.
    if (!V03()) {
        m_nPriority = priority;
        if (priority == 0) return 0;
    }
    const uint16_t bgon = Reg(VDP2_BGON);
    if (!((bgon >> regs.bit) & 1)) {
        m_bDisplayed = 0;
        return 0;
    }
    m_bDisplayed = 1;
    // The screen's BGON bit turns display on and the bit 8 places higher turns transparency off,
    // e.g. bits 1 and 9 for NBG1.
    m_bTransparent = !((bgon >> (regs.bit + 8)) & 1);
    if ((Reg(VDP2_CCCTL) >> regs.bit) & 1) {
        m_bColorCalc = 1;
        // The 5-bit ratio is later placed in the quad's alpha by DrawTexture.
        m_nColorRatio = uint8_t((Reg(regs.ratioReg) >> regs.ratioShift) & 0x1F);
    } else {
        m_bColorCalc = 0;
        m_nColorRatio = 0;
    }
    CalcGeometry();
    if (V03()) {
        if (v03Steps & kV03BankLookup) {
            FindVramBanks();
            if (m_nPatternBank < 0 || m_nCharBank < 0) {
                m_bDisplayed = 0;  // no VRAM access for this screen: nothing this frame
                return 0;
            }
        }
        m_nPriority = priority;
    }
    // A fraction register of -1 in the table means the screen has none, so only the integer
    // register counts.
    m_nScrollX = Reg(regs.scrollXReg) + (regs.scrollXFracReg >= 0 ? Reg(regs.scrollXFracReg) >> 8 : 0);
    m_nScrollY = Reg(regs.scrollYReg) + (regs.scrollYFracReg >= 0 ? Reg(regs.scrollYFracReg) >> 8 : 0);
    // bitmapBit -1 marks a screen with no bitmap mode.
    if (regs.bitmapBit >= 0 && ((Reg(VDP2_CHCTLA) >> regs.bitmapBit) & 1)) return RenderBitmap();

    m_nCramOffset = (Reg(regs.craofReg) >> regs.craofShift) & 7;
    const uint16_t control = Reg(regs.pncnReg);
    const bool oneWord = control & 0x8000;
    uint32_t unit, mask;
    CalcPlaneUnit(&unit, &mask);
    const uint32_t mapOffset = (Reg(VDP2_MPOFN) >> regs.mpofShift) & 7;
    // The map offset sits above the 6-bit plane number before masking, so with mask 0x3F it drops
    // out: plane 0x03 with offset 1 gives 0x43, masked to 0x03, times 0x4000 is 0xC000, kept
    // within 20 bits.
    uint32_t planeA = ((((Reg(regs.planeAReg) & 0x3Fu) | (mapOffset << 6)) & mask) * unit) & 0xFFFFF;
    // The stored plane address is taken before any bank is added.
    m_anPlaneAddr[0] = int32_t(planeA);
    if (V03() && (v03Steps & kV03NameBank) && oneWord) planeA += uint32_t(m_nPatternBank);
    const int colourCount = (Reg(regs.colourReg) >> regs.colourShift) & regs.colourMask;
    // When V03() holds the page is drawn from cell (0, 0) with no cell scroll.
    DrawPage(planeA, oneWord, control, colourCount, false, V03() ? 0 : m_nCellScrollX,
             V03() ? 0 : m_nCellScrollY);
    return 0;
}

void CNbg0::DrawPage(uint32_t planeA, bool oneWord, uint16_t control, int colourCount,
                     bool longColours, int cellScrollX, int cellScrollY) {
    // Texel tables must be rebuilt before the CRAM table below, which is made of TexelOf results.
    PrepareTexels();
    // Room for one 16 x 16 cell; zeroing gives the untouched buffer DirectCell falls back to.
    m_pixels.assign(256, 0);
    uint16_t* bits = m_pTexture->Lock();
    // A failed lock leaves the texture unchanged and nothing to unlock.
    if (!bits) return;
    const int cw = m_nCellWidth == 16 ? 16 : 8;
    const int ch = cw;
    // A page row holds 64 cells of 8 pixels or 32 cells of 16, so each page is 512 pixels wide.
    const int n = 64 / (cw / 8);
    const int pixelCount = cw * ch;
    uint16_t words[64];
    uint32_t longs[64];
    uint32_t* px = m_pixels.data();
    const int texW = m_nTextureWidth;
    const int texH = m_nTextureHeight;
    // Straight to texels where the colour words are 16-bit: one table of this frame's texels.
    const bool direct = m_bDirectCells && !longColours && m_nCramMode <= 1;
    if (direct) {
        m_entryTexel.resize(kCramEntries);
        const uint8_t* cram = m_pVdp2->m_pCram->m_pData;
        // Each CRAM entry is two bytes, high byte first.
        for (size_t e = 0; e < kCramEntries; ++e)
            m_entryTexel[e] = TexelOf((uint32_t(cram[e * 2]) << 8) | cram[e * 2 + 1]);
    }
    const int lastInteriorX = texW - cw;
    // Interior means the whole cell fits: with a 256-row texture and 16-pixel cells, cells may
    // start at row 233 at most, so their last row is 248.
    const int lastInteriorY = std::min(kLastCellRow, texH - 1) - (ch - 1);
    for (int r = 0; r < n && m_nCramMode != 3; ++r) {
        const int y = r * ch - cellScrollY;
        // Rows that no cell step can write: wholly above the texture or past its last row.
        if (y + ch - 1 < 0) continue;
        // Rows only move down from here, so the first row past the limits ends the loop.
        if (y > kLastCellRow || y > texH) break;
        if (oneWord) {
            // Each row's names start n entries further on, two bytes each for one-word names, four
            // for two-word.
            vdp2_read_vram_words(m_pVdp2, planeA + uint32_t(r * n * 2), words, n);
        } else {
            vdp2_read_vram_longs(m_pVdp2, planeA + uint32_t(r * n * 4), longs, n);
        }
        if (direct && !oneWord) {
            // Characters lie anywhere in VRAM: ask for the row's character data early.
            const uint8_t* vram = m_pVdp2->m_pVram->m_pData;
            // Only a cache hint; nothing is read or checked here.
            for (int c = 0; c < n; ++c) __builtin_prefetch(vram + (longs[c] & 0x7FFF) * 32);
        }
        for (int c = 0; c < n; ++c) {
            const int x = c * cw - cellScrollX;
            // Cells wholly left of the texture or starting past its right edge are skipped; one
            // starting exactly at the edge is left to BlitCell8's clipping.
            if (x + cw - 1 < 0 || x > texW) continue;
            if (direct && x >= 0 && x <= lastInteriorX && y >= 0 && y <= lastInteriorY &&
                DirectCell(bits, oneWord, control, colourCount, oneWord ? words[c] : longs[c], x,
                           y, cw)) {
                continue;
            }
            int flips;
            if (oneWord) {
                // The decoders refill px for each cell, which BlitCell8 or BlitCell16 then copy
                // into the texture.
                vdp2_decode_cell_1word(m_pVdp2, m_nCramOffset, control, colourCount, words[c],
                                       px, pixelCount);
                flips = (words[c] >> 10) & 3;
            } else if (longColours) {
                vdp2_decode_cell_2word_long(m_pVdp2, m_nCramOffset, m_bTransparent, colourCount,
                                            longs[c], px, pixelCount);
                flips = int(longs[c] >> 30);  // the two flip bits
            } else {
                vdp2_decode_cell_2word(m_pVdp2, m_nCramOffset, m_bTransparent, colourCount,
                                       longs[c], px, pixelCount);
                flips = int(longs[c] >> 30);  // the two flip bits
            }
            if (cw == 16) {
                BlitCell16(bits, px, x, y, flips);
            } else {
                BlitCell8(bits, px, x, y, flips);
            }
        }
    }
    m_pTexture->Unlock();
}

// ---- Bitmap screens ----

int CNbg0::RenderBitmap() {
    // NBG0's bitmap: size code from CHCTLA bits 2-3, base from MPOFN bits 0-2 in 0x20000-byte
    // steps, palette from BMPNA bits 0-2.
    return RenderBitmapScreen((Reg(VDP2_CHCTLA) >> 2) & 3, (Reg(VDP2_MPOFN) & 7u) * 0x20000,
                              Reg(VDP2_BMPNA) & 7);
}

int CNbg0::RenderBitmapScreen(int sizeCode, uint32_t base, int palette) {
    // Size codes 0-3 give 512 x 256, 512 x 512, 1024 x 256 and 1024 x 512 pixels.
    static const int kWidths[4] = {512, 512, 1024, 1024};
    static const int kHeights[4] = {256, 512, 256, 512};
    const int bw = kWidths[sizeCode & 3];
    const int bh = kHeights[sizeCode & 3];
    m_anPlaneAddr[0] = int32_t(base);
    PrepareTexels();
    uint16_t* bits = m_pTexture->Lock();
    if (!bits) return 0;
    const int texW = m_nTextureWidth;
    const int texH = m_nTextureHeight;
    const int screenW = m_pVdp2->m_nScreenWidth;
    const int screenH = m_pVdp2->m_nScreenHeight;
    const CRamBlock& vram = *m_pVdp2->m_pVram;
    // Each palette number selects 256 CRAM entries.
    const uint32_t paletteBase = uint32_t(palette & 7) << 8;
    for (int y = 0; y < bh; ++y) {
        // The cell scroll clips instead of shifting: bitmap pixel (x, y) always lands on texel (x,
        // y), and pixels before the scroll are left as they were.
        if (y < m_nCellScrollY) continue;
        if (y > screenH) break;
        for (int x = 0; x < bw; ++x) {
            if (x < m_nCellScrollX) continue;
            if (x > screenW) break;
            if (x == texW || y == texH) continue;
            // Leaving both loops through done keeps the texture unlocked on every path after a
            // successful lock.
            if (x > texW || y > texH) goto done;
            const uint32_t at = base + uint32_t(y) * uint32_t(bw) + uint32_t(x);
            // One byte per pixel with a row stride of the bitmap width; bytes past VRAM read as 0.
            const uint32_t code = at < vram.m_nSize ? vram.m_pData[at] : 0;
            uint16_t texel;
            if (m_nCramMode == 3) {
                // Mode 3 logs once per pixel and writes nothing.
                LogPrintf("unknown color format");
                continue;
            }
            // Code 0 is transparent only while the screen's transparency is on.
            if (m_bTransparent && code == 0) {
                texel = m_nKeyTexel;
            } else if (m_nCramMode == 2) {
                texel = TexelOf(vdp2_cram_long(m_pVdp2, paletteBase | code));
            } else {
                texel = TexelOf(vdp2_cram_word(m_pVdp2, paletteBase | code) & 0xFFFF);
            }
            bits[size_t(y) * size_t(texW) + size_t(x)] = texel;
        }
    }
done:
    m_pTexture->Unlock();
    return 0;
}

// ---- Drawing ----

float CNbg0::TextureExtentU() const {
    // The fraction of the texture the screen covers, widened by the scroll when V03() holds: a
    // 320-pixel screen on a 512-texel texture gives 0.625.
    const int screen = m_pVdp2 ? m_pVdp2->m_nScreenWidth : 0;
    const int extra = V03() ? m_nScrollX : 0;
    return m_nTextureWidth ? float(screen + extra) / float(m_nTextureWidth) : 0.0f;
}

float CNbg0::TextureExtentV() const {
    const int screen = m_pVdp2 ? m_pVdp2->m_nScreenHeight : 0;
    const int extra = V03() ? m_nScrollY : 0;
    return m_nTextureHeight ? float(screen + extra) / float(m_nTextureHeight) : 0.0f;
}

void CNbg0::DrawTexture(d3d::CDevice* device) {
    // Nothing is drawn until UpdateScreen has marked the screen displayed and CreateTexture has
    // stored a device.
    if (!m_pTexture || !m_pDevice || !device || !m_bDisplayed) return;
    const float umax = TextureExtentU();
    const float vmax = TextureExtentV();
    // The 5-bit ratio fills the top five bits of the alpha byte with white RGB: ratio 31 gives
    // alpha 0xF8, ratio 0 gives 0.
    const uint32_t diffuse = (uint32_t(m_nColorRatio) << 27) | 0x00FFFFFFu;
    d3d::TLVertex v[4];
    // A screen-filling quad in fan order: top-left, top-right, bottom-right, bottom-left, already
    // transformed with rhw 1.
    const float xs[4] = {0, float(d3d::CDevice::kTargetWidth), float(d3d::CDevice::kTargetWidth), 0};
    const float ys[4] = {0, 0, float(d3d::CDevice::kTargetHeight), float(d3d::CDevice::kTargetHeight)};
    const float us[4] = {0, umax, umax, 0};
    const float vs[4] = {0, 0, vmax, vmax};
    for (int i = 0; i < 4; ++i) {
        v[i].sx = xs[i];
        v[i].sy = ys[i];
        v[i].sz = 0;
        v[i].rhw = 1;
        v[i].diffuse = diffuse;
        v[i].specular = 0;
        v[i].tu = us[i];
        v[i].tv = vs[i];
    }
    // Alpha comes from the diffuse colour alone, and the blend weights the layer by one minus
    // alpha: ratio 31 keeps about 3 percent of the layer and about 97 percent of what lies
    // beneath.
    if (m_bColorCalc) {
        device->SetTextureStageState(0, d3d::TextureStageState::AlphaArg1, d3d::kTaDiffuse);
        device->SetTextureStageState(0, d3d::TextureStageState::AlphaOp, d3d::kTopSelectArg1);
        device->SetRenderState(d3d::RenderState::SrcBlend, d3d::kBlendInvSrcAlpha);
        device->SetRenderState(d3d::RenderState::DestBlend, d3d::kBlendSrcAlpha);
        device->SetRenderState(d3d::RenderState::AlphaBlendEnable, 1);
    }
    device->SetTexture(0, m_pTexture);
    device->DrawPrimitive(d3d::PrimitiveType::TriangleFan, d3d::kFvfTLVertex, v, 4, d3d::kDpWait);
    // Blending is switched off and the texture unbound after every draw, so the next layer starts
    // without them.
    device->SetRenderState(d3d::RenderState::AlphaBlendEnable, 0);
    device->SetTexture(0, nullptr);
}
