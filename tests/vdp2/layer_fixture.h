// Layer renderers on a software device over a powered-on machine, with the display's order of
// composition (black, then priorities 1 to 7: NBG3, NBG2, NBG1, NBG0, RBG0 at each).
#pragma once

#include <memory>

#include "platform/d3d_device.h"
#include "vdp2/nbg.h"
#include "vdp2_fixture.h"

struct LayerBench : Vdp2Machine {
    explicit LayerBench(Variant variant = Variant::V06,
                        const d3d::DeviceDesc& desc = d3d::DeviceDesc())
        : Vdp2Machine(variant), device(desc) {
        layers[0] = std::make_unique<CNbg0>(variant);
        layers[1] = std::make_unique<CNbg1>(variant);
        layers[2] = std::make_unique<CNbg2>(variant);
        layers[3] = std::make_unique<CNbg3>(variant);
        layers[4] = std::make_unique<CRbg0>(variant);
        for (auto& layer : layers) layer->CreateTexture(&Vdp2(), &device);
        SetScreen(320, 224);
    }

    CNbg0& Layer(int i) { return *layers[i]; }
    void SetScreen(int width, int height) {
        Vdp2().m_nScreenWidth = width;
        Vdp2().m_nScreenHeight = height;
    }
    void Update() {
        for (auto& layer : layers) layer->UpdateTexture();
    }
    // One frame: the layer updates, then the composition.
    const uint32_t* Frame() {
        Update();
        Compose();
        return device.Target();
    }
    void Compose() {
        device.BeginScene();
        device.Clear(0);
        device.SetRenderState(d3d::RenderState::ColorKeyEnable, 1);
        const int order[5] = {3, 2, 1, 0, 4};
        for (int p = m_variant03() ? 0 : 1; p <= 7; ++p) {
            for (int i : order) {
                if (layers[i]->Priority() == p) layers[i]->DrawTexture(&device);
            }
        }
        device.EndScene();
    }
    bool m_variant03() { return m.m_variant == Variant::V03; }
    // The layer texture's texel at (x, y) as 8-bit channels 0x00RRGGBB (R5G6B5 textures).
    uint32_t TexelRgb(int layer, int x, int y) {
        const uint16_t t = layers[layer]->m_pTexture->Texel(x, y);
        const uint32_t r = (t >> 11) & 0x1F, g = (t >> 5) & 0x3F, b = t & 0x1F;
        return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }

    d3d::CDevice device;
    std::unique_ptr<CNbg0> layers[5];
};

// 15-bit colour word from 5-bit channels.
constexpr uint16_t Rgb15(int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); }
