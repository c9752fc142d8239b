#include <gtest/gtest.h>

#include "layer_fixture.h"

namespace {

constexpr uint32_t kRedWord = Rgb15(31, 0, 0);

// NBG0 on: priority 1, two-word 8 x 8 names, 256 colours, plane A at 0x4000 (its names 0:
// character 0 at VRAM 0).
void BasicNbg0(LayerBench& f) {
    f.Reg(0x0F8, 1);       // PRINA
    f.Reg(0x020, 0x0001);  // BGON
    f.Reg(0x028, 0x0010);  // CHCTLA: 256 colours
    f.Reg(0x040, 1);       // MPABN0
}

TEST(LayerTextureTest, CreationFollowsTheDeviceCaps) {
    struct Case {
        bool pow2, square;
        int width, height;
    } cases[] = {{true, false, 512, 256}, {true, true, 512, 512}, {false, false, 320, 224},
                 {false, true, 320, 320}};
    for (const Case& c : cases) {
        d3d::DeviceDesc desc;
        desc.caps.pow2 = c.pow2;
        desc.caps.squareOnly = c.square;
        d3d::CDevice device(desc);
        CVdp2 vdp2;
        CNbg0 layer;
        ASSERT_EQ(layer.CreateTexture(&vdp2, &device), 1);
        EXPECT_EQ(layer.m_nTextureWidth, c.width);
        EXPECT_EQ(layer.m_nTextureHeight, c.height);
        EXPECT_EQ(layer.m_pTexture->Width(), c.width);
        // The first 16-bit format without alpha: R5G6B5 (A1R5G5B5 comes first but has alpha).
        EXPECT_EQ(layer.m_pTexture->Format().greenMask, 0x07E0u);
        EXPECT_EQ(layer.m_packing.redShift, 11);
        EXPECT_EQ(layer.m_packing.greenLoss, 2);
        EXPECT_EQ(layer.m_pTexture->ColorKey(), 0x001F);  // pure blue
        EXPECT_EQ(layer.m_pTexture->Texel(c.width - 1, c.height - 1), 0);
    }
}

TEST(LayerTextureTest, FailuresLeaveTheLayerDetached) {
    CVdp2 vdp2;
    {
        d3d::DeviceDesc desc;
        desc.textureFormats = {d3d::FormatA1R5G5B5(), d3d::FormatA4R4G4B4()};
        d3d::CDevice device(desc);
        CNbg0 layer;
        EXPECT_EQ(layer.CreateTexture(&vdp2, &device), 0);
        EXPECT_FALSE(layer.HasTexture());
    }
    {
        d3d::CDevice device;
        device.SetCapsFail(true);
        CNbg1 layer;
        EXPECT_EQ(layer.CreateTexture(&vdp2, &device), 0);
    }
    {
        d3d::CDevice device;
        device.SetTextureCreationsLeft(0);
        CRbg0 layer;
        EXPECT_EQ(layer.CreateTexture(&vdp2, &device), 0);
        EXPECT_FALSE(layer.HasTexture());
    }
    // X1R5G5B5 is taken as well: shifts and losses come from its masks.
    d3d::DeviceDesc desc;
    desc.textureFormats = {d3d::FormatX1R5G5B5()};
    d3d::CDevice device(desc);
    CNbg2 layer;
    ASSERT_EQ(layer.CreateTexture(&vdp2, &device), 1);
    EXPECT_EQ(layer.m_packing.redShift, 10);
    EXPECT_EQ(layer.m_packing.greenLoss, 3);
    EXPECT_EQ(layer.m_pTexture->ColorKey(), 0x001F);
}

TEST(LayerTextureTest, DetachedLayersDoNothing) {
    LayerBench f;
    BasicNbg0(f);
    CNbg0& nbg0 = f.Layer(0);
    nbg0.ReleaseTexture();
    EXPECT_FALSE(nbg0.HasTexture());
    EXPECT_EQ(f.device.LiveTextures(), 4);
    EXPECT_EQ(nbg0.UpdateTexture(), 0);
    EXPECT_EQ(nbg0.Priority(), 0);  // not even the priority is read
    const int calls = f.device.DrawCalls();
    nbg0.m_bDisplayed = 1;
    nbg0.DrawTexture(&f.device);
    EXPECT_EQ(f.device.DrawCalls(), calls);
    // Created again, it works again.
    ASSERT_EQ(nbg0.CreateTexture(&f.Vdp2(), &f.device), 1);
    nbg0.UpdateTexture();
    EXPECT_EQ(nbg0.Priority(), 1);
}

TEST(LayerUpdateTest, PriorityZeroAndDisplayBit) {
    LayerBench f;
    f.Cram16(1, kRedWord);
    f.VramFill(0, 64, 1);  // character 0 all code 1; every name is 0
    BasicNbg0(f);
    f.Reg(0x0F8, 0);  // priority 0: not updated at all
    f.Update();
    EXPECT_EQ(f.Layer(0).m_bDisplayed, 0);
    EXPECT_EQ(f.Layer(0).m_pTexture->Texel(0, 0), 0);

    f.Reg(0x0F8, 1);
    f.Update();
    EXPECT_EQ(f.Layer(0).m_bDisplayed, 1);
    EXPECT_EQ(f.TexelRgb(0, 0, 0), 0xFF0000u);
    EXPECT_EQ(f.TexelRgb(0, 511, 248), 0xFF0000u);
    EXPECT_EQ(f.TexelRgb(0, 0, 249), 0u);  // rows past 248 are never written

    // BGON clear: not displayed, the texture keeps what it held.
    f.Cram16(1, Rgb15(0, 31, 0));
    f.Reg(0x020, 0);
    f.Update();
    EXPECT_EQ(f.Layer(0).m_bDisplayed, 0);
    EXPECT_EQ(f.TexelRgb(0, 0, 0), 0xFF0000u);
    // Priority 0 keeps the displayed flag as it was.
    f.Reg(0x020, 1);
    f.Update();
    f.Reg(0x0F8, 0);
    f.Update();
    EXPECT_EQ(f.Layer(0).m_bDisplayed, 1);
    EXPECT_EQ(f.Layer(0).Priority(), 0);
}

TEST(LayerUpdateTest, CellPlacementAtTheEdges) {
    LayerBench f;
    f.Reg(0x0F8, 1);
    f.Layer(0).PrepareTexels();
    uint16_t* bits = f.Layer(0).m_pTexture->Lock();
    ASSERT_NE(bits, nullptr);
    uint32_t pixels[64];
    for (int i = 0; i < 64; ++i) pixels[i] = uint32_t(i % 8 + 1);  // red 8..64 by column
    const int w = f.Layer(0).m_nTextureWidth;
    auto red = [&](int x, int y) { return bits[y * w + x] >> 11; };

    f.Layer(0).BlitCell8(bits, pixels, -3, 0, 0);  // columns 3 to 7 land on 0 to 4
    EXPECT_EQ(red(0, 0), 4 << 3 >> 3);
    EXPECT_EQ(red(4, 0), 8);
    EXPECT_EQ(red(5, 0), 0);

    f.Layer(0).BlitCell8(bits, pixels, 16, 0, 1);  // flipped: pixel 0 lands on column 23
    EXPECT_EQ(red(23, 0), 1);
    EXPECT_EQ(red(16, 0), 8);

    f.Layer(0).BlitCell8(bits, pixels, 32, 245, 0);  // rows 245 to 248 only
    EXPECT_EQ(red(32, 248), 1);
    EXPECT_EQ(red(32, 249), 0);
    f.Layer(0).BlitCell8(bits, pixels, 48, 245, 2);  // flipped: the first row is 252, ends
    EXPECT_EQ(red(48, 245), 0);

    // Key texel for the transparent mark; colour words keep their channels.
    pixels[0] = kVdp2Transparent;
    pixels[1] = Rgb15(0, 0, 31);  // packs to pure blue: the same texel as the key
    f.Layer(0).BlitCell8(bits, pixels, 64, 0, 0);
    EXPECT_EQ(bits[64], 0x001F);
    EXPECT_EQ(bits[65], 0x001F);
    f.Layer(0).m_pTexture->Unlock();
}

TEST(LayerUpdateTest, ColourRamModeThreeWritesNoCell) {
    LayerBench f;
    f.Cram16(1, kRedWord);
    f.VramFill(0, 64, 1);
    BasicNbg0(f);
    f.Reg(0x00E, 0x3000);
    f.Update();
    EXPECT_EQ(f.TexelRgb(0, 0, 0), 0u);
}

TEST(LayerUpdateTest, ColourOffsetAddsAndSubtracts) {
    LayerBench f;
    f.Reg(0x110, 0x0001);  // CLOFEN: NBG0
    f.Reg(0x114, 0x1F0);   // COAR: -15
    f.Reg(0x116, 0x010);   // COAG: +16
    uint8_t r = 100, g = 250, b = 7;
    f.Layer(0).ApplyColorOffset(r, g, b);
    EXPECT_EQ(r, 85);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 7);
    f.Reg(0x112, 0x0001);  // CLOFSL: offset B
    f.Reg(0x11A, 0x100);   // COBR: -255
    r = 100;
    f.Layer(0).ApplyColorOffset(r, g, b);
    EXPECT_EQ(r, 0);
    // Another layer's bit does nothing for NBG0.
    f.Reg(0x110, 0x0002);
    r = 100;
    f.Layer(0).ApplyColorOffset(r, g, b);
    EXPECT_EQ(r, 100);

    // The earlier program knows offset A only.
    LayerBench old(Variant::V03);
    old.Reg(0x110, 0x0001);
    old.Reg(0x112, 0x0001);
    old.Reg(0x11A, 0x010);
    r = 100;
    old.Layer(0).ApplyColorOffset(r, g, b);
    EXPECT_EQ(r, 100);
}

TEST(LayerUpdateTest, ScrollAndExtents) {
    LayerBench f;
    f.Reg(0x0F8, 0x0100);  // NBG1 priority 1
    f.Reg(0x020, 0x0002);
    f.Reg(0x080, 10);      // SCXIN1
    f.Reg(0x082, 0x8000);  // SCXDN1
    f.Reg(0x084, 3);
    f.Update();
    EXPECT_EQ(f.Layer(1).m_nScrollX, 138);
    EXPECT_EQ(f.Layer(1).m_nCellScrollX, 10);
    EXPECT_EQ(f.Layer(1).m_nScrollY, 3);
    EXPECT_FLOAT_EQ(f.Layer(1).TextureExtentU(), 320.0f / 512.0f);
    EXPECT_FLOAT_EQ(f.Layer(1).TextureExtentV(), 224.0f / 256.0f);

    LayerBench old(Variant::V03);
    old.Reg(0x0F8, 0x0100);
    old.Reg(0x020, 0x0002);
    old.Reg(0x010, 0x0010);  // CYCA0L: NBG1 names
    old.Reg(0x012, 0x0500);  // CYCA0U: NBG1 characters
    old.Reg(0x080, 10);
    old.Reg(0x082, 0x8000);
    old.Update();
    EXPECT_FLOAT_EQ(old.Layer(1).TextureExtentU(), (320.0f + 138.0f) / 512.0f);
}

TEST(LayerUpdateTest, PlaneAddresses) {
    LayerBench f;
    // NBG1, map offset 1, MPABN1 0, one-word 8 x 8 names, 1 x 1 plane: 0x80000.
    f.Reg(0x0F8, 0x0100);
    f.Reg(0x020, 0x0002);
    f.Reg(0x032, 0x8000);  // PNCN1
    f.Reg(0x03C, 0x0010);  // MPOFN
    f.Update();
    EXPECT_EQ(f.Layer(1).m_anPlaneAddr[0], 0x80000);
    // RBG0, MPOFR 1, MPABRA 2: ((2 | 0x40) & 0x7F) x 0x2000.
    f.Reg(0x020, 0x0010);
    f.Reg(0x038, 0x8000);  // PNCR
    f.Reg(0x03E, 1);
    f.Reg(0x050, 2);
    f.Reg(0x0FC, 3);
    f.Update();
    EXPECT_EQ(f.Layer(4).m_anPlaneAddr[0], 0x84000);
    EXPECT_EQ(f.Layer(4).Priority(), 3);
    // Plane units by size and name width.
    struct Case {
        uint16_t plsz, pncn, chctla;
        uint32_t unit, mask;
    } cases[] = {
        {0, 0x8000, 0, 0x2000, 0x7F}, {1, 0x8000, 1, 0x1000, 0x1FF}, {3, 0, 0, 0x10000, 0x3F},
        {3, 0, 1, 0x4000, 0x1FF},     {1, 0, 0, 0x4000, 0x3F},       {3, 0x8000, 1, 0x2000, 0x1FF},
    };
    for (const Case& c : cases) {
        f.Reg(0x03A, c.plsz);
        f.Reg(0x030, c.pncn);
        f.Reg(0x028, c.chctla);
        f.Layer(0).CalcGeometry();
        uint32_t unit, mask;
        f.Layer(0).CalcPlaneUnit(&unit, &mask);
        EXPECT_EQ(unit, c.unit) << c.plsz << " " << c.pncn << " " << c.chctla;
        EXPECT_EQ(mask, c.mask);
    }
    // Plane size code 2 leaves the size as it was.
    f.Reg(0x03A, 2);
    f.Layer(0).CalcGeometry();
    EXPECT_EQ(f.Layer(0).m_nPlaneWidth, 2);
    EXPECT_EQ(f.Layer(0).m_nPlaneHeight, 2);
}

TEST(LayerUpdateTest, Nbg2AndNbg3NeverDrawBitmapsAndRbg0BitmapKeepsTheTexture) {
    LayerBench f;
    f.Cram16(1, kRedWord);
    f.VramFill(0, 64, 1);
    f.Reg(0x0FA, 0x0101);  // NBG2, NBG3 priority 1
    f.Reg(0x0FC, 1);
    f.Reg(0x020, 0x001C);
    f.Reg(0x02A, 0xFFFF & ~0x0111 & ~0x1000);  // every bit but the sizes; RBG0 256 colours, bitmap
    f.Reg(0x028, 0xFFFF);                        // CHCTLA all set: not NBG2's or NBG3's business
    f.Reg(0x048, 1);  // planes at 0x4000
    f.Reg(0x04C, 1);
    f.Reg(0x050, 1);
    f.Update();
    EXPECT_EQ(f.TexelRgb(2, 0, 0), 0xFF0000u);
    EXPECT_EQ(f.TexelRgb(3, 0, 0), 0xFF0000u);
    EXPECT_EQ(f.TexelRgb(4, 0, 0), 0u);  // the bitmap render draws nothing
    EXPECT_EQ(f.Layer(4).m_bDisplayed, 1);
}

TEST(LayerUpdateTest, Rbg0ReadsLongColourWordsInModeTwoAndIgnoresScroll) {
    LayerBench f;
    f.Reg(0x00E, 0x2000);  // mode 2
    f.Cram32(1, 0x00FF4020);
    f.VramFill(0, 64, 1);
    f.Reg(0x020, 0x0010);
    f.Reg(0x0FC, 1);
    f.Reg(0x02A, 0x1000);  // RBG0 256 colours
    f.Reg(0x070, 5);       // SCXIN0: nothing to RBG0
    f.Reg(0x050, 1);       // MPABRA: plane at 0x4000
    f.Update();
    EXPECT_EQ(f.Layer(4).m_pTexture->Texel(0, 0), d3d::PackColor(d3d::FormatR5G6B5(), 0x20, 0x40, 0xFF));
    EXPECT_EQ(f.Layer(4).m_nScrollX, 0);
}

TEST(LayerUpdateTest, EarlierProgramNeedsCyclePatternsForNbg1AndNbg2) {
    LayerBench old(Variant::V03);
    old.Cram16(1, kRedWord);
    old.VramFill(0, 64, 1);
    old.Reg(0x0F8, 0x0100);
    old.Reg(0x0FA, 0x0001);
    old.Reg(0x020, 0x0006);
    old.Reg(0x028, 0x1000);  // NBG1 256 colours
    old.Reg(0x02A, 0x0002);  // NBG2 256 colours
    old.Reg(0x044, 1);       // planes at 0x4000
    old.Reg(0x048, 1);
    // Reset cycle patterns hold code 0 only: NBG1 and NBG2 find no bank.
    for (int r = 0x10; r <= 0x1E; r += 2) old.Reg(uint32_t(r), 0xFFFF);
    old.Update();
    EXPECT_EQ(old.Layer(1).m_nPatternBank, -1);
    EXPECT_EQ(old.Layer(1).m_bDisplayed, 0);
    EXPECT_EQ(old.Layer(2).m_bDisplayed, 0);
    EXPECT_EQ(old.TexelRgb(1, 0, 0), 0u);
    // Codes 1 and 5 in CYCA1U and CYCB0L: banks 0x20000 and 0x40000.
    old.Reg(0x016, 0xFF1F);
    old.Reg(0x018, 0x5FFF);
    old.Update();
    EXPECT_EQ(old.Layer(1).m_nPatternBank, 0x20000);
    EXPECT_EQ(old.Layer(1).m_nCharBank, 0x40000);
    EXPECT_EQ(old.Layer(1).m_bDisplayed, 1);
    EXPECT_EQ(old.TexelRgb(1, 0, 0), 0xFF0000u);
    EXPECT_EQ(old.Layer(2).m_bDisplayed, 0);
}

TEST(LayerUpdateTest, EarlierProgramPlacesCellsWithoutTheCellScroll) {
    for (Variant v : {Variant::V06, Variant::V03}) {
        LayerBench f(v);
        f.Cram16(1, kRedWord);
        f.VramFill(0, 64, 1);  // character 0 (name 0) red; name 2 at (1, 0) black
        f.VramLong(0x4004, 2);
        BasicNbg0(f);
        f.Reg(0x020, 0x0101);  // transparency off: code 0 is colour 0
        f.Reg(0x070, 4);  // SCXIN0
        f.Update();
        // V06 shifts cells left by 4: the empty cell starts at column 4; V03 at 8.
        const int firstEmpty = v == Variant::V06 ? 4 : 8;
        EXPECT_EQ(f.TexelRgb(0, firstEmpty - 1, 0), 0xFF0000u);
        EXPECT_EQ(f.TexelRgb(0, firstEmpty, 0), 0u);
    }
}

TEST(LayerUpdateTest, EarlierProgramNbg0ReadsPriorityZeroAndUpdates) {
    LayerBench old(Variant::V03);
    old.Cram16(1, kRedWord);
    old.VramFill(0, 64, 1);
    old.Reg(0x020, 0x0001);
    old.Reg(0x028, 0x0010);
    old.Reg(0x040, 1);
    old.Update();
    EXPECT_EQ(old.Layer(0).Priority(), 0);
    EXPECT_EQ(old.TexelRgb(0, 0, 0), 0xFF0000u);
    const uint32_t* frame = old.Frame();  // the earlier program draws priority 0 as well
    EXPECT_EQ(frame[0], 0xFF0000u);
}

TEST(LayerDrawTest, ColourCalculationBlendsWithWhatLiesBeneath) {
    LayerBench f;
    f.Cram16(1, kRedWord);
    f.Cram16(2, Rgb15(0, 0, 30));
    f.VramFill(0, 64, 1);     // NBG0 character 0: red
    f.VramFill(0x40, 64, 2);  // NBG1 character 2: blue
    f.Reg(0x028, 0x1010);      // both 256 colours
    f.Reg(0x040, 1);           // NBG0 plane at 0x4000: names 0
    f.Reg(0x044, 2);           // NBG1 plane at 0x8000: names 2
    for (uint32_t i = 0; i < 64 * 64; ++i) f.VramLong(0x8000 + i * 4, 2);
    f.Reg(0x020, 0x0003);
    f.Reg(0x0F8, 0x0102);  // NBG0 2 above NBG1 1
    f.Reg(0x0EC, 0x0001);  // CCCTL: NBG0
    f.Reg(0x108, 31);      // ratio 31: alpha 248
    f.Frame();
    EXPECT_EQ(f.Layer(1).m_anPlaneAddr[0], 0x8000);
    const uint32_t p = f.device.Pixel(10, 10);
    // Red weighted by 7/255, blue (0xF7) by 248/255.
    EXPECT_EQ((p >> 16) & 0xFF, (0xFFu * 7 + 127) / 255);
    EXPECT_EQ(p & 0xFF, (0xF7u * 248 + 127) / 255);
}

TEST(LayerFactoryTest, MakesEachLayerWithTheMachineVariant) {
    Vdp2Machine f(Variant::V03);
    for (int i = LAYER_NBG0; i <= LAYER_RBG0; ++i) {
        std::unique_ptr<ILayerRenderer> layer = CreateLayerRenderer(i, &f.m);
        auto* base = dynamic_cast<CNbg0*>(layer.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->m_nLayerIndex, i);
    }
    EXPECT_NE(dynamic_cast<CRbg0*>(CreateLayerRenderer(4, nullptr).get()), nullptr);
    EXPECT_EQ(CreateLayerRenderer(5, nullptr), nullptr);
}

}  // namespace

namespace {

// Cells decoded straight into texels must match the decoder-and-blit path, whatever the names,
// flips, palettes, colour counts, character sizes, scroll and transparency.
TEST(LayerUpdateTest, DirectCellsMatchTheDecoderPath) {
    LayerBench f;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    CVdp2& v = f.Vdp2();
    for (uint32_t i = 0; i < 0x80000; ++i) v.m_pVram->m_pData[i] = uint8_t(next());
    for (uint32_t i = 0; i < CVdp2::kCramSize; ++i) v.m_pCram->m_pData[i] = uint8_t(next());
    f.Reg(0x0F8, 1);
    int cases = 0;
    for (int words : {0, 1}) {
        for (int big : {0, 1}) {
            for (int colours : {0, 1, 2}) {
                for (int bgon : {0x0001, 0x0101}) {
                    f.Reg(0x020, uint16_t(bgon));
                    f.Reg(0x028, uint16_t(big | (colours << 4)));
                    f.Reg(0x030, uint16_t(words ? 0x8000 | (next() & 0x0F) : 0));
                    f.Reg(0x03A, uint16_t(next() & 3));
                    f.Reg(0x040, uint16_t(next() & 0x3F));
                    f.Reg(0x0E4, uint16_t(next() & 7));
                    f.Reg(0x070, uint16_t(next() % 24));
                    f.Reg(0x074, uint16_t(next() % 24));
                    CNbg0& layer = f.Layer(0);
                    layer.ClearTexture();
                    layer.m_bDirectCells = true;
                    layer.UpdateTexture();
                    const d3d::CTexture& tex = *layer.m_pTexture;
                    std::vector<uint16_t> direct(tex.Bits(), tex.Bits() + tex.Width() * tex.Height());
                    layer.ClearTexture();
                    layer.m_bDirectCells = false;
                    layer.UpdateTexture();
                    std::vector<uint16_t> decoded(tex.Bits(), tex.Bits() + tex.Width() * tex.Height());
                    EXPECT_EQ(direct, decoded) << words << big << colours << bgon;
                    ++cases;
                }
            }
        }
    }
    EXPECT_EQ(cases, 24);
}

}  // namespace

namespace {

// Whatever the guest leaves in the registers and memories, the five layers stay inside VDP2
// memory and their texture (run under the sanitizers).
TEST(LayerUpdateTest, RandomGuestStatesStayInBounds) {
    for (Variant variant : {Variant::V06, Variant::V03}) {
        LayerBench f(variant);
        uint32_t seed = variant == Variant::V06 ? 99 : 7;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 7;
        };
        CVdp2& v = f.Vdp2();
        for (uint32_t i = 0; i < 0x110000; ++i) v.m_pVram->m_pData[i] = uint8_t(next());
        for (uint32_t i = 0; i < CVdp2::kCramSize; ++i) v.m_pCram->m_pData[i] = uint8_t(next());
        const int widths[4] = {320, 352, 640, 704};
        const int heights[3] = {224, 240, 256};
        for (int round = 0; round < 40; ++round) {
            for (int r = 0; r < VDP2_REGISTER_COUNT; ++r) v.m_awRegs[r] = uint16_t(next());
            if (round % 4 == 3) v.m_awRegs[VDP2_RAMCTL] &= 0xDFFF;  // 16-bit colour words
            f.SetScreen(widths[next() % 4], heights[next() % 3]);
            f.host.Clear();
            f.Frame();
        }
    }
}

}  // namespace

// The layer quad spreads the screen's width over the 640 target pixels; each pixel must show
// the texel under its middle, in every column of the 352- and 704-wide modes (no texel
// repeated by a drifting step). The texture holds 512 columns: a 704-wide screen wraps.
TEST(LayerDrawTest, WideScreensShowTheTexelUnderEachPixel) {
    for (int width : {352, 704}) {
        SCOPED_TRACE(width);
        LayerBench f;
        f.SetScreen(width, 240);
        // A 1024 x 256 bitmap of 256 colours whose codes change from each column to the next.
        for (uint32_t i = 1; i < 256; ++i)
            f.Cram16(i, Rgb15(int(i & 31), int((i >> 5) * 4 + 1), int(31 - (i & 31))));
        for (uint32_t y = 0; y < 240; ++y) {
            for (uint32_t x = 0; x < 1024; x += 4) {
                uint32_t v = 0;
                for (uint32_t k = 0; k < 4; ++k) v = (v << 8) | ((x + k + y) % 255 + 1);
                f.VramLong(y * 1024 + x, v);
            }
        }
        f.Reg(0x028, 0x001A);  // CHCTLA: NBG0 bitmap 1024 x 256, 256 colours
        f.Reg(0x0F8, 1);       // PRINA
        f.Reg(0x020, 0x0001);  // BGON
        const uint32_t* frame = f.Frame();
        for (int y : {0, 1, 2, 3, 241, 478, 479}) {
            const int row = (2 * y + 1) * 240 / (2 * 480);
            for (int x = 0; x < 640; ++x) {
                const int column = (2 * x + 1) * width / (2 * 640) % f.Layer(0).m_nTextureWidth;
                ASSERT_EQ(frame[y * 640 + x], f.TexelRgb(0, column, row))
                    << "pixel " << x << ", " << y << " (texel " << column << ", " << row << ")";
            }
        }
    }
}
