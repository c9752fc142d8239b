// The instruction handlers: one per form, each advancing PC itself. Delayed branches leave the
// jump to the step (target and a countdown of 2).
#include "machine/memory_bus.h"
#include "sh2/sh2.h"
#include "sh2/sh2_decode.h"

namespace {

// Operand fields of the current opcode.
inline uint32_t FieldN(const CSh2& c) { return (c.m_wOpcode >> 8) & 15; }
inline uint32_t FieldM(const CSh2& c) { return (c.m_wOpcode >> 4) & 15; }
inline uint32_t& Rn(CSh2& c) { return c.R[FieldN(c)]; }
inline uint32_t& Rm(CSh2& c) { return c.R[FieldM(c)]; }
inline uint32_t Imm8(const CSh2& c) { return c.m_wOpcode & 0xFF; }
inline uint32_t Disp4(const CSh2& c) { return c.m_wOpcode & 0xF; }
// The byte field is sign-extended: 0x80 becomes 0xFFFFFF80.
inline uint32_t SImm8(const CSh2& c) { return uint32_t(int32_t(int8_t(c.m_wOpcode & 0xFF))); }
inline uint32_t SDisp12(const CSh2& c) {
    // The 12-bit field is moved to the top of 16 bits and shifted back, which sign-extends it:
    // 0x800 becomes -2048.
    return uint32_t(int32_t(int16_t(uint16_t(c.m_wOpcode << 4))) >> 4);
}

inline uint32_t Sext8(uint32_t v) { return uint32_t(int32_t(int8_t(v))); }
inline uint32_t Sext16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }

inline uint32_t T(const CSh2& c) { return c.SR & kSrT; }
// Only the T bit of SR changes.
inline void SetT(CSh2& c, bool cond) { c.SR = (c.SR & ~kSrT) | (cond ? kSrT : 0); }
// Every handler that does not branch or sleep ends here, stepping past its 2-byte instruction.
inline void Next(CSh2& c) { c.PC += 2; }

// Memory through the bus; byte and word loads are sign-extended.
inline uint32_t Load8(CSh2& c, uint32_t a) { return Sext8(bus_read(*c.m_pBus, a, ACCESS_BYTE)); }
inline uint32_t Load16(CSh2& c, uint32_t a) { return Sext16(bus_read(*c.m_pBus, a, ACCESS_WORD)); }
inline uint32_t Load32(CSh2& c, uint32_t a) { return bus_read(*c.m_pBus, a, ACCESS_LONG); }
inline void Store8(CSh2& c, uint32_t a, uint32_t v) { bus_write(*c.m_pBus, a, v & 0xFF, ACCESS_BYTE); }
inline void Store16(CSh2& c, uint32_t a, uint32_t v) {
    bus_write(*c.m_pBus, a, v & 0xFFFF, ACCESS_WORD);
}
inline void Store32(CSh2& c, uint32_t a, uint32_t v) { bus_write(*c.m_pBus, a, v, ACCESS_LONG); }

// PC moves onto the delay-slot instruction; the target and the countdown of 2 are left for the
// step to act on.
inline void DelayedBranch(CSh2& c, uint32_t target) {
    c.m_nBranchTarget = target;
    c.m_nDelaySlot = 2;
    c.PC += 2;
}

// Control-register transfers hold interrupts off for two steps.
constexpr int32_t kHoldOffControl = 2;
constexpr int32_t kHoldOffBsrf = 4;
// RTE holds interrupts off for 100 steps and BSRF for 4.
constexpr int32_t kHoldOffRte = 100;

// LDC/LDS: register = Rn; LDC.L/LDS.L: register = long at Rn, Rn += 4.
inline void LoadControl(CSh2& c, uint32_t& reg, uint32_t mask = 0xFFFFFFFF) {
    // Writes to SR pass through kSrLoadMask; other registers take all 32 bits.
    reg = Rn(c) & mask;
    c.m_nIntHoldOff = kHoldOffControl;
    Next(c);
}
inline void LoadControlPostInc(CSh2& c, uint32_t& reg, uint32_t mask = 0xFFFFFFFF) {
    uint32_t& rn = Rn(c);
    const uint32_t v = Load32(c, rn);
    rn += 4;
    reg = v & mask;
    c.m_nIntHoldOff = kHoldOffControl;
    Next(c);
}
// STC/STS: Rn = register; STC.L/STS.L: Rn -= 4, long at Rn = register.
inline void StoreControl(CSh2& c, uint32_t reg) {
    Rn(c) = reg;
    c.m_nIntHoldOff = kHoldOffControl;
    Next(c);
}
inline void StoreControlPreDec(CSh2& c, uint32_t reg) {
    uint32_t& rn = Rn(c);
    rn -= 4;
    Store32(c, rn, reg);
    c.m_nIntHoldOff = kHoldOffControl;
    Next(c);
}

// MOV.x @Rm+,Rn: when m equals n the register keeps the loaded value.
template <uint32_t Size>
inline void LoadPostInc(CSh2& c) {
    const uint32_t m = FieldM(c), n = FieldN(c);
    const uint32_t a = c.R[m];
    const uint32_t v = Size == 1 ? Load8(c, a) : Size == 2 ? Load16(c, a) : Load32(c, a);
    c.R[n] = v;
    // When m equals n, e.g. MOV.L @R1+,R1, R1 ends as the loaded value and is not incremented.
    if (m != n) c.R[m] += Size;
    Next(c);
}

// MOV.x Rm,@-Rn: Rm's value is taken before the decrement.
template <uint32_t Size>
inline void StorePreDec(CSh2& c) {
    // MOV.L R1,@-R1 therefore stores R1's value from before the decrement.
    const uint32_t v = Rm(c);
    uint32_t& rn = Rn(c);
    const uint32_t a = rn - Size;
    if (Size == 1) Store8(c, a, v);
    else if (Size == 2) Store16(c, a, v);
    else Store32(c, a, v);
    rn -= Size;
    Next(c);
}

// Read-modify-write of the byte at GBR + R0.
template <typename Op>
inline void ByteAtGbr(CSh2& c, Op op) {
    const uint32_t a = c.GBR + c.R[0];
    // The byte is masked to 8 bits before op, and Store8 keeps only the low 8 bits of the result.
    const uint32_t b = bus_read(*c.m_pBus, a, ACCESS_BYTE) & 0xFF;
    Store8(c, a, op(b, Imm8(c)));
    Next(c);
}

}  // namespace

// ---- arithmetic and multiply ----

void sh2_add(CSh2& c) { Rn(c) += Rm(c); Next(c); }
void sh2_addi(CSh2& c) { Rn(c) += SImm8(c); Next(c); }

void sh2_addc(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t old = rn;
    const uint32_t t = old + Rm(c);
    rn = t + T(c);
    // The carry is set when either addition wraps: Rn = 0xFFFFFFFF, Rm = 0 and T = 1 give t =
    // 0xFFFFFFFF and rn = 0, so t > rn and T becomes 1.
    SetT(c, old > t || t > rn);
    Next(c);
}

void sh2_addv(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t a = rn, b = Rm(c), r = a + b;
    rn = r;
    // Overflow is the case where both operands' signs differ from the result's: 0x7FFFFFFF + 1 =
    // 0x80000000 sets T.
    SetT(c, (((a ^ r) & (b ^ r)) >> 31) != 0);
    Next(c);
}

void sh2_sub(CSh2& c) { Rn(c) -= Rm(c); Next(c); }

void sh2_subc(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t old = rn;
    const uint32_t t = old - Rm(c);
    rn = t - T(c);
    // The borrow is set when either subtraction wraps: Rn = 0, Rm = 0 and T = 1 give rn =
    // 0xFFFFFFFF, so t < rn and T becomes 1.
    SetT(c, old < t || t < rn);
    Next(c);
}

void sh2_subv(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t a = rn, b = Rm(c), r = a - b;
    rn = r;
    // Overflow is the case where the operands differ in sign and the result's sign differs from
    // Rn's: 0x80000000 - 1 = 0x7FFFFFFF sets T.
    SetT(c, (((a ^ b) & (a ^ r)) >> 31) != 0);
    Next(c);
}

void sh2_neg(CSh2& c) { Rn(c) = 0u - Rm(c); Next(c); }

void sh2_negc(CSh2& c) {
    const uint32_t t = 0u - Rm(c);
    uint32_t& rn = Rn(c);
    rn = t - T(c);
    // With Rm = 0 and T = 0 the result is 0 and T clears; with Rm = 0 and T = 1 the result is
    // 0xFFFFFFFF and T is set.
    SetT(c, t != 0 || t < rn);
    Next(c);
}

void sh2_dt(CSh2& c) {
    uint32_t& rn = Rn(c);
    --rn;
    SetT(c, rn == 0);
    Next(c);
}

void sh2_extsb(CSh2& c) { Rn(c) = Sext8(Rm(c)); Next(c); }
void sh2_extsw(CSh2& c) { Rn(c) = Sext16(Rm(c)); Next(c); }
void sh2_extub(CSh2& c) { Rn(c) = Rm(c) & 0xFF; Next(c); }
void sh2_extuw(CSh2& c) { Rn(c) = Rm(c) & 0xFFFF; Next(c); }

void sh2_mull(CSh2& c) { c.MACL = Rn(c) * Rm(c); Next(c); }

void sh2_muls(CSh2& c) {
    // Only the low 16 bits of each register take part, as signed values; the product fills all of
    // MACL.
    c.MACL = uint32_t(int32_t(int16_t(Rn(c))) * int32_t(int16_t(Rm(c))));
    Next(c);
}

void sh2_mulu(CSh2& c) { c.MACL = (Rn(c) & 0xFFFF) * (Rm(c) & 0xFFFF); Next(c); }

void sh2_dmuls(CSh2& c) {
    // Both operands are sign-extended to 64 bits, so the full signed product is split across MACH
    // and MACL.
    const uint64_t p = uint64_t(int64_t(int32_t(Rn(c))) * int64_t(int32_t(Rm(c))));
    c.MACH = uint32_t(p >> 32);
    c.MACL = uint32_t(p);
    Next(c);
}

void sh2_dmulu(CSh2& c) {
    const uint64_t p = uint64_t(Rn(c)) * uint64_t(Rm(c));
    c.MACH = uint32_t(p >> 32);
    c.MACL = uint32_t(p);
    Next(c);
}

void sh2_macl(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t a = Load32(c, rn);
    rn += 4;
    uint32_t& rm = Rm(c);
    const uint32_t b = Load32(c, rm);
    rm += 4;
    const uint64_t p = uint64_t(int64_t(int32_t(a)) * int64_t(int32_t(b)));
    // With S clear, the 64-bit MACH:MACL accumulates the signed product and wraps.
    if ((c.SR & kSrS) == 0) {
        const uint64_t sum = ((uint64_t(c.MACH) << 32) | c.MACL) + p;
        c.MACH = uint32_t(sum >> 32);
        c.MACL = uint32_t(sum);
    } else {
        // 48-bit saturating accumulate: the high part is MACH's low 16 bits plus the product's
        // high word and the carry from the low word.
        const uint32_t low = c.MACL + uint32_t(p);
        const uint32_t carry = low < c.MACL ? 1 : 0;
        const uint32_t high = uint32_t(p >> 32) + carry + (c.MACH & 0xFFFF);
        const int32_t highSigned = int32_t(high);
        // A high part below -0x8000 sets MACH:MACL to 0x00008000:0, and one above 0x7FFF sets it
        // to 0x00007FFF:0xFFFFFFFF; otherwise the sum is kept.
        if (highSigned < int32_t(0xFFFF8000)) {
            c.MACH = 0x00008000;
            c.MACL = 0;
        } else if (highSigned > 0x00007FFF) {
            c.MACH = 0x00007FFF;
            c.MACL = 0xFFFFFFFF;
        } else {
            c.MACH = high;
            c.MACL = low;
        }
    }
    Next(c);
}

void sh2_macw(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t a = bus_read(*c.m_pBus, rn, ACCESS_WORD);
    rn += 2;
    uint32_t& rm = Rm(c);
    const uint32_t b = bus_read(*c.m_pBus, rm, ACCESS_WORD);
    rm += 2;
    const int32_t p = int32_t(int16_t(a)) * int32_t(int16_t(b));
    if ((c.SR & kSrS) == 0) {
        const uint64_t sum = ((uint64_t(c.MACH) << 32) | c.MACL) + uint64_t(int64_t(p));
        c.MACH = uint32_t(sum >> 32);
        c.MACL = uint32_t(sum);
    } else {
        // With S set, only MACL accumulates, clamped to the signed 32-bit range, and MACH is left
        // as it was.
        int64_t sum = int64_t(int32_t(c.MACL)) + p;
        if (sum > INT32_MAX) sum = INT32_MAX;
        if (sum < INT32_MIN) sum = INT32_MIN;
        c.MACL = uint32_t(int32_t(sum));
    }
    Next(c);
}

void sh2_clrmac(CSh2& c) { c.MACH = c.MACL = 0; Next(c); }

void sh2_div0s(CSh2& c) {
    const uint32_t q = Rn(c) >> 31, m = Rm(c) >> 31;
    // Q takes Rn's sign bit and M takes Rm's, and the 0 or 1 value of q ^ m is ORed into the low
    // bit of SR.
    c.SR = (c.SR & ~(kSrQ | kSrM | kSrT)) | (q ? kSrQ : 0) | (m ? kSrM : 0) | (q ^ m);
    Next(c);
}

void sh2_div0u(CSh2& c) { c.SR &= ~(kSrQ | kSrM | kSrT); Next(c); }

void sh2_div1(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t rm = Rm(c);
    const bool oldQ = (c.SR & kSrQ) != 0;
    const bool m = (c.SR & kSrM) != 0;
    bool q = (rn >> 31) != 0;
    // One quotient-bit step: T is shifted into Rn's low bit, then Rm is subtracted when Q equals M
    // and added otherwise.
    const uint32_t shifted = (rn << 1) | T(c);
    bool carry;
    if (oldQ == m) {
        rn = shifted - rm;
        carry = rn > shifted;  // borrow
    } else {
        rn = shifted + rm;
        carry = rn < shifted;
    }
    // The new Q comes from Rn's old top bit, the carry or borrow and M; T is set when the new Q
    // equals M.
    q = m ? !(q ^ carry) : (q ^ carry);
    c.SR = (c.SR & ~(kSrQ | kSrT)) | (q ? kSrQ : 0) | (q == m ? kSrT : 0);
    Next(c);
}

// ---- compare and test ----

void sh2_cmpeq(CSh2& c) { SetT(c, Rn(c) == Rm(c)); Next(c); }
void sh2_cmpge(CSh2& c) { SetT(c, int32_t(Rn(c)) >= int32_t(Rm(c))); Next(c); }
void sh2_cmpgt(CSh2& c) { SetT(c, int32_t(Rn(c)) > int32_t(Rm(c))); Next(c); }
void sh2_cmphi(CSh2& c) { SetT(c, Rn(c) > Rm(c)); Next(c); }
void sh2_cmphs(CSh2& c) { SetT(c, Rn(c) >= Rm(c)); Next(c); }
void sh2_cmppl(CSh2& c) { SetT(c, int32_t(Rn(c)) > 0); Next(c); }
void sh2_cmppz(CSh2& c) { SetT(c, int32_t(Rn(c)) >= 0); Next(c); }

void sh2_cmpstr(CSh2& c) {
    const uint32_t x = Rn(c) ^ Rm(c);
    // T is set when any of the four byte positions match: 0x12345678 against 0x00340000 gives x =
    // 0x12005678, whose second-highest byte is zero.
    SetT(c, (x & 0xFF000000) == 0 || (x & 0x00FF0000) == 0 || (x & 0x0000FF00) == 0 ||
                (x & 0x000000FF) == 0);
    Next(c);
}

// The immediate is sign-extended, so 0xFF matches R0 = 0xFFFFFFFF.
void sh2_cmpim(CSh2& c) { SetT(c, c.R[0] == SImm8(c)); Next(c); }
void sh2_tst(CSh2& c) { SetT(c, (Rn(c) & Rm(c)) == 0); Next(c); }
// Here the immediate is zero-extended, so only R0's low byte is tested.
void sh2_tsti(CSh2& c) { SetT(c, (c.R[0] & Imm8(c)) == 0); Next(c); }

void sh2_tstm(CSh2& c) {
    // The byte at GBR + R0 is only read; memory does not change.
    const uint32_t b = bus_read(*c.m_pBus, c.GBR + c.R[0], ACCESS_BYTE);
    SetT(c, (b & Imm8(c)) == 0);
    Next(c);
}

// ---- logic, shifts and rotates ----

void sh2_and(CSh2& c) { Rn(c) &= Rm(c); Next(c); }
void sh2_or(CSh2& c) { Rn(c) |= Rm(c); Next(c); }
void sh2_xor(CSh2& c) { Rn(c) ^= Rm(c); Next(c); }
// The immediate is zero-extended, so AND clears R0's top 24 bits while OR and XOR leave them as
// they were.
void sh2_andi(CSh2& c) { c.R[0] &= Imm8(c); Next(c); }
void sh2_ori(CSh2& c) { c.R[0] |= Imm8(c); Next(c); }
void sh2_xori(CSh2& c) { c.R[0] ^= Imm8(c); Next(c); }
void sh2_andm(CSh2& c) { ByteAtGbr(c, [](uint32_t b, uint32_t i) { return b & i; }); }
void sh2_orm(CSh2& c) { ByteAtGbr(c, [](uint32_t b, uint32_t i) { return b | i; }); }
void sh2_xorm(CSh2& c) { ByteAtGbr(c, [](uint32_t b, uint32_t i) { return b ^ i; }); }
void sh2_not(CSh2& c) { Rn(c) = ~Rm(c); Next(c); }

void sh2_rotl(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t top = rn >> 31;
    rn = (rn << 1) | top;
    SetT(c, top != 0);
    Next(c);
}

void sh2_rotr(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t low = rn & 1;
    rn = (rn >> 1) | (low << 31);
    SetT(c, low != 0);
    Next(c);
}

void sh2_rotcl(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t top = rn >> 31;
    // T is rotated in at bit 0 while the old bit 31 moves into T.
    rn = (rn << 1) | T(c);
    SetT(c, top != 0);
    Next(c);
}

void sh2_rotcr(CSh2& c) {
    uint32_t& rn = Rn(c);
    const uint32_t low = rn & 1;
    rn = (rn >> 1) | (T(c) << 31);
    SetT(c, low != 0);
    Next(c);
}

void sh2_shll(CSh2& c) {
    uint32_t& rn = Rn(c);
    SetT(c, (rn >> 31) != 0);
    rn <<= 1;
    Next(c);
}

void sh2_shar(CSh2& c) {
    uint32_t& rn = Rn(c);
    SetT(c, (rn & 1) != 0);
    // The arithmetic shift keeps the sign bit: 0x80000000 becomes 0xC0000000.
    rn = uint32_t(int32_t(rn) >> 1);
    Next(c);
}

void sh2_shlr(CSh2& c) {
    uint32_t& rn = Rn(c);
    SetT(c, (rn & 1) != 0);
    rn >>= 1;
    Next(c);
}

// The multi-bit shifts leave T as it was.
void sh2_shll2(CSh2& c) { Rn(c) <<= 2; Next(c); }
void sh2_shll8(CSh2& c) { Rn(c) <<= 8; Next(c); }
void sh2_shll16(CSh2& c) { Rn(c) <<= 16; Next(c); }
void sh2_shlr2(CSh2& c) { Rn(c) >>= 2; Next(c); }
void sh2_shlr8(CSh2& c) { Rn(c) >>= 8; Next(c); }
void sh2_shlr16(CSh2& c) { Rn(c) >>= 16; Next(c); }

// ---- data transfer ----

void sh2_mov(CSh2& c) { Rn(c) = Rm(c); Next(c); }
void sh2_movi(CSh2& c) { Rn(c) = SImm8(c); Next(c); }
// The word literal is at PC + 4 + disp * 2 without alignment and is sign-extended.
void sh2_movwi(CSh2& c) { Rn(c) = Load16(c, c.PC + 4 + Imm8(c) * 2); Next(c); }
// The long literal's base PC + 4 is rounded down to a multiple of 4: at PC 0x1002 with imm 0 it
// loads from 0x1004.
void sh2_movli(CSh2& c) { Rn(c) = Load32(c, ((c.PC + 4) & ~3u) + Imm8(c) * 4); Next(c); }
void sh2_mova(CSh2& c) { c.R[0] = ((c.PC + 4) & ~3u) + Imm8(c) * 4; Next(c); }
void sh2_movt(CSh2& c) { Rn(c) = T(c); Next(c); }

void sh2_movbs(CSh2& c) { Store8(c, Rn(c), Rm(c)); Next(c); }
void sh2_movws(CSh2& c) { Store16(c, Rn(c), Rm(c)); Next(c); }
void sh2_movls(CSh2& c) { Store32(c, Rn(c), Rm(c)); Next(c); }
void sh2_movbm(CSh2& c) { StorePreDec<1>(c); }
void sh2_movwm(CSh2& c) { StorePreDec<2>(c); }
void sh2_movlm(CSh2& c) { StorePreDec<4>(c); }
void sh2_movbs0(CSh2& c) { Store8(c, Rn(c) + c.R[0], Rm(c)); Next(c); }
void sh2_movws0(CSh2& c) { Store16(c, Rn(c) + c.R[0], Rm(c)); Next(c); }
void sh2_movls0(CSh2& c) { Store32(c, Rn(c) + c.R[0], Rm(c)); Next(c); }
void sh2_movbs4(CSh2& c) { Store8(c, Rm(c) + Disp4(c), c.R[0]); Next(c); }
void sh2_movws4(CSh2& c) { Store16(c, Rm(c) + Disp4(c) * 2, c.R[0]); Next(c); }
// This long form stores Rm at Rn plus disp * 4, while the byte and word forms above store R0 at Rm
// plus their displacement.
void sh2_movls4(CSh2& c) { Store32(c, Rn(c) + Disp4(c) * 4, Rm(c)); Next(c); }
void sh2_movbsg(CSh2& c) { Store8(c, c.GBR + Imm8(c), c.R[0]); Next(c); }
void sh2_movwsg(CSh2& c) { Store16(c, c.GBR + Imm8(c) * 2, c.R[0]); Next(c); }
void sh2_movlsg(CSh2& c) { Store32(c, c.GBR + Imm8(c) * 4, c.R[0]); Next(c); }

void sh2_movbl(CSh2& c) { Rn(c) = Load8(c, Rm(c)); Next(c); }
void sh2_movwl(CSh2& c) { Rn(c) = Load16(c, Rm(c)); Next(c); }
void sh2_movll(CSh2& c) { Rn(c) = Load32(c, Rm(c)); Next(c); }
void sh2_movbp(CSh2& c) { LoadPostInc<1>(c); }
void sh2_movwp(CSh2& c) { LoadPostInc<2>(c); }
void sh2_movlp(CSh2& c) { LoadPostInc<4>(c); }
void sh2_movbl0(CSh2& c) { Rn(c) = Load8(c, Rm(c) + c.R[0]); Next(c); }
void sh2_movwl0(CSh2& c) { Rn(c) = Load16(c, Rm(c) + c.R[0]); Next(c); }
void sh2_movll0(CSh2& c) { Rn(c) = Load32(c, Rm(c) + c.R[0]); Next(c); }
// Byte and word displacement loads go to R0, sign-extended; the long form writes Rn.
void sh2_movbl4(CSh2& c) { c.R[0] = Load8(c, Rm(c) + Disp4(c)); Next(c); }
void sh2_movwl4(CSh2& c) { c.R[0] = Load16(c, Rm(c) + Disp4(c) * 2); Next(c); }
void sh2_movll4(CSh2& c) { Rn(c) = Load32(c, Rm(c) + Disp4(c) * 4); Next(c); }
void sh2_movblg(CSh2& c) { c.R[0] = Load8(c, c.GBR + Imm8(c)); Next(c); }
void sh2_movwlg(CSh2& c) { c.R[0] = Load16(c, c.GBR + Imm8(c) * 2); Next(c); }
void sh2_movllg(CSh2& c) { c.R[0] = Load32(c, c.GBR + Imm8(c) * 4); Next(c); }

void sh2_swapb(CSh2& c) {
    const uint32_t v = Rm(c);
    // Only the two low bytes change places; the upper half is kept.
    Rn(c) = (v & 0xFFFF0000) | ((v & 0xFF) << 8) | ((v >> 8) & 0xFF);
    Next(c);
}

void sh2_swapw(CSh2& c) {
    const uint32_t v = Rm(c);
    Rn(c) = (v << 16) | (v >> 16);
    Next(c);
}

void sh2_xtrct(CSh2& c) {
    uint32_t& rn = Rn(c);
    // The middle 32 bits of Rm:Rn are kept: Rm = 0x11112222 and Rn = 0x33334444 give 0x22223333.
    rn = (rn >> 16) | (Rm(c) << 16);
    Next(c);
}

void sh2_clrt(CSh2& c) { c.SR &= ~kSrT; Next(c); }
void sh2_sett(CSh2& c) { c.SR |= kSrT; Next(c); }

// ---- branches ----

void sh2_bf(CSh2& c) { c.PC += T(c) == 0 ? 4 + SImm8(c) * 2 : 2; }
void sh2_bt(CSh2& c) { c.PC += T(c) != 0 ? 4 + SImm8(c) * 2 : 2; }

void sh2_bfs(CSh2& c) {
    // The delayed forms only record the target; when the branch is not taken they just step past.
    if (T(c) == 0) DelayedBranch(c, c.PC + 4 + SImm8(c) * 2);
    else Next(c);
}

void sh2_bts(CSh2& c) {
    if (T(c) != 0) DelayedBranch(c, c.PC + 4 + SImm8(c) * 2);
    else Next(c);
}

void sh2_bra(CSh2& c) { DelayedBranch(c, c.PC + 4 + SDisp12(c) * 2); }
// The register is added to PC + 4 as an offset; JMP uses it as the absolute target.
void sh2_braf(CSh2& c) { DelayedBranch(c, c.PC + 4 + Rn(c)); }

void sh2_bsr(CSh2& c) {
    // PR gets the address after the delay slot, which RTS later returns to.
    c.PR = c.PC + 4;
    DelayedBranch(c, c.PC + 4 + SDisp12(c) * 2);
}

void sh2_bsrf(CSh2& c) {
    c.PR = c.PC + 4;
    DelayedBranch(c, c.PC + 4 + Rn(c));
    // BSRF is the only branch other than RTE that sets a hold-off here.
    c.m_nIntHoldOff = kHoldOffBsrf;
}

void sh2_jmp(CSh2& c) { DelayedBranch(c, Rn(c)); }

void sh2_jsr(CSh2& c) {
    c.PR = c.PC + 4;
    DelayedBranch(c, Rn(c));
}

void sh2_rts(CSh2& c) { DelayedBranch(c, c.PR); }

void sh2_rte(CSh2& c) {
    uint32_t& sp = c.R[15];
    // PC is popped from R15 first, then SR (masked), matching the order in which TakeException
    // pushes them.
    const uint32_t target = Load32(c, sp);
    sp += 4;
    c.SR = Load32(c, sp) & kSrLoadMask;
    sp += 4;
    DelayedBranch(c, target);
    c.m_nIntHoldOff = kHoldOffRte;
}

// ---- system and control ----

void sh2_ldcsr(CSh2& c) { LoadControl(c, c.SR, kSrLoadMask); }
void sh2_ldcgbr(CSh2& c) { LoadControl(c, c.GBR); }
void sh2_ldcvbr(CSh2& c) { LoadControl(c, c.VBR); }
void sh2_ldcmsr(CSh2& c) { LoadControlPostInc(c, c.SR, kSrLoadMask); }
void sh2_ldcmgbr(CSh2& c) { LoadControlPostInc(c, c.GBR); }
void sh2_ldcmvbr(CSh2& c) { LoadControlPostInc(c, c.VBR); }
void sh2_ldsmach(CSh2& c) { LoadControl(c, c.MACH); }
void sh2_ldsmacl(CSh2& c) { LoadControl(c, c.MACL); }
void sh2_ldspr(CSh2& c) { LoadControl(c, c.PR); }
void sh2_ldsmmach(CSh2& c) { LoadControlPostInc(c, c.MACH); }
void sh2_ldsmmacl(CSh2& c) { LoadControlPostInc(c, c.MACL); }
void sh2_ldsmpr(CSh2& c) { LoadControlPostInc(c, c.PR); }
void sh2_stcsr(CSh2& c) { StoreControl(c, c.SR); }
void sh2_stcgbr(CSh2& c) { StoreControl(c, c.GBR); }
void sh2_stcvbr(CSh2& c) { StoreControl(c, c.VBR); }
void sh2_stcmsr(CSh2& c) { StoreControlPreDec(c, c.SR); }
void sh2_stcmgbr(CSh2& c) { StoreControlPreDec(c, c.GBR); }
void sh2_stcmvbr(CSh2& c) { StoreControlPreDec(c, c.VBR); }
void sh2_stsmach(CSh2& c) { StoreControl(c, c.MACH); }
void sh2_stsmacl(CSh2& c) { StoreControl(c, c.MACL); }
void sh2_stspr(CSh2& c) { StoreControl(c, c.PR); }
void sh2_stsmmach(CSh2& c) { StoreControlPreDec(c, c.MACH); }
void sh2_stsmmacl(CSh2& c) { StoreControlPreDec(c, c.MACL); }
void sh2_stsmpr(CSh2& c) { StoreControlPreDec(c, c.PR); }

void sh2_nop(CSh2& c) { Next(c); }
// PC is not advanced, so PC stays on the SLEEP instruction.
void sh2_sleep(CSh2& c) { c.m_bSleeping = 1; }

void sh2_tas(CSh2& c) {
    const uint32_t a = Rn(c);
    // T is set from the old byte before bit 7 is set and written back.
    const uint32_t b = bus_read(*c.m_pBus, a, ACCESS_BYTE) & 0xFF;
    SetT(c, b == 0);
    Store8(c, a, b | 0x80);
    Next(c);
}

// SR and the return address go onto the stack, then the vector is taken at once.
void TakeException(CSh2& c, uint32_t vector, uint32_t returnPc) {
    // SR is pushed first and the return address last, so R15 ends pointing at the return address,
    // which is the order RTE pops them in.
    uint32_t& sp = c.R[15];
    sp -= 4;
    Store32(c, sp, c.SR);
    sp -= 4;
    Store32(c, sp, returnPc);
    // The vector is read from VBR + vector * 4 and taken at once, with no delay slot.
    c.PC = Load32(c, c.VBR + vector * 4);
}

constexpr uint32_t kVectorSlotIllegal = 6;

void sh2_trapa(CSh2& c) {
    if (c.m_nDelaySlot != 0) {
        // In a delay slot TRAPA is a slot-illegal instruction: the branch is dropped and its own
        // address is stacked.
        c.m_nDelaySlot = 0;
        // PC - 2 is stacked as the return address instead of the address past TRAPA.
        TakeException(c, kVectorSlotIllegal, c.PC - 2);
        return;
    }
    // The vector number is the unsigned immediate: 0x20 reads the vector from VBR + 0x80, and the
    // return address is the instruction after TRAPA.
    TakeException(c, Imm8(c), c.PC + 2);
}
