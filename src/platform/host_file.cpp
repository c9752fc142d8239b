/*
 * Opens existing regular files and exclusively creates new ones, as descriptors or stdio streams,
 * and writes a whole file whose name appears only once every byte reached the disk.
 * OpenRegularFile goes through OpenRegularDescriptor and then Stream, which closes the descriptor
 * when fdopen fails. Writes and flushes go through the FileCalls table held in one static, which
 * tests can swap. CreateWholeFile writes a side file with WriteFully, links it to the name, drops
 * the side name and flushes the folder. errno is saved across each close and unlink, so callers
 * see the first failure.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// The stream over an open descriptor, or null (the descriptor closed, errno kept).
FILE* Stream(int fd, const char* mode) {
    FILE* f = fdopen(fd, mode);
    if (f == nullptr) {
        // close may overwrite errno, so the fdopen error is kept and restored.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}

FileCalls& CallsInUse() {
    // One table for the process; ReplaceFileCalls assigns into it, so a reference from
    // CurrentFileCalls sees the swap at once.
    static FileCalls calls;
    return calls;
}

}  // namespace

int OpenRegularDescriptor(const std::string& path, bool update, uint64_t* size) {
    // Non-blocking, so that a FIFO without a writer cannot hold the open.
    const int fd =
        open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // A failed fstat keeps its own errno, a directory gives EISDIR, and a FIFO, socket or
        // device gives ENODEV.
        const int error = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        close(fd);
        errno = error;
        return -1;
    }
    // Once the file is known to be regular, later reads and writes block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size != nullptr) *size = uint64_t(st.st_size);
    return fd;
}

FILE* OpenRegularFile(const std::string& path, const char* mode) {
    // "r+b" opens read-write, "rb" read-only.
    const int fd = OpenRegularDescriptor(path, std::strchr(mode, '+') != nullptr, nullptr);
    return fd < 0 ? nullptr : Stream(fd, mode);
}

FILE* CreateNewFile(const std::string& path, const char* mode) {
    // "w+b" gives O_RDWR and "wb" O_WRONLY; O_EXCL fails with EEXIST when anything, even a
    // dangling link, is at the path.
    const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
    const int fd = open(path.c_str(), access | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return Stream(fd, mode);
}

const FileCalls& CurrentFileCalls() {
    return CallsInUse();
}

FileCalls ReplaceFileCalls(const FileCalls& calls) {
    const FileCalls old = CallsInUse();
    CallsInUse() = calls;
    return old;
}

bool WriteFully(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = CurrentFileCalls().write(fd, p + done, size - done);
        // An interrupted write is retried; a write of zero bytes is reported as ENOSPC, so the
        // loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool CreateWholeFile(const std::string& path, const void* data, size_t size) {
    static std::atomic<unsigned> serial{0};
    std::string beside;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Names such as "cfg.ini.new-812-3": the atomic serial keeps threads of one process apart,
        // and up to 16 names are tried while each already exists.
        beside = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool whole = WriteFully(fd, data, size) && CurrentFileCalls().fsync(fd) == 0;
    // Kept before close, so a clean close still reports the write or fsync failure.
    int error = errno;
    if (close(fd) != 0 && whole) {
        whole = false;
        error = errno;
    }
    // A link takes the name only where nothing is; the name beside goes in every case.
    if (whole && link(beside.c_str(), path.c_str()) != 0) {
        error = errno;
        whole = false;
        // A file system without links: a rename that never replaces.
        if (error == EPERM || error == EOPNOTSUPP) {
            whole =
                renameat2(AT_FDCWD, beside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
            error = errno;
        }
    }
    // After a link the bytes stay reachable under path; after a rename this name is already gone.
    unlink(beside.c_str());
    if (whole) SyncFolderOf(path);
    errno = error;
    return whole;
}

void SyncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, which means the current directory.
    if (folder.empty()) folder = ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int64_t FileSize(FILE* file) {
    struct stat st;
    if (file == nullptr || fstat(fileno(file), &st) != 0) return -1;
    return st.st_size;
}

std::string CurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string("?") : dir.string();
}

}  // namespace platform
