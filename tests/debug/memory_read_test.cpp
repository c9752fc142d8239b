// The memory window's reads: 512 byte reads through the bus, served by the emulation thread
// while it runs and at once without it.
#include <gtest/gtest.h>

#include <cstdio>

#include "machine/debug_text.h"
#include "support/machine_fixture.h"

namespace {

// Waits until the read is there (the emulation thread serves it between iterations).
bool Take(CSaturn& m, uint32_t* start, uint8_t* bytes) {
    return WaitUntil([&] { return m.TakeMemoryRead(start, bytes); });
}

// Waits until the loop stands in its paused wait (parked) or has left it.
bool Parked(CSaturn& m, bool parked) {
    return WaitUntil([&] { return (m.m_bParkedPaused.load() != 0) == parked; });
}

}  // namespace

TEST(MemoryRead, WithoutAThreadTheCallerReadsAtOnce) {
    MachineFixture f;
    for (uint32_t i = 0; i < 16; ++i) f.Write(0x06000000 + i, i, ACCESS_BYTE);
    f.Write(0x06000010, 0x41, ACCESS_BYTE);
    f.m.RequestMemoryRead(0x06000000);
    uint32_t start = 0;
    uint8_t bytes[CSaturn::kMemoryReadBytes];
    ASSERT_TRUE(f.m.TakeMemoryRead(&start, bytes));
    EXPECT_EQ(start, 0x06000000u);
    const std::string dump = debug_text::MemoryDump(start, bytes);
    EXPECT_EQ(dump.substr(0, 78),
              "06000000: 00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F   ................\r\n");
    EXPECT_EQ(dump.substr(78 + 10, 3), "41 ");
    EXPECT_EQ(dump[78 + 60], 'A');
    // Taken once: nothing more until the next request.
    EXPECT_FALSE(f.m.TakeMemoryRead(&start, bytes));
}

TEST(MemoryRead, TheRunningThreadServesTheRequestAndPowerOffDropsIt) {
    CScratchDir dir;
    CRecordingHost host;
    dir.Write("bios.bin", SpinBios());
    CSaturn m(dir.File("bios.bin"));
    m.m_nPowerOffDelayMs = 0;
    ASSERT_EQ(m.PowerOn(), 1);
    bus_write(*m.m_pBus, 0x06000100, 0xCAFEBABE, ACCESS_LONG);
    uint32_t start = 0;
    uint8_t bytes[CSaturn::kMemoryReadBytes] = {};
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // The paused wait serves it too: the request wakes it.
            m.Pause();
            ASSERT_TRUE(Parked(m, true));
        }
        m.RequestMemoryRead(0x06000100);
        ASSERT_TRUE(Take(m, &start, bytes)) << round;
        EXPECT_EQ(start, 0x06000100u);
        EXPECT_EQ(bytes[0], 0xCA);
        EXPECT_EQ(bytes[3], 0xBE);
    }
    m.Go();
    EXPECT_TRUE(Parked(m, false));  // Go wakes the wait
    // A request that meets Power Off is never served, and nothing is read of deleted chips.
    m.RequestMemoryRead(0x06000000);
    m.PowerOff();
    EXPECT_FALSE(m.TakeMemoryRead(&start, bytes));
    m.RequestMemoryRead(0x06000000);
    EXPECT_FALSE(m.TakeMemoryRead(&start, bytes));
}

TEST(MemoryRead, EachAddressIsReadOnceInAscendingOrder) {
    MachineFixture f;
    f.host.Clear();
    f.m.RequestMemoryRead(0x40000000);  // nothing decodes there: every read is logged
    uint32_t start = 0;
    uint8_t bytes[CSaturn::kMemoryReadBytes];
    ASSERT_TRUE(f.m.TakeMemoryRead(&start, bytes));
    const std::vector<std::string> lines = f.host.Lines();
    ASSERT_EQ(lines.size(), CSaturn::kMemoryReadBytes);
    for (uint32_t i = 0; i < CSaturn::kMemoryReadBytes; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "Undecoded read access at %8X.B", 0x40000000u + i);
        EXPECT_EQ(lines[i].rfind(expected, 0), 0u) << lines[i];
        EXPECT_EQ(bytes[i], 0);
    }
}
