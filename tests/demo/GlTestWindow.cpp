/*
 * Opens the program's GLUT window once per test process, puts the program's shared scene back to
 * its start-up state between tests, and reads the back buffer into a Frame of RGBA bytes. Frame
 * keeps rows bottom-first, as glReadPixels returns them, so at, same and count use lower-left
 * coordinates while save flips the rows for viewing. openProgramWindow must run first, since every
 * other helper here issues GL calls that need the window's context. pgmFile, ppmFile and
 * loadTestImages build image files and feed them to the program's own loader.
 */
#include "GlTestWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cmath>

#include <gtest/gtest.h>

#include "GlHeaders.h"
#include "Program.h"
#include "TempDir.h"
#include "gl_leak_check.h"

using namespace torlume;

// Adds R, G and B of every pixel and skips alpha, which is every fourth byte; one white pixel adds
// 765.
long Frame::sum() const {
    long s = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) s += rgba[i] + rgba[i + 1] + rgba[i + 2];
    return s;
}

// Each channel is compared on its own, so a tolerance of 0 asks for an exact colour.
bool Frame::same(int x, int y, Rgb c, int tolerance) const {
    const Rgb p = at(x, y);
    return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
}

// The rectangle is half-open and at() checks no range, so x1 and y1 must not exceed width and
// height.
int Frame::count(Rgb c, int tolerance, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += same(x, y, c, tolerance) ? 1 : 0;
    return n;
}

// If the file cannot be opened, nothing is written and no error is reported.
void Frame::save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    // Walks rows from height - 1 down to 0 so the top row comes first, and writes 3 of each
    // pixel's 4 bytes, dropping alpha.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) std::fwrite(&rgba[4 * (static_cast<std::size_t>(y) * width + x)], 1, 3, f);
    std::fclose(f);
}


// The static flag makes every later call return at once, so the window and the start-up state live
// for the whole process.
void openProgramWindow() {
    static bool opened = false;
    if (opened) return;
    opened = true;
    static char name[] = "demo_gl_tests";
    static char geometryFlag[] = "-geometry";
    static char geometry[] = "300x300+400+0";  // clear of the program tests' windows
    // The strings are writable static arrays so that argv can be a char** that outlives this call.
    static char* argv[] = {name, geometryFlag, geometry, nullptr};
    int argc = 3;
    prepareScene();
    // A title of its own, so that tests driving the torlume program by its
    // window name never find this window.
    openWindow(&argc, argv, "torlume in-process test");
    initGraphics("/nonexistent/bumps.pgm", "/nonexistent/color.ppm");
    // Each glutMainLoopEvent call handles the pending events once; several rounds let the new
    // window's first events be processed before a test draws.
    for (int i = 0; i < 5; ++i) glutMainLoopEvent();
}

void resetProgram() {
    DemoScene& s = scene();
    s.keyFlags.clear();
    setStartFlags();
    setStartLights();
    // These two fields are set before applyTextureMatrix so that the matrix is rebuilt from the
    // start-up values.
    s.textureOffsetT = 0.0f;
    s.textureScale = 3.0f;
    applyTextureMatrix();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // interactor() can return null, so reset runs only when there is one.
    if (interactor()) interactor()->reset();
    // A test may have changed the viewport; this restores the full 300 x 300 window.
    glViewport(0, 0, kWindowSize, kWindowSize);
}

Frame readFrame() {
    Frame f;
    f.width = f.height = kWindowSize;
    // The buffer is 4 x 300 x 300 = 360000 bytes, zeroed before the read.
    f.rgba.assign(4 * static_cast<std::size_t>(kWindowSize) * kWindowSize, 0);
    // glFinish waits until all drawing is done before the pixels are read.
    glFinish();
    glReadBuffer(GL_BACK);
    // Pack alignment 1 keeps rows tightly packed so that pixel (x, y) sits at 4 * (y * width + x).
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindowSize, kWindowSize, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return f;
}

Frame renderProgramFrame() {
    renderFrame();
    return readFrame();
}

void loadTestImages(const std::string& bumps, const std::string& color) {
    // The directory and its files are removed when this function returns, so loadImages must read
    // them before then.
    TempDir dir;
    if (!bumps.empty()) dir.write("bumps.pgm", bumps);
    if (!color.empty()) dir.write("color.ppm", color);
    loadImages(dir.path() + "/bumps.pgm", dir.path() + "/color.ppm");
}

// For example pgmFile(2, 1, 255) gives "P5\n2 1\n255\n" followed by two bytes of 255.
std::string pgmFile(int width, int height, unsigned char value) {
    return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(static_cast<std::size_t>(width) * height, static_cast<char>(value));
}

// Three bytes per pixel in r, g, b order; each channel is cast to char, so values must lie in
// 0..255.
std::string ppmFile(int width, int height, Rgb colour) {
    std::string s = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) {
        s += static_cast<char>(colour.r);
        s += static_cast<char>(colour.g);
        s += static_cast<char>(colour.b);
    }
    return s;
}
