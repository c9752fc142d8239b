#include <gtest/gtest.h>

#include <array>

#include "support/test_host.h"
#include "vdp2/vdp2.h"

namespace {

class Vdp2DecodeTest : public ::testing::Test {
protected:
    void Vram(uint32_t offset, uint8_t v) { vdp2.m_pVram->m_pData[offset] = v; }
    void Cram16(uint32_t entry, uint16_t c) { StoreBE(vdp2.m_pCram->m_pData + entry * 2, c, ACCESS_WORD); }
    void Cram32(uint32_t entry, uint32_t c) { StoreBE(vdp2.m_pCram->m_pData + entry * 4, c, ACCESS_LONG); }
    std::array<uint32_t, 256> Filled(uint32_t v) {
        std::array<uint32_t, 256> a;
        a.fill(v);
        return a;
    }

    CRecordingHost host;
    CVdp2 vdp2;
};

TEST_F(Vdp2DecodeTest, FetchersReadBigEndianRuns) {
    for (uint32_t i = 0; i < 8; ++i) Vram(0x100 + i, uint8_t(0x10 + i));
    uint16_t words[4];
    vdp2_read_vram_words(&vdp2, 0x100, words, 4);
    EXPECT_EQ(words[0], 0x1011);
    EXPECT_EQ(words[3], 0x1617);
    uint32_t longs[2];
    vdp2_read_vram_longs(&vdp2, 0x100, longs, 2);
    EXPECT_EQ(longs[0], 0x10111213u);
    EXPECT_EQ(longs[1], 0x14151617u);
    // Runs that leave VRAM read zeros there.
    vdp2.m_pVram->m_pData[CVdp2::kVramSize - 1] = 0xAB;
    vdp2_read_vram_longs(&vdp2, CVdp2::kVramSize - 1, longs, 2);
    EXPECT_EQ(longs[0], 0xAB000000u);
    EXPECT_EQ(longs[1], 0u);
    vdp2_read_vram_words(&vdp2, 0xFFFFFFFE, words, 2);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
}

TEST_F(Vdp2DecodeTest, TwoWord256ColoursWithPaletteOffsetAndTransparency) {
    const uint32_t name = 0x00020005;  // character at 0xA0, palette 0x02
    Vram(0xA0 + 0, 0);
    Vram(0xA0 + 1, 7);
    Vram(0xA0 + 63, 0xFF);
    Cram16(0, 0x1111);
    Cram16(7, 0x7C1F);
    Cram16(0xFF, 0x0123);
    Cram16(0x307, 0x0307);
    Cram16(0x507, 0x0507);

    auto px = Filled(0xDEAD);
    vdp2_decode_cell_2word(&vdp2, 0, true, 1, name, px.data(), 64);
    EXPECT_EQ(px[0], kVdp2Transparent);
    EXPECT_EQ(px[1], 0x7C1Fu);  // palette bits 4-6 clear: entry 7, bytes 0x0E-0x0F
    EXPECT_EQ(px[2], kVdp2Transparent);
    EXPECT_EQ(px[63], 0x0123u);
    EXPECT_EQ(px[64], 0xDEADu);  // beyond the pixel count: untouched

    vdp2_decode_cell_2word(&vdp2, 0, false, 1, name, px.data(), 64);
    EXPECT_EQ(px[0], 0x1111u);  // no mark with transparency off

    vdp2_decode_cell_2word(&vdp2, 0, true, 1, 0x00300005, px.data(), 64);
    EXPECT_EQ(px[1], 0x0307u);
    vdp2_decode_cell_2word(&vdp2, 2, true, 1, 0x00300005, px.data(), 64);
    EXPECT_EQ(px[1], 0x0507u);
}

TEST_F(Vdp2DecodeTest, TwoWordSixteenColoursTakeNibblesHighFirst) {
    // Character 1 at 0x20: 32 bytes for an 8 x 8 cell, two pixels a byte.
    Vram(0x20, 0x0A);
    Vram(0x21, 0xB0);
    Vram(0x3F, 0xCD);
    Cram16(0x3A, 0x003A);  // palette 3, nibble A
    Cram16(0x3B, 0x003B);
    Cram16(0x30, 0x0030);
    Cram16(0x13A, 0x013A);  // with colour RAM offset 1
    Cram16(0x3C, 0x3C);
    Cram16(0x3D, 0x3D);
    auto px = Filled(0xDEAD);
    vdp2_decode_cell_2word(&vdp2, 0, true, 0, 0x00030001, px.data(), 64);
    EXPECT_EQ(px[0], kVdp2Transparent);
    EXPECT_EQ(px[1], 0x003Au);
    EXPECT_EQ(px[2], 0x003Bu);
    EXPECT_EQ(px[3], kVdp2Transparent);
    EXPECT_EQ(px[62], 0x3Cu);
    EXPECT_EQ(px[63], 0x3Du);
    EXPECT_EQ(px[64], 0xDEADu);
    vdp2_decode_cell_2word(&vdp2, 0, false, 0, 0x00030001, px.data(), 64);
    EXPECT_EQ(px[0], 0x0030u);
    vdp2_decode_cell_2word(&vdp2, 1, true, 0, 0x00030001, px.data(), 64);
    EXPECT_EQ(px[1], 0x013Au);

    // A 16 x 16 character is four such cells, 128 bytes in a row.
    Vram(0x20 + 127, 0x0B);
    vdp2_decode_cell_2word(&vdp2, 0, true, 0, 0x00030001, px.data(), 256);
    EXPECT_EQ(px[254], kVdp2Transparent);
    EXPECT_EQ(px[255], 0x003Bu);
}

TEST_F(Vdp2DecodeTest, LongFormReadsThirtyTwoBitColourWords) {
    Vram(0xA1, 7);
    Cram32(7, 0x00102030);
    Cram32(0x107, 0x00405060);
    auto px = Filled(0xDEAD);
    vdp2_decode_cell_2word_long(&vdp2, 0, true, 1, 0x00020005, px.data(), 64);
    EXPECT_EQ(px[0], kVdp2Transparent);
    EXPECT_EQ(px[1], 0x00102030u);
    vdp2_decode_cell_2word_long(&vdp2, 1, true, 1, 0x00020005, px.data(), 64);
    EXPECT_EQ(px[1], 0x00405060u);
    // 16 colours: nibble 7 of palette 0 in byte 0 low half.
    Vram(0xA0, 0x07);
    vdp2_decode_cell_2word_long(&vdp2, 0, true, 0, 0x00000005, px.data(), 64);
    EXPECT_EQ(px[1], 0x00102030u);
}

TEST_F(Vdp2DecodeTest, OtherColourCountsWriteNothing) {
    for (int code : {2, 3, 4, 7}) {
        auto px = Filled(0xDEAD);
        vdp2_decode_cell_2word(&vdp2, 0, true, code, 0x00020005, px.data(), 64);
        vdp2_decode_cell_2word_long(&vdp2, 0, true, code, 0x00020005, px.data(), 64);
        EXPECT_EQ(px[0], 0xDEADu) << code;
    }
}

TEST_F(Vdp2DecodeTest, OneWordNamesTakeTheSupplementBits) {
    // 16 x 16: number ((0x400 | 3) << 2) | 1 = 0x100D at 0x201A0, colour bank 0x100.
    Vram(0x201A0, 0x00);
    Vram(0x201A0 + 255, 0x42);
    Cram16(0x100, 0x1234);
    Cram16(0x142, 0x4321);
    auto px = Filled(0xDEAD);
    vdp2_decode_cell_1word(&vdp2, 5, 0x0005, 1, 0x1003, px.data(), 256);
    EXPECT_EQ(px[0], 0x1234u);  // never transparent, no colour RAM offset
    EXPECT_EQ(px[255], 0x4321u);

    // 8 x 8 cells form the number the same way and decode 64 pixels.
    auto small = Filled(0xDEAD);
    vdp2_decode_cell_1word(&vdp2, 0, 0x0005, 1, 0x1003, small.data(), 64);
    EXPECT_EQ(small[0], 0x1234u);
    EXPECT_EQ(small[64], 0xDEADu);

    // Control bit 14, or 16 colours, switch the decoder off.
    auto off = Filled(0xDEAD);
    vdp2_decode_cell_1word(&vdp2, 0, 0x4005, 1, 0x1003, off.data(), 256);
    vdp2_decode_cell_1word(&vdp2, 0, 0x0005, 0, 0x1003, off.data(), 256);
    EXPECT_EQ(off, Filled(0xDEAD));
}

TEST_F(Vdp2DecodeTest, ColourFetchesBeyondColourRamYieldZeroAndAreLogged) {
    Vram(0x20, 0xFF);
    auto px = Filled(0xDEAD);
    // Palette 0x70, code 0xFF, offset 7: entry 0x7FF + 0x700 = 0xEFF, byte 0x1DFE.
    vdp2_decode_cell_2word(&vdp2, 7, true, 1, 0x00700001, px.data(), 64);
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(host.CountContaining("Mem acess Error \nsize = 1001 : addr = 1dfe"), 1u);
    // The last whole 16-bit entry is 0x7FF; a long entry 0x400 would pass the end.
    Cram16(0x7FF, 0x7777);
    EXPECT_EQ(vdp2_cram_word(&vdp2, 0x7FF), 0x7777u);
    EXPECT_EQ(vdp2_cram_long(&vdp2, 0x3FF), 0x7777u);
    EXPECT_EQ(vdp2_cram_long(&vdp2, 0x400), 0u);
    EXPECT_EQ(vdp2_cram_word(&vdp2, 0xFFFFFFFF), 0u);
}

}  // namespace
