// Golden pictures of command tables that a guest writes through the bus, drawn by the renderer
// on the software device. Both programs must draw the same picture.
#include <gtest/gtest.h>

#include <functional>

#include "support/golden.h"
#include "vdp1_test_util.h"

using namespace vdp1test;

namespace {

constexpr uint32_t kCharRgb = 0x20000;   // 16 x 16 RGB character
constexpr uint32_t kCharLut = 0x21000;   // 16 x 16 colour-table character
constexpr uint32_t kTable = 0x22000;     // its colour table
constexpr uint32_t kCharKey = 0x23000;   // 16 x 16 RGB character with pure-blue pixels

uint16_t Rgb(int r, int g, int b) { return uint16_t(0x8000 | (b << 10) | (g << 5) | r); }

// Character data as a guest would upload it.
void WriteCharacters(Vdp1Rig& r) {
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // Red rises two steps a column and green two steps a row, so both stay within 5 bits
            // (at most 30). Blue falls as x + y grows and reaches 1 at the far corner (15, 15).
            uint16_t c = Rgb(int(x * 2), int(y * 2), int(31 - x - y > 0 ? 31 - x - y : 0));
            // The overrides are applied in this order, so a later one wins. (0, 0) and (15, 0) lie
            // on a diagonal but end up white and black rather than transparent.
            if (x == y || x + y == 15) c = 0;         // transparent diagonals
            if (x == 0 && y < 8) c = 0x7FFF;         // white without bit 15
            if (y == 0 && x >= 8) c = 0x8000;        // black
            r.W16(kVram + kCharRgb + (y * 16 + x) * 2, c);
            // This is a checkerboard of 4 x 4 squares. For example, (4, 0) gives (1 + 0) % 2 = 1,
            // which is pure blue, and (0, 0) is yellow.
            const uint16_t k = (x / 4 + y / 4) % 2 ? Rgb(0, 0, 31) : Rgb(31, 31, 0);
            r.W16(kVram + kCharKey + (y * 16 + x) * 2, k);
        }
        // Colour-table characters hold 4-bit codes, two to a byte with the left pixel in the high
        // nibble, so each row is 8 bytes. Code (x + y) & 0xF makes every row a shifted ramp.
        for (uint32_t x = 0; x < 16; x += 2) {
            const uint8_t hi = uint8_t((x + y) & 0xF), lo = uint8_t((x + y + 1) & 0xF);
            r.fx.Write(kVram + kCharLut + y * 8 + x / 2, uint32_t(hi << 4 | lo), ACCESS_BYTE);
        }
    }
    // This table of sixteen words is read by the mode 1 sprites through a colour field of kTable /
    // 8.
    for (uint32_t c = 0; c < 16; ++c) {
        r.W16(kVram + kTable + c * 2, Rgb(int(c * 2), int(31 - c * 2), 16));
    }
}

// A scaled sprite has the zoom point in control bits 8-11. Zoom point 0 takes its size from xc,
// yc; the other zoom points take it from xb, yb.
Cmd Scaled(uint32_t address, int zoom, int xa, int ya, int xb, int yb, int xc = 0, int yc = 0) {
    Cmd c = Sprite(5, 0, address, 16, 16, xa, ya);
    c.ctrl = uint16_t(1 | (zoom << 8));
    c.xb = int16_t(xb), c.yb = int16_t(yb), c.xc = int16_t(xc), c.yc = int16_t(yc);
    return c;
}

Cmd Distorted(uint32_t address, int mode, int xa, int ya, int xb, int yb, int xc, int yc,
              int xd, int yd) {
    // Only colour mode 1 needs a colour table address, given in units of 8 bytes. The four corners
    // come straight from the a-d coordinates.
    Cmd c = Sprite(mode, mode == 1 ? uint16_t(kTable / 8) : 0, address, 16, 16, xa, ya);
    c.ctrl = 2;
    c.xb = int16_t(xb), c.yb = int16_t(yb), c.xc = int16_t(xc), c.yc = int16_t(yc);
    c.xd = int16_t(xd), c.yd = int16_t(yd);
    return c;
}

// Flip bits sit at 4-5: 1 mirrors horizontally, 2 vertically and 3 both. They are ORed in, so they
// keep the command type and zoom bits.
Cmd Flipped(Cmd c, int flip) {
    c.ctrl = uint16_t(c.ctrl | (flip << 4));
    return c;
}

// The jump mode goes in control bits 12-14 and the link holds the target in units of 8 bytes, so
// 0x400 becomes 0x80.
Cmd Linked(Cmd c, uint16_t jump, uint32_t target) {
    c.ctrl = uint16_t(c.ctrl | (jump << 12));
    c.link = uint16_t(target / 8);
    return c;
}

struct Scene {
    const char* name;
    std::function<void(Vdp1Rig&)> write;
};

// A scene's position in this array is its test parameter. Reordering entries renames no picture,
// because the golden file is chosen by name.
const Scene kScenes[] = {
    {"normal_sprites",
     [](Vdp1Rig& r) {
         r.WriteTable({
             Polygon(Rgb(8, 8, 8), 0, 0, 319, 223),  // grey ground shows the transparent pixels
             Sprite(5, 0, kCharRgb, 16, 16, 10, 10),
             Flipped(Sprite(5, 0, kCharRgb, 16, 16, 40, 10), 1),
             Flipped(Sprite(5, 0, kCharRgb, 16, 16, 70, 10), 2),
             Flipped(Sprite(5, 0, kCharRgb, 16, 16, 100, 10), 3),
             Sprite(1, uint16_t(kTable / 8), kCharLut, 16, 16, 10, 50),
             Sprite(0, 0x10, 0x24000, 16, 8, 40, 50),   // colour bank: red
             Sprite(2, 0x20, 0x24000, 16, 8, 70, 50),
             Sprite(3, 0x30, 0x24000, 8, 16, 100, 50),
             Sprite(4, 0x40, 0x24000, 8, 8, 130, 50),
             End(),
         });
     }},
    {"scaled_sprites",
     [](Vdp1Rig& r) {
         r.WriteTable({
             Scaled(kCharRgb, 0, 10, 10, 0, 0, 40, 20),
             Scaled(kCharRgb, 5, 80, 10, 24, 24),
             Scaled(kCharRgb, 6, 150, 10, 24, 24),
             Scaled(kCharRgb, 7, 220, 10, 24, 24),
             Scaled(kCharRgb, 9, 80, 80, 32, 16),
             Scaled(kCharRgb, 10, 150, 80, 31, 15),
             Scaled(kCharRgb, 11, 220, 80, 32, 16),
             Scaled(kCharRgb, 13, 80, 160, 16, 32),
             Scaled(kCharRgb, 14, 150, 160, 16, 32),
             Scaled(kCharRgb, 15, 220, 160, 16, 32),
             Scaled(kCharRgb, 2, 10, 100, 40, 40),  // no zoom point: nothing
             End(),
         });
     }},
    {"distorted_sprites",
     [](Vdp1Rig& r) {
         r.WriteTable({
             Distorted(kCharRgb, 5, 20, 20, 120, 30, 100, 110, 30, 90),
             Distorted(kCharLut, 1, 160, 20, 300, 20, 260, 100, 200, 100),
             Flipped(Distorted(kCharRgb, 5, 40, 130, 140, 120, 150, 210, 20, 200), 1),
             End(),
         });
     }},
    {"polygons",
     [](Vdp1Rig& r) {
         r.WriteTable({
             Polygon(Rgb(31, 0, 0), 10, 10, 60, 60),
             Polygon(Rgb(0, 31, 0), 40, 40, 90, 90),   // drawn later: on top
             Polygon(0x0001, 100, 10, 150, 60),        // bit 15 clear: white
             Polygon(0x8000, 110, 20, 140, 50),        // black
             Polygon(0x0000, 0, 0, 319, 223),          // colour 0: nothing
             Local(160, 112),
             Polygon(Rgb(0, 0, 31), -20, -20, 20, 20), // around the local origin
             [] {
                 // The helper builds an axis-aligned rectangle, and all four corners are then
                 // replaced to make an irregular shape.
                 Cmd c = Polygon(Rgb(31, 31, 0), 0, 0, 0, 0);  // a free quadrilateral
                 c.xa = -150, c.ya = 40, c.xb = -60, c.yb = 60, c.xc = -90, c.yc = 100;
                 c.xd = -140, c.yd = 80;
                 return c;
             }(),
             End(),
         });
     }},
    {"jumps_and_calls",
     [](Vdp1Rig& r) {
         // Executed entries draw a block each along a row; skipped ones would fill the gaps.
         auto block = [](int i, uint16_t colr) {
             return Polygon(colr, 10 + i * 30, 100, 30 + i * 30, 120);
         };
         // The walk draws 0, calls 0x400 for 1 and 2, and returns to 0x020. Entry 3 there is a
         // skip, so it is hidden and control moves to 0x040 for 4. That assigns to 0x800, and 5, 6
         // and 7 are skips that hide themselves. The skip return resumes at 0x820 for 8, and 0x840
         // ends, leaving blocks 0, 1, 2, 4 and 8 on screen.
         r.WriteCommand(0x000, Linked(block(0, Rgb(31, 0, 0)), 2, 0x400));    // call
         r.WriteCommand(0x400, block(1, Rgb(0, 31, 0)));                      // next
         r.WriteCommand(0x420, Linked(block(2, Rgb(0, 0, 31)), 3, 0));        // return
         r.WriteCommand(0x020, Linked(block(3, Rgb(31, 0, 31)), 4, 0));       // skip: hidden
         r.WriteCommand(0x040, Linked(block(4, Rgb(31, 31, 0)), 1, 0x800));   // assign
         r.WriteCommand(0x800, Linked(block(5, Rgb(0, 31, 31)), 6, 0xC00));   // skip call
         r.WriteCommand(0xC00, Linked(block(6, Rgb(31, 31, 31)), 5, 0xE00));  // skip assign
         r.WriteCommand(0xE00, Linked(block(7, Rgb(16, 16, 16)), 7, 0));      // skip return
         r.WriteCommand(0x820, block(8, Rgb(31, 16, 0)));                     // next
         Cmd end = block(9, Rgb(31, 31, 31));
         // Bit 15 marks the end of the table, so this entry's polygon is never drawn.
         end.ctrl |= 0x8000;                                                  // end: hidden
         r.WriteCommand(0x840, end);
     }},
    {"colour_key",
     [](Vdp1Rig& r) {
         r.WriteTable({
             Polygon(Rgb(0, 24, 0), 0, 0, 319, 223),
             Sprite(5, 0, kCharKey, 16, 16, 20, 20),  // pure-blue squares are not drawn
             Scaled(kCharKey, 0, 60, 20, 0, 0, 64, 64),
             Sprite(5, 0, kCharRgb, 16, 16, 150, 20),
             End(),
         });
     }},
};

class Vdp1Golden : public ::testing::TestWithParam<std::tuple<Variant, int>> {};

TEST_P(Vdp1Golden, Scene) {
    const Scene& scene = kScenes[std::get<1>(GetParam())];
    Vdp1Rig r(std::get<0>(GetParam()));
    WriteCharacters(r);
    scene.write(r);
    // The table is only visible after the second frame of ShowTable. The target is then compared
    // with its width as the row stride.
    r.ShowTable();
    EXPECT_TRUE(golden::MatchesGolden("vdp1", scene.name, r.device.Target(),
                                      d3d::CDevice::kTargetWidth, d3d::CDevice::kTargetHeight,
                                      d3d::CDevice::kTargetWidth));
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, Vdp1Golden,
    ::testing::Combine(::testing::Values(Variant::V06, Variant::V03),
                       ::testing::Range(0, int(std::size(kScenes)))),
    [](const auto& info) {
        // Test names join the variant text and the scene name, so each scene name must be unique
        // and made only of characters valid in test names.
        return std::string(VariantText(std::get<0>(info.param))) + "_" +
               kScenes[std::get<1>(info.param)].name;
    });

// Guest data that loops for ever or never ends still gives a bounded frame.
TEST(Vdp1GoldenBounds, LoopingTableGivesBoundedFrame) {
    for (Variant v : {Variant::V06, Variant::V03}) {
        Vdp1Rig r(v);
        // Every entry a sprite calling the next one; the last calls back to the first.
        for (uint32_t i = 0; i < 2048; ++i) {
            // Each entry uses a different colour value, so every sprite asks for its own cache
            // entry.
            Cmd c = Sprite(5, uint16_t(i), 0x30000 + i * 8, 8, 8, int(i % 40) * 8,
                           int(i / 40) * 4);
            // Entries are 32 bytes apart, and (2047 + 1) % 2048 links the last one back to address
            // 0, closing the loop.
            r.WriteCommand(i * 32, Linked(c, 2, ((i + 1) % 2048) * 32));
        }
        r.W16(kPTMR, 2);
        for (int f = 0; f < 3; ++f) r.ShowTable();
        // Even with an endless loop over 2048 entries, the display list stays under a fixed bound.
        EXPECT_LE(r.renderer.m_DisplayList.size(), 801u);
        // 2048 distinct keys must still leave the cache within its limit.
        EXPECT_LE(r.renderer.m_TextureCache.size(), r.renderer.CacheLimit());
    }
}

}  // namespace
