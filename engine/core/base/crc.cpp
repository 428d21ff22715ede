/*
 * Builds the byte table of the reflected CRC-32 once, and start() and run() keep the checksum
 * between calls with the final xor applied, so runs over split byte ranges chain to the same
 * result as one run over all of them.
 */
#include "base/crc.h"

uint32_t ZCrcReflect(uint32_t value, int n) {
    if (n < 1) return 0;
    uint32_t r = 0;
    for (int i = 0; i < n && i < 32; ++i)
        if (value & (1u << i)) r |= 1u << (n - 1 - i);
    return r;
}

ZCrc::ZCrc(int kind)
    : table{}, polynomial(0x04C11DB7u), initialValue(0xFFFFFFFFu), finalXor(0xFFFFFFFFu), reflect(1),
      width(32) {
    (void)kind;  // only the standard CRC-32 exists
    for (uint32_t i = 0; i < 256; ++i) {
        // Divides MSB-first on the reflected index, then reflects the remainder back, giving the
        // LSB-first table that run() indexes.
        uint32_t r = ZCrcReflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ polynomial : r << 1;
        table[i] = ZCrcReflect(r, 32);
    }
}

unsigned ZCrc::start() const {
    const uint32_t v = reflect ? ZCrcReflect(initialValue, width) : initialValue;
    return v ^ finalXor;
}

unsigned ZCrc::run(unsigned crc, const unsigned char* bytes, unsigned length) const {
    uint32_t v = crc ^ finalXor;
    for (unsigned i = 0; i < length; ++i) v = (v >> 8) ^ table[(v ^ bytes[i]) & 0xFFu];
    return v ^ finalXor;
}
