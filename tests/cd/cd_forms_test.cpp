// One disc written in the forms users' dumps come in (track modes, several files, pregaps and
// gaps, a sheet from another editor, command words in lower case, a ripping tool's comments,
// long titles in Japanese): each opens without a word from libcue and reads, through the CD
// block's registers, the same TOC and the same sector bytes as the disc written plainly, one
// BIN of MODE1/2352 and AUDIO tracks.
#include <algorithm>
#include <cstring>

#include "cd/cd_fixture.h"

namespace {

// A track of the disc: gap sectors before its INDEX 01 (zeros), then its own sectors.
struct DiscTrack {
    // True writes the track as AUDIO sectors; false writes it as MODE1/2352 data in the plain BIN.
    bool audio;
    // Zero-filled sectors before the track's INDEX 01. They take disc LBAs, so the track's own
    // sectors start that many LBAs later.
    uint32_t gap;
    uint32_t sectors;
};

// Packs a two-digit value as BCD, one decimal digit per nibble: 59 gives 0x59. Values above 99 do
// not fit.
uint8_t Bcd(uint32_t v) {
    return uint8_t(v / 10 * 16 + v % 10);
}

// count sectors from disc LBA lba in the file format of mode; gap sectors carry zeros.
std::vector<uint8_t> Sectors(const std::string& mode, uint32_t lba, uint32_t count,
                             bool gap = false) {
    std::vector<uint8_t> out;
    // Each sector advances lba, gap sectors too. The content depends only on the disc LBA, never
    // on the position in the file, so the same sector is byte-identical in every form that places
    // it.
    for (uint32_t n = 0; n < count; ++n, ++lba) {
        // Audio is 2,352 bytes of SectorByte with no header, or all zeros in a gap.
        if (mode == "AUDIO") {
            for (uint32_t i = 0; i < 2352; ++i) out.push_back(gap ? 0 : SectorByte(lba, i));
            continue;
        }
        std::vector<uint8_t> head;
        // Raw 2,352-byte modes get the sync pattern, then the header. The header's minute, second
        // and frame are BCD of fad = lba + 150, and its mode byte is 1 or 2. For example, lba 20
        // gives FAD 170, which is 00:02:20, so the bytes are 0x00, 0x02, 0x20.
        if (mode.ends_with("/2352")) {
            head = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
            const uint32_t fad = lba + 150;
            head.insert(head.end(), {Bcd(fad / 4500), Bcd(fad / 75 % 60), Bcd(fad % 75),
                                     uint8_t(mode.starts_with("MODE1") ? 1 : 2)});
        }
        // MODE2 adds an 8-byte subheader. For MODE2/2336 it is the whole head, since that mode has
        // no sync or header.
        if (mode.starts_with("MODE2")) head.insert(head.end(), {0, 0, 8, 0, 0, 0, 8, 0});
        out.insert(out.end(), head.begin(), head.end());
        for (uint32_t i = 0; i < 2048; ++i) out.push_back(gap ? 0 : SectorByte(lba, i));
        // Each tail pads the sector to its mode's size. MODE1/2352 is 16 + 2048 + 288. MODE2/2352
        // is 24 + 2048 + 280. MODE2/2336 is 8 + 2048 + 280. MODE1/2048 is user data alone.
        const size_t tail = mode == "MODE1/2048" ? 0 : mode == "MODE1/2352" ? 288 : 280;
        out.insert(out.end(), tail, 0xEC);  // EDC/ECC: not part of what is read
    }
    return out;
}

// Converts frames to MM:SS:FF at 75 frames a second and 4,500 a minute. For example, 26 gives
// 00:00:26 and 4,525 gives 01:00:25.
std::string Msf(uint32_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60,
                  frames % 75);
    return text;
}

// One way of writing the disc. disc is the track layout the plain copy is built from, files are
// written to the scratch folder as given, and sheet is saved under sheetName.
struct Form {
    const char* what;
    std::vector<DiscTrack> disc;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::string sheetName;
    std::string sheet;
};

// The disc as one BIN of MODE1/2352 and AUDIO sectors, its gaps written out as zero sectors.
void WritePlain(const CScratchDir& dir, const std::vector<DiscTrack>& disc) {
    // The sheet uses bare LF line ends and names a single file.
    std::vector<uint8_t> bin;
    std::string sheet = "FILE \"plain.bin\" BINARY\n";
    // lba runs through every gap and track in order, so each INDEX 01 lands after all earlier
    // sectors. For example, tracks {data 20}, {gap 5, 6}, {4} put INDEX 01 of track 2 at 00:00:25
    // and of track 3 at 00:00:31.
    uint32_t lba = 0;
    for (size_t t = 0; t < disc.size(); ++t) {
        const std::string mode = disc[t].audio ? "AUDIO" : "MODE1/2352";
        // Gaps are written into the BIN as zero sectors, so the plain sheet never needs PREGAP or
        // INDEX 00.
        const std::vector<uint8_t> gap = Sectors(mode, lba, disc[t].gap, true);
        bin.insert(bin.end(), gap.begin(), gap.end());
        lba += disc[t].gap;
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %s\n", t + 1, mode.c_str(),
                      Msf(lba).c_str());
        sheet += line;
        const std::vector<uint8_t> own = Sectors(mode, lba, disc[t].sectors);
        bin.insert(bin.end(), own.begin(), own.end());
        lba += disc[t].sectors;
    }
    dir.Write("plain.bin", bin);
    WriteText(dir, "plain.cue", sheet);
}

template <typename... Parts>
std::vector<uint8_t> Join(const Parts&... parts) {
    std::vector<uint8_t> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

std::vector<Form> Forms() {
    // Twenty data sectors and two audio tracks of 6 and 4 sectors, none with a gap: LBAs 0-19,
    // 20-25 and 26-29.
    const std::vector<DiscTrack> dataAudio = {{false, 0, 20}, {true, 0, 6}, {true, 0, 4}};
    const std::string plainSheet =
        "FILE \"Game (Disc 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:00:20\n  TRACK 03 AUDIO\n    INDEX 01 00:00:26\n";
    std::string crlf;
    for (char c : plainSheet) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The audio run of 10 sectors from LBA 20 covers both audio tracks, because Sectors depends
    // only on the LBA.
    const auto plainBin = Join(Sectors("MODE1/2352", 0, 20), Sectors("AUDIO", 20, 10));
    std::vector<uint8_t> bigEndian = Sectors("AUDIO", 20, 6);
    // Swaps each byte pair, so this file holds the MOTOROLA form of the samples. It reads as the
    // plain BIN only if the image drive swaps them back.
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
    std::string japanese;  // 3 bytes a character in UTF-8
    // 200 characters make 600 bytes.
    for (int i = 0; i < 200; ++i) japanese += "\u30B2";
    // A std::string holding one NUL. Concatenating it keeps the byte inside the sheet text, where
    // a NUL written in a string literal would end that literal.
    const std::string nul(1, '\0');
    // Each form's disc must match where its sheet puts sectors. In the gaps form, POSTGAP 3 plus
    // PREGAP 2 give track 2 a 5-sector gap that is absent from gaps.bin, so file offset 20 is disc
    // LBA 25. In the lower-case form, pregap 2 puts the audio file at LBA 22 and its index
    // 00:00:06 at LBA 28.
    return {
        {"a BIN named unlike the sheet",
         dataAudio,
         {{"Game (Disc 1).bin", plainBin}},
         "game.cue",
         plainSheet},
        {"a byte-order mark and CRLF line ends",
         dataAudio,
         {{"Game (Disc 1).bin", plainBin}},
         "bom.cue",
         "\xEF\xBB\xBF" + crlf},
        {"MODE1/2048: an ISO image in a sheet",
         {{false, 0, 20}, {true, 0, 6}},
         {{"game.iso", Sectors("MODE1/2048", 0, 20)}, {"track 2.bin", Sectors("AUDIO", 20, 6)}},
         "iso.cue",
         "FILE game.iso BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
         "FILE \"track 2.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"},
        {"MODE2/2336 and AUDIO in one file",
         {{false, 0, 20}, {true, 0, 6}},
         {{"m2.bin", Join(Sectors("MODE2/2336", 0, 20), Sectors("AUDIO", 20, 6))}},
         "m2.cue",
         "FILE m2.bin BINARY\n TRACK 01 MODE2/2336\n  INDEX 01 00:00:00\n"
         " TRACK 02 AUDIO\n  INDEX 01 00:00:20\n"},
        {"MODE2/2352",
         {{false, 0, 20}, {true, 0, 6}},
         {{"xa.bin", Join(Sectors("MODE2/2352", 0, 20), Sectors("AUDIO", 20, 6))}},
         "xa.cue",
         "FILE xa.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
         " TRACK 02 AUDIO\n  INDEX 01 00:00:20\n"},
        {"a file for each track",
         dataAudio,
         {{"t1.bin", Sectors("MODE1/2352", 0, 20)},
          {"t2.bin", Sectors("AUDIO", 20, 6)},
          {"t3.bin", Sectors("AUDIO", 26, 4)}},
         "multi.cue",
         "FILE t1.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
         "FILE t2.bin BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
         "FILE t3.bin BINARY\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n"},
        {"INDEX 00 pregaps inside the files",
         {{false, 0, 20}, {true, 2, 6}, {true, 3, 4}},
         {{"p1.bin", Sectors("MODE1/2352", 0, 20)},
          {"p2.bin", Join(Sectors("AUDIO", 20, 2, true), Sectors("AUDIO", 22, 6))},
          {"p3.bin", Join(Sectors("AUDIO", 28, 3, true), Sectors("AUDIO", 31, 4))}},
         "pregap.cue",
         "FILE p1.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
         "FILE p2.bin BINARY\n TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:00:02\n"
         "FILE p3.bin BINARY\n TRACK 03 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:00:03\n"},
        {"MOTOROLA: big-endian audio samples",
         {{false, 0, 20}, {true, 0, 6}},
         {{"data.bin", Sectors("MODE1/2352", 0, 20)}, {"audio.be", bigEndian}},
         "motorola.cue",
         "FILE data.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
         "FILE audio.be MOTOROLA\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"},
        {"command words in lower and mixed case (names and quoted text kept)",
         {{false, 0, 20}, {true, 2, 6}, {true, 0, 4}},
         {{"Disc One.bin", Sectors("MODE1/2352", 0, 20)}, {"audio", Sectors("AUDIO", 22, 10)}},
         "lower.cue",
         "rem written by a tool\ncatalog 0000000000000\nperformer \"the band\"\n"
         "title \"file track index\"\nfile \"Disc One.bin\" binary\n  track 01 mode1/2352\n"
         "    flags dcp\n    index 01 00:00:00\nFile audio Binary\n  Track 02 Audio\n"
         "    isrc ABCDE1234567\n    songwriter \"someone\"\n    pregap 00:00:02\n"
         "    index 01 00:00:00\n  track 03 audio\n    postgap 00:00:00\n    index 01 00:00:06\n"},
        {"comments and disc fields as ripping tools write them, no line end after the last line",
         dataAudio,
         {{"Game (Disc 1).bin", plainBin}},
         "ripped.cue",
         "REM GENRE Video Game\nREM DATE\nREM COMMENT \"ExactAudioCopy v1.0b3\n"
         "CATALOG 0000000000000\nPERFORMER \"Sega\"\nTITLE \"Game\"\n"
         "FILE \"Game (Disc 1).bin\" BINARY\nREM FILE TRACK INDEX\n  TRACK 01 MODE1/2352\n"
         "    TITLE Data\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    ISRC ABCDE1234567\n    PERFORMER \"Someone\"\n"
         "    INDEX 01 00:00:20\n  TRACK 03 AUDIO\n    REM REPLAYGAIN_TRACK_GAIN\n"
         "    INDEX 01 00:00:26"},
        {"CD-TEXT at disc level and in tracks, CATALOG late and ISRC early, in the forms libcue "
         "takes and others",
         dataAudio,
         {{"Game (Disc 1).bin", plainBin}},
         "cdtext.cue",
         "CDTEXTFILE \"Game.cdt\"\nISRC ABCDE1234567\nTITLE \"Game\"\nPERFORMER Sega\n"
         "SONGWRITER \"a b\"\nCOMPOSER \"c\"\nARRANGER d\nMESSAGE \"open\nDISC_ID 1A2B3C4D\n"
         "GENRE \"a\"b\nUPC_EAN 0000000000000\nSIZE_INFO \"0x01, 0x02\"\nTOC_INFO1 \"0x00\"\n"
         "TOC_INFO2 \"0x00\"\nFILE \"Game (Disc 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
         "    TITLE\"Data\"\n    CATALOG 0000000000000\n    composer x\n    INDEX 01 00:00:00\n"
         "    CDTEXTFILE x.cdt\n  TRACK 02 AUDIO\n    TITLE \"" +
             std::string(200, 'x') +
             "\"\n    SONGWRITER \"e\"\n    ARRANGER \"f g\"\n    MESSAGE \"h\"\n"
             "    DISC_ID x\n    GENRE x\n    UPC_EAN x\n    SIZE_INFO x\n    TOC_INFO1 x\n"
             "    TOC_INFO2 x\n    ISRC \"ABCDE1234567\"\n    INDEX 01 00:00:20\n"
             "  TRACK 03 AUDIO\n    INDEX 01 00:00:26\n    TITLE\n    REM\"x\"\n    REMARK x\n"
             "    PERFORMERS\n"},
        {"titles of 200 Japanese characters (600 bytes of UTF-8) at disc level and in a track, "
         "and a comment of 520 characters",
         dataAudio,
         {{"Game (Disc 1).bin", plainBin}},
         "longtext.cue",
         "TITLE \"" + japanese + "\"\nREM COMMENT " + std::string(520, 'c') +
             "\nFILE \"Game (Disc 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
             "  TRACK 02 AUDIO\n    TITLE \"" +
             japanese + "\"\n    INDEX 01 00:00:20\n  TRACK 03 AUDIO\n    INDEX 01 00:00:26\n"},
        {"control characters and a NUL byte in text lines",
         dataAudio,
         {{"Game (Disc 1).bin", plainBin}},
         "ctrltext.cue",
         "TITLE \"a\x1B[1mb\x7F\x01\"\nPERFORMER \"" + nul +
             "\"\nREM \f\v\b\nFILE \"Game (Disc 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
             "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"x" +
             nul + "y\"\n    INDEX 01 00:00:20\n  TRACK 03 AUDIO\n    INDEX 01 00:00:26\n"},
        {"PREGAP and POSTGAP outside the file",
         {{false, 0, 20}, {true, 5, 6}, {true, 0, 4}},
         {{"gaps.bin", Join(Sectors("MODE1/2352", 0, 20), Sectors("AUDIO", 25, 10))}},
         "gaps.cue",
         "FILE gaps.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n  POSTGAP 00:00:03\n"
         " TRACK 02 AUDIO\n  PREGAP 00:00:02\n  INDEX 01 00:00:20\n"
         " TRACK 03 AUDIO\n  INDEX 01 00:00:26\n"},
    };
}

class CdFormsTest : public CdBlockTest {
protected:
    // The TOC through the data port, the lead-out through GetSessionInfo, and every sector of
    // the disc at 2,352 bytes a sector through the sector data port.
    Words ReadDisc(const std::string& sheet) {
        // Build's factory opens imageName from the scratch folder.
        imageName = sheet;
        Build();
        InsertDisc();
        Words out;
        // Reads the TOC one 16-bit word at a time, kTocBytes / 2 reads in all.
        Command(0x0200);
        for (uint32_t i = 0; i < CCdBlock::kTocBytes / 2; ++i)
            out.push_back(Read(CCdBlock::kDataPort));
        Command(0x0300);
        const Words session = Crs();
        out.insert(out.end(), session.begin(), session.end());
        // Takes the lead-out FAD from the low byte of CR3 and all of CR4. For dataAudio it is 150
        // + 30 = 180.
        const uint32_t leadOutFad = (session[2] & 0xFF) << 16 | session[3];
        Command(0x6003);
        // Plays from FAD 150 for every sector before the lead-out: 30 sectors for a lead-out of
        // 180.
        Command(0x1000, 150, 0x0080, uint16_t(leadOutFad - 150));
        // Steps the drive once per FAD from 150 through the lead-out, one pass more than the
        // sectors played.
        for (uint32_t i = 150; i <= leadOutFad; ++i) drive->Pass();
        Command(0x6300);
        const size_t words = cd->m_sectorWords.size();
        // Each sector arrives as 2,352 bytes, which is 588 long reads of 4 bytes, so the whole
        // disc is 588 words per sector.
        EXPECT_EQ(words, (leadOutFad - 150) * 588u) << sheet;
        for (size_t i = 0; i < words; ++i) out.push_back(Read(CCdBlock::kSectorPort, ACCESS_LONG));
        // Destroys the block, so the next call builds a fresh one over another sheet.
        cd.reset();
        return out;
    }
};

TEST_F(CdFormsTest, EveryFormReadsAsItsPlainBin) {
    for (const Form& form : Forms()) {
        // The plain copy is rewritten for each form, since forms differ in tracks and gaps.
        WritePlain(dir, form.disc);
        for (const auto& [name, bytes] : form.files) dir.Write(name, bytes);
        WriteText(dir, form.sheetName, form.sheet);
        // libcue parses the sheet without a word on stderr.
        testing::internal::CaptureStderr();
        std::string error;
        // The sheet is opened once outside the block, so a parse failure shows its own error
        // message.
        EXPECT_TRUE(platform::CCdImageDrive::Open(dir.File(form.sheetName), error))
            << form.what << ": " << error;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << form.what;
        const Words plain = ReadDisc("plain.cue");
        const Words read = ReadDisc(form.sheetName);
        // Equal sizes keep the mismatch below inside both vectors.
        ASSERT_EQ(read.size(), plain.size()) << form.what;
        // Compared with == so that a failure reports only the index of the first differing word,
        // not every word of both discs.
        EXPECT_TRUE(read == plain)
            << form.what << ": first difference at word "
            << std::mismatch(read.begin(), read.end(), plain.begin()).first - read.begin();
    }
}

}  // namespace
