// Test helpers: a host that records log lines and message boxes, and a scratch directory that
// becomes the current directory for the test (the machine's data files live there).
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"

class CRecordingHost : public IHost {
public:
    CRecordingHost();
    ~CRecordingHost() override;

    void AppendLogLine(const char* text) override;
    void RefreshDebugViews(CSaturn& machine) override;
    void WaitDisplayFrame() override;
    void ReadPadState(uint16_t* pad1, uint16_t* pad2) override;

    std::vector<std::string> Lines() const;
    std::vector<std::string> Boxes() const;
    size_t CountContaining(const std::string& text) const;
    bool HasLine(const std::string& line) const;
    void Clear();

    std::function<void()> onWaitDisplayFrame;
    std::function<void()> onRefresh;  // on the emulation thread, after the count
    std::function<void(uint16_t*, uint16_t*)> onReadPad;
    // Counted on the emulation thread, read by the test thread.
    std::atomic<int> refreshCount{0};
    std::atomic<int> frameCount{0};

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_boxes;
};

class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Read(const std::string& name) const;

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

// While it lives, the calling thread's file accesses are checked as an ordinary user's, even when
// the tests run as root (who could read and write anything). Give() hands a file to that user.
// Run as an ordinary user the tests are that user already, and both do nothing: a test makes a
// file or folder unusable by its mode (0000, 0200, a folder of 0555), which holds for either.
class CAsUser {
public:
    CAsUser();
    ~CAsUser();
    CAsUser(const CAsUser&) = delete;
    CAsUser& operator=(const CAsUser&) = delete;
    static void Give(const std::string& path);
};

// Polls pred until it holds; true when it does. The limit only ends a test whose state never
// comes: it is no measure of speed, and a state that comes at all comes well within it on a
// machine however busy.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the fallocate system call works in WithFileSizeLimit's child, or answers "not
// supported" (EOPNOTSUPP) there, as on a file system without it (NFSv3, some FUSE ones).
enum class Fallocate { kWorks, kNotSupported };
constexpr uint64_t kNoFileSizeLimit = UINT64_MAX;

// Runs fn in a forked child whose files can grow to at most limit bytes, as on a disk with no room
// for more: a write past the limit fails (EFBIG; SIGXFSZ is ignored there). Works as root and as
// an ordinary user, and leaves the test program's own limit alone. Returns fn's result (0 to 255)
// or -1 when the child did not end normally (255: the child could not be set up).
int WithFileSizeLimit(uint64_t limit, const std::function<int()>& fn,
                      Fallocate fallocate = Fallocate::kWorks);

// The file call that CFailingFileCall makes fail: the first or the second write stops half-way
// (part of it written, then EIO), or the first truncate or the first flush fails (EIO).
enum class FailingCall { kFirstWrite, kSecondWrite, kTruncate, kFlush };

// While it lives, one of the file calls with which the program writes the user's files fails
// once, as on a busy network or a full copy-on-write file system; the others are the real calls,
// but for fallocate answering "not supported" when asked to. With writesFailAfter every write
// after the failed call fails too, with laterError.
class CFailingFileCall {
public:
    CFailingFileCall(FailingCall call, Fallocate fallocate, bool writesFailAfter = false,
                     int laterError = EIO);
    ~CFailingFileCall();
    CFailingFileCall(const CFailingFileCall&) = delete;
    CFailingFileCall& operator=(const CFailingFileCall&) = delete;
    // Whether the call came and failed.
    bool Failed() const;
};

// Reads a file produced by the build (assembled guest code).
std::vector<uint8_t> ReadBinary(const std::string& path);

// The lines a shell command writes to its standard output (a disassembler's listing).
std::vector<std::string> CommandOutputLines(const std::string& command);
