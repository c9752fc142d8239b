// The disc-image back end: a CUE sheet with the files it names (the sheet parsed by libcue after
// our own line check, the files read here) or an ISO file of 2,048-byte sectors. The disc is laid
// out as a list of extents: runs of sectors in one file, or gap sectors that read as zeros.
#include <libcue.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/cd_host.h"
#include "platform/host_file.h"

namespace platform {

namespace {

constexpr uint32_t kUserDataBytes = 2048;
constexpr uint32_t kRawBytes = 2352;
// The CD block's frame addresses are 24 bits wide (FAD = LBA + 150).
constexpr uint32_t kMaxSectors = 0xFFFFFF - 150 + 1;
constexpr size_t kMaxCueBytes = 65536;
constexpr size_t kMaxCueLine = 512;
constexpr unsigned kMaxMsfFrames = 99 * 4500 + 59 * 75 + 74;

// The track modes read: how a track's sectors lie in its file and where a sector's user data
// sits in one of them.
struct SectorFormat {
    const char* name;  // as a sheet writes it
    TrackMode libcue;  // as libcue reports it
    uint32_t sectorBytes;
    uint32_t userOffset;  // the 2,048 user bytes of a data sector (Mode 2: form 1)
    bool audio;
};
constexpr SectorFormat kModes[] = {
    {"AUDIO", MODE_AUDIO, 2352, 0, true},
    {"MODE1/2048", MODE_MODE1, 2048, 0, false},
    {"MODE1/2352", MODE_MODE1_RAW, 2352, 16, false},
    {"MODE2/2336", MODE_MODE2, 2336, 8, false},
    {"MODE2/2352", MODE_MODE2_RAW, 2352, 24, false},
};
constexpr uint8_t kModeIso = 1;  // an ISO file's sectors: MODE1/2048

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads a whole regular file of at most limit bytes.
bool ReadSmallFile(const std::string& path, size_t limit, std::string& text, std::string& error) {
    uint64_t size = 0;
    const int fd = OpenRegularDescriptor(path, false, &size);
    if (fd < 0) {
        error = "not a readable regular file";
        return false;
    }
    if (size > limit) {
        ::close(fd);
        error = "the CUE sheet is larger than 64 KB";
        return false;
    }
    text.assign(size, '\0');  // at most limit
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    text.resize(got);
    return true;
}

// A sheet as editors write it: a UTF-8 byte-order mark dropped, CRLF and lone CR made LF.
std::string NormaliseCueText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            out += '\n';
        }
    }
    return out;
}

// A word of a CUE line: its text runs from begin to end (inside the quotes of a quoted word).
struct WordSpan {
    size_t begin, end;
    bool quoted;
};

// Splits a CUE line into words; a double-quoted word may hold blanks. False on an open quote.
bool SplitSpans(const std::string& line, std::vector<WordSpan>& spans) {
    spans.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            spans.push_back(WordSpan{i + 1, close, true});
            i = close + 1;
        } else {
            const size_t begin = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            spans.push_back(WordSpan{begin, i, false});
        }
    }
    return true;
}

bool IsOneOf(const std::string& word, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return word == n; });
}

// A line that the disc's layout does not use: a comment (REM), CD-TEXT, the file of CD-TEXT, the
// disc's catalogue number or a track's recording code. Its keyword in any case heads the line and
// anything may follow, glued to it or not (libcue's reader, too, takes the keyword and then
// whatever comes next), an open quote too: libcue gets the line empty.
bool IsTextLine(const std::string& line) {
    const size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    const std::string head = Upper(line.substr(at, 10));  // as long as the longest keyword
    for (const char* keyword : {"REM", "TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER",
                                "MESSAGE", "DISC_ID", "GENRE", "TOC_INFO1", "TOC_INFO2", "UPC_EAN",
                                "SIZE_INFO", "CDTEXTFILE", "CATALOG", "ISRC"}) {
        if (head.starts_with(keyword)) return true;
    }
    return false;
}

// The copy of a checked sheet that libcue parses: command words and their keywords (file types,
// track modes, flags) made upper case, as libcue reads only them, while file names and quoted
// text stay as written; text lines left empty, as libcue reads some words after REM as commands
// of its own and takes its text fields only in some places and forms; and a line end after the
// last line, which its grammar needs.
std::string LibcueText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 1);
    std::vector<WordSpan> spans;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        auto upper = [&](const WordSpan& w) {
            for (size_t i = w.begin; i < w.end; ++i) {
                line[i] = char(std::toupper(static_cast<unsigned char>(line[i])));
            }
        };
        auto word = [&](size_t i) {  // a keyword is never quoted
            const WordSpan& w = spans[i];
            return w.quoted ? std::string() : Upper(line.substr(w.begin, w.end - w.begin));
        };
        if (IsTextLine(line)) {
            line.clear();
        } else if (SplitSpans(line, spans) && !spans.empty() &&
                   IsOneOf(word(0), {"FILE", "TRACK", "INDEX", "PREGAP", "POSTGAP", "FLAGS"})) {
            const std::string cmd = word(0);
            upper(spans[0]);
            if (cmd == "FILE" && spans.size() == 3 &&
                IsOneOf(word(2), {"BINARY", "MOTOROLA", "WAVE", "MP3", "AIFF"})) {
                upper(spans[2]);
            } else if (cmd == "TRACK" && spans.size() == 3 &&
                       IsOneOf(word(2), {"AUDIO", "CDG", "MODE1/2048", "MODE1/2352", "MODE2/2336",
                                         "MODE2/2352", "CDI/2336", "CDI/2352"})) {
                upper(spans[2]);
            } else if (cmd == "FLAGS") {
                for (size_t i = 1; i < spans.size(); ++i) {
                    if (IsOneOf(word(i), {"DCP", "4CH", "PRE", "SCMS"})) upper(spans[i]);
                }
            }
        }
        out += line;
        out += '\n';
    }
    return out;
}

bool ParseNumber(const std::string& s, unsigned lo, unsigned hi, unsigned& value) {
    if (s.empty() || s.size() > 3) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value >= lo && value <= hi;
}

// mm:ss:ff as a count of frames.
bool ParseMsf(const std::string& s, unsigned& frames) {
    unsigned m, sec, f;
    const size_t a = s.find(':'), b = s.find(':', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    if (!ParseNumber(s.substr(0, a), 0, 99, m) ||
        !ParseNumber(s.substr(a + 1, b - a - 1), 0, 59, sec) ||
        !ParseNumber(s.substr(b + 1), 0, 74, f)) {
        return false;
    }
    frames = m * 4500 + sec * 75 + f;
    return true;
}

// libcue keeps its parser's state in globals: one sheet at a time.
std::mutex g_cueParserLock;

struct CueDeleter {
    void operator()(Cd* cd) const { cd_delete(cd); }
};

}  // namespace

std::string CheckCueSheet(const std::string& text, const std::string& dir, CueSheetFacts* facts) {
    if (text.size() > kMaxCueBytes) return "the CUE sheet is larger than 64 KB";
    CueSheetFacts found;
    std::vector<WordSpan> spans;
    std::vector<std::string> w;
    unsigned lastTrack = 0;
    bool inTrack = false, haveIndex1 = false, fileHasTrack = true;
    size_t lineNo = 0, start = 0;
    auto fail = [&](const std::string& what) {
        return "line " + std::to_string(lineNo) + " of the CUE sheet: " + what;
    };
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // libcue gets a text line empty: any length and any bytes pass (a title in UTF-8).
        if (IsTextLine(line)) continue;
        if (line.size() > kMaxCueLine) return fail("line too long");
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return fail("control character");
        }
        if (!SplitSpans(line, spans)) return fail("unclosed quote");
        if (spans.empty()) continue;
        w.clear();
        for (const WordSpan& span : spans) {
            // libcue reads \" as a quote inside the word (after another backslash too).
            if (span.quoted && span.end > span.begin && line[span.end - 1] == '\\') {
                return fail("backslash before a closing quote");
            }
            if (span.quoted && span.end + 1 < line.size() && line[span.end + 1] != ' ' &&
                line[span.end + 1] != '\t') {
                return fail("no blank after a closing quote");
            }
            w.push_back(line.substr(span.begin, span.end - span.begin));
        }
        if (spans[0].quoted) return fail("quoted command word");
        // libcue takes keywords, numbers and times only unquoted: every word of these lines and
        // a FILE's type.
        auto quotedFrom = [&](size_t first) {
            return std::any_of(spans.begin() + long(std::min(first, spans.size())), spans.end(),
                               [](const WordSpan& span) { return span.quoted; });
        };
        const std::string cmd = Upper(w[0]);
        const size_t n = w.size();
        unsigned v = 0;
        const bool keywordsOnly = IsOneOf(cmd, {"TRACK", "INDEX", "PREGAP", "POSTGAP", "FLAGS"});
        if ((keywordsOnly && quotedFrom(1)) || (cmd == "FILE" && quotedFrom(2))) {
            return fail("quoted keyword, number or time");
        }
        if (cmd == "FILE") {
            if (n != 3) return fail("FILE needs a name and a type");
            const std::string type = Upper(w[2]);
            if (type != "BINARY" && type != "MOTOROLA") return fail("unsupported file type");
            if (w[1].empty()) return fail("empty file name");
            if (inTrack && !haveIndex1) return fail("track without INDEX 01");
            if (!fileHasTrack) return fail("FILE without a track");
            std::filesystem::path p(w[1]);
            if (p.is_relative()) p = std::filesystem::path(dir) / p;
            const int fd = OpenRegularDescriptor(p.string(), false, nullptr);
            if (fd < 0) {
                const char* why = errno == ENODEV ? "not a regular file" : std::strerror(errno);
                return fail("FILE names no readable regular file \"" + w[1] + "\": " + why);
            }
            ::close(fd);
            found.files.push_back(CueSheetFacts::File{w[1], p.string(), type == "MOTOROLA"});
            fileHasTrack = false;
            inTrack = false;
        } else if (cmd == "TRACK") {
            if (n != 3 || found.files.empty()) return fail("TRACK without FILE or with a bad form");
            if (!ParseNumber(w[1], 1, 99, v) || v != lastTrack + 1) {
                return fail("track numbers must run from 1 to 99 in order");
            }
            if (inTrack && !haveIndex1) return fail("track without INDEX 01");
            const std::string mode = Upper(w[2]);
            const auto known = std::find_if(std::begin(kModes), std::end(kModes),
                                            [&](const SectorFormat& m) { return mode == m.name; });
            if (known == std::end(kModes)) return fail("unsupported track mode");
            found.tracks.push_back(CueSheetFacts::Track{found.files.size() - 1, 0, 0});
            lastTrack = v;
            inTrack = true;
            haveIndex1 = false;
            fileHasTrack = true;
        } else if (cmd == "INDEX") {
            unsigned frames = 0;
            if (!inTrack || n != 3 || !ParseNumber(w[1], 0, 99, v) || !ParseMsf(w[2], frames)) {
                return fail("bad INDEX");
            }
            if (v == 1) haveIndex1 = true;
        } else if (cmd == "PREGAP" || cmd == "POSTGAP") {
            unsigned frames = 0;
            if (!inTrack || n != 2 || !ParseMsf(w[1], frames)) return fail("bad gap");
            (cmd == "PREGAP" ? found.tracks.back().pregap : found.tracks.back().postgap) = frames;
        } else if (cmd == "FLAGS") {
            if (!inTrack) return fail("FLAGS outside a track");
            for (size_t i = 1; i < n; ++i) {
                const std::string f = Upper(w[i]);
                if (f != "DCP" && f != "4CH" && f != "PRE" && f != "SCMS") return fail("bad FLAGS");
            }
        } else {
            return fail("unknown command");
        }
    }
    if (lastTrack == 0) return "the CUE sheet holds no track";
    if (!haveIndex1) return "the last track has no INDEX 01";
    if (!fileHasTrack) return "the last FILE of the CUE sheet has no track";
    if (facts != nullptr) *facts = std::move(found);
    return std::string();
}

struct CCdImageDrive::Image {
    // A run of sectors on the disc: read from a file, or zeros (file -1).
    struct Extent {
        uint32_t startLba = 0;
        uint32_t count = 0;
        int file = -1;
        uint64_t offset = 0;  // of the run's first sector in the file
        uint8_t mode = kModeIso;
    };
    ~Image() {
        for (const File& f : files) ::close(f.fd);
    }
    struct File {
        int fd;
        bool byteSwapped;  // MOTOROLA: audio samples big-endian
    };
    std::vector<File> files;
    std::vector<Extent> extents;
    std::vector<CdImageTrack> tracks;
    uint32_t leadOutLba = 0;
    bool present = true;
    bool playing = false;
};

namespace {

using Image = CCdImageDrive::Image;

// Lays the sheet's tracks out on the disc: each FILE's sectors in turn, a track's PREGAP before
// its sectors and its POSTGAP after them. The last track of a file runs to the file's end.
std::string LayOut(const Cd& cd, const CueSheetFacts& facts, Image& image) {
    if (cd_get_ntrack(&cd) != int(facts.tracks.size())) return "the CUE sheet cannot be parsed";
    std::vector<int> fileOf(facts.files.size(), -1);
    std::vector<uint64_t> fileSize(facts.files.size(), 0);
    struct Placed {
        uint8_t mode;
        uint64_t regionStart;  // sectors into the file: where the track's own sectors begin
        uint64_t index1;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < facts.tracks.size(); ++i) {
        const Track* t = cd_get_track(&cd, int(i) + 1);
        const CueSheetFacts::Track& ft = facts.tracks[i];
        const char* name = t != nullptr ? track_get_filename(t) : nullptr;
        if (name == nullptr || facts.files[ft.file].name != name) {
            return "the CUE sheet cannot be parsed";
        }
        const TrackMode libcueMode = track_get_mode(t);
        const auto known =
            std::find_if(std::begin(kModes), std::end(kModes),
                         [&](const SectorFormat& m) { return m.libcue == libcueMode; });
        if (known == std::end(kModes)) return "the image holds a track of an unsupported kind";
        const uint8_t mode = uint8_t(known - std::begin(kModes));
        const long index0 = track_get_index(t, 0), index1 = track_get_index(t, 1);
        if (index1 < 0 || index1 > long(kMaxMsfFrames) || index0 > index1) {
            return "the image's track positions are malformed";
        }
        const bool firstInFile = i == 0 || facts.tracks[i - 1].file != ft.file;
        const uint64_t regionStart = firstInFile ? 0 : uint64_t(index0 >= 0 ? index0 : index1);
        // A track's own sectors begin after the INDEX 01 of the track before it in the file.
        if (!firstInFile && regionStart <= placed.back().index1) {
            return "the image's track positions are malformed";
        }
        placed.push_back(Placed{mode, regionStart, uint64_t(index1)});
        if (fileOf[ft.file] < 0) {
            const int fd =
                OpenRegularDescriptor(facts.files[ft.file].path, false, &fileSize[ft.file]);
            if (fd < 0) return "\"" + facts.files[ft.file].name + "\" is no readable regular file";
            fileOf[ft.file] = int(image.files.size());
            image.files.push_back(Image::File{fd, facts.files[ft.file].byteSwapped});
        }
    }
    uint64_t disc = 0, byteStart = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        const CueSheetFacts::Track& ft = facts.tracks[i];
        const SectorFormat& mode = kModes[placed[i].mode];
        const bool lastInFile = i + 1 == placed.size() || facts.tracks[i + 1].file != ft.file;
        if (i > 0 && facts.tracks[i - 1].file == ft.file) {
            byteStart += (placed[i].regionStart - placed[i - 1].regionStart) *
                         kModes[placed[i - 1].mode].sectorBytes;
        } else {
            byteStart = 0;
        }
        const uint64_t size = fileSize[ft.file];
        uint64_t sectors = 0;
        if (lastInFile) {
            sectors = byteStart < size ? (size - byteStart) / mode.sectorBytes : 0;
        } else {
            sectors = placed[i + 1].regionStart - placed[i].regionStart;
            if (byteStart + sectors * mode.sectorBytes > size) sectors = 0;
        }
        const uint64_t intoRegion = placed[i].index1 - placed[i].regionStart;
        if (sectors <= intoRegion) {
            return "the image's lead-out is malformed (a truncated BIN file?)";
        }
        if (disc + ft.pregap + sectors + ft.postgap >= kMaxSectors) {
            return "the image is larger than the CD block can address";
        }
        auto add = [&](uint64_t count, int file, uint64_t offset) {
            if (count == 0) return;
            image.extents.push_back(
                Image::Extent{uint32_t(disc), uint32_t(count), file, offset, placed[i].mode});
            disc += count;
        };
        add(ft.pregap, -1, 0);
        const uint32_t trackStart = uint32_t(disc + intoRegion);
        add(sectors, fileOf[ft.file], byteStart);
        add(ft.postgap, -1, 0);
        image.tracks.push_back(
            CdImageTrack{uint8_t(mode.audio ? 0 : 4), trackStart, placed[i].mode});
    }
    image.leadOutLba = uint32_t(disc);
    return std::string();
}

}  // namespace

CCdImageDrive::CCdImageDrive(std::unique_ptr<Image> image) : m_pImage(std::move(image)) {}
CCdImageDrive::~CCdImageDrive() = default;

std::unique_ptr<CCdImageDrive> CCdImageDrive::Open(const std::string& path, std::string& error) {
    auto image = std::make_unique<Image>();
    std::filesystem::path p(path);
    std::string ext = Upper(p.extension().string());
    if (ext == ".BIN") {
        for (const char* cue : {".cue", ".CUE"}) {
            std::filesystem::path c = p;
            c.replace_extension(cue);
            if (IsRegularFile(c.string())) {
                p = c;
                ext = ".CUE";
                break;
            }
        }
        if (ext != ".CUE") {
            error = "no CUE sheet beside the BIN file";
            return nullptr;
        }
    }
    if (ext == ".ISO") {
        uint64_t size = 0;
        const int fd = OpenRegularDescriptor(p.string(), false, &size);
        if (fd < 0) {
            error = "not a readable regular file";
            return nullptr;
        }
        image->files.push_back(Image::File{fd, false});
        const uint64_t sectors = size / kUserDataBytes;
        if (sectors == 0) {
            error = "the ISO image holds no whole sector";
            return nullptr;
        }
        if (sectors >= kMaxSectors) {
            error = "the ISO image is larger than the CD block can address";
            return nullptr;
        }
        image->extents.push_back(Image::Extent{0, uint32_t(sectors), 0, 0, kModeIso});
        image->tracks.push_back(CdImageTrack{4, 0, kModeIso});
        image->leadOutLba = uint32_t(sectors);
    } else if (ext == ".CUE") {
        std::string text;
        if (!ReadSmallFile(p.string(), kMaxCueBytes, text, error)) return nullptr;
        text = NormaliseCueText(text);
        CueSheetFacts facts;
        error = CheckCueSheet(text, p.parent_path().string(), &facts);
        if (!error.empty()) return nullptr;
        // The check refuses what libcue's grammar would: a sheet that passed it parses cleanly.
        text = LibcueText(text);
        std::unique_ptr<Cd, CueDeleter> cd;
        {
            std::lock_guard<std::mutex> lock(g_cueParserLock);
            cd.reset(cue_parse_string(text.c_str()));
        }
        if (!cd) {
            error = "the CUE sheet cannot be parsed";
            return nullptr;
        }
        error = LayOut(*cd, facts, *image);
        if (!error.empty()) return nullptr;
    } else {
        error = "not a CUE, BIN or ISO image";
        return nullptr;
    }
    return std::unique_ptr<CCdImageDrive>(new CCdImageDrive(std::move(image)));
}

size_t CCdImageDrive::TrackCount() const {
    return m_pImage->tracks.size();
}

void CCdImageDrive::Eject() {
    std::lock_guard<std::mutex> lock(DriveLock());
    m_pImage->present = false;
    m_pImage->playing = false;
}

void CCdImageDrive::Insert() {
    std::lock_guard<std::mutex> lock(DriveLock());
    m_pImage->present = true;
}

// What a drive gives for a sector as user data: the 2,048 user bytes of a data sector, the
// 2,352 bytes of an audio sector; a gap sector gives as many zeros.
bool CCdImageDrive::ReadUserData(uint32_t lba, uint8_t* data, uint32_t length, uint32_t& written) {
    const Image& im = *m_pImage;
    if (lba >= im.leadOutLba) return false;
    const auto next =
        std::upper_bound(im.extents.begin(), im.extents.end(), lba,
                         [](uint32_t at, const Image::Extent& e) { return at < e.startLba; });
    if (next == im.extents.begin()) return false;
    const Image::Extent& e = *std::prev(next);
    if (lba - e.startLba >= e.count) return false;
    const SectorFormat& mode = kModes[e.mode];
    const uint32_t bytes = mode.audio ? kRawBytes : kUserDataBytes;
    if (bytes > length) return false;
    if (e.file < 0) {
        std::memset(data, 0, bytes);
    } else {
        const Image::File& f = im.files[size_t(e.file)];
        const uint64_t at =
            e.offset + uint64_t(lba - e.startLba) * mode.sectorBytes + mode.userOffset;
        if (::pread(f.fd, data, bytes, off_t(at)) != ssize_t(bytes)) return false;
        if (mode.audio && f.byteSwapped) {
            for (uint32_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
        }
    }
    written = bytes;
    return true;
}

bool CCdImageDrive::DoScsi(const uint8_t* cdb, uint32_t cdbLength, uint8_t* data, uint32_t length,
                           ScsiResult& result) {
    auto fail = [&](uint8_t key, uint8_t asc) {
        result.status = 4;
        result.targetStatus = 2;
        result.sense[0] = 0x70;
        result.sense[2] = key;
        result.sense[7] = 10;
        result.sense[12] = asc;
        return false;
    };
    std::memset(data, 0, length);
    Image& im = *m_pImage;
    if (cdbLength < 6) return fail(5, 0x20);
    if (cdb[0] == 0x12) {  // INQUIRY
        uint8_t reply[56] = {0x05, 0x80, 0x00, 0x02, 51};
        std::memcpy(reply + 8, "TAMARACKCD IMAGE        1.0 ", 28);
        std::memcpy(data, reply, std::min<uint32_t>({length, cdb[4], sizeof reply}));
        return true;
    }
    if (!im.present) return fail(2, 0x3A);                  // not ready, medium not present
    if (cdb[0] == 0xBE && cdbLength >= 12) {                // READ CD
        if ((cdb[9] & 0xF8) != 0x10) return fail(5, 0x24);  // user data only
        const uint32_t lba =
            uint32_t(cdb[2]) << 24 | uint32_t(cdb[3]) << 16 | uint32_t(cdb[4]) << 8 | cdb[5];
        const uint32_t count = uint32_t(cdb[6]) << 16 | uint32_t(cdb[7]) << 8 | cdb[8];
        uint32_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t written = 0;
            if (lba + i < lba || !ReadUserData(lba + i, data + at, length - at, written)) {
                return fail(3, 0x11);  // medium error, unrecovered read error
            }
            at += written;
        }
        return true;
    }
    if (cdb[0] == 0x43 && cdbLength >= 10) {  // READ TOC, format 0, LBA form
        if ((cdb[1] & 0x02) != 0 || (cdb[2] & 0x0F) != 0) return fail(5, 0x24);
        const uint32_t allocation = uint32_t(cdb[7]) << 8 | cdb[8];
        std::vector<uint8_t> toc(4);
        auto descriptor = [&](uint8_t control, uint8_t track, uint32_t lba) {
            const uint8_t d[8] = {0,
                                  uint8_t(0x10 | control),
                                  track,
                                  0,
                                  uint8_t(lba >> 24),
                                  uint8_t(lba >> 16),
                                  uint8_t(lba >> 8),
                                  uint8_t(lba)};
            toc.insert(toc.end(), d, d + 8);
        };
        for (size_t i = 0; i < im.tracks.size(); ++i) {
            if (i + 1 >= cdb[6])
                descriptor(im.tracks[i].control, uint8_t(i + 1), im.tracks[i].startLba);
        }
        descriptor(im.tracks.back().control, 0xAA, im.leadOutLba);
        const size_t dataLength = toc.size() - 2;
        toc[0] = uint8_t(dataLength >> 8);
        toc[1] = uint8_t(dataLength);
        toc[2] = 1;
        toc[3] = uint8_t(im.tracks.size());
        std::memcpy(data, toc.data(), std::min<size_t>({toc.size(), allocation, length}));
        return true;
    }
    return fail(5, 0x20);  // invalid command operation code
}

bool CCdImageDrive::DoMediaPresent() {
    return m_pImage->present;
}

bool CCdImageDrive::DoPlay(uint32_t first, uint32_t) {
    if (!m_pImage->present || first < 1 || first > m_pImage->tracks.size()) return false;
    m_pImage->playing = true;
    return true;
}

bool CCdImageDrive::DoStop() {
    m_pImage->playing = false;
    return true;
}

std::string CCdImageDrive::DoInstallName() {
    return "CD IMAGE";
}

}  // namespace platform
