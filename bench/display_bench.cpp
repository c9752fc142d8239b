// One composed frame: the five VDP2 layers switched on at 320 x 224 (NBG0-NBG3 as 8 x 8 cell
// screens of 16 colours, RBG0 too, each from its own plane), brought up to date from VRAM, and a
// VDP1 table of a hundred sprites plotted, all drawn by priority into the 640 x 480 target on the
// calling thread. The second case draws five textured screen quads only (the rasteriser's share).
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "display/d3d_wnd.h"
#include "bench_support.h"
#include "machine/saturn.h"
#include "platform/d3d_device.h"
#include "vdp1/vdp1.h"
#include "vdp1/vdp1_renderer.h"
#include "vdp2/nbg.h"
#include "vdp2/vdp2.h"

namespace {

// How many different texels a layer's screen area holds: a layer whose characters decode to
// nothing is one flat colour.
size_t DistinctTexels(const CNbg0& layer, int width, int height) {
    const d3d::CTexture& texture = *layer.m_pTexture;
    std::set<uint16_t> seen;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) seen.insert(texture.Texel(x, y));
    return seen.size();
}

void Put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}

// A game's sprite table in VDP1 VRAM: a hundred 32 x 32 sprites over the screen (70 normal,
// 15 scaled, 15 distorted), from four RGB characters and four colour-table characters with
// their tables, then the end of the table.
constexpr int kSprites = 100;

void WriteSpriteTable(CVdp1& vdp1, std::mt19937& rng) {
    uint8_t* vram = vdp1.m_pVram->m_pData;
    constexpr uint32_t kRgbChars = 0x10000, kLutChars = 0x18000, kTables = 0x1C000;
    for (uint32_t i = kRgbChars; i < kTables + 0x100; ++i) vram[i] = uint8_t(rng());
    for (uint32_t i = kRgbChars; i < kLutChars; i += 2) vram[i] |= 0x80;  // RGB words
    auto position = [&](int range) { return int16_t(int(rng() % uint32_t(range)) - 16); };
    for (int k = 0; k < kSprites; ++k) {
        uint8_t* cmd = vram + uint32_t(k) * 32;
        const bool rgb = k % 2 == 0;
        const uint32_t chr = rgb ? kRgbChars + uint32_t(k % 4) * 0x800
                                 : kLutChars + uint32_t(k % 4) * 0x200;
        const int kind = k < 70 ? 0 : k < 85 ? 1 : 2;  // normal, scaled, distorted
        const int16_t x = position(320), y = position(224);
        uint16_t words[16] = {};
        words[0] = uint16_t(kind == 1 ? 0x0501 : kind);  // scaled: zoom point upper left
        words[2] = uint16_t((rgb ? 5 : 1) << 3);
        words[3] = rgb ? 0 : uint16_t((kTables + uint32_t(k % 4) * 0x20) / 8);
        words[4] = uint16_t(chr / 8);
        words[5] = (32 / 8) << 8 | 32;
        words[6] = uint16_t(x);
        words[7] = uint16_t(y);
        if (kind == 1) {
            words[8] = 48;  // 48 x 40
            words[9] = 40;
        } else if (kind == 2) {  // a quarter turn's tilt
            const int16_t xs[4] = {int16_t(x + 8), int16_t(x + 40), int16_t(x + 32), x};
            const int16_t ys[4] = {y, int16_t(y + 8), int16_t(y + 40), int16_t(y + 32)};
            for (int i = 0; i < 4; ++i) {
                words[6 + 2 * i] = uint16_t(xs[i]);
                words[7 + 2 * i] = uint16_t(ys[i]);
            }
        }
        for (int i = 0; i < 16; ++i) Put16(cmd + 2 * i, words[i]);
    }
    Put16(vram + kSprites * 32, 0x8000);
}

// One frame of the measured loop: a function of its own, so that an instruction count (callgrind
// --toggle-collect) takes the loop's frames alone.
[[gnu::noinline]] void ComposeFrame(CD3DWnd& display, CVdp1& vdp1) {
    vdp1.FBCR = 3;
    display.DrawFrameNow();
}

void BM_ComposeFiveLayers(benchmark::State& state) {
    CSaturn machine(WriteSpinBios("tamarack-display-bench"));
    machine.m_nPowerOffDelayMs = 0;
    machine.PowerOn(false);
    CVdp2& vdp2 = *machine.m_pVdp2;
    std::mt19937 rng(7);
    for (uint32_t i = 0; i < vdp2.m_pVram->m_nSize; ++i) vdp2.m_pVram->m_pData[i] = uint8_t(rng());
    for (uint32_t i = 0; i < vdp2.m_pCram->m_nSize; ++i) vdp2.m_pCram->m_pData[i] = uint8_t(rng());
    uint16_t* r = vdp2.m_awRegs;
    r[VDP2_TVMD] = 0x8000;         // 320 x 224
    r[VDP2_BGON] = 0x001F;         // NBG0-NBG3 and RBG0 on, colour 0 transparent
    r[VDP2_PRINA] = 0x0302;        // NBG0 2, NBG1 3
    r[VDP2_PRINB] = 0x0504;        // NBG2 4, NBG3 5
    r[VDP2_PRIR] = 0x0006;         // RBG0 6
    r[VDP2_CHCTLA] = 0x0000;       // 8 x 8 cells, 16 colours, two-word names for all
    r[VDP2_CHCTLB] = 0x0000;
    r[VDP2_MPABN0] = 0x0001;       // each layer's plane A a page of its own
    r[VDP2_MPABN1] = 0x0002;
    r[VDP2_MPABN2] = 0x0003;
    r[VDP2_MPABN3] = 0x0004;
    r[VDP2_MPABRA] = 0x0005;
    r[VDP2_PRISA] = 0x0004;        // sprites over NBG2, under NBG3
    CVdp1& vdp1 = *machine.m_pVdp1;
    WriteSpriteTable(vdp1, rng);
    CD3DWnd display;
    if (display.StartSynchronous(&machine) != 0) {
        state.SkipWithError("display could not start");
        return;
    }
    const int drawsBefore = display.Device()->DrawCalls();
    display.DrawFrameNow();
    if (display.Device()->DrawCalls() - drawsBefore != 5) {
        state.SkipWithError("not five layers drawn");
        return;
    }
    // Each layer's screen area must hold decoded characters (16 colours from random data).
    for (ILayerRenderer* layer : {&*display.m_pNbg0, &*display.m_pNbg1, &*display.m_pNbg2,
                                  &*display.m_pNbg3, &*display.m_pRbg0}) {
        if (DistinctTexels(*dynamic_cast<CNbg0*>(layer), 320, 224) < 16) {
            state.SkipWithError("a layer decoded nothing");
            return;
        }
    }
    // Manual change each frame, as a game asks at V-Blank: the last plot is shown and the table
    // plotted again.
    vdp1.FBCR = 3;
    display.DrawFrameNow();
    vdp1.FBCR = 3;
    display.DrawFrameNow();
    auto* sprites = dynamic_cast<CVdp1Renderer*>(display.m_pVdp1Renderer.get());
    const int drawsBeforeSprites = display.Device()->DrawCalls();
    vdp1.FBCR = 3;
    display.DrawFrameNow();
    if (sprites == nullptr || sprites->m_DisplayList.size() != size_t(kSprites) ||
        display.Device()->DrawCalls() - drawsBeforeSprites != 5 + kSprites) {
        state.SkipWithError("not a hundred sprites shown");
        return;
    }
    for (auto _ : state) ComposeFrame(display, vdp1);
    state.SetLabel("320x224, five layers, 100 sprites");
    display.Stop();
}
BENCHMARK(BM_ComposeFiveLayers)->Unit(benchmark::kMillisecond);

void BM_DrawFiveScreenQuads(benchmark::State& state) {
    d3d::CDevice dev;
    std::vector<d3d::TexturePtr> textures(5);
    std::mt19937 rng(3);
    for (auto& t : textures) {
        dev.CreateTexture(512, 256, d3d::FormatR5G6B5(), &t);
        uint16_t* bits = t->Lock();
        for (int i = 0; i < 512 * 256; ++i) bits[i] = uint16_t(rng());
        t->Unlock();
        t->SetColorKey(0x001F);
    }
    d3d::TLVertex v[4];
    const float xs[4] = {0, 640, 640, 0}, ys[4] = {0, 0, 480, 480};
    for (int i = 0; i < 4; ++i) {
        v[i].sx = xs[i];
        v[i].sy = ys[i];
        v[i].tu = (i == 1 || i == 2) ? 320.0f / 512 : 0;
        v[i].tv = (i >= 2) ? 224.0f / 256 : 0;
    }
    dev.SetRenderState(d3d::RenderState::ColorKeyEnable, 1);
    for (auto _ : state) {
        dev.Clear(0);
        for (int k = 0; k < 5; ++k) {
            dev.SetTexture(0, textures[size_t(k)]);
            dev.DrawPrimitive(d3d::PrimitiveType::TriangleFan, d3d::kFvfTLVertex, v, 4,
                              d3d::kDpWait);
        }
        benchmark::DoNotOptimize(dev.Target());
    }
    state.SetLabel("five 640x480 textured quads");
}
BENCHMARK(BM_DrawFiveScreenQuads)->Unit(benchmark::kMillisecond);

}  // namespace
