/*
 * Runs assembled guest programs and single opcodes on the master SH-2 of a powered-on machine and
 * checks the values they leave. Most tests load a program, step it with RunToSleep until SLEEP or
 * an invalid opcode, and then read back the words the program stored. Result(i) is the i-th long
 * in the results area, so each test's expected arrays must follow the order in which its program
 * stores them. Other tests step one instruction at a time to look at exceptions and delay slots,
 * or call the reset functions and the machine loop directly. Sh2OpTest writes one opcode at a
 * fixed Work RAM-H address and executes it alone.
 */
#include <gtest/gtest.h>

#include "sh2_fixture.h"

namespace {

// One case of the flags program: the register value it stored, then the T bit it stored as a
// separate long (0 or 1).
struct Expect {
    const char* what;
    uint32_t value;
    uint32_t t;
};

// In the order of the cases in guest/flags.s.
const Expect kFlagCases[] = {
    {"ADDC carry from Rn+Rm", 0x00000000, 1},
    {"ADDC carry from +T", 0x00000000, 1},
    {"ADDC no carry", 0x00000004, 0},
    {"SUBC borrow", 0xFFFFFFFF, 1},
    {"SUBC borrow from -T", 0xFFFFFFFF, 1},
    {"SUBC no borrow", 0x00000002, 0},
    {"ADDV overflow", 0x80000000, 1},
    {"ADDV no overflow clears T", 0x00000002, 0},
    {"ADDV negative overflow", 0x00000000, 1},
    {"SUBV overflow", 0x7FFFFFFF, 1},
    {"SUBV no overflow", 0x00000002, 0},
    {"SUBV positive overflow", 0x80000000, 1},
    {"NEGC of 0", 0x00000000, 0},
    {"NEGC of 1", 0xFFFFFFFF, 1},
    {"NEGC of 0 with T", 0xFFFFFFFF, 1},
    {"CMP/STR one equal byte", 0xAB34CDEF, 1},
    {"CMP/STR no equal byte", 0x21436587, 0},
    {"CMP/GE signed", 0xFFFFFFFF, 0},
    {"CMP/HS unsigned", 0xFFFFFFFF, 1},
    {"CMP/GT signed", 0xFFFFFFFF, 1},
    {"CMP/HI unsigned", 0x00000001, 0},
    {"TST", 0x00000FFF, 1},
    {"SWAP.B", 0x12347856, 0},
    {"SWAP.W", 0x56781234, 0},
    {"XTRCT", 0x56789ABC, 0},
    {"EXTS.B", 0xFFFFFF87, 0},
    {"EXTS.W", 0xFFFF8000, 0},
    {"EXTU.B", 0x00000087, 0},
    {"NEG", 0xFFFFFFFF, 0},
    {"NOT", 0xF0F0F0F0, 0},
    {"SHLL", 0x00000002, 1},
    {"SHAL", 0x80000000, 0},
    {"SHAR", 0xC0000000, 1},
    {"SHLR", 0x40000000, 1},
    {"ROTL", 0x00000003, 1},
    {"ROTR", 0x00000001, 0},
    {"ROTCL", 0x00000000, 1},
    {"ROTCR", 0x80000001, 0},
    {"SHLL2 keeps T", 0x00000004, 1},
    {"SHLR16", 0x00001234, 0},
    {"SHLL8", 0x34567800, 0},
    {"DT to zero", 0x00000000, 1},
    {"DT not zero", 0x00000001, 0},
    {"CMP/PL of 0", 0x00000000, 0},
    {"CMP/PZ of 0", 0x00000000, 1},
};

TEST_F(Sh2Test, ArithmeticShiftAndCompareFlags) {
    rig.Load(SH2_GUEST_FLAGS);
    rig.RunToSleep();
    // RunToSleep also returns on an invalid opcode or at its step limit, and then the results
    // would be unwritten, so nothing is compared unless the guest reached SLEEP.
    ASSERT_EQ(cpu.m_bSleeping, 1u);
    // Each case takes two result longs, value then T, so case k sits at longs 2k and 2k+1. The 45
    // cases fill longs 0 to 89, and the products follow from long 90.
    int i = 0;
    for (const Expect& e : kFlagCases) {
        EXPECT_EQ(rig.Result(i), e.value) << e.what;
        EXPECT_EQ(rig.Result(i + 1), e.t) << e.what << " (T)";
        i += 2;
    }
    // -2 and 3: DMULS.L, DMULU.L, MULS.W, MULU.W, MUL.L
    const uint32_t products[] = {0xFFFFFFFF, 0xFFFFFFFA, 0x00000002, 0xFFFFFFFA,
                                 0xFFFFFFFA, 0x0002FFFA, 0xFFFFFFFA};
    // Seven longs for five instructions, because the two 64-bit products each take MACH then MACL.
    // For example, DMULS.L gives -6 as 0xFFFFFFFF:0xFFFFFFFA, while DMULU.L of 0xFFFFFFFE by 3
    // gives 0x2FFFFFFFA, stored as 0x00000002:0xFFFFFFFA.
    for (uint32_t p : products) EXPECT_EQ(rig.Result(i++), p);
}

TEST_F(Sh2Test, Div1StepsPerformRealDivisions) {
    rig.Load(SH2_GUEST_DIV);
    rig.RunToSleep();
    ASSERT_EQ(cpu.m_bSleeping, 1u);
    // Expected quotients come from host division cut to 32 bits, so the guest's DIV1 sequence must
    // give the low long of the 64/32 quotient; for example, 0x100000000 / 3 = 0x55555555.
    const uint64_t dividends[] = {100, 0x100000000ull, 0xFFFFFFFFull, 0x123456779ABCDEF0ull};
    const uint32_t divisors[] = {7, 3, 1, 0x12345678};
    int i = 0;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(rig.Result(i++), uint32_t(dividends[k] / divisors[k])) << "unsigned case " << k;
    }
    // C++ division truncates toward zero, so -7 / 3 is -2 and 100 / -7 is -14, and the guest's
    // signed sequence must round the same way.
    const int32_t sdividends[] = {-7, 100, -100, 0x7FFFFFFF, 6};
    const int32_t sdivisors[] = {3, -7, -7, 2, 3};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(int32_t(rig.Result(i++)), sdividends[k] / sdivisors[k]) << "signed case " << k;
    }
    // DIV0S: Q from the dividend's sign, M from the divisor's, T = Q xor M.
    const uint32_t div0s[] = {0x000, 0x101, 0x201, 0x300};
    // The four longs cover the four sign pairs. Bit 0 (T) is set only when exactly one of bits 8
    // and 9 (the SR positions of Q and M) is set.
    for (uint32_t f : div0s) EXPECT_EQ(rig.Result(i++), f);
}

TEST_F(Sh2Test, MultiplyAndAccumulate) {
    rig.Load(SH2_GUEST_MAC);
    rig.RunToSleep();
    ASSERT_EQ(cpu.m_bSleeping, 1u);
    // S = 0: 0x10000 * 0x10000 + 0x10000 * -1
    EXPECT_EQ(rig.Result(0), 0x00000000u);
    // Long 0 is MACH and long 1 is MACL: 2^32 - 2^16 = 0x00000000:0xFFFF0000.
    EXPECT_EQ(rig.Result(1), 0xFFFF0000u);
    EXPECT_EQ(rig.Result(3) - rig.Result(2), 4u);  // both pointers advanced by 8
    // S = 1, saturation at the 48-bit limits
    EXPECT_EQ(rig.Result(4), 0x00007FFFu);
    EXPECT_EQ(rig.Result(5), 0xFFFFFFFFu);
    // Saturating at the lower limit leaves MACH at 0x00008000, with nothing above bit 15. An
    // in-range -2^47 at longs 10 and 11 is sign-extended to 0xFFFF8000 instead.
    EXPECT_EQ(rig.Result(6), 0x00008000u);
    EXPECT_EQ(rig.Result(7), 0x00000000u);
    // S = 1 in range: 3 * -2
    EXPECT_EQ(rig.Result(8), 0xFFFFFFFFu);
    EXPECT_EQ(rig.Result(9), 0xFFFFFFFAu);
    // S = 1 at the lower limit: -2^47 stays, a little below saturates
    EXPECT_EQ(rig.Result(10), 0xFFFF8000u);
    EXPECT_EQ(rig.Result(11), 0x00000000u);
    EXPECT_EQ(rig.Result(12), 0x00008000u);
    EXPECT_EQ(rig.Result(13), 0x00000000u);
    // MAC.W with S = 1 saturates MACL only
    EXPECT_EQ(rig.Result(14), 0x00001234u);
    EXPECT_EQ(rig.Result(15), 0x7FFFFFFFu);
    // MAC.W with S = 0: 0x7FFF * -2 sign-extended into MACH
    EXPECT_EQ(rig.Result(17), 0xFFFFFFFFu);
    EXPECT_EQ(rig.Result(18), 0xFFFF0002u);
}

TEST_F(Sh2Test, LoadsAndStoresWithDisplacements) {
    rig.Load(SH2_GUEST_TRANSFER);
    rig.RunToSleep();
    ASSERT_EQ(cpu.m_bSleeping, 1u);
    // Byte and word loads sign-extend, so 0x81 reads as 0xFFFFFF81 and 0x8002 as 0xFFFF8002.
    const uint32_t loads[] = {0xFFFFFF81, 0xFFFF8002, 0x80021234, 0x00000042,
                              0x00001234, 0xDEADBEEF, 0xFFFF9000, 0x0000007F};
    int i = 0;
    for (uint32_t v : loads) EXPECT_EQ(rig.Result(i++), v) << "load " << i;
    const uint32_t data = rig.Result(i++) - 1;  // R6 after the post-increment
    // Taking away the one byte that the post-increment added must leave a long-aligned address.
    EXPECT_EQ(data % 4, 0u);
    const uint32_t stored[] = {0x00D4C3D4, 0xA1B2C3D4, 0xD400C3D4, 0xA1B2C3D4};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(rig.Read32(0x06010800 + 4 * k), stored[k]) << k;
    EXPECT_EQ(rig.Result(i++), 0x06010800u);  // VBR popped from the GBR push
    EXPECT_EQ(rig.Result(i++), 0x11111111u);  // MACL popped from the PR push
    EXPECT_EQ(rig.Result(i++), 0x06003000u);  // R15 back where it started
    EXPECT_EQ(rig.Result(i++), 1u);           // MOVT
    EXPECT_EQ(rig.Result(i++), 0u);           // CLRMAC
}

TEST_F(Sh2Test, TrapaPushesSrAndReturnAddressAndRteRestores) {
    rig.Load(SH2_GUEST_TRAPA);
    // Run up to the TRAPA, then execute it alone.
    int guard = 0;
    while (bus_read(rig.Bus(), cpu.PC, ACCESS_WORD) != 0xC320 && guard++ < 100) rig.Step();
    // The search loop stops at the TRAPA #0x20 opcode word 0xC320, or after 100 steps. PC is taken
    // before TRAPA runs so that the stacked return address can be compared with it.
    const uint32_t trapAt = cpu.PC;
    ASSERT_EQ(cpu.R[15], 0x06003000u);
    ASSERT_EQ(cpu.SR, 0x21u);
    rig.Step();
    // Two longs are pushed: SR at the higher address, then the return PC below it, so R15 drops by
    // 8.
    EXPECT_EQ(cpu.R[15], 0x06003000u - 8);
    EXPECT_EQ(rig.Read32(0x06003000 - 4), 0x21u);         // SR
    EXPECT_EQ(rig.Read32(0x06003000 - 8), trapAt + 2);    // the instruction after TRAPA
    // The handler comes from the vector table entry VBR + 4 * 0x20, read at 0x06005000, for the
    // immediate 0x20.
    EXPECT_EQ(cpu.PC, rig.Read32(0x06005000 + 0x20 * 4));  // the handler, not delayed
    EXPECT_EQ(cpu.SR, 0x21u);                              // SR unchanged by the trap
    // The rest of the run goes through the handler and its RTE, which pops both longs, so R15 is
    // back at 0x06003000.
    rig.RunToSleep();
    EXPECT_EQ(cpu.R[1], 1u);
    EXPECT_EQ(cpu.R[2], 0x21u);
    EXPECT_EQ(cpu.R[7], 7u);
    EXPECT_EQ(cpu.R[15], 0x06003000u);
}

TEST_F(Sh2Test, TrapaInADelaySlotIsASlotIllegalInstruction) {
    rig.Load(SH2_GUEST_TRAPA);
    rig.RunToSleep();  // the first program sets VBR
    // Clearing the sleep flag and moving PC lets the same rig run the second program with the VBR
    // and stack that the first one left.
    cpu.m_bSleeping = 0;
    cpu.PC = kCodeBase + 0x100;
    // SR is set to 0x21 so that the SR pushed by the slot exception can be checked against that
    // value.
    cpu.SR = 0x21;
    rig.RunToSleep();
    uint32_t branchAt = kCodeBase + 0x100;
    while (bus_read(rig.Bus(), branchAt, ACCESS_WORD) != 0xC320) branchAt += 2;
    branchAt -= 2;                                  // the BRA whose slot holds the TRAPA
    EXPECT_EQ(cpu.R[6], 6u);                        // vector 6's handler ran
    EXPECT_EQ(cpu.R[1] | cpu.R[5] | cpu.R[9], 0u);  // neither TRAPA's handler nor the branch
    EXPECT_EQ(cpu.R[15], 0x06003000u - 8);
    EXPECT_EQ(rig.Read32(0x06003000 - 4), 0x21u);     // SR
    // For the slot exception, the stacked return address is the branch itself, two bytes before
    // the slot, not the slot or the instruction after it.
    EXPECT_EQ(rig.Read32(0x06003000 - 8), branchAt);  // the branch's address
    // No delay slot is left pending after the exception and the handler's run.
    EXPECT_EQ(cpu.m_nDelaySlot, 0);
}

TEST_F(Sh2Test, InvalidOpcodeDumpsRegistersAndStops) {
    rig.Load(SH2_GUEST_INVALID);
    rig.RunToSleep();
    // An invalid opcode sets m_bStopped rather than m_bSleeping and leaves PC on the bad word.
    ASSERT_EQ(cpu.m_bStopped, 1u);
    const uint32_t at = cpu.PC;
    EXPECT_EQ(bus_read(rig.Bus(), at, ACCESS_WORD), 0xFFFFu);
    EXPECT_TRUE(rig.Host().HasLine("Invalid opcode (FFFF)!\n"));
    // The dump lines end in CR LF while the opcode line ends in LF alone, and HasLine matches each
    // one exactly.
    EXPECT_TRUE(
        rig.Host().HasLine("R00..: 01234567 R01..: 89ABCDEF R02..: 11223344 R03..: 00000013\r\n"));
    EXPECT_TRUE(
        rig.Host().HasLine("R12..: 0000000C R13..: 00000000 R14..: 00000000 R15..: 06003000\r\n"));
    EXPECT_TRUE(
        rig.Host().HasLine("MACH.: 11223344 MACL.: 00000000 GBR..: 01234567 VBR..: 00000000\r\n"));
    char last[128];
    // The PC line is built at run time because the stop address depends on the program. FLAG
    // prints M, Q, S and T in capitals when set: SR 0x13 has T (bit 0) and S (bit 1) but neither Q
    // nor M, which gives mqST.
    std::snprintf(last, sizeof last,
                  "PC...: %08X PR...: 00000000 SR...: 00000013 FLAG.: mqST\r\n", at);
    EXPECT_TRUE(rig.Host().HasLine(last));
    // A stopped processor stepped again repeats the opcode and its dump; PC stays.
    rig.Host().Clear();
    rig.Step();
    EXPECT_EQ(cpu.PC, at);
    EXPECT_EQ(rig.Host().CountContaining("Invalid opcode (FFFF)!"), 1u);
    // One more step of the stopped processor gives exactly seven lines, only one of them the
    // opcode message.
    EXPECT_EQ(rig.Host().Lines().size(), 7u);
}

TEST_F(Sh2Test, MachineLoopEndsWhenTheMasterMeetsAnInvalidOpcode) {
    // Work RAM-H is zero: opcode 0000 has no form.
    cpu.PC = 0x06008000;
    // The loop returns kLoopCpuHalted, and the master's PC is left on the word it could not
    // decode.
    EXPECT_EQ(rig.Machine().RunIterations(10), CSaturn::kLoopCpuHalted);
    EXPECT_EQ(cpu.PC, 0x06008000u);
    EXPECT_TRUE(rig.Host().HasLine("Invalid opcode (0000)!\n"));
}

TEST_F(Sh2Test, PowerOnResetTakesTheBiosVectors) {
    // The fixture's BIOS image holds only two longs, 0x06004000 and 0x06002000, and reset loads
    // them into PC and R15.
    EXPECT_EQ(cpu.PC, kCodeBase);
    EXPECT_EQ(cpu.R[15], kBiosStack);
    EXPECT_EQ(cpu.SR, 0xF0u);
    EXPECT_EQ(cpu.VBR, 0u);
    EXPECT_EQ(cpu.m_nOnChipTick, 5);
    // After PowerOn the reset message appears exactly twice.
    EXPECT_EQ(rig.Host().CountContaining("SH2 Processor reset.\r\n"), 2u);
}

TEST(Sh2Reset, SlaveResetVectorsByVariant) {
    for (Variant v : {Variant::V06, Variant::V03}) {
        Sh2Rig rig(v);
        // The slave's VBR, and so the address of its start PC, depends on the variant. Writing the
        // start PC there checks that the reset reads it from that address.
        const uint32_t vbr = v == Variant::V06 ? 0x06000300 : 0x06000400;
        rig.Write32(vbr, 0x06007000);
        CSh2& s = rig.Slave();
        s.R[3] = 5;
        s.m_nOnChipTick = 1;
        // R3, the tick counter and the stopped flag are set beforehand so the reset's effect on
        // each shows: R3 and m_bStopped are cleared, and the tick counter is kept.
        s.m_bStopped = 1;
        sh2_slave_reset(s);
        EXPECT_EQ(s.VBR, vbr);
        EXPECT_EQ(s.PC, 0x06007000u);
        EXPECT_EQ(s.R[15], v == Variant::V06 ? 0x06001000u : 0x06000800u);
        EXPECT_EQ(s.R[3], 0u);
        EXPECT_EQ(s.SR, 0xF0u);
        EXPECT_EQ(s.m_bStopped, 0u);
        EXPECT_EQ(s.m_nOnChipTick, 1);
    }
}

// Single instructions written as opcodes into Work RAM-H, for register and memory corners.
class Sh2OpTest : public Sh2Test {
protected:
    // Each call overwrites the same word and sets PC again, so after a plain instruction PC reads
    // 0x06008002.
    void Exec(uint16_t opcode) {
        bus_write(rig.Bus(), 0x06008000, opcode, ACCESS_WORD);
        cpu.PC = 0x06008000;
        rig.Step();
    }
};

TEST_F(Sh2OpTest, PostIncrementAndPreDecrementWithTheSameRegister) {
    rig.Write32(0x06009000, 0xCAFEBABE);
    cpu.R[3] = 0x06009000;
    // When Rn is also the address register, the loaded value wins over the +4, so R3 ends as the
    // data, not 0x06009004.
    Exec(0x6336);  // MOV.L @R3+,R3
    EXPECT_EQ(cpu.R[3], 0xCAFEBABEu);
    cpu.R[4] = 0x06009010;
    // R4 is stored with its value from before the decrement, 0x06009010, at the decremented
    // address.
    Exec(0x2446);  // MOV.L R4,@-R4
    EXPECT_EQ(cpu.R[4], 0x0600900Cu);
    EXPECT_EQ(rig.Read32(0x0600900C), 0x06009010u);
    bus_write(rig.Bus(), 0x06009020, 0x87, ACCESS_BYTE);
    cpu.R[0] = 0x20;
    cpu.R[5] = 0x06009000;
    // R0 + R5 = 0x06009020, and the byte 0x87 there sign-extends to 0xFFFFFF87.
    Exec(0x065C);  // MOV.B @(R0,R5),R6
    EXPECT_EQ(cpu.R[6], 0xFFFFFF87u);
}

TEST_F(Sh2OpTest, TasAndSrLoads) {
    cpu.R[2] = 0x06009000;
    bus_write(rig.Bus(), 0x06009000, 0x00, ACCESS_BYTE);
    Exec(0x421B);  // TAS.B @R2
    // TAS sets T only for a zero byte and ORs 0x80 into it: 0x00 becomes 0x80 with T = 1, while
    // 0x81 stays 0x81 with T = 0.
    EXPECT_EQ(cpu.SR & 1, 1u);
    EXPECT_EQ(bus_read(rig.Bus(), 0x06009000, ACCESS_BYTE), 0x80u);
    bus_write(rig.Bus(), 0x06009000, 0x81, ACCESS_BYTE);
    Exec(0x421B);
    EXPECT_EQ(cpu.SR & 1, 0u);
    EXPECT_EQ(bus_read(rig.Bus(), 0x06009000, ACCESS_BYTE), 0x81u);
    cpu.R[1] = 0xFFFFFFFF;
    Exec(0x410E);  // LDC R1,SR
    // Loading all ones keeps only the SR bits 0x3F3: M, Q, I3 to I0, S and T.
    EXPECT_EQ(cpu.SR, 0x3F3u);
    // Right after the load m_nIntHoldOff is 2, and PC has moved on by one instruction.
    EXPECT_EQ(cpu.m_nIntHoldOff, 2);
    EXPECT_EQ(cpu.PC, 0x06008002u);
}

TEST_F(Sh2OpTest, SleepStaysOnItselfAndEndsTheLoop) {
    // Opcode 0x001B (SLEEP) sets m_bSleeping without advancing PC, and the machine loop then
    // returns kLoopCpuHalted.
    Exec(0x001B);
    EXPECT_EQ(cpu.m_bSleeping, 1u);
    EXPECT_EQ(cpu.PC, 0x06008000u);
    EXPECT_EQ(rig.Machine().RunIterations(5), CSaturn::kLoopCpuHalted);
}

TEST_F(Sh2OpTest, GbrByteOperations) {
    cpu.GBR = 0x06009000;
    cpu.R[0] = 4;
    bus_write(rig.Bus(), 0x06009004, 0xF0, ACCESS_BYTE);
    // The byte at GBR + R0 goes through these steps: 0xF0 AND 0x3C = 0x30, then OR 1 gives 0x31,
    // then XOR 0x10 gives 0x21.
    Exec(0xCD3C);  // AND.B #0x3C,@(R0,GBR)
    EXPECT_EQ(bus_read(rig.Bus(), 0x06009004, ACCESS_BYTE), 0x30u);
    Exec(0xCF01);  // OR.B #1
    Exec(0xCE10);  // XOR.B #0x10
    EXPECT_EQ(bus_read(rig.Bus(), 0x06009004, ACCESS_BYTE), 0x21u);
    // 0x21 AND 2 is zero, so T is set; R0 only indexes and stays 4.
    Exec(0xCC02);  // TST.B #2
    EXPECT_EQ(cpu.SR & 1, 1u);
    EXPECT_EQ(cpu.R[0], 4u);
}

}  // namespace
