// geo_mesh_fixture.h - small geometry objects for the tests: a mesh made
// through the description record, and file bytes in and out.
#ifndef ZELLOID_TESTS_GEO_MESH_FIXTURE_H
#define ZELLOID_TESTS_GEO_MESH_FIXTURE_H

#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/gobject.h"

/// Creates the lists of g for the counts (geon 1), fills the points and faces
/// and finishes the mesh.
inline void MakeMesh(GObject& g, const std::vector<ZVECTOR>& pts, const std::vector<ZFACE3>& tris,
                     const std::vector<ZFACE4>& quads, const std::vector<ZLINE2>& lines = {},
                     int geon = 1) {
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "mesh");
    info.nPts = static_cast<int>(pts.size());
    info.nF3 = static_cast<int>(tris.size());
    info.nF4 = static_cast<int>(quads.size());
    info.nL2 = static_cast<int>(lines.size());
    g.createFromInfo(&info, geon, 0);
    for (size_t i = 0; i < pts.size(); ++i) g.setEltP3(int(i + 1), pts[i].x, pts[i].y, pts[i].z);
    for (size_t i = 0; i < tris.size(); ++i)
        g.setEltF3(int(i + 1), tris[i].node[0], tris[i].node[1], tris[i].node[2]);
    for (size_t i = 0; i < quads.size(); ++i)
        g.setEltF4(int(i + 1), quads[i].node[0], quads[i].node[1], quads[i].node[2], quads[i].node[3]);
    for (size_t i = 0; i < lines.size(); ++i) g.setEltL2(int(i + 1), lines[i].node[0], lines[i].node[1]);
    g.closeSetElts();
}

/// The bytes that g writes.
inline std::vector<unsigned char> WrittenBytes(GObject& g) {
    FILE* f = std::tmpfile();
    g.write(f);
    std::vector<unsigned char> out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    std::fclose(f);
    return out;
}

/// Reads bytes into g through a stream; the create's result.
inline int ReadBytes(GObject& g, const std::vector<unsigned char>& bytes) {
    FILE* f = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    const int r = g.createFromFile(f, 0);
    std::fclose(f);
    return r;
}

/// Writes a little-endian word at byte offset at.
inline void PutWord(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

inline void AppendWord(std::vector<unsigned char>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

inline void AppendFloat(std::vector<unsigned char>& b, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    AppendWord(b, w);
}

#endif  // ZELLOID_TESTS_GEO_MESH_FIXTURE_H
