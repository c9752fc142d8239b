// The disc-image back end: a CUE sheet with its BIN files (through libcdio's image driver, after
// our own check of the sheet) or an ISO file of 2,048-byte sectors (read directly).
#include <cdio/cdio.h>
#include <cdio/track.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/cd_host.h"

namespace platform {

namespace {

constexpr uint32_t kUserDataBytes = 2048;
constexpr uint32_t kRawBytes = 2352;
constexpr uint32_t kMaxSectors = 449999 + 1;  // 99:59:74 of a disc
constexpr size_t kMaxCueBytes = 65536;
constexpr size_t kMaxCueLine = 512;

enum ReadMode : uint8_t { kReadAudio, kReadMode1, kReadMode2Form1, kReadIso };

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsRegularFile(const std::string& path, off_t* size = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size != nullptr) *size = st.st_size;
    return true;
}

// Reads a whole regular file of at most limit bytes.
bool ReadSmallFile(const std::string& path, size_t limit, std::string& text, std::string& error) {
    off_t size = 0;
    if (!IsRegularFile(path, &size)) {
        error = "not a readable regular file";
        return false;
    }
    if (size_t(size) > limit) {
        error = "the CUE sheet is larger than 64 KB";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open it";
        return false;
    }
    text.assign(size_t(size), '\0');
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

// Splits a CUE line into words; a double-quoted word may hold blanks. False on an open quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            w = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
        }
        words.push_back(w);
    }
    return true;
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

bool ParseMsf(const std::string& s) {
    unsigned m, sec, f;
    const size_t a = s.find(':'), b = s.find(':', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    return ParseNumber(s.substr(0, a), 0, 99, m) && ParseNumber(s.substr(a + 1, b - a - 1), 0, 59, sec) &&
           ParseNumber(s.substr(b + 1), 0, 74, f);
}

}  // namespace

std::string CheckCueSheet(const std::string& text, const std::string& dir,
                          std::vector<std::string>* files) {
    if (text.size() > kMaxCueBytes) return "the CUE sheet is larger than 64 KB";
    std::vector<std::string> w;
    unsigned lastTrack = 0;
    bool haveFile = false, inTrack = false, haveIndex1 = false;
    size_t lineNo = 0, start = 0;
    auto fail = [&](const char* what) {
        return "line " + std::to_string(lineNo) + " of the CUE sheet: " + what;
    };
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxCueLine) return fail("line too long");
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return fail("control character");
        }
        if (!SplitWords(line, w)) return fail("unclosed quote");
        if (w.empty()) continue;
        const std::string cmd = Upper(w[0]);
        const size_t n = w.size();
        unsigned v = 0;
        if (cmd == "REM") continue;
        if (cmd == "FILE") {
            if (n != 3) return fail("FILE needs a name and a type");
            const std::string type = Upper(w[2]);
            if (type != "BINARY" && type != "MOTOROLA") return fail("unsupported file type");
            if (w[1].empty()) return fail("empty file name");
            std::filesystem::path p(w[1]);
            if (p.is_relative()) p = std::filesystem::path(dir) / p;
            off_t size = 0;
            if (!IsRegularFile(p.string(), &size) || size <= 0) {
                return fail("FILE names no readable regular file");
            }
            if (inTrack && !haveIndex1) return fail("track without INDEX 01");
            if (files != nullptr) files->push_back(p.string());
            haveFile = true;
            inTrack = false;
        } else if (cmd == "TRACK") {
            if (n != 3 || !haveFile) return fail("TRACK without FILE or with a bad form");
            if (!ParseNumber(w[1], 1, 99, v) || v != lastTrack + 1) {
                return fail("track numbers must run from 1 to 99 in order");
            }
            if (inTrack && !haveIndex1) return fail("track without INDEX 01");
            const std::string mode = Upper(w[2]);
            if (mode != "AUDIO" && mode != "MODE1/2048" && mode != "MODE1/2352" &&
                mode != "MODE2/2336" && mode != "MODE2/2352") {
                return fail("unsupported track mode");
            }
            lastTrack = v;
            inTrack = true;
            haveIndex1 = false;
        } else if (cmd == "INDEX") {
            if (!inTrack || n != 3 || !ParseNumber(w[1], 0, 99, v) || !ParseMsf(w[2])) {
                return fail("bad INDEX");
            }
            if (v == 1) haveIndex1 = true;
        } else if (cmd == "PREGAP" || cmd == "POSTGAP") {
            if (!inTrack || n != 2 || !ParseMsf(w[1])) return fail("bad gap");
        } else if (cmd == "FLAGS") {
            if (!inTrack) return fail("FLAGS outside a track");
            for (size_t i = 1; i < n; ++i) {
                const std::string f = Upper(w[i]);
                if (f != "DCP" && f != "4CH" && f != "PRE" && f != "SCMS") return fail("bad FLAGS");
            }
        } else if (cmd == "CATALOG" || cmd == "ISRC" || cmd == "TITLE" || cmd == "PERFORMER" ||
                   cmd == "SONGWRITER") {
            if (n != 2 || w[1].size() > 80) return fail("bad text field");
        } else {
            return fail("unknown command");
        }
    }
    if (lastTrack == 0) return "the CUE sheet holds no track";
    if (!haveIndex1) return "the last track has no INDEX 01";
    return std::string();
}

struct CCdImageDrive::Image {
    ~Image() {
        if (cdio != nullptr) cdio_destroy(cdio);
        if (fd >= 0) ::close(fd);
    }
    std::vector<CdImageTrack> tracks;
    uint32_t leadOutLba = 0;
    CdIo_t* cdio = nullptr;
    int fd = -1;
    bool present = true;
    bool playing = false;
};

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
        off_t size = 0;
        if (!IsRegularFile(p.string(), &size)) {
            error = "not a readable regular file";
            return nullptr;
        }
        const uint64_t sectors = uint64_t(size) / kUserDataBytes;
        if (sectors == 0) {
            error = "the ISO image holds no whole sector";
            return nullptr;
        }
        if (sectors > kMaxSectors) {
            error = "the ISO image is larger than a disc";
            return nullptr;
        }
        image->fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (image->fd < 0) {
            error = "cannot open it";
            return nullptr;
        }
        image->tracks.push_back(CdImageTrack{4, 0, kReadIso});
        image->leadOutLba = uint32_t(sectors);
    } else if (ext == ".CUE") {
        std::string text;
        if (!ReadSmallFile(p.string(), kMaxCueBytes, text, error)) return nullptr;
        std::vector<std::string> files;
        error = CheckCueSheet(text, p.parent_path().string(), &files);
        if (!error.empty()) return nullptr;
        // libcdio reads the sectors from the BIN file named like the sheet, whatever FILE says.
        std::filesystem::path bin = p;
        bin.replace_extension(p.extension() == ".CUE" ? ".BIN" : ".bin");
        std::error_code ec;
        if (files.size() != 1 || !std::filesystem::equivalent(files[0], bin, ec)) {
            error = "the sheet must name one BIN file, the one named like the sheet";
            return nullptr;
        }
        InstallCdioLogHandler();
        image->cdio = cdio_open_cue(p.c_str());
        if (image->cdio == nullptr) {
            error = "the CUE sheet or its BIN file cannot be read";
            return nullptr;
        }
        const track_t first = cdio_get_first_track_num(image->cdio);
        const track_t last = cdio_get_last_track_num(image->cdio);
        if (first != 1 || last == CDIO_INVALID_TRACK || last < first || last > 99) {
            error = "the image's track list is malformed";
            return nullptr;
        }
        int64_t previous = -1;
        for (track_t t = first; t <= last; ++t) {
            const lsn_t lsn = cdio_get_track_lsn(image->cdio, t);
            const track_format_t format = cdio_get_track_format(image->cdio, t);
            if (lsn < 0 || lsn <= previous || uint32_t(lsn) >= kMaxSectors) {
                error = "the image's track positions are malformed";
                return nullptr;
            }
            previous = lsn;
            CdImageTrack track{4, uint32_t(lsn), kReadMode1};
            if (format == TRACK_FORMAT_AUDIO) {
                track.control = 0;
                track.readMode = kReadAudio;
            } else if (format == TRACK_FORMAT_XA) {
                track.readMode = kReadMode2Form1;
            } else if (format != TRACK_FORMAT_DATA) {
                error = "the image holds a track of an unsupported kind";
                return nullptr;
            }
            image->tracks.push_back(track);
        }
        const lsn_t leadOut = cdio_get_track_lsn(image->cdio, CDIO_CDROM_LEADOUT_TRACK);
        if (leadOut <= previous || uint32_t(leadOut) > kMaxSectors) {
            error = "the image's lead-out is malformed (a truncated BIN file?)";
            return nullptr;
        }
        image->leadOutLba = uint32_t(leadOut);
    } else {
        error = "not a CUE, BIN or ISO image";
        return nullptr;
    }
    return std::unique_ptr<CCdImageDrive>(new CCdImageDrive(std::move(image)));
}

size_t CCdImageDrive::TrackCount() const { return m_pImage->tracks.size(); }

void CCdImageDrive::Eject() {
    std::lock_guard<std::mutex> lock(DriveLock());
    m_pImage->present = false;
    m_pImage->playing = false;
}

void CCdImageDrive::Insert() {
    std::lock_guard<std::mutex> lock(DriveLock());
    m_pImage->present = true;
}

bool CCdImageDrive::ReadUserData(uint32_t lba, uint8_t* data, uint32_t length, uint32_t& written) {
    const Image& im = *m_pImage;
    if (lba >= im.leadOutLba) return false;
    const CdImageTrack* track = &im.tracks.front();
    for (const CdImageTrack& t : im.tracks) {
        if (t.startLba <= lba) track = &t;
    }
    const auto lsn = lsn_t(lba);  // below the lead-out, so in range
    uint8_t buffer[kRawBytes] = {};
    uint32_t bytes = kUserDataBytes;
    bool ok = false;
    switch (track->readMode) {
    case kReadAudio:
        bytes = kRawBytes;
        ok = cdio_read_sector(im.cdio, buffer, lsn, CDIO_READ_MODE_AUDIO) == DRIVER_OP_SUCCESS;
        break;
    case kReadMode1:
        ok = cdio_read_sector(im.cdio, buffer, lsn, CDIO_READ_MODE_M1F1) == DRIVER_OP_SUCCESS;
        break;
    case kReadMode2Form1:
        ok = cdio_read_sector(im.cdio, buffer, lsn, CDIO_READ_MODE_M2F1) == DRIVER_OP_SUCCESS;
        break;
    case kReadIso:
        ok = ::pread(im.fd, buffer, kUserDataBytes, off_t(lba) * kUserDataBytes) ==
             ssize_t(kUserDataBytes);
        break;
    }
    if (!ok || bytes > length) return false;
    std::memcpy(data, buffer, bytes);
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
    if (!im.present) return fail(2, 0x3A);  // not ready, medium not present
    if (cdb[0] == 0xBE && cdbLength >= 12) {  // READ CD
        if ((cdb[9] & 0xF8) != 0x10) return fail(5, 0x24);  // user data only
        const uint32_t lba = uint32_t(cdb[2]) << 24 | uint32_t(cdb[3]) << 16 |
                             uint32_t(cdb[4]) << 8 | cdb[5];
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
            const uint8_t d[8] = {0, uint8_t(0x10 | control), track, 0, uint8_t(lba >> 24),
                                  uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba)};
            toc.insert(toc.end(), d, d + 8);
        };
        for (size_t i = 0; i < im.tracks.size(); ++i) {
            if (i + 1 >= cdb[6]) descriptor(im.tracks[i].control, uint8_t(i + 1), im.tracks[i].startLba);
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

std::string CCdImageDrive::DoInstallName() { return "CD IMAGE"; }

}  // namespace platform
