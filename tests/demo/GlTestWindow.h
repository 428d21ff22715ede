// The program's window for in-process tests, opened once per test process
// at 300 x 300, and frame read-back helpers.
#pragma once

#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
};

// A frame read back with glReadPixels; (x, y) from the lower-left corner.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    Rgb at(int x, int y) const {
        const unsigned char* p = &rgba[4 * (static_cast<std::size_t>(y) * width + x)];
        return Rgb{p[0], p[1], p[2]};
    }
    long sum() const;
    bool same(int x, int y, Rgb c, int tolerance) const;
    // Pixels within the tolerance of c in the rectangle [x0, x1) x [y0, y1).
    int count(Rgb c, int tolerance, int x0, int y0, int x1, int y1) const;
    // Writes the frame as a binary PPM, top row first (for looking at it).
    void save(const std::string& path) const;
};

constexpr int kWindowSize = 300;
// The clear colour (0.3, 0, 0) as the framebuffer stores it.
constexpr Rgb kBackground{76, 0, 0};

// Creates the window and runs the program's start-up once, with image
// paths that do not exist; later calls do nothing.
void openProgramWindow();

// Puts the program back into its start-up state (flags, lights, texture
// matrix, view, filled polygons), keeping the window and the textures.
void resetProgram();

// The program's frame without the swap, read back from the back buffer.
Frame renderProgramFrame();

// Reads the current back buffer.
Frame readFrame();

// Runs the program's image start-up on files written in a temp directory;
// an empty string writes no file.
void loadTestImages(const std::string& bumps, const std::string& color);

// Binary image files for the tests.
std::string pgmFile(int width, int height, unsigned char value);
std::string ppmFile(int width, int height, Rgb colour);
