// Line 0: the immediate operations (ORI, ANDI, SUBI, ADDI, EORI, CMPI) with their CCR and SR
// forms, the static and dynamic bit operations and MOVEP.
#include "m68k/m68k_internal.h"

namespace {

// Values are the opcode's bits 11-9 (the ooo field of AddImmediate's pattern); Compute treats any
// value other than ORI, ANDI, EORI and ADDI as a subtraction, so SUBI and CMPI differ only in
// their flag helper.
enum ImmOp { kOri = 0, kAndi = 1, kSubi = 2, kAddi = 3, kEori = 5, kCmpi = 6 };
enum BitOp { kBtst = 0, kBchg = 1, kBclr = 2, kBset = 3 };

// Size field value: byte 0, word 1, long 2; any size other than 1 or 2 gives 2.
constexpr uint32_t SizeCode(int size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }

// Dn forms cost 8, or 16 long (ANDI.L and CMPI.L 14); memory forms 12 + EA, or 20 + EA long, while
// CMPI costs 8 + EA, or 12 + EA long; e.g. ADDI.L #x,D3 charges 16.
constexpr int ImmediateCycles(int op, int size, int mode) {
    const int ea = m68k_ea_cycles(mode, size);
    if (op == kCmpi) return mode == kEaDn ? (size == 4 ? 14 : 8) : (size == 4 ? 12 : 8) + ea;
    if (mode == kEaDn) return size == 4 ? (op == kAndi ? 14 : 16) : 8;
    return (size == 4 ? 20 : 12) + ea;
}

template <int Op, int S>
M68K_INLINE uint32_t Compute(uint32_t s, uint32_t d) {
    uint32_t r;
    if constexpr (Op == kOri) r = d | s;
    else if constexpr (Op == kAndi) r = d & s;
    else if constexpr (Op == kEori) r = d ^ s;
    else if constexpr (Op == kAddi) r = d + s;
    else r = d - s;
    if constexpr (Op == kOri || Op == kAndi || Op == kEori) m68k_flags_logic<S>(r);
    else if constexpr (Op == kAddi) m68k_flags_add<S>(s, d, r);
    else if constexpr (Op == kSubi) m68k_flags_sub<S>(s, d, r);
    else m68k_flags_cmp<S>(s, d, r);
    return r;
}

template <int Op, int S, int M>
void Immediate(uint32_t op) {
    // The immediate's extension words come before the destination's in the instruction stream, so
    // it is prepared first.
    M68kEa<kEaImm, S> imm;
    imm.Prepare(0);
    M68kEa<M, S> dst;
    dst.Prepare(op & 7);
    const uint32_t r = Compute<Op, S>(imm.Read(), dst.Read());
    // CMPI stores nothing, but Finish still runs so the destination's register update is made.
    if constexpr (Op != kCmpi) dst.Write(r);
    dst.Finish();
    m68k_charge(ImmediateCycles(Op, S, M));
}

template <int Op>
uint32_t Combine(uint32_t a, uint32_t b) {
    return Op == kOri ? (a | b) : Op == kAndi ? (a & b) : (a ^ b);
}

template <int Op>
void ToCcr(uint32_t) {
    // Only the low byte of the extension word reaches the CCR: ANDI #$FF1F,CCR combines the CCR
    // with $1F.
    m68k_set_ccr(Combine<Op>(m68k_get_ccr(), m68k_fetch() & 0xFF));
    m68k_charge(20);
}

template <int Op>
void ToSr(uint32_t) {
    // The privilege check comes before the fetch, so in user mode the extension word is not
    // consumed before the violation is raised.
    if (!m68k_supervisor()) return m68k_privilege_violation();
    m68k_write_sr(Combine<Op>(m68k_get_sr(), m68k_fetch()));
    m68k_charge(20);
    m68k_sr_changed();
}

// Dn: BTST 10 static or 6 dynamic, BCLR 14 or 10, BCHG and BSET 12 or 8; memory: BTST 8 or 4 plus
// EA, the others 12 or 8 plus EA, with EA costed at byte size.
constexpr int BitCycles(int op, int mode, bool isStatic) {
    if (mode == kEaDn) {
        const int base = isStatic ? 10 : 6;
        return op == kBtst ? base : op == kBclr ? base + 4 : base + 2;
    }
    const int ea = m68k_ea_cycles(mode, 1);
    return (op == kBtst ? (isStatic ? 8 : 4) : (isStatic ? 12 : 8)) + ea;
}

// Only Z is changed in nzc; N and C keep their values.
M68K_INLINE void SetZ(bool zero) { m68k_run.nzc = uint8_t((m68k_run.nzc & ~kFlagZ) | (zero ? kFlagZ : 0)); }

template <int Op>
M68K_INLINE uint32_t ChangeBit(uint32_t v, uint32_t bit) {
    if constexpr (Op == kBchg) return v ^ bit;
    else if constexpr (Op == kBclr) return v & ~bit;
    else return v | bit;
}

// Static forms (bit number in an extension word) have X = -1; dynamic ones take it from DX.
template <int Op, int M, int X>
void Bit(uint32_t op) {
    // The inner X < 0 ? 0 : X keeps the index in range in the static instantiation, where that
    // operand is never used.
    const uint32_t number = X < 0 ? m68k_fetch() : m68k_context.d[X < 0 ? 0 : X];
    if constexpr (M == kEaDn) {
        uint32_t& d = m68k_context.d[op & 7];
        // A register operand is 32 bits wide, so the number is taken modulo 32: 35 picks bit 3.
        const uint32_t bit = 1u << (number & 31);
        // Z reflects the tested bit as it was before any change.
        SetZ((d & bit) == 0);
        if constexpr (Op != kBtst) d = ChangeBit<Op>(d, bit);
    } else {
        M68kEa<M, 1> dst;
        dst.Prepare(op & 7);
        const uint32_t v = dst.Read();
        // A memory operand is one byte, so the number is taken modulo 8: 10 picks bit 2.
        const uint32_t bit = 1u << (number & 7);
        SetZ((v & bit) == 0);
        if constexpr (Op != kBtst) dst.Write(ChangeBit<Op>(v, bit));
        dst.Finish();
    }
    m68k_charge(BitCycles(Op, M, X < 0));
}

// MOVEP: opmode 4 word to DX, 5 long to DX, 6 word from DX, 7 long from DX; every second byte.
template <int Opmode, int X>
void Movep(uint32_t op) {
    // An plus the sign-extended displacement word: A0 = $1000 with $FFFE gives $0FFE.
    const uint32_t address = m68k_context.a[op & 7] + m68k_sext<2>(m68k_fetch());
    constexpr uint32_t kBytes = (Opmode & 1) ? 4 : 2;
    uint32_t& d = m68k_context.d[X];
    if constexpr (Opmode < 6) {
        uint32_t v = 0;
        // Bytes at address, +2, +4 and +6, most significant first: $12 at address and $34 at
        // address + 2 give $1234.
        for (uint32_t i = 0; i < kBytes; ++i) v = (v << 8) | m68k_rd8(address + 2 * i);
        // A long replaces Dn; a word changes only its low 16 bits.
        if constexpr (kBytes == 4) d = v;
        else m68k_set_dn<2>(X, v);
    } else {
        // Stores go most significant byte first, to the same alternate addresses.
        for (uint32_t i = 0; i < kBytes; ++i)
            m68k_wr8(address + 2 * i, d >> (8 * (kBytes - 1 - i)));
    }
    // MOVEP changes no condition codes.
    m68k_charge(kBytes == 4 ? 24 : 16);
}

template <int Op>
void AddImmediate() {
    m68k_static_for<3>([&]<int SizeIndex>() {
        constexpr int S = SizeIndex == 0 ? 1 : SizeIndex == 1 ? 2 : 4;
        m68k_static_for<kEaAbsL + 1>([&]<int M>() {
            if constexpr (m68k_ea_data_alterable(M)) {
                m68k_add(M68kPattern("0000ooo0ssmmmrrr").Set('o', Op).Set('s', SizeCode(S)).SetEa('m', 'r', M),
                         Immediate<Op, S, M>);
            }
        });
    });
}

// Bit operation rows: static (X < 0) or dynamic with DX.
template <int X>
void AddBits() {
    // Static rows fix bits 11-8 to 1000; dynamic rows put DX in bits 11-9 and set bit 8.
    const M68kPattern base = X < 0 ? M68kPattern("00001000bbmmmrrr")
                                   : M68kPattern("0000xxx1bbmmmrrr").Set('x', uint32_t(X < 0 ? 0 : X));
    m68k_static_for<4>([&]<int Op>() {
        m68k_static_for<kEaImm + 1>([&]<int M>() {
            // BTST also accepts the PC-relative and immediate operands, since it only reads.
            constexpr bool kValid = m68k_ea_data_alterable(M) ||
                                    (Op == kBtst && (M == kEaPcDisp || M == kEaPcIndex || M == kEaImm));
            if constexpr (kValid) m68k_add(base.Set('b', Op).SetEa('m', 'r', M), Bit<Op, M, X>);
        });
    });
}

}  // namespace

void m68k_family_line0() {
    AddImmediate<kOri>();
    AddImmediate<kAndi>();
    AddImmediate<kSubi>();
    AddImmediate<kAddi>();
    AddImmediate<kEori>();
    AddImmediate<kCmpi>();
    // These are the byte (CCR) and word (SR) encodings of ORI, ANDI and EORI with EA field 111
    // 100.
    m68k_add(M68kPattern("0000000000111100"), ToCcr<kOri>);
    m68k_add(M68kPattern("0000001000111100"), ToCcr<kAndi>);
    m68k_add(M68kPattern("0000101000111100"), ToCcr<kEori>);
    m68k_add(M68kPattern("0000000001111100"), ToSr<kOri>);
    m68k_add(M68kPattern("0000001001111100"), ToSr<kAndi>);
    m68k_add(M68kPattern("0000101001111100"), ToSr<kEori>);
    AddBits<-1>();
    m68k_static_for<8>([&]<int X>() {
        AddBits<X>();
        m68k_static_for<4>([&]<int Opmode>() {
            // MOVEP uses EA mode 001 in the dynamic bit-operation words; oo holds opmode - 4, so
            // Movep receives opmodes 4-7.
            m68k_add(M68kPattern("0000xxx1oo001rrr").Set('x', X).Set('o', Opmode), Movep<Opmode + 4, X>);
        });
    });
}
