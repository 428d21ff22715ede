// gobject_file.cpp - the geometry file: an 8-byte lead, a 300-byte header and
// the lists, every field a 4-byte little-endian word whatever the pointer
// width. The reader checks every read, every count before it allocates and
// every point number. It reads into a fresh object and hands the lists over
// only when the whole file was read, so a refused file leaves the object as
// it was.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/diagnostics.h"
#include "base/le_stream.h"
#include "base/octree.h"
#include "geometry/gobject.h"

namespace {

uint32_t getWord(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void putWord(unsigned char* b, uint32_t v) {
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

int32_t getInt(const unsigned char* b) { return static_cast<int32_t>(getWord(b)); }

float getFloat(const unsigned char* b) {
    const uint32_t w = getWord(b);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

void putFloat(unsigned char* b, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    putWord(b, w);
}

// Words of one list entry of each kind.
constexpr int kPointWords = 3;
constexpr int kAssocWords = 5;

// Entries read at first into a list that grows as a stream of unknown length
// delivers them (doubled at each step).
constexpr int64_t kFirstChunkEntries = 1024;

// Discards count entries of words words each; false on a short read.
bool skip(zl::LeReader& in, int64_t count, int words) {
    uint32_t w;
    for (int64_t i = 0; i < count * words; ++i)
        if (!in.word(&w)) return false;
    return true;
}

// Reads a stored count: at least 0 and, from a stream that tells its length,
// no more entries of words words than the bytes left hold.
bool readCount(zl::LeReader& in, int32_t* count, int words) {
    if (!in.i32(count) || *count < 0) return false;
    const int64_t left = in.remaining();
    return left < 0 || int64_t{*count} * words * 4 <= left;
}

// Reads count entries of T into entries 1.. of a new list of count + 1
// entries (entry 0 zero); null on a short read. From a stream that tells its
// length the list is made at once (the caller checked the count against the
// bytes left). From one that cannot (a pipe) the entries go into storage that
// grows as they arrive, so a count the stream does not back costs no more
// than what came.
template <class T>
T* readList(zl::LeReader& in, int32_t count, bool sized) {
    constexpr int64_t words = sizeof(T) / 4;
    if (sized) {
        std::unique_ptr<T[]> list(new T[static_cast<size_t>(count) + 1]());
        if (!in.words(&list[1], int64_t{count} * words)) return nullptr;
        return list.release();
    }
    std::vector<T> got(1);
    for (int64_t chunk = kFirstChunkEntries; static_cast<int64_t>(got.size()) - 1 < count; chunk *= 2) {
        const int64_t have = static_cast<int64_t>(got.size()) - 1;
        const int64_t n = std::min<int64_t>(chunk, count - have);
        got.resize(got.size() + static_cast<size_t>(n));
        if (!in.words(&got[static_cast<size_t>(have) + 1], n * words)) return nullptr;
    }
    std::unique_ptr<T[]> list(new T[got.size()]);
    std::copy(got.begin(), got.end(), list.get());
    return list.release();
}

// Reads a block of count entries into entries 1.. of a list of size + 1
// entries: what fits is kept, the rest read and discarded.
bool readBlock(zl::LeReader& in, void* list, int size, int32_t count, int words) {
    const int32_t kept = count < size ? count : size;
    auto* bytes = static_cast<unsigned char*>(list);
    if (kept > 0 && !in.words(bytes + 4 * words, static_cast<int64_t>(kept) * words)) return false;
    return skip(in, count - kept, words);
}

// Zeroes an element that names a point below 0 or above nPts. Point number 0
// is the "no point" word (entry 0 of every point list exists) and is kept.
void checkPoints(int32_t* corner, int n, int nPts) {
    for (int c = 0; c < n; ++c)
        if (corner[c] < 0 || corner[c] > nPts) {
            for (int e = 0; e < n; ++e) corner[e] = 0;
            return;
        }
}

}  // namespace

void GObject::toHeader(unsigned char* h) const {
    std::memset(h, 0, kHeaderBytes);
    std::memcpy(h, name, sizeof(name));
    putWord(h + 20, static_cast<uint32_t>(geon));
    putWord(h + 24, groupBits);
    putWord(h + 28, static_cast<uint32_t>(MGeln));
    putWord(h + 32, static_cast<uint32_t>(stateFlags));
    putWord(h + 36, static_cast<uint32_t>(transformFlags));
    putWord(h + 40, static_cast<uint32_t>(nPts));
    putWord(h + 44, static_cast<uint32_t>(nF3));
    putWord(h + 48, static_cast<uint32_t>(nF4));
    putWord(h + 52, static_cast<uint32_t>(nL2));
    putFloat(h + 56, timeStep);
    unsigned char* p = h + 60;
    for (const ZGeoTransform& t : T) {
        putFloat(p, t.t.x);
        putFloat(p + 4, t.t.y);
        putFloat(p + 8, t.t.z);
        for (int k = 0; k < 9; ++k) putFloat(p + 12 + 4 * k, t.m.m[k]);
        p += 48;
    }
}

void GObject::fromHeader(const unsigned char* h) {
    char buffer[20] = {};
    std::memcpy(buffer, h, kNameChars);
    setName(buffer);
    geon = getInt(h + 20);
    groupBits = getWord(h + 24);
    MGeln = getInt(h + 28);
    stateFlags = getInt(h + 32);
    transformFlags = getInt(h + 36);
    nPts = getInt(h + 40);
    nF3 = getInt(h + 44);
    nF4 = getInt(h + 48);
    nL2 = getInt(h + 52);
    timeStep = getFloat(h + 56);
    const unsigned char* p = h + 60;
    for (ZGeoTransform& t : T) {
        t.t = ZVECTOR{getFloat(p), getFloat(p + 4), getFloat(p + 8)};
        for (int k = 0; k < 9; ++k) t.m.m[k] = getFloat(p + 12 + 4 * k);
        p += 48;
    }
}

int GObject::createFromFile(FILE* stream, unsigned long d) {
    if (stream == nullptr) {
        ZDiag("GObject::createFromFile: no stream\n");
        userData = d;
        return 0;
    }
    // Everything is read, checked and made before this object lets go of
    // its mesh; a std::bad_alloc meanwhile leaves it as it was.
    GObject read;
    const bool whole = read.readStream(stream);
    if (whole) takeContents(read);
    userData = d;
    return whole ? 1 : 0;
}

bool GObject::readFailed(const char* what) {
    ZDiag("GObject::createFromFile: %s\n", what);
    return false;
}

bool GObject::readStream(FILE* stream) {
    unsigned char lead[8];
    unsigned char header[kHeaderBytes];
    if (std::fread(lead, 1, sizeof(lead), stream) != sizeof(lead)) return readFailed("short lead");
    if (std::fread(header, 1, sizeof(header), stream) != sizeof(header)) return readFailed("short header");
    fromHeader(header);
    const int32_t counts[4] = {nPts, nF3, nF4, nL2};
    nPts = nF3 = nF4 = nL2 = 0;  // nothing is allocated yet
    for (int32_t c : counts)
        if (c < 0) return readFailed("bad count in header");
    zl::LeReader in(stream);
    // The lists and the six counts that follow the header must fit in what
    // is left of a file whose size is known; a stream that cannot tell (a
    // pipe) gets its lists made as their entries arrive.
    const int64_t need = 12 * int64_t{counts[0]} + 12 * int64_t{counts[1]} +
                         16 * int64_t{counts[2]} + 8 * int64_t{counts[3]} + 24;
    const int64_t left = in.remaining();
    if (left >= 0 && need > left) return readFailed("counts past the end of the file");
    const bool sized = left >= 0;
    otree = new ZOTree();
    auto zeroed = [](auto*& list, int count) {
        using T = std::remove_reference_t<decltype(*list)>;
        list = new T[static_cast<size_t>(count) + 1]();
    };
    if (counts[0] != 0) {
        basePoints = readList<ZVECTOR>(in, counts[0], sized);
        if (basePoints == nullptr) return readFailed("short read of the points");
        nPts = counts[0];
        // The part list is made with the points, whether the file stores
        // parts or not, so that parts can be set on any mesh read.
        zeroed(points, nPts);
        zeroed(velocities, nPts);
        zeroed(parts, nPts);
        zeroed(viewCache, nPts);
    }
    int32_t count = 0;
    if (!readCount(in, &count, kAssocWords))
        return readFailed(in.ok() ? "bad association count" : "short read of the association count");
    if (count != 0) {
        zeroed(assocs, nPts);
        if (!readBlock(in, assocs, nPts, count, kAssocWords))
            return readFailed("short read of the associations");
    }
    if (counts[1] != 0) {
        triangles = readList<ZFACE3>(in, counts[1], sized);
        if (triangles == nullptr) return readFailed("short read of the triangles");
        nF3 = counts[1];
        for (int t = 1; t <= nF3; ++t) checkPoints(triangles[t].node, 3, nPts);
    }
    if (counts[2] != 0) {
        quads = readList<ZFACE4>(in, counts[2], sized);
        if (quads == nullptr) return readFailed("short read of the quads");
        nF4 = counts[2];
        for (int q = 1; q <= nF4; ++q) checkPoints(quads[q].node, 4, nPts);
    }
    if (counts[3] != 0) {
        lines = readList<ZLINE2>(in, counts[3], sized);
        if (lines == nullptr) return readFailed("short read of the lines");
        nL2 = counts[3];
        for (int l = 1; l <= nL2; ++l) checkPoints(lines[l].node, 2, nPts);
    }
    zeroed(triNeighbours, nF3);
    zeroed(triVisible, nF3);
    zeroed(quadNeighbours, nF4);
    zeroed(quadVisible, nF4);
    struct Block {
        void* list;
        int size;
        int words;
    };
    const Block blocks[4] = {{triNeighbours, nF3, 3}, {triVisible, nF3, 1},
                             {quadNeighbours, nF4, 4}, {quadVisible, nF4, 1}};
    for (const Block& b : blocks) {
        if (!readCount(in, &count, b.words) || !readBlock(in, b.list, b.size, count, b.words))
            return readFailed(in.ok() ? "bad neighbour or visibility count"
                                      : "short read of the neighbours or visibility");
    }
    if (!readCount(in, &count, 1))
        return readFailed(in.ok() ? "bad part count" : "short read of the part count");
    if (count != 0 && !readBlock(in, parts, nPts, count, 1)) return readFailed("short read of the parts");
    closeSetElts();
    return true;
}

void GObject::write(FILE* stream) {
    if (stream == nullptr) return;
    zl::LeWriter out(stream);
    out.word(0);
    out.word(0);
    unsigned char header[kHeaderBytes];
    toHeader(header);
    if (std::fwrite(header, 1, sizeof(header), stream) != sizeof(header)) return;
    if (nPts > 0 && basePoints != nullptr) out.words(&basePoints[1], int64_t{nPts} * kPointWords);
    const int assocCount = assocs != nullptr && nPts > 0 ? nPts : 0;
    out.i32(assocCount);
    if (assocCount != 0) out.words(&assocs[1], int64_t{assocCount} * kAssocWords);
    if (nF3 > 0 && triangles != nullptr) out.words(&triangles[1], int64_t{nF3} * 3);
    if (nF4 > 0 && quads != nullptr) out.words(&quads[1], int64_t{nF4} * 4);
    if (nL2 > 0 && lines != nullptr) out.words(&lines[1], int64_t{nL2} * 2);
    for (int b = 0; b < 4; ++b) out.i32(0);
    const int partCount = parts != nullptr && nPts > 0 ? nPts : 0;
    out.i32(partCount);
    if (partCount != 0) out.words(&parts[1], partCount);
}
