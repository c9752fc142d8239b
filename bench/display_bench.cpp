// One composed frame: the five VDP2 layers switched on at 320 x 224 (NBG0-NBG3 as 8 x 8 cell
// screens of 16 colours, RBG0 too), brought up to date from VRAM and drawn by priority into the
// 640 x 480 target, on the calling thread. The second case draws five textured screen quads only
// (the rasteriser's share).
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "display/d3d_wnd.h"
#include "bench_support.h"
#include "machine/saturn.h"
#include "platform/d3d_device.h"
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
    for (auto _ : state) display.DrawFrameNow();
    state.SetLabel("320x224, five layers");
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
