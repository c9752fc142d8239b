// The display with the real renderers: a guest-written NBG0 bitmap and a VDP1 polygon, composed
// through the display thread by priority.
#include <gtest/gtest.h>

#include "display/d3d_wnd.h"
#include "display_fixture.h"
#include "support/golden.h"

namespace {

constexpr uint32_t kVdp1Vram = 0x05C00000;
constexpr uint32_t kVdp1Regs = 0x05D00000;
constexpr uint32_t kVdp2Vram = 0x05E00000;
constexpr uint32_t kVdp2Cram = 0x05F00000;
constexpr uint32_t kVdp2Regs = 0x05F80000;

uint16_t Rgb555(int r, int g, int b) { return uint16_t(0x8000 | (b << 10) | (g << 5) | r); }

// Guest writes: NBG0 as a 512 x 256 bitmap of 8-bit codes at priority 2 (colour 0
// transparent), a blue VDP1 polygon at the sprite priority given.
void WriteScene(MachineFixture& m, uint16_t spritePriority) {
    m.Write(kVdp2Cram + 2 * 1, Rgb555(31, 0, 0), ACCESS_WORD);
    m.Write(kVdp2Cram + 2 * 2, Rgb555(0, 31, 0), ACCESS_WORD);
    m.Write(kVdp2Cram + 2 * 3, Rgb555(31, 31, 31), ACCESS_WORD);
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 512; x += 4) {
            uint32_t block = ((x / 32) + (y / 32)) % 4;  // 0 transparent, 1 red, 2 green, 3 white
            uint32_t code = block * 0x01010101u;
            m.Write(kVdp2Vram + y * 512 + x, code, ACCESS_LONG);
        }
    }
    m.Write(kVdp2Regs + 0x000, 0x8000, ACCESS_WORD);  // TVMD: display on, 320 x 224
    m.Write(kVdp2Regs + 0x020, 0x0001, ACCESS_WORD);  // BGON: NBG0 on, code 0 transparent
    m.Write(kVdp2Regs + 0x028, 0x0012, ACCESS_WORD);  // CHCTLA: bitmap, 512 x 256, 256 colours
    m.Write(kVdp2Regs + 0x0F8, 0x0002, ACCESS_WORD);  // PRINA: NBG0 at 2
    m.Write(kVdp2Regs + 0x0F0, spritePriority, ACCESS_WORD);  // PRISA

    // VDP1: one polygon, then the end of the table.
    const uint16_t polygon[16] = {0x0004, 0, 0, Rgb555(0, 0, 31), 0, 0,
                                  40,     30,  // A
                                  200,    50,  // B
                                  180,    180, // C
                                  20,     150, // D
                                  0,      0};
    for (int i = 0; i < 16; ++i) m.Write(kVdp1Vram + 2 * i, polygon[i], ACCESS_WORD);
    m.Write(kVdp1Vram + 0x20, 0x8000, ACCESS_WORD);
    m.Write(kVdp1Regs + 0x04, 0x0002, ACCESS_WORD);  // PTMR: draw automatically
}

}  // namespace

TEST(DisplayEndToEnd, GuestBitmapAndPolygonComposedByPriority) {
    MachineFixture machine;
    CD3DWnd display;
    ASSERT_EQ(0, display.Start(&machine.m));
    ASSERT_TRUE(WaitFor([&] { return display.IsReady(); }));
    for (uint16_t spritePriority : {3, 1}) {
        WriteScene(machine, spritePriority);
        // Manual change: the quads of one frame's plot are shown from the next change on.
        for (int frame = 0; frame < 2; ++frame) {
            machine.Write(kVdp1Regs + 0x02, 0x0003, ACCESS_WORD);
            display.HandOverFrame();
        }
        std::vector<uint32_t> picture = display.Headless().LastImage();
        ASSERT_EQ(640u * 480u, picture.size());
        auto at = [&](int x, int y) { return picture[size_t(y) * 640 + size_t(x)]; };
        // Screen pixel (x, y) shows bitmap pixel (x / 2, y * 224 / 480).
        EXPECT_EQ(0x000000u, at(10, 10));    // bitmap code 0: transparent, nothing beneath
        EXPECT_EQ(0xFF0000u, at(100, 10));   // bitmap (50, 4): red block
        // Bitmap (280, 70) is green; 248 packs to 62 of 63 in the texture and expands to 251.
        EXPECT_EQ(0x00FB00u, at(560, 150));
        const uint32_t polygonCentre = at(220, 220);
        if (spritePriority == 3) {
            EXPECT_EQ(0x0000F8u, polygonCentre);  // sprites above NBG0
        } else {
            EXPECT_NE(0x0000F8u, polygonCentre);  // NBG0 covers the sprites where it is opaque
        }
        EXPECT_TRUE(golden::MatchesGolden("display", spritePriority == 3 ? "e2e_sprites_above"
                                                                         : "e2e_sprites_below",
                                          picture.data(), 640, 480, 640));
    }
    EXPECT_EQ(0, display.Stop());
}
