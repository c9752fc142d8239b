// The A-bus stub in place of the cartridge slot: reads 0 and logs every access.
#pragma once

#include <cstdint>

#include "host/access_size.h"

class CSh2;

class CABusCsx {
public:
    virtual ~CABusCsx() = default;
};

uint32_t csx_read(CABusCsx* csx, CSh2* accessor, uint32_t offset, AccessSize size);
void csx_write(CABusCsx* csx, CSh2* accessor, uint32_t offset, uint32_t value, AccessSize size);
