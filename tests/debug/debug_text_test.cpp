// The debug windows' texts without any window: typed values, register fields, the DSP lists
// and the memory dump.
#include <gtest/gtest.h>

#include "machine/debug_text.h"

using namespace debug_text;

TEST(DebugText, AddressesReadAsTheCScanReadsThem) {
    const struct {
        const char* text;
        uint32_t address;
    } cases[] = {
        {"", 0x00000000},          {"zz", 0x00000000},        {"abc", 0x00000ABC},
        {"6004000", 0x06004000},   {"06004000", 0x06004000},  {"123456789", 0x12345678},
        {"  fffffe00", 0xFFFFFE00}, {"12 34", 0x00000012},    {"0x10", 0x00000010},
        {"-1", 0xFFFFFFFF},        {"12g4", 0x00000012},
    };
    // At most eight hex digits are read, after leading blanks, stopping at a non-digit.
    // "123456789" gives 0x12345678, "0x10" gives 0x10, "-1" gives FFFFFFFF, and no digit gives 0.
    for (const auto& c : cases) EXPECT_EQ(ParseAddress(c.text), c.address) << '"' << c.text << '"';
}

TEST(DebugText, WordsReadFourDigitsAtMostAndNothingWithoutADigit) {
    const struct {
        const char* text;
        bool read;
        uint16_t value;
    } cases[] = {{"1", true, 0x0001}, {"12345", true, 0x1234}, {"ffff", true, 0xFFFF},
                 {"", false, 0x7777}, {"zz", false, 0x7777}, {" a", true, 0x000A}};
    for (const auto& c : cases) {
        uint16_t value = 0x7777;
        EXPECT_EQ(ParseWord(c.text, &value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(DebugText, Sh2FieldsInTheRefreshOrder) {
    Sh2Snapshot s;
    // R[n] = 0x1000 × n + n, so R[15] is 0xF00F; R[3] and R[4] are then overwritten.
    for (int n = 0; n < 16; ++n) s.R[n] = 0x1000u * n + n;
    s.R[3] = 0xABCD;
    s.R[4] = 0xFFFFFFFF;
    s.GBR = 1, s.VBR = 2, s.MACH = 3, s.MACL = 4, s.PC = 5, s.PR = 6, s.SR = 0xF0;
    const auto f = Sh2Fields(s);
    EXPECT_EQ(f[0], "00000000");
    EXPECT_EQ(f[3], "0000ABCD");
    EXPECT_EQ(f[4], "FFFFFFFF");
    EXPECT_EQ(f[15], "0000F00F");
    const char* rest[] = {"00000001", "00000002", "00000003", "00000004", "00000005", "00000006",
                          "000000F0"};
    // Fields 16 to 22 follow in the order GBR, VBR, MACH, MACL, PC, PR, SR.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f[16 + i], rest[i]) << i;
}

TEST(DebugText, DspWideValuesShowAtLeastTwelveDigits) {
    EXPECT_EQ(Wide(0xABCDEF01, 0x1234), "1234ABCDEF01");
    EXPECT_EQ(Wide(0, 0), "000000000000");
    // The high word comes first, padded to four digits; a high word of 0xFFFFFFFF gives all
    // sixteen digits.
    EXPECT_EQ(Wide(0x00000001, 0xFFFFFFFF), "FFFFFFFF00000001");

    ScuDspSnapshot d;
    d.ALU[0] = 0xABCDEF01, d.ALU[1] = 0x1234;
    d.MULTIPLIER[0] = 5, d.MULTIPLIER[1] = 0xFFFF;
    d.PH = 0x8001, d.ACL = 5, d.ACH = 0x12, d.PL = 0x80000000, d.RX = 1, d.RY = 2, d.RA0 = 0x10,
    d.WA0 = 0x20;
    for (int b = 0; b < 4; ++b) {
        // Each data RAM word is b << 8 | n, so MD[2][63] is 0x23F.
        for (int n = 0; n < 64; ++n) d.m_dataRam[b][n] = uint32_t(b << 8 | n);
    }
    const ScuDspTexts t = ScuDspFields(d);
    EXPECT_EQ(t.ALU, "1234ABCDEF01");
    // MULTIPLIER[1] = 0xFFFF becomes the high part and MULTIPLIER[0] = 5 the low part.
    EXPECT_EQ(t.MULTIPLIER, "FFFF00000005");
    EXPECT_EQ(t.PH, "8001");
    EXPECT_EQ(t.ACL, "00000005");
    EXPECT_EQ(t.ACH, "0012");
    EXPECT_EQ(t.PL, "80000000");
    EXPECT_EQ(t.RX, "00000001");
    EXPECT_EQ(t.RY, "00000002");
    EXPECT_EQ(t.RA0, "00000010");
    EXPECT_EQ(t.WA0, "00000020");
    EXPECT_EQ(t.MD[0][0], "00000000");
    EXPECT_EQ(t.MD[2][63], "0000023F");
    EXPECT_EQ(t.MD[3][5], "00000305");
}

TEST(DebugText, CdFieldsAreFourDigits) {
    // Six 16-bit values, each shown as four hex digits.
    CdBlockSnapshot cd{0x0001, 0xFFFF, 0x1234, 0, 0xA, 0xBEEF};
    const std::array<std::string, 6> expected = {"0001", "FFFF", "1234", "0000", "000A", "BEEF"};
    EXPECT_EQ(CdFields(cd), expected);
}

TEST(DebugText, MemoryDumpHas32LinesOf78Characters) {
    uint8_t bytes[kDumpBytes];
    for (uint32_t i = 0; i < kDumpBytes; ++i) bytes[i] = uint8_t(i);
    bytes[16] = 0x41, bytes[17] = 0x7F, bytes[18] = 0x80, bytes[19] = 0x0A, bytes[20] = 0x20,
    bytes[21] = 0x7E;
    const std::string dump = MemoryDump(0x06000000, bytes);
    // 32 lines of 78 characters = 2,496. Each line has a 10-character address, 47 hex characters,
    // three blanks, 16 characters of text and CRLF.
    ASSERT_EQ(dump.size(), 2496u);
    EXPECT_EQ(dump.substr(0, 78),
              "06000000: 00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F   ................\r\n");
    EXPECT_EQ(dump.substr(78, 78),
              "06000010: 41 7F 80 0A 20 7E 16 17-18 19 1A 1B 1C 1D 1E 1F   A...\x20~..........\r\n");
    EXPECT_EQ(dump.substr(31 * 78, 10), "060001F0: ");
    for (size_t line = 0; line < 32; ++line) EXPECT_EQ(dump.substr(line * 78 + 76, 2), "\r\n");

    // The line addresses wrap past FFFFFFFF.
    const std::string wrapped = MemoryDump(0xFFFFFE00, bytes);
    // 0xFFFFFE00 + 30 × 16 = 0xFFFFFFE0.
    EXPECT_EQ(wrapped.substr(30 * 78, 10), "FFFFFFE0: ");
    EXPECT_EQ(wrapped.substr(31 * 78, 10), "FFFFFFF0: ");
    const std::string top = MemoryDump(0xFFFFFF00, bytes);
    // 0xFFFFFF00 + 16 × 16 wraps to 0.
    EXPECT_EQ(top.substr(16 * 78, 10), "00000000: ");
}

TEST(DebugText, SpinMovesOneWindowWithWrap) {
    const struct {
        uint32_t address;
        int proposed;
        uint32_t moved;
    } cases[] = {{0x00000000, -1, 0xFFFFFE00}, {0x06000000, 1, 0x06000200},
                 {0xFFFFFF00, 1, 0x00000100},  {0x06000000, -1, 0x05FFFE00},
                 {0x06000000, 0, 0x06000000},  {0x06000000, 2, 0x06000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(SpinAddress(c.address, c.proposed), c.moved) << c.address << " " << c.proposed;
    }
}
