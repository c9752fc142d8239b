// A powered-on machine (no emulation thread) with a display started on it, drawing with test
// renderers whose quads, priorities and failures the test sets. The test thread plays the
// emulation thread: it hands frames over and reads the pad.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "display/d3d_wnd.h"
#include "machine/saturn.h"
#include "platform/d3d_device.h"
#include "support/machine_fixture.h"
#include "vdp2/vdp2.h"

struct Rect {
    float x0, y0, x1, y1;
};

// A layer drawn as one textured rectangle of a solid colour with a keyed (pure blue) hole.
struct TestLayer final : ILayerRenderer {
    int index = 0;
    int priority = 0;
    bool displayed = true;
    uint8_t r = 0, g = 0, b = 0;
    Rect rect{0, 0, 0, 0};
    int ratio = 0;  // colour calculation ratio, 0 off
    bool failCreate = false;

    d3d::CDevice* device = nullptr;
    d3d::TexturePtr texture;
    int creates = 0, updates = 0, draws = 0;
    std::function<void()> onCreate;
    std::function<void()> onUpdate;
    std::function<void()> onDraw;

    int CreateTexture(CVdp2* vdp2, d3d::CDevice* dev) override {
        ++creates;
        if (onCreate) onCreate();
        if (failCreate || vdp2 == nullptr) return 0;
        if (dev->CreateTexture(8, 8, d3d::FormatR5G6B5(), &texture) != d3d::kOk) return 0;
        device = dev;
        return 1;
    }
    void ReleaseTexture() override {
        texture.reset();
        device = nullptr;
    }
    bool HasTexture() const override { return texture != nullptr; }
    int UpdateTexture() override {
        if (!texture) return 0;
        ++updates;
        uint16_t* bits = texture->Lock();
        if (bits == nullptr) return 0;
        const uint16_t solid = d3d::PackColor(texture->Format(), r, g, b);
        const uint16_t key = d3d::PackColor(texture->Format(), 0, 0, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                bits[y * 8 + x] = (x >= 3 && x < 5 && y >= 3 && y < 5) ? key : solid;
        texture->Unlock();
        texture->SetColorKey(key);
        if (onUpdate) onUpdate();
        return 0;
    }
    void DrawTexture(d3d::CDevice* dev) override {
        if (!texture || !displayed) return;
        ++draws;
        if (onDraw) onDraw();
        d3d::TLVertex v[4];
        const float xs[4] = {rect.x0, rect.x1, rect.x1, rect.x0};
        const float ys[4] = {rect.y0, rect.y0, rect.y1, rect.y1};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            v[i].sx = xs[i];
            v[i].sy = ys[i];
            v[i].diffuse = (uint32_t(ratio) << 27) | 0x00FFFFFF;
            v[i].tu = us[i];
            v[i].tv = vs[i];
        }
        if (ratio) {
            dev->SetTextureStageState(0, d3d::TextureStageState::AlphaArg1, d3d::kTaDiffuse);
            dev->SetTextureStageState(0, d3d::TextureStageState::AlphaOp, d3d::kTopSelectArg1);
            dev->SetRenderState(d3d::RenderState::SrcBlend, d3d::kBlendInvSrcAlpha);
            dev->SetRenderState(d3d::RenderState::DestBlend, d3d::kBlendSrcAlpha);
            dev->SetRenderState(d3d::RenderState::AlphaBlendEnable, 1);
        }
        dev->SetTexture(0, texture);
        dev->DrawPrimitive(d3d::PrimitiveType::TriangleFan, d3d::kFvfTLVertex, v, 4,
                           d3d::kDpWait);
        dev->SetRenderState(d3d::RenderState::AlphaBlendEnable, 0);
        dev->SetTexture(0, nullptr);
    }
    int Priority() const override { return priority; }
};

// Sprites as one untextured rectangle; records the frame steps it is asked for.
struct TestVdp1 final : IVdp1Renderer {
    Rect rect{0, 0, 0, 0};
    uint32_t color = 0xFFFF00FF;
    bool attached = false;
    bool changePending = false;
    int drawRequest = 0;
    std::vector<std::string> calls;

    void Attach(CVdp1*, const IDisplayStatus*, d3d::CDevice* dev) override {
        attached = dev != nullptr;
        calls.push_back("Attach");
    }
    void ReleaseTextures() override {
        attached = false;
        calls.push_back("ReleaseTextures");
    }
    void CheckPlotTrigger() override { calls.push_back("CheckPlotTrigger"); }
    void CheckFrameBufferMode() override { calls.push_back("CheckFrameBufferMode"); }
    void ChangeFrame() override { calls.push_back("ChangeFrame"); }
    void ExecutePlot() override {
        calls.push_back("ExecutePlot");
        drawRequest = 0;
    }
    void ExecuteErase() override {
        calls.push_back("ExecuteErase");
        drawRequest = 0;
    }
    void DrawDisplayList(d3d::CDevice* dev) override {
        if (!attached) return;
        calls.push_back("DrawDisplayList");
        d3d::TLVertex v[4];
        const float xs[4] = {rect.x0, rect.x1, rect.x1, rect.x0};
        const float ys[4] = {rect.y0, rect.y0, rect.y1, rect.y1};
        for (int i = 0; i < 4; ++i) {
            v[i].sx = xs[i];
            v[i].sy = ys[i];
            v[i].rhw = 0;
            v[i].diffuse = color;
        }
        dev->DrawPrimitive(d3d::PrimitiveType::TriangleFan, d3d::kFvfTLVertex, v, 4,
                           d3d::kDpWait);
    }
    bool ChangePending() const override { return changePending; }
    void SetChangePending(bool pending) override { changePending = pending; }
    int DrawRequest() const override { return drawRequest; }
};

template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs = 30000) {
    return WaitUntil(pred, std::chrono::milliseconds(timeoutMs));
}

struct DisplayFixture {
    explicit DisplayFixture(Variant variant = Variant::V06) : machine(variant) {
        display.SetRendererFactories(
            [this](int index, CSaturn*) -> std::unique_ptr<ILayerRenderer> {
                auto layer = std::make_unique<TestLayer>();
                layer->index = index;
                layers[index] = layer.get();
                return layer;
            },
            [this](CSaturn*) -> std::unique_ptr<IVdp1Renderer> {
                auto renderer = std::make_unique<TestVdp1>();
                vdp1 = renderer.get();
                return renderer;
            });
    }
    ~DisplayFixture() { display.Stop(); }

    // Starts the display and waits until its window and device are up.
    void Start() {
        ASSERT_EQ(0, display.Start(&machine.m));
        ASSERT_TRUE(WaitFor([&] { return display.IsReady(); }));
    }
    // Starts the display with scene run on the display thread once the renderers exist and
    // before the first draw. The earlier program's thread draws every 20 ms without waiting for
    // a frame: what its Render reads is set here, not after Start.
    void StartWithScene(std::function<void()> scene) {
        display.SetDeviceCreatedHook([scene = std::move(scene)](d3d::CDevice&) { scene(); });
        Start();
    }
    // Posts an event once the display sits in its wait for a frame: the loop takes it right
    // after the next frame, not before.
    void PostBetweenFrames(const DisplayEvent& event) {
        ASSERT_TRUE(WaitFor([&] { return display.WaitsForFrame(); }));
        display.PostEvent(event);
    }
    uint16_t& Reg(int index) { return machine.m.m_pVdp2->m_awRegs[index]; }
    std::vector<uint32_t> Picture() { return display.Headless().LastImage(); }
    uint32_t PixelAt(int x, int y) { return Picture()[size_t(y) * 640 + x]; }

    MachineFixture machine;
    CD3DWnd display;
    TestLayer* layers[5] = {};
    TestVdp1* vdp1 = nullptr;
};
