/*
 * Bounded big-endian reads and writes on a raw byte block. AccessBytes gives the access width, and
 * an unknown width does nothing. An access that does not lie wholly inside the block is logged and
 * then ignored.
 */
#include "host/ram_block.h"

#include "host/host.h"

namespace {
bool InBlock(uint32_t blockSize, uint32_t offset, uint32_t bytes) {
    // The test subtracts rather than adding, so offset + bytes cannot wrap. With size 0x100,
    // offset 0xFE and 4 bytes, 4 > 2 and the access is refused.
    return offset < blockSize && bytes <= blockSize - offset;
}
void LogOutside(uint32_t blockSize, uint32_t offset) {
    LogPrintf("Mem acess Error \nsize = %x : addr = %x", blockSize, offset);
}
}  // namespace

uint32_t ReadBlock(const uint8_t* data, uint32_t blockSize, uint32_t offset, AccessSize size) {
    const uint32_t bytes = AccessBytes(size);
    if (bytes == 0) return 0;
    if (!InBlock(blockSize, offset, bytes)) {
        LogOutside(blockSize, offset);
        return 0;
    }
    return LoadBE(data + offset, size);
}

void WriteBlock(uint8_t* data, uint32_t blockSize, uint32_t offset, uint32_t value,
                AccessSize size) {
    const uint32_t bytes = AccessBytes(size);
    if (bytes == 0) return;
    if (!InBlock(blockSize, offset, bytes)) {
        LogOutside(blockSize, offset);
        return;
    }
    StoreBE(data + offset, value, size);
}
