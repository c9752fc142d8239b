// The console's battery-backed memory, kept in the file "bakup.ram" and read and written in place.
// An existing file is never replaced; a missing one is created (never over another file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/access_size.h"

class CSh2;

class CBackUpRam {
public:
    explicit CBackUpRam(const std::string& fileName);
    virtual ~CBackUpRam();
    CBackUpRam(const CBackUpRam&) = delete;
    CBackUpRam& operator=(const CBackUpRam&) = delete;

    FILE* m_pFile = nullptr;
    bool m_bNotCreated = false;  // the file was missing and could not be created
    std::mutex m_lock;  // the memory window reads on the GUI thread
};

uint32_t backup_read(CBackUpRam* ram, CSh2* accessor, uint32_t offset, AccessSize size);
void backup_write(CBackUpRam* ram, CSh2* accessor, uint32_t offset, uint32_t value,
                  AccessSize size);
