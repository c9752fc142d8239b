// Guest code for the arithmetic, decimal and shift handlers: the cases the conformance vectors
// leave out (digits above 9, register counts of 32 to 64, chains over several parts, the byte
// step of A7 in both operands, the line A and F traps with trace on).
#include <gtest/gtest.h>

#include <cstdint>

#include "m68k/m68k.h"
#include "m68k_fixture.h"
#include "support/test_host.h"

namespace {

constexpr uint32_t kBase = 0x1000;
constexpr uint32_t kStack = 0x8000;

class M68kGuest : public ::testing::Test, public M68kFlatMemory {
protected:
    void SetUp() override {
        const std::vector<uint8_t> code = ReadBinary(M68K_GUEST_ALU);
        ASSERT_FALSE(code.empty());
        for (size_t i = 0; i + 1 < code.size(); i += 2)
            PokeWord(kBase + uint32_t(i), uint16_t(code[i] << 8 | code[i + 1]));
        PokeLong(9 * 4, kBase + 0x340);   // trace
        PokeLong(10 * 4, kBase + 0x300);  // line A
        PokeLong(11 * 4, kBase + 0x320);  // line F
        m68k_context.a[7] = kStack;
        m68k_context.sr = 0x2700;
        m68k_context.reset_callback = nullptr;
    }
    // Runs from the snippet at offset until a RESET; returns the RESET's offset.
    uint32_t Run(uint32_t offset) {
        m68k_context.pc = kBase + offset;
        m68k_context.cycle_counter = 0;
        return m68k_execute(100000) - kBase;
    }
    uint32_t Cycles() const { return m68k_context.cycle_counter; }
    uint32_t Ccr() const { return m68k_context.sr & 0x1F; }
};

enum Snippet : uint32_t {
    kAbcd = 0x000,
    kSbcd = 0x020,
    kNbcd = 0x040,
    kAslB = 0x060,
    kLsrL = 0x080,
    kRoxrL = 0x0A0,
    kRolL = 0x0C0,
    kRoxlW = 0x0E0,
    kAsrL = 0x100,
    kLslW = 0x120,
    kAslL = 0x140,
    kMuls = 0x160,
    kMulu = 0x180,
    kSubxL = 0x1A0,
    kAddxB = 0x1C0
};
constexpr uint32_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// One instruction on D0 with D1 as source or count: D0 and the flags after it, and its cycles.
struct RegisterCase {
    const char* what;
    uint32_t snippet, d0, d1, ccr;
    uint32_t wantD0, wantCcr, wantCycles;
};

const RegisterCase kRegisterCases[] = {
    {"ABCD 45+38", kAbcd, 0x45, 0x38, 0, 0x83, N, 6},
    {"ABCD 99+01 keeps Z", kAbcd, 0xFFFFFF99, 0x01, Z, 0xFFFFFF00, X | Z | C, 6},
    {"ABCD 99+99+X", kAbcd, 0x99, 0x99, X, 0x99, X | N | C, 6},
    {"ABCD FF+FF+X", kAbcd, 0xFF, 0xFF, X, 0x65, X | C, 6},
    {"ABCD 0F+86", kAbcd, 0x0F, 0x86, 0, 0x9B, N, 6},
    {"ABCD 9A+00", kAbcd, 0x9A, 0x00, 0, 0x00, X | C, 6},
    {"ABCD clears V and Z", kAbcd, 0x01, 0x01, V | Z, 0x02, 0, 6},
    {"SBCD 00-01", kSbcd, 0x00, 0x01, 0, 0x99, X | N | C, 6},
    {"SBCD 45-45 keeps Z", kSbcd, 0x45, 0x45, Z | V, 0x00, Z, 6},
    {"SBCD 35-47", kSbcd, 0x35, 0x47, 0, 0x88, X | N | C, 6},
    {"SBCD 00-99-X", kSbcd, 0x00, 0x99, X, 0x00, X | C, 6},
    {"SBCD 0A-00", kSbcd, 0x0A, 0x00, 0, 0x04, 0, 6},
    {"SBCD 9A-00", kSbcd, 0x9A, 0x00, 0, 0x34, X | C, 6},
    {"SBCD A0-00", kSbcd, 0xA0, 0x00, 0, 0x40, X | C, 6},
    {"SBCD 10-0B", kSbcd, 0x1234510, 0x0B, 0, 0x12345FF, X | N | C, 6},
    {"NBCD 00 with X", kNbcd, 0x00, 0, X, 0x99, X | N | C, 6},
    {"NBCD 00 keeps Z", kNbcd, 0x00, 0, Z | C, 0x00, Z, 6},
    {"NBCD 45", kNbcd, 0x45, 0, 0, 0x55, X | C, 6},
    {"NBCD 45 with X", kNbcd, 0x45, 0, X, 0x54, X | C, 6},
    {"NBCD 0F", kNbcd, 0x0F, 0, 0, 0x8B, X | N | C, 6},
    {"NBCD A0", kNbcd, 0xA0, 0, 0, 0x00, X | C, 6},
    {"ASL.B 9 of FF", kAslB, 0x123456FF, 9, 0, 0x12345600, Z | V, 24},
    {"ASL.B 9 of 0", kAslB, 0, 9, 0, 0, Z, 24},
    {"ASL.B 64 is 0", kAslB, 0x80, 64, X | C | V, 0x80, X | N, 6},
    {"LSR.L 32", kLsrL, 0x80000000, 32, 0, 0, X | Z | C, 72},
    {"LSR.L 33", kLsrL, 0x80000000, 33, X, 0, Z, 74},
    {"ROXR.L 32", kRoxrL, 0x80000001, 32, X, 0x00000003, X | C, 72},
    {"ROL.L 32", kRolL, 0x80000001, 32, 0, 0x80000001, N | C, 72},
    {"ROXL.W 17", kRoxlW, 0x1234, 17, X, 0x1234, X | C, 40},
    {"ROXL.W 0", kRoxlW, 0x1234, 0, X | V, 0x1234, X | C, 6},
    {"ASR.L 40 negative", kAsrL, 0x80000000, 40, 0, 0xFFFFFFFF, X | N | C, 88},
    {"ASR.L 40 positive", kAsrL, 0x7FFFFFFF, 40, X, 0, Z, 88},
    {"LSL.W 17", kLslW, 0xFFFF, 17, X, 0, Z, 40},
    {"ASL.L 63", kAslL, 0, 63, 0, 0, Z, 134},
    {"ASL.L 8 keeps the sign", kAslL, 0xFFFFFFFF, 8, 0, 0xFFFFFF00, X | N | C, 24},
    {"ASL.L 8 overflows", kAslL, 0x7FFFFFFF, 8, 0, 0xFFFFFF00, X | N | V | C, 24},
    {"MULS 5555", kMuls, 1, 0x5555, 0, 0x5555, 0, 70},
    {"MULS AAAA", kMuls, 1, 0xAAAA, 0, 0xFFFFAAAA, N, 68},
    {"MULS FFFF", kMuls, 0xFFFF0002, 0xFFFF, X, 0xFFFFFFFE, X | N, 40},
    {"MULS 8000 x 8000", kMuls, 0x8000, 0x8000, V | C, 0x40000000, 0, 40},
    {"MULS 0", kMuls, 0x1234, 0, 0, 0, Z, 38},
    {"MULU FFFF x FFFF", kMulu, 0x1234FFFF, 0xFFFF, 0, 0xFFFE0001, N, 70},
    {"MULU upper words ignored", kMulu, 0xFFFF0003, 0x80000002, 0, 6, 0, 40},
    {"SUBX.L D1,D0 borrows all ones", kSubxL, 5, 5, X | Z, 0xFFFFFFFF, X | N | C, 8},
    {"SUBX.L zero keeps Z", kSubxL, 6, 5, X | Z, 0, Z, 8},
    {"ADDX.B zero keeps Z", kAddxB, 0x12FF, 0, X | Z, 0x1200, X | Z | C, 4},
    {"ADDX.B zero keeps Z clear", kAddxB, 0x12FF, 0, X, 0x1200, X | C, 4},
};

TEST_F(M68kGuest, RegisterForms) {
    for (const RegisterCase& t : kRegisterCases) {
        SCOPED_TRACE(t.what);
        m68k_context.d[0] = t.d0;
        m68k_context.d[1] = t.d1;
        m68k_context.sr = 0x2700 | t.ccr;
        ASSERT_EQ(Run(t.snippet), t.snippet + 2);
        EXPECT_EQ(m68k_context.d[0], t.wantD0);
        EXPECT_EQ(m68k_context.d[1], t.d1);
        EXPECT_EQ(Ccr(), t.wantCcr);
        EXPECT_EQ(Cycles(), t.wantCycles);
    }
}

// ABCD -(A0),-(A1) three times: 123456 + 874544 = 1000000, so every byte is 0, Z stays set.
TEST_F(M68kGuest, DecimalChainKeepsZOnlyWhileEveryByteIsZero) {
    for (const bool zeroSum : {true, false}) {
        PokeWords(0x2000, {0x1234, 0x5600});
        PokeWords(0x3000, {0x8765, uint16_t(zeroSum ? 0x4400 : 0x4500)});
        m68k_context.a[0] = 0x3003;
        m68k_context.a[1] = 0x2003;
        m68k_context.sr = 0x2700 | Z;
        ASSERT_EQ(Run(0x200), 0x206u);
        EXPECT_EQ(m68k_context.a[0], 0x3000u);
        EXPECT_EQ(m68k_context.a[1], 0x2000u);
        EXPECT_EQ(PeekLong(0x2000), zeroSum ? 0u : 0x00000100u);
        EXPECT_EQ(Ccr(), zeroSum ? (X | Z | C) : (X | C));
        EXPECT_EQ(Cycles(), 3u * 18);
    }
}

// 64-bit SUBX and ADDX chains started with Z set: Z survives only when both parts are zero.
TEST_F(M68kGuest, MultiPrecisionChains) {
    struct Case {
        uint32_t snippet;
        uint32_t d2, d3, d0, d1;
        uint32_t want2, want3, wantCcr;
    };
    const Case cases[] = {
        {0x240, 1, 0, 0, 1, 0, 0xFFFFFFFF, 0},
        {0x240, 5, 7, 5, 7, 0, 0, Z},
        {0x260, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 0, 0, X | Z | C},
        {0x260, 0, 1, 0, 1, 0, 2, 0},
    };
    uint32_t* d = m68k_context.d;
    for (const Case& t : cases) {
        d[0] = t.d0, d[1] = t.d1, d[2] = t.d2, d[3] = t.d3;
        m68k_context.sr = 0x2700 | Z;
        ASSERT_EQ(Run(t.snippet), t.snippet + 4);
        EXPECT_EQ(d[2], t.want2);
        EXPECT_EQ(d[3], t.want3);
        EXPECT_EQ(Ccr(), t.wantCcr);
        EXPECT_EQ(Cycles(), 16u);
    }
}

// SBCD -(A7),-(A7), CMPM.B (A7)+,(A7)+ and SUBX.B -(A7),-(A0): A7 moves by 2 per byte.
TEST_F(M68kGuest, StackPointerStepsByTwoForBytes) {
    PokeWords(kStack - 4, {0x4500, 0x1200});
    PokeWords(0x5000, {0x0000});
    m68k_context.a[0] = 0x5001;
    m68k_context.sr = 0x2700;
    ASSERT_EQ(Run(0x280), 0x286u);
    // SBCD: 0x45 - 0x12 = 0x33 written at A7 - 4; CMPM reads 0x33 at A7 - 4 and 0x12 at A7 - 2;
    // SUBX reads A7 - 2 again and subtracts it from the byte at 0x5000.
    EXPECT_EQ(PeekWord(kStack - 4), 0x3300u);
    EXPECT_EQ(m68k_context.a[7], kStack - 2);
    EXPECT_EQ(m68k_context.a[0], 0x5000u);
    EXPECT_EQ(PeekWord(0x5000), 0xEE00u);
    EXPECT_EQ(Ccr(), X | N | C);
    EXPECT_EQ(Cycles(), 18u + 12 + 18);
}

// Line A and line F trap with their own address stacked; a set T is cleared and no trace follows.
TEST_F(M68kGuest, LineTrapsStackTheirAddressAndCancelTheTrace) {
    for (const auto& [offset, handler] : {std::pair{0x2C0u, 0x300u}, std::pair{0x2E0u, 0x320u}}) {
        for (const bool user : {false, true}) {
            SCOPED_TRACE(offset);
            const uint32_t sr = (user ? 0x8000 : 0xA000) | 0x0300 | N | C;
            m68k_context.sr = sr;
            m68k_context.a[7] = user ? 0x6000 : kStack;
            m68k_context.inactive_sp = user ? kStack : 0x6000;
            m68k_context.current = m68k_context.supervisor;
            ASSERT_EQ(Run(offset), handler);
            EXPECT_EQ(m68k_context.sr, 0x2300u | N | C);
            EXPECT_EQ(m68k_context.a[7], kStack - 6);
            EXPECT_EQ(m68k_context.inactive_sp, 0x6000u);
            EXPECT_EQ(PeekWord(kStack - 6), sr);
            EXPECT_EQ(PeekLong(kStack - 4), kBase + offset);
            EXPECT_EQ(Cycles(), 34u);
        }
    }
}

// A frame pushed over the line-A vector itself: the new PC is the vector as it was before.
TEST_F(M68kGuest, LineTrapReadsItsVectorBeforeStackingTheFrame) {
    m68k_context.a[7] = 0x2E;  // the frame covers 0x28-0x2D, vector 10 is at 0x28
    m68k_context.sr = 0x2700;
    ASSERT_EQ(Run(0x2C0), 0x300u);
    EXPECT_EQ(m68k_context.a[7], 0x28u);
    EXPECT_EQ(PeekLong(0x2A), kBase + 0x2C0);
}

}  // namespace
