// SCU DSP: programs loaded through the ports and run by the SCU step.
#include <initializer_list>

#include "scu_fixture.h"

namespace {

// A small assembler for the DSP instruction words.
namespace as {
// ALU operation codes 1 to 11, which Alu() places in bits 26 to 29.
enum : uint32_t { AND = 1, OR, XOR, ADD, SUB, AD2, SR, RR, SL, RL, RL8 };
enum : uint32_t { XMOV2 = 2, XMOV3 = 3, XMOV1 = 4 };       // X-bus codes
enum : uint32_t { YCLR = 1, YMOV2 = 2, YMOV3 = 3, YMOV1 = 4 };  // Y-bus codes
// Destination numbers shared by Mov and Mvi. D_PC and D_CT0 are both 12 because that number means
// CT0 for Mov and the program counter for Mvi.
enum : uint32_t { D_RX = 4, D_PL, D_RA0, D_WA0, D_LOP = 10, D_TOP, D_PC = 12, D_CT0 = 12 };

constexpr uint32_t Alu(uint32_t code) { return code << 26; }
// X-bus operand: code in bits 23 to 25, data bank in bits 20 and 21, and bit 22 to advance that
// bank's CT after the access.
constexpr uint32_t X(uint32_t code, uint32_t bank, bool advance = false) {
    return code << 23 | bank << 20 | (advance ? 1u << 22 : 0);
}
// The bank and advance bits overlap those of X, so the X and Y parts of one word use the same
// bank.
constexpr uint32_t Y(uint32_t code, uint32_t bank = 0, bool advance = false) {
    return code << 17 | bank << 20 | (advance ? 1u << 22 : 0);
}
// D1-bus move of an 8-bit immediate: bit 12 selects the move and bits 8 to 11 the destination. The
// immediate is sign-extended, so 0x80 arrives as 0xFFFFFF80.
constexpr uint32_t Mov(uint32_t dest, uint32_t imm) { return 1u << 12 | dest << 8 | (imm & 0xFF); }
// Immediate move: bit 31, destination in bits 26 to 29, and a 24-bit immediate sign-extended from
// bit 23, so 0x800000 becomes 0xFF800000.
constexpr uint32_t Mvi(uint32_t dest, uint32_t imm) {
    return 0x80000000u | dest << 26 | (imm & 0xFFFFFF);
}
// Conditional immediate move: Mvi plus bit 25, condition code in bits 19 to 24, and a 19-bit
// immediate sign-extended from bit 18.
constexpr uint32_t MviIf(uint32_t cond, uint32_t dest, uint32_t imm) {
    return 0x82000000u | dest << 26 | cond << 19 | (imm & 0x7FFFF);
}
// Jump: condition code in bits 19 to 24 and target in the low byte. Code 0 always jumps.
constexpr uint32_t Jmp(uint32_t cond, uint32_t target) { return 0xD0000000u | cond << 19 | target; }
constexpr uint32_t DMA = 0xC0000000u;
constexpr uint32_t BTM = 0xE0000000u;
constexpr uint32_t LPS = 0xE8000000u;
constexpr uint32_t END = 0xF0000000u;
constexpr uint32_t ENDI = 0xF8000000u;
}  // namespace as

using namespace as;

// The four ALU flag bits in the control port. Checks mask with it because the port also holds EX,
// E, T0 and the counter.
constexpr uint32_t kFlagMask = CScu::kDspS | CScu::kDspZ | CScu::kDspC | CScu::kDspV;

class ScuDsp : public ::testing::Test {
protected:
    void SetUp() override { m.Scu().m_bLog = 0; }

    // Loads words through the program port, starting at the given address.
    void Load(std::initializer_list<uint32_t> words, uint32_t at = 0) {
        // LE plus the start address in the low byte. Each word written to 0x84 is stored at the
        // counter and advances it, wrapping inside the 8-bit field.
        m.Write(0x80, CScu::kDspLE | at);
        for (uint32_t w : words) m.Write(0x84, w);
    }
    void LoadData(uint32_t bank, uint32_t word, std::initializer_list<uint32_t> values) {
        // Bank in bits 6 and up, word in bits 0 to 5. Each value written to 0x8C is stored and
        // advances the address, running from word 63 of one bank into word 0 of the next.
        m.Write(0x88, bank << 6 | word);
        for (uint32_t v : values) m.Write(0x8C, v);
    }
    // Starts at the address with the given flags; steps until the program ends. Returns steps.
    int Run(uint32_t at = 0, uint32_t flags = 0, int limit = 2000) {
        // Flag bits written together with EX become the flags the program starts with. The host
        // log is cleared, so Log() holds only this run's lines.
        m.Write(0x80, CScu::kDspEX | flags | at);
        m.host.Clear();
        int steps = 0;
        // Stops once END or ENDI clears EX, or after limit steps, so a looping program still
        // returns. The returned count lets loop tests check how many words ran.
        while ((m.Scu().DSPProgCtrlPort.load() & CScu::kDspEX) && steps < limit) {
            m.Step();
            ++steps;
        }
        return steps;
    }
    uint32_t Ctrl() { return m.Scu().DSPProgCtrlPort.load(); }
    CScu& S() { return m.Scu(); }
    std::vector<std::string> Log() { return m.Lines(); }

    ScuMachine m;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(ScuDsp, ProgramPortTakesEveryWrite) {
    Load({0, 1, 2, 2, 3});  // a first 0 and repeated values count; no step in between
    const uint32_t loaded[5] = {0, 1, 2, 2, 3};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(S().m_programRam[i], loaded[i]);
    // Five words advanced the counter to 5, and LE is still set.
    EXPECT_EQ(Ctrl(), CScu::kDspLE | 5);
    EXPECT_EQ(m.Read(0x84), 3u);  // the port reads the last value written

    // The load address wraps inside its field.
    Load({0xA, 0xB, 0xC}, 0xFE);
    EXPECT_EQ(S().m_programRam[0xFE], 0xAu);
    EXPECT_EQ(S().m_programRam[0xFF], 0xBu);
    EXPECT_EQ(S().m_programRam[0x00], 0xCu);
    EXPECT_EQ(Ctrl(), CScu::kDspLE | 1);

    // Without LE, or while a program runs, the port only stores.
    m.Write(0x80, 0x10);
    m.Write(0x84, 0x77);
    // EX set together with LE still refuses the word and leaves the counter at 0x10.
    m.Write(0x80, CScu::kDspEX | CScu::kDspLE | 0x10);
    m.Write(0x84, 0x78);
    EXPECT_EQ(S().m_programRam[0x10], 0u);
    EXPECT_EQ(Ctrl() & 0xFF, 0x10u);
}

TEST_F(ScuDsp, DataPortTakesEveryWriteAndWalksTheBanks) {
    // Word 63 of bank 0, then words 0 and 1 of bank 1. The address then reads 0x42, which is bank
    // 1, word 2.
    LoadData(0, 0x3F, {5, 5, 0});
    EXPECT_EQ(S().m_dataRam[0][63], 5u);
    EXPECT_EQ(S().m_dataRam[1][0], 5u);
    EXPECT_EQ(S().m_dataRam[1][1], 0u);
    EXPECT_EQ(m.Read(0x88), 0x42u);
    // Example: bank 3 word 63 is address 0xFF. The next value goes to bank 0 word 0, yet the
    // address register counts on to 0x100 and then 0x101, so the register itself does not wrap at
    // two bank bits.
    LoadData(3, 0x3F, {9, 8});
    EXPECT_EQ(S().m_dataRam[3][63], 9u);
    EXPECT_EQ(S().m_dataRam[0][0], 8u);
    EXPECT_EQ(m.Read(0x88), 0x101u);
    EXPECT_EQ(m.Read(0x8C), 8u);

    // Nothing is taken while a program runs.
    Load({END});
    // The program has not been stepped yet, so EX stays set and the data port refuses the write.
    m.Write(0x80, CScu::kDspEX);
    LoadData(2, 0, {0x44});
    EXPECT_EQ(S().m_dataRam[2][0], 0u);
}

// One ALU case: ACL and PL are loaded through MD0 and flagsBefore seeds the port. The remaining
// fields are the expected ACL, ACH, ALU halves and flags.
struct AluCase {
    const char* name;
    uint32_t code;
    uint32_t acl, pl;
    uint32_t flagsBefore;
    uint32_t acl2, ach2;
    uint32_t aluLo, aluHi;  // expected ALU; shifts leave the 0x5A5A values in place
    uint32_t flagsAfter;
};

TEST_F(ScuDsp, AluOperations) {
    // Across these rows, V survives the logic, shift and rotate operations and is cleared by ADD
    // and SUB. ADD 1 + 0xFFFFFFFF sets no flag because the carry goes into ACH and the high ALU
    // word.
    constexpr uint32_t S_ = CScu::kDspS, Z_ = CScu::kDspZ, C_ = CScu::kDspC, V_ = CScu::kDspV;
    constexpr uint32_t K = 0x5A5A;
    // Shifts and rotates change ACL in place and leave ACH and both ALU words at their marked
    // values. In the RL8 rows, C follows input bit 23, the bit that moves to bit 31.
    const AluCase cases[] = {
        {"dsp_and", AND, 0x0FF00FF0, 0xF0F0F0F0, C_ | V_, 0x00F000F0, 0, 0x00F000F0, 0, V_},
        {"dsp_and", AND, 0x0F, 0xF0, S_, 0, 0, 0, 0, Z_},
        {"dsp_or", OR, 1, 0x80000000, Z_ | C_, 0x80000001, 0, 0x80000001, 0, S_},
        {"dsp_xor", XOR, 0x00FF, 0x0F0F, 0, 0x0FF0, 0, 0x0FF0, 0, 0},
        {"dsp_add", ADD, 1, 0xFFFFFFFF, C_ | V_ | Z_, 0, 1, 0, 1, 0},
        {"dsp_add", ADD, 0, 0, S_ | V_, 0, 0, 0, 0, Z_},
        {"dsp_add", ADD, 0x7FFFFFFF, 1, 0, 0x80000000, 0, 0x80000000, 0, S_},
        {"dsp_sub", SUB, 1, 2, C_ | V_, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, S_},
        {"dsp_sub", SUB, 7, 7, 0, 0, 0, 0, 0, Z_},
        {"dsp_sr", SR, 0x80000001, 0, V_, 0xC0000000, 0x1234, K, K, S_ | C_ | V_},
        {"dsp_sr", SR, 0x2, 0, C_ | Z_, 0x1, 0x1234, K, K, 0},
        {"dsp_rr", RR, 0x3, 0, 0, 0x80000001, 0x1234, K, K, S_ | C_},
        {"dsp_sl", SL, 0x80000000, 0, 0, 0, 0x1234, K, K, Z_ | C_},
        {"dsp_sl", SL, 0x40000000, 0, C_, 0x80000000, 0x1234, K, K, S_},
        {"dsp_rl", RL, 0x80000001, 0, 0, 0x3, 0x1234, K, K, C_},
        {"dsp_rl8", RL8, 0x00800000, 0, 0, 0x80000000, 0x1234, K, K, S_ | C_},
        {"dsp_rl8", RL8, 0x12345678, 0, C_, 0x34567812, 0x1234, K, K, 0},
        {"dsp_rl8", RL8, 0x01000000, 0, 0, 0x00000001, 0x1234, K, K, 0},  // bit 24 is no carry
    };
    for (const AluCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ACL " + std::to_string(c.acl));
        LoadData(0, 0, {c.acl, c.pl});
        // CT0 = 0. YMOV3 with advance loads ACL from MD0[0] and moves CT0 to 1, XMOV3 loads PL
        // from MD0[1], and then the ALU word runs.
        Load({Mov(D_CT0, 0), Y(YMOV3, 0, true), X(XMOV3, 0), Alu(c.code), END});
        // ACH and both ALU words get marked values, so each case shows which of them the operation
        // overwrote.
        S().ACH = 0x1234;
        S().ALU[0] = S().ALU[1] = K;
        Run(0, c.flagsBefore);
        EXPECT_EQ(S().ACL, c.acl2);
        EXPECT_EQ(S().ACH, c.ach2);
        EXPECT_EQ(S().ALU[0], c.aluLo);
        EXPECT_EQ(S().ALU[1], c.aluHi);
        EXPECT_EQ(Ctrl() & kFlagMask, c.flagsAfter);
        const Lines lines = Log();
        // One trace line per word, so the ALU line is the fourth.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[3], std::string(c.name) + "\r\n");
    }
}

TEST_F(ScuDsp, A2AddsBothHalvesWithoutCarry) {
    // PH only comes from the multiplier, which no operation computes: set the registers here.
    Load({Alu(AD2), END});
    // Example: ACL 0xFFFFFFFF + PL 1 wraps to 0 without carrying into ACH, and ACH 0xFFFF + PH 1
    // wraps to 0 in 16 bits. Z comes out set, C, V and S are cleared, and ALU[0] is not written.
    S().ACH = 0xFFFF;
    S().PH = 1;
    S().ACL = 0xFFFFFFFF;
    S().PL = 1;
    S().ALU[0] = 0x77;
    Run(0, CScu::kDspC | CScu::kDspV | CScu::kDspS);
    EXPECT_EQ(S().ACH, 0u);
    EXPECT_EQ(S().ACL, 0u);
    EXPECT_EQ(S().ALU[0], 0x77u);
    EXPECT_EQ(Ctrl() & kFlagMask, CScu::kDspZ);

    // PH and PL keep 1 from the first run, and Run() with no flags clears the flags.
    Load({Alu(AD2), END});
    S().ACH = 0x7FFF;
    S().ACL = 0;  // ACL does not count for Z
    Run();
    // 0x7FFF + 1 gives 0x8000 in ACH, which sets S.
    EXPECT_EQ(S().ACH, 0x8000u);
    EXPECT_EQ(S().ACL, 1u);
    EXPECT_EQ(Ctrl() & kFlagMask, CScu::kDspS);
    EXPECT_EQ(Log(), (Lines{"dsp_a2\r\n", "dsp_end\r\n"}));
}

TEST_F(ScuDsp, DataBusOperations) {
    LoadData(1, 5, {0xA, 0xB, 0xC, 0xD});
    // Trace from CT1 = 5: XMOV1 reads MD1[5] and Y reads MD1[6], which leaves CT1 at 7. XMOV3
    // loads PL from MD1[7] despite its advance bit, and YMOV3 reads MD1[7] again and advances CT1
    // to 8.
    Load({Mov(13, 5), X(XMOV1, 1, true) | Y(YMOV1, 1, true), X(XMOV3, 1, true),
          Y(YMOV3, 1, true), END});
    S().ACH = 0x4321;
    Run();
    EXPECT_EQ(S().RX, 0xAu);
    EXPECT_EQ(S().RY, 0xBu);
    EXPECT_EQ(S().PL, 0xCu);   // XMOV3 never advances the pointer
    EXPECT_EQ(S().ACL, 0xCu);  // so YMOV3 reads the same word
    // YMOV3 loads ACL only and leaves ACH alone.
    EXPECT_EQ(S().ACH, 0x4321u);
    EXPECT_EQ(S().CT1, 8u);
    EXPECT_EQ(Log(), (Lines{"MOV S5, [CT1]\r\n", "dsp_xmov1\r\n", "dsp_ymov1\r\n",
                              "dsp_xmov3\r\n", "dsp_ymov3\r\n", "dsp_end\r\n"}));

    // Without bit 22 the pointer stays.
    Load({X(XMOV1, 1) | Y(YMOV1, 1), END});
    Run();
    EXPECT_EQ(S().RX, 0xDu);
    EXPECT_EQ(S().RY, 0xDu);
    EXPECT_EQ(S().CT1, 8u);

    // XMOV2 takes the multiplier into PH and PL; YMOV2 takes the ALU into ACH and ACL.
    S().MULTIPLIER[0] = 0x11112222;
    S().MULTIPLIER[1] = 0xABCD1234;
    S().ALU[0] = 0x55556666;
    S().ALU[1] = 0xFFFF0001;
    Load({X(XMOV2, 0) | Y(YMOV2), Y(YCLR), END});
    // One step only, so YMOV2's result is checked before YCLR runs.
    Run(0, 0, 1);
    // PH takes the low 16 bits of MULTIPLIER[1], and ACH takes the low 16 bits of ALU[1].
    EXPECT_EQ(S().PH, 0x1234u);
    EXPECT_EQ(S().PL, 0x11112222u);
    EXPECT_EQ(S().ACH, 0x0001u);
    EXPECT_EQ(S().ACL, 0x55556666u);
    m.Step();
    EXPECT_EQ(S().ACH, 0u);
    EXPECT_EQ(S().ACL, 0u);
}

TEST_F(ScuDsp, OneWordRunsAluThenXThenYThenMov) {
    // MD2[1] keeps 0x200, and the later LoadData replaces MD2[0] with 3.
    LoadData(2, 0, {0x100, 0x200});
    // ACL 3 and PL 4 before: the ALU sees the old values, then the buses load new ones.
    Load({Mov(14, 0), Y(YMOV3, 2), X(XMOV3, 2), Mov(14, 0),
          Alu(ADD) | X(XMOV1, 2, true) | Y(YMOV3, 2, true) | Mov(D_WA0, 0x12), END});
    LoadData(2, 0, {3});
    S().PL = 0;
    Run(0, 0, 3);  // CT2 = 0; ACL = 3; PL = 3
    m.Write(0x88, 2 << 6);
    m.Write(0x8C, 0x100);  // ignored: the program runs
    S().PL = 4;
    m.host.Clear();
    // Three steps: the repeated Mov resets CT2 to 0, then the combined word runs, then END. The
    // ALU sums old ACL 3 and PL 4 to 7, XMOV1 reads MD2[0] = 3 into RX, and YMOV3 reads MD2[1] =
    // 0x200 into ACL. The two advances leave CT2 at 2.
    m.Step(3);
    EXPECT_EQ(S().ALU[0], 7u);
    EXPECT_EQ(S().RX, 3u);
    EXPECT_EQ(S().ACL, 0x200u);
    EXPECT_EQ(S().WA0, 0x12u);
    EXPECT_EQ(S().CT2, 2u);
    EXPECT_EQ(Log(), (Lines{"MOV S0, [CT2]\r\n", "dsp_add\r\n", "dsp_xmov1\r\n", "dsp_ymov3\r\n",
                              "MOV S12, [WA0]\r\n", "dsp_end\r\n"}));
}

TEST_F(ScuDsp, MovDestinations) {
    const struct {
        uint32_t dest;
        const char* text;
    } cases[] = {{0, "DATA RAM0, CT0++"}, {1, "DATA RAM1, CT1++"}, {2, "DATA RAM2, CT2++"},
                 {3, "DATA RAM3, CT3++"}, {4, "[RX]"},  {5, "[PL]"},  {6, "[RA0]"},
                 {7, "[WA0]"},  {8, "[???]"}, {9, "[???]"}, {10, "[LOP]"}, {11, "[TOP]"},
                 {12, "[CT0]"}, {13, "[CT1]"}, {14, "[CT2]"}, {15, "[CT3]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        CScu& s = S();
        // Resets every target before each case, so only the chosen destination can differ.
        s.CT0 = s.CT1 = s.CT2 = s.CT3 = 2;
        s.RX = s.PL = s.RA0 = s.WA0 = 0;
        s.LOP = 0;
        s.TOP = 0;
        for (auto& bank : s.m_dataRam) bank[2] = 0;
        // 0x80 sign-extends to 0xFFFFFF80 for data RAM, RX, PL, RA0 and WA0. CT keeps 0x80, LOP
        // keeps 0xFF80 and TOP keeps 0x80. Destinations 8 and 9 change nothing.
        Load({Mov(c.dest, 0x80), END});
        Run();
        EXPECT_EQ(Log(), (Lines{std::string("MOV SFFFFFF80, ") + c.text + "\r\n", "dsp_end\r\n"}));
        const uint32_t v = 0xFFFFFF80;
        for (uint32_t b = 0; b < 4; ++b) {
            EXPECT_EQ(s.m_dataRam[b][2], c.dest == b ? v : 0u);
            // A data RAM destination also advances its CT from 2 to 3, while destinations 12 to 15
            // load the CT.
            EXPECT_EQ(s.Ct(b), c.dest == b ? 3u : c.dest == 12 + b ? 0x80u : 2u);
        }
        EXPECT_EQ(s.RX, c.dest == 4 ? v : 0u);
        EXPECT_EQ(s.PL, c.dest == 5 ? v : 0u);
        EXPECT_EQ(s.RA0, c.dest == 6 ? v : 0u);
        EXPECT_EQ(s.WA0, c.dest == 7 ? v : 0u);
        EXPECT_EQ(s.LOP, c.dest == 10 ? 0xFF80u : 0u);
        EXPECT_EQ(s.TOP, c.dest == 11 ? 0x80u : 0u);
    }
    // D1-bus code 3 moves as well, code 2 does not.
    Load({3u << 12 | 4u << 8 | 0x7F, 2u << 12 | 5u << 8 | 0x7F, END});
    S().PL = 0;
    Run();
    EXPECT_EQ(S().RX, 0x7Fu);
    EXPECT_EQ(S().PL, 0u);
    EXPECT_EQ(Log(), (Lines{"MOV S7F, [RX]\r\n", "dsp_end\r\n"}));
}

TEST_F(ScuDsp, ImmediateMoves) {
    Load({Mvi(D_RX, 0x7FFFFF), END});
    Run();
    EXPECT_EQ(S().RX, 0x7FFFFFu);
    // Bit 24 lies between the immediate and the destination field and is ignored. Destination 9
    // prints but changes nothing. Destination 2 writes MD2[CT2] and advances CT2 from 10 to 11.
    // LOP keeps the low 16 bits of the sign-extended 0xFFFF1234.
    Load({Mvi(D_RX, 0x800000) | 1u << 24, Mvi(D_PL, 5) | 1u << 24, Mvi(D_RA0, 6), Mvi(D_WA0, 7),
          Mvi(D_LOP, 0xFF1234), Mvi(9, 1), Mvi(2, 0x42), END});
    S().CT2 = 10;
    Run();
    EXPECT_EQ(S().RX, 0xFF800000u);
    EXPECT_EQ(S().PL, 5u);  // bit 24 plays no part
    EXPECT_EQ(S().RA0, 6u);
    EXPECT_EQ(S().WA0, 7u);
    EXPECT_EQ(S().LOP, 0x1234u);
    EXPECT_EQ(S().m_dataRam[2][10], 0x42u);
    EXPECT_EQ(S().CT2, 11u);
    // Each MVI prints dsp_mvi01 before its move line.
    EXPECT_EQ(Log(),
              (Lines{"dsp_mvi01\r\n", "MVI FF800000, [RX]\r\n", "dsp_mvi01\r\n", "MVI 5, [PL]\r\n",
                     "dsp_mvi01\r\n", "MVI 6, [RA0]\r\n", "dsp_mvi01\r\n", "MVI 7, [WA0]\r\n",
                     "dsp_mvi01\r\n", "MVI FFFF1234, [LOP]\r\n", "dsp_mvi01\r\n", "MVI 1, \r\n",
                     "dsp_mvi01\r\n", "MVI 42, DATA RAM2, CT2++\r\n", "dsp_end\r\n"}));
}

struct ConditionCase {
    uint32_t mviCode, jumpCode;
    const char* mviName;
    const char* jumpName;
    uint32_t holds, fails;  // flags that make the condition hold or fail
};

// The zs and nzs conditions appear twice, so that each of their flags, and the case with no flag,
// is tried.
const ConditionCase kConditions[] = {
    {0x21, 0x61, "dsp_mvi02", "dsp_jmp_z", CScu::kDspZ, CScu::kDspS},
    {0x01, 0x41, "dsp_mvi03", "dsp_jmp_nz", CScu::kDspS, CScu::kDspZ},
    {0x22, 0x62, "dsp_mvi04", "dsp_jmp_s", CScu::kDspS, CScu::kDspZ},
    {0x02, 0x42, "dsp_mvi05", "dsp_jmp_ns", CScu::kDspC, CScu::kDspS},
    {0x24, 0x64, "dsp_mvi06", "dsp_jmp_c", CScu::kDspC, CScu::kDspT0},
    {0x04, 0x44, "dsp_mvi07", "dsp_jmp_nc", CScu::kDspT0, CScu::kDspC},
    {0x28, 0x66, "dsp_mvi08", "dsp_jmp_t0", CScu::kDspT0, CScu::kDspC},
    {0x08, 0x46, "dsp_mvi09", "dsp_jmp_nt0", 0, CScu::kDspT0},
    {0x23, 0x63, "dsp_mvi10", "dsp_jmp_zs", CScu::kDspS, CScu::kDspC},
    {0x23, 0x63, "dsp_mvi10", "dsp_jmp_zs", CScu::kDspZ, 0},
    {0x03, 0x43, "dsp_mvi11", "dsp_jmp_nzs", CScu::kDspC, CScu::kDspZ},
    {0x03, 0x43, "dsp_mvi11", "dsp_jmp_nzs", 0, CScu::kDspS},
};

TEST_F(ScuDsp, ConditionalImmediateMoves) {
    for (const ConditionCase& c : kConditions) {
        SCOPED_TRACE(c.mviName);
        for (bool holds : {true, false}) {
            S().RX = 0;
            // 0x40000 sets bit 18, so the immediate sign-extends to 0xFFFC0123.
            Load({MviIf(c.mviCode, D_RX, 0x40000 | 0x123), END});
            const uint32_t flags = holds ? c.holds : c.fails;
            Run(0, flags);
            EXPECT_EQ(S().RX, holds ? 0xFFFC0123u : 0u);
            EXPECT_EQ(Ctrl() & ~0xFFu, flags);  // the flags stay as they were
            // The condition's name is printed even when the move does not happen.
            Lines expected{std::string(c.mviName) + "\r\n"};
            if (holds) expected.push_back("MVI FFFC0123, [RX]\r\n");
            expected.push_back("dsp_end\r\n");
            EXPECT_EQ(Log(), expected);
        }
    }
    // Codes outside the table do nothing and print nothing.
    Load({MviIf(0x05, D_RX, 1), MviIf(0x30, D_RX, 1), END});
    S().RX = 0;
    Run(0, CScu::kDspZ | CScu::kDspC);
    EXPECT_EQ(S().RX, 0u);
    EXPECT_EQ(Log(), Lines{"dsp_end\r\n"});
}

TEST_F(ScuDsp, Jumps) {
    std::vector<ConditionCase> cases(std::begin(kConditions), std::end(kConditions));
    // Code 0 is the unconditional jump. Its fails value 0xFFFFFFFF means there is no failing case,
    // so that pass is skipped.
    cases.push_back({0, 0x00, "", "dsp_jmp_im", CScu::kDspZ, 0xFFFFFFFF});
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.jumpName);
        for (bool holds : {true, false}) {
            if (!holds && c.fails == 0xFFFFFFFF) continue;
            // A taken jump reaches END at 0xC0, and a failed one falls through to ENDI at word 1.
            Load({Jmp(c.jumpCode, 0xC0), ENDI});
            Load({END}, 0xC0);
            const uint32_t flags = holds ? c.holds : c.fails;
            Run(0, flags);
            // Example: a taken jump ends with the counter at 0xC1, just past END. A failed jump
            // sets E and stops at 2. EX is cleared either way and the flags stay.
            EXPECT_EQ(Ctrl(), holds ? flags | 0xC1 : flags | CScu::kDspE | 2);
            EXPECT_EQ(Log(), (Lines{std::string(c.jumpName) + "\r\n",
                                      holds ? "dsp_end\r\n" : "dsp_endi\r\n"}));
        }
    }
    // The T0 jumps do not answer to 0x68 and 0x48; other codes do nothing.
    Load({Jmp(0x68, 0x40), Jmp(0x48, 0x40), Jmp(0x01, 0x40), END});
    Run(0, CScu::kDspT0);
    EXPECT_EQ(Log(), Lines{"dsp_end\r\n"});
}

TEST_F(ScuDsp, CounterStaysInItsField) {
    // A jump reaches all 256 words and keeps the bits above the counter.
    Load({Jmp(0, 0xFF)}, 0x01);
    Load({Mov(D_RX, 1)}, 0xFF);
    Load({END}, 0x00);
    // T0 is set to show that the jump and the wrap leave the bits above the counter alone.
    m.Write(0x80, CScu::kDspEX | CScu::kDspT0 | 0x01);
    m.host.Clear();
    m.Step();
    EXPECT_EQ(Ctrl(), CScu::kDspEX | CScu::kDspT0 | 0xFF);
    m.Step();  // 0xFF runs; the counter wraps to 0 without a carry
    EXPECT_EQ(Ctrl(), CScu::kDspEX | CScu::kDspT0 | 0x00);
    m.Step();  // END at 0
    EXPECT_EQ(Ctrl(), CScu::kDspT0 | 0x01);
    EXPECT_EQ(S().RX, 1u);
}

TEST_F(ScuDsp, ImmediateMoveToPcSavesTop) {
    Load({Mvi(D_RX, 1), Mvi(D_RX, 2), Mvi(D_RX, 3), Mvi(D_RX, 4), Mvi(D_RX, 5),
          Mvi(D_PC, 0xFFFFF0), ENDI});
    Load({Mov(D_PL, 9), END}, 0xF0);
    // Starting at word 4, only the last RX move and the PC move run before the jump.
    Run(4);
    // The PC move sits at word 5. TOP takes 5 while the counter takes the immediate's low byte,
    // 0xF0, where Mov and END leave it at 0xF2.
    EXPECT_EQ(S().TOP, 5u);
    EXPECT_EQ(S().PL, 9u);
    EXPECT_EQ(Ctrl(), 0xF2u);  // no bit above the counter was touched
    const Lines lines = Log();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "dsp_mvi01\r\n");
    EXPECT_EQ(lines[3], "MVI FFFFFFF0, [PC]->[TOP],[PC]\r\n");
}

TEST_F(ScuDsp, LpsRepeatsItself) {
    Load({Mov(D_LOP, 3), LPS, Mov(D_RX, 0x11), END});
    const int steps = Run();
    // One Mov, then LPS runs LOP + 1 = 4 times while LOP counts down to 0, then the second Mov and
    // END: 7 steps.
    EXPECT_EQ(steps, 1 + 4 + 1 + 1);
    EXPECT_EQ(S().LOP, 0u);
    EXPECT_EQ(S().RX, 0x11u);
    EXPECT_EQ(m.host.CountContaining("dsp_lps"), 4u);
}

TEST_F(ScuDsp, BtmLoopCountsDownAndEnds) {
    // TOP = 3; body: store 7 into MD0[CT0++]; loop while LOP was not 0.
    Load({Mov(D_LOP, 2), Mov(D_TOP, 3), Mov(D_CT0, 0), Mvi(0, 7), BTM, END});
    // BTM jumps back to word 3 while LOP is 2 and then 1, counting it down, and falls through at
    // 0. The body therefore writes MD0[0] to MD0[2] and leaves CT0 at 3. The count is 3 setup
    // words, three Mvi and BTM pairs, and END, 10 in all.
    const int steps = Run(0, 0, 100);
    EXPECT_LT(steps, 100);
    EXPECT_EQ(S().LOP, 0u);
    EXPECT_EQ(S().CT0, 3u);
    EXPECT_EQ(S().m_dataRam[0][2], 7u);
    EXPECT_EQ(S().m_dataRam[0][3], 0u);
    EXPECT_EQ(m.host.CountContaining("dsp_btm"), 3u);
    EXPECT_EQ(steps, 3 + 3 * 2 + 1);
}

TEST_F(ScuDsp, PointersStayInsideTheirBank) {
    LoadData(1, 0, {0x1111});
    LoadData(0, 1, {0x2222});
    // CT0 = 0x7F: Mvi writes MD0[63], Mov writes MD0[0], and XMOV1 reads MD0[1], leaving CT0 at
    // 0x82. MD1[0] keeping 0x1111 shows no spill into bank 1. CT3 = 0xFF writes MD3[63] and wraps
    // to 0. CT1 = 200 reads MD1[8].
    Load({Mov(D_CT0, 0x7F), Mvi(0, 0x55), Mov(0, 0x66), X(XMOV1, 0, true), Mov(15, 0xFF),
          Mvi(3, 0x77), Mvi(3, 0x88), Mov(13, 200), Y(YMOV1, 1, true), END});
    Run();
    EXPECT_EQ(S().m_dataRam[0][63], 0x55u);
    EXPECT_EQ(S().m_dataRam[0][0], 0x66u);
    EXPECT_EQ(S().RX, 0x2222u);  // MD0[0x81 & 63]
    EXPECT_EQ(S().m_dataRam[1][0], 0x1111u);
    EXPECT_EQ(S().m_dataRam[3][63], 0x77u);
    EXPECT_EQ(S().m_dataRam[3][0], 0x88u);  // CT3 wrapped from 0xFF to 0
    EXPECT_EQ(S().RY, 0u);                   // MD1[200 & 63]
    EXPECT_EQ(S().CT0, 0x82u);
    EXPECT_EQ(S().CT1, 201u);
}

TEST_F(ScuDsp, EndsAndDmaCall) {
    // The mask is all clear, so a DSP-end request would show as pending after the next step.
    m.Write(0xA0, 0);
    S().m_bLog = 1;
    // RA0 is set so the test can show that DMA leaves it unchanged.
    S().RA0 = 0x1234;
    Load({DMA, ENDI});
    Run();
    // ENDI sets E, clears EX and leaves the counter at 2.
    EXPECT_EQ(Ctrl(), CScu::kDspE | 2);
    EXPECT_EQ(S().RA0, 0x1234u);
    m.Step();
    EXPECT_EQ(S().InterruptSatus.load(), 0u);
    EXPECT_EQ(Log(), (Lines{"dma call\r\n", "dsp_endi\r\n"}));  // no DSP-End request
    // The ports load again after the end.
    m.Write(0x80, CScu::kDspLE | 0x20);
    m.Write(0x84, 0x99);
    EXPECT_EQ(S().m_programRam[0x20], 0x99u);

    // A guest write without EX stops a running program.
    Load({Mov(D_RX, 1), Mov(D_RX, 2), Mov(D_RX, 3), END});
    m.Write(0x80, CScu::kDspEX);
    m.Step();
    m.Write(0x80, 0);
    m.Step(3);
    // Only the first Mov ran, so RX stays 1 through the next three steps.
    EXPECT_EQ(S().RX, 1u);
}

TEST_F(ScuDsp, WordsThatSelectNothingPrintNothing) {
    S().ACL = 0x10;
    S().RX = 0x20;
    // Besides the other words, X codes 1, 5 and 6, Y codes 5 and 7, D1 code 2, and ALU codes 12
    // and 15 appear here. None of them prints or changes ACL, RX or the flags.
    Load({0x00000000, 0x40000000, 0x7C000000, 1u << 23, 5u << 23, 5u << 17, 7u << 17,
          6u << 23, 2u << 12 | 0x45, Alu(12), Alu(15), END});
    Run();
    EXPECT_EQ(Log(), Lines{"dsp_end\r\n"});
    EXPECT_EQ(S().ACL, 0x10u);
    EXPECT_EQ(S().RX, 0x20u);
    EXPECT_EQ(Ctrl() & kFlagMask, 0u);
}

TEST_F(ScuDsp, TraceLinesIgnoreTheMessageSwitch) {
    S().m_bLog = 0;
    Load({Alu(OR), END});
    Run();
    EXPECT_EQ(Log(), (Lines{"dsp_or\r\n", "dsp_end\r\n"}));
}

// Each DSP instruction takes three machine loop iterations: 9 iterations run the first three Movs,
// and 6 more run the fourth Mov and END.
TEST_F(ScuDsp, RunsOneInstructionPerThirdLoopIteration) {
    Load({Mov(D_RX, 1), Mov(D_RX, 2), Mov(D_RX, 3), Mov(D_RX, 4), END});
    m.Write(0x80, CScu::kDspEX);
    m.machine->RunIterations(3 * 3);
    EXPECT_EQ(S().RX, 3u);
    m.machine->RunIterations(3 * 2);
    EXPECT_EQ(S().RX, 4u);
    EXPECT_EQ(Ctrl() & CScu::kDspEX, 0u);
}
