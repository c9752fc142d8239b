// Per-instruction conformance vectors (vectors/, gzip files; their origin and licence are beside
// them): load the state and memory, run one instruction and compare registers, memory and
// cycles. A vector file that is missing or cannot be read fails its family. Vectors that expect
// an address error are skipped (this interpreter has none); the reviewed differences below are
// the interpreter's deliberate departures from the microcoded model that produced the vectors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "m68k/m68k_internal.h"
#include "m68k_fixture.h"
#include "support/test_host.h"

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
    // A position past the end fails the reader.
    void Seek(size_t p) {
        if (p > m_data.size()) {
            Fail();
        } else {
            m_pos = p;
        }
    }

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

// The decompressed bytes of a gzip file, at most kMaxVectorFileBytes; false when the file cannot
// be opened or read, is no gzip stream, or holds more.
constexpr size_t kMaxVectorFileBytes = 16 << 20;

bool ReadGzip(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    if (gzdirect(in) != 0) {
        gzclose(in);
        error = path + " is not compressed";
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    for (;;) {
        const int n = gzread(in, chunk, sizeof chunk);
        if (n < 0) {
            int code = 0;
            error = path + ": " + gzerror(in, &code);
            gzclose(in);
            return false;
        }
        if (n == 0) break;
        if (bytes.size() + size_t(n) > kMaxVectorFileBytes) {
            gzclose(in);
            error = path + " holds more than " + std::to_string(kMaxVectorFileBytes) + " bytes";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (gzclose(in) != Z_OK) {
        error = path + ": damaged gzip stream";
        return false;
    }
    return true;
}

// All vectors of a file; false with the reason when the file cannot be read or is cut short.
bool LoadVectors(const std::string& path, std::vector<Vector>& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadGzip(path, bytes, error)) return false;
    Reader r(std::move(bytes));
    out.clear();
    if (r.U32() != 0x1A3F5D71) {
        error = path + ": no vector file";
        return false;
    }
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
    if (!r.ok() || out.size() != n) {
        error = path + ": cut short after " + std::to_string(out.size()) + " of " +
                std::to_string(n) + " vectors";
        return false;
    }
    if (out.empty()) {
        error = path + " holds no vectors";
        return false;
    }
    return true;
}

// What a run left different from the model, the data registers it left, and the data bytes the
// instruction read and wrote. kData: D0-D7; kRegisters: A0-A6, the stack pointers and the PC.
enum Field : unsigned { kData = 1, kRegisters = 2, kStatus = 4, kMemory = 8, kCycles = 16 };

struct Outcome {
    unsigned fields = 0;
    uint32_t gotSr = 0, wantSr = 0;
    uint32_t gotCycles = 0, wantCycles = 0;
    uint32_t gotD[8] = {};
    std::vector<uint8_t> bytesRead;
    std::vector<std::pair<uint32_t, uint8_t>> bytesWritten;
};

// Reviewed differences: the interpreter's deliberate departures from the model, each limited to
// the fields it may change and to the vectors its test picks.
struct Reviewed {
    const char* family;
    unsigned fields;
    bool (*applies)(const Vector& v, const Outcome& o);
    const char* reason;
};

uint32_t Opcode(const Vector& v) {
    return v.before.prefetch[0];
}

// BCHG, BCLR, BSET on a data register: 2 cycles more for bit numbers 0-15 than the model.
bool BitOnDataRegister(const Vector& v, const Outcome& o) {
    const uint32_t op = Opcode(v);
    return (op & 0x38) == 0 && (op & 0xC0) != 0 && o.gotCycles == o.wantCycles + 2;
}
// BTST Dn,#imm: 4 plus the immediate's effective-address time.
bool BtstDynamicImmediate(const Vector& v, const Outcome& o) {
    return (Opcode(v) & 0xF1FF) == 0x013C && o.gotCycles == 8 && o.wantCycles == 10;
}

// ANDI.L #imm,Dn: 14 cycles, where the model takes 16.
bool AndiLongDataRegister(const Vector& v, const Outcome& o) {
    return (Opcode(v) & 0xFFF8) == 0x0280 && o.gotCycles == 14 && o.wantCycles == 16;
}

// The word at an address in a vector's initial memory.
bool InitialWord(const Vector& v, uint32_t address, uint32_t& word) {
    for (const auto& [a, w] : v.before.ram) {
        if (a == address) {
            word = w;
            return true;
        }
    }
    return false;
}

// The model took exception 'vector': it ends at that vector's handler.
bool TookVector(const Vector& v, uint32_t vector) {
    uint32_t hi, lo;
    if (!InitialWord(v, vector * 4, hi) || !InitialWord(v, vector * 4 + 2, lo)) return false;
    return v.after.reg[18] - 4 == ((hi << 16) | lo);
}

// Effective-address time of a word's source field, word column.
int SourceEaCycles(uint32_t op) {
    return m68k_ea_cycles(m68k_ea_mode((op >> 3) & 7, op & 7), 2);
}

// CLR.B and CLR.W to memory: 6 + EA where the model takes 8 + EA.
bool ClrMemory(const Vector& v, const Outcome& o) {
    return (Opcode(v) & 0x38) != 0 && o.gotCycles + 2 == o.wantCycles;
}
// CLR.L Dn: 8 cycles where the model takes 6.
bool ClrLongDataRegister(const Vector& v, const Outcome& o) {
    return (Opcode(v) & 0xFFF8) == 0x4280 && o.gotCycles == 8 && o.wantCycles == 6;
}
// TRAPV with V set: 38 cycles where the model takes 34.
bool TrapvTrap(const Vector& v, const Outcome& o) {
    return TookVector(v, 7) && o.gotCycles == 38 && o.wantCycles == 34;
}
// ADDQ.W #q,An: 4 cycles where the model takes 8.
bool AddqWordAddressRegister(const Vector& v, const Outcome& o) {
    return (Opcode(v) & 0xF1F8) == 0x5048 && o.gotCycles == 4 && o.wantCycles == 8;
}
// DIVU and DIVS with a non-zero divisor: a flat 133 or 150 cycles plus EA.
bool DivuFlat(const Vector& v, const Outcome& o) {
    return !TookVector(v, 5) && o.gotCycles == uint32_t(133 + SourceEaCycles(Opcode(v)));
}
bool DivsFlat(const Vector& v, const Outcome& o) {
    return !TookVector(v, 5) && o.gotCycles == uint32_t(150 + SourceEaCycles(Opcode(v)));
}
// A zero divisor leaves C as it was (the model clears it); nothing else of SR differs.
bool ZeroDivideKeepsC(const Vector& v, const Outcome& o) {
    return TookVector(v, 5) && (o.gotSr ^ o.wantSr) == 1 && (v.before.reg[17] & 1) == (o.gotSr & 1);
}
// Divide overflow: V set, N, Z and C cleared, where the model leaves N and Z by its steps.
bool DivideOverflowFlags(const Vector&, const Outcome& o) {
    return (o.wantSr & 2) != 0 && (o.gotSr & 0x0F) == 2 && ((o.gotSr ^ o.wantSr) & ~0x0Du) == 0;
}
// CHK's trap: 40 + EA where the model takes 38 + EA.
bool ChkTrap(const Vector& v, const Outcome& o) {
    return TookVector(v, 6) && o.gotCycles == o.wantCycles + 2;
}
// TAS to memory: 14 + EA where the model takes 10 + EA.
bool TasMemory(const Vector& v, const Outcome& o) {
    return (Opcode(v) & 0x38) != 0 && o.gotCycles == o.wantCycles + 4;
}

// Decimal operations clear V where the model leaves it set.
bool DecimalClearsV(const Vector&, const Outcome& o) {
    return (o.gotSr ^ o.wantSr) == 0x02 && (o.gotSr & 0x02) == 0;
}

// The interpreter's decimal subtraction D - S - X in its three steps: the difference, the
// low-digit adjust, then the high-digit adjust, both adjusts testing the unadjusted difference.
struct DecimalDifference {
    uint8_t r;
    uint32_t c;
};
DecimalDifference SbcdSteps(uint32_t s, uint32_t d, uint32_t x) {
    const uint32_t t = (d - s - x) & 0xFF;
    const bool b = d < s + x, h = (d & 0x0F) < (s & 0x0F) + x;
    uint32_t u = t, c = 0;
    if ((t & 0x0F) > 9 || h) {
        u = (t - 6) & 0xFF;
        c = (t < 6 || b) ? 1 : 0;
    }
    if (t > 0x99 || b) return {uint8_t(u - 0x60), 1};
    return {uint8_t(u), c};
}

// SBCD of an operand with a digit above 9: the model corrects on the borrows alone, where the
// interpreter's adjusts also follow the unadjusted difference. The difference is reviewed only
// when the interpreter left exactly its three steps' result: the byte in Dx (register form) or
// written at Ax - 1 (Ax - 2 for A7) after both reads (memory form), every other data register as
// the model has it, and X and C the borrow, N bit 7, Z cleared unless the byte is 0, V cleared.
bool DecimalDigitAboveNine(const Vector& v, const Outcome& o) {
    const uint32_t op = Opcode(v), x = (op >> 9) & 7, y = op & 7;
    const bool memory = (op & 0x08) != 0;
    const uint32_t* before = v.before.reg;
    uint32_t s, d;
    if (memory) {
        if (o.bytesRead.size() != 2) return false;
        s = o.bytesRead[0];
        d = o.bytesRead[1];
    } else {
        s = before[y] & 0xFF;
        d = before[x] & 0xFF;
    }
    const auto digitAboveNine = [](uint32_t b) { return (b & 0x0F) > 9 || (b >> 4) > 9; };
    if (!digitAboveNine(s) && !digitAboveNine(d)) return false;

    const uint32_t sr = before[17];
    const DecimalDifference want = SbcdSteps(s, d, (sr >> 4) & 1);
    const uint32_t z = want.r != 0 ? 0 : (sr & 4);
    const uint32_t wantSr = (sr & 0xFFE0) | (want.c << 4) | (want.r & 0x80 ? 8 : 0) | z | want.c;
    if (o.gotSr != wantSr) return false;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t expected =
            !memory && i == x ? (before[x] & ~0xFFu) | want.r : v.after.reg[i];
        if (o.gotD[i] != expected) return false;
    }
    if (!memory) return o.bytesWritten.empty();
    // Ax as the source read left it (the same register is lowered twice).
    const auto step = [](uint32_t r) { return r == 7 ? 2u : 1u; };
    const bool s7 = (sr & 0x2000) != 0;
    const auto a = [&](uint32_t r) { return r < 7 ? before[8 + r] : before[s7 ? 16 : 15]; };
    const uint32_t ax = x == y ? a(x) - step(x) : a(x);
    const uint32_t p = (ax - step(x)) & 0xFFFFFF;
    return o.bytesWritten.size() == 1 && o.bytesWritten[0].first == p &&
           o.bytesWritten[0].second == want.r;
}

const Reviewed kReviewed[] = {
    {"AND.l", kCycles, AndiLongDataRegister, "ANDI.L to a data register charges 14"},
    {"BCHG", kCycles, BitOnDataRegister,
     "data-register bit operations charge the maximum whatever the bit number"},
    {"BCLR", kCycles, BitOnDataRegister,
     "data-register bit operations charge the maximum whatever the bit number"},
    {"BSET", kCycles, BitOnDataRegister,
     "data-register bit operations charge the maximum whatever the bit number"},
    {"BTST", kCycles, BtstDynamicImmediate, "BTST Dn,#imm charges 4 + the immediate's 4"},
    {"ABCD", kStatus, DecimalClearsV, "ABCD always clears V"},
    {"SBCD", kStatus, DecimalClearsV, "SBCD always clears V"},
    {"NBCD", kStatus, DecimalClearsV, "NBCD always clears V"},
    {"SBCD", kData | kMemory | kStatus, DecimalDigitAboveNine,
     "SBCD corrects digits above 9 on the uncorrected difference"},
    {"CLR.b", kCycles, ClrMemory, "CLR.B to memory charges 6 + EA"},
    {"CLR.w", kCycles, ClrMemory, "CLR.W to memory charges 6 + EA"},
    {"CLR.l", kCycles, ClrLongDataRegister, "CLR.L Dn charges 8"},
    {"TRAPV", kCycles, TrapvTrap, "TRAPV's trap charges 38"},
    {"ADD.w", kCycles, AddqWordAddressRegister, "ADDQ.W to An charges 4"},
    {"DIVU", kCycles, DivuFlat, "DIVU charges a flat 133 + EA"},
    {"DIVS", kCycles, DivsFlat, "DIVS charges a flat 150 + EA"},
    {"DIVU", kStatus, ZeroDivideKeepsC, "a zero divisor leaves C unchanged"},
    {"DIVS", kStatus, ZeroDivideKeepsC, "a zero divisor leaves C unchanged"},
    {"DIVU", kStatus, DivideOverflowFlags, "divide overflow clears N and Z"},
    {"DIVS", kStatus, DivideOverflowFlags, "divide overflow clears N and Z"},
    {"CHK", kCycles, ChkTrap, "CHK's trap charges 40 + EA"},
    {"TAS", kCycles, TasMemory, "TAS to memory charges 14 + EA"},
};

// A vector is a reviewed difference when the rows that apply to it cover every field that
// differs; the rows used are counted.
bool IsReviewed(const std::string& family, const Vector& v, const Outcome& o,
                std::map<const Reviewed*, int>& uses) {
    unsigned covered = 0;
    std::vector<const Reviewed*> used;
    for (const Reviewed& r : kReviewed) {
        if (family == r.family && (o.fields & r.fields) != 0 && r.applies(v, o)) {
            covered |= r.fields;
            used.push_back(&r);
        }
    }
    if (used.empty() || (o.fields & ~covered) != 0) return false;
    for (const Reviewed* r : used) ++uses[r];
    return true;
}

// Data bytes read and written by the running instruction, in order.
std::vector<uint8_t> g_bytesRead;
std::vector<std::pair<uint32_t, uint8_t>> g_bytesWritten;

uint32_t RecordByteRead(uint32_t address, const M68kMemRegion* region) {
    const uint8_t b = static_cast<const uint8_t*>(region->data)[(address - region->low) ^ 1];
    g_bytesRead.push_back(b);
    return b;
}

void RecordByteWrite(uint32_t address, uint32_t value, const M68kMemRegion* region) {
    static_cast<uint8_t*>(region->data)[(address - region->low) ^ 1] = uint8_t(value);
    g_bytesWritten.emplace_back(address, uint8_t(value));
}

// One flat 16 MB address space for every vector; byte reads and writes are recorded.
class VectorMachine : public M68kFlatMemory {
public:
    VectorMachine() {
        m_byteRead[0] = {0, kSize - 1, reinterpret_cast<void*>(&RecordByteRead), m_ram.data()};
        m_byteRead[1] = m_data[1];
        m_byteWrite[0] = {0, kSize - 1, reinterpret_cast<void*>(&RecordByteWrite), m_ram.data()};
        m_byteWrite[1] = m_data[1];
        for (M68kMemoryMap* map :
             {&m68k_context.supervisor, &m68k_context.user, &m68k_context.current}) {
            map->read_byte = m_byteRead;
            map->write_byte = m_byteWrite;
        }
    }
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
    // Empty when the state matches, else the first difference; every differing field goes to
    // the outcome.
    std::string Compare(const Vector& v, Outcome& o) {
        const M68kContext& c = m68k_context;
        const uint32_t* r = v.after.reg;
        std::string first;
        auto diff = [&](Field field, const std::string& what, uint32_t got, uint32_t want) {
            o.fields |= field;
            if (!first.empty()) return;
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s: got %08X want %08X", what.c_str(), got, want);
            first = buf;
        };
        static const char* kNames[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                       "a0", "a1", "a2", "a3", "a4", "a5", "a6"};
        for (int i = 0; i < 8; ++i)
            if (c.d[i] != r[i]) diff(kData, kNames[i], c.d[i], r[i]);
        for (int i = 0; i < 7; ++i)
            if (c.a[i] != r[8 + i]) diff(kRegisters, kNames[8 + i], c.a[i], r[8 + i]);
        const bool s = (c.sr & 0x2000) != 0;
        const uint32_t usp = s ? c.inactive_sp : c.a[7], ssp = s ? c.a[7] : c.inactive_sp;
        if (usp != r[15]) diff(kRegisters, "usp", usp, r[15]);
        if (ssp != r[16]) diff(kRegisters, "ssp", ssp, r[16]);
        if (c.sr != r[17]) diff(kStatus, "sr", c.sr, r[17]);
        // The model's PC is its prefetch address, 4 past the next instruction, except after STOP,
        // which stops without prefetching.
        const uint32_t pc = (c.interrupt_state & 1) ? r[18] : r[18] - 4;
        if (c.pc != pc) diff(kRegisters, "pc", c.pc, pc);
        for (const auto& [address, word] : v.after.ram) {
            if (PeekWord(address) != word)
                diff(kMemory, "ram " + std::to_string(address), PeekWord(address), word);
        }
        if (c.cycle_counter != v.cycles) diff(kCycles, "cycles", c.cycle_counter, v.cycles);
        for (int i = 0; i < 8; ++i) o.gotD[i] = c.d[i];
        o.gotSr = c.sr;
        o.wantSr = r[17];
        o.gotCycles = c.cycle_counter;
        o.wantCycles = v.cycles;
        return first;
    }
    void Clear(const Vector& v) {
        for (const auto& e : v.before.ram) PokeWord(e.first, 0);
        for (const auto& e : v.after.ram) PokeWord(e.first, 0);
    }

private:
    M68kMemRegion m_byteRead[2];
    M68kMemRegion m_byteWrite[2];
};

std::string VectorFile(const std::string& family) {
    return std::string(M68K_VECTORS_DIR) + "/" + family + ".json.bin.gz";
}

// The families the interpreter builds; one row per vector file, with the opcodes it runs when
// only part of a file's words are built.
struct Family {
    const char* file;
    bool (*built)(uint32_t opcode);
};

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
    {"MOVE.b", nullptr},
    {"MOVE.l", nullptr},
    {"MOVE.w", nullptr},
    {"MOVEA.l", nullptr},
    {"MOVEA.w", nullptr},
    {"MOVE.q", nullptr},
    {"NEGX.b", nullptr},
    {"NEGX.w", nullptr},
    {"NEGX.l", nullptr},
    {"CLR.b", nullptr},
    {"CLR.w", nullptr},
    {"CLR.l", nullptr},
    {"NEG.b", nullptr},
    {"NEG.w", nullptr},
    {"NEG.l", nullptr},
    {"NOT.b", nullptr},
    {"NOT.w", nullptr},
    {"NOT.l", nullptr},
    {"TST.b", nullptr},
    {"TST.w", nullptr},
    {"TST.l", nullptr},
    {"TAS", nullptr},
    {"SWAP", nullptr},
    {"EXT.w", nullptr},
    {"EXT.l", nullptr},
    {"MOVEfromSR", nullptr},
    {"MOVEtoCCR", nullptr},
    {"MOVEtoSR", nullptr},
    {"MOVEtoUSP", nullptr},
    {"MOVEfromUSP", nullptr},
    {"CHK", nullptr},
    {"LEA", nullptr},
    {"PEA", nullptr},
    {"MOVEM.w", nullptr},
    {"MOVEM.l", nullptr},
    {"TRAPV", nullptr},
    {"LINK", nullptr},
    {"UNLINK", nullptr},
    {"RTS", nullptr},
    {"RTR", nullptr},
    {"JSR", nullptr},
    {"JMP", nullptr},
    {"Bcc", nullptr},
    {"BSR", nullptr},
    {"DBcc", nullptr},
    {"Scc", nullptr},
    {"DIVU", nullptr},
    {"DIVS", nullptr},
    {"OR.b", nullptr},
    {"OR.w", nullptr},
    {"OR.l", nullptr},
    {"AND.b", nullptr},
    {"AND.w", nullptr},
    {"AND.l", nullptr},
    {"SUB.b", nullptr},
    {"SUB.w", nullptr},
    {"SUB.l", nullptr},
    {"SUBA.w", nullptr},
    {"SUBA.l", nullptr},
    {"SUBX.b", nullptr},
    {"SUBX.w", nullptr},
    {"SUBX.l", nullptr},
    {"ADD.b", nullptr},
    {"ADD.w", nullptr},
    {"ADD.l", nullptr},
    {"ADDA.w", nullptr},
    {"ADDA.l", nullptr},
    {"ADDX.b", nullptr},
    {"ADDX.w", nullptr},
    {"ADDX.l", nullptr},
    {"EOR.b", nullptr},
    {"EOR.w", nullptr},
    {"EOR.l", nullptr},
    {"CMP.b", nullptr},
    {"CMP.w", nullptr},
    {"CMP.l", nullptr},
    {"CMPA.w", nullptr},
    {"CMPA.l", nullptr},
    {"MULU", nullptr},
    {"MULS", nullptr},
    {"ABCD", nullptr},
    {"SBCD", nullptr},
    {"NBCD", nullptr},
    {"EXG", nullptr},
    {"ASL.b", nullptr},
    {"ASL.w", nullptr},
    {"ASL.l", nullptr},
    {"ASR.b", nullptr},
    {"ASR.w", nullptr},
    {"ASR.l", nullptr},
    {"LSL.b", nullptr},
    {"LSL.w", nullptr},
    {"LSL.l", nullptr},
    {"LSR.b", nullptr},
    {"LSR.w", nullptr},
    {"LSR.l", nullptr},
    {"ROL.b", nullptr},
    {"ROL.w", nullptr},
    {"ROL.l", nullptr},
    {"ROR.b", nullptr},
    {"ROR.w", nullptr},
    {"ROR.l", nullptr},
    {"ROXL.b", nullptr},
    {"ROXL.w", nullptr},
    {"ROXL.l", nullptr},
    {"ROXR.b", nullptr},
    {"ROXR.w", nullptr},
    {"ROXR.l", nullptr},
    {"ILLEGAL_LINEA", nullptr},
    {"ILLEGAL_LINEF", nullptr},
};

// A failing family names itself.
void PrintTo(const Family& family, std::ostream* os) {
    *os << family.file;
}

class M68kVectors : public ::testing::TestWithParam<Family> {};

TEST_P(M68kVectors, MatchTheModel) {
    const std::string family = GetParam().file;
    const auto built = GetParam().built;
    std::vector<Vector> vectors;
    std::string error;
    ASSERT_TRUE(LoadVectors(VectorFile(family), vectors, error)) << error;
    VectorMachine machine;
    int passed = 0, skipped = 0, reviewed = 0, failed = 0, unbuilt = 0;
    std::map<const Reviewed*, int> uses;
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
        g_bytesRead.clear();
        g_bytesWritten.clear();
        VectorMachine::RunOne();
        Outcome outcome;
        outcome.bytesRead = g_bytesRead;
        outcome.bytesWritten = g_bytesWritten;
        const std::string difference = machine.Compare(v, outcome);
        machine.Clear(v);
        if (difference.empty()) {
            ++passed;
        } else if (IsReviewed(family, v, outcome, uses)) {
            ++reviewed;
        } else {
            ++failed;
            ADD_FAILURE() << family << " vector \"" << v.name << "\": " << difference;
            if (failed > 10 && std::getenv("M68K_ALL_FAILURES") == nullptr) break;
        }
    }
    std::printf(
        "%-10s %3d passed, %3d reviewed differences, %3d address-error skipped, "
        "%3d not built, %3d failed\n",
        family.c_str(), passed, reviewed, skipped, unbuilt, failed);
    for (const auto& [r, n] : uses) std::printf("           %3d x %s\n", n, r->reason);
    RecordProperty("passed", passed);
    RecordProperty("reviewed", reviewed);
    EXPECT_EQ(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, M68kVectors, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             for (char& ch : n)
                                 if (ch == '.') ch = '_';
                             return n;
                         });

// Every family's file is there and whole; a missing, plain, damaged or cut file is an error,
// never an empty family.
TEST(M68kVectorFiles, EveryFamilyIsThereAndAnUnusableFileIsAnError) {
    std::vector<Vector> vectors;
    std::string error;
    for (const Family& f : kFamilies) {
        EXPECT_TRUE(LoadVectors(VectorFile(f.file), vectors, error)) << error;
        EXPECT_EQ(vectors.size(), 500u) << f.file;
    }
    // The first bytes of a real file: a gzip stream cut short, and whole records cut short.
    std::vector<uint8_t> packed;
    {
        std::ifstream in(VectorFile("NOP"), std::ios::binary);
        packed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(packed.size(), 1000u);
    std::vector<uint8_t> plain;
    ASSERT_TRUE(ReadGzip(VectorFile("NOP"), plain, error)) << error;
    CScratchDir dir;
    const auto pack = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        gzFile out = gzopen(dir.File(name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(gzwrite(out, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
        ASSERT_EQ(gzclose(out), Z_OK);
    };
    dir.Write("cut.gz", std::vector<uint8_t>(packed.begin(), packed.begin() + 1000));
    dir.Write("plain.bin", plain);
    pack("records-cut.gz", std::vector<uint8_t>(plain.begin(), plain.begin() + plain.size() / 2));
    pack("no-vectors.gz", {0x71, 0x5D, 0x3F, 0x1A, 0, 0, 0, 0});
    pack("other.gz", std::vector<uint8_t>(64, 0x55));
    for (const char* name :
         {"missing.gz", "cut.gz", "plain.bin", "records-cut.gz", "no-vectors.gz", "other.gz"}) {
        error.clear();
        EXPECT_FALSE(LoadVectors(dir.File(name), vectors, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    ASSERT_EQ(mkdir(dir.File("folder.gz").c_str(), 0755), 0);
    EXPECT_FALSE(LoadVectors(dir.File("folder.gz"), vectors, error));
}

}  // namespace
