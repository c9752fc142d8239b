// The five VDP2 layer renderers. Each owns one 16-bit texture that it refills from VDP2 memory
// once per frame and draws as one screen-sized quad at its priority. CNbg0 holds the whole
// mechanism; CNbg1..CNbg3 and CRbg0 read their own registers.
#pragma once

#include <cstdint>
#include <vector>

#include "host/access_size.h"
#include "host/layer.h"
#include "host/variant.h"
#include "platform/d3d_device.h"

class CVdp2;

class CNbg0 : public ILayerRenderer {
public:
    explicit CNbg0(Variant variant = Variant::V06);
    ~CNbg0() override;
    CNbg0(const CNbg0&) = delete;
    CNbg0& operator=(const CNbg0&) = delete;

    // ILayerRenderer
    int CreateTexture(CVdp2* vdp2, d3d::CDevice* device) override;
    void ReleaseTexture() override;
    bool HasTexture() const override { return m_pTexture != nullptr; }
    int UpdateTexture() override;
    void DrawTexture(d3d::CDevice* device) override;
    int Priority() const override { return m_nPriority; }

    // Texture-format enumeration: takes the first 16-bit format without FourCC code, alpha,
    // luminance or bump map into *chosen and stops (false); true goes on.
    static bool TextureFormatCallback(const d3d::PixelFormat& format, d3d::PixelFormat* chosen,
                                      bool* found);

    virtual void FindVramBanks();
    virtual int RenderBitmap();
    virtual void CalcGeometry();

    void ClearTexture();
    void CalcPlaneUnit(uint32_t* unit, uint32_t* mask) const;
    void BlitCell8(uint16_t* bits, const uint32_t* pixels, int x, int y, int flips);
    void BlitCell16(uint16_t* bits, const uint32_t* pixels, int x, int y, int flips);
    void ApplyColorOffset(uint8_t& red, uint8_t& green, uint8_t& blue) const;

    // Takes this frame's colour RAM mode and colour offset into the texel tables that
    // BlitCell8 packs with.
    void PrepareTexels();

    // Cells that lie wholly inside the texture are decoded straight into texels (16-bit colour
    // words only); the result is the decoder-and-BlitCell path's. Off: every cell takes that
    // path (tests compare the two).
    bool m_bDirectCells = true;

    // The quad's texture extents as the last DrawTexture used them.
    float TextureExtentU() const;
    float TextureExtentV() const;

    d3d::TexturePtr m_pTexture;
    int32_t m_nTextureWidth = 320;
    int32_t m_nTextureHeight = 224;
    int32_t m_nScrollX = 0;
    int32_t m_nScrollY = 0;
    CVdp2* m_pVdp2 = nullptr;
    int32_t m_nCellWidth = 0;
    int32_t m_nCellHeight = 0;
    int32_t m_nPageWidth = 64;
    int32_t m_nPageHeight = 64;
    int32_t m_nPlaneWidth = 0;
    int32_t m_nPlaneHeight = 0;
    int32_t m_nMapWidth = 0;
    int32_t m_nMapHeight = 0;
    int32_t m_nCellScrollX = 0;
    int32_t m_nCellScrollY = 0;
    uint8_t m_bColorCalc = 0;
    uint8_t m_nColorRatio = 0;
    int32_t m_nLayerIndex = LAYER_NBG0;
    int32_t m_nCramOffset = 0;
    uint8_t m_bTransparent = 0;
    d3d::ChannelPacking m_packing;  // of the texture's format
    int32_t m_anPlaneAddr[4] = {};
    int32_t m_nPatternBank = 0;
    int32_t m_nCharBank = 0;
    uint8_t m_nPriority = 0;
    uint8_t m_bDisplayed = 0;

protected:
    // Where one scroll screen keeps its fields (register index, shift) in the register file.
    struct ScreenRegs {
        int priorityReg, priorityShift;
        int bit;  // BGON display bit and CCCTL bit; the transparency bit is bit + 8
        int ratioReg, ratioShift;
        int scrollXReg, scrollXFracReg, scrollYReg, scrollYFracReg;  // fraction -1: none
        int bitmapBit;                                                // CHCTLA bit, -1: never
        int charSizeReg, charSizeBit;
        int plszShift;
        int craofReg, craofShift;
        int pncnReg;
        int mpofShift;  // in MPOFN
        int planeAReg;
        int colourReg, colourShift, colourMask;
    };
    static const ScreenRegs kNbg0Regs;

    // Steps only the earlier program takes: the cycle-pattern bank check (NBG1, NBG2) and
    // one-word names fetched from the pattern-name bank (NBG1).
    static constexpr int kV03BankLookup = 1;
    static constexpr int kV03NameBank = 2;
    // The NBG update for the screen's registers.
    int UpdateScreen(const ScreenRegs& regs, int v03Steps);
    void ScreenGeometry(const ScreenRegs& regs);
    void PlaneSizeFromField(int field);
    // One bitmap screen: size code, base address, bitmap palette (0-7).
    int RenderBitmapScreen(int sizeCode, uint32_t base, int palette);
    // Draws one page of plane A: names decoded with the given decoder inputs.
    void DrawPage(uint32_t planeA, bool oneWord, uint16_t control, int colourCount,
                  bool longColours, int cellScrollX, int cellScrollY);
    // The earlier program's bank search: returns the bank of the first cycle-pattern register
    // holding code, or -1.
    int32_t SearchBank(int code) const;

    uint16_t Reg(int index) const;
    bool V03() const { return m_variant == Variant::V03; }

    Variant m_variant;
    d3d::CDevice* m_pDevice = nullptr;

private:
    uint16_t KeyTexel() const;
    uint16_t PackTexel(uint8_t r, uint8_t g, uint8_t b) const;
    uint16_t TexelOf(uint32_t pixel) const;
    bool OffsetActive() const;

    // This frame's 8-bit channel -> texel bits, colour offset included.
    std::vector<uint16_t> m_redTexel, m_greenTexel, m_blueTexel;
    uint16_t m_nKeyTexel = 0;
    int m_nCramMode = 0;
    std::vector<uint32_t> m_pixels;  // one decoded character
    std::vector<uint16_t> m_entryTexel;  // 16-bit colour RAM entry -> texel, this frame

    // Decodes one interior cell straight into the texture; false when the decoder-and-blit
    // path must take it (a decoder that writes nothing, colour entries beyond colour RAM).
    bool DirectCell(uint16_t* bits, bool oneWord, uint16_t control, int colourCount,
                    uint32_t name, int x, int y, int cellSize);
};

class CNbg1 : public CNbg0 {
public:
    explicit CNbg1(Variant variant = Variant::V06);
    ~CNbg1() override;
    void FindVramBanks() override;
    int RenderBitmap() override;
    void CalcGeometry() override;
    int UpdateTexture() override;

    static const ScreenRegs kRegs;
};

class CNbg2 : public CNbg0 {
public:
    explicit CNbg2(Variant variant = Variant::V06);
    ~CNbg2() override;
    void FindVramBanks() override;
    void CalcGeometry() override;
    int UpdateTexture() override;

    static const ScreenRegs kRegs;
};

class CNbg3 : public CNbg0 {
public:
    explicit CNbg3(Variant variant = Variant::V06);
    ~CNbg3() override;
    void FindVramBanks() override;
    void CalcGeometry() override;
    int UpdateTexture() override;

    static const ScreenRegs kRegs;
};

class CRbg0 : public CNbg0 {
public:
    explicit CRbg0(Variant variant = Variant::V06);
    ~CRbg0() override;
    int RenderBitmap() override;
    void CalcGeometry() override;
    int UpdateTexture() override;
};
