// SCU interrupt sources taken by a running master SH-2: vector table and handlers in the boot
// image (interrupt_guest.s), handlers logging (vector, SR) into Work RAM-H.
#include <list>
#include <utility>

#include "scu_fixture.h"
#include "sh2/sh2_onchip.h"
#include "support/variant_names.h"

namespace {

constexpr uint32_t kConfigSr = 0x06000008;
constexpr uint32_t kLogCount = 0x06000010;
constexpr uint32_t kLog = 0x06000014;

struct Taken {
    uint32_t vector;
    uint32_t level;  // the SR interrupt mask inside the handler
    bool operator==(const Taken&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Taken& t) {
    return os << "{0x" << std::hex << t.vector << ", " << std::dec << t.level << "}";
}

class ScuIntc {
public:
    explicit ScuIntc(Variant variant, uint32_t startSr)
        : m(variant, ReadBinary(SCU_INTERRUPT_GUEST)) {
        bus_write(m.Bus(), kConfigSr, startSr, ACCESS_LONG);
        m.machine->RunIterations(20);  // the guest sets SR and spins
    }
    std::vector<Taken> Log() {
        std::vector<Taken> out;
        const uint32_t n = bus_read(m.Bus(), kLogCount, ACCESS_LONG);
        for (uint32_t i = 0; i < n && i < 64; ++i) {
            out.push_back({bus_read(m.Bus(), kLog + 8 * i, ACCESS_LONG),
                           (bus_read(m.Bus(), kLog + 8 * i + 4, ACCESS_LONG) >> 4) & 0xF});
        }
        return out;
    }
    ScuMachine m;
};

// Every source by falling level; equal levels in table order.
const std::vector<Taken> kAllByLevel = {
    {0x40, 15}, {0x41, 14}, {0x42, 13}, {0x43, 12}, {0x44, 11}, {0x45, 10}, {0x46, 9},
    {0x47, 8},  {0x48, 8},  {0x49, 6},  {0x4A, 6},  {0x4B, 5},  {0x4C, 3},  {0x4D, 2}};

}  // namespace

class ScuIntcBoth : public ::testing::TestWithParam<Variant> {};

TEST_P(ScuIntcBoth, EverySourceReachesTheMasterWithItsVectorAndLevel) {
    ScuIntc t(GetParam(), 0);
    t.m.Write(0xA0, 0);
    t.m.Write(0xA4, 0x3FFF);
    t.m.machine->RunIterations(2000);
    EXPECT_EQ(t.Log(), kAllByLevel);
    EXPECT_EQ(t.m.Scu().InterruptSatus.load(), 0u);
}

TEST_P(ScuIntcBoth, MaskedSourcesNeverReachTheMaster) {
    ScuIntc t(GetParam(), 0);
    t.m.Write(0xA0, 0xBFFF & ~(0x2u | 0x80u | 0x2000u));  // V-Blank-Out, SMPC, SpriteEnd open
    t.m.Write(0xA4, 0x3FFF);
    t.m.machine->RunIterations(2000);
    EXPECT_EQ(t.Log(), (std::vector<Taken>{{0x41, 14}, {0x47, 8}, {0x4D, 2}}));
    EXPECT_EQ(t.m.Scu().InterruptSatus.load(), 0x3FFFu & ~(0x2u | 0x80u | 0x2000u));
    // Opening a mask bit later delivers the waiting source.
    t.m.Write(0xA0, 0xBFFF & ~0x10u);
    t.m.machine->RunIterations(200);
    EXPECT_EQ(t.Log().size(), 4u);
    EXPECT_EQ(t.Log().back(), (Taken{0x44, 11}));
}

TEST_P(ScuIntcBoth, SmpcRequestIsTakenAtLevelEight) {
    ScuIntc t(GetParam(), 0);
    t.m.Write(0xA0, 0xBFFF & ~0x80u);
    scu_request_smpc_interrupt(&t.m.Scu());
    t.m.machine->RunIterations(200);
    EXPECT_EQ(t.Log(), (std::vector<Taken>{{0x47, 8}}));
}

// flood_guest.s keeps V-Blank-Out, SMPC and DMA-Iligal firing with SR's mask at 15 (and, in the
// earlier program, the video timing sets DMA-Iligal on every tick while EDSR bit 1 is set): each
// stays pending once, in level order, however long the guest runs.
TEST_P(ScuIntcBoth, ASourceThatKeepsFiringStaysPendingOnce) {
    ScuMachine m(GetParam(), ReadBinary(SCU_FLOOD_GUEST));
    std::list<Sh2InterruptRequest>& pending = m.machine->m_pMasterSh2->m_pIntc->m_pending;
    const auto requests = [&] {
        std::vector<Taken> out;
        for (const Sh2InterruptRequest& r : pending) out.push_back({r.vector, r.level});
        return out;
    };
    const std::vector<Taken> once = {{0x41, 14}, {0x47, 8}, {0x4C, 3}};
    for (int round = 0; round < 4; ++round) {
        m.machine->RunIterations(100000);
        ASSERT_EQ(requests(), once) << "after " << (round + 1) * 100000 << " iterations";
    }
    EXPECT_EQ(m.machine->m_pMasterSh2->SR & 0xF0, 0xF0u);  // never taken
}

INSTANTIATE_TEST_SUITE_P(Programs, ScuIntcBoth, ::testing::Values(Variant::V06, Variant::V03),
                         [](const auto& info) {
                             return info.param == Variant::V06 ? "Full" : "Earlier";
                         });

TEST(ScuIntc, ProcessorMaskHoldsLowerLevelsBack) {
    ScuIntc t(Variant::V06, 0xA0);  // SR interrupt mask 10
    t.m.Write(0xA0, 0);
    t.m.Write(0xA4, 0x3FFF);
    t.m.machine->RunIterations(2000);
    const std::vector<Taken> above(kAllByLevel.begin(), kAllByLevel.begin() + 5);
    EXPECT_EQ(t.Log(), above);
    // The SCU raised every source once: none is pending in the SCU any more.
    EXPECT_EQ(t.m.Scu().InterruptSatus.load(), 0u);
}

TEST(ScuIntc, DmaStartedBySourceCopiesBeforeTheHandlerRuns) {
    ScuIntc t(Variant::V06, 0);
    bus_write(t.m.Bus(), 0x06010000, 0x12345678, ACCESS_LONG);
    t.m.Write(0x00, 0x06010000);
    t.m.Write(0x04, 0x06020000);
    t.m.Write(0x08, 4);
    t.m.Write(0x0C, 0x101);
    t.m.Write(0x14, 4);  // Timer1
    t.m.Write(0x10, 0x100);
    t.m.Write(0xA0, 0xBFFF & ~0x10u);
    t.m.Write(0xA4, 0x10);
    t.m.machine->RunIterations(200);
    EXPECT_EQ(bus_read(t.m.Bus(), 0x06020000, ACCESS_LONG), 0x12345678u);
    EXPECT_EQ(t.Log(), (std::vector<Taken>{{0x44, 11}}));
}
