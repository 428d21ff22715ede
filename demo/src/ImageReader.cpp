/*
 * Reads binary greyscale and colour image files into grids of values from 0 to 1. readImage checks
 * the magic, size and maximum-value header lines, skipping lines that begin with '#', then reads
 * the raw pixel block in one call. readPGM and readPPM then divide each byte by 255, filling the
 * grid row by row. The grid is resized only after a successful read, so a failing file leaves it
 * as it was.
 */
#include "ImageReader.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace torlume {
namespace {

constexpr int kLineSize = 128;

// Closes the handle on every return path of readImage; copying is deleted so the handle is closed
// once.
class File {
public:
    explicit File(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
    ~File() {
        if (f_) std::fclose(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::FILE* f_;
};

// Reads the next line that does not begin with '#'.
bool readHeaderLine(std::FILE* f, char* line) {
    do {
        if (!std::fgets(line, kLineSize, f)) return false;
    } while (line[0] == '#');
    return true;
}

// Reads the three header lines (magic, size, maximum value) and then the
// pixel block of width x height x channels bytes. Returns false for any
// malformed or short file.
bool readImage(const std::string& path, const char* magic, int channels, int& width, int& height,
               std::vector<unsigned char>& bytes) {
    File file(path);
    std::FILE* f = file.get();
    if (!f) return false;
    char line[kLineSize];
    if (!readHeaderLine(f, line) || std::strncmp(line, magic, 2) != 0) return false;
    if (!readHeaderLine(f, line) || std::sscanf(line, "%d %d", &width, &height) != 2) return false;
    // The side limit bounds the pixel block, e.g. 4096 x 4096 x 3 channels is 50331648 bytes at
    // most.
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
    int maxValue = 0;
    if (!readHeaderLine(f, line) || std::sscanf(line, "%d", &maxValue) != 1) return false;
    // Each sample is then taken as one byte, and the scale below is always 255.
    if (maxValue < 1 || maxValue > 255) return false;  // one byte per sample only
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(channels);
    bytes.resize(count);
    // A short file returns false here; only the local byte vector was changed.
    return std::fread(bytes.data(), 1, count, f) == count;
}

}  // namespace

bool readPGM(Grid2D<float>& heights, const std::string& path) {
    int w = 0, h = 0;
    std::vector<unsigned char> bytes;
    if (!readImage(path, "P5", 1, w, h, bytes)) return false;
    heights.resize(w, h);
    std::size_t i = 0;
    // Bytes run row by row with x fastest, matching Grid2D's layout, e.g. pixel (2, 1) of a 4-wide
    // image is byte 6.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) heights.at(x, y) = static_cast<float>(bytes[i++] / 255.0);
    return true;
}

bool readPPM(Grid2D<Vec3>& colours, const std::string& path) {
    int w = 0, h = 0;
    std::vector<unsigned char> bytes;
    if (!readImage(path, "P6", 3, w, h, bytes)) return false;
    colours.resize(w, h);
    std::size_t i = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The three bytes of a pixel are consecutive, e.g. a red byte of 128 gives 0.502.
            const float r = static_cast<float>(bytes[i] / 255.0);
            const float g = static_cast<float>(bytes[i + 1] / 255.0);
            const float b = static_cast<float>(bytes[i + 2] / 255.0);
            colours.at(x, y) = Vec3(r, g, b);
            i += 3;
        }
    }
    return true;
}

}  // namespace torlume
