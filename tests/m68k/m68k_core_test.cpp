// The interpreter's entry points, region tables, dispatch loop, exceptions and interrupts,
// driven by 68000 code assembled at build time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "m68k/m68k_internal.h"
#include "m68k_fixture.h"

namespace {

enum : uint32_t {
    kNops = 0x1000,
    kIllegalWord = 0x1100,
    kTrap5 = 0x1200,
    kUserOriSr = 0x1300,
    kAndiSr = 0x1400,
    kStop = 0x1500,
    kReset = 0x1600,
    kHandler = 0x1700,
    kCallbackWrite = 0x1800,
    kMoveNops = 0x1900,
    kRte = 0x1A00,
    kSetTrace = 0x1B00,
    kStack = 0x8000,
    kUserStack = 0x6000,
};

// Flat data memory over 16 MB; code is fetched only from the first megabyte.
class CoreTest : public ::testing::Test, public M68kFlatMemory {
protected:
    CoreTest() {
        m_fetch[0].high = 0xFFFFF;
        std::ifstream in(M68K_CORE_GUEST, std::ios::binary);
        const std::vector<uint8_t> code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GT(code.size(), 0xA00u);
        for (size_t i = 0; i + 1 < code.size(); i += 2) PokeWord(0x1000 + uint32_t(i), uint16_t(code[i] << 8 | code[i + 1]));
        PokeLong(0, kStack);
        PokeLong(4, kNops);
        for (uint32_t v = 2; v < 64; ++v) PokeLong(v * 4, kHandler);
        EXPECT_EQ(m68k_reset(), 0);
    }
    static void Start(uint32_t pc, uint32_t sr = 0x2700) {
        m68k_context.pc = pc;
        m68k_write_sr_between_calls(sr);
    }
    static void m68k_write_sr_between_calls(uint32_t sr) {
        M68kContext& c = m68k_context;
        if (((sr ^ c.sr) & 0x2000) != 0) {
            std::swap(c.a[7], c.inactive_sp);
            c.current = (sr & 0x2000) ? c.supervisor : c.user;
        }
        c.sr = sr;
    }
    // Word writes to 0x400000-0x400FFF go to the callback.
    void WriteCallbackAt0x400000(M68kWriteCallback callback) {
        m_writes[0] = {0x400000, 0x400FFF, reinterpret_cast<void*>(callback), nullptr};
        m_writes[1] = m_data[0];
        m_writes[2] = m_data[1];
        m68k_context.supervisor.write_word = m68k_context.current.write_word = m_writes;
    }
    M68kMemRegion m_writes[3];
    // Runs one call and returns the cycles it consumed.
    static uint32_t Run(int32_t cycles, uint32_t* result = nullptr) {
        const uint32_t before = m68k_read_cycle_counter();
        const uint32_t r = m68k_execute(cycles);
        if (result != nullptr) *result = r;
        return m68k_read_cycle_counter() - before;
    }
};

TEST(M68kTable, ValidWordsByRange) {
    m68k_init();
    EXPECT_EQ(m68k_table_conflicts(), 0);
    auto valid = [](uint32_t first, uint32_t last) {
        int n = 0;
        for (uint32_t op = first; op <= last; ++op) n += m68k_opcode_table[op] != m68k_illegal_instruction;
        return n;
    };
    EXPECT_EQ(valid(0x0000, 0x0FFF), 2989);
    EXPECT_EQ(valid(0x1000, 0x1FFF), 2650);
    EXPECT_EQ(valid(0x2000, 0x21FF), 488);
    EXPECT_EQ(valid(0x2200, 0x2FFF), 3050);
    EXPECT_EQ(valid(0x3000, 0x37FF), 1830);
    struct Word { uint16_t op; bool valid; };
    const Word kWords[] = {{0x00C0, false}, {0x0E00, false}, {0x0008, false}, {0x0C3A, false},
                           {0x083C, true},  {0x013C, true},  {0x0108, true},  {0x1008, false},
                           {0x1040, false}, {0x15C0, false}, {0x203D, false}, {0x2008, true},
                           {0x223C, true},  {0x223D, false}, {0x25C0, false}, {0x35C0, false},
                           {0x23C0, true},  {0x31FC, true}};
    for (const Word& w : kWords) {
        EXPECT_EQ(m68k_opcode_table[w.op] != m68k_illegal_instruction, w.valid) << std::hex << w.op;
    }
    m68k_init();
    EXPECT_EQ(m68k_table_conflicts(), 0);
}

TEST_F(CoreTest, ResetReadsTheVectorsAndKeepsTheCycleCounter) {
    m68k_context.cycle_counter = 1234;
    m68k_context.interrupt_state = 0x20;
    m68k_context.d[3] = 5;
    EXPECT_EQ(m68k_reset(), 0);
    EXPECT_EQ(m68k_context.a[7], kStack);
    EXPECT_EQ(m68k_context.pc, kNops);
    EXPECT_EQ(m68k_context.sr, 0x2700u);
    EXPECT_EQ(m68k_context.interrupt_state, 0);
    EXPECT_EQ(m68k_context.d[3], 0u);
    EXPECT_EQ(m68k_context.cycle_counter, 1234u);

    PokeLong(4, kNops + 1);  // odd PC: halted
    EXPECT_EQ(m68k_reset(), -1);
    EXPECT_EQ(m68k_execute(10), M68K_RUN_DOUBLE_FAULT);
    EXPECT_EQ(m68k_context.cycle_counter, 1234u);

    m_fetch[0].low = 0x100;  // no fetch region at 0
    EXPECT_EQ(m68k_reset(), 1);
    EXPECT_EQ(m68k_execute(10), M68K_RUN_DOUBLE_FAULT);
    EXPECT_EQ(m68k_interrupt(1, -1), 0);  // a request resumes it at the odd PC
    EXPECT_EQ(m68k_context.interrupt_state & 1, 0);
}

TEST_F(CoreTest, OneCycleRunsOneInstructionAndBudgetsCarryOvershoot) {
    uint32_t result;
    EXPECT_EQ(Run(1, &result), 4u);
    EXPECT_EQ(result, M68K_RUN_DONE);
    EXPECT_EQ(m68k_context.pc, kNops + 2);
    EXPECT_EQ(Run(0), 4u);
    EXPECT_EQ(Run(-5), 4u);
    // NOP, then MOVE.L (A1),D1 starts with 1 cycle left and is charged whole.
    m68k_context.a[1] = 0x3000;
    PokeLong(0x3000, 0xCAFEF00D);
    EXPECT_EQ(Run(5), 16u);
    EXPECT_EQ(m68k_context.d[1], 0xCAFEF00Du);
    EXPECT_EQ(m68k_context.pc, kNops + 10);

    EXPECT_EQ(m68k_take_cycle_counter(), 4u + 4 + 4 + 16);
    EXPECT_EQ(m68k_read_cycle_counter(), 0u);
    EXPECT_EQ(m68k_cycle_counter_control(0), 0u);
}

// The frame of an exception: SR at A7, the stacked PC at A7 + 2.
struct Frame {
    uint32_t sr, pc;
};

TEST_F(CoreTest, ExceptionsStackTheirFrames) {
    struct Case {
        const char* name;
        uint32_t start, sr, stackedPc, cycles;
    };
    const Case kCases[] = {
        {"illegal word", kIllegalWord, 0x2704, kIllegalWord, 34},
        {"TRAP #5", kTrap5, 0x2701, kTrap5 + 2, 34},
        {"ORI to SR in user mode", kUserOriSr, 0x0003, kUserOriSr, 34},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m68k_reset(), 0);
        m68k_context.inactive_sp = kUserStack;
        Start(c.start, c.sr);
        EXPECT_EQ(Run(1), c.cycles);
        const uint32_t sp = m68k_context.a[7];
        EXPECT_EQ(sp, kStack - 6);
        EXPECT_EQ(PeekWord(sp), c.sr);
        EXPECT_EQ(PeekLong(sp + 2), c.stackedPc);
        EXPECT_EQ(m68k_context.pc, kHandler);
        EXPECT_EQ(m68k_context.sr & 0xA000, 0x2000u);
        EXPECT_EQ(m68k_context.inactive_sp, kUserStack);
    }
    // Vectors read before the frame: the handler of the illegal word is vector 4's.
    PokeLong(4 * 4, kMoveNops);
    EXPECT_EQ(m68k_reset(), 0);
    Start(kIllegalWord);
    Run(1);
    EXPECT_EQ(m68k_context.pc, kMoveNops);
}

TEST_F(CoreTest, RteReturnsToUserModeAndExchangesStacks) {
    m68k_context.inactive_sp = kUserStack;
    m68k_context.a[7] = kStack - 6;
    PokeWord(kStack - 6, 0x0015);
    PokeLong(kStack - 4, kNops);
    Start(kRte);
    EXPECT_EQ(Run(1), 20u);
    EXPECT_EQ(m68k_context.sr, 0x0015u);
    EXPECT_EQ(m68k_context.a[7], kUserStack);
    EXPECT_EQ(m68k_context.inactive_sp, kStack);
    EXPECT_EQ(m68k_context.pc, kNops);
    // RTE in user mode is a privilege violation.
    Start(kRte, 0x0000);
    EXPECT_EQ(Run(1), 34u);
    EXPECT_EQ(m68k_context.pc, kHandler);
    EXPECT_EQ(PeekLong(m68k_context.a[7] + 2), kRte);
}

TEST_F(CoreTest, InterruptRequestsAndPriorities) {
    struct Arg { int level, vector, result; };
    const Arg kArgs[] = {{0, 0, 2}, {8, 0, 2}, {1, 256, 2}, {1, -3, 2}, {3, -1, 0}, {3, 40, 1}, {2, -2, 0}};
    for (const Arg& a : kArgs) EXPECT_EQ(m68k_interrupt(a.level, a.vector), a.result) << a.level << "," << a.vector;
    EXPECT_EQ(m68k_context.interrupt_vector[2], 27);
    EXPECT_EQ(m68k_context.interrupt_vector[1], 24);

    // Levels 5 and 3 under mask 2: 5 first, 3 once the mask drops below 3.
    EXPECT_EQ(m68k_reset(), 0);
    m68k_interrupt(5, 0x40);
    m68k_interrupt(3, 0x41);
    PokeLong(0x40 * 4, kHandler);
    PokeLong(0x41 * 4, kMoveNops);
    Start(kNops, 0x2200);
    EXPECT_EQ(Run(1), 44u + 4);
    EXPECT_EQ(m68k_context.sr & 0x0700, 0x0500u);
    EXPECT_EQ(m68k_context.pc, kHandler + 2);
    EXPECT_EQ(m68k_context.interrupt_state, 1u << 3);
    EXPECT_EQ(PeekWord(m68k_context.a[7]), 0x2200u);

    // Level equal to the mask waits; level 7 is taken under mask 7.
    EXPECT_EQ(m68k_reset(), 0);
    m68k_interrupt(4, -1);
    Start(kNops, 0x2400);
    EXPECT_EQ(Run(1), 4u);
    m68k_interrupt(7, -1);
    m68k_context.sr = 0x2700;
    PokeLong(31 * 4, kMoveNops);
    EXPECT_EQ(Run(1), 44u + 4);
    EXPECT_EQ(m68k_context.pc, kMoveNops + 2);

    // Outside a call: accepted without a look-up, 44 cycles.
    EXPECT_EQ(m68k_reset(), 0);
    m68k_interrupt(6, 0x40);
    m68k_context.sr = 0x2500;
    const uint32_t before = m68k_read_cycle_counter();
    m68k_take_pending_interrupts();
    EXPECT_EQ(m68k_read_cycle_counter() - before, 44u);
    EXPECT_EQ(m68k_context.pc, kHandler);
}

TEST_F(CoreTest, LoweringTheMaskTakesAPendingInterruptBeforeTheNextInstruction) {
    m68k_interrupt(2, 0x40);
    PokeLong(0x40 * 4, kHandler);
    Start(kAndiSr, 0x2700);
    // ANDI 20 and the interrupt's 44 before any other instruction; the handler's first NOP
    // then runs although the budget is used.
    EXPECT_EQ(Run(64), 68u);
    EXPECT_EQ(m68k_context.pc, kHandler + 2);
    EXPECT_EQ(PeekLong(kStack - 4), kAndiSr + 4);
    EXPECT_EQ(PeekWord(kStack - 6), 0x2000u);  // the new mask is in the stacked SR
    EXPECT_EQ(m68k_context.sr & 0x0700, 0x0200u);
}

TEST_F(CoreTest, StopWaitsForAnInterruptRequest) {
    Start(kStop);
    uint32_t result;
    EXPECT_EQ(Run(50, &result), 50u);
    EXPECT_EQ(result, M68K_RUN_DONE);
    EXPECT_EQ(m68k_context.sr, 0x2000u);
    EXPECT_EQ(m68k_context.pc, kStop + 4);
    EXPECT_EQ(Run(30, &result), 30u);  // stopped: the whole slice counts, nothing runs
    EXPECT_EQ(m68k_context.pc, kStop + 4);
    m68k_interrupt(1, 0x40);
    PokeLong(0x40 * 4, kHandler);
    EXPECT_EQ(Run(1), 44u + 4);
    EXPECT_EQ(PeekLong(m68k_context.a[7] + 2), kStop + 4);
}

void CountingReset();
int g_resets = 0;
void CountingReset() { ++g_resets; }

TEST_F(CoreTest, ResetInstructionWithAndWithoutCallback) {
    Start(kReset);
    uint32_t result;
    EXPECT_EQ(Run(100, &result), 0u);
    EXPECT_EQ(result, kReset);
    EXPECT_EQ(m68k_context.pc, kReset);
    EXPECT_EQ(m68k_execute(100), kReset);  // every call stops at it again

    m68k_context.reset_callback = CountingReset;
    EXPECT_EQ(Run(1, &result), 132u);
    EXPECT_EQ(result, M68K_RUN_DONE);
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(m68k_context.pc, kReset + 2);
    m68k_context.reset_callback = nullptr;

    Start(kReset, 0x0000);  // user mode: privilege violation
    EXPECT_EQ(Run(1), 34u);
    EXPECT_EQ(m68k_context.pc, kHandler);
}

TEST_F(CoreTest, TraceRunsOneInstructionThenTheTraceException) {
    PokeLong(9 * 4, kNops);
    Start(kMoveNops, 0xA700);
    EXPECT_EQ(Run(50), 50u);  // MOVE 4, trace 34, then the put-aside cycles run three NOPs
    EXPECT_EQ(m68k_context.pc, kNops + 6);
    const uint32_t frame = kStack - 6;
    EXPECT_EQ(PeekLong(frame + 2), kMoveNops + 2);
    EXPECT_EQ(PeekWord(frame), 0xA704u);  // Z from the MOVE of D1 = 0
    EXPECT_EQ(m68k_context.sr & 0x8000, 0u);
}

TEST_F(CoreTest, SettingTTracesTheNextInstruction) {
    PokeLong(9 * 4, kNops);
    Start(kSetTrace);
    // EORI 20; the status check arms the trace: NOP 4, trace 34, then one NOP of the budget left.
    EXPECT_EQ(Run(60), 62u);
    EXPECT_EQ(PeekLong(kStack - 4), kSetTrace + 6);
    EXPECT_EQ(PeekWord(kStack - 6), 0xA700u);
    EXPECT_EQ(m68k_context.sr, 0x2700u);
    EXPECT_EQ(m68k_context.pc, kNops + 2);
}

uint32_t g_requestLevel = 0;
void RequestingWrite(uint32_t, uint32_t, const M68kMemRegion*) { m68k_interrupt(int32_t(g_requestLevel), 0x40); }

TEST_F(CoreTest, InterruptRequestedFromACallbackEndsTheInstructionSequence) {
    WriteCallbackAt0x400000(RequestingWrite);
    PokeLong(0x40 * 4, kHandler);
    g_requestLevel = 3;
    m68k_context.a[0] = 0x400000;
    Start(kCallbackWrite, 0x2000);
    EXPECT_EQ(Run(30), 8u + 44);  // the interrupt is entered right after the MOVE
    EXPECT_EQ(PeekLong(kStack - 4), kCallbackWrite + 2);
}

struct Seen {
    uint32_t pc, cycles;
    int32_t reset;
};
Seen g_seen;
void EndingWrite(uint32_t, uint32_t, const M68kMemRegion*) {
    g_seen = {m68k_read_pc(), m68k_read_cycle_counter(), m68k_reset()};
    m68k_end_slice();
}

TEST_F(CoreTest, CallbacksSeeTheRunningCallAndMayEndTheSlice) {
    WriteCallbackAt0x400000(EndingWrite);
    m68k_context.a[0] = 0x400000;
    Start(kNops);
    Run(4);  // one NOP first: the callback's count includes it
    Start(kCallbackWrite);
    uint32_t result;
    EXPECT_EQ(Run(100, &result), 8u);  // the MOVE runs to its end, nothing after it
    EXPECT_EQ(result, M68K_RUN_DONE);
    EXPECT_EQ(g_seen.pc, kCallbackWrite + 2);
    EXPECT_EQ(g_seen.cycles, 4u);
    EXPECT_EQ(g_seen.reset, 1);  // refused inside a call
    EXPECT_EQ(m68k_context.pc, kCallbackWrite + 2);
}

TEST_F(CoreTest, OutOfBoundsPcs) {
    // A call that starts outside every fetch region runs and counts nothing.
    Start(0x200000);
    uint32_t result;
    EXPECT_EQ(Run(10, &result), 0u);
    EXPECT_EQ(result, M68K_RUN_OUT_OF_BOUNDS);
    EXPECT_EQ(m68k_context.pc, 0x200000u);

    // An exception whose vector leads outside: its cycles count and the next call reports it.
    PokeLong(4 * 4, 0x300000);
    Start(kIllegalWord);
    EXPECT_EQ(Run(100, &result), 34u);
    EXPECT_EQ(result, M68K_RUN_DONE);
    EXPECT_EQ(m68k_context.pc, 0x300000u);
    EXPECT_EQ(m68k_execute(10), M68K_RUN_OUT_OF_BOUNDS);

    // Code running off its region into the next one is looked up; off the last one it stops.
    m_fetch[0].high = kNops + 3;
    M68kFetchRegion fetch[] = {m_fetch[0], {kNops + 4, 0xFFFFF, intptr_t(m_ram.data())},
                               {0xFFFFFFFF, 0xFFFFFFFF, 0}};
    m68k_context.supervisor.fetch = m68k_context.current.fetch = fetch;
    Start(kNops);
    EXPECT_EQ(Run(12), 12u);
    EXPECT_EQ(m68k_context.pc, kNops + 6);
    fetch[1].low = 0xFFFFFFFF;
    Start(kNops);
    EXPECT_EQ(Run(100, &result), 8u);
    EXPECT_EQ(result, M68K_RUN_OUT_OF_BOUNDS);
    EXPECT_EQ(m68k_context.pc, kNops + 4);
}

TEST_F(CoreTest, ExtensionWordPastTheRegionReadsAllOnesAndEndsTheCall) {
    m_fetch[0].high = kAndiSr + 1;  // ANDI's immediate word lies outside
    Start(kAndiSr);
    uint32_t result;
    EXPECT_EQ(Run(100, &result), 20u);
    EXPECT_EQ(result, M68K_RUN_DONE);
    EXPECT_EQ(m68k_context.sr, 0x2700u);  // ANDed with 0xFFFF
    EXPECT_EQ(m68k_context.pc, kAndiSr + 4);
    EXPECT_EQ(m68k_execute(10), M68K_RUN_OUT_OF_BOUNDS);
    EXPECT_EQ(m68k_fetch_word(kAndiSr), 0x027Cu);
    EXPECT_EQ(m68k_fetch_word(kAndiSr + 2), 0xFFFFFFFFu);
}

TEST_F(CoreTest, InterruptLeadingOutOfEveryRegionEndsTheCall) {
    m68k_interrupt(4, 0x40);
    PokeLong(0x40 * 4, 0x300000);
    Start(kNops, 0x2000);
    uint32_t result;
    EXPECT_EQ(Run(10, &result), 44u);
    EXPECT_EQ(result, M68K_RUN_OUT_OF_BOUNDS);
    EXPECT_EQ(m68k_context.pc, 0x300000u);
}

TEST_F(CoreTest, UpperAddressByteOfThePcIsKept) {
    Start(0x5A000000 | kNops);
    Run(1);
    EXPECT_EQ(m68k_context.pc, 0x5A000000u | (kNops + 2));
}

}  // namespace
