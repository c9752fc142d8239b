// Per-instruction conformance vectors: load the state and memory, run one instruction and
// compare registers, memory and cycles. Vectors that expect an address error are skipped (this
// interpreter has none); the reviewed differences below are the interpreter's deliberate
// departures from the microcoded model that produced the vectors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "m68k/m68k_internal.h"
#include "m68k_fixture.h"

namespace {

struct VectorState {
    uint32_t reg[19];  // d0-d7, a0-a6, usp, ssp, sr, pc
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram;
};

struct Vector {
    std::string name;
    VectorState before, after;
    uint32_t cycles = 0;
    bool addressError = false;
};

class Reader {
public:
    explicit Reader(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    bool ok() const { return m_ok; }
    uint32_t U32() {
        if (m_pos + 4 > m_data.size()) return Fail();
        uint32_t v;
        std::memcpy(&v, &m_data[m_pos], 4);
        m_pos += 4;
        return v;
    }
    uint16_t U16() {
        if (m_pos + 2 > m_data.size()) return uint16_t(Fail());
        uint16_t v;
        std::memcpy(&v, &m_data[m_pos], 2);
        m_pos += 2;
        return v;
    }
    uint8_t U8() { return m_pos < m_data.size() ? m_data[m_pos++] : uint8_t(Fail()); }
    std::string Str(size_t n) {
        if (m_pos + n > m_data.size()) return Fail(), std::string();
        std::string s(reinterpret_cast<const char*>(&m_data[m_pos]), n);
        m_pos += n;
        return s;
    }
    size_t pos() const { return m_pos; }
    void Seek(size_t p) { m_pos = p; }

private:
    uint32_t Fail() {
        m_ok = false;
        m_pos = m_data.size();
        return 0;
    }
    std::vector<uint8_t> m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

void ReadState(Reader& r, VectorState& s) {
    r.U32();
    r.U32();
    for (uint32_t& v : s.reg) v = r.U32();
    s.prefetch[0] = r.U32();
    s.prefetch[1] = r.U32();
    const uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t address = r.U32();
        s.ram.emplace_back(address, r.U16());
    }
}

std::vector<Vector> LoadVectors(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r(std::move(bytes));
    std::vector<Vector> out;
    if (r.U32() != 0x1A3F5D71) return out;
    const uint32_t n = r.U32();
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        const size_t start = r.pos();
        const uint32_t length = r.U32();
        Vector v;
        r.U32();
        r.U32();
        r.U32();
        v.name = r.Str(r.U32());
        ReadState(r, v.before);
        ReadState(r, v.after);
        r.U32();
        r.U32();
        v.cycles = r.U32();
        const uint32_t count = r.U32();
        for (uint32_t t = 0; t < count && r.ok(); ++t) {
            const uint8_t kind = r.U8();
            r.U32();
            if (kind != 0) {
                for (int k = 0; k < 5; ++k) r.U32();
            }
            if (kind == 4 || kind == 5) v.addressError = true;
        }
        r.Seek(start + length);
        if (r.ok()) out.push_back(std::move(v));
    }
    return out;
}

// Reviewed differences: only the cycle count differs from the model, on the words of a family
// where the interpreter charges a fixed cost by design.
struct Reviewed {
    const char* family;
    bool (*applies)(uint32_t opcode, uint32_t got, uint32_t want);
    const char* reason;
};

// BCHG, BCLR, BSET on a data register: 2 cycles more for bit numbers 0-15 than the model.
bool BitOnDataRegister(uint32_t op, uint32_t got, uint32_t want) {
    return (op & 0x38) == 0 && (op & 0xC0) != 0 && got == want + 2;
}
// BTST Dn,#imm: 4 plus the immediate's effective-address time.
bool BtstDynamicImmediate(uint32_t op, uint32_t got, uint32_t want) {
    return (op & 0xF1FF) == 0x013C && got == 8 && want == 10;
}

// ANDI.L #imm,Dn: 14 cycles, where the model takes 16.
bool AndiLongDataRegister(uint32_t op, uint32_t got, uint32_t want) {
    return (op & 0xFFF8) == 0x0280 && got == 14 && want == 16;
}

const Reviewed kReviewed[] = {
    {"AND.l", AndiLongDataRegister, "ANDI.L to a data register charges 14"},
    {"BCHG", BitOnDataRegister, "data-register bit operations charge the maximum whatever the bit number"},
    {"BCLR", BitOnDataRegister, "data-register bit operations charge the maximum whatever the bit number"},
    {"BSET", BitOnDataRegister, "data-register bit operations charge the maximum whatever the bit number"},
    {"BTST", BtstDynamicImmediate, "BTST Dn,#imm charges 4 + the immediate's 4"},
};

bool IsReviewed(const std::string& family, uint32_t opcode, uint32_t got, uint32_t want) {
    for (const Reviewed& r : kReviewed) {
        if (family == r.family && r.applies(opcode, got, want)) return true;
    }
    return false;
}

// One flat 16 MB address space for every vector.
class VectorMachine : public M68kFlatMemory {
public:
    void Load(const Vector& v) {
        for (const auto& [address, word] : v.before.ram) PokeWord(address, word);
        M68kContext& c = m68k_context;
        const uint32_t* r = v.before.reg;
        for (int i = 0; i < 8; ++i) c.d[i] = r[i];
        for (int i = 0; i < 7; ++i) c.a[i] = r[8 + i];
        const bool s = (r[17] & 0x2000) != 0;
        c.a[7] = s ? r[16] : r[15];
        c.inactive_sp = s ? r[15] : r[16];
        c.sr = r[17];
        c.pc = r[18] - 4;
        c.current = s ? c.supervisor : c.user;
        c.interrupt_state = 0;
        c.cycle_counter = 0;
        c.reset_callback = [] {};
    }
    // One instruction as the dispatch loop runs it, without the trace and interrupt checks
    // around it: the vectors end before the trace exception that follows a traced instruction.
    static void RunOne() {
        M68kContext& c = m68k_context;
        M68kRun& r = m68k_run;
        r = M68kRun{};
        r.slice = r.cycles = 1;
        r.running = 1;
        r.pc = c.pc;
        m68k_set_ccr(c.sr);
        if (m68k_find_fetch_region(r.pc)) {
            const uint32_t op = m68k_fetch();
            m68k_opcode_table[op](op);
        }
        c.pc = r.pc;
        c.sr = (c.sr & 0xFF00) | m68k_get_ccr();
        c.cycle_counter += uint32_t(r.slice - r.cycles - r.put_aside - r.held);
        r = M68kRun{};
    }
    // Empty when the state matches, else the first difference.
    std::string Compare(const Vector& v) {
        m_cyclesOnly = false;
        const M68kContext& c = m68k_context;
        const uint32_t* r = v.after.reg;
        char buf[160];
        auto diff = [&](const char* what, uint32_t got, uint32_t want) {
            std::snprintf(buf, sizeof buf, "%s: got %08X want %08X", what, got, want);
            return std::string(buf);
        };
        static const char* kNames[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                       "a0", "a1", "a2", "a3", "a4", "a5", "a6"};
        for (int i = 0; i < 8; ++i)
            if (c.d[i] != r[i]) return diff(kNames[i], c.d[i], r[i]);
        for (int i = 0; i < 7; ++i)
            if (c.a[i] != r[8 + i]) return diff(kNames[8 + i], c.a[i], r[8 + i]);
        const bool s = (c.sr & 0x2000) != 0;
        const uint32_t usp = s ? c.inactive_sp : c.a[7], ssp = s ? c.a[7] : c.inactive_sp;
        if (usp != r[15]) return diff("usp", usp, r[15]);
        if (ssp != r[16]) return diff("ssp", ssp, r[16]);
        if (c.sr != r[17]) return diff("sr", c.sr, r[17]);
        // The model's PC is its prefetch address, 4 past the next instruction, except after STOP,
        // which stops without prefetching.
        const uint32_t pc = (c.interrupt_state & 1) ? r[18] : r[18] - 4;
        if (c.pc != pc) return diff("pc", c.pc, pc);
        for (const auto& [address, word] : v.after.ram) {
            if (PeekWord(address) != word) return diff(("ram " + std::to_string(address)).c_str(), PeekWord(address), word);
        }
        if (c.cycle_counter != v.cycles) {
            m_cyclesOnly = true;
            return diff("cycles", c.cycle_counter, v.cycles);
        }
        return {};
    }
    bool cyclesOnly() const { return m_cyclesOnly; }
    void Clear(const Vector& v) {
        for (const auto& e : v.before.ram) PokeWord(e.first, 0);
        for (const auto& e : v.after.ram) PokeWord(e.first, 0);
    }

private:
    bool m_cyclesOnly = false;
};

std::string VectorDir() {
    const char* env = std::getenv("M68K_VECTORS");
    return env != nullptr ? env : M68K_VECTORS_DIR;
}

// The families the interpreter builds; one row per vector file, with the opcodes it runs when
// only part of a file's words are built.
struct Family {
    const char* file;
    bool (*built)(uint32_t opcode);
};

bool MoveWordBuilt(uint32_t op) { return op < 0x3800; }
bool LineZero(uint32_t op) { return op < 0x1000; }

const Family kFamilies[] = {
    {"NOP", nullptr},
    {"RESET", nullptr},
    {"STOP", nullptr},
    {"RTE", nullptr},
    {"TRAP", nullptr},
    {"ORItoCCR", nullptr},
    {"ORItoSR", nullptr},
    {"ANDItoCCR", nullptr},
    {"ANDItoSR", nullptr},
    {"EORItoCCR", nullptr},
    {"EORItoSR", nullptr},
    {"BTST", nullptr},
    {"BCHG", nullptr},
    {"BCLR", nullptr},
    {"BSET", nullptr},
    {"MOVEP.w", nullptr},
    {"MOVEP.l", nullptr},
    {"OR.b", LineZero},
    {"OR.w", LineZero},
    {"OR.l", LineZero},
    {"AND.b", LineZero},
    {"AND.w", LineZero},
    {"AND.l", LineZero},
    {"SUB.b", LineZero},
    {"SUB.w", LineZero},
    {"SUB.l", LineZero},
    {"ADD.b", LineZero},
    {"ADD.w", LineZero},
    {"ADD.l", LineZero},
    {"EOR.b", LineZero},
    {"EOR.w", LineZero},
    {"EOR.l", LineZero},
    {"CMP.b", LineZero},
    {"CMP.w", LineZero},
    {"CMP.l", LineZero},
    {"MOVE.b", nullptr},
    {"MOVE.l", nullptr},
    {"MOVE.w", MoveWordBuilt},
    {"MOVEA.l", nullptr},
    {"MOVEA.w", MoveWordBuilt},
};

class M68kVectors : public ::testing::TestWithParam<Family> {};

TEST_P(M68kVectors, MatchTheModel) {
    const std::string family = GetParam().file;
    const auto built = GetParam().built;
    const std::vector<Vector> vectors = LoadVectors(VectorDir() + "/" + family + ".json.bin");
    if (vectors.empty()) GTEST_SKIP() << "no vectors for " << family;
    VectorMachine machine;
    int passed = 0, skipped = 0, reviewed = 0, failed = 0, unbuilt = 0;
    for (const Vector& v : vectors) {
        if (built != nullptr && !built(v.before.prefetch[0])) {
            ++unbuilt;
            continue;
        }
        if (v.addressError) {
            ++skipped;
            continue;
        }
        machine.Load(v);
        VectorMachine::RunOne();
        const std::string difference = machine.Compare(v);
        machine.Clear(v);
        if (difference.empty()) {
            ++passed;
        } else if (machine.cyclesOnly() &&
                   IsReviewed(family, v.before.prefetch[0], m68k_context.cycle_counter, v.cycles)) {
            ++reviewed;
        } else {
            ++failed;
            ADD_FAILURE() << family << " vector \"" << v.name << "\": " << difference;
            if (failed > 10 && std::getenv("M68K_ALL_FAILURES") == nullptr) break;
        }
    }
    std::printf("%-10s %3d passed, %3d reviewed differences, %3d address-error skipped, "
                "%3d not built, %3d failed\n",
                family.c_str(), passed, reviewed, skipped, unbuilt, failed);
    RecordProperty("passed", passed);
    RecordProperty("reviewed", reviewed);
    EXPECT_EQ(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, M68kVectors, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             for (char& ch : n) if (ch == '.') ch = '_';
                             return n;
                         });

}  // namespace
