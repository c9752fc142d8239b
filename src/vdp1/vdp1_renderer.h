// The VDP1 renderer: walks the command table once per frame on the display thread and turns
// sprites and polygons into textured quads drawn among the VDP2 layers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/access_size.h"
#include "host/layer.h"
#include "host/variant.h"
#include "platform/d3d_device.h"
#include "vdp1/vdp1.h"

class CScu;

// One quad of the drawing and display lists: the texture key and four corners A, B, C, D.
struct Vdp1Quad {
    static constexpr uint32_t kNoKey = 0xFFFFFFFF;  // never equals a zero-extended 16-bit word
    uint32_t keyColr = kNoKey;
    uint32_t keySrca = kNoKey;
    d3d::TLVertex corners[4];
};

// One cached sprite texture with the key it was made for and its final size.
struct Vdp1TextureEntry {
    uint32_t keyColr = 0;
    uint32_t keySrca = 0;
    d3d::TexturePtr texture;
    int32_t width = 0;
    int32_t height = 0;
};

class CVdp1Renderer : public IVdp1Renderer {
public:
    // Bounds on guest-driven work: entries walked per plot and quads kept in the drawing list.
    static constexpr int kMaxWalkedEntries = 65536;
    static constexpr size_t kMaxDrawListQuads = 65536;

    // scu: where the SpriteEnd bit goes (may be null in tests).
    explicit CVdp1Renderer(Variant variant = Variant::V06, CScu* scu = nullptr);
    ~CVdp1Renderer() override;
    CVdp1Renderer(const CVdp1Renderer&) = delete;
    CVdp1Renderer& operator=(const CVdp1Renderer&) = delete;

    void Attach(CVdp1* vdp1, const IDisplayStatus* display, d3d::CDevice* device) override;
    void ReleaseTextures() override;
    void CheckPlotTrigger() override;
    void CheckFrameBufferMode() override;
    void ChangeFrame() override;
    void ExecutePlot() override;
    void ExecuteErase() override;
    void DrawDisplayList(d3d::CDevice* device) override;
    bool ChangePending() const override { return m_bChangePending != 0; }
    void SetChangePending(bool pending) override { m_bChangePending = pending ? 1 : 0; }
    int DrawRequest() const override { return m_nDrawRequest; }

    // Drawers of the command codes.
    void NormalSpriteDraw();
    void ScaledSpriteDraw();
    void DistordSpriteDraw();
    void PolygonDraw();
    void PolyLineDraw();
    void LineDraw();
    void SetUserClipping();
    void SetSystemClipping();
    void SetLocalCordinate();

    // Textures and their cache.
    d3d::TexturePtr CreateTexture(int width, int height, int* finalSize);
    void FillTexture(d3d::CTexture* texture, uint16_t srca, uint16_t colr, int w, int h);
    void FillTextureLut(d3d::CTexture* texture, uint16_t srca, uint16_t colr, int w, int h);
    void FillTextureRgb(d3d::CTexture* texture, uint16_t srca, uint16_t colr, int w, int h);
    void FillTextureBank(d3d::CTexture* texture, uint16_t srca, uint16_t colr, int w, int h);
    static bool MatchesTexture(uint16_t colr, uint16_t srca, const Vdp1TextureEntry& entry);
    void ClearTextureCache();
    // The common texture step of the sprite drawers: the entry for the current command's key,
    // refilled, or null when no texture could be made.
    const Vdp1TextureEntry* RequestTexture(int w, int h);
    size_t CacheLimit() const { return m_variant == Variant::V03 ? 100 : 400; }

    int m_nDrawRequest = 0;
    std::vector<Vdp1Quad> m_DrawList;
    std::vector<Vdp1Quad> m_DisplayList;
    int m_nSrcWidth = 320, m_nSrcHeight = 224;
    int16_t m_nLocalX = 0, m_nLocalY = 0;
    uint8_t m_bOneCycle = 0;
    int m_nDstWidth = 640, m_nDstHeight = 480;
    uint8_t m_bChangePending = 0;
    const IDisplayStatus* m_pDisplay = nullptr;
    Vdp1Command m_Command;
    uint16_t m_wLastFbcr = 0;
    uint16_t m_wLastPtmr = 0;
    uint16_t m_wLastTvmr = 0xF000;
    CVdp1* m_pVdp1 = nullptr;
    d3d::CDevice* m_pDevice = nullptr;
    std::deque<Vdp1TextureEntry> m_TextureCache;
    d3d::ChannelPacking m_packing;  // of the first texture's format
    bool m_bPackingKnown = false;

    // Erase-and-change mode: whether the next write of FBCR erases (the first one plots).
    uint8_t m_bEraseNext = 0;
    // Earlier program: lists are exchanged at the end of a plot unless this countdown runs, and
    // whether the last mode selected was manual change.
    int m_nExchangeCountdown = 0;
    uint8_t m_bManualChange = 0;
    // Commands executed and entries walked by the last plot.
    int m_nLastExecuted = 0;
    int m_nLastWalked = 0;

    // Tells whether the display still runs; the "Texture Init fail!" box is given up once it
    // does not. Empty means running.
    std::function<bool()> m_isDisplayRunning;

    const Variant m_variant;
    CScu* m_pScu;

private:
    float ToScreenX(int32_t x) const;
    float ToScreenY(int32_t y) const;
    void AppendQuad(const Vdp1Quad& quad);
    void SpriteQuad(const float xs[4], const float ys[4], const Vdp1TextureEntry* entry,
                    float u, float v);
    uint16_t Pack(int r, int g, int b) const;
    uint16_t KeyTexel() const { return Pack(0, 0, 255); }
    void ShowTextureInitFail();
};
