// The SCU DSP operations, one per function. Each reads its operand fields from the instruction
// word being executed (CScu::m_nDspInstruction).
#pragma once

#include <cstdint>

// A forward declaration is enough here because every function below takes the SCU only through a
// CScu pointer.
class CScu;

// Every operation except dsp_mvi has the same signature, void(CScu*), so any of them can sit in
// one function-pointer table and be called with nothing but the SCU.
void dsp_and(CScu* scu);
void dsp_or(CScu* scu);
void dsp_xor(CScu* scu);
void dsp_add(CScu* scu);
void dsp_sub(CScu* scu);
void dsp_a2(CScu* scu);
void dsp_sr(CScu* scu);
void dsp_rr(CScu* scu);
void dsp_sl(CScu* scu);
void dsp_rl(CScu* scu);
void dsp_rl8(CScu* scu);
void dsp_xmov1(CScu* scu);
void dsp_xmov2(CScu* scu);
void dsp_xmov3(CScu* scu);
void dsp_ymov1(CScu* scu);
void dsp_yclr(CScu* scu);
void dsp_ymov2(CScu* scu);
void dsp_ymov3(CScu* scu);
void dsp_mov(CScu* scu);
void dsp_mvi01(CScu* scu);
void dsp_mvi02(CScu* scu);
void dsp_mvi03(CScu* scu);
void dsp_mvi04(CScu* scu);
void dsp_mvi05(CScu* scu);
void dsp_mvi06(CScu* scu);
void dsp_mvi07(CScu* scu);
void dsp_mvi08(CScu* scu);
void dsp_mvi09(CScu* scu);
void dsp_mvi10(CScu* scu);
void dsp_mvi11(CScu* scu);
// dsp_mvi is the one entry point that takes its destination and a signed immediate as arguments
// instead of reading them from the instruction word, so a caller can pass values it decoded
// itself.
void dsp_mvi(CScu* scu, uint32_t destination, int32_t immediate);
void dsp_jmp_im(CScu* scu);
void dsp_jmp_z(CScu* scu);
void dsp_jmp_nz(CScu* scu);
void dsp_jmp_s(CScu* scu);
void dsp_jmp_ns(CScu* scu);
void dsp_jmp_c(CScu* scu);
void dsp_jmp_nc(CScu* scu);
void dsp_jmp_t0(CScu* scu);
void dsp_jmp_nt0(CScu* scu);
void dsp_jmp_zs(CScu* scu);
void dsp_jmp_nzs(CScu* scu);
void dsp_btm(CScu* scu);
void dsp_lps(CScu* scu);
void dsp_end(CScu* scu);
void dsp_endi(CScu* scu);
