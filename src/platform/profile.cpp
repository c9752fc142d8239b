#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/host_file.h"

namespace platform {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

enum class FileRead { kRead, kMissing, kUnreadable };

// Lines of a regular file. A FIFO, device or directory counts as unreadable, never waited on.
FileRead ReadLines(const std::string& file, std::vector<std::string>& lines) {
    FILE* f = OpenRegularFile(file, "rb");
    if (f == nullptr) return errno == ENOENT ? FileRead::kMissing : FileRead::kUnreadable;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return FileRead::kUnreadable;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return FileRead::kRead;
}

// Writes the text to a new file and flushes it to the disk before closing it.
bool WriteAndClose(int fd, const std::string& text) {
    const bool written =
        WriteFully(fd, text.data(), text.size()) && CurrentFileCalls().fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0) return false;
    errno = error;
    return written;
}

// Rewrites a file in place, open for reading and writing: room for a longer text is made before
// a byte of the old text changes, so that a disk that cannot hold it refuses first, and a call
// that fails after that has the old text written back and the file cut to its old length.
class CInPlaceRewrite {
public:
    explicit CInPlaceRewrite(int fd) : m_fd(fd) {}

    // The old text, read whole before anything changes. False on failure (errno set).
    bool ReadOld() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = pread(m_fd, chunk, sizeof chunk, off_t(m_old.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n == 0;
            m_old.append(chunk, size_t(n));
        }
    }

    // Writes the text and flushes it. False at the first call that fails (errno set).
    bool Write(const std::string& text) {
        const FileCalls& calls = CurrentFileCalls();
        size_t head = text.size();
        if (text.size() > m_old.size()) {
            const off_t end = off_t(m_old.size());
            const size_t tail = text.size() - m_old.size();
            // Reserved past the end with the length kept: a process killed before the text is
            // written leaves the old text, with no tail of zero bytes. A reservation that fails
            // may still have kept part of the room (ext4 keeps the blocks it got before the disk
            // ran out), which PutBack tries to give back; only "not supported" reserved nothing.
            const bool reserved =
                calls.fallocate(m_fd, FALLOC_FL_KEEP_SIZE, end, off_t(tail)) == 0;
            m_mayHoldRoom = reserved || (errno != EOPNOTSUPP && errno != ENOSYS);
            if (!reserved) {
                if (m_mayHoldRoom) return false;
                // No fallocate here: the text's tail goes past the old end and to the disk first.
                m_grown = true;
                if (lseek(m_fd, end, SEEK_SET) != end ||
                    !WriteFully(m_fd, text.data() + m_old.size(), tail) || calls.fsync(m_fd) != 0) {
                    return false;
                }
                head = m_old.size();
            }
        }
        m_overwritten = true;
        return lseek(m_fd, 0, SEEK_SET) == 0 && WriteFully(m_fd, text.data(), head) &&
               calls.ftruncate(m_fd, off_t(text.size())) == 0 && calls.fsync(m_fd) == 0;
    }

    // After a failed Write: the old text back, the file cut to its old length and flushed. False
    // when that fails too, and the file may then hold neither text. Where nothing but room past
    // the end was reserved, the text is the old one whatever the cut does: true, and a cut that
    // fails leaves the room with the file.
    bool PutBack() {
        const FileCalls& calls = CurrentFileCalls();
        if (m_overwritten &&
            !(lseek(m_fd, 0, SEEK_SET) == 0 && WriteFully(m_fd, m_old.data(), m_old.size()))) {
            return false;
        }
        if (!m_mayHoldRoom && !m_grown && !m_overwritten) return true;
        const bool cut = calls.ftruncate(m_fd, off_t(m_old.size())) == 0;
        if (!m_grown && !m_overwritten) return true;  // only room past the end, given back or not
        return cut && calls.fsync(m_fd) == 0;
    }

private:
    int m_fd;
    std::string m_old;
    bool m_mayHoldRoom = false;  // room past the old end reserved, or part of it kept by a
                                 // reservation that failed
    bool m_grown = false;        // the text's tail written past the old end
    bool m_overwritten = false;  // the text's head written over the old text
};

// Rewrites the file open for reading and writing in place with the text and closes it. False on
// failure with errno of the first failure, the old text put back; damaged is set when putting it
// back failed too.
bool RewriteInPlace(int fd, const std::string& text, bool& damaged) {
    CInPlaceRewrite rewrite(fd);
    if (!rewrite.ReadOld()) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    const bool written = rewrite.Write(text);
    const int error = errno;
    if (!written && !rewrite.PutBack()) damaged = true;
    // Once flushed the file holds the text, whatever the close says.
    close(fd);
    errno = error;
    return written;
}

// Writes the whole text over an existing file. Beside it and renamed over it (all or nothing)
// when the new file would be the same file to its user: same owner, group and mode, one link, and
// the link target (not the link) replaced; the new file is flushed before the rename and the
// folder after it. Otherwise in place, keeping all the file is (see RewriteInPlace).
bool ReplaceText(const std::string& file, const std::string& text, bool& damaged) {
    std::error_code ec;
    const std::string target = std::filesystem::canonical(file, ec).string();
    if (ec) return false;
    // A file that cannot be written stays as it is.
    const int probe = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) return false;
    struct stat old {};
    const bool regular = fstat(probe, &old) == 0 && S_ISREG(old.st_mode);
    close(probe);
    if (!regular) return false;

    std::string temp = target + ".XXXXXX";
    const int fd = old.st_nlink == 1 ? mkstemp(temp.data()) : -1;
    if (fd >= 0) {
        struct stat made {};
        const bool same = fstat(fd, &made) == 0 && made.st_uid == old.st_uid &&
                          made.st_gid == old.st_gid && fchmod(fd, old.st_mode & 07777) == 0;
        if (same) {
            if (WriteAndClose(fd, text) && std::rename(temp.c_str(), target.c_str()) == 0) {
                SyncFolderOf(target);
                return true;
            }
            const int error = errno;
            std::remove(temp.c_str());
            errno = error;
            return false;
        }
        close(fd);
        std::remove(temp.c_str());
    }
    const int in = open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return in >= 0 && RewriteInPlace(in, text, damaged);
}

// "[name]" lines open sections; returns the trimmed name or false.
bool SectionName(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

bool Lookup(const std::string& section, const std::string& key, const std::string& file,
            std::string& value) {
    std::vector<std::string> lines;
    if (ReadLines(file, lines) != FileRead::kRead) return false;
    bool inSection = false;
    for (const std::string& line : lines) {
        std::string name, k, v;
        if (SectionName(line, name)) {
            inSection = EqualNoCase(name, section);
        } else if (inSection && KeyValue(line, k, v) && EqualNoCase(k, key)) {
            value = v;
            return true;
        }
    }
    return false;
}

// Sets the entry's key in the lines: the first such key of its section, else a new key after the
// section's last key line, else a new section at the end.
void SetKey(std::vector<std::string>& lines, const ProfileEntry& entry) {
    bool inSection = false;
    size_t sectionEnd = std::string::npos;  // index after the section's last key line
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name, k, v;
        if (SectionName(lines[i], name)) {
            if (inSection) break;
            inSection = EqualNoCase(name, entry.section);
            if (inSection) sectionEnd = i + 1;
        } else if (inSection) {
            if (KeyValue(lines[i], k, v) && EqualNoCase(k, entry.key)) {
                lines[i] = k + "=" + entry.value;
                return;
            }
            if (!Trim(lines[i]).empty()) sectionEnd = i + 1;
        }
    }
    if (sectionEnd == std::string::npos) {
        lines.push_back("[" + entry.section + "]");
        lines.push_back(entry.key + "=" + entry.value);
    } else {
        lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry.key + "=" + entry.value);
    }
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file,
                                    size_t size) {
    std::string value;
    if (!Lookup(section, key, file, value)) value = def;
    if (size > 0 && value.size() > size - 1) value.resize(size - 1);
    return value;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& file) {
    std::string value;
    if (!Lookup(section, key, file, value)) return def;
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long long n = 0;
    while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) {
        n = n * 10 + (value[i++] - '0');
        if (n > static_cast<long long>(UINT_MAX)) n = static_cast<long long>(UINT_MAX);
    }
    return static_cast<int>(static_cast<uint32_t>(negative ? -n : n));
}

bool WritePrivateProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& file,
                                bool* damaged) {
    bool unasked = false;
    bool& mayBeDamaged = damaged != nullptr ? *damaged : unasked;
    mayBeDamaged = false;
    std::vector<std::string> lines;
    const FileRead read = ReadLines(file, lines);     // a missing file starts empty
    if (read == FileRead::kUnreadable) return false;  // never replace what could not be read
    for (const ProfileEntry& entry : entries) SetKey(lines, entry);
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return read == FileRead::kMissing ? CreateWholeFile(file, text.data(), text.size())
                                      : ReplaceText(file, text, mayBeDamaged);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file) {
    return WritePrivateProfileStrings({{section, key, value}}, file);
}

}  // namespace platform
