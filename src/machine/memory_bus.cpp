#include "machine/memory_bus.h"

#include <algorithm>
#include <cstring>

#include "cd/cd_block.h"
#include "machine/abus_csx.h"
#include "machine/backup_ram.h"
#include "machine/host/host.h"
#include "machine/saturn.h"
#include "scu/scu.h"
#include "sh2/sh2.h"
#include "smpc/smpc.h"
#include "sound/scsp.h"
#include "vdp1/vdp1.h"
#include "vdp2/vdp2.h"

CMemoryBus::CMemoryBus(CSaturn* saturn)
    : CRamBlock(kWorkRamHSize),
      m_pSaturn(saturn),
      m_abBios(),
      m_pOnChip(std::make_unique<CRamBlock>(kOnChipSize)) {
    static const uint8_t kSerialReset[] = {0x00, 0xFF, 0x00, 0xFF, 0x84, 0x00};
    std::memcpy(m_pOnChip->m_pData + 0xFE00, kSerialReset, sizeof kSerialReset);
}

CMemoryBus::~CMemoryBus() = default;

// In address order. The decoder's windows may be larger than the block behind them (Work RAM-H
// at 0x06000000, the VDP2 colour RAM) or, for the backup RAM, than the file.
const BusMemoryArea bus_memory_areas[kBusMemoryAreaCount] = {
    {0x00180000, CBackUpRam::kCreatedSize, "backup RAM"},
    {0x00200000, 0x100000, "Work RAM-L"},
    {0x05900000, 0x100000, "Work RAM-H (second window)"},
    {0x05A00000, CScsp::kSize, "sound memory"},
    {0x05C00000, CVdp1::kVramSize, "VDP1 VRAM"},
    {0x05C80000, CVdp1::kFrameBufferSize, "VDP1 frame buffer"},
    {0x05E00000, std::min<uint32_t>(0x100000, CVdp2::kVramSize), "VDP2 VRAM"},
    {0x05F00000, std::min<uint32_t>(0x80000, CVdp2::kCramSize), "VDP2 colour RAM"},
    {0x06000000, CMemoryBus::kWorkRamHSize, "Work RAM-H"},
};

const BusMemoryArea* bus_find_memory_area(uint32_t address, uint32_t* room) {
    if ((address >> 27) != 0 && (address >> 27) != 4) return nullptr;
    const uint32_t a = address & 0x07FFFFFF;
    for (const BusMemoryArea& area : bus_memory_areas) {
        if (a >= area.first && a - area.first < area.size) {
            if (room != nullptr) *room = area.size - (a - area.first);
            return &area;
        }
    }
    return nullptr;
}

void bus_store_bios_byte(CMemoryBus& bus, uint32_t offset, uint8_t value) {
    if (offset < CMemoryBus::kBiosSize) bus.m_abBios[offset] = value;
}

uint32_t bus_read_onchip(CMemoryBus& bus, uint32_t offset, AccessSize size) {
    if (offset == 0xFE04) return 0x84;
    return ReadBlock(*bus.m_pOnChip, offset, size);
}

void bus_write_onchip(CMemoryBus& bus, uint32_t offset, uint32_t value, AccessSize size) {
    WriteBlock(*bus.m_pOnChip, offset, value, size);
}

namespace {

// What a decoded access reached: the caller logs an undecoded access, or nothing.
enum class Outcome { kDone, kUndecoded, kSilent };

CSh2* Master(CMemoryBus& bus) {
    return bus.m_pSaturn ? bus.m_pSaturn->m_pMasterSh2.get() : nullptr;
}
uint32_t MasterPc(CMemoryBus& bus) {
    CSh2* master = Master(bus);
    return master ? master->PC : 0;
}

// Runs a chip handler when the chip exists; a missing chip (before Power On, or a bus built
// without a machine) answers nothing.
template <typename Chip, typename Fn>
Outcome WithChip(CMemoryBus& bus, std::unique_ptr<Chip> CSaturn::*chip, Fn fn) {
    if (bus.m_pSaturn != nullptr && bus.m_pSaturn->*chip != nullptr)
        fn((bus.m_pSaturn->*chip).get());
    return Outcome::kDone;
}

// The area decode of 0x00000000-0x07FFFFFF (bit 29 already ignored by the caller).
Outcome ReadArea(CMemoryBus& bus, uint32_t address, AccessSize size, uint32_t& value) {
    CSh2* acc = Master(bus);
    const uint32_t o = address & 0xFFFFFF;
    value = 0;
    switch ((address >> 24) & 7) {
        case 0:
            switch (o >> 20) {
                case 0x0:
                    if (o < 0x80000) {
                        value = ReadBlock(bus.m_abBios, CMemoryBus::kBiosSize, o, size);
                        return Outcome::kDone;
                    }
                    return Outcome::kUndecoded;
                case 0x1:
                    if (o < 0x180000) {
                        return WithChip(bus, &CSaturn::m_pSmpc, [&](CSmpc* c) {
                            value = smpc_read_register(c, acc, o, size) & 0xFFFF;
                        });
                    }
                    return WithChip(bus, &CSaturn::m_pBackUpRam, [&](CBackUpRam* c) {
                        value = backup_read(c, acc, address & 0x7FFFF, size);
                    });
                case 0x2:
                    return WithChip(bus, &CSaturn::m_pWorkRamL, [&](CRamBlock* c) {
                        value = ReadBlock(*c, address & 0xFFFFF, size);
                    });
                default: return Outcome::kUndecoded;
            }
        case 1:
            if (o < 0x10) {
                return WithChip(bus, &CSaturn::m_pMinit,
                                [&](CRamBlock* c) { value = ReadBlock(*c, address & 0xF, size); });
            }
            if (o < 0x800000) {
                return WithChip(bus, &CSaturn::m_pABusCsx, [&](CABusCsx* c) {
                    value = csx_read(c, acc, address & 0x1FFFFFF, size);
                });
            }
            return WithChip(bus, &CSaturn::m_pSinit,
                            [&](CRamBlock* c) { value = ReadBlock(*c, address & 0xF, size); });
        case 2:
        case 3:
            return WithChip(bus, &CSaturn::m_pABusCsx, [&](CABusCsx* c) {
                value = csx_read(c, acc, address & 0x1FFFFFF, size);
            });
        case 4:
            return WithChip(bus, &CSaturn::m_pABusCsx,
                            [&](CABusCsx* c) { value = csx_read(c, acc, o, size); });
        case 5: {
            const uint32_t hi = o >> 16;
            if (hi < 0x80) {
                return WithChip(bus, &CSaturn::m_pABusCsx,
                                [&](CABusCsx* c) { value = csx_read(c, acc, o, size); });
            }
            if (hi < 0x90) {
                return WithChip(bus, &CSaturn::m_pCdBlock, [&](CCdBlock* c) {
                    value = cd_read_register(c, acc, address & 0xFFFFF, size);
                });
            }
            if (hi < 0xA0) {
                value = ReadBlock(bus, address & 0xFFFFF, size);
                return Outcome::kDone;
            }
            if (hi < 0xC0) {
                return WithChip(bus, &CSaturn::m_pScsp, [&](CScsp* c) {
                    value = scsp_read_sound_ram(c, acc, address & 0x1FFFFF, size);
                });
            }
            if (hi < 0xC8) {
                return WithChip(bus, &CSaturn::m_pVdp1, [&](CVdp1* c) {
                    value = vdp1_read_vram(c, acc, address & 0x7FFFF, size);
                });
            }
            if (hi < 0xCC) {
                return WithChip(bus, &CSaturn::m_pVdp1, [&](CVdp1* c) {
                    value = vdp1_read_framebuffer(c, acc, address & 0x7FFFF, size);
                });
            }
            if (hi < 0xE0) {
                return WithChip(bus, &CSaturn::m_pVdp1, [&](CVdp1* c) {
                    value = vdp1_read_register(c, acc, address & 0x7FFFF, size);
                });
            }
            if (hi < 0xF0) {
                return WithChip(bus, &CSaturn::m_pVdp2, [&](CVdp2* c) {
                    value = vdp2_read_vram(c, acc, address & 0xFFFFF, size);
                });
            }
            if (hi < 0xF8) {
                return WithChip(bus, &CSaturn::m_pVdp2, [&](CVdp2* c) {
                    value = vdp2_read_cram(c, acc, address & 0x7FFFF, size);
                });
            }
            if (hi < 0xFC) {
                return WithChip(bus, &CSaturn::m_pVdp2, [&](CVdp2* c) {
                    value = vdp2_read_register(c, acc, address & 0x1FFFF, size);
                });
            }
            if (hi < 0xFE) return Outcome::kSilent;
            return WithChip(bus, &CSaturn::m_pScu, [&](CScu* c) {
                value = scu_read_register(c, acc, address & 0x1FFFF, size);
            });
        }
        case 6:
        case 7: value = ReadBlock(bus, o, size); return Outcome::kDone;
    }
    return Outcome::kUndecoded;
}

Outcome WriteArea(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size) {
    CSh2* acc = Master(bus);
    const uint32_t o = address & 0xFFFFFF;
    switch ((address >> 24) & 7) {
        case 0:
            switch (o >> 20) {
                case 0x1:
                    if (o < 0x180000) {
                        return WithChip(bus, &CSaturn::m_pSmpc, [&](CSmpc* c) {
                            smpc_write_register(c, acc, o, value, size);
                        });
                    }
                    return WithChip(bus, &CSaturn::m_pBackUpRam, [&](CBackUpRam* c) {
                        backup_write(c, acc, address & 0x7FFFF, value, size);
                    });
                case 0x2:
                    return WithChip(bus, &CSaturn::m_pWorkRamL, [&](CRamBlock* c) {
                        WriteBlock(*c, address & 0xFFFFF, value, size);
                    });
                default: return Outcome::kUndecoded;  // BIOS and holes
            }
        case 1:
            if (o < 0x10) {
                return WithChip(bus, &CSaturn::m_pMinit,
                                [&](CRamBlock* c) { WriteBlock(*c, address & 0xF, value, size); });
            }
            if (o < 0x800000) return Outcome::kSilent;
            return WithChip(bus, &CSaturn::m_pSinit,
                            [&](CRamBlock* c) { WriteBlock(*c, address & 0xF, value, size); });
        case 2:
        case 3:
            return WithChip(bus, &CSaturn::m_pABusCsx, [&](CABusCsx* c) {
                csx_write(c, acc, address & 0x1FFFFFF, value, size);
            });
        case 4:
            return WithChip(bus, &CSaturn::m_pABusCsx,
                            [&](CABusCsx* c) { csx_write(c, acc, o, value, size); });
        case 5: {
            const uint32_t hi = o >> 16;
            if (hi < 0x80) {
                return WithChip(bus, &CSaturn::m_pABusCsx, [&](CABusCsx* c) {
                    csx_write(c, acc, address & 0x1FFFFFF, value, size);
                });
            }
            if (hi < 0x90) {
                return WithChip(bus, &CSaturn::m_pCdBlock, [&](CCdBlock* c) {
                    cd_write_register(c, acc, address & 0xFFFFF, value, size);
                });
            }
            if (hi < 0xA0) {
                WriteBlock(bus, address & 0xFFFFF, value, size);
                return Outcome::kDone;
            }
            if (hi < 0xC0) {
                return WithChip(bus, &CSaturn::m_pScsp, [&](CScsp* c) {
                    scsp_write_sound_ram(c, acc, address & 0x1FFFFF, value, size);
                });
            }
            if (hi < 0xC8) {
                return WithChip(bus, &CSaturn::m_pVdp1, [&](CVdp1* c) {
                    WriteBlock(*c->m_pVram, address & 0x7FFFF, value, size);
                });
            }
            if (hi < 0xCC) {
                return WithChip(bus, &CSaturn::m_pVdp1, [&](CVdp1* c) {
                    vdp1_write_framebuffer(c, acc, address & 0x7FFFF, value, size);
                });
            }
            if (hi < 0xD0) return Outcome::kUndecoded;
            if (hi < 0xE0) {
                return WithChip(bus, &CSaturn::m_pVdp1, [&](CVdp1* c) {
                    vdp1_write_register(c, acc, address & 0xFFFFF, value, size);
                });
            }
            if (hi < 0xF0) {
                return WithChip(bus, &CSaturn::m_pVdp2, [&](CVdp2* c) {
                    WriteBlock(*c->m_pVram, address & 0xFFFFF, value, size);
                });
            }
            if (hi < 0xF8) {
                return WithChip(bus, &CSaturn::m_pVdp2, [&](CVdp2* c) {
                    vdp2_write_cram(c, acc, address & 0x7FFFF, value, size);
                });
            }
            if (hi < 0xFC) {
                return WithChip(bus, &CSaturn::m_pVdp2, [&](CVdp2* c) {
                    vdp2_write_register(c, acc, address & 0x1FFFF, value, size);
                });
            }
            if (hi < 0xFE) return Outcome::kSilent;
            return WithChip(bus, &CSaturn::m_pScu, [&](CScu* c) {
                scu_write_register(c, acc, address & 0x1FFFF, value, size);
            });
        }
        case 6: WriteBlock(bus, o, value, size); return Outcome::kDone;
        default: return Outcome::kUndecoded;  // the read-only mirror at 0x07000000
    }
}

Outcome ReadOnChip(CMemoryBus& bus, uint32_t address, AccessSize size, uint32_t& value) {
    CSh2* master = Master(bus);
    const uint32_t r = address & 0xFFFF;
    if (master != nullptr) {
        if (r == 0xFE71 || r == 0xFE72 || (r >= 0xFF80 && r <= 0xFFB0)) {
            value = sh2_dmac_read_register(master->m_pDmac.get(), address, size);
            return Outcome::kDone;
        }
        if (r >= 0xFE10 && r <= 0xFE19) {
            value = sh2_frt_read_register(master->m_pFrt.get(), address, size);
            return Outcome::kDone;
        }
        if (r >= 0xFF00 && r <= 0xFF14) {
            value = sh2_divu_read_register(master->m_pDivu.get(), address, size);
            return Outcome::kDone;
        }
    }
    value = bus_read_onchip(bus, r, size);
    return Outcome::kDone;
}

Outcome WriteOnChip(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size) {
    CSh2* master = Master(bus);
    const uint32_t r = address & 0xFFFF;
    if (master != nullptr) {
        if (r == 0xFE71 || r == 0xFE72 || (r >= 0xFF80 && r <= 0xFFB0)) {
            sh2_dmac_write_register(master->m_pDmac.get(), address, value, size);
            return Outcome::kDone;
        }
        if (r >= 0xFE10 && r <= 0xFE19) {
            sh2_frt_write_register(master->m_pFrt.get(), address, value, size);
            return Outcome::kDone;
        }
        if (r >= 0xFF00 && r <= 0xFF14) {
            sh2_divu_write_register(master->m_pDivu.get(), address, value, size);
            return Outcome::kDone;
        }
    }
    bus_write_onchip(bus, r, value, size);
    return Outcome::kDone;
}

}  // namespace

uint32_t bus_read_slow(CMemoryBus& bus, uint32_t address, AccessSize size) {
    uint32_t value = 0;
    Outcome outcome = Outcome::kUndecoded;
    switch (address >> 27) {
        case 0:
        case 4: outcome = ReadArea(bus, address, size, value); break;
        case 16:
            address &= 0x07FFFFFF;
            outcome = ReadArea(bus, address, size, value);
            break;
        case 31: outcome = ReadOnChip(bus, address, size, value); break;
        default: break;
    }
    if (outcome == Outcome::kUndecoded) {
        LogPrintf("Undecoded read access at %8X.%c (PC=%8X)\n", address, SizeLetter(size),
                  MasterPc(bus));
        return 0;
    }
    return value;
}

void bus_write_slow(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size) {
    Outcome outcome = Outcome::kUndecoded;
    switch (address >> 27) {
        case 0:
        case 4: outcome = WriteArea(bus, address, value, size); break;
        case 8:
        case 12:
        case 24: outcome = Outcome::kSilent; break;
        case 31: outcome = WriteOnChip(bus, address, value, size); break;
        default: break;
    }
    if (outcome == Outcome::kUndecoded) {
        LogPrintf("Undecoded write access at %8X.%c(%8X) (PC=%8X)\n", address, SizeLetter(size),
                  value, MasterPc(bus));
    }
}
