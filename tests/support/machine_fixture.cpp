/*
 * Writes the BIOS into the scratch folder and builds and powers on the machine from that file; the
 * destructor powers it off.
 */
#include "support/machine_fixture.h"

std::vector<uint8_t> SpinBios(size_t size) {
    std::vector<uint8_t> bios(size, 0);
    const uint8_t vectors[] = {0x00, 0x00, 0x01, 0x00, 0x06, 0x10, 0x00, 0x00};
    std::copy(std::begin(vectors), std::end(vectors), bios.begin());
    const uint8_t spin[] = {0xAF, 0xFE, 0x00, 0x09};  // bra . ; nop
    // The spin code needs bytes 0x100 to 0x103, so smaller images get only the vectors.
    if (bios.size() >= 0x104) std::copy(std::begin(spin), std::end(spin), bios.begin() + 0x100);
    return bios;
}

namespace {
std::string WriteBios(CScratchDir& dir, const std::vector<uint8_t>& bios) {
    dir.Write("bios.bin", bios);
    return dir.File("bios.bin");
}
}  // namespace

MachineFixture::MachineFixture(Variant variant, const std::vector<uint8_t>& bios)
    : m(WriteBios(dir, bios), variant) {
    m.m_nPowerOffDelayMs = 0;
    m.PowerOn(false);
}

MachineFixture::~MachineFixture() { m.PowerOff(); }
