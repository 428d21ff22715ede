// Files for the viewer to open, written through the exported handles as a
// user's program would: a group file of a cube (gel 1) with a block (gel 2)
// resting just above it, and the cube alone as a gel record. Both are the
// example host's drop gels (metric 0.1 m, 60 fps, stiffness 1.25).
#pragma once

#include <cstdio>
#include <string>

#include "drop_gel.h"
#include "zelloid.h"

namespace viewerfiles {

constexpr float kCubeLowest = 0.2f;  ///< the cube's lowest node (drop::kDropHeight)
constexpr int kCubePoints = 5;       ///< lattice points along each edge: a 0.4 m cube
constexpr float kGap = 0.05f;        ///< between the cube's top and the block's bottom

/// The cube (5 x 5 x 5 points) and the block (4 x 3 x 4 points) above it, built and placed.
struct Stack {
    drop::DropGel cube{"cube", "#1f5fbf", kCubePoints, kCubePoints, kCubePoints};
    drop::DropGel block{"block", "#d0601a", 4, 3, 4};

    bool build() {
        for (int k = 1; k < kCubePoints; ++k)
            for (int j = 1; j < kCubePoints; ++j)
                for (int i = 1; i < kCubePoints; ++i) cube.lattice.fill(i, j, k);
        for (int k = 1; k < 4; ++k)
            for (int j = 1; j < 3; ++j)
                for (int i = 1; i < 4; ++i) block.lattice.fill(i, j, k);
        if (!drop::Build(cube, 0.0f, 0.0f, drop::kStiffness) || !drop::Build(block, 0.0f, 0.0f, drop::kStiffness))
            return false;
        // Both were lifted to the drop height: the block goes on top of the cube.
        ZVECTOR up{0.0f, (kCubePoints - 1) * drop::kMetric + kGap, 0.0f};
        block.gel->translate(ZSTATE_CURRENT, &up);
        block.gel->setState(ZSTATE_FIRST);
        cube.gel->setGeln(1);
        block.gel->setGeln(2);
        return true;
    }
};

/// Writes the group file of the stack; false when it cannot.
inline bool WriteStackGroupFile(const std::string& path) {
    Stack s;
    if (!s.build()) return false;
    CZLGelGroup group;
    group.addToZList(s.cube.gel);
    s.cube.gel = nullptr;  // the group owns both from here
    group.addToZList(s.block.gel);
    s.block.gel = nullptr;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    group.write(f);
    return std::fclose(f) == 0;
}

/// Writes the stack's cube as one gel record; false when it cannot.
inline bool WriteCubeGelRecord(const std::string& path) {
    Stack s;
    if (!s.build()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    s.cube.gel->write(f);
    return std::fclose(f) == 0;
}

/// Writes the bytes as a file; false when it cannot.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace viewerfiles
