// Golden pictures of hand-made VDP2 states, written through the bus as guest code would and
// drawn by the real display thread (frames handed over as at V-Blank-In).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "display/d3d_wnd.h"
#include "support/golden.h"
#include "vdp2_fixture.h"

namespace {

constexpr uint16_t Rgb15(int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); }

struct GoldenMachine : Vdp2Machine {
    explicit GoldenMachine(Variant variant = Variant::V06) : Vdp2Machine(variant) {}
    ~GoldenMachine() { StopDisplay(); }

    void StartDisplay() {
        display = std::make_unique<CD3DWnd>();
        EXPECT_EQ(0, display->Start(&m));
        EXPECT_TRUE(WaitFor([&] { return display->IsReady(); }));
    }
    void StopDisplay() {
        if (display) display->Stop();
        display.reset();
    }
    template <typename Pred>
    static bool WaitFor(Pred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // One frame drawn from the state as it stands. The display of the current program draws
    // what is handed over at V-Blank-In, while the handover waits; the earlier program's
    // handover only flags the frame for a display that draws on its own every 20 ms, without
    // any wait, so there a display is started afresh on the finished state, the frame flagged
    // and the first drawn frame taken.
    golden::Image Frame() {
        if (m.m_variant == Variant::V06) {
            if (!display) StartDisplay();
            const uint64_t drawn = display->FramesDrawn();
            for (int tries = 0; tries < 100 && display->FramesDrawn() == drawn; ++tries) {
                if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                display->HandOverFrame();
            }
            EXPECT_GT(display->FramesDrawn(), drawn);
        } else {
            StopDisplay();
            StartDisplay();
            display->SetFrameReady(1);  // the flag alone, as the earlier handover raises it
            EXPECT_TRUE(WaitFor([&] { return display->FramesDrawn() >= 1; }));
        }
        golden::Image image;
        image.pixels = display->Headless().LastImage(&image.width, &image.height);
        return image;
    }
    ::testing::AssertionResult Matches(const std::string& name) {
        return golden::MatchesGolden("vdp2", name, Frame());
    }

    // ---- Scene pieces ----

    // Palette p (16 entries from 16 x p): a ramp of colours, entry 0 dark grey.
    void Palette16(int p, int hue) {
        for (int i = 0; i < 16; ++i) {
            const int a = i * 2, b = 31 - i * 2;
            const uint16_t c = hue == 0   ? Rgb15(31, a, b / 2)
                               : hue == 1 ? Rgb15(b / 2, 31, a)
                               : hue == 2 ? Rgb15(a, b / 2, 31)
                                          : Rgb15(a, a, a);
            Cram16(uint32_t(p * 16 + i), i == 0 ? Rgb15(4, 4, 4) : c);
        }
    }
    // 256-colour 8 x 8 character at byte address: a triangle of codes base+1.. over code 0,
    // lopsided so that flips show.
    void Char256(uint32_t address, int base) {
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                VramByte(address + uint32_t(i * 8 + j),
                         uint8_t(j >= i || j == 0 ? base + 1 + (i + j) % 7 : 0));
    }
    // 16-colour 8 x 8 character: a frame of code 1 with a diagonal of codes 2.. and holes.
    void Char16(uint32_t address) {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; j += 2) {
                auto code = [&](int jj) {
                    if (i == 0 || jj == 0) return 1;
                    if (jj == i) return 2 + i;
                    return (i + jj) % 3 == 0 ? 0 : 9;
                };
                VramByte(address + uint32_t(i * 4 + j / 2), uint8_t((code(j) << 4) | code(j + 1)));
            }
        }
    }
    // Two-word name table of 64 x 64 at address: characters a and b in a checkerboard of
    // 4 x 4 blocks, palette from the row, flips from the column.
    void NameTable2(uint32_t address, uint32_t charA, uint32_t charB, int paletteStep) {
        for (uint32_t r = 0; r < 64; ++r) {
            for (uint32_t c = 0; c < 64; ++c) {
                const uint32_t ch = ((r / 4 + c / 4) & 1) ? charB : charA;
                const uint32_t palette = uint32_t(((r / 8) % 4) * paletteStep) & 0x7F;
                const uint32_t flips = (c / 2) & 3;
                VramLong(address + (r * 64 + c) * 4, (flips << 30) | (palette << 16) | ch);
            }
        }
    }

    std::unique_ptr<CD3DWnd> display;
};

// NBG0: two-word 8 x 8 names, 256 colours, plane A at 0x4000, characters at 0x1000/0x1040.
void Nbg0Cells(GoldenMachine& g) {
    for (int p = 0; p < 64; ++p) g.Palette16(p, p % 4);
    g.Char256(0x1000, 0);
    g.Char256(0x1040, 32);
    g.NameTable2(0x4000, 0x80, 0x82, 0x10);
    g.Reg(0x028, 0x0010);  // CHCTLA: NBG0 256 colours
    g.Reg(0x040, 0x0001);  // MPABN0: plane A at 0x4000
    g.Reg(0x0F8, 0x0001);  // PRINA: NBG0 priority 1
    g.Reg(0x020, 0x0001);  // BGON: NBG0 on
}

TEST(Vdp2Golden, CellLayersInEachColourMode) {
    GoldenMachine g;
    Nbg0Cells(g);
    EXPECT_TRUE(g.Matches("nbg0_cells_256"));
    g.Reg(0x020, 0x0101);  // transparency off: code 0 draws colour 0 of its palette
    EXPECT_TRUE(g.Matches("nbg0_cells_256_opaque"));

    // 16 colours: 32-byte characters, palette number x 16.
    g.Char16(0x1000);
    g.Char16(0x1020);
    g.NameTable2(0x4000, 0x80, 0x81, 0x01);
    g.Reg(0x020, 0x0001);
    g.Reg(0x028, 0x0000);
    EXPECT_TRUE(g.Matches("nbg0_cells_16"));

    // 16 x 16 characters of 256 colours on a 2 x 2 plane (names then 0x4000 apart per unit).
    g.Char256(0x1000, 0);
    g.Char256(0x1040, 16);
    g.Char256(0x1080, 32);
    g.Char256(0x10C0, 48);
    g.Reg(0x028, 0x0011);
    g.Reg(0x03A, 0x0003);  // PLSZ: 2 x 2
    g.Reg(0x040, 0x0001);  // unit 0x4000: plane A at 0x4000
    g.NameTable2(0x4000, 0x80, 0x80, 0x10);
    EXPECT_TRUE(g.Matches("nbg0_chars16_256"));
}

TEST(Vdp2Golden, OneWordNamesOnNbg1AndNbg2) {
    GoldenMachine g;
    for (int p = 0; p < 16; ++p) g.Palette16(p, p % 4);
    for (int bank = 0; bank < 4; ++bank) {
        for (int i = 1; i < 256; ++i) {
            const int k = (i * 7) & 31;
            g.Cram16(uint32_t(bank * 256 + i), bank == 1 ? Rgb15(k, 31 - k, 8) : Rgb15(31 - k, 8, k));
        }
    }
    // One-word names: character number (supplement bits 2-3, name bits 0-9) x 4 + bits 0-1.
    // Names 0x10 and 0x12: characters 0x40 (0x800) and 0x48 (0x900), 16 x 16 on NBG1 (four
    // 8 x 8 blocks each), 8 x 8 on NBG2.
    for (int k = 0; k < 4; ++k) {
        g.Char256(0x800 + uint32_t(k) * 0x40, k * 40);
        g.Char256(0x900 + uint32_t(k) * 0x40, 100 + k * 40);
    }
    for (uint32_t r = 0; r < 64; ++r) {
        for (uint32_t c = 0; c < 64; ++c) {
            const uint16_t name = uint16_t((((r + c) & 1) ? 0x12 : 0x10) | (((r / 3) & 3) << 10) |
                                           ((c / 8) % 2) << 12);
            g.VramWord(0x8000 + (r * 64 + c) * 2, name);
        }
    }
    g.Reg(0x028, 0x1100);  // CHCTLA: NBG1 16 x 16, 256 colours
    g.Reg(0x02A, 0x0002);  // CHCTLB: NBG2 8 x 8, 256 colours
    g.Reg(0x032, 0x8000);  // PNCN1: one-word
    g.Reg(0x034, 0x8000);  // PNCN2: one-word
    g.Reg(0x044, 0x0010);  // plane A at 0x10 x 0x800 = 0x8000
    g.Reg(0x048, 0x0004);  // MPABN2: 4 x 0x2000 = 0x8000
    g.Reg(0x0F8, 0x0100);  // NBG1 priority 1
    g.Reg(0x0FA, 0x0002);  // NBG2 priority 2
    g.Reg(0x020, 0x0002);
    EXPECT_TRUE(g.Matches("nbg1_oneword_chars16"));
    g.Reg(0x020, 0x0004);
    EXPECT_TRUE(g.Matches("nbg2_oneword_cells8"));
}

TEST(Vdp2Golden, BitmapScreens) {
    GoldenMachine g;
    for (int i = 0; i < 256; ++i) {
        g.Cram16(uint32_t(0x300 + i), Rgb15(i & 31, (i >> 3) & 31, 31 - (i & 31)));
    }
    // A 512 x 256 bitmap at 0x20000 (MPOFN 1): rings of codes, code 0 in the middle.
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 512; x += 4) {
            uint32_t v = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                const int dx = int(x + k) - 160, dy = int(y) - 112;
                const int d2 = (dx * dx + dy * dy) / 64;
                v = (v << 8) | uint32_t(d2 < 9 ? 0 : (d2 + int(x / 64)) & 0xFF);
            }
            g.VramLong(0x20000 + y * 512 + x, v);
        }
    }
    g.Reg(0x028, 0x0012);  // CHCTLA: NBG0 bitmap 512 x 256, 256 colours
    g.Reg(0x02C, 0x0003);  // BMPNA: palette 3
    g.Reg(0x03C, 0x0001);  // MPOFN: base 0x20000
    g.Reg(0x0F8, 0x0001);
    g.Reg(0x020, 0x0001);
    EXPECT_TRUE(g.Matches("nbg0_bitmap"));

    // The same bitmap on NBG1 in colour RAM mode 2: 32-bit colour words.
    g.Reg(0x00E, 0x2000);
    for (int i = 0; i < 256; ++i) g.Cram32(uint32_t(0x100 + i), uint32_t(i) | (uint32_t(255 - i) << 8) | 0x800000);
    g.Reg(0x028, 0x1200);  // CHCTLA: NBG1 bitmap 512 x 256, 256 colours
    g.Reg(0x02C, 0x0100);  // BMPNA: NBG1 palette 1
    g.Reg(0x03C, 0x0010);  // MPOFN: NBG1 base 0x20000
    g.Reg(0x0F8, 0x0100);
    g.Reg(0x020, 0x0002);
    EXPECT_TRUE(g.Matches("nbg1_bitmap_cram32"));
}

TEST(Vdp2Golden, Rbg0FlatPlaneWithLongColours) {
    GoldenMachine g;
    g.Reg(0x00E, 0x2000);  // RAMCTL: colour RAM mode 2
    for (int i = 0; i < 256; ++i) g.Cram32(uint32_t(i), (uint32_t(i) << 16) | (uint32_t(i * 3 & 0xFF) << 8) | 0x40);
    g.Char256(0x1000, 0);
    g.Char256(0x1040, 100);
    g.NameTable2(0x8000, 0x80, 0x82, 0);
    g.Reg(0x02A, 0x1000);  // CHCTLB: RBG0 256 colours
    g.Reg(0x050, 0x0002);  // MPABRA: 2 x 0x4000
    g.Reg(0x0FC, 0x0003);  // PRIR
    g.Reg(0x070, 0x0033);  // NBG0's scroll does not move RBG0
    g.Reg(0x020, 0x0010);
    EXPECT_TRUE(g.Matches("rbg0_cram32"));
}

TEST(Vdp2Golden, ScrollingAndScreenSize) {
    GoldenMachine g;
    Nbg0Cells(g);
    g.Reg(0x070, 13);  // SCXIN0
    g.Reg(0x074, 7);   // SCYIN0
    EXPECT_TRUE(g.Matches("nbg0_scrolled"));
    g.Reg(0x000, 0x0011);  // TVMD: 352 x 240
    EXPECT_TRUE(g.Matches("nbg0_scrolled_352x240"));
}

// Four layers, each a different colour family, with holes (code 0) to see through.
void FourLayers(GoldenMachine& g) {
    Nbg0Cells(g);
    // NBG1..NBG3 share the characters; each has its own plane and a colour RAM offset.
    for (int p = 0; p < 16; ++p) {
        g.Palette16(16 + p, 1);
        g.Palette16(32 + p, 2);
        g.Palette16(48 + p, 3);
    }
    g.NameTable2(0x8000, 0x82, 0x80, 0);
    g.NameTable2(0xC000, 0x80, 0x80, 0);
    g.Reg(0x028, 0x1010);  // NBG0, NBG1 256 colours
    g.Reg(0x02A, 0x0022);  // NBG2, NBG3 256 colours
    g.Reg(0x044, 0x0002);  // NBG1 plane 0x8000
    g.Reg(0x048, 0x0003);  // NBG2 plane 0xC000
    g.Reg(0x04C, 0x0002);  // NBG3 plane 0x8000
    g.Reg(0x0E4, 0x3210);  // CRAOFA: NBG1 1, NBG2 2, NBG3 3
    g.Reg(0x080, 4);       // NBG1 scroll
    g.Reg(0x094, 2);       // NBG3 scroll X
    g.Reg(0x096, 20);      // NBG3 scroll Y
    g.Reg(0x0F8, 0x0304);  // NBG0 4, NBG1 3
    g.Reg(0x0FA, 0x0102);  // NBG2 2, NBG3 1
    g.Reg(0x020, 0x000F);
}

TEST(Vdp2Golden, PrioritiesAndLayerSwitches) {
    GoldenMachine g;
    FourLayers(g);
    EXPECT_TRUE(g.Matches("four_layers"));
    g.Reg(0x0F8, 0x0301);  // NBG0 to the bottom
    g.Reg(0x0FA, 0x0303);  // NBG2 and NBG3 equal with NBG1: NBG1 above NBG2 above NBG3
    EXPECT_TRUE(g.Matches("four_layers_reordered"));
    g.Reg(0x020, 0x0005);  // NBG1 and NBG3 off
    EXPECT_TRUE(g.Matches("two_layers_on"));
    g.display->m_bNBG2 = 0;  // the NBG2 video switch
    EXPECT_TRUE(g.Matches("nbg2_switched_off"));
    g.display->m_bNBG2 = 1;
    g.Reg(0x0FA, 0x0300);  // NBG2 priority 0: never drawn
    EXPECT_TRUE(g.Matches("nbg2_switched_off"));
}

TEST(Vdp2Golden, ColourCalculationOffsetAndKey) {
    GoldenMachine g;
    FourLayers(g);
    g.Reg(0x0EC, 0x0003);  // CCCTL: NBG0 and NBG1
    g.Reg(0x108, 0x100A);  // CCRNA: NBG0 10, NBG1 16
    EXPECT_TRUE(g.Matches("colour_calculation"));
    g.Reg(0x0EC, 0);
    g.Reg(0x110, 0x0005);  // CLOFEN: NBG0, NBG2
    g.Reg(0x112, 0x0004);  // CLOFSL: NBG2 takes offset B
    g.Reg(0x114, 0x0040);  // COAR +64
    g.Reg(0x116, 0x01C0);  // COAG -63
    g.Reg(0x11E, 0x0080);  // COBB +128
    EXPECT_TRUE(g.Matches("colour_offset"));
    g.Reg(0x110, 0);
    // Pure blue (0x7C00) packs to the key texel: those NBG0 pixels let the layers beneath show.
    for (int i = 1; i < 16; i += 2) g.Cram16(uint32_t(i), Rgb15(0, 0, 31));
    EXPECT_TRUE(g.Matches("colour_key"));
}

TEST(Vdp2Golden, EarlierProgram) {
    GoldenMachine g(Variant::V03);
    FourLayers(g);
    // No cycle patterns for NBG1 and NBG2: they draw nothing; NBG3 and NBG0 draw.
    for (uint32_t r = 0x10; r <= 0x1E; r += 2) g.Reg(r, 0xFFFF);
    g.Reg(0x070, 24);  // scroll stretches through the texture extents, cells stay in place
    g.Reg(0x0F8, 0x0300);  // NBG0 at priority 0: drawn first in the earlier program
    g.Reg(0x110, 0x0009);  // CLOFEN: NBG0, NBG3
    g.Reg(0x112, 0x0008);  // CLOFSL: NBG3 offset B: none in the earlier program
    g.Reg(0x114, 0x0060);
    g.Reg(0x11A, 0x0060);
    EXPECT_TRUE(g.Matches("v03_four_layers"));
    g.Reg(0x014, 0x5F1F);  // CYCA1L: NBG1 names and characters in bank 0x20000
    g.Reg(0x018, 0x62FF);  // CYCB0L: NBG2 in bank 0x40000
    EXPECT_TRUE(g.Matches("v03_with_cycle_patterns"));
}

}  // namespace
