// Opening the user's files safely: only regular files are opened (a FIFO, a device or a
// directory is refused at once, never waited on), and a new file is made only where none is.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// The calls that change a file's bytes or length, reserve room in it or flush it, as the writes of
// the user's files make them. The real calls, unless a test swaps in its own to make one of them
// fail as a disk or a network can (swap them only while no other thread writes a file).
struct FileCalls {
    ssize_t (*write)(int fd, const void* data, size_t size) = ::write;
    int (*ftruncate)(int fd, off_t length) = ::ftruncate;
    int (*fsync)(int fd) = ::fsync;
    int (*fallocate)(int fd, int mode, off_t offset, off_t length) = ::fallocate;
};
// The calls in use.
const FileCalls& CurrentFileCalls();
// Puts calls in use and returns the ones they replace.
FileCalls ReplaceFileCalls(const FileCalls& calls);

// Opens an existing regular file with a stream mode starting "r" ("rb", "r+b"). Null on failure
// with errno set; a file of another kind gives EISDIR (directory) or ENODEV (anything else).
FILE* OpenRegularFile(const std::string& path, const char* mode);
// The same open as a descriptor (read-only, or read-write with update), -1 with errno set;
// size, when given, receives the file's size.
int OpenRegularDescriptor(const std::string& path, bool update, uint64_t* size);
// Creates path only when nothing is there (exclusive create) and opens it with a writing stream
// mode ("wb", "w+b"). Null on failure with errno set (EEXIST when something is there).
FILE* CreateNewFile(const std::string& path, const char* mode);
// Makes path hold exactly the given bytes, or leaves nothing: the bytes are written to a new file
// beside it, which takes the name only when the whole of them reached the disk and nothing is
// there yet; then the folder is flushed too. False on failure with errno set (EEXIST when
// something is there); no file is left.
bool CreateWholeFile(const std::string& path, const void* data, size_t size);
// Flushes the folder that holds path, so that a name made or replaced there lasts a crash. Best
// effort: a file system that cannot flush a folder loses nothing written to the file itself.
void SyncFolderOf(const std::string& path);
// Writes all bytes to the descriptor, going on after short writes. False on failure (errno set).
bool WriteFully(int fd, const void* data, size_t size);
// Size of the open file as the file system gives it, or -1.
int64_t FileSize(FILE* file);
// The current directory, for messages ("?" when it cannot be found).
std::string CurrentDirectory();

}  // namespace platform
