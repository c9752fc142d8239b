// A zero-filled, owned byte array in console (big-endian) byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "host/access_size.h"

class CRamBlock {
public:
    explicit CRamBlock(uint32_t size)
        : m_data(std::make_unique<uint8_t[]>(size)), m_pData(m_data.get()), m_nSize(size) {}
    virtual ~CRamBlock() = default;
    CRamBlock(const CRamBlock&) = delete;
    CRamBlock& operator=(const CRamBlock&) = delete;

private:
    const std::unique_ptr<uint8_t[]> m_data;

public:
    uint8_t* const m_pData;  // the owned bytes
    uint32_t m_nSize;
};

// Big-endian loads and stores on raw bytes (no bounds test).
inline uint32_t LoadBE(const uint8_t* p, AccessSize size) {
    switch (size) {
        case ACCESS_BYTE:
            return p[0];
        case ACCESS_WORD:
            return (uint32_t(p[0]) << 8) | p[1];
        case ACCESS_LONG:
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        default:
            return 0;
    }
}

inline void StoreBE(uint8_t* p, uint32_t value, AccessSize size) {
    switch (size) {
        case ACCESS_BYTE:
            p[0] = uint8_t(value);
            break;
        case ACCESS_WORD:
            p[0] = uint8_t(value >> 8);
            p[1] = uint8_t(value);
            break;
        case ACCESS_LONG:
            p[0] = uint8_t(value >> 24);
            p[1] = uint8_t(value >> 16);
            p[2] = uint8_t(value >> 8);
            p[3] = uint8_t(value);
            break;
        default:
            break;
    }
}

// Bytes an access of this size touches (0 for an unknown size).
inline uint32_t AccessBytes(AccessSize size) {
    return size == ACCESS_BYTE ? 1 : size == ACCESS_WORD ? 2 : size == ACCESS_LONG ? 4 : 0;
}

// Bounded block access: an access that would leave the block reads 0, stores nothing and logs
// "Mem acess Error". Unknown sizes read 0 and store nothing without a line.
uint32_t ReadBlock(const uint8_t* data, uint32_t blockSize, uint32_t offset, AccessSize size);
void WriteBlock(uint8_t* data, uint32_t blockSize, uint32_t offset, uint32_t value,
                AccessSize size);
inline uint32_t ReadBlock(const CRamBlock& block, uint32_t offset, AccessSize size) {
    return ReadBlock(block.m_pData, block.m_nSize, offset, size);
}
inline void WriteBlock(CRamBlock& block, uint32_t offset, uint32_t value, AccessSize size) {
    WriteBlock(block.m_pData, block.m_nSize, offset, value, size);
}
