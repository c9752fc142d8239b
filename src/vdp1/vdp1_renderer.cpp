// The per-frame side of the VDP1 renderer: plot trigger, frame-buffer modes, the command-table
// walk, frame changes and the display-list draw.
#include "vdp1/vdp1_renderer.h"

#include <utility>

#include "host/host.h"
#include "machine/saturn.h"
#include "scu/scu.h"

namespace {

// Bit ORed into the SCU's InterruptSatus once a plot has finished walking the command table.
constexpr uint32_t kSpriteEndBit = 0x2000;
// Used by every variant other than V03, together with kMaxWalkedEntries; the count includes every
// entry not marked skip, unknown command codes too.
constexpr int kMaxExecuted = 800;    // a plot stops once more commands than this ran
// Only V03 uses this limit; because the test is walked > 256, its loop stops after the 257th
// entry.
constexpr int kMaxWalkedV03 = 256;  // the earlier program counts every entry walked

}  // namespace

// A null machine gives a renderer with the default variant V06 and no SCU; otherwise the renderer
// takes the machine's variant and SCU.
std::unique_ptr<IVdp1Renderer> CreateVdp1Renderer(CSaturn* saturn) {
    if (saturn == nullptr) return std::make_unique<CVdp1Renderer>();
    return std::make_unique<CVdp1Renderer>(saturn->m_variant, saturn->m_pScu.get());
}

CVdp1Renderer::CVdp1Renderer(Variant variant, CScu* scu) : m_variant(variant), m_pScu(scu) {}

CVdp1Renderer::~CVdp1Renderer() { ClearTextureCache(); }

// Empties the texture cache and the drawing list but keeps the display list; a null display leaves
// any earlier running predicate in place.
void CVdp1Renderer::Attach(CVdp1* vdp1, const IDisplayStatus* display, d3d::CDevice* device) {
    m_TextureCache.clear();
    m_DrawList.clear();
    m_pVdp1 = vdp1;
    m_pDisplay = display;
    m_pDevice = device;
    if (display != nullptr) {
        m_isDisplayRunning = [display] { return display->IsRunning(); };
    }
}

// After this, CreateTexture returns null until Attach supplies a device again.
void CVdp1Renderer::ReleaseTextures() {
    ClearTextureCache();
    m_DrawList.clear();
    m_DisplayList.clear();
    m_pDevice = nullptr;
}

// Compares PTMR and TVMR with the last values seen, so each change is handled once: PTMR 0 clears
// the draw request, 1 and 2 set it to 1 (plot), and other values are only remembered.
void CVdp1Renderer::CheckPlotTrigger() {
    if (m_pVdp1 == nullptr) return;
    CVdp1& v = *m_pVdp1;
    const uint16_t ptmr = v.PTMR;
    if (ptmr != m_wLastPtmr) {
        const char* line = nullptr;
        switch (ptmr) {
            case 0:
                m_nDrawRequest = 0;
                line = "VDP1: Plot Trigger Register Changed to 'idle'\n";
                break;
            case 1:
                m_nDrawRequest = 1;
                line = "VDP1: Plot Trigger Register Changed to 'Wait Drawing until 01B(] is "
                       "written'\n";
                break;
            case 2:
                m_nDrawRequest = 1;
                line = "VDP1: Plot Trigger Register Changed to 'Start Drawing Automatic'\n";
                break;
            default: break;
        }
        // Only the message depends on the VDP1 log flag; the draw request has already changed.
        if (line != nullptr && v.m_bLog) LogPrintf("%s", line);
        m_wLastPtmr = ptmr;
    }
    const uint16_t tvmr = v.TVMR;
    if (tvmr != m_wLastTvmr) {
        static const char* const kModes[] = {
            "vdp1 : TV mode 'Normal' 16bit Color\r\n",
            "vdp1 : TV mode 'HighRes' 8bit Color\r\n",
            "vdp1 : TV mode 'Rotation 16' 16bit Color\r\n",
            "vdp1 : TV mode 'Rotation 8' 8bit Color\r\n",
            "vdp1 : TV mode 'HDTV' 16bit Color\r\n",
        };
        // Only the low three bits pick a message, and this log is not gated by m_bLog; TVMR 0x0006
        // logs nothing but is still remembered.
        if ((tvmr & 7) < 5) LogPrintf("%s", kModes[tvmr & 7]);
        m_wLastTvmr = tvmr;
    }
}

namespace {

// The selections a new FBCR value makes (mode bits 1 select nothing).
enum FrameBufferSelection { kOneCycle, kErase, kEraseChange, kChange, kSelectionCount };

// Indexed by FrameBufferSelection, so its order must match the enum.
const char* const kSelectionLines[kSelectionCount] = {
    "VDP1: Frame Buffer Mode Changed to 'One cycle mode' \n",
    "VDP1: Frame Buffer Mode Changed to 'Manual Mode ( erase )'\n",
    "VDP1: Frame Buffer Mode Changed to 'Manual Mode ( erase & change )'\n",
    "VDP1: Frame Buffer Mode Changed to 'Manual Mode ( change )'\n",
};

// How a program answers FBCR: where it reads the VBE bit, the flag each selection sets, and
// what it does on the frames between selections.
struct FrameBufferRules {
    // Bit 3 of this register is read as VBE: MODR for V03, TVMR for the other variants.
    std::atomic<uint16_t> CVdp1::*vbeRegister;
    // The renderer flag a selection writes; it receives modeFlagValue[selection].
    uint8_t CVdp1Renderer::*modeFlag;
    uint8_t modeFlagValue[kSelectionCount];
    bool changeSetsPending = false;     // selecting change marks a frame change pending
    bool stopAfterSelection = false;    // a selection is all the call does
    bool oneCycleEachFrame = false;     // while one-cycle mode holds, every frame plots, changes
    bool ptmrOnlyInOneCycle = false;    // PTMR 2 plots only while FBCR's mode bits read one-cycle
    bool eraseChangeEachFrame = false;  // erase & change goes on alternating on every frame
};

}  // namespace

void CVdp1Renderer::CheckFrameBufferMode() {
    // The full program keeps its one-cycle flag; the earlier one whether change was manual.
    static constexpr FrameBufferRules kRules[] = {
        {.vbeRegister = &CVdp1::MODR,  // the earlier program
         .modeFlag = &CVdp1Renderer::m_bManualChange,
         .modeFlagValue = {0, 0, 0, 1},
         .stopAfterSelection = true,
         .ptmrOnlyInOneCycle = true,
         .eraseChangeEachFrame = true},
        {.vbeRegister = &CVdp1::TVMR,  // the full program
         .modeFlag = &CVdp1Renderer::m_bOneCycle,
         .modeFlagValue = {1, 0, 0, 0},
         .changeSetsPending = true,
         .oneCycleEachFrame = true},
    };
    if (m_pVdp1 == nullptr) return;
    // V03 takes the first rule set, every other variant the second.
    const FrameBufferRules& rules = kRules[m_variant == Variant::V03 ? 0 : 1];
    CVdp1& v = *m_pVdp1;
    const bool log = v.m_bLog != 0;
    const uint16_t fbcr = v.FBCR;
    const uint32_t mode = fbcr & 3u;
    const bool vbe = ((v.*rules.vbeRegister) & 0x8) != 0;
    // Erase and change: successive selections plot, erase, plot, ...
    auto eraseChange = [this, log] {
        if (log) LogPrintf("%s", kSelectionLines[kEraseChange]);
        // Draw request 1 means plot and 2 means erase: with m_bEraseNext at 0 this requests a plot
        // and sets it to 1, so the next call requests an erase.
        m_nDrawRequest = m_bEraseNext ? 2 : 1;
        m_bEraseNext ^= 1;
    };

    if (fbcr != m_wLastFbcr) {
        if (mode != 1) {
            // FBCR mode bits 0 select one-cycle, 2 erase, and 3 change; VBE then splits 3 into
            // erase & change or plain change.
            const FrameBufferSelection selection = mode == 0   ? kOneCycle
                                                   : mode == 2 ? kErase
                                                   : vbe       ? kEraseChange
                                                               : kChange;
            // For V03 only a change selection sets m_bManualChange; for the full program only
            // one-cycle sets m_bOneCycle, and every other selection clears the flag.
            this->*rules.modeFlag = rules.modeFlagValue[selection];
            if (selection == kEraseChange) {
                eraseChange();
            } else {
                if (log) LogPrintf("%s", kSelectionLines[selection]);
                m_nDrawRequest = selection == kErase ? 2 : 1;
                // Any other selection restarts the alternation, so a later erase & change plots
                // first.
                m_bEraseNext = 0;
                if (selection == kChange && rules.changeSetsPending) m_bChangePending = 1;
            }
        }
        // The change is consumed so that the next guest write is seen as new; because 0xFFFF's
        // mode bits read 3, later calls see mode 3 until the guest writes FBCR again.
        v.FBCR = 0xFFFF;
        m_wLastFbcr = 0xFFFF;
        if (rules.stopAfterSelection) return;
    }
    // Full program: while one-cycle holds, every call requests a plot and a frame change;
    // otherwise PTMR 2 requests a plot.
    if (rules.oneCycleEachFrame && m_bOneCycle) {
        m_nDrawRequest = 1;
        m_bChangePending = 1;
    } else if (v.PTMR == 2 && (!rules.ptmrOnlyInOneCycle || mode == 0)) {
        m_nDrawRequest = 1;
    }
    // V03: with mode 3 and VBE set, each call continues the plot and erase alternation.
    if (rules.eraseChangeEachFrame && mode == 3 && vbe) eraseChange();
}

// The finished drawing list becomes the list that DrawDisplayList draws; the old display list is
// dropped and its storage reused as the new drawing list.
void CVdp1Renderer::ChangeFrame() {
    std::swap(m_DrawList, m_DisplayList);
    m_DrawList.clear();
}

// Clears EDSR bit 1 along with the drawing list; only V06 also drops the draw request here.
void CVdp1Renderer::ExecuteErase() {
    if (m_pVdp1 == nullptr) return;
    if (m_pVdp1->m_bLog) LogPrintf("VDP1: Execute Erase '\n");
    m_DrawList.clear();
    m_pVdp1->EDSR.fetch_and(uint16_t(~0x2));
    if (m_variant == Variant::V06) m_nDrawRequest = 0;
}

// Walks 32-byte entries from offset 0 until one has CMDCTRL bit 15 set or a limit is hit,
// dispatching each entry by its low four bits.
void CVdp1Renderer::ExecutePlot() {
    if (m_pVdp1 == nullptr) return;
    CVdp1& v = *m_pVdp1;
    const bool v03 = m_variant == Variant::V03;
    if (!v03) v.EDSR = 0;
    if (v.m_bLog) LogPrintf("VDP1: Execute Plot '\n");

    m_Command = Vdp1Command{};
    uint32_t current = 0;
    uint32_t ret = 0;
    int executed = 0;
    int walked = 0;
    vdp1_fetch_command(&v, current, &m_Command);
    while ((m_Command.CMDCTRL & 0x8000) == 0) {
        // The low two bits choose the next entry (following, jump, call, return); bit 2 (CMDCTRL
        // bit 14) skips the command itself.
        const unsigned mode = (m_Command.CMDCTRL >> 12) & 7;
        // CMDLINK with its low two bits cleared, times 8: for example 0x0104 gives 0x820.
        const uint32_t link = uint32_t(m_Command.CMDLINK & 0xFFFC) * 8;
        uint32_t next = current + 32;
        switch (mode & 3) {
            case 0: break;
            case 1: next = link; break;
            case 2:
                next = link;
                // Only one return address is kept, so a nested call overwrites it.
                ret = current + 32;
                break;
            // A return before any call goes to offset 0, the initial value of ret.
            case 3: next = ret; break;
        }
        if ((mode & 4) == 0) {
            switch (m_Command.CMDCTRL & 0xF) {
                case 0: NormalSpriteDraw(); break;
                case 1: ScaledSpriteDraw(); break;
                case 2: DistordSpriteDraw(); break;
                case 4: PolygonDraw(); break;
                case 5: PolyLineDraw(); break;
                case 6: LineDraw(); break;
                case 8: SetUserClipping(); break;
                case 9: SetSystemClipping(); break;
                case 10: SetLocalCordinate(); break;
                default: break;
            }
            ++executed;
        }
        ++walked;
        // The mask keeps the walk in the first 64 KiB: link 0xFFFC gives 0x7FFE0, which becomes
        // 0xFFE0.
        current = next & 0xFFFF;
        vdp1_fetch_command(&v, current, &m_Command);
        if (v03) {
            // For V03 neither the executed limit nor kMaxWalkedEntries applies.
            if (walked > kMaxWalkedV03) break;
        } else if (executed > kMaxExecuted || walked >= kMaxWalkedEntries) {
            break;
        }
    }
    m_nLastExecuted = executed;
    m_nLastWalked = walked;

    CScu* scu = m_pScu;
    // The SCU given at construction takes precedence; otherwise the SCU of the VDP1's machine is
    // used.
    if (scu == nullptr && v.m_pSaturn != nullptr) scu = v.m_pSaturn->m_pScu.get();
    if (scu != nullptr) scu->InterruptSatus.fetch_or(kSpriteEndBit, std::memory_order_release);
    v.EDSR = 0xFFFF;
    m_nDrawRequest = 0;
    if (v.m_bLog) LogPrintf("VDP1: Comannd count %d\n", executed);

    // V03 exchanges lists at the end of a plot; with manual change set, the countdown of 1 makes
    // the next plot skip the exchange, so the lists exchange on every other plot.
    if (v03) {
        if (m_nExchangeCountdown != 0) {
            --m_nExchangeCountdown;
        } else {
            ChangeFrame();
            m_nExchangeCountdown = m_bManualChange ? 1 : 0;
        }
    }
}

void CVdp1Renderer::AppendQuad(const Vdp1Quad& quad) {
    // Quads beyond kMaxDrawListQuads are dropped without notice.
    if (m_DrawList.size() < kMaxDrawListQuads) m_DrawList.push_back(quad);
}

// Quads with kNoKey, or whose key has no cached entry, are drawn with a null texture; the texture
// is unbound after each quad.
void CVdp1Renderer::DrawDisplayList(d3d::CDevice* device) {
    if (device == nullptr || m_pVdp1 == nullptr) return;
    for (const Vdp1Quad& quad : m_DisplayList) {
        d3d::TexturePtr texture;
        if (quad.keyColr != Vdp1Quad::kNoKey) {
            for (const Vdp1TextureEntry& e : m_TextureCache) {
                if (e.keyColr == quad.keyColr && e.keySrca == quad.keySrca) {
                    texture = e.texture;
                    break;
                }
            }
        }
        device->SetTexture(0, texture);
        device->DrawPrimitive(d3d::PrimitiveType::TriangleFan, d3d::kFvfTLVertex, quad.corners, 4,
                              d3d::kDpWait);
        device->SetTexture(0, nullptr);
    }
}
