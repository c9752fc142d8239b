// Sprite and polygon quads: the drawers the command-table walk dispatches to.
#include "host/host.h"
#include "vdp1/vdp1_renderer.h"

namespace {

// Sign-extends a 16-bit command word: 0xFFF6 gives -10.
int32_t S(uint16_t word) { return int16_t(word); }

// Character size from CMDSIZE: width / 8 in bits 8-13, height in bits 0-7.
int CharWidth(uint16_t size) { return ((size >> 8) & 0x3F) * 8; }
// Example: CMDSIZE 0x0310 gives width 3 * 8 = 24 and height 0x10 = 16.
int CharHeight(uint16_t size) { return size & 0xFF; }

constexpr uint32_t kSpriteDiffuse = 0x00FFFFFF;  // white, alpha 0

}  // namespace

// The coordinate transform from the 320 x 224 sprite space to the 640 x 480 target, with the
// local coordinates already added; 32-bit integer arithmetic truncating toward zero.
float CVdp1Renderer::ToScreenX(int32_t x) const {
    // Mapping 320 to 640, x = 100 gives 200. Mapping 224 to 480, y = 100 gives 48000 / 224 = 214
    // and y = -3 gives -6, with the fraction dropped toward zero before the float conversion.
    return float((x * m_nDstWidth) / m_nSrcWidth);
}
float CVdp1Renderer::ToScreenY(int32_t y) const {
    return float((y * m_nDstHeight) / m_nSrcHeight);
}

void CVdp1Renderer::SpriteQuad(const float xs[4], const float ys[4],
                               const Vdp1TextureEntry* entry, float u, float v) {
    static const float kFlip[4][4][2] = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
        {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
        {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
    };
    // Bits 4-5 of CMDCTRL choose the kFlip row: bit 4 swaps u between left and right corners, and
    // bit 5 swaps v between top and bottom. Corners run top-left, top-right, bottom-right,
    // bottom-left, matching the xs/ys order the callers build.
    const unsigned flip = (m_Command.CMDCTRL >> 4) & 3;
    Vdp1Quad quad;
    // Key colour and source are set only for a textured quad; without a texture entry they keep
    // Vdp1Quad's defaults.
    if (entry != nullptr) {
        quad.keyColr = m_Command.CMDCOLR;
        quad.keySrca = m_Command.CMDSRCA;
    }
    for (int i = 0; i < 4; ++i) {
        d3d::TLVertex& c = quad.corners[i];
        c.sx = xs[i];
        c.sy = ys[i];
        c.sz = 0;
        c.rhw = 1.0f;
        c.diffuse = kSpriteDiffuse;
        c.specular = 0;
        // Texture coordinates span 0 to u and 0 to v, the part of the entry the character fills.
        c.tu = kFlip[flip][i][0] * u;
        c.tv = kFlip[flip][i][1] * v;
    }
    AppendQuad(quad);
}

void CVdp1Renderer::NormalSpriteDraw() {
    const int w = CharWidth(m_Command.CMDSIZE);
    const int h = CharHeight(m_Command.CMDSIZE);
    // Only corner A is used; the quad spans w by h sprite pixels from it. With local (0,0), XA
    // 100, YA 50, w 24 and h 16, x runs from 200 to 248 and y from 107 to 141 on screen.
    const int32_t x0 = m_nLocalX + S(m_Command.CMDXA);
    const int32_t y0 = m_nLocalY + S(m_Command.CMDYA);
    const float sx0 = ToScreenX(x0), sx1 = ToScreenX(x0 + w);
    const float sy0 = ToScreenY(y0), sy1 = ToScreenY(y0 + h);
    const float xs[4] = {sx0, sx1, sx1, sx0};
    const float ys[4] = {sy0, sy0, sy1, sy1};
    const Vdp1TextureEntry* entry = RequestTexture(w, h);
    float u = 1.0f, v = 1.0f;
    if (entry != nullptr) {
        u = float(w - 1) / float(entry->width);
        v = float(h) / float(entry->height);
    }
    SpriteQuad(xs, ys, entry, u, v);
}

void CVdp1Renderer::ScaledSpriteDraw() {
    const int w = CharWidth(m_Command.CMDSIZE);
    const int h = CharHeight(m_Command.CMDSIZE);
    const int32_t xa = S(m_Command.CMDXA), ya = S(m_Command.CMDYA);
    const int32_t xb = S(m_Command.CMDXB), yb = S(m_Command.CMDYB);
    const int32_t xc = S(m_Command.CMDXC), yc = S(m_Command.CMDYC);
    // XB + 1 and YB + 1 wrap in 16 bits before halving.
    const int32_t xb1 = int16_t(m_Command.CMDXB + 1), yb1 = int16_t(m_Command.CMDYB + 1);
    int32_t x0, y0, x1, y1;
    // Bits 8-11 of CMDCTRL. Zero adds XC and YC to A as the size; otherwise the low two bits place
    // A horizontally and the high two place it vertically.
    const unsigned zoom = (m_Command.CMDCTRL >> 8) & 0xF;
    if (zoom == 0) {
        x0 = xa;
        y0 = ya;
        x1 = xa + xc;
        y1 = ya + yc;
    } else {
        switch (zoom & 3) {  // horizontal: left, centre, right
            case 1: x0 = xa; x1 = xa + xb; break;
            // Centre splits XB around A with the odd pixel to the right: XB 5 gives XA - 2 to XA +
            // 3.
            case 2: x0 = xa - xb / 2; x1 = xa + xb1 / 2; break;
            case 3: x0 = xa - xb; x1 = xa; break;
            default: return;  // no usable zoom point: nothing drawn, no texture touched
        }
        switch (zoom >> 2) {  // vertical: upper, centre, lower
            case 1: y0 = ya; y1 = ya + yb; break;
            case 2: y0 = ya - yb / 2; y1 = ya + yb1 / 2; break;
            case 3: y0 = ya - yb; y1 = ya; break;
            // A zoom value whose horizontal part is valid but whose vertical part is zero, such as
            // 1, also draws nothing.
            default: return;
        }
    }
    const float sx0 = ToScreenX(m_nLocalX + x0), sx1 = ToScreenX(m_nLocalX + x1);
    const float sy0 = ToScreenY(m_nLocalY + y0), sy1 = ToScreenY(m_nLocalY + y1);
    const float xs[4] = {sx0, sx1, sx1, sx0};
    const float ys[4] = {sy0, sy0, sy1, sy1};
    const Vdp1TextureEntry* entry = RequestTexture(w, h);
    float u = 1.0f, v = 1.0f;
    if (entry != nullptr) {
        // Example: w 24 on a 32-wide entry gives u = 0.75.
        u = float(w) / float(entry->width);
        v = float(h) / float(entry->height);
    }
    SpriteQuad(xs, ys, entry, u, v);
}

void CVdp1Renderer::DistordSpriteDraw() {
    // This trace is logged only for the V03 variant.
    if (m_variant == Variant::V03 && m_pVdp1->m_bLog) LogPrintf("VDP1: DistordSpriteDraw\n");
    const int w = CharWidth(m_Command.CMDSIZE);
    const int h = CharHeight(m_Command.CMDSIZE);
    const uint16_t px[4] = {m_Command.CMDXA, m_Command.CMDXB, m_Command.CMDXC, m_Command.CMDXD};
    const uint16_t py[4] = {m_Command.CMDYA, m_Command.CMDYB, m_Command.CMDYC, m_Command.CMDYD};
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        // Local and command coordinates add in 16 bits here.
        xs[i] = ToScreenX(int16_t(uint16_t(m_nLocalX) + px[i]));
        ys[i] = ToScreenY(int16_t(uint16_t(m_nLocalY) + py[i]));
    }
    const Vdp1TextureEntry* entry = RequestTexture(w, h);
    float u = 1.0f, v = 1.0f;
    if (entry != nullptr) {
        u = float(w) / float(entry->width);
        v = float(h) / float(entry->height);
    }
    SpriteQuad(xs, ys, entry, u, v);
}

void CVdp1Renderer::PolygonDraw() {
    const uint16_t colr = m_Command.CMDCOLR;
    // Colour 0 draws nothing.
    if (colr == 0) return;
    uint32_t r = 255, g = 255, b = 255;
    // With bit 15 set, red, green and blue are 5-bit fields in bits 0-4, 5-9 and 10-14, each
    // multiplied by 8: 0x801F gives r 248, g 0, b 0 and diffuse 0x00F80000. With bit 15 clear the
    // colour is white.
    if (colr & 0x8000) {
        r = (colr & 0x1F) * 8;
        g = ((colr >> 5) & 0x1F) * 8;
        b = ((colr >> 10) & 0x1F) * 8;
    }
    // The top byte, alpha, is left 0.
    const uint32_t diffuse = (r << 16) | (g << 8) | b;
    const uint16_t px[4] = {m_Command.CMDXA, m_Command.CMDXB, m_Command.CMDXC, m_Command.CMDXD};
    const uint16_t py[4] = {m_Command.CMDYA, m_Command.CMDYB, m_Command.CMDYC, m_Command.CMDYD};
    Vdp1Quad quad;
    for (int i = 0; i < 4; ++i) {
        d3d::TLVertex& c = quad.corners[i];
        // All four command points are used, with the same 16-bit wrapping add as distorted
        // sprites: local 0x7FFF plus 1 gives -32768.
        c.sx = ToScreenX(int16_t(uint16_t(m_nLocalX) + px[i]));
        c.sy = ToScreenY(int16_t(uint16_t(m_nLocalY) + py[i]));
        c.sz = 0;
        c.rhw = 0;
        c.diffuse = diffuse;
        c.specular = 0;
        // No texture entry is requested, and the quad carries zero texture coordinates.
        c.tu = 0;
        c.tv = 0;
    }
    AppendQuad(quad);
}

// Logs only; no quad is appended.
void CVdp1Renderer::PolyLineDraw() {
    if (m_pVdp1->m_bLog) LogPrintf("VDP1: PolyLineDraw\n");
}

void CVdp1Renderer::LineDraw() {
    if (m_pVdp1->m_bLog) LogPrintf("VDP1: LineSraw\n");
}

void CVdp1Renderer::SetUserClipping() {
    if (m_pVdp1->m_bLog) LogPrintf("VDP1: SetUserClipping\n");
}

void CVdp1Renderer::SetSystemClipping() {
    // Logged only for the V06 variant.
    if (m_variant == Variant::V06 && m_pVdp1->m_bLog) LogPrintf("VDP1: SetSystemClipping\n");
}

void CVdp1Renderer::SetLocalCordinate() {
    // The sign-extended A point becomes the origin that every drawer here adds to the commands
    // that follow, until the next set.
    m_nLocalX = int16_t(m_Command.CMDXA);
    m_nLocalY = int16_t(m_Command.CMDYA);
    if (m_pVdp1->m_bLog) LogPrintf("VDP1: SetLocalCordinate\n");
}
