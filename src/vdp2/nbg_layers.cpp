// NBG1, NBG2, NBG3 and RBG0: the base renderer reading each screen's own registers.
#include "machine/saturn.h"
#include "vdp2/nbg.h"
#include "vdp2/vdp2.h"

// ---- NBG1 ----

const CNbg0::ScreenRegs CNbg1::kRegs = {
    .priorityReg = VDP2_PRINA, .priorityShift = 8,
    .bit = 1,
    .ratioReg = VDP2_CCRNA, .ratioShift = 8,
    .scrollXReg = VDP2_SCXIN1, .scrollXFracReg = VDP2_SCXDN1,
    .scrollYReg = VDP2_SCYIN1, .scrollYFracReg = VDP2_SCYDN1,
    .bitmapBit = 9,
    .charSizeReg = VDP2_CHCTLA, .charSizeBit = 8,
    .plszShift = 2,
    .craofReg = VDP2_CRAOFA, .craofShift = 4,
    .pncnReg = VDP2_PNCN1,
    .mpofShift = 4,
    .planeAReg = VDP2_MPABN1,
    .colourReg = VDP2_CHCTLA, .colourShift = 12, .colourMask = 3,
};

// The layer index picks this screen's bits in CLOFEN and CLOFSL and its pattern name register in
// CalcPlaneUnit.
CNbg1::CNbg1(Variant variant) : CNbg0(variant) { m_nLayerIndex = LAYER_NBG1; }
CNbg1::~CNbg1() = default;

// Unlike NBG0's version, a code that no register holds sets the bank to -1, which UpdateScreen
// treats as no access and hides the screen for that frame.
void CNbg1::FindVramBanks() {
    m_nPatternBank = SearchBank(1);
    m_nCharBank = SearchBank(5);
}

// NBG1's bitmap: size code from CHCTLA bits 10-11, base from MPOFN bits 4-6, palette from BMPNA
// bits 8-10.
int CNbg1::RenderBitmap() {
    return RenderBitmapScreen((Reg(VDP2_CHCTLA) >> 10) & 3,
                              ((Reg(VDP2_MPOFN) >> 4) & 7u) * 0x20000,
                              (Reg(VDP2_BMPNA) >> 8) & 7);
}

void CNbg1::CalcGeometry() { ScreenGeometry(kRegs); }

// Only NBG1 asks for both steps: the bank lookup, and the pattern bank added to one-word plane
// addresses.
int CNbg1::UpdateTexture() { return UpdateScreen(kRegs, kV03BankLookup | kV03NameBank); }

// ---- NBG2 ----

const CNbg0::ScreenRegs CNbg2::kRegs = {
    .priorityReg = VDP2_PRINB, .priorityShift = 0,
    .bit = 2,
    .ratioReg = VDP2_CCRNB, .ratioShift = 0,
    .scrollXReg = VDP2_SCXN2, .scrollXFracReg = -1,
    .scrollYReg = VDP2_SCYN2, .scrollYFracReg = -1,
    .bitmapBit = -1,
    .charSizeReg = VDP2_CHCTLB, .charSizeBit = 0,
    .plszShift = 4,
    .craofReg = VDP2_CRAOFA, .craofShift = 8,
    .pncnReg = VDP2_PNCN2,
    .mpofShift = 8,
    .planeAReg = VDP2_MPABN2,
    .colourReg = VDP2_CHCTLB, .colourShift = 1, .colourMask = 1,
};

CNbg2::CNbg2(Variant variant) : CNbg0(variant) { m_nLayerIndex = LAYER_NBG2; }
CNbg2::~CNbg2() = default;

// Codes 2 and 6 for the pattern and character banks, absent codes giving -1 as for NBG1.
void CNbg2::FindVramBanks() {
    m_nPatternBank = SearchBank(2);
    m_nCharBank = SearchBank(6);
}

void CNbg2::CalcGeometry() { ScreenGeometry(kRegs); }

// NBG2 checks its banks but adds no pattern bank to its plane address.
int CNbg2::UpdateTexture() { return UpdateScreen(kRegs, kV03BankLookup); }

// ---- NBG3 ----

const CNbg0::ScreenRegs CNbg3::kRegs = {
    .priorityReg = VDP2_PRINB, .priorityShift = 8,
    .bit = 3,
    .ratioReg = VDP2_CCRNB, .ratioShift = 8,
    .scrollXReg = VDP2_SCXN3, .scrollXFracReg = -1,
    .scrollYReg = VDP2_SCYN3, .scrollYFracReg = -1,
    .bitmapBit = -1,
    .charSizeReg = VDP2_CHCTLB, .charSizeBit = 4,
    .plszShift = 6,
    .craofReg = VDP2_CRAOFA, .craofShift = 12,
    .pncnReg = VDP2_PNCN3,
    .mpofShift = 12,
    .planeAReg = VDP2_MPABN3,
    .colourReg = VDP2_CHCTLB, .colourShift = 5, .colourMask = 1,
};

CNbg3::CNbg3(Variant variant) : CNbg0(variant) { m_nLayerIndex = LAYER_NBG3; }
CNbg3::~CNbg3() = default;

// Codes 3 and 7; with no steps asked for in UpdateTexture this is reached only through a direct
// call.
void CNbg3::FindVramBanks() {
    m_nPatternBank = SearchBank(3);
    m_nCharBank = SearchBank(7);
}

void CNbg3::CalcGeometry() { ScreenGeometry(kRegs); }

// With no steps, V03 frames draw NBG3 without any bank check.
int CNbg3::UpdateTexture() { return UpdateScreen(kRegs, 0); }

// ---- RBG0: plane A of rotation parameter A, flat and unscrolled ----

CRbg0::CRbg0(Variant variant) : CNbg0(variant) { m_nLayerIndex = LAYER_RBG0; }
CRbg0::~CRbg0() = default;

// RBG0 in bitmap mode writes nothing, so the texture keeps its earlier contents.
int CRbg0::RenderBitmap() { return 0; }

void CRbg0::CalcGeometry() {
    // Character size from CHCTLB bit 8, plane size from PLSZ bits 8-9, and no cell scroll.
    m_nCellWidth = m_nCellHeight = (Reg(VDP2_CHCTLB) & 0x100) ? 16 : 8;
    PlaneSizeFromField(Reg(VDP2_PLSZ) >> 8);
    m_nMapWidth = m_nMapHeight = 2;
    m_nCellScrollX = m_nCellScrollY = 0;
}

// Unlike UpdateScreen there is no priority-0 early return and no V03 step; BGON bit 4 displays,
// bit 12 turns transparency off, and CCCTL bit 4 enables colour calculation.
int CRbg0::UpdateTexture() {
    if (!m_pTexture || !m_pVdp2) return 0;
    const uint16_t bgon = Reg(VDP2_BGON);
    if (!(bgon & 0x10)) {
        m_bDisplayed = 0;
        return 0;
    }
    m_bDisplayed = 1;
    m_bTransparent = !(bgon & 0x1000);
    if (Reg(VDP2_CCCTL) & 0x10) {
        m_bColorCalc = 1;
        m_nColorRatio = uint8_t(Reg(VDP2_CCRR) & 0x1F);
    } else {
        m_bColorCalc = 0;
        m_nColorRatio = 0;
    }
    CalcGeometry();
    m_nScrollX = m_nScrollY = 0;
    m_nPriority = uint8_t(Reg(VDP2_PRIR) & 7);
    // CHCTLB bit 9 selects bitmap mode.
    if (Reg(VDP2_CHCTLB) & 0x200) return RenderBitmap();

    m_nCramOffset = Reg(VDP2_CRAOFB) & 7;
    const uint16_t control = Reg(VDP2_PNCR);
    const bool oneWord = control & 0x8000;
    uint32_t unit, mask;
    CalcPlaneUnit(&unit, &mask);
    const uint32_t planeA =
        ((((Reg(VDP2_MPABRA) & 0x3Fu) | ((Reg(VDP2_MPOFR) & 7u) << 6)) & mask) * unit) & 0xFFFFF;
    m_anPlaneAddr[0] = int32_t(planeA);
    const int colourCount = (Reg(VDP2_CHCTLB) >> 12) & 7;
    // CRAM mode 2 picks the long-colour decoder, which also keeps DrawPage off its direct path.
    DrawPage(planeA, oneWord, control, colourCount, m_pVdp2->CramMode() == 2, 0, 0);
    return 0;
}

// ---- The display's factory ----

std::unique_ptr<ILayerRenderer> CreateLayerRenderer(int layer, CSaturn* saturn) {
    // Without a machine the renderers use the V06 variant.
    const Variant variant = saturn ? saturn->m_variant : Variant::V06;
    switch (layer) {
        case LAYER_NBG0:
            return std::make_unique<CNbg0>(variant);
        case LAYER_NBG1:
            return std::make_unique<CNbg1>(variant);
        case LAYER_NBG2:
            return std::make_unique<CNbg2>(variant);
        case LAYER_NBG3:
            return std::make_unique<CNbg3>(variant);
        case LAYER_RBG0:
            return std::make_unique<CRbg0>(variant);
        // Any other layer number gives no renderer.
        default: return nullptr;
    }
}
