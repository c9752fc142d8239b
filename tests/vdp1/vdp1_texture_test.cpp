// Sprite quads and their textures: placement, texture extents and flips, the fills of each
// colour mode, the cache and its limits, and texture failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include <thread>

#include "platform/platform.h"
#include "vdp1_test_util.h"

using namespace vdp1test;

namespace {

d3d::DeviceDesc Desc(bool pow2, bool square) {
    d3d::DeviceDesc d;
    d.caps.pow2 = pow2;
    d.caps.squareOnly = square;
    return d;
}

class Vdp1Sprites : public ::testing::TestWithParam<Variant> {
protected:
    bool V03() const { return GetParam() == Variant::V03; }
    // Runs one command through its drawer, as the walk would.
    void Draw(Vdp1Rig& r, const Cmd& c) {
        r.WriteCommand(0, c);
        vdp1_fetch_command(r.vdp1, 0, &r.renderer.m_Command);
        switch (c.ctrl & 0xF) {
            case 0: r.renderer.NormalSpriteDraw(); break;
            case 1: r.renderer.ScaledSpriteDraw(); break;
            case 2: r.renderer.DistordSpriteDraw(); break;
            case 4: r.renderer.PolygonDraw(); break;
            default: FAIL();
        }
    }
    const Vdp1Quad& Last(Vdp1Rig& r) { return r.renderer.m_DrawList.back(); }
    static void ExpectCorners(const Vdp1Quad& q, std::initializer_list<float> xy) {
        const float* p = xy.begin();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.corners[i].sx, p[2 * i]) << "corner " << i;
            EXPECT_EQ(q.corners[i].sy, p[2 * i + 1]) << "corner " << i;
        }
    }
};

TEST_P(Vdp1Sprites, NormalSpritePlacementAndExtents) {
    Vdp1Rig r(GetParam());
    Draw(r, Sprite(5, 0, 0x20000, 16, 16, 10, 20));
    const Vdp1Quad& q = Last(r);
    ExpectCorners(q, {20, 42, 52, 42, 52, 77, 20, 77});
    EXPECT_EQ(q.keyColr, 0u);
    EXPECT_EQ(q.keySrca, 0x20000u / 8);
    EXPECT_FLOAT_EQ(q.corners[2].tu, 15.0f / 16.0f);  // width minus one
    EXPECT_FLOAT_EQ(q.corners[2].tv, 1.0f);
    EXPECT_EQ(q.corners[0].diffuse, 0x00FFFFFFu);
    EXPECT_EQ(q.corners[0].rhw, 1.0f);

    // Negative coordinates truncate toward zero.
    Draw(r, Sprite(5, 0, 0x20000, 16, 16, 0, -1));
    EXPECT_EQ(Last(r).corners[0].sy, -2.0f);
    Draw(r, Sprite(5, 0, 0x20000, 16, 16, 0, -10));
    EXPECT_EQ(Last(r).corners[0].sy, -21.0f);

    // A width of 0 gives a quad of zero width.
    Draw(r, Sprite(5, 0, 0x20000, 0, 16, 10, 20));
    EXPECT_EQ(Last(r).corners[0].sx, Last(r).corners[1].sx);
}

TEST_P(Vdp1Sprites, FlipsMoveTextureCorners) {
    Vdp1Rig r(GetParam());
    Cmd c = Sprite(5, 0, 0x20000, 16, 16, 0, 0);
    const float u = 15.0f / 16.0f, v = 1.0f;
    const float expect[4][4][2] = {
        {{0, 0}, {u, 0}, {u, v}, {0, v}},
        {{u, 0}, {0, 0}, {0, v}, {u, v}},
        {{0, v}, {u, v}, {u, 0}, {0, 0}},
        {{u, v}, {0, v}, {0, 0}, {u, 0}},
    };
    for (uint16_t flip = 0; flip < 4; ++flip) {
        c.ctrl = uint16_t(flip << 4);
        Draw(r, c);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(Last(r).corners[i].tu, expect[flip][i][0]) << flip << " " << i;
            EXPECT_FLOAT_EQ(Last(r).corners[i].tv, expect[flip][i][1]) << flip << " " << i;
        }
    }
}

// A 24 x 10 character of direct colours, each texel telling its own column (red) and row (green,
// three steps a row) with full blue, drawn flipped each way as a normal, a scaled and a
// distorted sprite. The picture shows only the character: its first and last rows and columns
// sit at the edges the flip gives, every row (and every column the sprite maps) appears in
// order, and the texture's fill outside the character never shows.
TEST_P(Vdp1Sprites, FlippedSpritesShowOnlyTheirCharacter) {
    constexpr int kW = 24, kH = 10;
    constexpr uint32_t kChar = 0x20000;
    struct Kind {
        const char* name;
        uint16_t ctrl;
        int lastColumn;  // a normal sprite maps its width minus one
    };
    const Kind kinds[] = {{"normal", 0, kW - 2}, {"scaled", 1, kW - 1}, {"distorted", 2, kW - 1}};
    for (const Kind& kind : kinds) {
        for (uint16_t flip = 0; flip < 4; ++flip) {
            SCOPED_TRACE(std::string(kind.name) + " flip " + std::to_string(flip));
            Vdp1Rig r(GetParam());
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    r.W16(kVram + kChar + uint32_t(y * kW + x) * 2,
                          uint16_t(0x8000 | (31 << 10) | ((3 * y) << 5) | x));
            Cmd c = Sprite(5, 0, kChar, kW, kH, 10, 20);
            c.ctrl = uint16_t(kind.ctrl | (flip << 4));
            c.xb = 57, c.yb = 20, c.xc = 57, c.yc = 43, c.xd = 10, c.yd = 43;  // distorted
            if (kind.ctrl == 1) c.xc = 37, c.yc = 17;  // scaled: zoom point 0, size 37 x 17
            r.WriteTable({c, End()});
            r.ShowTable();

            // Decode the picture into (column, row) per pixel; -1 where nothing was drawn.
            std::vector<int> column(640 * 480, -1), row(640 * 480, -1);
            int left = 640, top = 480, right = -1, bottom = -1;
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const uint32_t p = r.device.Pixel(x, y);
                    if (p == 0) continue;
                    ASSERT_EQ(p & 0xFF, 0xFFu) << "not the character at " << x << ", " << y;
                    const int cx = int((p >> 16) & 0xFF) >> 3, g = int((p >> 8) & 0xFF) >> 3;
                    ASSERT_TRUE(cx < kW && g % 3 == 0 && g / 3 < kH) << x << ", " << y;
                    column[size_t(y) * 640 + size_t(x)] = cx;
                    row[size_t(y) * 640 + size_t(x)] = g / 3;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
            ASSERT_LE(left, right);
            // Down the middle column and along the middle row: in order, complete, edges first.
            const bool hflip = flip & 1, vflip = flip & 2;
            auto walk = [&](bool down, int last, bool reversed) {
                std::vector<int> seen;
                const int mid = down ? (left + right) / 2 : (top + bottom) / 2;
                for (int i = down ? top : left; i <= (down ? bottom : right); ++i) {
                    const size_t at = down ? size_t(i) * 640 + size_t(mid) : size_t(mid) * 640 + size_t(i);
                    const int value = down ? row[at] : column[at];
                    if (seen.empty() || seen.back() != value) seen.push_back(value);
                }
                std::vector<int> expect;
                for (int k = 0; k <= last; ++k) expect.push_back(reversed ? last - k : k);
                EXPECT_EQ(seen, expect) << (down ? "rows" : "columns");
            };
            walk(true, kH - 1, vflip);
            walk(false, kind.lastColumn, hflip);
        }
    }
}

TEST_P(Vdp1Sprites, ScaledSpriteZoomPoints) {
    Vdp1Rig r(GetParam());
    struct Row {
        uint16_t zoom;
        int xa, ya, xb, yb, xc, yc;
        int x0, y0, x1, y1;
    };
    const Row rows[] = {
        {10, 100, 100, 15, 15, 0, 0, 93, 93, 108, 108},
        {0, 10, 10, 0, 0, 20, 20, 10, 10, 30, 30},
        {5, 10, 10, 20, 30, 0, 0, 10, 10, 30, 40},
        {6, 100, 10, 15, 30, 0, 0, 93, 10, 108, 40},
        {7, 100, 10, 20, 30, 0, 0, 80, 10, 100, 40},
        {9, 10, 100, 20, 15, 0, 0, 10, 93, 30, 108},
        {11, 100, 100, 20, 15, 0, 0, 80, 93, 100, 108},
        {13, 10, 100, 20, 30, 0, 0, 10, 70, 30, 100},
        {14, 100, 100, 15, 30, 0, 0, 93, 70, 108, 100},
        {15, 100, 100, 20, 30, 0, 0, 80, 70, 100, 100},
    };
    for (const Row& row : rows) {
        Cmd c = Sprite(5, 0, 0x20000, 16, 8, row.xa, row.ya);
        c.ctrl = uint16_t(1 | (row.zoom << 8));
        c.xb = int16_t(row.xb), c.yb = int16_t(row.yb), c.xc = int16_t(row.xc);
        c.yc = int16_t(row.yc);
        Draw(r, c);
        const float x0 = float(row.x0 * 2), x1 = float(row.x1 * 2);
        const float y0 = float(row.y0 * 480 / 224), y1 = float(row.y1 * 480 / 224);
        SCOPED_TRACE(row.zoom);
        ExpectCorners(Last(r), {x0, y0, x1, y0, x1, y1, x0, y1});
        EXPECT_FLOAT_EQ(Last(r).corners[2].tu, 1.0f);  // full width for scaled sprites
        EXPECT_FLOAT_EQ(Last(r).corners[2].tv, 1.0f);
    }
    // Zoom points without a meaning draw nothing and touch no texture.
    Vdp1Rig fresh(GetParam());
    for (uint16_t zoom : {1, 2, 3, 4, 8, 12}) {
        Cmd c = Sprite(5, 0, 0x30000, 16, 8, 10, 10);
        c.ctrl = uint16_t(1 | (zoom << 8));
        Draw(fresh, c);
    }
    EXPECT_TRUE(fresh.renderer.m_DrawList.empty());
    EXPECT_TRUE(fresh.renderer.m_TextureCache.empty());
}

TEST_P(Vdp1Sprites, DistortedSpritesAndPolygonsAdd16Bit) {
    Vdp1Rig r(GetParam());
    r.renderer.m_nLocalX = 0x7FFF;  // local + coordinate wraps in 16 bits
    Cmd c = Sprite(5, 0, 0x20000, 16, 8, 1, 0);
    c.ctrl = 2;
    c.xb = 2, c.xc = 3, c.xd = 4;
    Draw(r, c);
    EXPECT_EQ(Last(r).corners[0].sx, -65536.0f);  // int16(0x8000) * 2
    EXPECT_EQ(Last(r).corners[3].sx, -65530.0f);
    Draw(r, Polygon(0x0001, 1, 0, 2, 1));
    EXPECT_EQ(Last(r).corners[0].sx, -65536.0f);
    EXPECT_EQ(Last(r).corners[0].diffuse, 0x00FFFFFFu);  // bit 15 clear: white
    EXPECT_EQ(Last(r).corners[0].rhw, 0.0f);
    EXPECT_EQ(Last(r).keyColr, Vdp1Quad::kNoKey);
    // A normal sprite adds in 32 bits.
    Draw(r, Sprite(5, 0, 0x20000, 16, 8, 1, 0));
    EXPECT_EQ(Last(r).corners[0].sx, 65536.0f);

    const size_t before = r.renderer.m_DrawList.size();
    Draw(r, Polygon(0, 0, 0, 10, 10));  // colour 0: nothing
    EXPECT_EQ(r.renderer.m_DrawList.size(), before);
    Draw(r, Polygon(0x8000, 0, 0, 10, 10));
    EXPECT_EQ(Last(r).corners[0].diffuse, 0u);
}

TEST_P(Vdp1Sprites, TextureSizeFollowsDeviceCaps) {
    struct Row {
        bool pow2, square;
        int w, h;
    };
    for (const Row& row : {Row{true, false, 32, 16}, Row{true, true, 32, 32},
                           Row{false, false, 24, 10}, Row{false, true, 24, 24}}) {
        Vdp1Rig r(GetParam(), Desc(row.pow2, row.square));
        Draw(r, Sprite(0, 0, 0x20000, 24, 10, 0, 0));
        ASSERT_EQ(r.renderer.m_TextureCache.size(), 1u);
        const Vdp1TextureEntry& e = r.renderer.m_TextureCache.front();
        EXPECT_EQ(e.width, row.w);
        EXPECT_EQ(e.height, row.h);
        EXPECT_EQ(e.texture->Width(), row.w);
        EXPECT_FLOAT_EQ(Last(r).corners[2].tu, 23.0f / float(row.w));
        EXPECT_FLOAT_EQ(Last(r).corners[2].tv, 10.0f / float(row.h));
    }
}

TEST_P(Vdp1Sprites, ColourModeFills) {
    Vdp1Rig r(GetParam());
    // R5G6B5 is the first plain 16-bit format of the default device.
    auto rgb565 = [](int rr, int gg, int bb) { return uint16_t(((rr >> 3) << 11) | ((gg >> 2) << 5) | (bb >> 3)); };
    const uint16_t key = rgb565(0, 0, 255);

    // RGB: 0 transparent, 0x8000 black, 0x7FFF white, 0xFFFF light grey, 0xFC00 pure blue.
    const uint16_t rgb[8] = {0x0000, 0x8000, 0x7FFF, 0xFFFF, 0xFC00, 0x801F, 0x83E0, 0x0001};
    for (int i = 0; i < 8; ++i) r.W16(kVram + 0x20000 + 2 * uint32_t(i), rgb[i]);
    Draw(r, Sprite(5, 0, 0x20000, 8, 3, 0, 0));  // texture 8 x 4
    const d3d::CTexture& t = *r.renderer.m_TextureCache.back().texture;
    const uint16_t want[8] = {key, 0, 0xFFFF, rgb565(248, 248, 248), key, rgb565(248, 0, 0),
                              rgb565(0, 248, 0), 0xFFFF};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t.Texel(i, 0), want[i]) << i;
    EXPECT_EQ(t.Texel(0, 3), rgb565(255, 0, 0));  // outside the character: the red fill
    EXPECT_TRUE(t.HasColorKey());
    EXPECT_EQ(t.ColorKey(), key);

    // Colour table: code 0 transparent whatever the table says; words 0 and 0x8000 black.
    const uint16_t table[4] = {0x7FFF, 0x0000, 0x8000, 0x7C00};
    for (int i = 0; i < 4; ++i) r.W16(kVram + 0x30000 + 2 * uint32_t(i), table[i]);
    r.W16(kVram + 0x21000, 0x0123);
    r.W16(kVram + 0x21002, 0x3210);
    Draw(r, Sprite(1, 0x30000 / 8, 0x21000, 8, 1, 0, 0));
    const d3d::CTexture& l = *r.renderer.m_TextureCache.back().texture;
    const uint16_t wantLut[8] = {key, 0, 0, key, key, 0, 0, key};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(l.Texel(i, 0), wantLut[i]) << i;

    // Colour-bank modes and the unused modes leave a new texture red.
    for (int mode : {0, 2, 3, 4, 6, 7}) {
        Draw(r, Sprite(mode, uint16_t(mode), 0x22000, 8, 2, 0, 0));
        const d3d::CTexture& b = *r.renderer.m_TextureCache.back().texture;
        EXPECT_EQ(b.Texel(7, 1), rgb565(255, 0, 0)) << mode;
    }
}

TEST_P(Vdp1Sprites, RefillForLargerSizeStaysInsideTexture) {
    Vdp1Rig r(GetParam(), Desc(false, false));
    for (uint32_t i = 0; i < 64 * 32; ++i) {
        r.W16(kVram + 0x20000 + 2 * i, uint16_t(0x8000 | (i & 0x7FFF)));
    }
    Draw(r, Sprite(5, 7, 0x20000, 8, 8, 0, 0));
    Draw(r, Sprite(5, 7, 0x20000, 64, 32, 0, 0));  // same key, larger character
    ASSERT_EQ(r.renderer.m_TextureCache.size(), 1u);
    const Vdp1TextureEntry& e = r.renderer.m_TextureCache.front();
    EXPECT_EQ(e.width, 8);
    EXPECT_EQ(e.height, 8);
    // Row 1 of the texture holds pixels 64..71 of the larger character.
    const uint16_t word = 0x8000 | 64;
    const uint16_t texel = uint16_t(((word & 0x1F) >> 0) << 11 | (((word >> 5) & 0x1F) << 6) |
                                    ((word >> 10) & 0x1F));
    EXPECT_EQ(e.texture->Texel(0, 1), texel);
    // The texture extents stay those of the cached size.
    EXPECT_FLOAT_EQ(Last(r).corners[2].tu, 63.0f / 8.0f);
}

TEST_P(Vdp1Sprites, FillsNearTheTopOfVramReadInside) {
    Vdp1Rig r(GetParam());
    // A 504 x 255 character at the last character address, with its table at the very end.
    for (int mode : {1, 5}) {
        Cmd c = Sprite(mode, 0xFFFF, 0x7FFF8, 504, 255, 0, 0);
        Draw(r, c);
        const d3d::CTexture& t = *r.renderer.m_TextureCache.back().texture;
        // Bytes past the end of VRAM read as 0: transparent.
        EXPECT_EQ(t.Texel(100, 200), t.ColorKey()) << mode;
    }
    EXPECT_TRUE(r.fx.host.Lines().empty());
}

TEST_P(Vdp1Sprites, CacheDropsOldestByCreation) {
    Vdp1Rig r(GetParam());
    const int limit = V03() ? 100 : 400;
    auto sprite = [](int k) { return Sprite(0, uint16_t(k), 0x20000, 8, 8, 0, 0); };
    for (int k = 0; k < limit; ++k) {
        Draw(r, sprite(k));
        Draw(r, sprite(0));  // used again and again: keeps its place
    }
    EXPECT_EQ(int(r.renderer.m_TextureCache.size()), limit);
    EXPECT_EQ(r.device.LiveTextures(), limit);
    Draw(r, sprite(limit));
    EXPECT_EQ(int(r.renderer.m_TextureCache.size()), limit);
    EXPECT_EQ(r.renderer.m_TextureCache.front().keyColr, 1u);
    EXPECT_EQ(r.renderer.m_TextureCache.back().keyColr, uint32_t(limit));
    EXPECT_EQ(r.device.LiveTextures(), limit);  // the dropped texture was released

    // Same key, other size and mode: one shared entry.
    Draw(r, Sprite(5, 5, 0x20000, 16, 16, 0, 0));
    EXPECT_EQ(int(r.renderer.m_TextureCache.size()), limit);

    r.renderer.ReleaseTextures();
    EXPECT_TRUE(r.renderer.m_TextureCache.empty());
    EXPECT_TRUE(r.renderer.m_DrawList.empty());
    EXPECT_EQ(r.device.LiveTextures(), 0);
}

TEST_P(Vdp1Sprites, TextureFailureShowsBoxAndDrawsUntextured) {
    Vdp1Rig r(GetParam());
    r.device.SetTextureCreationsLeft(0);
    Draw(r, Sprite(5, 1, 0x20000, 16, 16, 0, 0));
    Draw(r, Sprite(5, 1, 0x20000, 16, 16, 0, 0));  // nothing cached: tried again
    EXPECT_EQ(r.fx.host.Boxes(), (std::vector<std::string>{": Texture Init fail!",
                                                           ": Texture Init fail!"}));
    EXPECT_TRUE(r.renderer.m_TextureCache.empty());
    ASSERT_EQ(r.renderer.m_DrawList.size(), 2u);
    EXPECT_EQ(Last(r).keyColr, Vdp1Quad::kNoKey);
    EXPECT_FLOAT_EQ(Last(r).corners[2].tu, 1.0f);

    // Drawn as a white quad.
    r.renderer.ChangeFrame();
    r.Render();
    EXPECT_EQ(r.device.Pixel(10, 10), 0xFFFFFFu);
}

TEST_P(Vdp1Sprites, TextureFailureBoxGivesUpWhenDisplayStops) {
    // A box nobody answers: the renderer waits only while the display runs.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto shown = std::make_shared<std::atomic<int>>(0);
    Vdp1Rig r(GetParam());
    platform::SetMessageBoxHandler([answered, shown](const std::string&, const std::string&) {
        shown->fetch_add(1);
        while (!answered->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::atomic<bool> running{true};
    r.renderer.m_isDisplayRunning = [&running] { return running.load(); };
    r.device.SetTextureCreationsLeft(0);
    std::thread stopper([&] {
        while (shown->load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running = false;
    });
    Draw(r, Sprite(5, 1, 0x20000, 16, 16, 0, 0));
    stopper.join();
    EXPECT_EQ(shown->load(), 1);
    EXPECT_EQ(r.renderer.m_DrawList.size(), 1u);
    answered->store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

INSTANTIATE_TEST_SUITE_P(Variants, Vdp1Sprites, ::testing::Values(Variant::V06, Variant::V03),
                         VariantName);

}  // namespace
