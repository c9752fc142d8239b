// Stand-ins for renderer folders that do not provide their factory yet: they keep the display
// working (attach, detach, priorities) and draw nothing. Built only while the real factory is
// missing (see CMakeLists.txt).
#include "display/layer.h"

namespace {

class CPlaceholderLayer final : public ILayerRenderer {
public:
    int CreateTexture(CVdp2* vdp2, d3d::CDevice* device) override {
        m_attached = vdp2 != nullptr && device != nullptr;
        return m_attached ? 1 : 0;
    }
    void ReleaseTexture() override { m_attached = false; }
    bool HasTexture() const override { return m_attached; }
    int UpdateTexture() override { return 0; }
    void DrawTexture(d3d::CDevice*) override {}
    int Priority() const override { return 0; }

private:
    bool m_attached = false;
};

class CPlaceholderVdp1 final : public IVdp1Renderer {
public:
    void Attach(CVdp1*, CD3DWnd*, d3d::CDevice*) override {}
    void ReleaseTextures() override {}
    void CheckPlotTrigger() override {}
    void CheckFrameBufferMode() override {}
    void ChangeFrame() override {}
    void ExecutePlot() override {}
    void ExecuteErase() override {}
    void DrawDisplayList(d3d::CDevice*) override {}
    bool ChangePending() const override { return false; }
    void SetChangePending(bool) override {}
    int DrawRequest() const override { return 0; }
};

}  // namespace

#ifndef TAMARACK_HAVE_LAYER_RENDERERS
ILayerRenderer* CreateLayerRenderer(int, CSaturn*) { return new CPlaceholderLayer; }
#endif
#ifndef TAMARACK_HAVE_VDP1_RENDERER
IVdp1Renderer* CreateVdp1Renderer(CSaturn*) { return new CPlaceholderVdp1; }
#endif
