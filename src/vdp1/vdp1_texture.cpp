// Sprite textures: creation, the fills from VRAM by colour mode, and the cache keyed by
// CMDCOLR and CMDSRCA.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/platform.h"
#include "vdp1/vdp1_renderer.h"

namespace {

// Bounded VRAM reads for the fills: bytes past the end of VRAM read as 0.
struct VramReader {
    const uint8_t* data;
    uint32_t size;
    // Reads at or past the end return 0.
    uint8_t Byte(uint32_t a) const { return a < size ? data[a] : 0; }
    // Big-endian; a word starting at the last byte gets 0 as its low byte.
    uint16_t Word(uint32_t a) const { return uint16_t((Byte(a) << 8) | Byte(a + 1)); }
};

}  // namespace

// Meaningful only once CreateTexture has set m_packing, which m_bPackingKnown records.
uint16_t CVdp1Renderer::Pack(int r, int g, int b) const {
    return m_packing.Pack(uint32_t(r), uint32_t(g), uint32_t(b));
}

// Keys are compared with the 16-bit words zero-extended.
bool CVdp1Renderer::MatchesTexture(uint16_t colr, uint16_t srca, const Vdp1TextureEntry& entry) {
    return entry.keyColr == colr && entry.keySrca == srca;
}

void CVdp1Renderer::ClearTextureCache() {
    for (Vdp1TextureEntry& e : m_TextureCache) e.texture.reset();
    m_TextureCache.clear();
}

// The size is rounded up to powers of two when the device needs them, then squared: 40x24 becomes
// 64x32 and then 64x64. finalSize is written even if the format search or creation fails
// afterwards.
d3d::TexturePtr CVdp1Renderer::CreateTexture(int width, int height, int* finalSize) {
    if (m_pDevice == nullptr) return nullptr;
    d3d::Caps caps;
    if (m_pDevice->GetCaps(&caps) != d3d::kOk) return nullptr;
    int w = width, h = height;
    if (caps.pow2) {
        w = d3d::PowerOfTwoAtLeast(w);
        h = d3d::PowerOfTwoAtLeast(h);
    }
    if (caps.squareOnly) w = h = std::max(w, h);
    finalSize[0] = w;
    finalSize[1] = h;

    // The first plain 16-bit RGB format the device offers.
    d3d::PixelFormat format;
    bool found = false;
    // Returning false from the callback stops the enumeration.
    m_pDevice->EnumTextureFormats([&](const d3d::PixelFormat& f) {
        if (!d3d::IsPlainRgb16(f)) return true;
        format = f;
        found = true;
        return false;
    });
    if (!found) return nullptr;
    // The packing is taken from the first texture's format only; later fills assume the same one.
    if (!m_bPackingKnown) {
        m_packing = d3d::ChannelPacking::Of(format);
        m_bPackingKnown = true;
    }
    d3d::TexturePtr texture;
    if (m_pDevice->CreateTexture(w, h, format, &texture) != d3d::kOk || !texture) return nullptr;
    // Red shows where nothing is filled, and blue (0,0,255) is keyed, which is KeyTexel's colour,
    // so key texels are transparent.
    texture->FillColor(255, 0, 0);
    texture->SetColorKeyColor(0, 0, 255);
    return texture;
}

void CVdp1Renderer::FillTexture(d3d::CTexture* texture, uint16_t srca, uint16_t colr, int w,
                                int h) {
    // CMDPMOD bits 3-5: mode 1 uses the lookup table, 5 uses RGB, and 0 and 2-4 use the bank fill,
    // which writes nothing; modes 6 and 7 also leave the red fill.
    switch ((m_Command.CMDPMOD >> 3) & 7) {
        case 1: FillTextureLut(texture, srca, colr, w, h); break;
        case 5: FillTextureRgb(texture, srca, colr, w, h); break;
        case 0:
        case 2:
        case 3:
        case 4: FillTextureBank(texture, srca, colr, w, h); break;
        default: break;
    }
}

// Colour-bank characters are not converted: the texture keeps what it holds.
void CVdp1Renderer::FillTextureBank(d3d::CTexture*, uint16_t, uint16_t, int, int) {}

// 15-bit RGB (red in bits 0-4) -> texel, from one table per channel of the packing.
struct Rgb15Packer {
    uint16_t red[32], green[32], blue[32];
    explicit Rgb15Packer(const d3d::ChannelPacking& packing) {
        for (uint32_t c = 0; c < 32; ++c) {
            // Each 5-bit channel is scaled to 8 bits, so 31 becomes 248.
            red[c] = packing.Red(c * 8);
            green[c] = packing.Green(c * 8);
            blue[c] = packing.Blue(c * 8);
        }
    }
    uint16_t Pack(uint16_t word) const {
        return uint16_t(red[word & 0x1F] | green[(word >> 5) & 0x1F] | blue[(word >> 10) & 0x1F]);
    }
};

void CVdp1Renderer::FillTextureLut(d3d::CTexture* texture, uint16_t srca, uint16_t colr, int w,
                                   int h) {
    if (m_pVdp1 == nullptr || !m_bPackingKnown) return;
    uint16_t* bits = texture->Lock();
    if (bits == nullptr) return;
    const VramReader vram{m_pVdp1->m_pVram->m_pData, m_pVdp1->m_pVram->m_nSize};
    // CMDCOLR times 8 is the byte address of a 16-word table.
    const uint32_t table = uint32_t(colr) * 8;
    const Rgb15Packer packer(m_packing);
    uint16_t palette[16];
    // Index 0 is always transparent; entries 1-15 come from VRAM.
    palette[0] = KeyTexel();
    for (uint32_t c = 1; c < 16; ++c) palette[c] = packer.Pack(vram.Word(table + c * 2));
    // Only the part of the character that fits the texture is written.
    const int texW = texture->Width();
    const int cw = std::min(w, texW), ch = std::min(h, texture->Height());
    const uint32_t base = uint32_t(srca) * 8;
    for (int y = 0; y < ch; ++y) {
        // At four bits per pixel a row of w pixels takes w/2 bytes; an odd w rounds each row's
        // start down.
        const uint32_t line = base + uint32_t(y * w) / 2;
        uint16_t* out = bits + size_t(y) * size_t(texW);
        int x = 0;
        // Rows wholly inside VRAM are read directly; otherwise the bounded reads below return 0
        // for missing bytes, which maps to the key texel.
        if (line + uint32_t(cw + 1) / 2 <= vram.size) {
            const uint8_t* in = vram.data + line;
            // The high nibble is the left pixel.
            for (; x + 1 < cw; x += 2) {
                out[x] = palette[in[x / 2] >> 4];
                out[x + 1] = palette[in[x / 2] & 0xF];
            }
        }
        // Finishes an odd last pixel or a whole row that runs past VRAM.
        for (; x < cw; ++x) {
            const uint8_t byte = vram.Byte(line + uint32_t(x) / 2);
            out[x] = palette[(x & 1) ? (byte & 0xF) : (byte >> 4)];
        }
    }
    texture->Unlock();
}

void CVdp1Renderer::FillTextureRgb(d3d::CTexture* texture, uint16_t srca, uint16_t, int w,
                                   int h) {
    if (m_pVdp1 == nullptr || !m_bPackingKnown) return;
    uint16_t* bits = texture->Lock();
    if (bits == nullptr) return;
    const VramReader vram{m_pVdp1->m_pVram->m_pData, m_pVdp1->m_pVram->m_nSize};
    const Rgb15Packer packer(m_packing);
    const uint16_t key = KeyTexel();
    const uint16_t white = Pack(255, 255, 255);
    auto texel = [&](uint16_t word) {
        // A word with bit 15 set is a colour, 0 is transparent, and any other word without bit 15
        // is white.
        if (word & 0x8000) return packer.Pack(word);
        return word == 0 ? key : white;
    };
    const int texW = texture->Width();
    const int cw = std::min(w, texW), ch = std::min(h, texture->Height());
    const uint32_t base = uint32_t(srca) * 8;
    for (int y = 0; y < ch; ++y) {
        // Two bytes per pixel.
        const uint32_t line = base + uint32_t(y * w) * 2;
        uint16_t* out = bits + size_t(y) * size_t(texW);
        int x = 0;
        if (line + uint32_t(cw) * 2 <= vram.size) {
            const uint8_t* in = vram.data + line;
            for (; x < cw; ++x) out[x] = texel(uint16_t((in[2 * x] << 8) | in[2 * x + 1]));
        }
        for (; x < cw; ++x) out[x] = texel(vram.Word(line + uint32_t(x) * 2));
    }
    texture->Unlock();
}

// A hit refills the cached texture at its old size, and the fill clips to that size. A miss
// creates, fills and appends a texture, evicting the oldest entry beyond CacheLimit. The pointer
// stays valid until its entry is evicted or the cache is cleared.
const Vdp1TextureEntry* CVdp1Renderer::RequestTexture(int w, int h) {
    const uint16_t colr = m_Command.CMDCOLR;
    const uint16_t srca = m_Command.CMDSRCA;
    for (const Vdp1TextureEntry& e : m_TextureCache) {
        if (MatchesTexture(colr, srca, e)) {
            FillTexture(e.texture.get(), srca, colr, w, h);
            return &e;
        }
    }
    int size[2] = {0, 0};
    d3d::TexturePtr texture = CreateTexture(w, h, size);
    // Nothing is cached on failure, so the next request with the same key tries again.
    if (!texture) {
        ShowTextureInitFail();
        return nullptr;
    }
    FillTexture(texture.get(), srca, colr, w, h);
    m_TextureCache.push_back(Vdp1TextureEntry{colr, srca, std::move(texture), size[0], size[1]});
    if (m_TextureCache.size() > CacheLimit()) {
        m_TextureCache.front().texture.reset();
        m_TextureCache.pop_front();
    }
    return &m_TextureCache.back();
}

// The box is shown from a helper thread so that the display thread never makes a blocking call
// into another thread: it waits for the answer, and gives up once the display stops.
void CVdp1Renderer::ShowTextureInitFail() {
    // Shared so the detached thread can still set the flag after this call returns.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread([answered] {
            platform::MessageBox("Texture Init fail!");
            answered->store(true, std::memory_order_release);
        }).detach();
    } catch (...) {
        // std::thread throws when the thread cannot start.
        return;  // no thread: nothing is shown
    }
    while (!answered->load(std::memory_order_acquire)) {
        // An empty predicate counts as running, so without a display the wait lasts until the box
        // is answered.
        if (m_isDisplayRunning && !m_isDisplayRunning()) return;
        platform::Sleep(5);
    }
}
