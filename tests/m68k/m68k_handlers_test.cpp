// Handler behaviour that the conformance vectors do not show: the access order that region
// callbacks see, the division outcomes and zero divisor, the mode switch of MOVE to SR, the
// privileged forms in user mode and the decode of the illegal words.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "m68k/m68k_internal.h"
#include "m68k_fixture.h"

namespace {

// In the order of the guest's table.
enum Snippet {
    kDivuRegister, kDivsRegister, kDivuPostIncrement, kDivsImmediate, kDivuAbsolute,
    kClrWord, kClrLong, kStByte, kMoveFromSr, kTasByte, kNegLong, kAddqLong, kOrLong,
    kTstLong, kChkWord, kMovemPreDecrement, kMoveToSrZero, kMoveToSrPostIncrement,
    kMoveToUsp, kMoveFromUsp, kIllegalWord, kMoveToSrTrace,
};

constexpr uint32_t kCode = 0x1000;
constexpr uint32_t kSsp = 0x10000, kUsp = 0x20000;
constexpr uint32_t kDevice = 0x200000;  // callback region, logged
constexpr uint32_t kHandlers = 0x8000;  // exception n enters at kHandlers + 16n

// The flat space with a logged callback region in front of it in every data table.
class HandlerMachine : public M68kFlatMemory {
public:
    HandlerMachine() {
        std::ifstream in(M68K_HANDLERS_GUEST, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty()) << "guest code missing";
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            PokeWord(kCode + uint32_t(i), uint16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
        for (uint32_t v = 0; v < 64; ++v) PokeLong(v * 4, kHandlers + 16 * v);
        m_readByte[0] = {kDevice, kDevice + 0xFFFF, reinterpret_cast<void*>(&ReadByte), this};
        m_readWord[0] = {kDevice, kDevice + 0xFFFF, reinterpret_cast<void*>(&ReadWord), this};
        m_writeByte[0] = {kDevice, kDevice + 0xFFFF, reinterpret_cast<void*>(&WriteByte), this};
        m_writeWord[0] = {kDevice, kDevice + 0xFFFF, reinterpret_cast<void*>(&WriteWord), this};
        for (M68kMemRegion* t : {m_readByte, m_readWord, m_writeByte, m_writeWord}) {
            t[1] = m_data[0];
            t[2] = m_data[1];
        }
        const M68kMemoryMap map{m_fetch, m_readByte, m_readWord, m_writeByte, m_writeWord};
        m68k_context.supervisor = m68k_context.current = map;
        m68k_context.user = map;
    }

    // Ready to run snippet s with the given SR; its S picks the stack in use.
    void Start(Snippet s, uint32_t sr = 0x2700) {
        M68kContext& c = m68k_context;
        c.pc = PeekLong(kCode + 4 * uint32_t(s));
        c.sr = sr;
        const bool supervisor = (sr & 0x2000) != 0;
        c.a[7] = supervisor ? kSsp : kUsp;
        c.inactive_sp = supervisor ? kUsp : kSsp;
        c.interrupt_state = 0;
        m68k_take_cycle_counter();
        log.clear();
    }
    // Runs one instruction (and what the end of its run takes); returns its cycles.
    static uint32_t Step() {
        m68k_execute(1);
        return m68k_take_cycle_counter();
    }

    std::map<uint32_t, uint16_t> device;  // words of the callback region
    std::string log;

private:
    static HandlerMachine* Self(const M68kMemRegion* r) { return static_cast<HandlerMachine*>(r->data); }
    void Note(const char* what, uint32_t address, int value = -1) {
        char buf[48];
        if (value < 0) std::snprintf(buf, sizeof buf, "%s %X ", what, address);
        else std::snprintf(buf, sizeof buf, "%s %X=%X ", what, address, value);
        log += buf;
    }
    static uint32_t ReadWord(uint32_t address, const M68kMemRegion* r) {
        Self(r)->Note("r", address);
        return Self(r)->device[address & ~1u];
    }
    static uint32_t ReadByte(uint32_t address, const M68kMemRegion* r) {
        const uint32_t word = ReadWord(address, r);
        return (address & 1) ? word & 0xFF : word >> 8;
    }
    static void WriteWord(uint32_t address, uint32_t value, const M68kMemRegion* r) {
        Self(r)->Note("w", address, int(value));
        Self(r)->device[address & ~1u] = uint16_t(value);
    }
    static void WriteByte(uint32_t address, uint32_t value, const M68kMemRegion* r) {
        Self(r)->Note("w", address, int(value));
        uint16_t& word = Self(r)->device[address & ~1u];
        word = (address & 1) ? uint16_t((word & 0xFF00) | value) : uint16_t((word & 0xFF) | (value << 8));
    }

    M68kMemRegion m_readByte[3], m_readWord[3], m_writeByte[3], m_writeWord[3];
};

// ---------------------------------------------------------------- region callbacks

TEST(M68kHandlers, RegionCallbacksSeeEachOperandAccessInOrder) {
    struct Case {
        Snippet snippet;
        uint32_t d0, d1, a0;
        uint16_t hi, lo;  // device words at A0 (and A0 + 2)
        const char* log;
    };
    const Case cases[] = {
        {kClrWord, 0, 0, kDevice, 0x1234, 0, "w 200000=0 "},
        {kClrLong, 0, 0, kDevice, 0x1234, 0x5678, "w 200000=0 w 200002=0 "},
        {kStByte, 0, 0, kDevice, 0, 0, "w 200000=FF "},
        {kMoveFromSr, 0, 0, kDevice, 0, 0, "w 200000=2700 "},
        {kTasByte, 0, 0, kDevice, 0x0000, 0, "r 200000 w 200000=80 "},
        {kNegLong, 0, 0, kDevice, 0x0000, 0x0001, "r 200000 r 200002 w 200000=FFFF w 200002=FFFF "},
        {kAddqLong, 0, 0, kDevice, 0x0000, 0xFFFF, "r 200000 r 200002 w 200000=1 w 200002=0 "},
        {kOrLong, 0x80000001, 0, kDevice, 0, 0, "r 200000 r 200002 w 200000=8000 w 200002=1 "},
        {kTstLong, 0, 0, kDevice, 0, 0, "r 200000 r 200002 "},
        {kChkWord, 5, 0, kDevice, 5, 0, "r 200000 "},
        {kMovemPreDecrement, 0x11112222, 0x33334444, kDevice + 0x10, 0, 0,
         "w 20000C=3333 w 20000E=4444 w 200008=1111 w 20000A=2222 "},
    };
    HandlerMachine m;
    for (const Case& c : cases) {
        m.Start(c.snippet);
        m.device.clear();
        m.device[c.a0] = c.hi;
        m.device[c.a0 + 2] = c.lo;
        m68k_context.d[0] = c.d0;
        m68k_context.d[1] = c.d1;
        m68k_context.a[0] = c.a0;
        HandlerMachine::Step();
        EXPECT_EQ(m.log, c.log) << "snippet " << c.snippet;
    }
}

// ---------------------------------------------------------------- division

TEST(M68kHandlers, DivisionResultsAndOverflow) {
    struct Case {
        Snippet snippet;
        uint32_t dividend, divisor, quotient;  // quotient: the D0 expected
        uint32_t ccr;                          // X N Z V C; X set before, and C
    };
    const Case cases[] = {
        {kDivuRegister, 0x00010000, 1, 0x00010000, 0x12},       // overflow: Dn kept, only V
        {kDivuRegister, 0x0000FFFF, 1, 0x0000FFFF, 0x18},
        {kDivuRegister, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF, 0x12},
        {kDivuRegister, 0xFFFEFFFF, 0xFFFF, 0xFFFEFFFF, 0x18},
        {kDivuRegister, 7, 0x12340002, 0x00010003, 0x10},       // the divisor's high word ignored
        {kDivuRegister, 0, 5, 0, 0x14},
        {kDivsRegister, 0xFFFFFFF9, 2, 0xFFFFFFFD, 0x18},
        {kDivsRegister, 7, 0xFFFE, 0x0001FFFD, 0x18},
        {kDivsRegister, 0xFFFFFF9C, 0xFFF9, 0xFFFE000E, 0x10},
        {kDivsRegister, 0xFFFFFFFF, 2, 0xFFFF0000, 0x14},
        {kDivsRegister, 0xFFFF8000, 1, 0x00008000, 0x18},
        {kDivsRegister, 0x00008000, 1, 0x00008000, 0x12},
        {kDivsRegister, 0x00008000, 0xFFFF, 0x00008000, 0x18},
        {kDivsRegister, 0x80000000, 0xFFFF, 0x80000000, 0x12},  // +2^31 does not fit
        {kDivsRegister, 0x80000000, 1, 0x80000000, 0x12},
    };
    HandlerMachine m;
    for (const Case& c : cases) {
        m.Start(c.snippet, 0x2711);
        m68k_context.d[0] = c.dividend;
        m68k_context.d[1] = c.divisor;
        const uint32_t cycles = HandlerMachine::Step();
        EXPECT_EQ(m68k_context.d[0], c.quotient) << std::hex << c.dividend << " / " << c.divisor;
        EXPECT_EQ(m68k_context.sr & 0x1F, c.ccr) << std::hex << c.dividend << " / " << c.divisor;
        EXPECT_EQ(cycles, c.snippet == kDivuRegister ? 133u : 150u);
    }
}

// A zero divisor: vector 5 after every extension word and side effect, flags untouched.
TEST(M68kHandlers, ZeroDivisorTrapsWithTheFlagsAsTheyWere) {
    struct Case {
        Snippet snippet;
        uint32_t length;  // bytes of the instruction
        uint32_t cycles;
        uint32_t a0After;
    };
    const Case cases[] = {
        {kDivuRegister, 2, 38, 0x3000},       // D1 = 0x00010000: the low word is 0
        {kDivuPostIncrement, 2, 42, 0x3002},
        {kDivsImmediate, 4, 42, 0x3000},
        {kDivuAbsolute, 6, 50, 0x3000},
    };
    for (const uint32_t ccr : {0x00u, 0x1Fu}) {
        for (const Case& c : cases) {
            HandlerMachine m;
            m.Start(c.snippet, 0x0000 | ccr);  // user mode: the trap enters supervisor mode
            m68k_context.d[0] = m68k_context.d[2] = m68k_context.d[3] = m68k_context.d[4] = 0x1234;
            m68k_context.d[1] = 0x00010000;
            m68k_context.a[0] = 0x3000;
            m.PokeWord(0x3000, 0);
            const uint32_t at = m68k_context.pc;
            EXPECT_EQ(HandlerMachine::Step(), c.cycles);
            EXPECT_EQ(m68k_context.pc, kHandlers + 16 * 5);
            EXPECT_EQ(m68k_context.a[0], c.a0After);
            EXPECT_EQ(m68k_context.sr, 0x2000 | ccr);
            EXPECT_EQ(m68k_context.a[7], kSsp - 6);
            EXPECT_EQ(m.PeekWord(kSsp - 6), ccr);  // the pushed SR: S clear, the old flags
            EXPECT_EQ(m.PeekLong(kSsp - 4), at + c.length);
            for (const int d : {0, 2, 3, 4}) EXPECT_EQ(m68k_context.d[d], 0x1234u);  // no destination written
        }
    }
}

// ---------------------------------------------------------------- status register

// MOVE #0,SR leaves supervisor mode and lowers the mask; the pending level-1 interrupt is
// taken before the next instruction, back on the supervisor stack.
TEST(M68kHandlers, MoveToSrSwitchesToUserModeAndAdmitsAPendingInterrupt) {
    HandlerMachine m;
    m.Start(kMoveToSrZero);
    ASSERT_EQ(m68k_interrupt(1, -1), 0);
    const uint32_t at = m68k_context.pc;
    EXPECT_EQ(HandlerMachine::Step(), 16u + 44u);
    EXPECT_EQ(m68k_context.pc, kHandlers + 16 * 25);
    EXPECT_EQ(m68k_context.sr, 0x2100u);
    EXPECT_EQ(m68k_context.a[7], kSsp - 6);
    EXPECT_EQ(m68k_context.inactive_sp, kUsp);
    EXPECT_EQ(m.PeekWord(kSsp - 6), 0x0000);  // the SR that MOVE loaded
    EXPECT_EQ(m.PeekLong(kSsp - 4), at + 4);
}

// A MOVE to SR that sets T: the instruction after it is the first one traced.
TEST(M68kHandlers, MoveToSrSettingTraceTracesTheNextInstruction) {
    HandlerMachine m;
    m.Start(kMoveToSrTrace);
    const uint32_t nop = m68k_context.pc + 4;
    EXPECT_EQ(m68k_execute(20), M68K_RUN_DONE);
    EXPECT_EQ(m68k_take_cycle_counter(), 16u + 4u + 34u);
    EXPECT_EQ(m68k_context.pc, kHandlers + 16 * 9);
    EXPECT_EQ(m.PeekLong(kSsp - 4), nop + 2);
    EXPECT_EQ(m.PeekWord(kSsp - 6), 0xA700);
    EXPECT_EQ(m68k_context.sr, 0x2700u);
}

TEST(M68kHandlers, MoveToSrFromTheStackMovesTheSteppedPointerAside) {
    HandlerMachine m;
    m.Start(kMoveToSrPostIncrement);
    m68k_context.a[0] = 0x3000;
    m.PokeWord(0x3000, 0x001F);
    EXPECT_EQ(HandlerMachine::Step(), 16u);
    EXPECT_EQ(m68k_context.sr, 0x001Fu);
    EXPECT_EQ(m68k_context.a[7], kUsp);
    EXPECT_EQ(m68k_context.inactive_sp, kSsp);
    EXPECT_EQ(m68k_context.a[0], 0x3002u);
}

// The privileged forms in user mode take vector 8 before touching an operand.
TEST(M68kHandlers, PrivilegedFormsInUserModeRaiseThePrivilegeViolation) {
    for (const Snippet s : {kMoveToSrPostIncrement, kMoveToUsp, kMoveFromUsp}) {
        HandlerMachine m;
        m.Start(s, 0x0004);
        m68k_context.a[0] = 0x3000;
        const uint32_t at = m68k_context.pc;
        EXPECT_EQ(HandlerMachine::Step(), 34u);
        EXPECT_EQ(m68k_context.pc, kHandlers + 16 * 8);
        EXPECT_EQ(m68k_context.a[0], 0x3000u);
        EXPECT_EQ(m68k_context.inactive_sp, kUsp);
        EXPECT_EQ(m.PeekWord(kSsp - 6), 0x0004);
        EXPECT_EQ(m.PeekLong(kSsp - 4), at);
    }
}

// ---------------------------------------------------------------- illegal words

TEST(M68kHandlers, UndefinedWordsAreIllegal) {
    HandlerMachine m;
    EXPECT_EQ(m68k_table_conflicts(), 0);
    const uint16_t illegal[] = {
        0x39FC, 0x3BF8, 0x383D, 0x3F7F,          // MOVE.W: destination mode 7, source 7/5-7
        0x7100, 0x7FFF,                          // MOVEQ with bit 8 set
        0x4008, 0x403A, 0x4A08, 0x4A3A, 0x4A3C,  // single operand: An, PC-relative, immediate
        0x42C0, 0x4848, 0x4888, 0x48C8, 0x4AC8, 0x4AFA, 0x4AFB, 0x4AFC, 0x4AFD,
        0x40C8, 0x40FA, 0x44C8, 0x44FD, 0x46C8, 0x46FD,  // status register transfers
        0x4188, 0x41BD, 0x4100, 0x413C, 0x4F3C,  // CHK with An; the 0100 rrr 100 words
        0x4140, 0x4178, 0x4F7C,                  // the 0100 rrr 101 words
        0x41C0, 0x41D8, 0x41E0, 0x41FC, 0x4858, 0x4860, 0x487C,  // LEA, PEA
        0x4898, 0x48BA, 0x48FB, 0x4CA0, 0x4CBC,  // MOVEM forms
        0x4C00, 0x4C40, 0x4C80, 0x4C8F,          // long multiply and divide of later processors
        0x4E00, 0x4E3F, 0x4E74, 0x4E78, 0x4E7F, 0x4E80, 0x4E98, 0x4EE0, 0x4EFC,
        0x5008, 0x503A, 0x503C, 0x503F, 0x517A, 0x50FA, 0x5FFF,  // quick, Scc
        0x8008, 0x813A, 0x8140, 0x814F, 0x8180, 0x818F, 0x80C8, 0x80FD, 0x81FF,  // line 8
    };
    for (const uint16_t w : illegal)
        EXPECT_EQ(m68k_opcode_table[w], m68k_illegal_instruction) << std::hex << w;
    const uint16_t legal[] = {
        0x3E3C, 0x3C7A, 0x3FBB, 0x7080, 0x4AEE,  // MOVE.W, MOVEQ, TAS (d16,A6)
        0x4E57, 0x4E5F, 0x4E75, 0x4E76, 0x4E77, 0x4EBB, 0x4EF9, 0x4E60, 0x4E6F,
        0x4C98, 0x4CFB, 0x48E0, 0x4180, 0x41FB, 0x487B, 0x5048, 0x50C8, 0x5FF9,
        0x6000, 0x61FF, 0x6F80, 0x8139, 0x80FC, 0x81FC,
    };
    for (const uint16_t w : legal)
        EXPECT_NE(m68k_opcode_table[w], m68k_illegal_instruction) << std::hex << w;

    // Whole blocks: the number of words that name an instruction.
    auto count = [](uint32_t first, uint32_t last, bool (*skip)(uint32_t)) {
        int n = 0;
        for (uint32_t w = first; w <= last; ++w)
            if (!(skip != nullptr && skip(w)) && m68k_opcode_table[w] != m68k_illegal_instruction) ++n;
        return n;
    };
    // Decimal arithmetic of lines 4 and 8 is built elsewhere.
    auto nbcd = [](uint32_t w) { return (w & 0xFFC0) == 0x4800; };
    auto sbcd = [](uint32_t w) { return (w & 0xF1F0) == 0x8100; };
    EXPECT_EQ(count(0x3800, 0x3FFF, nullptr), 1708);
    EXPECT_EQ(count(0x7000, 0x7FFF, nullptr), 2048);
    EXPECT_EQ(count(0x4000, 0x4FFF, nbcd), 1907);
    EXPECT_EQ(count(0x5000, 0x5FFF, nullptr), 3584);
    EXPECT_EQ(count(0x6000, 0x6FFF, nullptr), 4096);
    EXPECT_EQ(count(0x8000, 0x8FFF, sbcd), 1272 + 1008 + 848);  // OR both ways, DIVU and DIVS
}

TEST(M68kHandlers, AnIllegalWordPushesItsOwnAddress) {
    HandlerMachine m;
    m.Start(kIllegalWord);
    const uint32_t at = m68k_context.pc;
    EXPECT_EQ(HandlerMachine::Step(), 34u);
    EXPECT_EQ(m68k_context.pc, kHandlers + 16 * 4);
    EXPECT_EQ(m.PeekLong(kSsp - 4), at);
    EXPECT_EQ(m.PeekWord(kSsp - 6), 0x2700);
}

}  // namespace
