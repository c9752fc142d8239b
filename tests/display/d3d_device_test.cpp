// The software device's rasterisation rules: fill rule, clipping, colour key, blend, wrap,
// channel expansion, modulation, and its texture creation rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/d3d_device.h"
#include "support/golden.h"

using namespace d3d;

namespace {

constexpr int W = CDevice::kTargetWidth;
constexpr int H = CDevice::kTargetHeight;

void Quad(TLVertex v[4], float x0, float y0, float x1, float y1, uint32_t diffuse,
          float umax = 1, float vmax = 1) {
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {0, umax, umax, 0}, vs[4] = {0, 0, vmax, vmax};
    for (int i = 0; i < 4; ++i) {
        v[i] = TLVertex{};
        v[i].sx = xs[i];
        v[i].sy = ys[i];
        v[i].diffuse = diffuse;
        v[i].tu = us[i];
        v[i].tv = vs[i];
    }
}

int Draw(CDevice& dev, const TLVertex* v, int n = 4) {
    return dev.DrawPrimitive(PrimitiveType::TriangleFan, kFvfTLVertex, v, n, kDpWait);
}

// Additive blending: every covered pixel gains the diffuse colour once per coverage.
void Additive(CDevice& dev) {
    dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
    dev.SetRenderState(RenderState::SrcBlend, kBlendOne);
    dev.SetRenderState(RenderState::DestBlend, kBlendOne);
}

TexturePtr MakeTexture(CDevice& dev, int w, int h) {
    TexturePtr t;
    EXPECT_EQ(kOk, dev.CreateTexture(w, h, FormatR5G6B5(), &t));
    return t;
}

}  // namespace

TEST(D3DDevice, FullScreenFanCoversEveryPixelExactlyOnce) {
    CDevice dev;
    dev.Clear(0);
    Additive(dev);
    TLVertex v[4];
    Quad(v, 0, 0, 640, 480, 0xFF010101);
    Draw(dev, v);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(0x010101u, dev.Pixel(x, y)) << x << "," << y;
}

TEST(D3DDevice, TopLeftRuleAtIntegerAndFractionalEdges) {
    struct Case {
        float x0, y0, x1, y1;
        int first, last;  // covered pixel range on both axes
    } cases[] = {
        {10, 10, 20, 20, 10, 19},          // centres on the left/top edge drawn, right/bottom not
        {10.5f, 10.5f, 20.5f, 20.5f, 11, 20},
        {10.25f, 10.25f, 10.75f, 10.75f, 11, 10},  // no centre inside: nothing
        {9.9375f, 9.9375f, 10.0625f, 10.0625f, 10, 10},
    };
    for (const Case& c : cases) {
        CDevice dev;
        dev.Clear(0);
        Additive(dev);
        TLVertex v[4];
        Quad(v, c.x0, c.y0, c.x1, c.y1, 0xFF010101);
        Draw(dev, v);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                bool inside = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
                ASSERT_EQ(inside ? 0x010101u : 0u, dev.Pixel(x, y))
                    << "quad " << c.x0 << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(D3DDevice, AdjacentQuadsAndSlantedSharedEdgeLeaveNoGapOrOverlap) {
    CDevice dev;
    dev.Clear(0);
    Additive(dev);
    // Two quads meeting at x = 100.3, and a slanted quad split along its own diagonal.
    TLVertex a[4], b[4];
    Quad(a, 0, 0, 100.3f, 50, 0xFF010101);
    Quad(b, 100.3f, 0, 200, 50, 0xFF010101);
    Draw(dev, a);
    Draw(dev, b);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(0x010101u, dev.Pixel(x, y)) << x << "," << y;

    // A diamond as two fans sharing the slanted edges through its centre.
    CDevice d2;
    d2.Clear(0);
    Additive(d2);
    TLVertex left[3], right[3];
    const float pts[4][2] = {{300, 100.2f}, {377.7f, 200}, {300, 299.9f}, {222.1f, 200}};
    auto set = [&](TLVertex& v, int i) {
        v = TLVertex{};
        v.sx = pts[i][0];
        v.sy = pts[i][1];
        v.diffuse = 0xFF010101;
    };
    set(left[0], 0), set(left[1], 2), set(left[2], 3);
    set(right[0], 0), set(right[1], 1), set(right[2], 2);
    Draw(d2, left, 3);
    Draw(d2, right, 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_LE(d2.Pixel(x, y), 0x010101u) << x << "," << y;
    for (int y = 150; y < 250; ++y) ASSERT_EQ(0x010101u, d2.Pixel(300, y)) << y;
}

TEST(D3DDevice, ClipsQuadsPartlyOrWhollyOffTheTarget) {
    CDevice dev;
    dev.Clear(0);
    Additive(dev);
    TLVertex v[4];
    Quad(v, -100, -50, 100, 60, 0xFF010101);
    Draw(dev, v);
    Quad(v, 600, 470, 100000, 1e9f, 0xFF010101);  // far off the bottom-right
    Draw(dev, v);
    Quad(v, -5000, -5000, -10, -10, 0xFFFFFFFF);  // wholly off
    Draw(dev, v);
    Quad(v, NAN, 0, 10, 10, 0xFFFFFFFF);  // not a number: nothing
    Draw(dev, v);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            bool in = (x < 100 && y < 60) || (x >= 600 && y >= 470);
            ASSERT_EQ(in ? 0x010101u : 0u, dev.Pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(D3DDevice, UntexturedQuadShowsDiffuseAndTextureIsModulated) {
    CDevice dev;
    dev.Clear(0);
    TLVertex v[4];
    Quad(v, 0, 0, 10, 10, 0x00336699);  // rhw irrelevant, alpha irrelevant without blending
    for (auto& x : v) x.rhw = 0;
    Draw(dev, v);
    EXPECT_EQ(0x336699u, dev.Pixel(5, 5));

    TexturePtr t = MakeTexture(dev, 8, 8);
    t->Fill(0xFFFF);  // white
    dev.SetTexture(0, t);
    Quad(v, 20, 0, 30, 10, 0xFF808080);
    Draw(dev, v);
    EXPECT_EQ(0x808080u, dev.Pixel(25, 5));
    t->Fill(0xF800);  // red x grey
    Draw(dev, v);
    EXPECT_EQ(0x800000u, dev.Pixel(25, 5));
}

TEST(D3DDevice, ChannelsExpandByBitReplication) {
    struct Case {
        PixelFormat format;
        uint16_t texel;
        uint32_t rgb;
    } cases[] = {
        {FormatR5G6B5(), 0xFFFF, 0xFFFFFF},
        {FormatR5G6B5(), 0x0841, 0x080808},  // r 1, g 2, b 1
        {FormatR5G6B5(), 0x8410, 0x848284},  // r 16, g 32, b 16
        {FormatR5G6B5(), 0x001F, 0x0000FF},
        {FormatX1R5G5B5(), 0x7FFF, 0xFFFFFF},
        {FormatX1R5G5B5(), 0x4210, 0x848484},
    };
    for (const Case& c : cases) {
        CDevice dev;
        TexturePtr t;
        ASSERT_EQ(kOk, dev.CreateTexture(4, 4, c.format, &t));
        t->Fill(c.texel);
        dev.SetTexture(0, t);
        TLVertex v[4];
        Quad(v, 0, 0, 4, 4, 0xFFFFFFFF);
        Draw(dev, v);
        EXPECT_EQ(c.rgb, dev.Pixel(1, 1)) << std::hex << c.texel;
    }
}

TEST(D3DDevice, ColourKeyComparesTheRawTexelWhileKeyingIsOn) {
    CDevice dev;
    TexturePtr t = MakeTexture(dev, 2, 1);
    uint16_t* bits = t->Lock();
    ASSERT_NE(nullptr, bits);
    EXPECT_EQ(2, t->Pitch());
    bits[0] = PackColor(t->Format(), 0, 0, 255);  // pure blue, the key
    bits[1] = PackColor(t->Format(), 0, 4, 255);  // nearly blue: drawn
    t->Unlock();
    t->SetColorKeyColor(0, 0, 255);
    EXPECT_EQ(0x001F, t->ColorKey());
    dev.SetTexture(0, t);
    TLVertex v[4];
    Quad(v, 0, 0, 4, 2, 0xFFFFFFFF);

    dev.Clear(0x00112233);
    dev.SetRenderState(RenderState::ColorKeyEnable, 1);
    Draw(dev, v);
    EXPECT_EQ(0x112233u, dev.Pixel(0, 0));  // key texel: background stays
    EXPECT_EQ(0x0004FFu, dev.Pixel(2, 0));

    dev.Clear(0x00112233);
    dev.SetRenderState(RenderState::ColorKeyEnable, 0);
    Draw(dev, v);
    EXPECT_EQ(0x0000FFu, dev.Pixel(0, 0));
}

TEST(D3DDevice, BlendWeightsSourceByInverseAlphaAndTargetByAlphaRounded) {
    struct Case {
        uint32_t alpha;
        uint32_t src, dst, expect;
    } cases[] = {
        {248, 0xFF0000, 0x0000FF, 0x0700F8},  // ratio 31: 255*7/255, 255*248/255 rounded
        {0, 0x123456, 0xABCDEF, 0x123456},
        {128, 0xFFFFFF, 0x000000, 0x7F7F7F},  // 255*127/255
        {8, 0x646464, 0xC8C8C8, 0x686868},    // (100*247 + 200*8 + 127) / 255 = 103.6 -> 103
    };
    for (const Case& c : cases) {
        CDevice dev;
        dev.Clear(c.dst);
        TexturePtr t = MakeTexture(dev, 1, 1);
        t->Fill(0xFFFF);
        dev.SetTexture(0, t);
        dev.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
        dev.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
        dev.SetRenderState(RenderState::SrcBlend, kBlendInvSrcAlpha);
        dev.SetRenderState(RenderState::DestBlend, kBlendSrcAlpha);
        dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
        TLVertex v[4];
        Quad(v, 0, 0, 4, 4, (c.alpha << 24) | c.src);
        Draw(dev, v);
        uint32_t got = dev.Pixel(1, 1);
        // Recompute per channel to keep the table readable.
        uint32_t expect = 0;
        for (int s = 0; s < 24; s += 8) {
            uint32_t sc = (c.src >> s) & 0xFF, dc = (c.dst >> s) & 0xFF;
            expect |= ((sc * (255 - c.alpha) + dc * c.alpha + 127) / 255) << s;
        }
        EXPECT_EQ(expect, got) << std::hex << c.src << " over " << c.dst;
        if (c.alpha == 248) {
            EXPECT_EQ(c.expect, got);
        }
    }
}

TEST(D3DDevice, PointSamplingWrapsCoordinatesAboveOne) {
    CDevice dev;
    TexturePtr t = MakeTexture(dev, 4, 2);
    uint16_t* bits = t->Lock();
    for (int x = 0; x < 4; ++x) {
        bits[x] = PackColor(t->Format(), uint8_t(x * 80), 0, 0);
        bits[4 + x] = PackColor(t->Format(), 0, uint8_t(x * 80), 0);
    }
    t->Unlock();
    dev.SetTexture(0, t);
    TLVertex v[4];
    Quad(v, 0, 0, 16, 8, 0xFFFFFFFF, 2.0f, 2.0f);  // each texel 2x2 pixels, repeated twice
    Draw(dev, v);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            int tx = (x / 2) % 4, ty = (y / 2) % 2;
            uint16_t texel = t->Texel(tx, ty);
            uint32_t r5 = texel >> 11, g6 = (texel >> 5) & 0x3F;
            uint32_t e = (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8);
            ASSERT_EQ(e, dev.Pixel(x, y)) << x << "," << y;
        }
    }
    // Negative coordinates wrap too: u from -1 to 0 over four pixels reads texels 0..3.
    Quad(v, 100, 0, 104, 1, 0xFFFFFFFF, 0.0f, 0.5f);
    v[0].tu = v[3].tu = -1.0f;
    Draw(dev, v);
    for (int x = 0; x < 4; ++x) {
        uint32_t r5 = t->Texel(x, 0) >> 11;
        EXPECT_EQ(((r5 << 3) | (r5 >> 2)) << 16, dev.Pixel(100 + x, 0)) << x;
    }
}

TEST(D3DDevice, TextureCreationFollowsTheCapsAndCanFail) {
    DeviceDesc desc;
    desc.caps.pow2 = true;
    desc.caps.squareOnly = true;
    CDevice dev(desc);
    TexturePtr t;
    EXPECT_NE(kOk, dev.CreateTexture(320, 256, FormatR5G6B5(), &t));
    EXPECT_NE(kOk, dev.CreateTexture(512, 256, FormatR5G6B5(), &t));
    EXPECT_NE(kOk, dev.CreateTexture(0, 0, FormatR5G6B5(), &t));
    EXPECT_NE(kOk, dev.CreateTexture(4096, 4096, FormatR5G6B5(), &t));
    PixelFormat fourcc = FormatR5G6B5();
    fourcc.flags |= kPfFourCC;
    EXPECT_NE(kOk, dev.CreateTexture(8, 8, fourcc, &t));
    EXPECT_EQ(nullptr, t);
    ASSERT_EQ(kOk, dev.CreateTexture(512, 512, FormatR5G6B5(), &t));
    EXPECT_EQ(1, dev.LiveTextures());
    t.reset();
    EXPECT_EQ(0, dev.LiveTextures());

    CDevice free_(DeviceDesc{Caps{false, false, 2048, 2048}, false, {FormatR5G6B5()}});
    EXPECT_EQ(kOk, free_.CreateTexture(320, 224, FormatR5G6B5(), &t));
    EXPECT_FALSE(t->Managed());
    free_.SetTextureCreationsLeft(1);
    EXPECT_EQ(kOk, free_.CreateTexture(8, 8, FormatR5G6B5(), &t));
    EXPECT_NE(kOk, free_.CreateTexture(8, 8, FormatR5G6B5(), &t));
    free_.SetCapsFail(true);
    Caps caps;
    EXPECT_NE(kOk, free_.GetCaps(&caps));
}

TEST(D3DDevice, FormatEnumerationOffersFormatsInOrderUntilStopped) {
    CDevice dev;
    std::vector<uint32_t> redMasks;
    dev.EnumTextureFormats([&](const PixelFormat& f) {
        redMasks.push_back(f.redMask);
        return !(f.flags & kPfAlphaPixels) ? false : true;  // stop at the first without alpha
    });
    ASSERT_EQ(2u, redMasks.size());
    EXPECT_EQ(0xF800u, redMasks[1]);
    EXPECT_EQ(11, MaskShift(0xF800));
    EXPECT_EQ(3, MaskLoss(0xF800));
    EXPECT_EQ(5, MaskShift(0x07E0));
    EXPECT_EQ(2, MaskLoss(0x07E0));
}

TEST(D3DDevice, LockIsExclusiveAndSceneMustBeBegun) {
    CDevice dev;
    TexturePtr t = MakeTexture(dev, 8, 8);
    ASSERT_NE(nullptr, t->Lock());
    EXPECT_EQ(nullptr, t->Lock());
    t->Unlock();
    EXPECT_NE(nullptr, t->Lock());
    t->Unlock();
    EXPECT_EQ(kOk, dev.BeginScene());
    EXPECT_NE(kOk, dev.BeginScene());
    EXPECT_EQ(kOk, dev.EndScene());
    dev.SetBeginSceneFail(true);
    EXPECT_NE(kOk, dev.BeginScene());
}

// Distorted textured quads, a Gouraud fan and an untextured polygon partly off screen.
TEST(D3DDevice, GoldenMixedPrimitives) {
    CDevice dev;
    dev.Clear(0x00202020);
    TexturePtr t = MakeTexture(dev, 8, 8);
    uint16_t* bits = t->Lock();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bits[y * 8 + x] = ((x ^ y) & 1) ? PackColor(t->Format(), 255, 200, 0)
                                            : PackColor(t->Format(), 0, 0, 255);
    t->Unlock();
    t->SetColorKeyColor(0, 0, 255);
    dev.SetRenderState(RenderState::ColorKeyEnable, 1);
    dev.SetTexture(0, t);
    TLVertex q[4];
    Quad(q, 0, 0, 0, 0, 0xFFFFFFFF);
    const float pos[4][2] = {{100, 40}, {300, 90}, {260, 300}, {60, 220}};
    for (int i = 0; i < 4; ++i) {
        q[i].sx = pos[i][0];
        q[i].sy = pos[i][1];
    }
    Draw(dev, q);
    dev.SetTexture(0, nullptr);
    TLVertex g[4];
    Quad(g, 350, 250, 700, 520, 0);
    g[0].diffuse = 0xFFFF0000;
    g[1].diffuse = 0xFF00FF00;
    g[2].diffuse = 0xFF0000FF;
    g[3].diffuse = 0xFFFFFFFF;
    Draw(dev, g);
    TLVertex p[4];
    Quad(p, -40, 380, 200, 520, 0x0000C0C0);
    for (auto& x : p) x.rhw = 0;
    Draw(dev, p);
    EXPECT_TRUE(golden::MatchesGolden("display", "d3d_mixed", dev.Target(), W, H, W));
}

// Screen quads that step half a texel per pixel, from aligned and unaligned starts.
TEST(D3DDevice, HalfTexelStepsSampleEveryPixelByItsCentre) {
    for (float x0 : {0.0f, 1.0f, 3.3f, -0.75f, 2.5f}) {
        CDevice dev;
        TexturePtr t = MakeTexture(dev, 64, 1);
        uint16_t* bits = t->Lock();
        for (int x = 0; x < 64; ++x) bits[x] = uint16_t(x + 1);  // blue channel = index + 1
        t->Unlock();
        dev.SetTexture(0, t);
        TLVertex v[4];
        Quad(v, x0, 0, x0 + 128, 1, 0xFFFFFFFF);  // 64 texels over 128 pixels
        Draw(dev, v);
        for (int x = 0; x < 120; ++x) {
            if (x < x0) continue;
            int texel = int(std::floor((x + 0.5 - x0) * 0.5));  // at the pixel's middle
            uint32_t b5 = uint32_t(texel + 1) & 0x1F;
            uint32_t g6 = uint32_t(texel + 1) >> 5;
            uint32_t expect = (((g6 << 2) | (g6 >> 4)) << 8) | ((b5 << 3) | (b5 >> 2));
            ASSERT_EQ(expect, dev.Pixel(x, 0)) << "start " << x0 << " pixel " << x;
        }
    }
}

// Spans of whole texels (two pixels per texel, or one) are expanded eight texels at a time, and
// other steps without further fraction pick from the span's texels expanded once; the same
// quads on a texture whose height is not a power of two take the texel-by-texel path. Both must
// give the same target, keyed texels leaving the background, wrapping mid-span included.
TEST(D3DDevice, BulkSpansMatchTheTexelByTexelPath) {
    struct Case {
        PixelFormat format;
        int texW;
        float x0;
        float pixels;  // the quad's width
        float tu0;     // start of the texture coordinate, in texels
        int texels;    // texels across it (negative: backwards, a flipped sprite)
        bool keying;
    };
    const Case cases[] = {
        {FormatR5G6B5(), 512, 0, 640, 0, 320, true},       // a layer's row
        {FormatR5G6B5(), 512, 0.5f, 400, 3, 200, true},    // starting mid-texel
        {FormatR5G6B5(), 64, 5, 200, 60, 100, true},       // wraps within the span
        {FormatR5G6B5(), 32, 7, 200, 0, 200, false},       // one pixel a texel, wrapping, no key
        {FormatR5G6B5(), 256, -13.5f, 300, 250, 300, true},
        {FormatR5G6B5(), 32, 10, 64, 0, 31, true},         // a 32-wide sprite on 64 pixels
        {FormatR5G6B5(), 32, 10, 64, 32, -31, true},       // flipped
        {FormatR5G6B5(), 128, 3, 96, 4, 120, true},        // reduced
        {FormatR5G6B5(), 16, 3, 96, 4, 120, true},         // reduced and wrapping
        {FormatX1R5G5B5(), 128, 600, 80, 0, 40, true},     // clipped on the right
        {FormatX1R5G5B5(), 64, 20, 48, 0, 40, true},
        {FormatA4R4G4B4(), 64, 3, 64, 17, 64, true},
        {FormatA1R5G5B5(), 16, 1, 74, 2, 37, true},
    };
    DeviceDesc anySize;
    anySize.caps.pow2 = false;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint16_t(seed >> 8);
    };
    for (const Case& c : cases) {
        CDevice bulk(anySize), plain(anySize);
        TexturePtr tb, tp;
        ASSERT_EQ(kOk, bulk.CreateTexture(c.texW, 4, c.format, &tb));
        ASSERT_EQ(kOk, plain.CreateTexture(c.texW, 3, c.format, &tp));
        uint16_t* b = tb->Lock();
        uint16_t* p = tp->Lock();
        for (int x = 0; x < c.texW; ++x) {
            const uint16_t texel = x % 7 == 3 ? 0x1234 : next();  // 0x1234: the key
            b[x] = texel;
            p[x] = texel;
        }
        tb->Unlock();
        tp->Unlock();
        for (auto [dev, tex] : {std::pair{&bulk, tb}, std::pair{&plain, tp}}) {
            tex->SetColorKey(0x1234);
            dev->SetRenderState(RenderState::ColorKeyEnable, c.keying ? 1 : 0);
            dev->Clear(0x00405060);
            dev->SetTexture(0, tex);
            TLVertex v[4];
            Quad(v, c.x0, 0, c.x0 + c.pixels, 4, 0xFFFFFFFF, 0, 0);
            v[0].tu = v[3].tu = c.tu0 / float(c.texW);
            v[1].tu = v[2].tu = (c.tu0 + float(c.texels)) / float(c.texW);
            Draw(*dev, v);
        }
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < W; ++x) {
                ASSERT_EQ(plain.Pixel(x, y), bulk.Pixel(x, y))
                    << "texture " << c.texW << " start " << c.x0 << " pixel " << x << "," << y;
            }
        }
    }
}

// Within a scene the clears and draws are made when it ends (or the target is read), with the
// texels, key and states each draw had when it was made: the target is that of drawing at once.
TEST(D3DDevice, SceneDrawsShowWhatEachDrawSaw) {
    auto run = [](CDevice& dev, bool scene) {
        TexturePtr t = MakeTexture(dev, 8, 8);
        t->Fill(PackColor(t->Format(), 255, 0, 0));
        t->SetColorKey(PackColor(t->Format(), 255, 0, 0));
        dev.Clear(0x00102030);
        if (scene) dev.BeginScene();
        dev.Clear(0x00203040);
        dev.SetRenderState(RenderState::ColorKeyEnable, 0);
        dev.SetTexture(0, t);
        TLVertex v[4];
        Quad(v, 10, 10, 300, 470, 0xFFFFFFFF);
        Draw(dev, v);  // red
        t->Fill(PackColor(t->Format(), 0, 255, 0));  // green from here on
        Quad(v, 200, 5, 400, 300, 0xFFFFFFFF);
        Draw(dev, v);
        dev.SetRenderState(RenderState::ColorKeyEnable, 1);
        t->SetColorKey(PackColor(t->Format(), 0, 255, 0));
        Quad(v, 0, 0, 640, 480, 0xFFFFFFFF);
        Draw(dev, v);  // all keyed: nothing
        const uint32_t midScene = dev.Pixel(20, 20);
        // Drawn from a locked texture, then its texels change: the draw shows the old ones.
        dev.SetRenderState(RenderState::ColorKeyEnable, 0);
        uint16_t* bits = t->Lock();
        Quad(v, 500, 20, 520, 40, 0xFFFFFFFF);
        Draw(dev, v);  // green
        std::fill(bits, bits + 64, PackColor(t->Format(), 255, 255, 255));
        t->Unlock();
        t->ClearColorKey();
        dev.SetTexture(0, nullptr);
        Quad(v, 350, 250, 630, 475, 0xFF0000FF);
        Draw(dev, v);  // blue, untextured
        t.reset();     // the scene keeps its draws' textures until they are made
        if (scene) dev.EndScene();
        EXPECT_EQ(0, dev.LiveTextures());
        EXPECT_EQ(0x00FF0000u, midScene);
        return std::vector<uint32_t>(dev.Target(), dev.Target() + W * H);
    };
    CDevice now, later;
    const std::vector<uint32_t> immediate = run(now, false);
    const std::vector<uint32_t> deferred = run(later, true);
    EXPECT_EQ(0x00203040u, immediate[0]);
    EXPECT_EQ(0x00FF0000u, immediate[size_t(400) * W + 20]);
    EXPECT_EQ(0x0000FF00u, immediate[size_t(100) * W + 250]);
    EXPECT_EQ(0x000000FFu, immediate[size_t(400) * W + 500]);
    EXPECT_EQ(0x0000FF00u, immediate[size_t(30) * W + 510]);
    EXPECT_TRUE(immediate == deferred);
}
