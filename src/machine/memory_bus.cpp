/*
 * Decodes SH-2 addresses for the machine. A constant table covers 0x00000000-0x07FFFFFF with
 * contiguous rows, each pairing an area description with a read and a write handler and the masks
 * that turn an address into the offset those handlers see; a per-64 KB page index, built at
 * compile time, finds a row in at most one extra step. DecodeRead and DecodeWrite, installed by
 * the constructor as the bus's slow paths, choose a region from the top five address bits and
 * either use that table or route on-chip addresses to the master SH-2's peripherals or the bus's
 * on-chip block. Handlers reach chips through the bus's CSaturn and do nothing when a chip is
 * absent, and undecoded accesses are logged with the master's PC. The same table answers the
 * exported area queries.
 */
#include "machine/memory_bus.h"

#include <array>
#include <cstring>

#include "cd/cd_block.h"
#include "host/host.h"
#include "machine/abus_csx.h"
#include "machine/backup_ram.h"
#include "machine/saturn.h"
#include "scu/scu.h"
#include "sh2/sh2.h"
#include "smpc/smpc.h"
#include "sound/scsp.h"
#include "vdp1/vdp1.h"
#include "vdp2/vdp2.h"

void bus_store_bios_byte(CMemoryBus& bus, uint32_t offset, uint8_t value) {
    // Bytes past the BIOS array are dropped without a log.
    if (offset < CMemoryBus::kBiosSize) bus.m_abBios[offset] = value;
}

namespace {

// What a decoded access reached: the caller logs an undecoded access, or nothing.
enum class Outcome { kDone, kUndecoded, kSilent };

CSh2* Master(CMemoryBus& bus) {
    // Null when the bus has no machine or the machine has no master SH-2 yet; callers then fall
    // back to PC 0 in logs and to the bus's own on-chip block.
    return bus.m_pSaturn ? bus.m_pSaturn->m_pMasterSh2.get() : nullptr;
}
uint32_t MasterPc(CMemoryBus& bus) {
    CSh2* master = Master(bus);
    return master ? master->PC : 0;
}

// An area's handlers take the offset (the address under the area's mask for that direction).
using ReadFn = Outcome (*)(CMemoryBus& bus, uint32_t offset, AccessSize size, uint32_t& value);
using WriteFn = Outcome (*)(CMemoryBus& bus, uint32_t offset, uint32_t value, AccessSize size);

// The chip a CSaturn member holds, or null when it does not exist (before Power On, or a bus
// built without a machine): a missing chip answers nothing.
template <auto Member>
auto* ChipOf(CMemoryBus& bus) {
    return bus.m_pSaturn != nullptr ? (bus.m_pSaturn->*Member).get() : nullptr;
}

template <auto Member, auto Fn>
Outcome ReadChip(CMemoryBus& bus, uint32_t offset, AccessSize size, uint32_t& value) {
    // A missing chip leaves value at the 0 that ReadArea presets and still reports kDone, so
    // nothing is logged.
    if (auto* chip = ChipOf<Member>(bus)) value = Fn(chip, Master(bus), offset, size);
    return Outcome::kDone;
}
template <auto Member, auto Fn>
Outcome WriteChip(CMemoryBus& bus, uint32_t offset, uint32_t value, AccessSize size) {
    if (auto* chip = ChipOf<Member>(bus)) Fn(chip, Master(bus), offset, value, size);
    return Outcome::kDone;
}
template <auto Member>
Outcome ReadRam(CMemoryBus& bus, uint32_t offset, AccessSize size, uint32_t& value) {
    if (CRamBlock* block = ChipOf<Member>(bus)) value = ReadBlock(*block, offset, size);
    return Outcome::kDone;
}
template <auto Member>
Outcome WriteRam(CMemoryBus& bus, uint32_t offset, uint32_t value, AccessSize size) {
    if (CRamBlock* block = ChipOf<Member>(bus)) WriteBlock(*block, offset, value, size);
    return Outcome::kDone;
}

// What the bus holds itself: the BIOS and Work RAM-H.
Outcome ReadBios(CMemoryBus& bus, uint32_t offset, AccessSize size, uint32_t& value) {
    // The BIOS lives in the bus's own array, bounded by kBiosSize; writes to its row are
    // undecoded.
    value = ReadBlock(bus.m_abBios, CMemoryBus::kBiosSize, offset, size);
    return Outcome::kDone;
}
Outcome ReadWorkRamH(CMemoryBus& bus, uint32_t offset, AccessSize size, uint32_t& value) {
    // The bus object is itself the Work RAM-H block through its CRamBlock base, so the bus is
    // passed as the block.
    value = ReadBlock(bus, offset, size);
    return Outcome::kDone;
}
Outcome WriteWorkRamH(CMemoryBus& bus, uint32_t offset, uint32_t value, AccessSize size) {
    WriteBlock(bus, offset, value, size);
    return Outcome::kDone;
}

// kUndecoded makes DecodeRead or DecodeWrite log the access; kSilent drops it unlogged, a read
// then giving 0.
Outcome ReadUndecoded(CMemoryBus&, uint32_t, AccessSize, uint32_t&) {
    return Outcome::kUndecoded;
}
Outcome WriteUndecoded(CMemoryBus&, uint32_t, uint32_t, AccessSize) {
    return Outcome::kUndecoded;
}
Outcome ReadSilent(CMemoryBus&, uint32_t, AccessSize, uint32_t&) {
    return Outcome::kSilent;
}
Outcome WriteSilent(CMemoryBus&, uint32_t, uint32_t, AccessSize) {
    return Outcome::kSilent;
}

// The SMPC answers with its 16-bit register; the VRAMs are stored straight into their blocks.
uint32_t SmpcRead(CSmpc* smpc, CSh2* accessor, uint32_t offset, AccessSize size) {
    // Only the low 16 bits of the SMPC's answer reach the bus.
    return smpc_read_register(smpc, accessor, offset, size) & 0xFFFF;
}
void Vdp1VramWrite(CVdp1* vdp1, CSh2*, uint32_t offset, uint32_t value, AccessSize size) {
    // VRAM writes go straight into the chip's block rather than through a chip handler, unlike its
    // reads.
    WriteBlock(*vdp1->m_pVram, offset, value, size);
}
void Vdp2VramWrite(CVdp2* vdp2, CSh2*, uint32_t offset, uint32_t value, AccessSize size) {
    WriteBlock(*vdp2->m_pVram, offset, value, size);
}

// The bytes of colour RAM its current mode maps (all of the block before Power On).
uint32_t CramMappedSize(CMemoryBus& bus) {
    const CVdp2* vdp2 = ChipOf<&CSaturn::m_pVdp2>(bus);
    // Falls back to the whole kCramSize when there is no VDP2.
    return vdp2 != nullptr ? vdp2->CramMappedSize() : CVdp2::kCramSize;
}

// One row of the map: the area as others see it, and how each direction reaches it. A memory
// whose chip maps less of it in some modes tells how much it maps now.
struct Decode {
    BusArea area;
    ReadFn read;
    // Each mask is applied to the full address before the handler sees it, e.g. 0x05C00010 &
    // 0x7FFFF gives offset 0x10 in VDP1 VRAM.
    uint32_t readMask;
    WriteFn write;
    uint32_t writeMask;
    // Null means the whole area.size is always mapped.
    uint32_t (*mappedSize)(CMemoryBus& bus) = nullptr;
};

using K = BusAreaKind;
using S = CSaturn;

// The map of 0x00000000-0x07FFFFFF, in address order with no gaps. The masks are the chips'
// windows; where reads and writes differ, both are written here.
// clang-format off
constexpr Decode kMap[] = {
    {{0x00000000, 0x0007FFFF, "BIOS", K::kRom, CMemoryBus::kBiosSize},
     ReadBios, 0xFFFFFF, WriteUndecoded, 0},
    {{0x00080000, 0x000FFFFF, "", K::kNone, 0}, ReadUndecoded, 0, WriteUndecoded, 0},
    {{0x00100000, 0x0017FFFF, "SMPC", K::kDevice, 0},
     ReadChip<&S::m_pSmpc, SmpcRead>, 0xFFFFFF,
     WriteChip<&S::m_pSmpc, smpc_write_register>, 0xFFFFFF},
    {{0x00180000, 0x001FFFFF, "Backup RAM", K::kRam, CBackUpRam::kCreatedSize},
     ReadChip<&S::m_pBackUpRam, backup_read>, 0x7FFFF,
     WriteChip<&S::m_pBackUpRam, backup_write>, 0x7FFFF},
    {{0x00200000, 0x002FFFFF, "Work RAM-L", K::kRam, 0x100000},
     ReadRam<&S::m_pWorkRamL>, 0xFFFFF, WriteRam<&S::m_pWorkRamL>, 0xFFFFF},
    {{0x00300000, 0x00FFFFFF, "", K::kNone, 0}, ReadUndecoded, 0, WriteUndecoded, 0},
    {{0x01000000, 0x0100000F, "MINIT", K::kDevice, 0},
     ReadRam<&S::m_pMinit>, 0xF, WriteRam<&S::m_pMinit>, 0xF},
    {{0x01000010, 0x017FFFFF, "A-Bus", K::kDevice, 0},
     ReadChip<&S::m_pABusCsx, csx_read>, 0x1FFFFFF, WriteSilent, 0},
    {{0x01800000, 0x01FFFFFF, "SINIT", K::kDevice, 0},
     ReadRam<&S::m_pSinit>, 0xF, WriteRam<&S::m_pSinit>, 0xF},
    {{0x02000000, 0x03FFFFFF, "A-Bus CS0/CS1", K::kDevice, 0},
     ReadChip<&S::m_pABusCsx, csx_read>, 0x1FFFFFF,
     WriteChip<&S::m_pABusCsx, csx_write>, 0x1FFFFFF},
    {{0x04000000, 0x04FFFFFF, "A-Bus CS2", K::kDevice, 0},
     ReadChip<&S::m_pABusCsx, csx_read>, 0xFFFFFF,
     WriteChip<&S::m_pABusCsx, csx_write>, 0xFFFFFF},
    {{0x05000000, 0x057FFFFF, "A-Bus CS2", K::kDevice, 0},
     ReadChip<&S::m_pABusCsx, csx_read>, 0xFFFFFF,
     WriteChip<&S::m_pABusCsx, csx_write>, 0x1FFFFFF},
    {{0x05800000, 0x058FFFFF, "CD block", K::kDevice, 0},
     ReadChip<&S::m_pCdBlock, cd_read_register>, 0xFFFFF,
     WriteChip<&S::m_pCdBlock, cd_write_register>, 0xFFFFF},
    {{0x05900000, 0x059FFFFF, "Work RAM-H", K::kRam, 0x100000},
     ReadWorkRamH, 0xFFFFF, WriteWorkRamH, 0xFFFFF},
    {{0x05A00000, 0x05BFFFFF, "Sound RAM", K::kRam, CScsp::kSize},
     ReadChip<&S::m_pScsp, scsp_read_sound_ram>, 0x1FFFFF,
     WriteChip<&S::m_pScsp, scsp_write_sound_ram>, 0x1FFFFF},
    {{0x05C00000, 0x05C7FFFF, "VDP1 VRAM", K::kRam, CVdp1::kVramSize},
     ReadChip<&S::m_pVdp1, vdp1_read_vram>, 0x7FFFF,
     WriteChip<&S::m_pVdp1, Vdp1VramWrite>, 0x7FFFF},
    {{0x05C80000, 0x05CBFFFF, "VDP1 frame buffer", K::kRam, CVdp1::kFrameBufferSize},
     ReadChip<&S::m_pVdp1, vdp1_read_framebuffer>, 0x7FFFF,
     WriteChip<&S::m_pVdp1, vdp1_write_framebuffer>, 0x7FFFF},
    {{0x05CC0000, 0x05CFFFFF, "VDP1 registers", K::kDevice, 0},
     ReadChip<&S::m_pVdp1, vdp1_read_register>, 0x7FFFF, WriteUndecoded, 0},
    {{0x05D00000, 0x05DFFFFF, "VDP1 registers", K::kDevice, 0},
     ReadChip<&S::m_pVdp1, vdp1_read_register>, 0x7FFFF,
     WriteChip<&S::m_pVdp1, vdp1_write_register>, 0xFFFFF},
    {{0x05E00000, 0x05EFFFFF, "VDP2 VRAM", K::kRam, 0x100000},
     ReadChip<&S::m_pVdp2, vdp2_read_vram>, 0xFFFFF,
     WriteChip<&S::m_pVdp2, Vdp2VramWrite>, 0xFFFFF},
    {{0x05F00000, 0x05F7FFFF, "VDP2 colour RAM", K::kRam, CVdp2::kCramSize},
     ReadChip<&S::m_pVdp2, vdp2_read_cram>, 0x7FFFF,
     WriteChip<&S::m_pVdp2, vdp2_write_cram>, 0x7FFFF, CramMappedSize},
    {{0x05F80000, 0x05FBFFFF, "VDP2 registers", K::kDevice, 0},
     ReadChip<&S::m_pVdp2, vdp2_read_register>, 0x1FFFF,
     WriteChip<&S::m_pVdp2, vdp2_write_register>, 0x1FFFF},
    {{0x05FC0000, 0x05FDFFFF, "", K::kNone, 0}, ReadSilent, 0, WriteSilent, 0},
    {{0x05FE0000, 0x05FFFFFF, "SCU registers", K::kDevice, 0},
     ReadChip<&S::m_pScu, scu_read_register>, 0x1FFFF,
     WriteChip<&S::m_pScu, scu_write_register>, 0x1FFFF},
    {{0x06000000, 0x06FFFFFF, "Work RAM-H", K::kRam, CMemoryBus::kWorkRamHSize},
     ReadWorkRamH, 0xFFFFFF, WriteWorkRamH, 0xFFFFFF},
    {{0x07000000, 0x07FFFFFF, "Work RAM-H", K::kRom, CMemoryBus::kWorkRamHSize},
     ReadWorkRamH, 0xFFFFFF, WriteUndecoded, 0},
};
// clang-format on
constexpr size_t kMapRows = sizeof kMap / sizeof kMap[0];

// The rows cover the window in order, with neither gap nor overlap.
constexpr bool MapIsWhole() {
    uint32_t next = 0;
    // Each row must start right after the one before and end no earlier than it starts, and the
    // last must end at kBusWindowSize - 1, so a table edit that leaves a gap or overlap fails to
    // compile.
    for (const Decode& row : kMap) {
        if (row.area.first != next || row.area.last < row.area.first) return false;
        next = row.area.last + 1;
    }
    return next == kBusWindowSize;
}
static_assert(MapIsWhole());
// Row indices are stored as uint8_t in the page table below.
static_assert(kMapRows < 256);

// Per 64 KB page of the window, the first row that reaches into it; the look-up steps on from
// there (only the MINIT page holds two rows).
constexpr uint32_t kPageShift = 16;
constexpr auto kPageRows = [] {
    std::array<uint8_t, (kBusWindowSize >> kPageShift)> rows{};
    size_t row = 0;
    for (size_t page = 0; page < rows.size(); ++page) {
        while (kMap[row].area.last < (page << kPageShift)) ++row;
        rows[page] = uint8_t(row);
    }
    return rows;
}();

// The row of an address inside the window.
inline const Decode& RowOf(uint32_t address) {
    size_t row = kPageRows[address >> kPageShift];
    while (address > kMap[row].area.last) ++row;
    return kMap[row];
}

// The area decode of 0x00000000-0x07FFFFFF (bit 29 may still be set: every mask drops it).
Outcome ReadArea(CMemoryBus& bus, uint32_t address, AccessSize size, uint32_t& value) {
    // The window mask strips bits 27 and up, so an address in 0x20000000-0x27FFFFFF finds the same
    // row as its twin in the low window; value is preset to 0 for handlers that do not set it.
    const Decode& row = RowOf(address & (kBusWindowSize - 1));
    value = 0;
    // Row masks are at most 0x1FFFFFF, so bit 29 never reaches a handler: 0x25E00010 reads VDP2
    // VRAM offset 0x10.
    return row.read(bus, address & row.readMask, size, value);
}

Outcome WriteArea(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size) {
    const Decode& row = RowOf(address & (kBusWindowSize - 1));
    return row.write(bus, address & row.writeMask, value, size);
}

Outcome ReadOnChip(CMemoryBus& bus, uint32_t address, AccessSize size, uint32_t& value) {
    CSh2* master = Master(bus);
    // Only the low 16 bits pick the register; the master's DMAC, FRT and DIVU take precedence over
    // the on-chip block and are given the full address.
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
    // Everything else, and every on-chip access when there is no master, is served by the bus's
    // on-chip block at offset r.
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
    // Writes follow the same precedence as ReadOnChip.
    bus_write_onchip(bus, r, value, size);
    return Outcome::kDone;
}

// The row of an address, or null outside the window and its bit-29 mirror.
const Decode* FindRow(uint32_t address) {
    // Bit 29 is ignored here: 0x25F00000 maps like 0x05F00000, while 0x10000000 lies outside.
    if ((address & ~0x20000000u) >= kBusWindowSize) return nullptr;
    return &RowOf(address & (kBusWindowSize - 1));
}

// The writable memory's row of address, with the address's offset in it and the bytes of it its
// chip maps now; null for any other row.
const Decode* MemoryRow(CMemoryBus& bus, uint32_t address, uint32_t& offset, uint32_t& mapped) {
    const Decode* row = FindRow(address);
    // Only kRam rows count, so the BIOS and the kRom Work RAM-H row at 0x07000000 give null.
    if (row == nullptr || row->area.kind != BusAreaKind::kRam) return nullptr;
    mapped = row->mappedSize != nullptr ? row->mappedSize(bus) : row->area.size;
    // The offset is measured from the area's first address, not through the handler mask:
    // 0x05F00100 is offset 0x100 in colour RAM.
    offset = (address & (kBusWindowSize - 1)) - row->area.first;
    return row;
}

}  // namespace

const BusArea* bus_find_area(uint32_t address) {
    const Decode* row = FindRow(address);
    return row != nullptr ? &row->area : nullptr;
}

const BusArea* bus_find_memory_area(CMemoryBus& bus, uint32_t address, uint32_t* room) {
    uint32_t offset = 0, mapped = 0;
    const Decode* row = MemoryRow(bus, address, offset, mapped);
    // room is what is left of the mapped part from offset: mapped 0x1000 at offset 0x100 gives
    // 0xF00.
    if (row == nullptr || offset >= mapped) return nullptr;
    if (room != nullptr) *room = mapped - offset;
    return &row->area;
}

const BusArea* bus_find_unmapped_memory(CMemoryBus& bus, uint32_t address, uint32_t* mapped) {
    uint32_t offset = 0, size = 0;
    const Decode* row = MemoryRow(bus, address, offset, size);
    // Matches only offsets inside the area's full size but beyond what the chip maps now.
    if (row == nullptr || offset < size || offset >= row->area.size) return nullptr;
    if (mapped != nullptr) *mapped = size;
    return &row->area;
}

std::span<const BusArea> bus_areas() {
    // The table's areas are copied once, on first call, into a static array so a span over them
    // stays valid.
    static const auto areas = [] {
        std::array<BusArea, kMapRows> list{};
        for (size_t i = 0; i < kMapRows; ++i) list[i] = kMap[i].area;
        return list;
    }();
    return areas;
}

namespace {

uint32_t DecodeRead(CMemoryBus& bus, uint32_t address, AccessSize size) {
    uint32_t value = 0;
    Outcome outcome = Outcome::kUndecoded;
    // The top five bits pick the region: 0 and 4 (0x00000000 and 0x20000000) both use the area
    // table, 16 (0x80000000) is masked down to the window first, and 31 (0xF8000000 and up) is the
    // on-chip registers; every other region counts as undecoded.
    switch (address >> 27) {
        case 0:
        case 4: outcome = ReadArea(bus, address, size, value); break;
        case 16:
            // Masking before the decode makes an undecoded read here log the window address, not
            // the one issued.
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

void DecodeWrite(CMemoryBus& bus, uint32_t address, uint32_t value, AccessSize size) {
    Outcome outcome = Outcome::kUndecoded;
    switch (address >> 27) {
        case 0:
        case 4: outcome = WriteArea(bus, address, value, size); break;
        case 8:
        case 12:
        // Writes whose top five bits are 8, 12 or 24 (regions starting at 0x40000000, 0x60000000
        // and 0xC0000000) are dropped unlogged, while reads there take the default and are logged.
        case 24: outcome = Outcome::kSilent; break;
        case 31: outcome = WriteOnChip(bus, address, value, size); break;
        default: break;
    }
    if (outcome == Outcome::kUndecoded) {
        LogPrintf("Undecoded write access at %8X.%c(%8X) (PC=%8X)\n", address, SizeLetter(size),
                  value, MasterPc(bus));
    }
}

}  // namespace

// The bus's own CRamBlock base is Work RAM-H; the on-chip block is separate, and the two decoders
// are installed as m_readSlow and m_writeSlow.
CMemoryBus::CMemoryBus(CSaturn* saturn)
    : CRamBlock(kWorkRamHSize),
      m_pSaturn(saturn),
      m_abBios(),
      m_pOnChip(std::make_unique<CRamBlock>(kOnChipSize)),
      m_readSlow(DecodeRead),
      m_writeSlow(DecodeWrite) {
    static const uint8_t kSerialReset[] = {0x00, 0xFF, 0x00, 0xFF, 0x84, 0x00};
    // Six bytes set the on-chip block's starting contents at offsets 0xFE00-0xFE05, outside the
    // DMAC, FRT and DIVU ranges, so reads there come from this block.
    std::memcpy(m_pOnChip->m_pData + 0xFE00, kSerialReset, sizeof kSerialReset);
}

CMemoryBus::~CMemoryBus() = default;
