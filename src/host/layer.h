// What the display calls of the renderers it owns: the five VDP2 layer renderers (CNbg0 and the
// layers derived from it: CNbg1, CNbg2, CNbg3, CRbg0) and the VDP1 renderer (CVdp1Renderer).
// All of it runs on the display thread, while the emulation thread waits in the frame handshake
// (device creation and release excepted).
//
// The renderer folders implement these interfaces and the two factory functions below
// (CreateLayerRenderer in src/vdp2, CreateVdp1Renderer in src/vdp1). The interfaces lie below
// both sides, so that the renderers reach the display only through IDisplayStatus.
#pragma once

#include <cstdint>
#include <memory>

class CSaturn;
class CVdp1;
class CVdp2;
namespace d3d {
class CDevice;
}

// Layer indices: the screen's bit number in CLOFEN/CLOFSL, and the order the display creates them.
enum LayerIndex : int {
    LAYER_NBG0 = 0,
    LAYER_NBG1 = 1,
    LAYER_NBG2 = 2,
    LAYER_NBG3 = 3,
    LAYER_RBG0 = 4
};

// What a renderer may ask of the display that owns it.
class IDisplayStatus {
public:
    // Whether the display thread still runs.
    virtual bool IsRunning() const = 0;

protected:
    ~IDisplayStatus() = default;
};

class ILayerRenderer {
public:
    virtual ~ILayerRenderer() = default;
    // Builds the layer texture on the device and keeps the VDP2 object and the device:
    // 1 on success, 0 on failure (the layer then stays detached).
    virtual int CreateTexture(CVdp2* vdp2, d3d::CDevice* device) = 0;
    // Releases the texture and forgets the device: until the next CreateTexture the layer is
    // detached and its update and draw do nothing.
    virtual void ReleaseTexture() = 0;
    virtual bool HasTexture() const = 0;
    // The per-frame update from the VDP2 state (priority, displayed flag, texture contents);
    // nothing while detached. The result is not used.
    virtual int UpdateTexture() = 0;
    // Draws the layer's screen-sized quad; nothing while detached or not displayed.
    virtual void DrawTexture(d3d::CDevice* device) = 0;
    // The priority read by the last update (0-7); the display never draws priority 0.
    virtual int Priority() const = 0;
};

class IVdp1Renderer {
public:
    virtual ~IVdp1Renderer() = default;
    // Called when the display's device objects are made: empties the texture cache (without
    // releasing) and the drawing list, and keeps the three pointers (display may be null).
    virtual void Attach(CVdp1* vdp1, const IDisplayStatus* display, d3d::CDevice* device) = 0;
    // Called when the device objects are dropped: releases every cached texture, empties both
    // lists and detaches from the device (a detached renderer does nothing).
    virtual void ReleaseTextures() = 0;
    virtual void CheckPlotTrigger() = 0;
    virtual void CheckFrameBufferMode() = 0;
    virtual void ChangeFrame() = 0;
    virtual void ExecutePlot() = 0;
    virtual void ExecuteErase() = 0;
    virtual void DrawDisplayList(d3d::CDevice* device) = 0;
    // m_bChangePending and m_nDrawRequest (0 none, 1 plot, 2 erase).
    virtual bool ChangePending() const = 0;
    virtual void SetChangePending(bool pending) = 0;
    virtual int DrawRequest() const = 0;
};

// Factories. The machine gives the variant and (for the VDP1 renderer) the SCU.
// CreateLayerRenderer makes CNbg0, CNbg1, CNbg2, CNbg3 or CRbg0 for LAYER_NBG0..LAYER_RBG0.
std::unique_ptr<ILayerRenderer> CreateLayerRenderer(int layer, CSaturn* saturn);
std::unique_ptr<IVdp1Renderer> CreateVdp1Renderer(CSaturn* saturn);

// What the display asks of the VDP2 chip itself (implemented in src/vdp2), so that it needs none
// of the chip's headers.
// The frame has been shown: TVMD's display bit is set.
void vdp2_display_frame_shown(CVdp2* vdp2);
// Before the layers' update: the screen size from TVMD.
void vdp2_display_take_screen_size(CVdp2* vdp2);
// After the update: the register and colour RAM change flags are cleared.
void vdp2_display_frame_updated(CVdp2* vdp2);
// The sprites' priority (PRISA bits 0-2).
int vdp2_display_sprite_priority(const CVdp2* vdp2);
