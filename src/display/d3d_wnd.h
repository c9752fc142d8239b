// The emulator's picture: the display object, its thread with its event loop, the frame
// handshake with the emulation thread, frame composition by priority and the keyboard as pad 1.
//
// The display thread owns a software Direct3D device (640 x 480 target) and the renderers. The
// window it draws for is abstract: a front end (or a test) feeds it events through PostEvent and
// key events through KeyEvent, and receives every finished picture through an IFramePresenter.
// The display thread never waits on the thread that feeds it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/keyboard.h"
#include "host/layer.h"
#include "platform/d3d_device.h"
#include "platform/worker_thread.h"

class CSaturn;
class CSettings;
class CVdp1;
class CVdp2;

// Receives each finished picture on the display thread. Must not block on the GUI thread.
class IFramePresenter {
public:
    virtual ~IFramePresenter() = default;
    // pixels: 0x00RRGGBB rows, pitch pixels apart. false reports a failed present.
    virtual bool Present(const uint32_t* pixels, int width, int height, int pitch) = 0;
    // The display toggled between window and full screen.
    virtual void OnFullScreen(bool fullScreen) { (void)fullScreen; }
};

// Keeps the last picture (for tests and headless runs).
class CHeadlessPresenter : public IFramePresenter {
public:
    bool Present(const uint32_t* pixels, int width, int height, int pitch) override;
    void OnFullScreen(bool fullScreen) override { m_bFullScreen.store(fullScreen); }

    // Copy of the last picture (width * height pixels); empty before the first.
    std::vector<uint32_t> LastImage(int* width = nullptr, int* height = nullptr) const;
    uint64_t Frames() const { return m_nFrames.load(); }
    bool FullScreen() const { return m_bFullScreen.load(); }
    // Test knob: presents fail from now on.
    std::atomic<bool> m_bFail{false};

private:
    mutable std::mutex m_lock;
    std::vector<uint32_t> m_image;
    int m_width = 0;
    int m_height = 0;
    std::atomic<uint64_t> m_nFrames{0};
    std::atomic<bool> m_bFullScreen{false};
};

// What the window sends the display thread (the messages of its event loop).
struct DisplayEvent {
    enum Type {
        Create,       // the window was created (sent by the display itself)
        Size,         // the window changed size; minimised says whether it is now minimised
        Activate,     // the window became active (active true) or inactive
        LButtonDown,  // left click in the window
        Command,      // a window command (id)
        Destroy,      // the window goes away
        Quit,         // ends the event loop with code
    };
    Type type = Size;
    bool minimised = false;
    bool active = true;
    int id = 0;
    int code = 0;
};

class CD3DWnd : public IDisplayStatus {
public:
    static constexpr int kCmdToggleFullScreen = 40003;

    CD3DWnd();
    virtual ~CD3DWnd();
    CD3DWnd(const CD3DWnd&) = delete;
    CD3DWnd& operator=(const CD3DWnd&) = delete;

    // GUI thread. Start: 0, or -1 when the thread cannot be created. Stop: 0, or -1.
    int Start(CSaturn* saturn);
    int Stop();
    void LoadVideoSettings();
    // Without the display thread (benchmarks, golden tests): builds the renderers, the window
    // state and the device on the calling thread (0, or -1); DrawFrameNow then draws and
    // presents one handed-over frame there and sets TVMD bit 15, as a handover would.
    int StartSynchronous(CSaturn* saturn);
    void DrawFrameNow();
    void ApplyVideoSettings(const CSettings& settings);

    // Emulation thread (through the host hooks).
    void HandOverFrame();
    // Every store to the frame-ready flag goes through here: it wakes the hand-over's waits.
    void SetFrameReady(uint8_t ready) { StoreFlag(m_bFrameReady, ready); }
    void ReadPad(uint16_t* pad1, uint16_t* pad2);

    // The window side, any thread: events for the display loop, keys for the pad.
    void PostEvent(const DisplayEvent& event);
    void KeyEvent(uint8_t code, bool down) { m_keyState.KeyEvent(code, down); }
    CKeyState& KeyState() { return m_keyState; }

    // Where pictures go; set before Start (the default keeps the last picture).
    void SetPresenter(IFramePresenter* presenter);
    CHeadlessPresenter& Headless() { return m_headless; }
    // Test knobs, set before Start: the device to build, a window that cannot be created.
    void SetDeviceDesc(const d3d::DeviceDesc& desc) { m_deviceDesc = desc; }
    void SetWindowCreationFails(bool fail) { m_bFailWindow = fail; }
    // Where the renderers come from (default: the renderer folders' factories); before Start.
    using LayerFactory = std::function<std::unique_ptr<ILayerRenderer>(int layer, CSaturn* saturn)>;
    using Vdp1Factory = std::function<std::unique_ptr<IVdp1Renderer>(CSaturn* saturn)>;
    void SetRendererFactories(LayerFactory layers, Vdp1Factory vdp1) {
        m_layerFactory = std::move(layers);
        m_vdp1Factory = std::move(vdp1);
    }
    // Called on the display thread right after the device is built (tests use it to set the
    // device's failure knobs).
    void SetDeviceCreatedHook(std::function<void(d3d::CDevice&)> hook) {
        m_deviceCreatedHook = std::move(hook);
    }

    // The framework's state.
    bool IsActive() const { return m_bActive.load(); }
    bool IsReady() const { return m_bReady.load(); }
    bool IsFullScreen() const { return m_bFullScreen.load(); }
    bool WindowExists() const { return m_bWindow.load(); }
    bool ThreadFinished() const { return m_thread.Finished(); }
    int ThreadExitCode() const { return m_thread.ExitCode(); }
    const std::string& Title() const { return m_strWindowTitle; }
    // Frames drawn (render-and-present steps that drew a handed-over frame).
    uint64_t FramesDrawn() const { return m_nFramesDrawn.load(); }
    // The display thread sits in its wait for a frame (or is about to): it takes no event before
    // the next frame or a stop.
    bool WaitsForFrame() const { return m_bWaitsForFrame.load(); }

    // The display thread's parts (also reachable for tests that drive the thread's steps).
    int ThreadProc();
    int Run();
    int MsgProc(const DisplayEvent& event);
    int InitDeviceObjects();
    int DeleteDeviceObjects();
    int FrameMove(float time);
    int Render();
    d3d::CDevice* Device() { return m_pDevice.get(); }

    std::atomic<uint8_t> m_bRunning{0};
    bool IsRunning() const override { return m_bRunning.load() != 0; }
    CSaturn* m_pSaturn = nullptr;
    CVdp2* m_pVdp2 = nullptr;
    CVdp1* m_pVdp1 = nullptr;
    std::unique_ptr<ILayerRenderer> m_pNbg0;
    std::unique_ptr<ILayerRenderer> m_pNbg1;
    std::unique_ptr<ILayerRenderer> m_pNbg2;
    std::unique_ptr<ILayerRenderer> m_pNbg3;
    std::unique_ptr<ILayerRenderer> m_pRbg0;
    std::unique_ptr<IVdp1Renderer> m_pVdp1Renderer;
    // The machine's program, for the emulation thread's pad reads and hand-overs while Start
    // changes m_pSaturn.
    std::atomic<bool> m_bV03{false};
    // One keyboard for the display's life: the emulation thread may read it at any time, so it is
    // reset in place at each Start, never replaced.
    const std::unique_ptr<CKeyboard> m_pKeyboard;
    std::atomic<uint8_t> m_bFrameReady{0};
    std::atomic<uint8_t> m_bVideoOn{1};
    std::atomic<uint8_t> m_bNBG0{1};
    std::atomic<uint8_t> m_bNBG1{1};
    std::atomic<uint8_t> m_bNBG2{1};
    std::atomic<uint8_t> m_bNBG3{1};
    std::atomic<uint8_t> m_bVDP1{1};

private:
    void MakeParts(CSaturn* saturn);
    void DeleteRenderers();
    bool CreateWindowAndDevice();
    void ReleaseDevice();
    void RebuildDevice();
    int FrameworkMsgProc(const DisplayEvent& event);
    bool RenderAndPresent();
    void DestroyWindow();
    bool TakeEvent(bool block, DisplayEvent* event);
    bool V03() const;
    // The hand-over's flags (m_bFrameReady, m_bRunning, m_bStopRequest): each store is followed
    // by a wake-up under m_frameLock, and each wait tests its flags under that lock, so no change
    // is missed between the test and the wait.
    void StoreFlag(std::atomic<uint8_t>& flag, uint8_t value);
    template <typename Done>
    void WaitForFlags(Done done);

    // The framework's state.
    std::atomic<bool> m_bActive{false};
    std::atomic<bool> m_bReady{false};
    std::atomic<bool> m_bWindow{false};
    std::atomic<bool> m_bFullScreen{false};
    std::atomic<bool> m_bAppPointer{false};  // messages reach MsgProc only while set
    std::string m_strWindowTitle;
    bool m_bDepthBuffer = false;
    bool m_bStereo = false;
    bool m_bShowStats = false;
    std::unique_ptr<d3d::CDevice> m_pDevice;
    d3d::DeviceDesc m_deviceDesc;
    bool m_bFailWindow = false;
    std::function<void(d3d::CDevice&)> m_deviceCreatedHook;
    LayerFactory m_layerFactory = CreateLayerRenderer;
    Vdp1Factory m_vdp1Factory = CreateVdp1Renderer;

    // The stop request: set by Stop, so that a stop during start-up ends the thread.
    std::atomic<uint8_t> m_bStopRequest{0};
    platform::CWorkerThread m_thread;

    std::mutex m_frameLock;
    std::condition_variable m_frameSignal;

    std::mutex m_queueLock;
    std::condition_variable m_queueSignal;
    std::deque<DisplayEvent> m_queue;
    uint64_t m_nRebuilds = 0;  // device rebuilds so far (display thread)

    CKeyState m_keyState;
    CHeadlessPresenter m_headless;
    IFramePresenter* m_pPresenter = &m_headless;
    std::atomic<uint64_t> m_nFramesDrawn{0};
    std::atomic<bool> m_bWaitsForFrame{false};
};
