#include "machine/backup_ram.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "platform/host_file.h"

namespace {

// The formatted file: the header text four times on the odd bytes, then 0xFF 0x00 pairs.
std::vector<uint8_t> FormattedImage() {
    static const char kText[] = "BackUpRam Form1t";
    std::vector<uint8_t> image;
    image.reserve(CBackUpRam::kCreatedSize);
    for (int copy = 0; copy < 4; ++copy) {
        for (int i = 0; i < 16; ++i) {
            image.push_back(0xFF);
            image.push_back(uint8_t(kText[i]));
        }
    }
    while (image.size() < CBackUpRam::kCreatedSize) {
        image.push_back(0xFF);
        image.push_back(0x00);
    }
    return image;
}

}  // namespace

CBackUpRam::CBackUpRam(const std::string& fileName) : m_strFileName(fileName) {
    // Only a regular file; one that exists is never replaced, whatever keeps it from opening.
    m_pFile = platform::OpenRegularFile(fileName, "r+b");
    if (m_pFile != nullptr) return;
    if (errno != ENOENT) {
        LogPrintf("Cannot open backup RAM file \"%s\" (%s): saves are neither read nor kept\r\n",
                  fileName.c_str(), std::strerror(errno));
        return;
    }
    // A missing file is made whole (65,536 bytes) or not at all: a full disk leaves no part of
    // it behind, and something made there meanwhile is never replaced.
    const std::vector<uint8_t> image = FormattedImage();
    if (platform::CreateWholeFile(fileName, image.data(), image.size())) {
        m_pFile = platform::OpenRegularFile(fileName, "r+b");
    }
    if (m_pFile == nullptr) {
        if (errno != EEXIST) m_nCreateError = errno;
        LogPrintf("Cannot create backup RAM file \"%s\" (%s): saves are neither read nor kept\r\n",
                  fileName.c_str(), std::strerror(errno));
    }
}

CBackUpRam::~CBackUpRam() {
    if (m_pFile != nullptr && std::fclose(m_pFile) != 0) ReportWriteFailure(errno);
}

void CBackUpRam::ReportWriteFailure(int error) {
    if (m_bWriteFailed) return;
    m_bWriteFailed = true;
    LogPrintf("Cannot write backup RAM file \"%s\" (%s): saves are not kept\r\n",
              m_strFileName.c_str(), std::strerror(error));
}

uint32_t backup_read(CBackUpRam* ram, CSh2*, uint32_t offset, AccessSize size) {
    std::lock_guard<std::mutex> lock(ram->m_lock);
    if (ram->m_pFile == nullptr || std::fseek(ram->m_pFile, long(offset), SEEK_SET) != 0) return 0;
    int bytes = size == ACCESS_BYTE ? 1 : size == ACCESS_WORD ? 2 : size == ACCESS_LONG ? 4 : 0;
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Past the end of the file each byte reads as EOF (-1), so the result is all ones.
        value = (value << 8) | uint32_t(std::fgetc(ram->m_pFile));
    }
    return value;
}

void backup_write(CBackUpRam* ram, CSh2*, uint32_t offset, uint32_t value, AccessSize size) {
    std::lock_guard<std::mutex> lock(ram->m_lock);
    FILE* f = ram->m_pFile;
    if (f == nullptr || std::fseek(f, long(offset), SEEK_SET) != 0) return;
    int bytes = size == ACCESS_BYTE ? 1 : size == ACCESS_WORD ? 2 : size == ACCESS_LONG ? 4 : 0;
    if (bytes == 0) return;
    bool written = true;
    for (int i = bytes - 1; i >= 0; --i) {
        written = std::fputc(int((value >> (8 * i)) & 0xFF), f) != EOF && written;
    }
    // Each write goes to the disk at once, so one that cannot is told while it happens. The
    // stream drops what it could not write and stays usable for the next write.
    if (std::fflush(f) != 0 || !written) {
        ram->ReportWriteFailure(errno);
        std::clearerr(f);
    }
}
