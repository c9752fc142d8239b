// The console's battery-backed memory, kept in the file "bakup.ram" and read and written in place.
// An existing file is never replaced; a missing one is created whole or not at all (never over
// another file). Each write reaches the file at once; writes past the end lengthen it. The first
// write that cannot reach the disk is logged, once for the life of the object (one Power On).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/access_size.h"

class CSh2;

class CBackUpRam {
public:
    // The size of the file as Power On creates it.
    static constexpr uint32_t kCreatedSize = 0x10000;

    explicit CBackUpRam(const std::string& fileName);
    virtual ~CBackUpRam();
    CBackUpRam(const CBackUpRam&) = delete;
    CBackUpRam& operator=(const CBackUpRam&) = delete;

    // Logs the failed write with its reason, the first time only.
    void ReportWriteFailure(int error);

    const std::string m_strFileName;
    FILE* m_pFile = nullptr;
    int m_nCreateError = 0;       // errno when the file was missing and could not be created
    bool m_bWriteFailed = false;  // a write failed and was logged (under m_lock)
    std::mutex m_lock;  // the memory window reads on the GUI thread
};

uint32_t backup_read(CBackUpRam* ram, CSh2* accessor, uint32_t offset, AccessSize size);
void backup_write(CBackUpRam* ram, CSh2* accessor, uint32_t offset, uint32_t value,
                  AccessSize size);
