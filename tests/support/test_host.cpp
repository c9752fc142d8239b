/*
 * Gives tests a host that records what the machine reports, a throwaway working folder, and ways
 * to make file operations fail. CRecordingHost installs itself as the host and message-box handler
 * for its lifetime. It guards its records with one mutex, so they can be read while another thread
 * appends. CFailingFileCall swaps the platform's file calls for wrappers that share one global
 * state, so constructing a second one resets the first's state. WithFileSizeLimit runs a function
 * in a forked child under a size limit.
 */
#include "support/test_host.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "host/settings.h"
#include "platform/host_file.h"
#include "platform/platform.h"

CRecordingHost::CRecordingHost() {
    SetHost(this);
    // Each box is recorded as "caption: text" instead of being shown.
    platform::SetMessageBoxHandler([this](const std::string& text, const std::string& caption) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_boxes.push_back(caption + ": " + text);
    });
}

CRecordingHost::~CRecordingHost() {
    // Unhooks both handlers so later calls never reach a destroyed object.
    SetHost(nullptr);
    platform::SetMessageBoxHandler(nullptr);
}

void CRecordingHost::AppendLogLine(const char* text) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.emplace_back(text);
}

void CRecordingHost::RefreshDebugViews(CSaturn&) {
    // The counter is raised before the callback runs, so the callback sees the current call
    // counted.
    ++refreshCount;
    if (onRefresh) onRefresh();
}

void CRecordingHost::WaitDisplayFrame() {
    ++frameCount;
    if (onWaitDisplayFrame) onWaitDisplayFrame();
}

void CRecordingHost::ReadPadState(uint16_t* pad1, uint16_t* pad2) {
    if (onReadPad) onReadPad(pad1, pad2);
}

std::vector<std::string> CRecordingHost::Lines() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // Returns a copy taken under the lock, so the caller can iterate while logging goes on.
    return m_lines;
}

std::vector<std::string> CRecordingHost::Boxes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_boxes;
}

size_t CRecordingHost::CountContaining(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t n = 0;
    // Matches text anywhere in a line, unlike HasLine; the bool adds 1 or 0.
    for (const std::string& line : m_lines) n += line.find(text) != std::string::npos;
    return n;
}

bool CRecordingHost::HasLine(const std::string& line) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const std::string& l : m_lines) {
        if (l == line) return true;
    }
    return false;
}

void CRecordingHost::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.clear();
    m_boxes.clear();
}

CScratchDir::CScratchDir() {
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() /
             ("tamarack-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_path);
    // The settings file name is relative, so it now resolves inside the scratch folder.
    CSettings::SetFileName("KWZ6.ini");
}

CScratchDir::~CScratchDir() {
    // The old directory is restored first, so the process does not stay inside the folder being
    // deleted.
    std::filesystem::current_path(m_previous);
    std::error_code ec;
    // A test that stopped with its folder made read-only still leaves nothing behind.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // Errors are kept in ec and ignored, so the destructor never throws.
    std::filesystem::remove_all(m_path, ec);
}

void CScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(m_path / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> CScratchDir::Read(const std::string& name) const {
    return ReadBinary(File(name));
}

namespace {
constexpr uid_t kUser = 65534;  // "nobody"
bool Root() {
    return geteuid() == 0;
}
}  // namespace

// The file-system ids are the thread's own (the other threads keep theirs).
CAsUser::CAsUser() {
    // Without root the file-system ids cannot change, so the scope does nothing.
    if (!Root()) return;
    setfsgid(kUser);
    setfsuid(kUser);
}

CAsUser::~CAsUser() {
    if (!Root()) return;
    setfsuid(0);
    setfsgid(0);
}

void CAsUser::Give(const std::string& path) {
    if (Root()) {
        // Only root can hand the file to the unprivileged user; otherwise the file is left as it
        // is.
        EXPECT_EQ(lchown(path.c_str(), kUser, kUser), 0) << path;
    }
}

namespace {

// Makes the fallocate system call answer EOPNOTSUPP for this process from now on; no privilege
// is needed once the process gives up gaining any.
bool RefuseFallocate() {
    // Loads the system call number. Jump offsets 0 and 1 mean that a match with fallocate falls
    // into the EOPNOTSUPP return, and any other call skips to ALLOW.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // The kernel accepts a filter from an unprivileged process only once no-new-privileges is set,
    // so that step comes first.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

int WithFileSizeLimit(uint64_t limit, const std::function<int()>& fn, Fallocate fallocate) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit room{rlim_t(limit), rlim_t(limit)};
        // Soft and hard limits are equal, so fn cannot raise them. A setup failure exits with 255,
        // the same code fn returning -1 gives.
        if (limit != kNoFileSizeLimit && setrlimit(RLIMIT_FSIZE, &room) != 0) std::_Exit(255);
        if (fallocate == Fallocate::kNotSupported && !RefuseFallocate()) std::_Exit(255);
        // _Exit skips atexit handlers and stdio flushing. Only the low 8 bits of fn's result reach
        // the parent, so 256 arrives as 0.
        std::_Exit(fn() & 0xFF);
    }
    int status = 0;
    // The wait is retried when a signal interrupts it; any other error gives -1.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child killed by a signal also yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

struct FailingCallState {
    FailingCall call = FailingCall::kFirstWrite;
    Fallocate fallocate = Fallocate::kWorks;
    bool writesFailAfter = false;
    int laterError = EIO;
    int writes = 0;
    bool stopped = false;  // a write stopped half-way: the next one fails
    bool failed = false;
    platform::FileCalls real;
};
FailingCallState g_failing;

int Fail() {
    // The first failure sets errno to EIO; later failures use laterError.
    errno = g_failing.failed ? g_failing.laterError : EIO;
    g_failing.failed = true;
    return -1;
}

ssize_t FailingWrite(int fd, const void* data, size_t size) {
    FailingCallState& s = g_failing;
    if (s.stopped) {  // the rest of the write stopped half-way: the failure comes now
        s.stopped = false;
        s.failed = true;
        errno = EIO;
        return -1;
    }
    // With writesFailAfter set, every write after the first failure fails too.
    if (s.failed && s.writesFailAfter) return Fail();
    // kTruncate and kFlush map to 0, which ++writes does not reach, so in those modes writes pass
    // through.
    const int nth = s.call == FailingCall::kFirstWrite    ? 1
                    : s.call == FailingCall::kSecondWrite ? 2
                                                          : 0;
    if (!s.failed && ++s.writes == nth) {
        // A 0- or 1-byte write cannot be split and fails at once. Otherwise a 10-byte write sends
        // 5 bytes and returns 5, and the next write fails with EIO.
        if (size < 2) return Fail();
        s.stopped = true;
        return s.real.write(fd, data, size / 2);
    }
    return s.real.write(fd, data, size);
}

int FailingTruncate(int fd, off_t length) {
    // Fails only while nothing has failed yet; after that the real call runs.
    if (!g_failing.failed && g_failing.call == FailingCall::kTruncate) return Fail();
    return g_failing.real.ftruncate(fd, length);
}

int FailingFlush(int fd) {
    if (!g_failing.failed && g_failing.call == FailingCall::kFlush) return Fail();
    return g_failing.real.fsync(fd);
}

int FailingFallocate(int fd, int mode, off_t offset, off_t length) {
    // Does not set failed, so refusing fallocate never counts as the injected failure.
    if (g_failing.fallocate == Fallocate::kNotSupported) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return g_failing.real.fallocate(fd, mode, offset, length);
}

}  // namespace

CFailingFileCall::CFailingFileCall(FailingCall call, Fallocate fallocate, bool writesFailAfter,
                                   int laterError) {
    // Clears the counts and flags left by any earlier instance. ReplaceFileCalls returns the calls
    // it replaced; they are kept so the wrappers can forward to them and the destructor can
    // restore them.
    g_failing = FailingCallState{};
    g_failing.call = call;
    g_failing.fallocate = fallocate;
    g_failing.writesFailAfter = writesFailAfter;
    g_failing.laterError = laterError;
    g_failing.real =
        platform::ReplaceFileCalls({FailingWrite, FailingTruncate, FailingFlush, FailingFallocate});
}

CFailingFileCall::~CFailingFileCall() {
    platform::ReplaceFileCalls(g_failing.real);
}

bool CFailingFileCall::Failed() const {
    return g_failing.failed;
}

std::vector<uint8_t> ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector, because the stream just fails.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::vector<std::string> CommandOutputLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) lines.emplace_back(line);
    // The command's exit status is discarded; only the output is returned.
    pclose(pipe);
    return lines;
}
