#include <gtest/gtest.h>

#include <vector>

#include "sh2_fixture.h"

namespace {

class Sh2BranchTest : public Sh2Test {
protected:
    void SetUp() override { rig.Load(SH2_GUEST_BRANCH); }

    // Steps once per entry and checks PC (as an offset into the program) after each step.
    void ExpectTrace(uint32_t start, const std::vector<uint32_t>& pcs) {
        cpu.PC = kCodeBase + start;
        for (size_t i = 0; i < pcs.size(); ++i) {
            rig.Step();
            ASSERT_EQ(cpu.PC - kCodeBase, pcs[i]) << "after step " << i + 1;
        }
    }
};

TEST_F(Sh2BranchTest, BranchInDelaySlotReplacesTheTargetAndBsrReturns) {
    ExpectTrace(0x00, {0x02, 0x04, 0x60, 0x62, 0x64, 0x80, 0x82, 0x66, 0x66});
    EXPECT_EQ(cpu.R[1], 1u);  // the instruction after the delay slot ran
    EXPECT_EQ(cpu.R[2], 0u);
    EXPECT_EQ(cpu.R[3], 0u);  // the first target was lost
    EXPECT_EQ(cpu.R[5], 6u);  // BSR's and RTS's delay slots both ran
    EXPECT_EQ(cpu.PR, kCodeBase + 0x66);
    EXPECT_EQ(cpu.m_bSleeping, 1u);
}

TEST_F(Sh2BranchTest, ConditionalBranches) {
    ExpectTrace(0x100, {0x102, 0x104, 0x106, 0x110, 0x112, 0x114, 0x118});
    EXPECT_EQ(cpu.R[2], 2u);
    EXPECT_EQ(cpu.R[9], 0u);
    EXPECT_EQ(cpu.m_nDelaySlot, 0);
}

TEST_F(Sh2BranchTest, RegisterBranchesAndPcRelativeOperandInDelaySlot) {
    cpu.PC = kCodeBase + 0x120;
    rig.Step(3);
    EXPECT_EQ(cpu.PC, kCodeBase + 0x136);  // BRAF: PC + 4 + R0
    rig.Step();
    EXPECT_EQ(cpu.m_nIntHoldOff, 4);       // BSRF holds interrupts off
    ExpectTrace(0x138, {0x14A});
    EXPECT_EQ(cpu.PR, kCodeBase + 0x13A);
    ExpectTrace(0x14A, {0x14C, 0x14E, 0x160, 0x162, 0x164, 0x180, 0x182, 0x166});
    EXPECT_EQ(cpu.R[0], kCodeBase + 0x150);  // MOVA in JMP's delay slot, from its own PC
    EXPECT_EQ(cpu.R[6], kCodeBase + 0x180);
}

TEST_F(Sh2BranchTest, BfWithDisplacementMinusTwoJumpsToItself) {
    ExpectTrace(0x1A0, {0x1A2, 0x1A2, 0x1A2});
}

class Sh2IrqTest : public Sh2Test {
protected:
    static constexpr uint32_t kVbr = 0x06005000;
    static constexpr uint32_t kStack = 0x06003000;
    static constexpr uint32_t kHandler = kCodeBase + 0x100;

    void SetUp() override {
        rig.Load(SH2_GUEST_IRQ);
        cpu.VBR = kVbr;
        cpu.R[15] = kStack;
        cpu.SR = 0;
        for (uint32_t v = 0x40; v < 0x50; ++v) rig.Write32(kVbr + v * 4, kHandler);
    }
    size_t Pending() { return cpu.m_pIntc->m_pending.size(); }
    void Request(uint8_t vector, uint8_t level) {
        sh2_intc_request(cpu.m_pIntc.get(), vector, level);
    }
};

TEST_F(Sh2IrqTest, AcceptedRequestPushesSrAndPcAndRunsTheHandlerInTheSameStep) {
    cpu.SR = 0x21;  // mask 2, T
    Request(0x40, 6);
    rig.Step();
    EXPECT_EQ(cpu.R[8], 1u);                  // the handler's first instruction ran
    EXPECT_EQ(cpu.PC, kHandler + 2);
    EXPECT_EQ(cpu.R[15], kStack - 8);
    EXPECT_EQ(rig.Read32(kStack - 4), 0x21u);  // SR
    EXPECT_EQ(rig.Read32(kStack - 8), kCodeBase);
    EXPECT_EQ(cpu.SR, 0x61u);                  // mask 6, not 2 | 6
    EXPECT_EQ(Pending(), 0u);
    rig.Step(2);                               // RTE and its delay slot
    EXPECT_EQ(cpu.PC, kCodeBase);
    EXPECT_EQ(cpu.SR, 0x21u);
    EXPECT_EQ(cpu.R[15], kStack);
}

TEST_F(Sh2IrqTest, RteHoldsInterruptsOffForOneHundredSteps) {
    Request(0x40, 5);
    rig.Step(3);  // enter + handler, RTE, delay slot
    ASSERT_EQ(cpu.R[8], 1u);
    Request(0x41, 5);
    rig.Step(99);
    EXPECT_EQ(cpu.R[8], 1u);
    EXPECT_EQ(Pending(), 1u);
    rig.Step();  // the 101st step after RTE
    EXPECT_EQ(cpu.R[8], 2u);
}

TEST_F(Sh2IrqTest, ControlLoadHoldsOffTwoSteps) {
    cpu.PC = kCodeBase + 0x40;
    rig.Step();  // LDC R0,GBR
    Request(0x40, 9);
    rig.Step(2);
    EXPECT_EQ(Pending(), 1u);
    rig.Step();
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(cpu.R[8], 1u);
}

TEST_F(Sh2IrqTest, NoAcceptanceAtTheStartOfADelaySlot) {
    cpu.PC = kCodeBase + 0x60;
    rig.Step();  // BRA
    Request(0x40, 15);
    rig.Step();  // delay slot
    EXPECT_EQ(cpu.PC, kCodeBase);
    EXPECT_EQ(Pending(), 1u);
    rig.Step();
    EXPECT_EQ(cpu.PC, kHandler + 2);
    EXPECT_EQ(rig.Read32(kStack - 8), kCodeBase);  // returns to the branch target
}

TEST_F(Sh2IrqTest, LevelNotAboveMaskWaits) {
    cpu.SR = 0x30;
    Request(0x40, 3);
    rig.Step(5);
    EXPECT_EQ(Pending(), 1u);
    EXPECT_EQ(cpu.R[8], 0u);
    cpu.SR = 0xF0;
    Request(0x41, 15);
    rig.Step(3);
    EXPECT_EQ(Pending(), 2u);
}

TEST_F(Sh2IrqTest, PendingListIsOrderedByLevelThenArrival) {
    cpu.SR = 0xF0;
    Request(1, 3);
    Request(2, 8);
    Request(3, 3);
    Request(4, 15);
    Request(5, 8);
    Request(5, 8);  // a source pending already is a flag: not added again
    Request(2, 8);
    Request(5, 6);  // the same vector at another level is another request
    Request(1, 3);
    std::vector<int> order;
    for (const Sh2InterruptRequest& r : cpu.m_pIntc->m_pending) order.push_back(r.vector);
    EXPECT_EQ(order, (std::vector<int>{4, 2, 5, 5, 1, 3}));
    EXPECT_EQ(cpu.m_pIntc->m_pending.back().level, 3);
    // With the mask lowered, the level-15 request is taken first, then the next level 8.
    for (uint32_t v = 1; v <= 5; ++v) rig.Write32(kVbr + v * 4, kHandler);
    cpu.SR = 0x70;
    rig.Step();
    EXPECT_EQ(cpu.SR & 0xF0, 0xF0u);
    cpu.SR = 0x00;
    rig.Step();
    EXPECT_EQ(cpu.SR & 0xF0, 0x80u);
    EXPECT_EQ(Pending(), 4u);
    sh2_intc_clear_pending(cpu.m_pIntc.get());
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(Sh2IrqTest, MachineRaiseInterruptTruncatesToBytes) {
    cpu.SR = 0xF0;
    rig.Machine().RaiseInterrupt(0x147, 0x10F);
    ASSERT_EQ(Pending(), 1u);
    EXPECT_EQ(cpu.m_pIntc->m_pending.front().vector, 0x47);
    EXPECT_EQ(cpu.m_pIntc->m_pending.front().level, 0x0F);
}

TEST_F(Sh2IrqTest, ResetsKeepPendingRequests) {
    cpu.SR = 0xF0;
    Request(0x40, 2);
    sh2_power_on_reset(cpu);
    EXPECT_EQ(Pending(), 1u);
}

}  // namespace
