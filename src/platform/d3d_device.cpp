/*
 * Renders triangles in software behind a device-style interface, into a fixed-size target of
 * 0x00RRGGBB pixels, from 16-bit textures with optional colour keys and from render and
 * texture-stage states. CTexture owns its texels and shares one per-format expansion table with
 * every texture of the same masks. CDevice validates calls and splits each triangle fan into
 * triangles, which SetUpTriangle reduces to edge functions, attribute planes and a chosen span
 * routine. Inside a scene the results are queued as scene commands and drawn band by band by
 * FlushScene at EndScene, or earlier when a texture is about to change. Outside a scene they are
 * drawn at once by DrawRows. Textures reach their device through a shared DeviceLink, which the
 * device clears in its destructor.
 */
#include "platform/d3d_device.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <cmath>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace d3d {

// The 5-6-5 and 5-5-5 layouts carry no alpha mask, so BuildExpansion gives their texels opaque
// alpha.
PixelFormat FormatR5G6B5() { return {kPfRgb, 0, 16, 0xF800, 0x07E0, 0x001F, 0}; }
PixelFormat FormatX1R5G5B5() { return {kPfRgb, 0, 16, 0x7C00, 0x03E0, 0x001F, 0}; }
PixelFormat FormatA1R5G5B5() {
    return {kPfRgb | kPfAlphaPixels, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
}
PixelFormat FormatA4R4G4B4() {
    return {kPfRgb | kPfAlphaPixels, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
}

// Position of the lowest set bit, found by shifting right until bit 0 is set. A zero mask gives 0
// instead of looping forever. Example: 0x07E0 gives 5.
int MaskShift(uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Counts set bits by clearing the lowest one on each pass, so 0xF800 takes five passes.
static int MaskBits(uint32_t mask) {
    int bits = 0;
    for (; mask; mask &= mask - 1) ++bits;
    return bits;
}

// Bits dropped when an 8-bit value is narrowed to this field: 3 for a 5-bit mask and 2 for a 6-bit
// one. It is negative for fields wider than 8 bits, which PackChannel handles by shifting left.
int MaskLoss(uint32_t mask) { return 8 - MaskBits(mask); }

static uint32_t PackChannel(uint8_t c, uint32_t mask) {
    if (mask == 0) return 0;
    int loss = MaskLoss(mask);
    // Keeps the top bits of c. Example: c = 0xFF into 0xF800 has loss 3, giving 31, and shifted by
    // 11 that is 0xF800. Likewise c = 0x80 into 0x07E0 gives 32 << 5 = 0x0400.
    uint32_t v = loss >= 0 ? uint32_t(c) >> loss : uint32_t(c) << -loss;
    // The final & trims any bits that land outside the field.
    return (v << MaskShift(mask)) & mask;
}

// Alpha is not packed, so an alpha field comes out 0. The OR of the three fields is cut to 16
// bits.
uint16_t PackColor(const PixelFormat& format, uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t(PackChannel(r, format.redMask) | PackChannel(g, format.greenMask) |
                    PackChannel(b, format.blueMask));
}

// For each channel in red, green, blue order: the field's position and the bits lost when
// narrowing 8-bit input.
ChannelPacking ChannelPacking::Of(const PixelFormat& format) {
    return ChannelPacking{MaskShift(format.redMask),   MaskLoss(format.redMask),
                          MaskShift(format.greenMask), MaskLoss(format.greenMask),
                          MaskShift(format.blueMask),  MaskLoss(format.blueMask)};
}

// True only for a 16-bit format with none of the FourCC, alpha, luminance or bump-map flags and a
// zero FourCC code.
bool IsPlainRgb16(const PixelFormat& format) {
    return !(format.flags & (kPfFourCC | kPfAlphaPixels | kPfLuminance | kPfBumpMap)) &&
           format.fourCC == 0 && format.bitCount == 16;
}

// Smallest power of two not below n, found by doubling from 1. Any n <= 1 gives 1, and 100 gives
// 128.
int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Expands a channel field to 8 bits by repeating its bits.
static uint32_t ExpandChannel(uint32_t texel, uint32_t mask, uint32_t absent) {
    // A format without this channel reads as absent: BuildExpansion passes 0xFF for alpha and 0
    // for the colours.
    if (mask == 0) return absent;
    int bits = MaskBits(mask);
    uint32_t v = (texel & mask) >> MaskShift(mask);
    // Fields of 8 bits or more keep their top 8 bits.
    if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
    // Narrower fields are copied from the top down until 8 bits are filled, the last copy shifted
    // right. Example for 5 bits, v = 10110b: v << 3 = 10110000b, then v >> 2 = 101b, giving
    // 10110101b. A field of 31 gives 0xFF and 0 gives 0.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        int shift = 8 - filled - bits;
        out |= shift >= 0 ? v << shift : v >> -shift;
        filled += bits;
    }
    return out & 0xFF;
}

// ---------------------------------------------------------------------------------------------
// CTexture

CTexture::CTexture(int width, int height, const PixelFormat& format, bool managed,
                   std::shared_ptr<std::atomic<int>> counter, std::shared_ptr<DeviceLink> device)
    : m_width(width),
      m_height(height),
      m_format(format),
      m_managed(managed),
      m_bits(size_t(width) * size_t(height), 0),
      m_counter(std::move(counter)),
      m_device(std::move(device)) {
    // Texels start zeroed, one uint16_t each. The live counter is shared by reference, so it stays
    // valid even after the device is gone.
    m_counter->fetch_add(1);
    BuildExpansion();
}

// Balances the constructor's increment.
CTexture::~CTexture() { m_counter->fetch_sub(1); }

// A channel mask that is one run of 4 to 8 bits: its lowest bit and width.
static bool ChannelRun(uint32_t mask, int* low, int* bits) {
    *low = MaskShift(mask);
    *bits = MaskBits(mask);
    // run is the mask moved down to bit 0. It has no bit in common with run + 1 only when it is
    // all ones, so 0x07E0 passes (run 0x3F) and 0x0F0F fails. A zero mask has 0 bits and fails.
    const uint32_t run = mask >> *low;
    return *bits >= 4 && *bits <= 8 && (run & (run + 1)) == 0;
}

// One expansion per pixel format, shared by its textures.
void CTexture::BuildExpansion() {
    using Key = std::array<uint32_t, 4>;
    // The tables are static and keyed only by the four masks. Formats that differ in flags or bit
    // count but share masks therefore share one table. The mutex serialises lookup and creation.
    static std::mutex lock;
    static std::map<Key, std::shared_ptr<const TexelExpansion>> tables;
    const Key key{m_format.redMask, m_format.greenMask, m_format.blueMask, m_format.alphaMask};
    std::lock_guard<std::mutex> guard(lock);
    // operator[] inserts an empty pointer the first time a key is seen, and the check below fills
    // it.
    auto& table = tables[key];
    if (!table) {
        auto expand = std::make_shared<TexelExpansion>();
        // full expands one texel to 0xAARRGGBB through the masks. It reads nothing but the masks,
        // so its results suit every texture with this key.
        auto full = [this](uint32_t t) {
            uint32_t a = ExpandChannel(t, m_format.alphaMask, 0xFF);
            uint32_t r = ExpandChannel(t, m_format.redMask, 0);
            uint32_t g = ExpandChannel(t, m_format.greenMask, 0);
            uint32_t b = ExpandChannel(t, m_format.blueMask, 0);
            return (a << 24) | (r << 16) | (g << 8) | b;
        };
        // low covers each texel value 0-255, and high covers each value moved into the high byte;
        // each table has 256 entries.
        for (uint32_t t = 0; t < 256; ++t) {
            expand->low[t] = full(t);
            expand->high[t] = full(t << 8);
        }
        // shifts is set only when red, green and blue are each one run of 4 to 8 bits, as the SSE2
        // bulk expansion needs. The && stops at the first channel that fails, leaving the later
        // fields untouched. Alpha is not checked, because the bulk paths drop it.
        expand->shifts = ChannelRun(m_format.redMask, &expand->redLow, &expand->redBits) &&
                         ChannelRun(m_format.greenMask, &expand->greenLow, &expand->greenBits) &&
                         ChannelRun(m_format.blueMask, &expand->blueLow, &expand->blueBits);
        table = std::move(expand);
    }
    // SetUpTriangle later copies this table's raw pointer into each triangle it sets up.
    m_expand = table;
}

// The device's scene may still have draws of this texture to make: they are made before its
// texels change.
void CTexture::BeforeChange() {
    // The device's destructor clears m_device->device, so a texture that outlives its device skips
    // the flush.
    if (m_device && m_device->device) m_device->device->FlushScene();
}

uint16_t* CTexture::Lock() {
    // A second Lock before Unlock returns nullptr instead of the texels.
    if (m_locked) return nullptr;
    // Queued triangles read m_bits directly, so they are drawn before the caller can write. While
    // the lock is held, DrawTriangle draws at once instead of queuing.
    BeforeChange();
    m_locked = true;
    return m_bits.data();
}

// Only clears the flag, after which later draws queue again.
void CTexture::Unlock() { m_locked = false; }

void CTexture::Fill(uint16_t texel) {
    BeforeChange();
    std::fill(m_bits.begin(), m_bits.end(), texel);
}

// The colour is packed through the texture's format, so on A1R5G5B5 or A4R4G4B4 textures the alpha
// field comes out 0.
void CTexture::FillColor(uint8_t r, uint8_t g, uint8_t b) { Fill(PackColor(m_format, r, g, b)); }

// The key counts only while ColorKeyEnable is on. SetUpTriangle copies it when a triangle is set
// up, so a change here leaves triangles already queued as they were.
void CTexture::SetColorKey(uint16_t texel) {
    m_key = texel;
    m_hasKey = true;
}

void CTexture::SetColorKeyColor(uint8_t r, uint8_t g, uint8_t b) {
    SetColorKey(PackColor(m_format, r, g, b));
}

// ---------------------------------------------------------------------------------------------
// CDevice

CDevice::CDevice(const DeviceDesc& desc)
    : m_desc(desc),
      m_target(size_t(kTargetWidth) * kTargetHeight, 0),
      m_liveTextures(std::make_shared<std::atomic<int>>(0)),
      m_link(std::make_shared<DeviceLink>(DeviceLink{this})) {}

// Textures keep the link after the device is destroyed, and clearing its pointer keeps their
// BeforeChange from calling into the destroyed device.
CDevice::~CDevice() { m_link->device = nullptr; }

int CDevice::GetCaps(Caps* caps) const {
    // Fails with kErrGeneric when m_capsFail is set or caps is null; otherwise copies the caps
    // from the description.
    if (m_capsFail || caps == nullptr) return kErrGeneric;
    *caps = m_desc.caps;
    return kOk;
}

void CDevice::EnumTextureFormats(const std::function<bool(const PixelFormat&)>& callback) const {
    for (const PixelFormat& f : m_desc.textureFormats) {
        // A callback that returns false stops the enumeration early.
        if (!callback(f)) break;
    }
}

// Zero and negative values fail the first test. For positives, 64 & 63 is 0, while 48 & 47 is 32.
static bool IsPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

int CDevice::CreateTexture(int width, int height, const PixelFormat& format,
                           TexturePtr* texture) {
    if (texture == nullptr) return kErrInvalidParams;
    // The output is cleared before any check, so every failure leaves *texture empty.
    texture->reset();
    const Caps& caps = m_desc.caps;
    if (width <= 0 || height <= 0 || width > caps.maxTextureWidth ||
        height > caps.maxTextureHeight)
        return kErrInvalidParams;
    if (caps.pow2 && (!IsPow2(width) || !IsPow2(height))) return kErrInvalidParams;
    if (caps.squareOnly && width != height) return kErrInvalidParams;
    // Only 16-bit formats without FourCC are accepted; the masks are taken as given.
    if (format.bitCount != 16 || (format.flags & kPfFourCC)) return kErrInvalidParams;
    // m_creationsLeft limits further creations. At 0 creation fails with kErrOutOfMemory, a
    // negative count never runs out, and a positive count is used up one at a time.
    if (m_creationsLeft == 0) return kErrOutOfMemory;
    if (m_creationsLeft > 0) --m_creationsLeft;
    // The texture shares the device's live counter and link, and m_desc.hardware becomes its
    // managed flag.
    texture->reset(
        new CTexture(width, height, format, m_desc.hardware, m_liveTextures, m_link));
    return kOk;
}

int CDevice::SetTexture(int stage, TexturePtr texture) {
    // Only stage 0 exists. The device holds this reference until it is replaced, and each queued
    // triangle holds its own.
    if (stage != 0) return kErrInvalidParams;
    m_texture = std::move(texture);
    return kOk;
}

int CDevice::SetRenderState(RenderState state, uint32_t value) {
    switch (state) {
        case RenderState::CullMode: m_cullMode = value; break;
        case RenderState::Clipping: m_clipping = value; break;
        // The two enable states are kept as bools, so GetRenderState reports them as 0 or 1.
        case RenderState::ColorKeyEnable: m_colorKey = value != 0; break;
        case RenderState::AlphaBlendEnable: m_alphaBlend = value != 0; break;
        case RenderState::SrcBlend: m_srcBlend = value; break;
        case RenderState::DestBlend: m_destBlend = value; break;
    }
    return kOk;
}

uint32_t CDevice::GetRenderState(RenderState state) const {
    switch (state) {
        case RenderState::CullMode: return m_cullMode;
        case RenderState::Clipping: return m_clipping;
        case RenderState::ColorKeyEnable: return m_colorKey;
        case RenderState::AlphaBlendEnable: return m_alphaBlend;
        case RenderState::SrcBlend: return m_srcBlend;
        case RenderState::DestBlend: return m_destBlend;
    }
    // Reached only for a value outside the listed states.
    return 0;
}

int CDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
    if (stage != 0) return kErrInvalidParams;
    // Every state other than AlphaOp is stored as the alpha argument.
    if (state == TextureStageState::AlphaOp) m_alphaOp = value;
    else m_alphaArg1 = value;
    return kOk;
}

int CDevice::BeginScene() {
    // Scenes do not nest: a second BeginScene before EndScene fails.
    if (m_beginSceneFail || m_inScene) return kErrGeneric;
    m_inScene = true;
    return kOk;
}

int CDevice::EndScene() {
    if (!m_inScene) return kErrGeneric;
    // Queued clears and triangles are drawn here, before the scene closes.
    FlushScene();
    m_inScene = false;
    return kOk;
}

int CDevice::DrawPrimitive(PrimitiveType type, uint32_t fvf, const TLVertex* vertices, int count,
                           uint32_t flags) {
    (void)flags;
    // Only triangle fans of pre-transformed vertices with at least three vertices are drawn; flags
    // are ignored.
    if (type != PrimitiveType::TriangleFan || fvf != kFvfTLVertex || vertices == nullptr ||
        count < 3)
        return kErrInvalidParams;
    // Counts calls, not triangles.
    ++m_drawCalls;
    // A fan of count vertices gives count - 2 triangles sharing vertex 0. For count = 4 these are
    // (0,1,2) and (0,2,3).
    for (int i = 1; i + 1 < count; ++i) DrawTriangle(vertices[0], vertices[i], vertices[i + 1]);
    return kOk;
}

// ---------------------------------------------------------------------------------------------
// Triangle set-up and spans

namespace {

// Positions are snapped to 1/16 pixel.
constexpr int kSubBits = 4;
constexpr int64_t kSub = 1 << kSubBits;
// Screen coordinates are clamped to ±2^20 pixels, so snapped values stay within ±2^24 and the edge
// products below fit in int64_t.
constexpr double kCoordLimit = 1 << 20;

// Rounds toward minus infinity where / truncates: FloorDiv(-7, 2) is -4, not -3.
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

// Examples: CeilDiv(-7, 2) = -FloorDiv(7, 2) = -3, and CeilDiv(7, 2) = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// other is what an unrecognised mode yields. Callers pass 255 for the source factor and 0 for the
// destination factor, so an unknown mode acts as One or Zero respectively.
uint32_t BlendFactor(uint32_t blend, uint32_t alpha, uint32_t other) {
    switch (blend) {
        case kBlendZero: return 0;
        case kBlendOne: return 255;
        case kBlendSrcAlpha: return alpha;
        case kBlendInvSrcAlpha: return 255 - alpha;
        default: return other;
    }
}

// t is 0 on top and left edges and 1 on the others. A sample point lying exactly on an edge shared
// by two triangles therefore falls inside only one of them.
struct Edge {
    int64_t a, b, c;  // E = a * X + b * Y + c over 1/16-pixel coordinates
    int64_t t;        // inside when E >= t
};

// One attribute's plane over pixel coordinates.
struct Plane {
    // Values are taken relative to the point (x0, y0), with dx and dy the change per pixel.
    double d0, dx, dy, x0, y0;
    double At(double x, double y) const { return d0 + dx * (x - x0) + dy * (y - y0); }
};

struct SpanState {
    const uint16_t* bits = nullptr;
    const TexelExpansion* expand = nullptr;
    int texW = 0, texH = 0;
    bool pow2 = true;
    // -1 means no key. Texels are 0-65535, so -1 never matches one.
    int32_t key = -1;
    uint32_t flatColor = 0;  // 0xAARRGGBB of the diffuse when flat
    // Set when the flat diffuse colour is not white.
    bool modulate = false;
    bool alphaFromDiffuse = false;
    // These defaults amount to a plain write.
    uint32_t srcBlend = kBlendOne, destBlend = kBlendZero;
};

// A texture coordinate in texels: 32.32 fixed point with 32 further bits of fraction, so
// that a double step is carried exactly and a span does not drift.
struct TexCoord {
    int64_t whole = 0;  // 32.32
    uint32_t low = 0;   // the next 32 bits of fraction

    static TexCoord FromDouble(double v) {
        // Clamped to ±2^30 texels, so the scaled value stays within ±2^62.
        v = std::clamp(v, -1073741824.0, 1073741824.0);
        const double scaled = v * 4294967296.0;
        // floor by conversion: |scaled| <= 2^62 fits, and the fraction below is in [0, 2^32).
        int64_t whole = int64_t(scaled);
        if (double(whole) > scaled) --whole;
        // The leftover fraction, which is below one unit of whole, is scaled by another 2^32 into
        // low. Example: 0.5 gives whole 2^31 and low 0, and -0.25 gives whole -2^30.
        return {whole, uint32_t((scaled - double(whole)) * 4294967296.0)};
    }
    void Add(const TexCoord& step) {
        const uint32_t low0 = low;
        low += step.low;
        // A carry out of low shows up as the sum wrapping below the old value: 0xFFFFFFFF + 1
        // wraps to 0 and adds 1 to whole.
        whole += step.whole + (low < low0 ? 1 : 0);
    }
};

inline int WrapIndex(int64_t fixed, int size, bool pow2) {
    // The arithmetic shift floors the 32.32 value to a texel index. Power-of-two sizes wrap by
    // mask; others wrap by a remainder made non-negative, so -1 in a row of 3 gives 2.
    int64_t i = fixed >> 32;
    if (pow2) return int(i & (size - 1));
    int64_t m = i % size;
    return int(m < 0 ? m + size : m);
}

// t * d / 255, rounded to nearest: 255 with 255 gives 255, and 128 with 128 gives 64.
inline uint32_t Mod8(uint32_t t, uint32_t d) { return (t * d + 127) / 255; }

template <bool kTextured, bool kGouraud, bool kBlend>
void DrawSpan(uint32_t* dst, int count, const SpanState& s, TexCoord u, TexCoord du, TexCoord v,
              TexCoord dv, const int64_t* col, const int64_t* dcol) {
    // col and dcol hold red, green, blue and alpha in 16.16 fixed point.
    int64_t c[4] = {0, 0, 0, 0};
    if constexpr (kGouraud) {
        for (int i = 0; i < 4; ++i) c[i] = col[i];
    }
    for (int i = 0; i < count; ++i) {
        uint32_t diffuse = s.flatColor;
        if constexpr (kGouraud) {
            auto ch = [](int64_t f) { return uint32_t(std::clamp<int64_t>(f >> 16, 0, 255)); };
            diffuse = (ch(c[3]) << 24) | (ch(c[0]) << 16) | (ch(c[1]) << 8) | ch(c[2]);
            // The colours step before the keyed skip below, as u and v do, so a keyed pixel does
            // not shift the values of later pixels.
            for (int k = 0; k < 4; ++k) c[k] += dcol[k];
        }
        uint32_t texColor = 0xFFFFFFFF;
        if constexpr (kTextured) {
            int tx = WrapIndex(u.whole, s.texW, s.pow2);
            int ty = WrapIndex(v.whole, s.texH, s.pow2);
            u.Add(du);
            v.Add(dv);
            uint16_t texel = s.bits[size_t(ty) * size_t(s.texW) + size_t(tx)];
            // A keyed texel leaves the target pixel as it was.
            if (int32_t(texel) == s.key) continue;
            texColor = s.expand->Expand(texel);
        }
        uint32_t r, g, b;
        // An untextured span has white texColor, so Mod8 returns the diffuse colour itself. A
        // textured span with a flat white diffuse skips the multiply.
        if (!kTextured || s.modulate || kGouraud) {
            r = Mod8((texColor >> 16) & 0xFF, (diffuse >> 16) & 0xFF);
            g = Mod8((texColor >> 8) & 0xFF, (diffuse >> 8) & 0xFF);
            b = Mod8(texColor & 0xFF, diffuse & 0xFF);
        } else {
            r = (texColor >> 16) & 0xFF;
            g = (texColor >> 8) & 0xFF;
            b = texColor & 0xFF;
        }
        if constexpr (kBlend) {
            // Alpha comes from the diffuse when the alpha stage selects it, and from the texel
            // otherwise. An untextured span's texColor is white, so its alpha is 255.
            uint32_t alpha = s.alphaFromDiffuse ? diffuse >> 24 : texColor >> 24;
            uint32_t sf = BlendFactor(s.srcBlend, alpha, 255);
            uint32_t df = BlendFactor(s.destBlend, alpha, 0);
            uint32_t d = dst[i];
            // Sums above 255, possible with factors such as One and One, are clamped.
            r = std::min<uint32_t>((r * sf + ((d >> 16) & 0xFF) * df + 127) / 255, 255);
            g = std::min<uint32_t>((g * sf + ((d >> 8) & 0xFF) * df + 127) / 255, 255);
            b = std::min<uint32_t>((b * sf + (d & 0xFF) * df + 127) / 255, 255);
        }
        // The target's top byte is written as 0.
        dst[i] = (r << 16) | (g << 8) | b;
    }
}

#ifdef __SSE2__
// Eight texels at once: 0x00RRGGBB of texels 0-3 in *lo and 4-7 in *hi, by shifts.
struct BulkExpand {
    // Each shift count sits in the low lane, as _mm_srl_epi16 and _mm_sll_epi16 take it.
    __m128i redShift, redUp, redDown, redMask;
    __m128i greenShift, greenUp, greenDown, greenMask;
    __m128i blueShift, blueUp, blueDown, blueMask;

    explicit BulkExpand(const TexelExpansion& e) {
        Channel(e.redLow, e.redBits, &redShift, &redUp, &redDown, &redMask);
        Channel(e.greenLow, e.greenBits, &greenShift, &greenUp, &greenDown, &greenMask);
        Channel(e.blueLow, e.blueBits, &blueShift, &blueUp, &blueDown, &blueMask);
    }
    static void Channel(int low, int bits, __m128i* shift, __m128i* up, __m128i* down,
                        __m128i* mask) {
        *shift = _mm_cvtsi32_si128(low);
        *up = _mm_cvtsi32_si128(8 - bits);
        *down = _mm_cvtsi32_si128(2 * bits - 8);
        *mask = _mm_set1_epi16(int16_t((1 << bits) - 1));
    }
    // (v << (8 - bits)) | (v >> (2 * bits - 8)): bit replication for 4 to 8 bits.
    static __m128i Eight(__m128i t, __m128i shift, __m128i up, __m128i down, __m128i mask) {
        // Each 16-bit lane holds one texel, whose field is moved to bit 0 and masked.
        const __m128i v = _mm_and_si128(_mm_srl_epi16(t, shift), mask);
        return _mm_or_si128(_mm_sll_epi16(v, up), _mm_srl_epi16(v, down));
    }
    void Expand(__m128i t, __m128i* lo, __m128i* hi) const {
        const __m128i r = Eight(t, redShift, redUp, redDown, redMask);
        const __m128i g = Eight(t, greenShift, greenUp, greenDown, greenMask);
        const __m128i b = Eight(t, blueShift, blueUp, blueDown, blueMask);
        // gb holds green in its high byte and blue in its low byte. Interleaving it with red as
        // the upper 16 bits gives 0x00RRGGBB per 32-bit lane.
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
        *lo = _mm_unpacklo_epi16(gb, r);
        *hi = _mm_unpackhi_epi16(gb, r);
    }
};

// R5G6B5, the format the layers and sprites take on the default device: the same expansion
// with fixed shifts.
struct Rgb565Expand {
    // Matches only when the general shifts describe exactly 5-6-5, so both expansions give the
    // same pixels.
    static bool Fits(const TexelExpansion& e) {
        return e.shifts && e.redLow == 11 && e.redBits == 5 && e.greenLow == 5 &&
               e.greenBits == 6 && e.blueLow == 0 && e.blueBits == 5;
    }
    void Expand(__m128i t, __m128i* lo, __m128i* hi) const {
        // After the shift by 11 only the 5 red bits remain, so red needs no mask.
        const __m128i r = _mm_srli_epi16(t, 11);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(t, 5), _mm_set1_epi16(0x3F));
        const __m128i b = _mm_and_si128(t, _mm_set1_epi16(0x1F));
        // The same replication as BulkExpand: 5 bits shift up 3 and down 2, and 6 bits shift up 2
        // and down 4.
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
        *lo = _mm_unpacklo_epi16(gb, r8);
        *hi = _mm_unpackhi_epi16(gb, r8);
    }
};

// Stores four pixels: the colour where the key mask is clear, the target's pixel where set.
inline void PutFour(uint32_t* dst, __m128i colour, __m128i keyed, bool keying) {
    // Without keying the colours are stored as they are, and the target is not read.
    if (keying) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        colour = _mm_or_si128(_mm_and_si128(keyed, old), _mm_andnot_si128(keyed, colour));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), colour);
}

// Eight texels, each drawn twice: sixteen pixels.
template <class Bulk>
inline void PutEightDoubled(uint32_t* dst, const uint16_t* texels, const Bulk& bulk,
                            __m128i key, bool keying) {
    // Unaligned load of eight texels.
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
    __m128i lo, hi;
    bulk.Expand(t, &lo, &hi);
    // Lanes equal to the key become all ones. They are widened to 32 bits per texel and then
    // doubled below, to line up with the doubled pixels.
    const __m128i m = _mm_cmpeq_epi16(t, key);
    if (keying && _mm_movemask_epi8(m) == 0xFFFF) return;  // all keyed: nothing drawn
    const __m128i mlo = _mm_unpacklo_epi16(m, m), mhi = _mm_unpackhi_epi16(m, m);
    // _mm_unpacklo_epi32(lo, lo) turns texels 0 and 1 into pixels 0, 0, 1, 1.
    PutFour(dst, _mm_unpacklo_epi32(lo, lo), _mm_unpacklo_epi32(mlo, mlo), keying);
    PutFour(dst + 4, _mm_unpackhi_epi32(lo, lo), _mm_unpackhi_epi32(mlo, mlo), keying);
    PutFour(dst + 8, _mm_unpacklo_epi32(hi, hi), _mm_unpacklo_epi32(mhi, mhi), keying);
    PutFour(dst + 12, _mm_unpackhi_epi32(hi, hi), _mm_unpackhi_epi32(mhi, mhi), keying);
}

// Eight texels, one pixel each.
template <class Bulk>
inline void PutEight(uint32_t* dst, const uint16_t* texels, const Bulk& bulk, __m128i key,
                     bool keying) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
    __m128i lo, hi;
    bulk.Expand(t, &lo, &hi);
    const __m128i m = _mm_cmpeq_epi16(t, key);
    if (keying && _mm_movemask_epi8(m) == 0xFFFF) return;
    PutFour(dst, lo, _mm_unpacklo_epi16(m, m), keying);
    PutFour(dst + 4, hi, _mm_unpackhi_epi16(m, m), keying);
}
#endif

// The longest run of texels DrawSpanFastWith expands ahead of time, held on the stack as
// uint32_t[512].
constexpr int kRunTexels = 512;
// Expanded colours have a zero top byte, so this bit is free to mark keyed texels.
constexpr uint32_t kKeyedFlag = 0x80000000;

// n texels from row on as 0x00RRGGBB, the key texel (key >= 0) flagged with kKeyedFlag; eight
// at a time with Bulk's expansion where bulk is set.
template <class Bulk>
void ExpandRun(const uint16_t* row, int n, const TexelExpansion& expand, int32_t key,
               uint32_t* out, const Bulk& shifts, bool bulk) {
    int i = 0;
#ifdef __SSE2__
    if (bulk) {
        const __m128i keyTexel = _mm_set1_epi16(int16_t(key >= 0 ? key : 0));
        // With no key, the compare is against 0 but the flag is 0, so no texel is marked.
        const __m128i flag = _mm_set1_epi32(int32_t(key >= 0 ? kKeyedFlag : 0));
        // Whole groups of eight; the scalar loop finishes the remaining n % 8.
        for (; i + 8 <= n; i += 8) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            __m128i lo, hi;
            shifts.Expand(t, &lo, &hi);
            const __m128i m = _mm_cmpeq_epi16(t, keyTexel);
            const __m128i flo = _mm_and_si128(_mm_unpacklo_epi16(m, m), flag);
            const __m128i fhi = _mm_and_si128(_mm_unpackhi_epi16(m, m), flag);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(lo, flo));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_or_si128(hi, fhi));
        }
    }
#else
    (void)shifts;
    (void)bulk;
#endif
    for (; i < n; ++i) {
        // A key below 0 never equals a texel, so then nothing is flagged.
        out[i] = int32_t(row[i]) == key ? kKeyedFlag : expand.Expand(row[i]) & 0x00FFFFFF;
    }
}

#ifndef __SSE2__
struct BulkExpand {
    // Empty without SSE2 so that DrawSpanFastWith still compiles; there bulk is forced off.
    explicit BulkExpand(const TexelExpansion&) {}
};
#endif

// Textured, flat white, unblended, power-of-two texture, one texture row along the span: the
// layer quads and most sprites. Where one texel covers exactly two pixels or one, whole runs of
// eight texels that do not wrap are expanded together (bulk: with Bulk's expansion).
template <class Bulk>
void DrawSpanFastWith(uint32_t* dst, int count, const uint16_t* row,
                      const TexelExpansion& expand, uint32_t mask, int32_t key, TexCoord u,
                      TexCoord du, const Bulk& shifts, bool bulk) {
    int i = 0;
    // Half a texel and one texel per pixel, in 32.32.
    constexpr int64_t kHalf = int64_t(1) << 31;
    constexpr int64_t kOne = int64_t(1) << 32;
    // Alpha is stripped, as in the bulk paths, so every route writes 0x00RRGGBB.
    auto colour = [&](uint16_t texel) { return expand.Expand(texel) & 0x00FFFFFF; };
#ifdef __SSE2__
    const bool keying = key >= 0;
    const __m128i keyTexel = _mm_set1_epi16(int16_t(keying ? key : 0));
#else
    (void)shifts;
    bulk = false;
#endif
    // du.low must be zero for the step to be exactly half a texel or one.
    if ((du.whole == kHalf || du.whole == kOne) && du.low == 0) {
        // Two pixels per texel (a 320-wide screen on the 640-wide target) or one: from a
        // coordinate in the first half of a texel, the pixel and the next one share it.
        const int repeat = du.whole == kHalf ? 2 : 1;
        // From a fraction at or above a half, the first pixel is the second of its texel's pair.
        // It is drawn alone, and u moves into the next texel's first half. Example: u = 3.75 draws
        // texel 3 once, then u = 4.25 starts pairs.
        if (repeat == 2 && count > 0 && (u.whole & 0xFFFFFFFF) >= kHalf) {
            const uint16_t texel = row[uint32_t(u.whole >> 32) & mask];
            u.whole += kHalf;
            if (int32_t(texel) != key) dst[0] = colour(texel);
            i = 1;
        }
        // Only whole pairs are taken here. An odd last pixel falls through to the general loops
        // after the branch.
        while (i + repeat - 1 < count) {
            const uint32_t tx = uint32_t(u.whole >> 32) & mask;
#ifdef __SSE2__
            // Runs of eight texels up to the span's end or the texture row's.
            const int runs = bulk ? std::min((count - i) / (8 * repeat), int(mask + 1 - tx) / 8) : 0;
            if (runs > 0) {
                if (repeat == 2) {
                    for (int k = 0; k < runs; ++k)
                        PutEightDoubled(dst + i + 16 * k, row + tx + 8 * k, shifts, keyTexel, keying);
                } else {
                    for (int k = 0; k < runs; ++k)
                        PutEight(dst + i + 8 * k, row + tx + 8 * k, shifts, keyTexel, keying);
                }
                // u advances by the texels drawn, and its fraction is unchanged.
                u.whole += int64_t(runs) * 8 * kOne;
                i += runs * 8 * repeat;
                continue;
            }
#endif
            const uint16_t texel = row[tx];
            u.whole += kOne;
            if (int32_t(texel) != key) {
                const uint32_t c = colour(texel);
                dst[i] = c;
                if (repeat == 2) dst[i + 1] = c;
            }
            i += repeat;
        }
    } else if (count >= 16 && std::abs(du.whole) < (int64_t(kRunTexels) << 32)) {
        // Where the span's texels do not wrap, they are expanded once (keyed ones flagged in
        // bit 31) and then only picked. The last pixel's coordinate is summed exactly.
        const uint64_t lows = uint64_t(u.low) + uint64_t(count - 1) * du.low;
        const int64_t first = u.whole >> 32;
        const int64_t last =
            (u.whole + int64_t(count - 1) * du.whole + int64_t(lows >> 32)) >> 32;
        // du may be negative, so the range is taken in either direction.
        const int64_t lo = std::min(first, last), hi = std::max(first, last);
        // The run is used only when every index stays in the row without wrapping and fits
        // kRunTexels. Indices move monotonically, so checking the ends suffices; otherwise the
        // general loops below draw the span.
        if (lo >= 0 && hi <= int64_t(mask) && hi - lo < kRunTexels) {
            uint32_t run[kRunTexels];
            ExpandRun(row + lo, int(hi - lo + 1), expand, key, run, shifts, bulk);
            TexCoord at = u;  // the coordinate from the run's first texel
            // at's integer part now indexes run directly.
            at.whole -= lo << 32;
            // When du.low is 0 this loop finishes the span, and the second loop finds i == count.
            if (du.low == 0) {  // plain 32.32 sums
                for (; i < count; ++i) {
                    const uint32_t c = run[at.whole >> 32];
                    at.whole += du.whole;
                    if (!(c & kKeyedFlag)) dst[i] = c;
                }
            }
            for (; i < count; ++i) {
                const uint32_t c = run[at.whole >> 32];
                at.Add(du);
                if (!(c & kKeyedFlag)) dst[i] = c;
            }
            return;
        }
    }
    // The cheap sum is used when du.low is 0, and the exact TexCoord sum otherwise. Both continue
    // from whatever pixel i the branches above reached.
    if (du.low == 0) {
        for (; i < count; ++i) {
            const uint16_t texel = row[uint32_t(u.whole >> 32) & mask];
            u.whole += du.whole;
            if (int32_t(texel) != key) dst[i] = colour(texel);
        }
    }
    for (; i < count; ++i) {
        const uint16_t texel = row[uint32_t(u.whole >> 32) & mask];
        u.Add(du);
        if (int32_t(texel) != key) dst[i] = colour(texel);
    }
}

void DrawSpanFast(uint32_t* dst, int count, const uint16_t* row, const TexelExpansion& expand,
                  uint32_t mask, int32_t key, TexCoord u, TexCoord du) {
    // Bulk needs the channel shifts and a texture at least 8 wide, so that a run of eight fits in
    // a row.
    const bool bulk = expand.shifts && mask >= 7;
#ifdef __SSE2__
    // The fixed 5-6-5 expansion is used when it fits. Otherwise shifts are built from the table's
    // runs, unused when bulk is off.
    if (Rgb565Expand::Fits(expand)) {
        DrawSpanFastWith(dst, count, row, expand, mask, key, u, du, Rgb565Expand(), bulk);
        return;
    }
#endif
    DrawSpanFastWith(dst, count, row, expand, mask, key, u, du, BulkExpand(expand), bulk);
}

// Textured, flat white, unblended, power-of-two texture, both coordinates moving along the span
// (a distorted sprite).
void DrawSpanAffine(uint32_t* dst, int count, const SpanState& s, TexCoord u, TexCoord du,
                    TexCoord v, TexCoord dv) {
    // Sizes are powers of two on this path, so masks wrap u and v.
    const uint32_t maskU = uint32_t(s.texW - 1), maskV = uint32_t(s.texH - 1);
    const TexelExpansion& expand = *s.expand;
    int i = 0;
    auto put = [&](int at, uint16_t texel) {
        if (int32_t(texel) != s.key) dst[at] = expand.Expand(texel) & 0x00FFFFFF;
    };
    auto texel = [&] {
        return s.bits[size_t(uint32_t(v.whole >> 32) & maskV) * size_t(s.texW) +
                      (uint32_t(u.whole >> 32) & maskU)];
    };
    // Same pattern as DrawSpanFastWith: plain sums when both low parts are 0, and exact sums
    // otherwise.
    if (du.low == 0 && dv.low == 0) {
        for (; i < count; ++i) {
            put(i, texel());
            u.whole += du.whole;
            v.whole += dv.whole;
        }
    }
    for (; i < count; ++i) {
        put(i, texel());
        u.Add(du);
        v.Add(dv);
    }
}

using SpanFn = void (*)(uint32_t*, int, const SpanState&, TexCoord, TexCoord, TexCoord, TexCoord,
                        const int64_t*, const int64_t*);

SpanFn PickSpan(bool textured, bool gouraud, bool blend) {
    static const SpanFn table[8] = {
        DrawSpan<false, false, false>, DrawSpan<false, false, true>,
        DrawSpan<false, true, false>,  DrawSpan<false, true, true>,
        DrawSpan<true, false, false>,  DrawSpan<true, false, true>,
        DrawSpan<true, true, false>,   DrawSpan<true, true, true>,
    };
    // Index bits are textured 4, Gouraud 2 and blend 1. A textured, flat, blended triangle gives
    // 5, which is DrawSpan<true, false, true>.
    return table[(textured ? 4 : 0) | (gouraud ? 2 : 0) | (blend ? 1 : 0)];
}

}  // namespace

// A triangle ready to draw: everything its rows need, taken when it was drawn (texture size,
// data, key and expansion, the render states), so that its rows can be drawn later.
struct TriangleSetup {
    Edge edges[3];
    // By default y0 > y1 and bx0 > bx1, so the triangle is empty.
    int y0 = 0, y1 = -1, bx0 = 0, bx1 = -1;
    // The texture planes are in texels. The colour planes give 0-255 per channel, in red, green,
    // blue, alpha order.
    Plane pu{}, pv{}, pc[4];
    SpanState s;
    // fast and affine select the special span routines in DrawRows; otherwise span is called.
    bool textured = false, gouraud = false, fast = false, affine = false;
    SpanFn span = nullptr;
    // Per-pixel steps along a row: du and dv as TexCoord, and dcol in 16.16.
    TexCoord du, dv;
    int64_t dcol[4] = {};
};

// One step of a scene, drawn when the scene ends: a clear or a triangle.
struct SceneCommand {
    // A clear uses only color; a triangle uses triangle and texture.
    bool clear = false;
    uint32_t color = 0;
    TriangleSetup triangle;
    TexturePtr texture;  // kept alive until drawn
};

bool CDevice::SetUpTriangle(const TLVertex& va, const TLVertex& vb, const TLVertex& vc,
                            TriangleSetup* t) const {
    const TLVertex* v[3] = {&va, &vb, &vc};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        float sx = v[i]->sx, sy = v[i]->sy;
        // A non-finite position rejects the triangle.
        if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
        // Clamped, then rounded to 1/16 pixel: 10.03 becomes 160.48, which rounds to 160.
        X[i] = std::llround(std::clamp<double>(sx, -kCoordLimit, kCoordLimit) * kSub);
        Y[i] = std::llround(std::clamp<double>(sy, -kCoordLimit, kCoordLimit) * kSub);
    }
    // Twice the signed area, in 1/256 pixel units. Zero means the snapped vertices are collinear,
    // and nothing is drawn.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    if (area < 0) {  // no culling: draw either winding
        // Swapping vertices 1 and 2 makes the area positive, which the edge signs rely on. v[0]
        // keeps its place, so the flat colour is still vertex 0's.
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }

    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        Edge& e = t->edges[i];
        // E = (Xj - Xi)(Y - Yi) - (Yj - Yi)(X - Xi). With positive area it is positive inside and
        // 0 on the edge.
        e.a = -(Y[j] - Y[i]);
        e.b = X[j] - X[i];
        e.c = -(X[j] - X[i]) * Y[i] + (Y[j] - Y[i]) * X[i];
        bool topLeft = e.a > 0 || (e.a == 0 && e.b > 0);
        e.t = topLeft ? 0 : 1;
    }

    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    // Rows and columns whose whole-pixel sample points may lie in the snapped triangle, clipped to
    // the target. Example: minY = 35 (2.1875 px) gives row 3.
    t->y0 = int(std::max<int64_t>(CeilDiv(minY, kSub), 0));
    t->y1 = int(std::min<int64_t>(FloorDiv(maxY, kSub), kTargetHeight - 1));
    t->bx0 = int(std::max<int64_t>(CeilDiv(minX, kSub), 0));
    t->bx1 = int(std::min<int64_t>(FloorDiv(maxX, kSub), kTargetWidth - 1));
    // The triangle lies entirely off the target.
    if (t->y0 > t->y1 || t->bx0 > t->bx1) return false;

    // Attribute planes over the snapped positions.
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        px[i] = double(X[i]) / kSub;
        py[i] = double(Y[i]) / kSub;
    }
    double d1x = px[1] - px[0], d1y = py[1] - py[0];
    double d2x = px[2] - px[0], d2y = py[2] - py[0];
    // det is area / 256, so it is nonzero after the check above.
    double det = d1x * d2y - d2x * d1y;
    auto plane = [&](double f0, double f1, double f2) {
        double df1 = f1 - f0, df2 = f2 - f0;
        // dx and dy solve df1 = dx*d1x + dy*d1y and df2 = dx*d2x + dy*d2y by Cramer's rule.
        return Plane{f0, (df1 * d2y - df2 * d1y) / det, (df2 * d1x - df1 * d2x) / det, px[0],
                     py[0]};
    };

    SpanState& s = t->s;
    const CTexture* tex = m_texture.get();
    t->textured = tex != nullptr;
    if (t->textured) {
        // Raw pointers into the texture; the command's TexturePtr keeps the texture alive until
        // the triangle is drawn.
        s.bits = tex->m_bits.data();
        s.expand = tex->m_expand.get();
        s.texW = tex->m_width;
        s.texH = tex->m_height;
        s.pow2 = IsPow2(s.texW) && IsPow2(s.texH);
        // The key is copied now, so later SetColorKey calls or state changes leave this triangle
        // as set up.
        s.key = (m_colorKey && tex->m_hasKey) ? int32_t(tex->m_key) : -1;
        // u and v are in texels: tu = 0.5 on a 64-wide texture gives 32.
        t->pu = plane(double(v[0]->tu) * s.texW, double(v[1]->tu) * s.texW,
                      double(v[2]->tu) * s.texW);
        t->pv = plane(double(v[0]->tv) * s.texH, double(v[1]->tv) * s.texH,
                      double(v[2]->tv) * s.texH);
        // Steps along a row. Each row restarts from the plane, so rounding in the step does not
        // carry from row to row.
        t->du = TexCoord::FromDouble(t->pu.dx);
        t->dv = TexCoord::FromDouble(t->pv.dx);
    }
    // Gouraud shading is used only when the vertex colours differ, alpha included; equal colours
    // give a flat colour.
    t->gouraud = !(v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse);
    s.flatColor = v[0]->diffuse;
    s.modulate = (s.flatColor & 0x00FFFFFF) != 0x00FFFFFF;
    s.alphaFromDiffuse = m_alphaOp == kTopSelectArg1 && m_alphaArg1 == kTaDiffuse;
    s.srcBlend = m_srcBlend;
    s.destBlend = m_destBlend;
    // One and Zero is a plain write, so it is drawn unblended.
    bool blend = m_alphaBlend && !(m_srcBlend == kBlendOne && m_destBlend == kBlendZero);
    if (t->gouraud) {
        for (int k = 0; k < 4; ++k) {
            // k = 0, 1, 2, 3 take red, green, blue and alpha out of 0xAARRGGBB.
            int shift = k == 3 ? 24 : 16 - 8 * k;
            t->pc[k] = plane(double((v[0]->diffuse >> shift) & 0xFF),
                             double((v[1]->diffuse >> shift) & 0xFF),
                             double((v[2]->diffuse >> shift) & 0xFF));
            // 16.16 step, floored: a gradient of 0.5 per pixel gives 32768.
            t->dcol[k] = int64_t(std::floor(t->pc[k].dx * 65536.0));
        }
    }
    t->span = PickSpan(t->textured, t->gouraud, blend);
    // The special routines neither modulate, blend nor wrap by remainder. They therefore need a
    // power-of-two texture, a flat white diffuse and no blending.
    t->affine = t->textured && !t->gouraud && !blend && !s.modulate && s.pow2;
    // pv.dx of 0 keeps v constant along a row, so a span reads one texture row.
    t->fast = t->affine && t->pv.dx == 0.0;
    return true;
}

// floor(n / d) for n growing by a fixed step each row, kept as quotient and remainder so that
// a row costs no division.
struct FloorStepper {
    // Invariant: q = floor(n / d) and 0 <= r < d for the current n; d must be positive.
    int64_t q = 0, r = 0, d = 1, stepQ = 0, stepR = 0;

    FloorStepper() = default;
    FloorStepper(int64_t n, int64_t divisor, int64_t step) : d(divisor) {
        q = FloorDiv(n, d);
        r = n - q * d;
        stepQ = FloorDiv(step, d);
        // FloorDiv puts stepR in [0, d), so Next needs at most one carry.
        stepR = step - stepQ * d;
    }
    // Example: n = -5, d = 4, step 3 starts at q = -2, r = 3. Next gives r = 6, reduced to 2, and
    // q = -1, which is floor(-2 / 4).
    void Next() {
        q += stepQ;
        r += stepR;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
};

void CDevice::DrawRows(const TriangleSetup& t, int yFrom, int yTo) {
    const SpanState& s = t.s;
    // yFrom and yTo limit drawing to a band. The steppers start from first directly, so a band's
    // rows match those of a full draw.
    const int first = std::max(yFrom, t.y0), last = std::min(yTo, t.y1);
    if (first > last) return;
    // Each sloped edge bounds a row at floor((k - t) / |a|) with k = b * Y + c: a left bound
    // (its negation, a ceiling) where a > 0, a right bound where a < 0.
    FloorStepper bound[3];
    for (int i = 0; i < 3; ++i) {
        const Edge& e = t.edges[i];
        if (e.a != 0)
            bound[i] = FloorStepper(e.b * (int64_t(first) * kSub) + e.c - e.t,
                                    std::abs(e.a) * kSub, e.b * kSub);
    }
    for (int y = first; y <= last; ++y) {
        int64_t xl = t.bx0, xr = t.bx1;
        const int64_t Py = int64_t(y) * kSub;
        for (int i = 0; i < 3; ++i) {
            const Edge& e = t.edges[i];
            if (e.a > 0) {
                // Inside needs 16a*x >= t - k, that is x >= -floor((k - t) / (16a)). Steppers
                // advance every row, even one that ends empty, so they stay on the current row.
                xl = std::max(xl, -bound[i].q);
                bound[i].Next();
            } else if (e.a < 0) {
                // Inside needs x <= floor((k - t) / (16|a|)).
                xr = std::min(xr, bound[i].q);
                bound[i].Next();
            } else if (e.b * Py + e.c < e.t) {
                xr = xl - 1;
            }
        }
        if (xl > xr) continue;
        double fx = double(xl), fy = double(y);
        TexCoord u, vv;
        if (t.textured) {
            // Texture coordinates are sampled at the pixel centre.
            u = TexCoord::FromDouble(t.pu.At(fx + 0.5, fy + 0.5));
            vv = TexCoord::FromDouble(t.pv.At(fx + 0.5, fy + 0.5));
        }
        uint32_t* dst = &m_target[size_t(y) * kTargetWidth + size_t(xl)];
        if (t.fast) {
            // v picks the one texture row for the whole span.
            const int ty = WrapIndex(vv.whole, s.texH, true);
            DrawSpanFast(dst, int(xr - xl + 1), s.bits + size_t(ty) * size_t(s.texW), *s.expand,
                         uint32_t(s.texW - 1), s.key, u, t.du);
            continue;
        }
        if (t.affine) {
            DrawSpanAffine(dst, int(xr - xl + 1), s, u, t.du, vv, t.dv);
            continue;
        }
        int64_t col[4] = {};
        if (t.gouraud) {
            for (int k = 0; k < 4; ++k)
                col[k] = int64_t(std::floor((t.pc[k].At(fx, fy) + 0.5) * 65536.0));
        }
        t.span(dst, int(xr - xl + 1), s, u, t.du, vv, t.dv, col, t.dcol);
    }
}

void CDevice::DrawTriangle(const TLVertex& va, const TLVertex& vb, const TLVertex& vc) {
    // Outside a scene, or from a texture whose texels may change under its lock: at once.
    if (!m_inScene || (m_texture && m_texture->IsLocked())) {
        // Queued commands are drawn first, so this triangle lands after them.
        FlushScene();
        TriangleSetup t;
        if (SetUpTriangle(va, vb, vc, &t)) DrawRows(t, 0, kTargetHeight - 1);
        return;
    }
    // Slots past m_sceneLength are kept for reuse, and a new one is added only when all are in
    // use.
    if (m_scene.size() == m_sceneLength) m_scene.emplace_back();
    SceneCommand& c = m_scene[m_sceneLength];
    // A rejected triangle leaves the slot uncounted, to be overwritten next time.
    if (!SetUpTriangle(va, vb, vc, &c.triangle)) return;
    c.clear = false;
    // The command holds its own texture reference.
    c.texture = m_texture;
    ++m_sceneLength;
}

// A clear is kept like a draw, in a scene or not, and drops whatever it covers.
int CDevice::Clear(uint32_t color) {
    // The clear fills every row of the target, so the steps queued before it would leave no
    // pixels; they are dropped without being drawn.
    DropScene();
    // The clear sits in slot 0, with nothing queued before it.
    if (m_scene.empty()) m_scene.emplace_back();
    SceneCommand& c = m_scene[0];
    c.clear = true;
    // The alpha byte is dropped, matching the 0x00RRGGBB the spans write.
    c.color = color & 0x00FFFFFF;
    m_sceneLength = 1;
    return kOk;
}

void CDevice::DropScene() {
    // Releases only the texture references; the slots are kept for reuse.
    for (size_t i = 0; i < m_sceneLength; ++i) m_scene[i].texture.reset();
    m_sceneLength = 0;
}

// The scene's steps are drawn band by band, so that each band of the target stays in the
// cache while every step draws into it. Each row is drawn from its own coordinates alone, so the
// pixels are those of drawing the steps one after the other.
void CDevice::FlushScene() const {
    if (m_sceneLength == 0) return;
    // Drawing changes the target and empties the queue despite the const.
    CDevice& self = const_cast<CDevice&>(*this);
    constexpr int kBandRows = 16;
    // Example: a 100-row target gives six full bands and a last band of 4 rows.
    for (int top = 0; top < kTargetHeight; top += kBandRows) {
        const int bottom = std::min(top + kBandRows, kTargetHeight) - 1;
        for (size_t i = 0; i < m_sceneLength; ++i) {
            const SceneCommand& c = m_scene[i];
            if (c.clear) {
                uint32_t* from = self.m_target.data() + size_t(top) * kTargetWidth;
                const size_t n = size_t(bottom + 1 - top) * kTargetWidth;
                // memset serves a black clear; other colours are filled word by word.
                if (c.color == 0) std::memset(from, 0, n * sizeof(uint32_t));
                else std::fill_n(from, n, c.color);
            } else if (c.triangle.y0 <= bottom && c.triangle.y1 >= top) {
                self.DrawRows(c.triangle, top, bottom);
            }
        }
    }
    // All commands are released once every band is drawn.
    self.DropScene();
}

}  // namespace d3d
