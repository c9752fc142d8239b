// The renderer inside the running display: sprites of a guest command table composed among
// VDP2 layers by the sprite priority, and the registers the guest reads afterwards.
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "scu/scu.h"
#include "support/golden.h"
#include "vdp1/vdp1.h"
#include "vdp1/vdp1_renderer.h"
#include "vdp1_test_util.h"

using namespace vdp1test;

namespace {

struct SpriteDisplay {
    explicit SpriteDisplay(Variant variant) : f(variant) {
        f.display.SetRendererFactories(
            [this](int index, CSaturn*) -> std::unique_ptr<ILayerRenderer> {
                auto layer = std::make_unique<TestLayer>();
                layer->index = index;
                f.layers[index] = layer.get();
                return layer;
            },
            [](CSaturn* saturn) { return CreateVdp1Renderer(saturn); });
    }
    void Write16(uint32_t address, uint16_t value) {
        f.machine.Write(address, value, ACCESS_WORD);
    }
    void WriteTable(std::initializer_list<Cmd> cmds) {
        uint32_t a = 0;
        for (const Cmd& c : cmds) {
            const uint16_t words[14] = {c.ctrl,         c.link,         c.pmod,
                                        c.colr,         c.srca,         c.size,
                                        uint16_t(c.xa), uint16_t(c.ya), uint16_t(c.xb),
                                        uint16_t(c.yb), uint16_t(c.xc), uint16_t(c.yc),
                                        uint16_t(c.xd), uint16_t(c.yd)};
            for (uint32_t i = 0; i < 14; ++i) Write16(kVram + a + 2 * i, words[i]);
            a += 32;
        }
    }
    // The emulation side of one frame: hand it over and wait until it is drawn.
    void Frame() {
        const uint64_t drawn = f.display.FramesDrawn();
        f.display.HandOverFrame();
        ASSERT_TRUE(WaitFor([&] { return f.display.FramesDrawn() > drawn; }));
    }

    DisplayFixture f;
};

class Vdp1Display : public ::testing::TestWithParam<Variant> {};

TEST_P(Vdp1Display, SpritesLieBetweenLayersByPriority) {
    SpriteDisplay s(GetParam());
    // NBG0 at priority 3 on the left, NBG1 at 5 across the middle, NBG3 at 4 on the right:
    // sprites at 4 lie over NBG0, over NBG3 (same priority: sprites on top), under NBG1.
    struct {
        int index, priority;
        uint8_t r, g, b;
        Rect rect;
    } layers[] = {
        {0, 3, 160, 0, 0, {0, 0, 320, 480}},
        {1, 5, 0, 160, 0, {0, 200, 640, 280}},
        {3, 4, 0, 0, 160, {320, 0, 640, 480}},
        {2, 0, 255, 255, 255, {0, 0, 0, 0}},  // unused (the earlier program draws priority 0)
        {4, 0, 255, 255, 255, {0, 0, 0, 0}},
    };
    s.f.StartWithScene([&] {
        for (const auto& l : layers) {
            TestLayer& t = *s.f.layers[l.index];
            t.priority = l.priority;
            t.r = l.r, t.g = l.g, t.b = l.b;
            t.rect = l.rect;
        }
        s.f.Reg(VDP2_PRISA) = 4;
    });
    s.WriteTable({
        Polygon(0xFFFF, 60, 40, 260, 180),         // white, across all three layers
        Polygon(0x801F, 140, 20, 180, 200),        // red bar on top of it
        End(),
    });
    s.Write16(kFBCR, 3);
    s.Frame();
    s.Write16(kFBCR, 3);
    s.Frame();
    EXPECT_EQ(s.f.PixelAt(200, 150), 0xF8F8F8u);  // sprite over NBG0
    EXPECT_EQ(s.f.PixelAt(450, 150), 0xF8F8F8u);  // sprite over NBG3 (same priority)
    EXPECT_EQ(s.f.PixelAt(200, 240) & 0xFF00FFu, 0u);  // NBG1 covers the sprites
    EXPECT_NE(s.f.PixelAt(200, 240) & 0x00FF00u, 0u);
    EXPECT_TRUE(golden::MatchesGolden("vdp1", "priority_among_layers", s.f.Picture().data(), 640,
                                      480, 640));

    // What the guest reads back after the frames: FBCR 0xFFFF, EDSR 0xFFFF, SpriteEnd raised.
    EXPECT_EQ(s.f.machine.Read(kFBCR, ACCESS_WORD), 0xFFFFu);
    EXPECT_EQ(s.f.machine.Read(kEDSR, ACCESS_WORD), 0xFFFFu);
    EXPECT_EQ(s.f.machine.m.m_pScu->InterruptSatus.load() & 0x2000, 0x2000u);

    // Sprites at priority 6 lie over everything. The earlier program's thread draws at any
    // time: the register changes in the frame step, on that thread.
    s.f.layers[0]->onUpdate = [&] { s.f.Reg(VDP2_PRISA) = 6; };
    s.Frame();
    EXPECT_EQ(s.f.PixelAt(200, 240), 0xF8F8F8u);
}

INSTANTIATE_TEST_SUITE_P(Variants, Vdp1Display, ::testing::Values(Variant::V06, Variant::V03),
                         VariantName);

}  // namespace
