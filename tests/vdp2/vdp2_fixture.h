// A powered-on machine whose VDP2 is driven through the bus, as guest code would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "support/test_host.h"
#include "vdp2/vdp2.h"

// Each instance writes a minimal BIOS to a scratch directory, builds a CSaturn from it and powers
// it on, so tests reach VRAM, colour RAM and registers through the same bus addresses guest code
// uses. The destructor powers the machine off again.
struct Vdp2Machine {
    // Bus bases of the three VDP2 regions, to which the helpers below add offsets.
    static constexpr uint32_t kVram = 0x25E00000;
    static constexpr uint32_t kCram = 0x25F00000;
    static constexpr uint32_t kRegs = 0x25F80000;

    explicit Vdp2Machine(Variant variant = Variant::V06)
        : m(WriteBios(dir), variant) {
        m.m_nPowerOffDelayMs = 0;
        m.PowerOn(false);
    }
    ~Vdp2Machine() { m.PowerOff(); }

    CVdp2& Vdp2() { return *m.m_pVdp2; }
    uint32_t Read(uint32_t address, AccessSize size) { return bus_read(*m.m_pBus, address, size); }
    void Write(uint32_t address, uint32_t value, AccessSize size) {
        bus_write(*m.m_pBus, address, value, size);
    }
    void Reg(uint32_t offset, uint16_t value) { Write(kRegs + offset, value, ACCESS_WORD); }
    // The 32-bit bus read is truncated to 16 bits, so an unmapped offset's 0xFFFFFFFF shows as
    // 0xFFFF.
    uint16_t Reg(uint32_t offset) { return uint16_t(Read(kRegs + offset, ACCESS_WORD)); }
    void Cram16(uint32_t entry, uint16_t colour) { Write(kCram + entry * 2, colour, ACCESS_WORD); }
    void Cram32(uint32_t entry, uint32_t colour) { Write(kCram + entry * 4, colour, ACCESS_LONG); }
    void VramByte(uint32_t offset, uint8_t v) { Write(kVram + offset, v, ACCESS_BYTE); }
    void VramWord(uint32_t offset, uint16_t v) { Write(kVram + offset, v, ACCESS_WORD); }
    void VramLong(uint32_t offset, uint32_t v) { Write(kVram + offset, v, ACCESS_LONG); }
    // Writes go byte by byte through the bus, one access per byte.
    void VramFill(uint32_t offset, uint32_t count, uint8_t v) {
        for (uint32_t i = 0; i < count; ++i) VramByte(offset + i, v);
    }

    CScratchDir dir;
    CRecordingHost host;
    CSaturn m;

private:
    static std::string WriteBios(CScratchDir& d) {
        std::vector<uint8_t> bios(0x200, 0);
        // Big-endian reset vectors give an initial PC of 0x00000100, where the spin loop sits, and
        // an initial stack pointer of 0x06100000.
        const uint8_t vectors[] = {0x00, 0x00, 0x01, 0x00, 0x06, 0x10, 0x00, 0x00};
        std::copy(std::begin(vectors), std::end(vectors), bios.begin());
        // A branch to itself keeps the CPU looping in place while the tests drive the bus.
        const uint8_t spin[] = {0xAF, 0xFE, 0x00, 0x09};  // bra . ; nop
        std::copy(std::begin(spin), std::end(spin), bios.begin() + 0x100);
        d.Write("bios.bin", bios);
        return d.File("bios.bin");
    }
};
