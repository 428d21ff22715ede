// gobject.cpp - the geometry object: construction and destruction, creation
// from a description record, element editing, finishing a mesh (current
// points, face neighbours, mean edge length), bounds, groups and parts.
#include "geometry/gobject.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "base/octree.h"

namespace {

void identity(ZGeoTransform* T) {
    // Sets a row-major 3x3 identity, with the ones at m[0], m[4] and m[8], and no translation.
    T->t = ZVECTOR{0.0f, 0.0f, 0.0f};
    std::memset(&T->m, 0, sizeof(T->m));
    T->m.m[0] = T->m.m[4] = T->m.m[8] = 1.0f;
}

// v M (row vector).
ZVECTOR times(const ZVECTOR& v, const ZMATRIX& M) {
    // m[r*3+c] is row r, column c. Component c of the result sums v against m[c], m[3+c] and
    // m[6+c], so v = (1,0,0) gives row 0.
    return ZVECTOR{v.x * M.m[0] + v.y * M.m[3] + v.z * M.m[6],
                   v.x * M.m[1] + v.y * M.m[4] + v.z * M.m[7],
                   v.x * M.m[2] + v.y * M.m[5] + v.z * M.m[8]};
}

ZVECTOR plus(const ZVECTOR& a, const ZVECTOR& b) { return ZVECTOR{a.x + b.x, a.y + b.y, a.z + b.z}; }

float dist2(const ZVECTOR& a, const ZVECTOR& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// A list of count + 1 entries of entryBytes each has a byte size that size_t
// holds (a negative count never does).
bool listSizeFits(int count, size_t entryBytes) {
    if (count < 0) return false;
    const uint64_t entries = uint64_t(count) + 1;
    // Compares count + 1 against max / entryBytes so the product is never formed and cannot
    // overflow.
    return entries <= uint64_t(std::numeric_limits<size_t>::max() / entryBytes);
}

template <class T>
T* zeroedList(int count) {
    // The trailing () value-initialises the count + 1 entries, so they start zeroed; entry 0 is
    // the unused slot.
    return new T[static_cast<size_t>(count) + 1]();
}

// Faces around each point 0..nPts, in increasing face number (compressed rows).
struct Incidence {
    std::vector<int> start;
    std::vector<int> faces;

    // A counting sort in two passes: first count the faces at each point into start[p+1], then
    // prefix sums turn the counts into offsets, then place the faces. For example, with nPts 3 and
    // triangles (1,2,3) and (1,3,0), start ends as 0,1,3,4,6 and point 1 holds faces 1 and 2.
    Incidence(const int32_t* corners, int stride, int count, int nPts) : start(nPts + 2, 0) {
        auto valid = [&](int p) { return p >= 0 && p <= nPts; };
        for (int f = 1; f <= count; ++f)
            for (int c = 0; c < stride; ++c) {
                // Face f's corners begin at f*stride, because face 0 is the unused entry.
                const int p = corners[f * stride + c];
                // A corner repeated within one face counts once, and values outside 0..nPts are
                // skipped, the same as in the second pass.
                if (valid(p) && !seenBefore(corners + f * stride, c)) ++start[p + 1];
            }
        for (int p = 0; p <= nPts; ++p) start[p + 1] += start[p];
        faces.resize(start[nPts + 1]);
        // fill holds copies of the row starts and serves as a write cursor for each point.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int f = 1; f <= count; ++f)
            for (int c = 0; c < stride; ++c) {
                const int p = corners[f * stride + c];
                if (valid(p) && !seenBefore(corners + f * stride, c)) faces[fill[p]++] = f;
            }
    }
    static bool seenBefore(const int32_t* face, int c) {
        for (int e = 0; e < c; ++e)
            if (face[e] == face[c]) return true;
        return false;
    }
};

bool hasCorner(const int32_t* face, int stride, int p) {
    for (int c = 0; c < stride; ++c)
        if (face[c] == p) return true;
    return false;
}

bool hasSide(const int32_t* face, int a, int b) {
    for (int c = 0; c < 4; ++c) {
        const int x = face[c], y = face[(c + 1) % 4];
        if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return false;
}

// For each face, the lowest-numbered other face across each of its sides.
void linkFaces(const int32_t* corners, int32_t* neighbours, int stride, int count, int nPts) {
    // An edge with no match keeps neighbour 0.
    if (corners == nullptr || neighbours == nullptr || count < 1) return;
    const Incidence around(corners, stride, count, nPts);
    for (int f = 1; f <= count; ++f) {
        const int32_t* face = corners + f * stride;
        for (int e = 0; e < stride; ++e) {
            const int a = face[e], b = face[(e + 1) % stride];
            int found = 0;
            if (a >= 0 && a <= nPts) {
                // The faces around a run in increasing number and the loop stops at the first
                // match, so the lowest-numbered neighbour wins.
                for (int i = around.start[a]; i < around.start[a + 1] && found == 0; ++i) {
                    const int g = around.faces[i];
                    if (g == f) continue;
                    const int32_t* other = corners + g * stride;
                    // For a triangle, any other triangle at a that also holds b shares edge a-b.
                    // For a quad, a and b must be neighbours in the other quad, because corners
                    // across its diagonal also lie on the same face.
                    if (stride == 3 ? hasCorner(other, 3, b) : hasSide(other, a, b)) found = g;
                }
            }
            neighbours[f * stride + e] = found;
        }
    }
}

}  // namespace

GObject::GObject(CZLGeoObject* o) : owner(o) {
    std::strcpy(name, "Unspecified");
    for (ZGeoTransform& t : T) identity(&t);
}

GObject::~GObject() {
    // owner is cleared before the lists are freed.
    owner = nullptr;
    freeContents();
}

void GObject::freeContents() {
    delete[] points;
    delete[] basePoints;
    delete[] assocs;
    delete[] triangles;
    delete[] quads;
    delete[] lines;
    delete[] triNeighbours;
    delete[] triVisible;
    delete[] quadNeighbours;
    delete[] quadVisible;
    delete[] velocities;
    delete[] parts;
    delete[] viewCache;
    points = basePoints = velocities = nullptr;
    assocs = nullptr;
    triangles = triNeighbours = nullptr;
    quads = quadNeighbours = nullptr;
    lines = nullptr;
    triVisible = quadVisible = nullptr;
    parts = nullptr;
    viewCache = nullptr;
    delete otree;
    otree = nullptr;
    nPts = nF3 = nF4 = nL2 = 0;
    // Unbinding moves the gel watcher off the old gel, so that gel's destruction no longer reaches
    // this object.
    bindGel(nullptr);
    MGeln = 0;
}

void GObject::takeContents(GObject& from) {
    freeContents();
    std::memcpy(name, from.name, sizeof(name));
    geon = from.geon;
    MGeln = from.MGeln;
    stateFlags = from.stateFlags;
    meanEdge = from.meanEdge;
    transformFlags = from.transformFlags;
    groupBits = from.groupBits;
    nPts = from.nPts;
    nF3 = from.nF3;
    nF4 = from.nF4;
    nL2 = from.nL2;
    timeStep = from.timeStep;
    // All five transforms are copied, T3 and T4 included.
    for (int k = 0; k < 5; ++k) T[k] = from.T[k];
    // This object's lists are null after freeContents: from ends with none.
    std::swap(points, from.points);
    std::swap(basePoints, from.basePoints);
    std::swap(assocs, from.assocs);
    std::swap(triangles, from.triangles);
    std::swap(quads, from.quads);
    std::swap(lines, from.lines);
    std::swap(triNeighbours, from.triNeighbours);
    std::swap(triVisible, from.triVisible);
    std::swap(quadNeighbours, from.quadNeighbours);
    std::swap(quadVisible, from.quadVisible);
    std::swap(velocities, from.velocities);
    std::swap(parts, from.parts);
    std::swap(viewCache, from.viewCache);
    std::swap(otree, from.otree);
    // from ends empty, so its destructor frees nothing that was taken.
    from.nPts = from.nF3 = from.nF4 = from.nL2 = 0;
}

int GObject::createFromInfo(zlgeoinfo_tag* info, int requestedGeon, unsigned long d) {
    if (info == nullptr) {
        userData = d;
        return 0;
    }
    // An empty name is only reported; creation goes on.
    if (info->name[0] == '\0')
        ZDiag("GObject::GObject:  Geo Name too short (zlgeo %d)\n", requestedGeon);
    // Geon 0 is refused before anything is allocated, and the object keeps its old mesh.
    if (requestedGeon == 0) {
        ZDiag("GObject::GObject:  bad Geo Number (zlgeo %d)\n", requestedGeon);
        userData = d;
        return 0;
    }
    // The description is the host's own memory, not a file: any count is
    // honoured whose lists can be sized. The widest entry of each count's
    // lists: the view cache for the points, then a face or line.
    const int counts[4] = {info->nPts, info->nF3, info->nF4, info->nL2};
    const size_t widest[4] = {sizeof(ZVIEWREC), sizeof(ZFACE3), sizeof(ZFACE4), sizeof(ZLINE2)};
    for (int k = 0; k < 4; ++k)
        if (!listSizeFits(counts[k], widest[k])) {
            ZDiag("GObject::createFromInfo: bad count %d (zlgeo %d)\n", counts[k], requestedGeon);
            userData = d;
            return 0;
        }
    // Every list is made in a fresh object first: a std::bad_alloc leaves
    // this one, and the host's description, as they were.
    GObject made;
    // If an allocation throws here, made's destructor frees the half-made lists and this object is
    // untouched.
    made.makeListsFor(*info, requestedGeon);
    takeContents(made);
    userData = d;
    // The host's description gets pointers into this object's lists only for nonzero counts; the
    // other pointer fields keep what they held.
    if (nPts != 0) {
        info->points = points;
        info->basePoints = basePoints;
    }
    if (nF3 != 0) info->triangles = triangles;
    if (nF4 != 0) info->quads = quads;
    if (nL2 != 0) info->lines = lines;
    return 1;
}

void GObject::makeListsFor(const zlgeoinfo_tag& info, int requestedGeon) {
    char buffer[20] = {};
    // Copies 19 bytes and leaves buffer[19] zero, so setName gets a terminated string even when
    // info.name has none.
    std::memcpy(buffer, info.name, sizeof(buffer) - 1);
    setName(buffer);
    geon = requestedGeon;
    MGeln = info.gelNumber;
    stateFlags = info.stateFlags;
    transformFlags = info.transformFlags;
    timeStep = info.timeStep;
    // Bit 1 is group -1, so every new object is in group -1.
    groupBits = info.groupBits | 2u;
    // The octree is made before the lists, so a later throw still leaves it to made's destructor.
    otree = new ZOTree();
    // Each count is set once its lists exist, so that the object's
    // destructor frees what a std::bad_alloc left half made.
    if (info.nPts != 0) {
        points = zeroedList<ZVECTOR>(info.nPts);
        basePoints = zeroedList<ZVECTOR>(info.nPts);
        assocs = zeroedList<ZMVECTOR>(info.nPts);
        velocities = zeroedList<ZVECTOR>(info.nPts);
        parts = zeroedList<uint32_t>(info.nPts);
        viewCache = zeroedList<ZVIEWREC>(info.nPts);
    }
    if (info.nF3 != 0) {
        triangles = zeroedList<ZFACE3>(info.nF3);
        triNeighbours = zeroedList<ZFACE3>(info.nF3);
        triVisible = zeroedList<int>(info.nF3);
    }
    if (info.nF4 != 0) {
        quads = zeroedList<ZFACE4>(info.nF4);
        quadNeighbours = zeroedList<ZFACE4>(info.nF4);
        quadVisible = zeroedList<int>(info.nF4);
    }
    if (info.nL2 != 0) lines = zeroedList<ZLINE2>(info.nL2);
    nPts = info.nPts;
    nF3 = info.nF3;
    nF4 = info.nF4;
    nL2 = info.nL2;
    ZVECTOR* const tv[3] = {info.t0, info.t1, info.t2};
    ZMATRIX* const tm[3] = {info.m0, info.m1, info.m2};
    // T3 and T4 have no source in info, and neither does any slot whose pointer is null; these
    // stay identity.
    for (int k = 0; k < 5; ++k) {
        identity(&T[k]);
        if (k < 3 && tv[k] != nullptr) T[k].t = *tv[k];
        if (k < 3 && tm[k] != nullptr) T[k].m = *tm[k];
    }
}

ZVECTOR* GObject::setEltP3(int i, float x, float y, float z) {
    // Writes the base point, not the current one; closeSetElts or purify derives the current
    // points later.
    if (i < 1 || i > nPts || basePoints == nullptr) return nullptr;
    basePoints[i] = ZVECTOR{x, y, z};
    return &basePoints[i];
}

ZVECTOR* GObject::getEltP3(int i, float* x, float* y, float* z) {
    // Reads the current point; outside 1..nPts it returns null and leaves x, y and z unwritten.
    if (i < 1 || i > nPts || points == nullptr) return nullptr;
    if (x != nullptr) *x = points[i].x;
    if (y != nullptr) *y = points[i].y;
    if (z != nullptr) *z = points[i].z;
    return &points[i];
}

int GObject::setEltL2(int i, int a, int b) {
    if (i < 1 || i > nL2 || lines == nullptr) return 0;
    // The corner numbers are stored unchecked; only the line number is range-checked.
    lines[i] = ZLINE2{{a, b}};
    return 1;
}

int GObject::setEltF3(int i, int a, int b, int c) {
    if (i < 1 || i > nF3 || triangles == nullptr) return 0;
    triangles[i] = ZFACE3{{a, b, c}};
    return 1;
}

int GObject::setEltF4(int i, int a, int b, int c, int d) {
    if (i < 1 || i > nF4 || quads == nullptr) return 0;
    quads[i] = ZFACE4{{a, b, c, d}};
    return 1;
}

void GObject::closeSetElts() {
    // The current points come from T0 before neighbours and edge lengths are worked out.
    purify(-1);
    if (nPts != 0 && points != nullptr) findNeighbours();
    // Mean edge length from the base points. A face naming a point outside
    // 1..nPts has no place in the mesh and is left out.
    float smallest = 9e30f;
    float largest = 0.0f;
    auto pointOk = [&](int p) { return p >= 1 && p <= nPts; };
    if (basePoints != nullptr) {
        for (int t = 1; triangles != nullptr && t <= nF3; ++t) {
            const int* c = triangles[t].node;
            if (!pointOk(c[0]) || !pointOk(c[1]) || !pointOk(c[2])) continue;
            const float d[3] = {dist2(basePoints[c[0]], basePoints[c[1]]),
                                dist2(basePoints[c[1]], basePoints[c[2]]),
                                dist2(basePoints[c[2]], basePoints[c[0]])};
            for (float v : d) {
                if (v < smallest) smallest = v;
                if (v > largest) largest = v;
            }
        }
        for (int q = 1; quads != nullptr && q <= nF4; ++q) {
            const int* c = quads[q].node;
            if (!pointOk(c[0]) || !pointOk(c[1]) || !pointOk(c[2]) || !pointOk(c[3])) continue;
            // For a quad, the three distances run from corner 0, and the diagonal to corner 2 is
            // among them.
            const float d[3] = {dist2(basePoints[c[0]], basePoints[c[1]]),
                                dist2(basePoints[c[0]], basePoints[c[2]]),
                                dist2(basePoints[c[0]], basePoints[c[3]])};
            for (float v : d) {
                if (v < smallest) smallest = v;
                if (v > largest) largest = v;
            }
        }
    }
    // Averages the shortest and the longest edge only: squared lengths 1 and 9 give (1 + 3) / 2 =
    // 2.
    meanEdge = (std::sqrt(smallest) + std::sqrt(largest)) / 2.0f;
}

void GObject::findNeighbours() {
    if (nF3 != 0 && triangles != nullptr)
        linkFaces(&triangles[0].node[0], triNeighbours != nullptr ? &triNeighbours[0].node[0] : nullptr,
                  3, nF3, nPts);
    if (nF4 != 0 && quads != nullptr)
        linkFaces(&quads[0].node[0], quadNeighbours != nullptr ? &quadNeighbours[0].node[0] : nullptr,
                  4, nF4, nPts);
}

void GObject::purify(int mode) {
    if (nPts != 0 && points != nullptr && basePoints != nullptr) {
        for (int i = 1; i <= nPts; ++i) {
            const ZVECTOR& b = basePoints[i];
            // Flag 1 is tested first, so it wins when both flags are set. Mode -1 uses T0, mode 0
            // uses T1 and mode -2 uses T3; any other mode leaves the current points as they were.
            if ((transformFlags & 1) != 0) {
                if (mode == -1) points[i] = plus(times(b, T[0].m), T[0].t);
                else if (mode == 0) points[i] = plus(times(b, T[1].m), T[1].t);
                else if (mode == -2) points[i] = plus(times(b, T[3].m), T[3].t);
            } else if ((transformFlags & 2) != 0) {
                // Under flag 2, T1 or T3 is applied after T0, and the two translations are added
                // as they are, without passing T0.t through the second matrix.
                if (mode == -1) points[i] = plus(times(b, T[0].m), T[0].t);
                else if (mode == 0)
                    points[i] = plus(times(times(b, T[0].m), T[1].m), plus(T[0].t, T[1].t));
                else if (mode == -2)
                    points[i] = plus(times(times(b, T[0].m), T[3].m), plus(T[0].t, T[3].t));
            } else {
                points[i] = b;
            }
        }
    }
    // The velocities are zeroed in every mode, including when no points were recomputed.
    if (velocities != nullptr)
        for (int i = 0; i <= nPts; ++i) velocities[i] = ZVECTOR{0.0f, 0.0f, 0.0f};
}

void GObject::setName(const char* s) {
    // The name is zeroed first and at most 19 characters are copied, so name[19] stays 0.
    std::memset(name, 0, sizeof(name));
    if (s == nullptr) return;
    for (int i = 0; i < kNameChars && s[i] != '\0'; ++i) name[i] = s[i];
}

void GObject::getName(char* buffer) const {
    // Copies all 20 bytes, so buffer must hold 20.
    if (buffer != nullptr) std::memcpy(buffer, name, sizeof(name));
}

int GObject::isInGeo(int s) const {
    // -1 selects every object. -2..-31 test group bits, so -3 tests bit 3, the value 8 that models
    // get. Any other value that is not the object's geon gives 0.
    if (s == geon || s == -1) return 1;
    if (s >= -31 && s <= -2) return (groupBits & (uint32_t{1} << -s)) != 0 ? 1 : 0;
    return 0;
}

void GObject::editGroup(int g, int op) {
    if (g < -31 || g > -1) return;
    const uint32_t bit = uint32_t{1} << -g;
    // An op other than 1 or -1 changes nothing.
    if (op == 1) groupBits |= bit;
    else if (op == -1) groupBits &= ~bit;
}

int GObject::isInGroup(int g) const {
    if (g < -31 || g > -1) return 0;
    // Returns the raw bit and not 1; for example, group -3 gives 8.
    return static_cast<int>(groupBits & (uint32_t{1} << -g));
}

void GObject::editPart(int part, int point, int op) {
    // Point 0 is accepted as well as 1..nPts.
    if (parts == nullptr || point < 0 || point > nPts) return;
    // The part number is taken modulo 32, as an unsigned bit number.
    const uint32_t bit = uint32_t{1} << (static_cast<unsigned>(part) & 31u);
    if (op == 1) parts[point] |= bit;
    else if (op == -1) parts[point] &= ~bit;
}

int GObject::isInPart(int part, int point) const {
    // Only parts 1..31 are read here, while editPart folds any part number modulo 32. Part 33
    // therefore sets bit 1, which reads as part 1, and part 0 sets bit 0, which is never read
    // here.
    if (parts == nullptr || point < 0 || point > nPts || part < 1 || part > 31) return 0;
    return (parts[point] & (uint32_t{1} << part)) != 0 ? 1 : 0;
}

void GObject::getBounds(ZWALLS* box) const {
    if (box == nullptr) return;
    // With no points the box stays inverted, each min at 9e30 and each max at -9e30.
    box->xmin = box->ymin = box->zmin = 9e30f;
    box->xmax = box->ymax = box->zmax = -9e30f;
    if (points == nullptr) return;
    for (int i = 1; i <= nPts; ++i) {
        const ZVECTOR& p = points[i];
        if (p.x < box->xmin) box->xmin = p.x;
        if (p.x > box->xmax) box->xmax = p.x;
        if (p.y < box->ymin) box->ymin = p.y;
        if (p.y > box->ymax) box->ymax = p.y;
        if (p.z < box->zmin) box->zmin = p.z;
        if (p.z > box->zmax) box->zmax = p.z;
    }
}

void GObject::getInfo(zlgeoinfo_tag* info) {
    if (info == nullptr) return;
    // info receives pointers into this object's transforms and lists, which stay valid only until
    // the lists are freed or the object ends.
    std::memcpy(info->name, name, sizeof(name));
    info->gelNumber = MGeln;
    info->stateFlags = stateFlags;
    info->transformFlags = transformFlags;
    info->groupBits = groupBits;
    info->nPts = nPts;
    info->nF3 = nF3;
    info->nF4 = nF4;
    info->nL2 = nL2;
    info->timeStep = timeStep;
    info->t0 = &T[0].t;
    info->m0 = &T[0].m;
    info->t1 = &T[1].t;
    info->m1 = &T[1].m;
    info->t2 = &T[2].t;
    info->m2 = &T[2].m;
    info->t3 = &T[3].t;
    info->m3 = &T[3].m;
    info->t4 = &T[4].t;
    info->m4 = &T[4].m;
    info->points = points;
    info->basePoints = basePoints;
    info->triangles = triangles;
    info->quads = quads;
    info->lines = lines;
}
