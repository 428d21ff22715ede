// le_stream.h - checked little-endian reading and writing of 4-byte words on
// host-opened streams. Every engine file format goes through these helpers so
// that short reads are detected in one place.
#ifndef ZELLOID_LE_STREAM_H
#define ZELLOID_LE_STREAM_H

#include <cstdint>
#include <cstdio>

namespace zl {

/// Upper bound on elements a loader may allocate for one array, whatever a
/// file claims (far below any sane allocation limit).
constexpr int64_t kMaxLoadElements = 1 << 22;

/// Reads 4-byte little-endian words from a stream; remembers a short read.
class LeReader {
public:
    explicit LeReader(FILE* f) : file_(f) {}
    bool ok() const { return ok_; }
    /// Reads one word; false (and the reader fails) on a short read.
    bool word(uint32_t* out);
    bool i32(int32_t* out);
    bool f32(float* out);
    /// Reads count words into out (count >= 0).
    bool words(void* out, int64_t count);
    /// Bytes left in the stream from the current position, or -1 when the
    /// stream cannot tell (a pipe).
    int64_t remaining() const;

private:
    FILE* file_;
    bool ok_ = true;
};

/// Writes 4-byte little-endian words to a stream; remembers a failed write.
class LeWriter {
public:
    explicit LeWriter(FILE* f) : file_(f) {}
    bool ok() const { return ok_; }
    void word(uint32_t v);
    void i32(int32_t v) { word(static_cast<uint32_t>(v)); }
    void f32(float v);
    /// Writes count 4-byte words from in.
    void words(const void* in, int64_t count);

private:
    FILE* file_;
    bool ok_ = true;
};

}  // namespace zl

#endif  // ZELLOID_LE_STREAM_H
