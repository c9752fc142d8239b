#include "machine/backup_ram.h"

#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "platform/host_file.h"

CBackUpRam::CBackUpRam(const std::string& fileName) {
    // Only a regular file; one that exists is never replaced, whatever keeps it from opening.
    m_pFile = platform::OpenRegularFile(fileName, "r+b");
    if (m_pFile != nullptr) return;
    if (errno != ENOENT) {
        LogPrintf("Cannot open backup RAM file \"%s\" (%s): saves are neither read nor kept\r\n",
                  fileName.c_str(), std::strerror(errno));
        return;
    }
    // A missing file is created (exclusive create) with the formatted header, then 0xFF 0x00
    // pairs: 65,536 bytes.
    FILE* f = platform::CreateNewFile(fileName, "w+b");
    if (f == nullptr) {
        m_bNotCreated = errno != EEXIST;
        LogPrintf("Cannot create backup RAM file \"%s\" (%s): saves are neither read nor kept\r\n",
                  fileName.c_str(), std::strerror(errno));
        return;
    }
    static const char kText[] = "BackUpRam Form1t";
    for (int copy = 0; copy < 4; ++copy) {
        for (int i = 0; i < 16; ++i) {
            std::fputc(0xFF, f);
            std::fputc(kText[i], f);
        }
    }
    for (int i = 0; i < 32704; ++i) {
        std::fputc(0xFF, f);
        std::fputc(0x00, f);
    }
    if (std::fflush(f) != 0) {
        LogPrintf("Cannot write backup RAM file \"%s\" (%s)\r\n", fileName.c_str(),
                  std::strerror(errno));
    }
    m_pFile = f;
}

CBackUpRam::~CBackUpRam() {
    if (m_pFile != nullptr) std::fclose(m_pFile);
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
    if (ram->m_pFile == nullptr || std::fseek(ram->m_pFile, long(offset), SEEK_SET) != 0) return;
    int bytes = size == ACCESS_BYTE ? 1 : size == ACCESS_WORD ? 2 : size == ACCESS_LONG ? 4 : 0;
    for (int i = bytes - 1; i >= 0; --i) std::fputc(int((value >> (8 * i)) & 0xFF), ram->m_pFile);
}
