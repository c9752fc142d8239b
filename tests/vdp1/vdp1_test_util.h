// A powered-on machine with a VDP1 renderer on a software device, and a guest-side writer of
// command tables (every byte goes through the SH-2 bus).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "platform/d3d_device.h"
#include "scu/scu.h"
#include "support/machine_fixture.h"
#include "support/variant_names.h"
#include "vdp1/vdp1.h"
#include "vdp1/vdp1_renderer.h"

namespace vdp1test {

constexpr uint32_t kVram = 0x25C00000;
constexpr uint32_t kRegs = 0x25D00000;
constexpr uint32_t kTVMR = kRegs + 0x00, kFBCR = kRegs + 0x02, kPTMR = kRegs + 0x04,
                   kEDSR = kRegs + 0x10, kMODR = kRegs + 0x16;

// Command words as a guest lays them out (CMDGRDA and the 16th word left 0).
struct Cmd {
    uint16_t ctrl = 0, link = 0, pmod = 0, colr = 0, srca = 0, size = 0;
    int16_t xa = 0, ya = 0, xb = 0, yb = 0, xc = 0, yc = 0, xd = 0, yd = 0;
};

inline Cmd End() { return Cmd{0x8000}; }
inline Cmd Polygon(uint16_t colr, int x0, int y0, int x1, int y1) {
    Cmd c;
    c.ctrl = 4;
    c.colr = colr;
    c.xa = int16_t(x0), c.ya = int16_t(y0), c.xb = int16_t(x1), c.yb = int16_t(y0);
    c.xc = int16_t(x1), c.yc = int16_t(y1), c.xd = int16_t(x0), c.yd = int16_t(y1);
    return c;
}
inline Cmd Local(int x, int y) {
    Cmd c;
    c.ctrl = 10;
    c.xa = int16_t(x), c.ya = int16_t(y);
    return c;
}
// Normal sprite of w x h pixels at (x, y): colour mode in CMDPMOD bits 3-5.
inline Cmd Sprite(int mode, uint16_t colr, uint32_t charAddress, int w, int h, int x, int y) {
    Cmd c;
    c.ctrl = 0;
    c.pmod = uint16_t(mode << 3);
    c.colr = colr;
    c.srca = uint16_t(charAddress / 8);
    c.size = uint16_t(((w / 8) << 8) | h);
    c.xa = int16_t(x), c.ya = int16_t(y);
    return c;
}

class Vdp1Rig {
public:
    explicit Vdp1Rig(Variant variant, const d3d::DeviceDesc& desc = d3d::DeviceDesc())
        : fx(variant), device(desc), renderer(variant, fx.m.m_pScu.get()) {
        vdp1 = fx.m.m_pVdp1.get();
        renderer.Attach(vdp1, nullptr, &device);
        fx.host.Clear();
    }

    void W16(uint32_t address, uint16_t value) { fx.Write(address, value, ACCESS_WORD); }
    uint16_t R16(uint32_t address) { return uint16_t(fx.Read(address, ACCESS_WORD)); }

    void WriteCommand(uint32_t address, const Cmd& c) {
        const uint16_t words[16] = {c.ctrl,         c.link,         c.pmod,         c.colr,
                                    c.srca,         c.size,         uint16_t(c.xa), uint16_t(c.ya),
                                    uint16_t(c.xb), uint16_t(c.yb), uint16_t(c.xc), uint16_t(c.yc),
                                    uint16_t(c.xd), uint16_t(c.yd), 0,              0};
        for (int i = 0; i < 16; ++i) W16(kVram + address + 2 * uint32_t(i), words[i]);
    }
    // Consecutive entries from address 0.
    void WriteTable(std::initializer_list<Cmd> cmds) {
        uint32_t a = 0;
        for (const Cmd& c : cmds) {
            WriteCommand(a, c);
            a += 32;
        }
    }

    // One frame on the display thread: the trigger check, the mode check, a due frame change,
    // the plot or the erase, then the sprites drawn over a black target.
    void Frame() {
        renderer.CheckPlotTrigger();
        renderer.CheckFrameBufferMode();
        if (fx.m.m_variant == Variant::V06 && renderer.ChangePending()) {
            renderer.ChangeFrame();
            renderer.SetChangePending(false);
        }
        if (renderer.DrawRequest() == 1) {
            renderer.ExecutePlot();
        } else if (renderer.DrawRequest() == 2) {
            renderer.ExecuteErase();
        }
        Render();
    }
    void Render() {
        device.Clear(0);
        device.BeginScene();
        device.SetRenderState(d3d::RenderState::CullMode, 1);
        device.SetRenderState(d3d::RenderState::Clipping, 0);
        device.SetRenderState(d3d::RenderState::ColorKeyEnable, 1);
        renderer.DrawDisplayList(&device);
        device.EndScene();
    }
    // What a guest does to show a table: manual change mode selected twice, so the table is
    // plotted and then displayed (in both programs).
    void ShowTable() {
        W16(kFBCR, 3);
        Frame();
        W16(kFBCR, 3);
        Frame();
    }

    MachineFixture fx;
    d3d::CDevice device;
    CVdp1Renderer renderer;
    CVdp1* vdp1 = nullptr;
};

}  // namespace vdp1test
