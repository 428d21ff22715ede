// Writes the sample images of the lighting demonstration: a height field of
// round bumps ("bumps.pgm") and a colour pattern ("color.ppm").
//   make_sample_images [output directory]
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

// Moves from over to, replacing to.
bool renameOver(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

constexpr int kSize = 256;
constexpr int kCells = 8;  // bumps and tiles per side

bool writeImage(const std::string& path, const char* magic, const char* comment,
                const std::vector<unsigned char>& bytes) {
    // Written to a temporary beside the image and renamed over it only when
    // whole, so that a failed write leaves the old image.
    const std::string temporary = path + ".partial";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    // Magic, size and maximum value each on their own line.
    std::fprintf(f, "%s\n# %s\n%d %d\n255\n", magic, comment, kSize, kSize);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
                    std::ferror(f) == 0;
    if (std::fclose(f) == 0 && ok && renameOver(temporary, path)) return true;
    std::remove(temporary.c_str());
    return false;
}

unsigned char toByte(double v) {
    if (v <= 0.0) return 0;
    if (v >= 1.0) return 255;
    return static_cast<unsigned char>(v * 255.0 + 0.5);
}

// A smooth dome in every cell, flat ground between the domes.
std::vector<unsigned char> bumpPattern() {
    std::vector<unsigned char> bytes;
    const double cell = static_cast<double>(kSize) / kCells;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double u = std::fmod(x + 0.5, cell) / cell - 0.5;
            const double v = std::fmod(y + 0.5, cell) / cell - 0.5;
            const double r = std::sqrt(u * u + v * v) / 0.42;
            const double h = r < 1.0 ? 0.5 + 0.5 * std::cos(r * 3.141592653589793) : 0.0;
            bytes.push_back(toByte(0.15 + 0.7 * h));
        }
    }
    return bytes;
}

// Warm and cool tiles with a soft diagonal colour ramp.
std::vector<unsigned char> colourPattern() {
    std::vector<unsigned char> bytes;
    const int cell = kSize / kCells;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool warm = ((x / cell) + (y / cell)) % 2 == 0;
            const double ramp = static_cast<double>(x + y) / (2.0 * (kSize - 1));
            if (warm) {
                bytes.push_back(toByte(0.95));
                bytes.push_back(toByte(0.55 + 0.3 * ramp));
                bytes.push_back(toByte(0.15));
            } else {
                bytes.push_back(toByte(0.2));
                bytes.push_back(toByte(0.45 + 0.2 * ramp));
                bytes.push_back(toByte(0.9));
            }
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    if (!writeImage(dir + "/bumps.pgm", "P5", "torlume sample heights", bumpPattern()) ||
        !writeImage(dir + "/color.ppm", "P6", "torlume sample colours", colourPattern())) {
        std::fprintf(stderr, "make_sample_images: cannot write the images in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
