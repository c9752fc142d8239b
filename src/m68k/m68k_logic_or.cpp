// OR <ea>,Dn and OR Dn,<ea> at the three sizes; line 8's other words are SBCD, DIVU and DIVS.
#include "m68k/m68k_internal.h"

namespace {

// OR.L <ea>,Dn costs 6 + EA, 8 + EA from Dn or #<data>.
constexpr int ToRegisterCycles(int size, int mode) {
    // E.g. OR.W (A0),D1 costs 4 + m68k_ea_cycles(kEaInd, 2).
    const int base = size != 4 ? 4 : (mode == kEaDn || mode == kEaImm) ? 8 : 6;
    return base + m68k_ea_cycles(mode, size);
}

template <int D, int S, int M>
void OrToRegister(uint32_t op) {
    M68kEa<M, S> src;
    src.Prepare(op & 7);
    const uint32_t r = src.Read() | m68k_context.d[D];
    src.Finish();
    // Only the low S bits of r matter: m68k_set_dn<S> keeps Dn's upper bits and the flags are
    // taken at size S.
    m68k_set_dn<S>(D, r);
    m68k_flags_logic<S>(r);
    m68k_charge(ToRegisterCycles(S, M));
}

template <int D, int S, int M>
void OrToMemory(uint32_t op) {
    M68kEa<M, S> dst;
    dst.Prepare(op & 7);
    const uint32_t r = dst.Read() | m68k_context.d[D];
    // The result is written back before Finish applies the destination's register update.
    dst.Write(r);
    m68k_flags_logic<S>(r);
    dst.Finish();
    // Memory forms cost 8 + EA, or 12 + EA long, taken from the EA type's kCycles.
    m68k_charge((S == 4 ? 12 : 8) + M68kEa<M, S>::kCycles);
}

}  // namespace

void m68k_family_logic_or() {
    m68k_static_for<8>([&]<int D>() {
        m68k_static_for<3>([&]<int SizeIndex>() {
            constexpr int S = m68k_size_of(SizeIndex);
            m68k_static_for<kEaImm + 1>([&]<int M>() {
                const M68kPattern base = M68kPattern("1000dddossmmmrrr").Set('d', D).Set('s', m68k_size_field(S));
                // The o field picks the direction: 0 for <ea>,Dn over the data modes, 1 for
                // Dn,<ea> over the memory-alterable modes.
                if constexpr (m68k_ea_data(M)) m68k_add(base.Set('o', 0).SetEa('m', 'r', M), OrToRegister<D, S, M>);
                if constexpr (m68k_ea_memory_alterable(M))
                    m68k_add(base.Set('o', 1).SetEa('m', 'r', M), OrToMemory<D, S, M>);
            });
        });
    });
}
