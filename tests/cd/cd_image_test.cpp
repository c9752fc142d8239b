// Disc images as host input: what opens, what is refused with a reason, the environment
// variable that picks one, and a fuzz of CUE sheets and truncated images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "cd/cd_fixture.h"

namespace {

using platform::CCdHostDrive;
using platform::CCdImageDrive;
using platform::ScsiResult;

// Sends READ TOC (opcode 0x43) with the MSF bit clear, so addresses come back as LBAs. Bytes 7 and
// 8 give the allocation length 0x0324 = 804, which is the size of every TOC buffer here.
bool ReadToc(CCdHostDrive& d, uint8_t* reply) {
    const uint8_t cdb[10] = {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0};
    ScsiResult r;
    return d.ExecuteScsi(0, 0, 0, cdb, 10, reply, 804, r);
}

// Sends READ CD (opcode 0xBE) for one sector, with the LBA big-endian in bytes 3 to 5. The tests
// compare data from byte 0 on with the sector's user data.
bool ReadSector(CCdHostDrive& d, uint32_t lba, uint8_t* data) {
    const uint8_t cdb[12] = {0xBE, 0, 0, uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
                             0, 0, 1, 0x10, 0, 0};
    ScsiResult r;
    return d.ExecuteScsi(0, 0, 0, cdb, 12, data, 2352, r);
}

// Each row names a file to open and a piece of the reason Open must give. The files the rows refer
// to are set up first.
TEST(CdImage, RefusedImagesGiveAReason) {
    CScratchDir dir;
    dir.Write("disc.bin", TestDisc::Bin());
    // short.bin backs short.cue, which is refused at the lead-out.
    dir.Write("short.bin", TestDisc::Bin(50, 0));
    dir.Write("empty.iso", {});
    dir.Write("lone.bin", {1, 2, 3});
    // A directory named like a CUE sheet. It is refused when opened directly, and also when a
    // sheet's FILE names it.
    std::filesystem::create_directory(dir.Path() / "folder.cue");
    // A FIFO, so that fifo.cue's FILE names something that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(dir.File("pipe.bin").c_str(), 0600), 0);
    // They exist: only the backslash before the closing quote refuses the sheets that name them.
    dir.Write("x\\", TestDisc::Bin());
    dir.Write("x\\\\", TestDisc::Bin());
    // twoFiles follows the first FILE line of each backslash row. If that row's quoted name ran
    // on, it would close at the quote of this FILE line.
    const std::string twoFiles =
        "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE \"disc.bin\" BINARY\nTRACK 02 AUDIO\n"
        "INDEX 01 00:00:00\n";
    const struct {
        const char* name;
        std::string cue;  // written as name when not empty
        const char* reason;
    } rows[] = {
        {"missing.cue", "", "not a readable regular file"},
        {"folder.cue", "", "not a readable regular file"},
        {"disc.txt", "x", "not a CUE, BIN or ISO image"},
        {"empty.iso", "", "no whole sector"},
        {"lone.bin", "", "no CUE sheet beside"},
        {"unknown.cue", TestDisc::Cue() + "BOGUS 1\n", "unknown command"},
        {"nofile.cue", TestDisc::Cue("gone.bin"),
         "line 1 of the CUE sheet: FILE names no readable regular file \"gone.bin\": "
         "No such file or directory"},
        {"fifo.cue", TestDisc::Cue("pipe.bin"),
         "FILE names no readable regular file \"pipe.bin\": not a regular file"},
        {"dirfile.cue", TestDisc::Cue("folder.cue"),
         "FILE names no readable regular file \"folder.cue\": Is a directory"},
        {"order.cue", "FILE \"disc.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "in order"},
        {"noindex.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\n", "INDEX 01"},
        {"badmsf.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n",
         "bad INDEX"},
        {"quote.cue", "FILE \"disc.bin BINARY\n", "unclosed quote"},
        {"huge.cue", std::string(70000, ' '), "larger than 64 KB"},
        // Text lines are held to neither (the forms test reads them).
        {"long.cue", "FILE \"" + std::string(600, 'x') + "\" BINARY\n" + TestDisc::Cue(),
         "line 1 of the CUE sheet: line too long"},
        {"ctrl.cue", TestDisc::Cue() + "FLAGS DCP\x07\n",
         "line 6 of the CUE sheet: control character"},
        {"short.cue", TestDisc::Cue("short.bin"), "lead-out"},
        {"trailing.cue", TestDisc::Cue() + "FILE \"disc.bin\" BINARY\n",
         "the last FILE of the CUE sheet has no track"},
        {"notrack.cue",
         "FILE disc.bin BINARY\nFILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 2 of the CUE sheet: FILE without a track"},
        {"backwards.cue", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:10\n"
         "TRACK 02 AUDIO\nINDEX 01 00:00:05\n", "track positions are malformed"},
        {"gap.cue", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nPREGAP 00:00\nINDEX 01 00:00:00\n",
         "line 3 of the CUE sheet: bad gap"},
        // What libcue's grammar refuses (with a line on stderr) is refused before it.
        {"quotedcommand.cue", "\"FILE\" disc.bin BINARY\n",
         "line 1 of the CUE sheet: quoted command"},
        {"quotedrem.cue", "\"REM\" a note\n" + TestDisc::Cue(),
         "line 1 of the CUE sheet: quoted command"},
        {"quotedmode.cue", "FILE disc.bin BINARY\nTRACK 01 \"MODE1/2352\"\nINDEX 01 00:00:00\n",
         "line 2 of the CUE sheet: quoted keyword, number or time"},
        {"quotedtype.cue", "FILE disc.bin \"BINARY\"\n", "line 1 of the CUE sheet: quoted keyword"},
        {"quotedtime.cue", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 \"00:00:00\"\n",
         "line 3 of the CUE sheet: quoted keyword"},
        {"glued.cue", "FILE \"disc.bin\"BINARY\n",
         "line 1 of the CUE sheet: no blank after a closing"},
        // libcue reads \" as a quote inside the word (after another backslash too), up to the
        // next quote: here the next FILE's.
        {"backslash.cue", "FILE \"x\\\" BINARY\n" + twoFiles,
         "line 1 of the CUE sheet: backslash before a closing quote"},
        {"backslashes.cue", "FILE \"x\\\\\" BINARY\n" + twoFiles,
         "line 1 of the CUE sheet: backslash before a closing quote"},
    };
    // Rows with an empty cue are not written. They open a file made above, or one that does not
    // exist.
    for (const auto& r : rows) {
        if (!r.cue.empty()) WriteText(dir, r.name, r.cue);
        std::string error;
        EXPECT_FALSE(CCdImageDrive::Open(dir.File(r.name), error)) << r.name;
        // Only a substring of the reason is matched, so a row may include the line prefix or leave
        // it out.
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
    }
}

TEST(CdImage, IsoAndBinOpen) {
    CScratchDir dir;
    std::vector<uint8_t> iso(3 * 2048 + 100);
    // Each byte holds its sector number plus one. Sector 2 is all 3s, and the 100 bytes after
    // three whole sectors make no fourth sector.
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = uint8_t(i / 2048 + 1);
    dir.Write("game.iso", iso);
    dir.Write("disc.bin", TestDisc::Bin());
    WriteText(dir, "disc.cue", TestDisc::Cue());
    std::string error;
    auto d = CCdImageDrive::Open(dir.File("game.iso"), error);
    ASSERT_TRUE(d) << error;
    uint8_t toc[804] = {}, data[2352] = {};
    ASSERT_TRUE(ReadToc(*d, toc));
    const std::vector<uint8_t> head(toc, toc + 20);
    // The header gives data length 18 (the two bytes after it plus two 8-byte descriptors) and
    // first and last track 1. Then comes track 1 at LBA 0, then the lead-out 0xAA at LBA 3, the
    // count of whole 2,048-byte sectors.
    EXPECT_EQ(head, (std::vector<uint8_t>{0, 18, 1, 1, 0, 0x14, 1, 0, 0, 0, 0, 0, 0, 0x14, 0xAA,
                                          0, 0, 0, 0, 3}));
    ASSERT_TRUE(ReadSector(*d, 2, data));
    EXPECT_EQ(data[0], 3);
    EXPECT_EQ(data[2047], 3);
    EXPECT_FALSE(ReadSector(*d, 3, data));  // the partial sector at the end is not a sector
    // The BIN opens directly because disc.cue stands beside it (lone.bin, which has none, is
    // refused), and it shows that sheet's two tracks.
    auto b = CCdImageDrive::Open(dir.File("disc.bin"), error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->TrackCount(), 2u);
    // While the image is ejected, reads fail; Insert brings the same image back.
    b->Eject();
    EXPECT_FALSE(ReadSector(*b, 0, data));
    b->Insert();
    EXPECT_TRUE(ReadSector(*b, 0, data));
    EXPECT_EQ(data[5], SectorByte(0, 5));
}

TEST(CdImage, EnvironmentVariablePicksTheImage) {
    CScratchDir dir;
    CRecordingHost host;
    dir.Write("disc.bin", TestDisc::Bin());
    WriteText(dir, "disc.cue", TestDisc::Cue());
    // Default host options are set before OpenCdHostDrive reads the variable.
    platform::SetCdHostOptions(platform::CdHostOptions());
    ASSERT_EQ(::setenv("TAMARACK_CD_IMAGE", dir.File("disc.cue").c_str(), 1), 0);
    auto d = platform::OpenCdHostDrive();
    EXPECT_NE(dynamic_cast<CCdImageDrive*>(d.get()), nullptr);
    ASSERT_EQ(::setenv("TAMARACK_CD_IMAGE", dir.File("none.cue").c_str(), 1), 0);
    // A path that does not open still yields a drive, one that reports no media. The success and
    // the refusal are each logged once.
    auto e = platform::OpenCdHostDrive();
    ::unsetenv("TAMARACK_CD_IMAGE");
    char reply[16] = {};
    EXPECT_EQ(e->SendString("status cdaudio media present wait", reply, sizeof reply), 0u);
    EXPECT_STREQ(reply, "false");
    EXPECT_EQ(host.CountContaining("CD : disc image \""), 1u);
    EXPECT_EQ(host.CountContaining("CD : cannot use disc image \""), 1u);
    EXPECT_EQ(host.CountContaining("not a readable regular file; the drive is empty"), 1u);
}

// Opens an image and reads its TOC, sectors at its start, middle and end, and past the end.
void Exercise(const std::string& path, bool* opened = nullptr, std::string* reason = nullptr) {
    std::string error;
    auto d = CCdImageDrive::Open(path, error);
    // Both outputs are filled whether or not the image opened.
    if (opened != nullptr) *opened = d != nullptr;
    if (reason != nullptr) *reason = error;
    if (!d) {
        EXPECT_FALSE(error.empty());
        return;
    }
    uint8_t toc[804] = {}, data[2352] = {};
    ASSERT_TRUE(ReadToc(*d, toc));
    // The big-endian data length in bytes 0 and 1 counts the bytes after itself. So the last
    // descriptor, the lead-out, starts 8 bytes before offset length + 2.
    const size_t length = size_t(toc[0]) << 8 | toc[1];
    ASSERT_LE(length + 2, sizeof toc);
    const uint8_t* leadOut = toc + length + 2 - 8;
    ASSERT_EQ(leadOut[2], 0xAA);
    // The low 24 bits of the lead-out's LBA give the sector count, for example 3 for the ISO in
    // IsoAndBinOpen.
    const uint32_t end = uint32_t(leadOut[5]) << 16 | uint32_t(leadOut[6]) << 8 | leadOut[7];
    // The reads' results are not checked. Both end and end + 1 lie past the last sector.
    for (uint32_t lba : {0u, end / 2, end - 1, end, end + 1}) ReadSector(*d, lba, data);
}

// Files past 4 GB (sparse here): offsets are 64-bit, and a second file starts after the first.
TEST(CdImage, FilesPastFourGigabytes) {
    CScratchDir dir;
    // 2,300,010 × 2,352 = 5,409,623,520 bytes, past 2^32 = 4,294,967,296, so byte offsets of the
    // late sectors need more than 32 bits.
    constexpr uint32_t kSectors = 2300010;  // 5.4 GB of 2,352-byte sectors
    constexpr uint32_t kMarked = kSectors - 5;
    {
        const int fd = ::open(dir.File("big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate gives the file its full size without writing it; only the marked sector is
        // written.
        ASSERT_EQ(::ftruncate(fd, off_t(uint64_t(kSectors) * 2352)), 0);
        uint8_t sector[2352] = {};  // Mode 1: the user data after 16 bytes of sync and header
        for (uint32_t i = 0; i < 2048; ++i) sector[16 + i] = SectorByte(kMarked, i);
        // Writes at byte 2,300,005 × 2,352 = 5,409,611,760, an offset that needs 64 bits.
        ASSERT_EQ(::pwrite(fd, sector, 2352, off_t(uint64_t(kMarked) * 2352)), 2352);
        ::close(fd);
    }
    dir.Write("audio.bin", TestDisc::Bin(0, 3));
    WriteText(dir, "big.cue",
              "FILE big.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
              "FILE audio.bin BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
    std::string error;
    auto d = CCdImageDrive::Open(dir.File("big.cue"), error);
    ASSERT_TRUE(d) << error;
    uint8_t toc[804] = {}, data[2352] = {};
    ASSERT_TRUE(ReadToc(*d, toc));
    // Finds the LBA of descriptor n: skip 4 header bytes and 8 bytes per descriptor, then read the
    // descriptor's last 4 bytes. Descriptor 1 is track 2 and descriptor 2 is the lead-out.
    auto lba = [&](int descriptor) {
        const uint8_t* p = toc + 4 + 8 * descriptor + 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    // Track 2 starts right after big.bin's sectors, and the lead-out comes 3 sectors later, which
    // is audio.bin's length.
    EXPECT_EQ(lba(1), kSectors);
    EXPECT_EQ(lba(2), kSectors + 3);
    ASSERT_TRUE(ReadSector(*d, kMarked, data));
    // With user data returned from byte 0, data[i] is sector[16 + i] as written above.
    EXPECT_EQ(data[3], uint8_t(kMarked));
    EXPECT_EQ(data[100], SectorByte(kMarked, 100));
    ASSERT_TRUE(ReadSector(*d, kSectors + 1, data));
    EXPECT_EQ(data[7], SectorByte(1, 7));  // the audio file's second sector
}

TEST(CdImage, FuzzedSheetsAndTruncatedImages) {
    CScratchDir dir;
    dir.Write("fuzz.bin", TestDisc::Bin(20, 6));
    // seed.bin is a copy of fuzz.bin, used at the end to open the seeds unmutated.
    dir.Write("seed.bin", TestDisc::Bin(20, 6));
    const std::vector<std::string> seeds = {
        TestDisc::Cue("fuzz.bin", 20),
        "REM a sheet with more\nCATALOG 0000000000000\nFILE fuzz.bin BINARY\n TRACK 01 MODE2/2352\n"
        "  FLAGS DCP\n  INDEX 00 00:00:00\n  INDEX 01 00:00:02\n TRACK 2 AUDIO\n"
        "  INDEX 01 00:00:20\n",
        "FILE \"fuzz.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
        "INDEX 00 00:00:10\nINDEX 01 00:00:20\n",
        "\xEF\xBB\xBF" "FILE \"fuzz.bin\" BINARY\r\n TRACK 01 MODE1/2352\r\n  INDEX 01 00:00:00\r\n"
        "  POSTGAP 00:00:02\r\nFILE \"fuzz\\2.bin\" MOTOROLA\r\n TRACK 02 AUDIO\r\n"
        "  PREGAP 00:00:01\r\n  INDEX 01 00:00:00\r\n",
    };
    // fuzz2.bin backs the MOTOROLA FILE lines that randomLine inserts.
    dir.Write("fuzz2.bin", TestDisc::Bin(0, 5));
    // Names with a backslash: inside one libcue reads it as written; before the closing quote,
    // as a quote inside the name (up to the next quote).
    dir.Write("fuzz\\2.bin", TestDisc::Bin(0, 5));
    // A name ending in a backslash: the backslash edit applied to FILE "fuzz.bin" spells it.
    dir.Write("fuzz.bin\\", TestDisc::Bin(20, 6));
    // Whole-line edits keep most sheets well formed, so that they reach libcue and the layout.
    const char* const modes[] = {"AUDIO", "MODE1/2048", "MODE1/2352", "MODE2/2336", "MODE2/2352"};
    // Lines the layout does not use, which libcue's grammar is particular about (where a field
    // stands, quotes, REM's words): each passes the check wherever it stands.
    const std::vector<std::string> textLines = {
        "CATALOG 0000000000000", "ISRC ABCDE1234567", "TITLE \"x y\"", "PERFORMER x", "REM DATE",
        "REM GENRE a b", "REM \"open", "SONGWRITER \"a b\"", "COMPOSER x", "ARRANGER \"open",
        "MESSAGE \"a\"b", "DISC_ID 1A2B3C4D", "GENRE \"Video Game\"", "TOC_INFO1 x", "TOC_INFO2 x",
        "UPC_EAN 0000000000000", "SIZE_INFO \"x\"", "CDTEXTFILE \"disc.cdt\"", "TITLE\"glued\"",
        "isrc x", "title", "REMARK x", "TITLEX", "REM " + std::string(600, 'x'),
        "TITLE \"\x1B\x01\""};
    // Lines it refuses before libcue does.
    const char* const picky[] = {"FLAGS \"DCP\"", "\"TRACK\" 01 AUDIO", "INDEX 01 \"00:00:00\"",
                                 "FILE \"fuzz.bin\"BINARY", "\"TITLE\" x"};
    // Builds one line of seven kinds. Times use minutes 0 to 1, seconds 0 to 59 and frames 0 to
    // 74, and the default kind adds one more INDEX 01.
    auto randomLine = [&](std::mt19937& r) -> std::string {
        char msf[16];
        std::snprintf(msf, sizeof msf, "%02u:%02u:%02u", unsigned(r() % 2), unsigned(r() % 60),
                      unsigned(r() % 75));
        switch (r() % 7) {
        case 0: return r() % 2 ? "FILE fuzz.bin BINARY" : "FILE \"fuzz2.bin\" MOTOROLA";
        case 1: return "TRACK 0" + std::to_string(1 + r() % 4) + " " + modes[r() % 5];
        case 2: return "INDEX 0" + std::to_string(r() % 3) + " " + msf;
        case 3: return std::string(r() % 2 ? "PREGAP " : "POSTGAP ") + msf;
        case 4: return "FLAGS DCP";
        case 5:
            // Two draws in three give a text line; the rest give a picky one.
            return r() % 3 ? textLines[r() % textLines.size()] : picky[r() % std::size(picky)];
        default: return "INDEX 01 " + std::string(msf);
        }
    };
    // Byte edits draw from sheet keywords, digits, quotes, blanks, line ends, control bytes and a
    // backslash.
    const std::string alphabet = "0123456789:\" \n\r\tAFILETRACKINDEXMODE/2352BINARY\x01\xFF-\\";
    std::mt19937 rng(18);
    // pick(0) returns 0 instead of taking a remainder by zero.
    auto pick = [&](size_t n) { return n == 0 ? 0 : size_t(rng() % n); };
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Where each mutated sheet ends: refused by our line check, by libcue, by the layout of its
    // files, or opened.
    int opened = 0, sheets = 0, byCheck = 0, byLibcue = 0, lineParsed = 0;
    // What the check lets through libcue parses without a word on stderr (or a leak).
    testing::internal::CaptureStderr();
    // Runs at most 3,000 sheets or ten seconds, whichever ends first. Odd sheets get line edits
    // and even sheets get byte edits.
    for (; sheets < 3000 && std::chrono::steady_clock::now() < stop; ++sheets) {
        std::string s = seeds[pick(seeds.size())];
        // Between 1 and 4 edits per sheet.
        const int edits = 1 + int(pick(4));
        if (sheets % 2 == 1) {
            std::vector<std::string> lines;
            // Splits on \n. A final line end adds no empty line, and a \r stays on its line.
            for (size_t at = 0; at < s.size();) {
                const size_t end = std::min(s.find('\n', at), s.size());
                lines.push_back(s.substr(at, end - at));
                at = end + 1;
            }
            for (int e = 0; e < edits; ++e) {
                // at may equal lines.size(); then only the insert applies, at the end.
                const size_t at = pick(lines.size() + 1);
                // op 3 inserts a random line, 0 erases, 4 adds a backslash, 1 duplicates, and 2
                // swaps with a random line.
                const int op = int(pick(5));
                if (op == 3) {
                    lines.insert(lines.begin() + long(at), randomLine(rng));
                } else if (at < lines.size() && op == 0) {
                    lines.erase(lines.begin() + long(at));
                } else if (at < lines.size() && op == 4) {  // a backslash before the last quote
                    const size_t close = lines[at].rfind('"');
                    if (close != std::string::npos) lines[at].insert(close, 1, '\\');
                } else if (at < lines.size() && op == 1) {
                    lines.insert(lines.begin() + long(at), lines[at]);
                } else if (at < lines.size()) {
                    std::swap(lines[at], lines[pick(lines.size())]);
                }
            }
            s.clear();
            for (const std::string& line : lines) s += line + "\n";
            if (pick(3) == 0 && !s.empty()) s.pop_back();  // no line end after the last line
        }
        // Byte edits replace one byte, insert one, erase 1 to 8, copy up to 39 bytes from
        // elsewhere in the sheet, or insert a random number.
        for (int e = 0; e < edits && !s.empty() && sheets % 2 == 0; ++e) {
            const size_t at = pick(s.size());
            switch (pick(5)) {
            case 0: s[at] = alphabet[pick(alphabet.size())]; break;
            case 1: s.insert(at, 1, alphabet[pick(alphabet.size())]); break;
            case 2: s.erase(at, 1 + pick(8)); break;
            case 3: s.insert(at, s.substr(pick(s.size()), pick(40))); break;
            case 4: s.insert(at, std::to_string(rng())); break;
            }
        }
        WriteText(dir, "fuzz.cue", s);
        bool ok = false;
        std::string reason;
        ASSERT_NO_FATAL_FAILURE(Exercise(dir.File("fuzz.cue"), &ok, &reason));
        opened += ok;
        // These prefixes mark the line check's refusals.
        if (reason.starts_with("line ") || reason.starts_with("the CUE sheet holds no") ||
            reason.starts_with("the last ")) {
            ++byCheck;
            // A refusal names a line the layout needs, never a text line.
            size_t at = 0;
            // atoi reads the number after "line ", and the loop steps past n − 1 line ends; for
            // example, n = 3 stops at the start of the third line. Other reasons give 0 and stay
            // on the first line.
            for (int n = std::atoi(reason.c_str() + 5); n > 1 && at < s.size(); --n) {
                at = std::min(s.find('\n', at), s.size()) + 1;
            }
            // substr stops at the sheet's end when no line end follows.
            std::string refused = s.substr(at, s.find('\n', at) - at);
            // Drops the CR of CRLF seeds and the indent, so the line compares equal to a textLines
            // entry.
            if (!refused.empty() && refused.back() == '\r') refused.pop_back();
            refused.erase(0, refused.find_first_not_of(' '));
            // Only line-edited sheets are held to this, since their text lines stay whole.
            EXPECT_TRUE(sheets % 2 == 0 || std::find(textLines.begin(), textLines.end(),
                                                     refused) == textLines.end())
                << reason << "\n" << s;
        } else if (reason == "the CUE sheet cannot be parsed") {
            ++byLibcue;
        } else if (sheets % 2 == 1) {
            ++lineParsed;
        }
    }
    // Whatever passed the check reached libcue without a word on stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(byLibcue, 0);
    // parsed counts sheets refused by neither; sheets refused by the layout and sheets that opened
    // both count.
    const int parsed = sheets - byCheck - byLibcue;
    std::printf("CUE fuzz: %d sheets; %d refused by the line check, %d by libcue; %d (%d%%) "
                "parsed, %d of them opened; of the line-edited half %d parsed\n",
                sheets, byCheck, byLibcue, parsed, sheets > 0 ? parsed * 100 / sheets : 0, opened,
                lineParsed);
    RecordProperty("parsed", parsed);
    RecordProperty("opened", opened);
    // seed is a copy, so seeds is left unchanged. Only the first fuzz.bin is renamed, and the
    // fourth seed's fuzz\2.bin stays.
    for (std::string seed : seeds) {
        seed.replace(seed.find("fuzz.bin"), 8, "seed.bin");
        WriteText(dir, "seed.cue", seed);
        std::string error;
        EXPECT_TRUE(CCdImageDrive::Open(dir.File("seed.cue"), error)) << error;
    }
    RecordProperty("sheets", sheets);
    EXPECT_GT(sheets, 100);
    EXPECT_GT(opened, 0);
    // The image cut at every few bytes, under a sheet that promises all of it.
    const std::vector<uint8_t> bin = TestDisc::Bin(20, 6);
    WriteText(dir, "cut.cue", TestDisc::Cue("cut.bin", 20));
    std::vector<uint8_t> iso(5 * 2048);
    // Sizes go from 0 upward in steps of 1 to 2,352 bytes, so cuts fall both on and inside sector
    // bounds.
    for (size_t size = 0; size <= bin.size(); size += 1 + pick(2352)) {
        dir.Write("cut.bin", std::vector<uint8_t>(bin.begin(), bin.begin() + long(size)));
        ASSERT_NO_FATAL_FAILURE(Exercise(dir.File("cut.cue")));
        // The ISO cut is size modulo 10,240; for example, 12,000 gives 1,760 bytes, less than one
        // sector.
        dir.Write("cut.iso", std::vector<uint8_t>(iso.begin(), iso.begin() + long(size % iso.size())));
        ASSERT_NO_FATAL_FAILURE(Exercise(dir.File("cut.iso")));
    }
}

}  // namespace
