// Region tables: look-ups, host layout, long accesses across region ends, unmapped memory.
#include <gtest/gtest.h>

#include <vector>

#include "m68k/m68k.h"

namespace {

// Direct regions 0x1000-0x10FF and 0x1100-0x11FF, and a callback region 0x3000-0x30FF; a
// third direct entry overlaps the first to show that the earlier entry wins.
class MemoryTest : public ::testing::Test {
protected:
    MemoryTest() : a(0x100 + 2, 0), b(0x100 + 2, 0) {
        m68k_init();
        m_data[0] = {0x1000, 0x10FF, nullptr, a.data()};
        m_data[1] = {0x1080, 0x10FF, nullptr, b.data()};
        m_data[2] = {0x1100, 0x11FF, nullptr, b.data()};
        m_data[3] = {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr};
        m_reads[0] = {0x3000, 0x30FF, reinterpret_cast<void*>(Read), nullptr};
        m_writes[0] = {0x3000, 0x30FF, reinterpret_cast<void*>(Write), nullptr};
        for (int i = 1; i < 5; ++i) m_reads[i] = m_writes[i] = m_data[i - 1];
        m68k_context = M68kContext{};
        m68k_context.current = {nullptr, m_reads, m_reads, m_writes, m_writes};
        s_log.clear();
    }
    static uint32_t Read(uint32_t address, const M68kMemRegion*) {
        s_log.push_back(address);
        return 0xAB00 | (address & 0xFF);
    }
    static void Write(uint32_t address, uint32_t value, const M68kMemRegion*) {
        s_log.push_back(address);
        s_log.push_back(value);
    }
    std::vector<uint8_t> a, b;
    M68kMemRegion m_data[4], m_reads[5], m_writes[5];
    static std::vector<uint32_t> s_log;
};
std::vector<uint32_t> MemoryTest::s_log;

TEST_F(MemoryTest, HostLayoutAndUpperByte) {
    m68k_write8(0x1001, 0x12);
    EXPECT_EQ(a[0], 0x12);  // guest byte 1 is host byte 0
    m68k_write16(0x1010, 0xBEEF);
    EXPECT_EQ(a[0x10] | a[0x11] << 8, 0xBEEF);
    m68k_write32(0xFF001020, 0x11223344);  // the upper byte is ignored
    EXPECT_EQ(m68k_read16(0x1020), 0x1122u);
    EXPECT_EQ(m68k_read16(0x1022), 0x3344u);
    EXPECT_EQ(m68k_read32(0x1020), 0x11223344u);
    EXPECT_EQ(m68k_read8(0x1020), 0x11u);
    // A word at an odd address is the host value there: guest bytes x + 2 and x - 1.
    EXPECT_EQ(m68k_read16(0x1021), 0x4411u);
    // The first matching entry serves.
    m68k_write16(0x1090, 0x5555);
    EXPECT_EQ(a[0x90], 0x55);
    EXPECT_EQ(b[0x10], 0);
}

TEST_F(MemoryTest, UnmappedAndCallbacks) {
    EXPECT_EQ(m68k_read8(0x5000), 0xFFu);
    EXPECT_EQ(m68k_read16(0x5000), 0xFFFFu);
    EXPECT_EQ(m68k_read32(0x5000), 0xFFFFFFFFu);
    m68k_write16(0x5000, 0);  // dropped
    EXPECT_EQ(m68k_read32(0x3010), 0xAB10AB12u);
    m68k_write32(0x3020, 0x11112222);
    EXPECT_EQ(s_log, (std::vector<uint32_t>{0x3010, 0x3012, 0x3020, 0x1111, 0x3022, 0x2222}));
    EXPECT_EQ(m68k_read8(0x30FF), 0xFFu);  // low 8 bits of the callback's value
}

TEST_F(MemoryTest, LongsAcrossRegionEnds) {
    // A long write starting one word below a region stores only its low half.
    m68k_write32(0x0FFE, 0xAAAABBBB);
    EXPECT_EQ(a[0] | a[1] << 8, 0xBBBB);
    EXPECT_EQ(m68k_read32(0x0FFE), 0xFFFFFFFFu);
    // At high - 1 of a region the low word is a fresh look-up: the next region, or nothing.
    m68k_write32(0x10FE, 0x12345678);
    EXPECT_EQ(m68k_read32(0x10FE), 0x12345678u);
    EXPECT_EQ(b[0] | b[1] << 8, 0x5678);
    m68k_write32(0x11FE, 0x12345678);
    EXPECT_EQ(m68k_read32(0x11FE), 0x1234FFFFu);
    // A word at the last byte of a region: the byte past the end reads 0xFF, its write is dropped.
    a[0x101] = 0x77;
    m68k_write8(0x10FE, 0x42);
    EXPECT_EQ(m68k_read16(0x10FF), 0xFF42u);
    m68k_write16(0x10FF, 0x9999);
    EXPECT_EQ(a[0x101], 0x77);
    EXPECT_EQ(a[0xFF], 0x99);
}

}  // namespace
