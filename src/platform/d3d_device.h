// A small software Direct3D device: 16-bit textures with a source colour key, one 640 x 480
// 32-bit render target, pre-transformed triangle fans with point sampling, wrap addressing,
// stage-0 modulation and one alpha blend pair. Everything the display and the renderers draw
// with. Used from one thread (the display thread). Clears, and draws within a scene, are made
// band by band when the scene ends or the target is read; the pixels are those of drawing each
// at once.
//
// Rasterisation rules, fixed once:
//  - pixel (x, y) is sampled at its integer centre (x, y); coordinates are snapped to 1/16 pixel;
//  - top-left fill rule: a centre on a left or top edge is drawn, on a right or bottom edge not;
//  - attributes (colour, texture coordinates) are interpolated affinely (rhw is ignored);
//  - texture coordinates are taken at the middle of the pixel's square, (x + 0.5, y + 0.5), so
//    a quad whose texture runs backwards (a flipped sprite) shows its own edge texels and a
//    magnified or reduced texture picks the texel under the pixel's middle; along a span each
//    pixel's coordinate is the span start plus a whole number of exact steps (no drift);
//  - point sampling: texel = floor(u * width), floor(v * height), wrapped into the texture;
//  - a texel equal to the texture's colour key (compared raw) is not drawn while keying is on;
//  - 5/6-bit channels expand to 8 bits by bit replication ((c << 3) | (c >> 2) for 5 bits);
//  - modulate: channel = (texel * diffuse + 127) / 255;
//  - blend: out = (src * srcFactor + dst * dstFactor + 127) / 255, factors 0..255.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace d3d {

// Result codes: 0 success, negative failure.
constexpr int kOk = 0;
constexpr int kErrGeneric = -1;
constexpr int kErrInvalidParams = -2;
constexpr int kErrOutOfMemory = -3;
constexpr int kErrSurfaceBusy = -4;

// Pixel format flags (as the format enumeration reports them).
constexpr uint32_t kPfRgb = 0x01;
constexpr uint32_t kPfAlphaPixels = 0x02;
constexpr uint32_t kPfLuminance = 0x04;
constexpr uint32_t kPfBumpMap = 0x08;
constexpr uint32_t kPfFourCC = 0x10;

struct PixelFormat {
    uint32_t flags = kPfRgb;
    uint32_t fourCC = 0;
    int bitCount = 16;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
};

// Common formats.
PixelFormat FormatR5G6B5();
PixelFormat FormatX1R5G5B5();
PixelFormat FormatA1R5G5B5();
PixelFormat FormatA4R4G4B4();

// Number of clear bits below a mask, and 8 minus the number of its set bits: an 8-bit channel c
// packs as (c >> loss) << shift.
int MaskShift(uint32_t mask);
int MaskLoss(uint32_t mask);
// Packs 8-bit channels into a texel of the format by truncation.
uint16_t PackColor(const PixelFormat& format, uint8_t r, uint8_t g, uint8_t b);

// Where a 16-bit format puts each 8-bit channel, worked out once for packing many texels.
struct ChannelPacking {
    int redShift = 0, redLoss = 0, greenShift = 0, greenLoss = 0, blueShift = 0, blueLoss = 0;

    static ChannelPacking Of(const PixelFormat& format);
    static uint16_t Channel(uint32_t c, int shift, int loss) {
        const uint32_t v = loss >= 0 ? c >> loss : c << -loss;
        return uint16_t(v << shift);
    }
    uint16_t Red(uint32_t c) const { return Channel(c, redShift, redLoss); }
    uint16_t Green(uint32_t c) const { return Channel(c, greenShift, greenLoss); }
    uint16_t Blue(uint32_t c) const { return Channel(c, blueShift, blueLoss); }
    uint16_t Pack(uint32_t r, uint32_t g, uint32_t b) const {
        return uint16_t(Red(r) | Green(g) | Blue(b));
    }
};

// A plain 16-bit RGB texture format: no FourCC code, alpha, luminance or bump map.
bool IsPlainRgb16(const PixelFormat& format);
// The smallest power of two not below n (1 for n <= 1).
int PowerOfTwoAtLeast(int n);

// The device's capabilities.
struct Caps {
    bool pow2 = true;        // textures must have power-of-two sizes
    bool squareOnly = false; // textures must be square
    int maxTextureWidth = 2048;
    int maxTextureHeight = 2048;
};

// How a device is built: its capabilities, whether it is the hardware device (textures then are
// managed, otherwise in system memory; nothing else differs) and the texture formats it offers,
// in enumeration order.
struct DeviceDesc {
    Caps caps;
    bool hardware = true;
    std::vector<PixelFormat> textureFormats{FormatA1R5G5B5(), FormatR5G6B5(), FormatX1R5G5B5(),
                                            FormatA4R4G4B4()};
};

// A pre-transformed vertex: screen position, depth, reciprocal w, diffuse and specular colours
// (0xAARRGGBB), texture coordinates.
struct TLVertex {
    float sx = 0, sy = 0, sz = 0, rhw = 1;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
    float tu = 0, tv = 0;
};

// How a 16-bit format's texels expand to 0xAARRGGBB. Bit replication moves each texel bit to
// fixed bits of the result, so the expansion of a texel is the OR of its two bytes' expansions.
// Where red, green and blue are each one run of 4 to 8 bits, the spans also expand them in bulk
// by shifts (lowest bit, width).
struct TexelExpansion {
    uint32_t low[256];   // texel & 0xFF -> its part of the colour (with the alpha of no mask)
    uint32_t high[256];  // texel >> 8 -> its part
    bool shifts = false;
    int redLow = 0, redBits = 0, greenLow = 0, greenBits = 0, blueLow = 0, blueBits = 0;

    uint32_t Expand(uint16_t texel) const { return low[texel & 0xFF] | high[texel >> 8]; }
};

class CDevice;
struct TriangleSetup;
struct SceneCommand;
// The device a texture was made by, while it lives.
struct DeviceLink {
    CDevice* device = nullptr;
};

// A 16-bit texture surface. Lock gives the whole surface with a pitch equal to the width.
class CTexture {
public:
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const PixelFormat& Format() const { return m_format; }
    bool Managed() const { return m_managed; }

    // Locks the whole surface; null when it is already locked or a lock is refused.
    uint16_t* Lock();
    void Unlock();
    bool IsLocked() const { return m_locked; }
    // Pitch in texels of a locked surface (always the width).
    int Pitch() const { return m_width; }

    // Solid fill of the whole surface with a texel, or with a colour packed by truncation
    // (a GDI-like brush fill).
    void Fill(uint16_t texel);
    void FillColor(uint8_t r, uint8_t g, uint8_t b);

    // Source colour key: a texel equal to it is not drawn while keying is on.
    void SetColorKey(uint16_t texel);
    void SetColorKeyColor(uint8_t r, uint8_t g, uint8_t b);
    void ClearColorKey() { m_hasKey = false; }
    bool HasColorKey() const { return m_hasKey; }
    uint16_t ColorKey() const { return m_key; }

    // Direct texel access for tests and tools (no lock needed).
    const uint16_t* Bits() const { return m_bits.data(); }
    uint16_t Texel(int x, int y) const { return m_bits[size_t(y) * size_t(m_width) + size_t(x)]; }

private:
    friend class CDevice;
    CTexture(int width, int height, const PixelFormat& format, bool managed,
             std::shared_ptr<std::atomic<int>> counter, std::shared_ptr<DeviceLink> device);
    void BuildExpansion();
    void BeforeChange();

    int m_width;
    int m_height;
    PixelFormat m_format;
    bool m_managed;
    bool m_locked = false;
    bool m_hasKey = false;
    uint16_t m_key = 0;
    std::vector<uint16_t> m_bits;
    std::shared_ptr<const TexelExpansion> m_expand;
    std::shared_ptr<std::atomic<int>> m_counter;
    std::shared_ptr<DeviceLink> m_device;
};

// Textures are shared: the owner holds one reference, the device one while the texture is set.
// Releasing is resetting the pointer.
using TexturePtr = std::shared_ptr<CTexture>;

enum class RenderState {
    CullMode,          // no culling in any case (kept for symmetry)
    Clipping,          // drawing is always clipped to the target whatever this says
    ColorKeyEnable,    // 0 or 1
    AlphaBlendEnable,  // 0 or 1
    SrcBlend,          // a Blend value
    DestBlend,         // a Blend value
};

enum Blend : uint32_t { kBlendZero = 1, kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6 };

enum class TextureStageState { AlphaOp, AlphaArg1 };
enum TextureArg : uint32_t { kTaDiffuse = 0, kTaTexture = 2 };
enum TextureOp : uint32_t { kTopSelectArg1 = 2 };

enum class PrimitiveType { TriangleFan };
constexpr uint32_t kFvfTLVertex = 0x1C4;  // position + rhw, diffuse, specular, one tex coord set
constexpr uint32_t kDpWait = 1;

// The one render target: 640 x 480, 32 bits per pixel as 0x00RRGGBB, pitch 640.
class CDevice {
public:
    static constexpr int kTargetWidth = 640;
    static constexpr int kTargetHeight = 480;

    explicit CDevice(const DeviceDesc& desc = DeviceDesc());
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    int GetCaps(Caps* caps) const;
    bool IsHardware() const { return m_desc.hardware; }
    // Calls back once per offered texture format, in order, until the callback returns false.
    void EnumTextureFormats(const std::function<bool(const PixelFormat&)>& callback) const;

    // Creates a texture (black, no colour key). Fails for a size of 0, above the maximum, not a
    // power of two while the caps require it, not square while required, a format that is not
    // 16 bits, or when creation is made to fail (below).
    int CreateTexture(int width, int height, const PixelFormat& format, TexturePtr* texture);

    int SetTexture(int stage, TexturePtr texture);
    const TexturePtr& GetTexture() const { return m_texture; }
    int SetRenderState(RenderState state, uint32_t value);
    uint32_t GetRenderState(RenderState state) const;
    int SetTextureStageState(int stage, TextureStageState state, uint32_t value);

    int BeginScene();
    int EndScene();
    bool InScene() const { return m_inScene; }
    // Fills the whole target with a colour (0xAARRGGBB; stored as 0x00RRGGBB).
    int Clear(uint32_t color);
    // Draws a fan of count (>= 3) vertices: triangles (0, i, i + 1).
    int DrawPrimitive(PrimitiveType type, uint32_t fvf, const TLVertex* vertices, int count,
                      uint32_t flags);

    // The target: a scene's clears and draws are made by the time it is read.
    const uint32_t* Target() const {
        FlushScene();
        return m_target.data();
    }
    uint32_t* Target() {
        FlushScene();
        return m_target.data();
    }
    uint32_t Pixel(int x, int y) const {
        FlushScene();
        return m_target[size_t(y) * kTargetWidth + size_t(x)];
    }

    // Textures of this device still alive (held by anyone).
    int LiveTextures() const { return m_liveTextures->load(); }

    // Failure knobs for tests: texture creations that still succeed (-1: all), GetCaps and
    // BeginScene failing, locks refused.
    void SetTextureCreationsLeft(int count) { m_creationsLeft = count; }
    void SetCapsFail(bool fail) { m_capsFail = fail; }
    void SetBeginSceneFail(bool fail) { m_beginSceneFail = fail; }
    // Draw calls made since construction (for tests).
    int DrawCalls() const { return m_drawCalls; }

    // Makes the clears and draws kept so far (EndScene does; so do reading the target, changing
    // a texture's texels and a draw outside a scene).
    void FlushScene() const;

private:
    void DrawTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c);
    bool SetUpTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c,
                       TriangleSetup* t) const;
    void DrawRows(const TriangleSetup& t, int yFrom, int yTo);
    void DropScene();

    DeviceDesc m_desc;
    std::vector<uint32_t> m_target;
    TexturePtr m_texture;
    bool m_colorKey = false;
    bool m_alphaBlend = false;
    uint32_t m_srcBlend = kBlendOne;
    uint32_t m_destBlend = kBlendZero;
    uint32_t m_cullMode = 1;
    uint32_t m_clipping = 1;
    uint32_t m_alphaOp = kTopSelectArg1;
    uint32_t m_alphaArg1 = kTaTexture;
    bool m_inScene = false;
    int m_creationsLeft = -1;
    bool m_capsFail = false;
    bool m_beginSceneFail = false;
    int m_drawCalls = 0;
    std::shared_ptr<std::atomic<int>> m_liveTextures;
    // Clears, and within a scene draws, are kept (the first m_sceneLength entries; the vector
    // keeps its entries between scenes) and made band by band when the scene ends or the target
    // is read.
    std::vector<SceneCommand> m_scene;
    size_t m_sceneLength = 0;
    std::shared_ptr<DeviceLink> m_link;
};

}  // namespace d3d
