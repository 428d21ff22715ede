/*
 * Reads and writes 32-bit words in little-endian byte order over a stdio file, whatever the host's
 * order. Each reader and writer keeps an ok flag: the first failed or short transfer clears it,
 * and every later call then fails (reader) or writes nothing (writer), so a caller can check once
 * after a sequence. Floats and raw word blocks pass as their bit images.
 */
#include "base/le_stream.h"

#include <sys/stat.h>

#include <cstring>

namespace zl {

namespace {

uint32_t fromLittleEndian(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void toLittleEndian(uint32_t v, unsigned char* b) {
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

bool LeReader::word(uint32_t* out) {
    unsigned char b[4];
    if (!ok_ || file_ == nullptr || std::fread(b, 1, 4, file_) != 4) {
        ok_ = false;
        return false;
    }
    *out = fromLittleEndian(b);
    return true;
}

bool LeReader::i32(int32_t* out) {
    uint32_t w;
    if (!word(&w)) return false;
    *out = static_cast<int32_t>(w);
    return true;
}

bool LeReader::f32(float* out) {
    uint32_t w;
    if (!word(&w)) return false;
    std::memcpy(out, &w, 4);
    return true;
}

bool LeReader::words(void* out, int64_t count) {
    auto* dst = static_cast<unsigned char*>(out);
    for (int64_t i = 0; i < count; ++i) {
        uint32_t w;
        if (!word(&w)) return false;
        // On failure, the words already read stay in out and the rest are left unwritten.
        std::memcpy(dst + 4 * i, &w, 4);
    }
    return true;
}

int64_t LeReader::remaining() const {
    if (file_ == nullptr) return 0;
    const long here = std::ftell(file_);
    // -1 means the position is unknown; 0 means at or past the end.
    if (here < 0) return -1;
    // A regular file tells its size without a seek: a seek drops the
    // stream's buffer, and a loader asks at every list it sizes.
    struct stat st;
    if (fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) {
        const int64_t end = static_cast<int64_t>(st.st_size);
        return end > here ? end - here : 0;
    }
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file_);
    // Returns to the read position before reporting the size.
    std::fseek(file_, here, SEEK_SET);
    if (end < here) return 0;
    return static_cast<int64_t>(end) - here;
}

void LeWriter::word(uint32_t v) {
    unsigned char b[4];
    toLittleEndian(v, b);
    // The bytes are converted first, but nothing is written once ok_ is false.
    if (!ok_ || file_ == nullptr || std::fwrite(b, 1, 4, file_) != 4) ok_ = false;
}

void LeWriter::f32(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    word(w);
}

void LeWriter::words(const void* in, int64_t count) {
    const auto* src = static_cast<const unsigned char*>(in);
    for (int64_t i = 0; i < count; ++i) {
        uint32_t w;
        std::memcpy(&w, src + 4 * i, 4);
        word(w);
    }
}

}  // namespace zl
