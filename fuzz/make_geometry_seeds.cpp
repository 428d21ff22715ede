// Writes the seed corpora of the geometry fuzzers: small valid geometry files
// (fuzz/corpus/geo_stream) and models (fuzz/corpus/geo_model). Not a fuzz
// target; build it against zelloid_scene and run it with the corpus root
// directory as its argument.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/gobject.h"

namespace {

// Builds a seed mesh in memory: createFromInfo allocates room from the four counts, then each
// element is copied into slots numbered from 1, so the faces refer to points by 1-based numbers
// (the triangle {1, 2, 3} uses the first three points). closeSetElts runs only once every element
// is in place.
void MakeMesh(GObject& g, const std::vector<ZVECTOR>& pts, const std::vector<ZFACE3>& tris,
              const std::vector<ZFACE4>& quads, const std::vector<ZLINE2>& lines) {
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "seed");
    info.nPts = int(pts.size());
    info.nF3 = int(tris.size());
    info.nF4 = int(quads.size());
    info.nL2 = int(lines.size());
    g.createFromInfo(&info, 1, 0);
    for (size_t i = 0; i < pts.size(); ++i) g.basePoints[i + 1] = pts[i];
    for (size_t i = 0; i < tris.size(); ++i) g.triangles[i + 1] = tris[i];
    for (size_t i = 0; i < quads.size(); ++i) g.quads[i + 1] = quads[i];
    for (size_t i = 0; i < lines.size(); ++i) g.lines[i + 1] = lines[i];
    g.closeSetElts();
}

// The result is false when the file cannot be opened or when fclose reports an error.
bool SaveMesh(const std::string& path, GObject& g) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    g.write(f);
    return std::fclose(f) == 0;
}

// Writes the word least significant byte first, so 0x01020304 gives the bytes 04 03 02 01.
void Word(std::vector<unsigned char>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

void Float(std::vector<unsigned char>& b, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    Word(b, w);
}

// Builds the whole model record in memory and then writes it. It holds five header words (a fixed
// value, the point, triangle and quad counts, then zero), a 256-byte zero-padded name, three
// floats per point, and the index words of each triangle and quad exactly as given. These seeds
// use 0-based point indices.
bool SaveModel(const std::string& path, const char* name, const std::vector<ZVECTOR>& pts,
               const std::vector<std::vector<uint32_t>>& tris,
               const std::vector<std::vector<uint32_t>>& quads) {
    std::vector<unsigned char> b;
    Word(b, 276);
    Word(b, uint32_t(pts.size()));
    Word(b, uint32_t(tris.size()));
    Word(b, uint32_t(quads.size()));
    Word(b, 0);
    std::vector<unsigned char> field(256, 0);
    std::memcpy(field.data(), name, std::strlen(name));
    b.insert(b.end(), field.begin(), field.end());
    for (const ZVECTOR& p : pts) {
        Float(b, p.x);
        Float(b, p.y);
        Float(b, p.z);
    }
    // Index lists are written with no check of their length, so each triangle must hold three
    // indices and each quad four.
    for (const auto& t : tris)
        for (uint32_t i : t) Word(b, i);
    for (const auto& q : quads)
        for (uint32_t i : q) Word(b, i);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Needs exactly one argument. The geo_stream/ and geo_model/ folders under it must already exist,
// because fopen does not create folders.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-dir\n", argv[0]);
        return 2;
    }
    const std::string stream = std::string(argv[1]) + "/geo_stream/";
    const std::string model = std::string(argv[1]) + "/geo_model/";
    bool ok = true;

    GObject empty;
    // The save is called before "&& ok" is read, so every seed is still written after an earlier
    // one failed.
    ok = SaveMesh(stream + "empty.geo", empty) && ok;

    GObject tri;
    // A 3-4-5 right triangle in the z = 0 plane.
    MakeMesh(tri, {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{{1, 2, 3}}}, {}, {});
    ok = SaveMesh(stream + "triangle.geo", tri) && ok;

    GObject mixed;
    MakeMesh(mixed, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}, {2, 1, 1}},
             {{{2, 5, 6}}, {{2, 6, 3}}}, {{{1, 2, 3, 4}}}, {{{1, 5}}, {{4, 6}}});
    // Gives the seed non-zero values in assocs[2], parts[1], transformFlags and T[1].t, beside its
    // six points, two triangles, one quad and two lines.
    mixed.assocs[2] = ZMVECTOR{1, 3, 0.5f, 0.25f, 0.0f};
    mixed.parts[1] = 6;
    mixed.transformFlags = 2;
    mixed.T[1].t = ZVECTOR{0, 1, 0};
    ok = SaveMesh(stream + "mixed_with_assocs.geo", mixed) && ok;

    GObject floor;
    std::vector<ZVECTOR> pts;
    std::vector<ZFACE4> quads;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) pts.push_back(ZVECTOR{float(i), 0, float(j)});
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Point (i, j) has the number a = 1 + i + 4j. The quad goes a, a+4, a+5, a+1; for i =
            // j = 0 that is 1, 5, 6, 2. The loop makes nine quads over the 4 by 4 grid.
            const int a = 1 + i + 4 * j;
            quads.push_back(ZFACE4{{a, a + 4, a + 5, a + 1}});
        }
    MakeMesh(floor, pts, {}, quads, {});
    ok = SaveMesh(stream + "floor_quads.geo", floor) && ok;

    ok = SaveModel(model + "triangle.gmodel", "tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}},
                   {}) && ok;
    ok = SaveModel(model + "wedge.gmodel", "wedge",
                   {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {3, 4, 0}, {0, 0, 2}},
                   {{0, 1, 2}, {0, 4, 1}}, {{0, 1, 3, 2}}) && ok;
    // Holds only the header words and the 256 zero bytes of the name.
    ok = SaveModel(model + "unnamed_empty.gmodel", "", {}, {}, {}) && ok;
    if (!ok) std::fprintf(stderr, "could not write every seed\n");
    return ok ? 0 : 1;
}
