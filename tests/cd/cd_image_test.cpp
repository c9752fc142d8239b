// Disc images as host input: what opens, what is refused with a reason, the environment
// variable that picks one, and a fuzz of CUE sheets and truncated images.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "cd/cd_fixture.h"

namespace {

using platform::CCdHostDrive;
using platform::CCdImageDrive;
using platform::ScsiResult;

bool ReadToc(CCdHostDrive& d, uint8_t* reply) {
    const uint8_t cdb[10] = {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0};
    ScsiResult r;
    return d.ExecuteScsi(0, 0, 0, cdb, 10, reply, 804, r);
}

bool ReadSector(CCdHostDrive& d, uint32_t lba, uint8_t* data) {
    const uint8_t cdb[12] = {0xBE, 0, 0, uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
                             0, 0, 1, 0x10, 0, 0};
    ScsiResult r;
    return d.ExecuteScsi(0, 0, 0, cdb, 12, data, 2352, r);
}

TEST(CdImage, RefusedImagesGiveAReason) {
    CScratchDir dir;
    dir.Write("disc.bin", TestDisc::Bin());
    dir.Write("short.bin", TestDisc::Bin(50, 0));
    dir.Write("empty.iso", {});
    dir.Write("lone.bin", {1, 2, 3});
    std::filesystem::create_directory(dir.Path() / "folder.cue");
    ASSERT_EQ(::mkfifo(dir.File("pipe.bin").c_str(), 0600), 0);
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
        {"nofile.cue", TestDisc::Cue("gone.bin"), "no readable regular file"},
        {"other.cue", TestDisc::Cue("disc.bin"), "the one named like the sheet"},
        {"fifo.cue", TestDisc::Cue("pipe.bin"), "no readable regular file"},
        {"dirfile.cue", TestDisc::Cue("folder.cue"), "no readable regular file"},
        {"order.cue", "FILE \"disc.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "in order"},
        {"noindex.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\n", "INDEX 01"},
        {"badmsf.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n",
         "bad INDEX"},
        {"quote.cue", "FILE \"disc.bin BINARY\n", "unclosed quote"},
        {"huge.cue", std::string(70000, ' '), "larger than 64 KB"},
        {"short.cue", TestDisc::Cue("short.bin"), "lead-out"},
        {"disc.cue", TestDisc::Cue() + "FILE \"disc.bin\" BINARY\n", "one BIN file"},
    };
    for (const auto& r : rows) {
        if (!r.cue.empty()) WriteText(dir, r.name, r.cue);
        std::string error;
        EXPECT_FALSE(CCdImageDrive::Open(dir.File(r.name), error)) << r.name;
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
    }
}

TEST(CdImage, IsoAndBinOpen) {
    CScratchDir dir;
    std::vector<uint8_t> iso(3 * 2048 + 100);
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
    EXPECT_EQ(head, (std::vector<uint8_t>{0, 18, 1, 1, 0, 0x14, 1, 0, 0, 0, 0, 0, 0, 0x14, 0xAA,
                                          0, 0, 0, 0, 3}));
    ASSERT_TRUE(ReadSector(*d, 2, data));
    EXPECT_EQ(data[0], 3);
    EXPECT_EQ(data[2047], 3);
    EXPECT_FALSE(ReadSector(*d, 3, data));  // the partial sector at the end is not a sector
    auto b = CCdImageDrive::Open(dir.File("disc.bin"), error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->TrackCount(), 2u);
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
    platform::SetCdHostOptions(platform::CdHostOptions());
    ASSERT_EQ(::setenv("TAMARACK_CD_IMAGE", dir.File("disc.cue").c_str(), 1), 0);
    auto d = platform::OpenCdHostDrive();
    EXPECT_NE(dynamic_cast<CCdImageDrive*>(d.get()), nullptr);
    ASSERT_EQ(::setenv("TAMARACK_CD_IMAGE", dir.File("none.cue").c_str(), 1), 0);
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
void Exercise(const std::string& path, bool* opened = nullptr) {
    std::string error;
    auto d = CCdImageDrive::Open(path, error);
    if (opened != nullptr) *opened = d != nullptr;
    if (!d) {
        EXPECT_FALSE(error.empty());
        return;
    }
    uint8_t toc[804] = {}, data[2352] = {};
    ASSERT_TRUE(ReadToc(*d, toc));
    const size_t length = size_t(toc[0]) << 8 | toc[1];
    ASSERT_LE(length + 2, sizeof toc);
    const uint8_t* leadOut = toc + length + 2 - 8;
    ASSERT_EQ(leadOut[2], 0xAA);
    const uint32_t end = uint32_t(leadOut[5]) << 16 | uint32_t(leadOut[6]) << 8 | leadOut[7];
    for (uint32_t lba : {0u, end / 2, end - 1, end, end + 1}) ReadSector(*d, lba, data);
}

TEST(CdImage, FuzzedSheetsAndTruncatedImages) {
    CScratchDir dir;
    dir.Write("fuzz.bin", TestDisc::Bin(20, 6));
    dir.Write("seed.bin", TestDisc::Bin(20, 6));
    const std::vector<std::string> seeds = {
        TestDisc::Cue("fuzz.bin", 20),
        "REM a sheet with more\nCATALOG 0000000000000\nFILE fuzz.bin BINARY\n TRACK 01 MODE2/2352\n"
        "  FLAGS DCP\n  INDEX 00 00:00:00\n  INDEX 01 00:00:02\n TRACK 2 AUDIO\n"
        "  INDEX 01 00:00:20\n",
        "FILE \"fuzz.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
        "INDEX 00 00:00:10\nINDEX 01 00:00:20\n",
    };
    const std::string alphabet = "0123456789:\" \n\r\tAFILETRACKINDEXMODE/2352BINARY\x01\xFF-";
    std::mt19937 rng(18);
    auto pick = [&](size_t n) { return n == 0 ? 0 : size_t(rng() % n); };
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int opened = 0, sheets = 0;
    for (; sheets < 3000 && std::chrono::steady_clock::now() < stop; ++sheets) {
        std::string s = seeds[pick(seeds.size())];
        const int edits = 1 + int(pick(4));
        for (int e = 0; e < edits && !s.empty(); ++e) {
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
        ASSERT_NO_FATAL_FAILURE(Exercise(dir.File("fuzz.cue"), &ok));
        opened += ok;
    }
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
    for (size_t size = 0; size <= bin.size(); size += 1 + pick(2352)) {
        dir.Write("cut.bin", std::vector<uint8_t>(bin.begin(), bin.begin() + long(size)));
        ASSERT_NO_FATAL_FAILURE(Exercise(dir.File("cut.cue")));
        dir.Write("cut.iso", std::vector<uint8_t>(iso.begin(), iso.begin() + long(size % iso.size())));
        ASSERT_NO_FATAL_FAILURE(Exercise(dir.File("cut.iso")));
    }
}

}  // namespace
