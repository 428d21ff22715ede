// crc.h - CRC-32 (ISO-HDLC) checksum object that can be started once and
// continued over several byte ranges.
#ifndef ZELLOID_CRC_H
#define ZELLOID_CRC_H

#include <cstdint>

/// Returns the low n bits of value in reversed order; 0 when n < 1.
uint32_t ZCrcReflect(uint32_t value, int n);

class ZCrc {
public:
    /// Kind 1: the standard reflected CRC-32.
    explicit ZCrc(int kind);
    /// Running value of the empty message (0 for CRC-32).
    unsigned start() const;
    /// Continues crc over length bytes; returns the checksum so far.
    unsigned run(unsigned crc, const unsigned char* bytes, unsigned length) const;

private:
    uint32_t table[256];
    uint32_t polynomial;
    uint32_t initialValue;
    uint32_t finalXor;
    uint8_t reflect;
    uint8_t width;
};

#endif  // ZELLOID_CRC_H
