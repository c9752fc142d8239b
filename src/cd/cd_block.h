// The CD block: command registers and command set over a host drive.
#pragma once

#include <cstdint>

#include "machine/access_size.h"

class CSh2;

class CCdBlock {
public:
    CCdBlock();
    virtual ~CCdBlock();

    uint16_t HIRQ = 0;
    uint16_t HIRQMask = 0;
    uint16_t CR1 = 0;
    uint16_t CR2 = 0;
    uint16_t CR3 = 0;
    uint16_t CR4 = 0;
};

uint32_t cd_read_register(CCdBlock* cd, CSh2* accessor, uint32_t offset, AccessSize size);
void cd_write_register(CCdBlock* cd, CSh2* accessor, uint32_t offset, uint32_t value,
                       AccessSize size);
void cd_process_command(CCdBlock* cd);
