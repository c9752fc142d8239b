/*
 * Answers every cartridge-slot access by logging its offset, size and the accessing CPU's PC (0
 * without one); reads give 0 and writes are dropped.
 */
#include "machine/abus_csx.h"

#include "host/host.h"
#include "sh2/sh2.h"

uint32_t csx_read(CABusCsx*, CSh2* accessor, uint32_t offset, AccessSize size) {
    LogPrintf("CSx: Read access %5X.%c (PC=%8X)\n", offset, SizeLetter(size),
              accessor ? accessor->PC : 0);
    return 0;
}

void csx_write(CABusCsx*, CSh2* accessor, uint32_t offset, uint32_t value, AccessSize size) {
    LogPrintf("CSx: Write access %5X.%c (%X) (PC=%8X)\n", offset, SizeLetter(size), value,
              accessor ? accessor->PC : 0);
}
