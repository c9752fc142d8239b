/*
 * Runs the emulated machine's display. Start builds the five layer renderers and the VDP1 renderer
 * from factories, then starts a thread that makes the device and loops: it takes queued events,
 * then waits for the emulation thread to hand over a frame through m_bFrameReady, guarded by
 * m_frameLock and m_frameSignal. Events pass through MsgProc to FrameworkMsgProc, which rebuild
 * the device on a resize or full-screen toggle and release it on Destroy. Each frame is composed
 * by FrameMove, drawn by priority in Render, and given to a presenter, by default the headless one
 * that keeps a copy. The V03 variant skips the handshake and draws every 20 ms; StartSynchronous
 * makes the device on the caller's thread for DrawFrameNow.
 */
#include "display/d3d_wnd.h"

#include <cstring>

#include "host/host.h"
#include "host/settings.h"
#include "machine/saturn.h"
#include "platform/platform.h"

namespace {
constexpr uint32_t kClearBlack = 0;
}  // namespace

// ---------------------------------------------------------------------------------------------
// CHeadlessPresenter

bool CHeadlessPresenter::Present(const uint32_t* pixels, int width, int height, int pitch) {
    // When m_bFail is set, Present reports failure, and the caller then destroys the window.
    if (m_bFail.load()) return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stored packed, with rows width long. pitch counts uint32_t pixels, so row y starts at
        // pixels + y*pitch; with width 320 and pitch 352, 320 of each 352 pixels are copied.
        m_image.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            std::memcpy(&m_image[size_t(y) * size_t(width)], pixels + size_t(y) * size_t(pitch),
                        size_t(width) * sizeof(uint32_t));
        }
        m_width = width;
        m_height = height;
    }
    m_nFrames.fetch_add(1);
    return true;
}

// The image is copied under the lock, so a concurrent Present cannot tear it.
std::vector<uint32_t> CHeadlessPresenter::LastImage(int* width, int* height) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (width) *width = m_width;
    if (height) *height = m_height;
    return m_image;
}

// ---------------------------------------------------------------------------------------------
// Construction, start and stop (GUI thread)

CD3DWnd::CD3DWnd() : m_pKeyboard(std::make_unique<CKeyboard>()), m_strWindowTitle("SEGA Saturn") {
    m_bDepthBuffer = true;
    m_bStereo = true;
    m_bShowStats = true;
}

CD3DWnd::~CD3DWnd() {
    // Also runs when m_bRunning is already 0 but the thread is still joinable, so the thread is
    // joined before the renderers go.
    if (m_bRunning.load() || m_thread.Joinable()) Stop();
    DeleteRenderers();
    m_pKeyboard->Free();
    m_pDevice.reset();
}

// The one teardown order of the renderers: the five layers, then the VDP1 renderer.
void CD3DWnd::DeleteRenderers() {
    for (std::unique_ptr<ILayerRenderer>* layer :
         {&m_pNbg0, &m_pNbg1, &m_pNbg2, &m_pNbg3, &m_pRbg0}) {
        layer->reset();
    }
    m_pVdp1Renderer.reset();
}

void CD3DWnd::SetPresenter(IFramePresenter* presenter) {
    // A null presenter restores the headless one, so this setter never leaves the pointer null.
    m_pPresenter = presenter ? presenter : &m_headless;
}

bool CD3DWnd::V03() const {
    return m_bV03.load(std::memory_order_relaxed);
}

// 0 when the thread starts. Otherwise -1, with m_bRunning cleared again. A window that fails to
// appear fails inside the thread, not here.
int CD3DWnd::Start(CSaturn* saturn) {
    MakeParts(saturn);
    // The display is running from here until Stop; the thread's loop only reads the flag, so a
    // Stop during the thread's start-up ends it.
    StoreFlag(m_bStopRequest, 0);
    StoreFlag(m_bRunning, 1);
    if (!m_thread.Start([this] { return ThreadProc(); })) {
        StoreFlag(m_bRunning, 0);
        return -1;
    }
    return 0;
}

// No thread: m_bAppPointer is set first so that MsgProc handles the Create event, and the caller
// then draws with DrawFrameNow.
int CD3DWnd::StartSynchronous(CSaturn* saturn) {
    MakeParts(saturn);
    StoreFlag(m_bStopRequest, 0);
    StoreFlag(m_bRunning, 1);
    m_bAppPointer.store(true);
    if (!CreateWindowAndDevice()) {
        StoreFlag(m_bRunning, 0);
        return -1;
    }
    return 0;
}

// Raises the frame flag for the length of the draw so FrameMove composes the frame, then lowers it
// and tells VDP2 the frame was shown.
void CD3DWnd::DrawFrameNow() {
    if (!m_bReady.load() || !m_bActive.load()) return;
    SetFrameReady(1);
    if (m_pVdp1Renderer) m_pVdp1Renderer->CheckPlotTrigger();
    if (!RenderAndPresent()) DestroyWindow();
    SetFrameReady(0);
    if (m_pVdp2) vdp2_display_frame_shown(m_pVdp2);
}

void CD3DWnd::MakeParts(CSaturn* saturn) {
    // Old renderers go first, so a second Start replaces them.
    DeleteRenderers();
    m_pSaturn = saturn;
    // False when there is no machine.
    m_bV03.store(saturn != nullptr && saturn->m_variant == Variant::V03, std::memory_order_relaxed);
    m_pVdp2 = saturn ? saturn->m_pVdp2.get() : nullptr;
    m_pVdp1 = saturn ? saturn->m_pVdp1.get() : nullptr;

    // The factories receive saturn as given, which may be null.
    m_pNbg0 = m_layerFactory(LAYER_NBG0, saturn);
    m_pNbg1 = m_layerFactory(LAYER_NBG1, saturn);
    m_pNbg2 = m_layerFactory(LAYER_NBG2, saturn);
    m_pNbg3 = m_layerFactory(LAYER_NBG3, saturn);
    m_pRbg0 = m_layerFactory(LAYER_RBG0, saturn);
    m_pVdp1Renderer = m_vdp1Factory(saturn);
    m_pKeyboard->Reset();

    LoadVideoSettings();
}

void CD3DWnd::LoadVideoSettings() {
    CSettings settings;
    settings.ReadSettings();
    ApplyVideoSettings(settings);
}

void CD3DWnd::ApplyVideoSettings(const CSettings& settings) {
    // Atomics, because the display thread reads them on every frame.
    m_bVideoOn.store(settings.m_bVideoOn);
    m_bNBG0.store(settings.m_bNBG0);
    m_bNBG1.store(settings.m_bNBG1);
    m_bNBG2.store(settings.m_bNBG2);
    m_bNBG3.store(settings.m_bNBG3);
    m_bVDP1.store(settings.m_bVDP1);
}

int CD3DWnd::Stop() {
    // The display thread leaves its loop at its next turn. A waiting emulation thread is
    // released only after that thread has ended, so it never writes the video state while a
    // frame it handed over is still being composed.
    StoreFlag(m_bStopRequest, 1);  // wakes a loop that waits for a frame
    m_bAppPointer.store(false);
    m_bActive.store(false);
    m_bReady.store(false);
    bool joined = true;
    if (m_thread.Joinable()) {
        platform::Sleep(100);
        DisplayEvent destroy;
        destroy.type = DisplayEvent::Destroy;
        PostEvent(destroy);  // wakes a loop that blocks for events
        joined = m_thread.Join();  // returns at the thread's end
    }
    SetFrameReady(0);
    // Stored through StoreFlag, so m_frameSignal wakes any HandOverFrame still waiting on a frame
    // that will not be taken.
    StoreFlag(m_bRunning, 0);
    // -1 when Join reports failure.
    return joined ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// The frame handshake and the pad (emulation thread)

void CD3DWnd::StoreFlag(std::atomic<uint8_t>& flag, uint8_t value) {
    flag.store(value);
    {
        // A waiter is either before its test (and sees the value) or inside its wait.
        std::lock_guard<std::mutex> guard(m_frameLock);
    }
    // Without the lock taken above, this notify could land between a waiter's test and its sleep,
    // and that wake would be lost.
    m_frameSignal.notify_all();
}

template <typename Done>
void CD3DWnd::WaitForFlags(Done done) {
    // done is tested under m_frameLock before each sleep and after each wake, so spurious wakes do
    // no harm.
    std::unique_lock<std::mutex> guard(m_frameLock);
    m_frameSignal.wait(guard, done);
}

void CD3DWnd::HandOverFrame() {
    // Nothing is handed over before the device is ready or during a rebuild.
    if (!m_bReady.load()) return;
    if (V03()) {
        // No handshake: the frame is only flagged.
        SetFrameReady(1);
        if (m_pVdp2) vdp2_display_frame_shown(m_pVdp2);
        return;
    }
    // The display has taken the frame before (or stopped), then has drawn it (or stopped).
    auto taken = [this] { return !m_bFrameReady.load() || !m_bRunning.load(); };
    // The first wait is for the previous frame to be taken, the second for this one. Either wait
    // also ends when the display stops, so the emulation thread never hangs on a stopped display.
    WaitForFlags(taken);
    SetFrameReady(1);
    WaitForFlags(taken);
    // A display that stopped in the middle of the frame may still be reading the registers.
    if (m_pVdp2 && m_bFrameReady.load() == 0) vdp2_display_frame_shown(m_pVdp2);
}

void CD3DWnd::ReadPad(uint16_t* pad1, uint16_t* pad2) {
    // Pad bits are active low: 0x00FF means nothing held, and a held key clears its bit. With Up
    // and C held, word1 becomes 0x00FF & ~0x10 & ~0x01 = 0x00EE.
    uint16_t word1 = 0x00FF, word2 = 0x00FF;
    CKeyboard* keyboard = m_pKeyboard.get();
    if (keyboard != nullptr && keyboard->m_bEnabled.load()) {
        keyboard->ReadState();
        uint8_t keys[256];
        keyboard->Keys(keys);
        struct Mapping {
            uint8_t code;
            uint16_t* word;
            uint16_t mask;
        };
        const bool v03 = V03();
        // On V03, E and Q swap bits 0x08 and 0x80 of word2, and Return is skipped, so word1's 0x08
        // stays set.
        const Mapping table[] = {
            {KEY_UP, &word1, 0x10},    {KEY_DOWN, &word1, 0x20},  {KEY_LEFT, &word1, 0x40},
            {KEY_RIGHT, &word1, 0x80}, {KEY_Z, &word1, 0x04},     {KEY_X, &word1, 0x02},
            {KEY_C, &word1, 0x01},     {KEY_A, &word2, 0x40},     {KEY_S, &word2, 0x20},
            {KEY_D, &word2, 0x10},     {KEY_E, &word2, uint16_t(v03 ? 0x08 : 0x80)},
            {KEY_Q, &word2, uint16_t(v03 ? 0x80 : 0x08)},
            {KEY_RETURN, &word1, 0x08},
        };
        for (const Mapping& m : table) {
            if (v03 && m.code == KEY_RETURN) continue;
            // A key counts as held when bit 7 of its state byte is set.
            if (keys[m.code] & 0x80) *m.word &= uint16_t(~m.mask);
            else *m.word |= m.mask;
        }
    }
    // Either output may be null and is then skipped.
    if (pad1) *pad1 = word1;
    if (pad2) *pad2 = word2;
}

// ---------------------------------------------------------------------------------------------
// Events

void CD3DWnd::PostEvent(const DisplayEvent& event) {
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // A size or activation still queued is outdated by a newer one of its kind: only the
        // newest is kept, so a live resize drag rebuilds the device once per turn, not once
        // per step of the drag. Clicks and commands toggle, so each one stays.
        if (event.type == DisplayEvent::Size || event.type == DisplayEvent::Activate) {
            std::erase_if(m_queue, [&](const DisplayEvent& e) { return e.type == event.type; });
        }
        m_queue.push_back(event);
    }
    m_queueSignal.notify_all();
}

bool CD3DWnd::TakeEvent(bool block, DisplayEvent* event) {
    std::unique_lock<std::mutex> guard(m_queueLock);
    // With block set it sleeps until an event arrives; without it, an empty queue returns false at
    // once. Events come out in the order they were posted.
    if (block) m_queueSignal.wait(guard, [this] { return !m_queue.empty(); });
    if (m_queue.empty()) return false;
    *event = m_queue.front();
    m_queue.pop_front();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The display thread

int CD3DWnd::ThreadProc() {
    // Set first, so that Create and later events reach MsgProc.
    m_bAppPointer.store(true);
    // A Stop made before the thread ran ends it before any window is made.
    if (m_bStopRequest.load()) return 0;
    if (!CreateWindowAndDevice()) {
        platform::MessageBox("Fail to Create D3DWnd", "Error");
        return -1;
    }
    if (m_bStopRequest.load()) {
        // Stopped while the window was being made.
        m_bActive.store(false);
        m_bReady.store(false);
        return 0;
    }
    return Run();
}

bool CD3DWnd::CreateWindowAndDevice() {
    if (m_bFailWindow) {
        platform::MessageBox("The display window could not be created.", m_strWindowTitle);
        return false;
    }
    m_bWindow.store(true);
    DisplayEvent create;
    create.type = DisplayEvent::Create;
    // Create is handled before the device exists; InitDeviceObjects initialises and acquires the
    // keyboard once more.
    if (m_bAppPointer.load()) MsgProc(create);

    m_pDevice = std::make_unique<d3d::CDevice>(m_deviceDesc);
    if (m_deviceCreatedHook) m_deviceCreatedHook(*m_pDevice);
    InitDeviceObjects();  // a positive result lets the framework go on
    // Active and ready are set only after the device objects are made, so neither HandOverFrame
    // nor Run draws before that.
    m_bActive.store(true);
    m_bReady.store(true);
    return true;
}

int CD3DWnd::Run() {
    int quitCode = 0;
    for (;;) {
        // Stop sets m_bStopRequest and posts Destroy, so both a blocked TakeEvent and a frame wait
        // lead back to this test.
        if (!m_bRunning.load() || m_bStopRequest.load()) break;
        DisplayEvent event;
        bool active = m_bActive.load();
        // An inactive display blocks for events because it draws nothing; an active one polls, and
        // on an empty queue falls through to draw.
        if (TakeEvent(!active, &event)) {
            if (event.type == DisplayEvent::Quit) {
                quitCode = event.code;
                break;
            }
            // RebuildDevice increments m_nRebuilds, so a changed count means this event rebuilt
            // the device.
            const uint64_t rebuilds = m_nRebuilds;
            if (m_bAppPointer.load() && m_bWindow.load()) MsgProc(event);
            // After a rebuild the next frame is drawn before the next event is taken.
            if (m_nRebuilds == rebuilds || !m_bActive.load()) continue;
        }
        // V03 draws on its own 20 ms timer instead of waiting for a handed-over frame.
        if (V03()) {
            platform::Sleep(20);
            if (m_bActive.load() && m_bReady.load()) {
                if (m_pVdp1Renderer) m_pVdp1Renderer->CheckPlotTrigger();
                if (!RenderAndPresent()) DestroyWindow();
            }
            continue;
        }
        // Only a frame or a stop ends the wait: events wait for the next frame.
        m_bWaitsForFrame.store(true);
        WaitForFlags([this] {
            return m_bFrameReady.load() || !m_bRunning.load() || m_bStopRequest.load();
        });
        m_bWaitsForFrame.store(false);
        if (m_bActive.load() && m_bReady.load()) {
            if (m_bRunning.load() && m_pVdp1Renderer) m_pVdp1Renderer->CheckPlotTrigger();
            if (!RenderAndPresent()) DestroyWindow();
        }
        // This is what HandOverFrame's second wait looks for, so the flag is lowered even when the
        // device was not ready and nothing was drawn.
        SetFrameReady(0);
    }
    return quitCode;
}

bool CD3DWnd::RenderAndPresent() {
    if (!m_pDevice) return false;
    // Sampled before FrameMove, which on V03 lowers the flag, so a frame flagged on entry is still
    // counted.
    bool drawn = m_bFrameReady.load() != 0;
    FrameMove(0.0f);
    Render();
    if (!m_pPresenter->Present(m_pDevice->Target(), d3d::CDevice::kTargetWidth,
                               d3d::CDevice::kTargetHeight, d3d::CDevice::kTargetWidth))
        return false;
    if (drawn) m_nFramesDrawn.fetch_add(1);
    return true;
}

void CD3DWnd::DestroyWindow() {
    DisplayEvent destroy;
    destroy.type = DisplayEvent::Destroy;
    // Through MsgProc the Destroy releases the device; m_bWindow is cleared here even when MsgProc
    // is not called.
    if (m_bAppPointer.load()) MsgProc(destroy);
    m_bWindow.store(false);
}

int CD3DWnd::MsgProc(const DisplayEvent& event) {
    CKeyboard* keyboard = m_pKeyboard.get();
    switch (event.type) {
        case DisplayEvent::Create:
            if (keyboard) {
                if (keyboard->Init(&m_keyState) < 0) {
                    platform::MessageBox("Error Initializing DirectInput", "DirectInput Sample");
                }
                keyboard->m_bEnabled.store(1);
                keyboard->Acquire();
            }
            break;
        case DisplayEvent::Activate:
            if (keyboard) {
                keyboard->m_bEnabled.store(event.active ? 1 : 0);
                keyboard->Acquire();
            }
            break;
        // Turned into a queued full-screen toggle, handled on a later turn rather than inside this
        // event.
        case DisplayEvent::LButtonDown: {
            DisplayEvent toggle;
            toggle.type = DisplayEvent::Command;
            toggle.id = kCmdToggleFullScreen;
            PostEvent(toggle);
            break;
        }
        default:
            break;
    }
    // Every event, handled above or not, then goes to the framework handler.
    return FrameworkMsgProc(event);
}

int CD3DWnd::FrameworkMsgProc(const DisplayEvent& event) {
    switch (event.type) {
        case DisplayEvent::Size: {
            // Only a visible, ready, windowed device is rebuilt; in full screen a size changes
            // only the active flag.
            const bool rebuild = !event.minimised && m_bReady.load() && !m_bFullScreen.load();
            // Whoever reads the flags sees the new state with the device rebuilt, never before.
            if (rebuild) m_bReady.store(false);
            m_bActive.store(!event.minimised);
            if (rebuild) RebuildDevice();
            break;
        }
        case DisplayEvent::Command:
            // Ignored while the device is not ready, for example after a Destroy has released it.
            if (event.id == kCmdToggleFullScreen && m_bReady.load()) {
                m_bReady.store(false);  // as for a size
                m_bFullScreen.store(!m_bFullScreen.load());
                m_pPresenter->OnFullScreen(m_bFullScreen.load());
                RebuildDevice();
            }
            break;
        case DisplayEvent::Destroy:
            // The framework's clean-up: the device goes, the framework is no longer ready.
            ReleaseDevice();
            m_bWindow.store(false);
            break;
        default:
            break;
    }
    return 0;
}

void CD3DWnd::RebuildDevice() {
    // Incremented first, so Run can tell that the event it just handled rebuilt the device.
    ++m_nRebuilds;
    m_bReady.store(false);
    DeleteDeviceObjects();
    InitDeviceObjects();
    m_bReady.store(true);
}

void CD3DWnd::ReleaseDevice() {
    m_bReady.store(false);
    if (m_pDevice) DeleteDeviceObjects();
    m_pDevice.reset();
}

// ---------------------------------------------------------------------------------------------
// Device objects and the frame

int CD3DWnd::InitDeviceObjects() {
    struct Layer {
        ILayerRenderer* renderer;
        const char* line;
    };
    const Layer layers[] = {
        {m_pNbg0.get(), "D3D : Fail To init NBG0\r\n"},
        {m_pNbg1.get(), "D3D : Fail To init NBG1\r\n"},
        {m_pNbg2.get(), "D3D : Fail To init NBG2\r\n"},
        {m_pNbg3.get(), "D3D : Fail To init NBG3\r\n"},
        {m_pRbg0.get(), "D3D : Fail To init RBG0\r\n"},
    };
    for (const Layer& layer : layers) {
        if (layer.renderer == nullptr || !m_pDevice ||
            layer.renderer->CreateTexture(m_pVdp2, m_pDevice.get()) == 0) {
            LogPrintf("%s", layer.line);
            return 1;
        }
    }
    if (m_pVdp1Renderer) m_pVdp1Renderer->Attach(m_pVdp1, this, m_pDevice.get());
    if (CKeyboard* keyboard = m_pKeyboard.get()) {
        keyboard->Init(&m_keyState);
        keyboard->m_bEnabled.store(1);
        keyboard->Acquire();
    }
    return 0;
}

int CD3DWnd::DeleteDeviceObjects() {
    // Lowered before the textures are released, so a frame in hand is given back first.
    SetFrameReady(0);
    platform::Sleep(10);
    for (ILayerRenderer* layer :
         {m_pNbg0.get(), m_pNbg1.get(), m_pNbg2.get(), m_pNbg3.get(), m_pRbg0.get()}) {
        if (layer) layer->ReleaseTexture();
    }
    if (CKeyboard* keyboard = m_pKeyboard.get()) {
        keyboard->m_bEnabled.store(0);
        keyboard->Free();
    }
    if (m_pVdp1Renderer) m_pVdp1Renderer->ReleaseTextures();
    return 0;
}

int CD3DWnd::FrameMove(float time) {
    (void)time;
    // Only a flagged frame is composed; on other turns the textures keep their last contents.
    if (!m_bFrameReady.load()) return 0;
    if (m_pVdp2) vdp2_display_take_screen_size(m_pVdp2);
    // With the screen switched off the layers are not brought up to date.
    if (m_bVideoOn.load()) {
        if (m_pNbg0 && m_bNBG0.load()) m_pNbg0->UpdateTexture();
        if (m_pNbg1 && m_bNBG1.load()) m_pNbg1->UpdateTexture();
        if (m_pNbg2 && m_bNBG2.load()) m_pNbg2->UpdateTexture();
        if (m_pNbg3 && m_bNBG3.load()) m_pNbg3->UpdateTexture();
        // RBG0 follows the NBG1 switch, both here and in Render.
        if (m_pRbg0 && m_bNBG1.load()) m_pRbg0->UpdateTexture();
    }
    if (m_pVdp1Renderer) {
        m_pVdp1Renderer->CheckFrameBufferMode();
        // On V03 a pending VDP1 frame change is not applied here.
        if (!V03() && m_pVdp1Renderer->ChangePending()) {
            m_pVdp1Renderer->ChangeFrame();
            m_pVdp1Renderer->SetChangePending(false);
        }
        // 1 plots, 2 erases, and any other value does nothing this frame.
        int request = m_pVdp1Renderer->DrawRequest();
        if (request == 1) m_pVdp1Renderer->ExecutePlot();
        else if (request == 2) m_pVdp1Renderer->ExecuteErase();
    }
    if (m_pVdp2) vdp2_display_frame_updated(m_pVdp2);
    // V03 has no handshake, so the flag is lowered as soon as the frame is composed.
    if (V03()) SetFrameReady(0);
    return 0;
}

int CD3DWnd::Render() {
    d3d::CDevice* device = m_pDevice.get();
    if (device == nullptr) return 0;
    // Cleared before any check, so a stopped, not-ready or switched-off display presents black.
    device->Clear(kClearBlack);
    if (!m_bRunning.load() || !m_bReady.load()) return 0;
    if (!m_bVideoOn.load()) return 0;  // the screen is switched off: black
    if (device->BeginScene() != d3d::kOk) return 0;
    device->SetRenderState(d3d::RenderState::CullMode, 1);
    device->SetRenderState(d3d::RenderState::Clipping, 0);
    device->SetRenderState(d3d::RenderState::ColorKeyEnable, 1);

    const int spritePriority = m_pVdp2 ? vdp2_display_sprite_priority(m_pVdp2) : 0;
    struct Layer {
        ILayerRenderer* renderer;
        bool on;
    };
    const Layer layers[] = {
        {m_pNbg3.get(), m_bNBG3.load() != 0}, {m_pNbg2.get(), m_bNBG2.load() != 0},
        {m_pNbg1.get(), m_bNBG1.load() != 0}, {m_pNbg0.get(), m_bNBG0.load() != 0},
        {m_pRbg0.get(), m_bNBG1.load() != 0},
    };
    const bool sprites = m_bVDP1.load() != 0;
    // Levels run low to high, 1 to 7 (0 to 7 on V03). At each level NBG3, NBG2, NBG1, NBG0 and
    // RBG0 are drawn in that order, then the sprites if the VDP2 sprite priority equals the level.
    // A layer whose priority is outside the range is not drawn.
    for (int p = V03() ? 0 : 1; p <= 7; ++p) {
        for (const Layer& layer : layers) {
            if (layer.renderer && layer.on && layer.renderer->Priority() == p)
                layer.renderer->DrawTexture(device);
        }
        if (sprites && p == spritePriority && m_pVdp1Renderer)
            m_pVdp1Renderer->DrawDisplayList(device);
    }
    device->EndScene();
    return 0;
}
