// form_build.cpp - building a gel object from the form's used points.
#include <cstring>
#include <memory>

#include "base/diagnostics.h"
#include "base/part_mask.h"
#include "form/form.h"
#include "gel/zobject.h"
#include "states/state_sets.h"

namespace {
// Lattice axes and the two sides of a point along one of them.
constexpr int kAxisI = 0, kAxisJ = 1, kAxisK = 2;

// Motion parts 1 (every node), 2 (surface) and 3 (interior); collision part 1.
const uint32_t kSurfaceMotionMask = ZPartBitInRange(1) | ZPartBitInRange(2);
const uint32_t kInteriorMotionMask = ZPartBitInRange(1) | ZPartBitInRange(3);
const uint32_t kSurfaceCollisionMask = ZPartBitInRange(1);
}  // namespace

// Counts only cells whose mark is exactly 1, and cellMark gives 0 outside the box, so a point on
// the box's border faces nothing on its outer side. For example, a point inside a solid block sees
// 4 cells below and 4 above on every axis and returns 0, while a point in the middle of a block's
// face sees 4 against 0 along the face's normal and 2 against 2 along the other two axes, so it
// returns 1.
int ZForm::unbalancedAxes(int i, int j, int k, int* counts) const {
    int unbalanced = 0;
    for (int axis = kAxisI; axis <= kAxisK; ++axis) {
        // The four cells below the point along the axis, then the four above.
        int lower = 0, upper = 0;
        for (int a = -1; a <= 0; ++a)
            for (int b = -1; b <= 0; ++b) {
                if (axis == kAxisI) {
                    lower += cellMark(i - 1, j + a, k + b) == 1;
                    upper += cellMark(i, j + a, k + b) == 1;
                } else if (axis == kAxisJ) {
                    lower += cellMark(i + a, j - 1, k + b) == 1;
                    upper += cellMark(i + a, j, k + b) == 1;
                } else {
                    lower += cellMark(i + a, j + b, k - 1) == 1;
                    upper += cellMark(i + a, j + b, k) == 1;
                }
            }
        counts[2 * axis] = lower;
        counts[2 * axis + 1] = upper;
        if (lower != upper) ++unbalanced;
    }
    return unbalanced;
}

// Stores the below and above counts per axis for every point, used or not. The surface class is
// the number of unbalanced axes, and 0 for points that are no node.
void ZForm::classifySurface() {
    for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int p = cellIndex(i, j, k);
                int counts[6];
                const int unbalanced = unbalancedAxes(i, j, k, counts);
                for (int w = 0; w < 6; ++w) work[w][p] = counts[w];
                surface[p] = used[p] ? unbalanced : 0;
            }
}

// Centres the lattice on the box. With ni = 3, metric 2 and sx 1, i = 1, 2 and 3 land at x = -2, 0
// and 2. A flat box puts every point at z = 0.
ZVECTOR ZForm::latticePosition(int i, int j, int k) const {
    const float metric = boxMetric();
    const float ci = static_cast<float>(ni - 1) / 2.0f;
    const float cj = static_cast<float>(nj - 1) / 2.0f;
    const float ck = static_cast<float>(nk - 1) / 2.0f;
    return ZVECTOR{(static_cast<float>(i - 1) - ci) * metric * cube->sx,
                   (static_cast<float>(j - 1) - cj) * metric * cube->sy,
                   isFlat() ? 0.0f : (static_cast<float>(k - 1) - ck) * metric * cube->sz};
}

void ZForm::computePositions() {
    for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int p = cellIndex(i, j, k);
                const ZVECTOR v = latticePosition(i, j, k);
                px[p] = v.x;
                py[p] = v.y;
                pz[p] = v.z;
            }
}

// Entry 0 stays 0, so any neighbour or mirror lookup that cellIndex sends to the sink reads as no
// node.
int ZForm::numberPoints(int* numbers) const {
    int npts = 0;
    numbers[0] = 0;
    for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int p = cellIndex(i, j, k);
                numbers[p] = used[p] ? ++npts : 0;
            }
    return npts;
}

// The edge towards i + 1 has its lowest end at i, while the edge towards i - 1 has it at i - 1; lo
// picks that end. Any non-zero cell mark counts as holding the edge.
int ZForm::linkedNode(const int* numbers, int i, int j, int k, int axis, int dir) const {
    // The edge to the neighbour is shared by four cells; the lowest of the
    // edge's two ends names them.
    const int lo = dir > 0 ? 0 : -1;
    int filled = 0;
    for (int a = -1; a <= 0; ++a)
        for (int b = -1; b <= 0; ++b) {
            if (axis == kAxisI)
                filled += cellMark(i + lo, j + a, k + b) != 0;
            else if (axis == kAxisJ)
                filled += cellMark(i + a, j + lo, k + b) != 0;
            else
                filled += cellMark(i + a, j + b, k + lo) != 0;
        }
    if (filled == 0) return 0;
    const int ti = i + (axis == kAxisI ? dir : 0);
    const int tj = j + (axis == kAxisJ ? dir : 0);
    const int tk = k + (axis == kAxisK ? dir : 0);
    // A neighbour outside the form's sizes has index 0, so it yields no node.
    return numbers[cellIndex(ti, tj, tk)];
}

ZObject* ZForm::createGel(int geln, int fps, int first, int last, ZMATTER* matter, size_t watchers) {
    if (!hasArrays()) return nullptr;
    ZMATTER defaultMatter;
    if (matter == nullptr) {
        ZSetDefaultMatter(&defaultMatter);
        matter = &defaultMatter;
    }

    // The gel is built from a numbering of its own: the form's numbering,
    // surface classes and positions (what castMAssoc and the queries read)
    // are taken over only once the gel is whole, so that a std::bad_alloc
    // leaves the form as the last gel built left it.
    std::unique_ptr<int[]> numbers(new int[static_cast<size_t>(npoints) + 1]);
    // An empty form still yields a gel, with 0 nodes, after the diagnostic.
    const int npts = numberPoints(numbers.get());
    const int* number = numbers.get();
    if (npts == 0)
        ZDiag("ZForm::createGel: the form has no filled cell (fill, fillElement or fillCube first): the gel has 0 nodes\n");
    // Holding the gel in a unique_ptr frees it if a later step throws, so nothing leaks and the
    // form is left untouched.
    std::unique_ptr<ZObject> made(new ZObject(0, npts, geln, fps, first, last));
    ZObject* gel = made.get();

    // Any of the record arrays may be missing; each write below is guarded on its own.
    ZTOPREC* top = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0);
    ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0);
    ZMATTER* mat = ZStateElements<ZMATTER>(gel->mainSet, ZSK_MAT, 0);
    const bool flat = isFlat();
    // Nodes in numbering order: the used points, i fastest.
    int n = 0;
    // This walks the same i-fastest order as numberPoints, so n equals number[p] and the node
    // records line up with the numbering that the neighbours refer to.
    for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                if (!used[cellIndex(i, j, k)]) continue;
                ++n;
                int counts[6];
                // In a flat box every node counts as surface, whatever its balance.
                const bool surf = unbalancedAxes(i, j, k, counts) != 0 || flat;
                if (top != nullptr) {
                    ZTOPREC& t = top[n];
                    std::memset(&t, 0, sizeof t);
                    t.motionMask = static_cast<int32_t>(surf ? kSurfaceMotionMask : kInteriorMotionMask);
                    t.collisionMask = static_cast<int32_t>(surf ? kSurfaceCollisionMask : 0u);
                    // This is the mark of the cell whose lowest corner is this point, which
                    // reCreateObject reads back.
                    t.cellFilled = cellMark(i, j, k);
                    t.i = i;
                    t.j = j;
                    t.k = k;
                    t.nb[0] = linkedNode(number, i, j, k, kAxisI, -1);
                    t.nb[1] = linkedNode(number, i, j, k, kAxisI, +1);
                    t.nb[2] = linkedNode(number, i, j, k, kAxisJ, -1);
                    t.nb[3] = linkedNode(number, i, j, k, kAxisJ, +1);
                    t.nb[4] = flat ? 0 : linkedNode(number, i, j, k, kAxisK, -1);
                    t.nb[5] = flat ? 0 : linkedNode(number, i, j, k, kAxisK, +1);
                    // Each mirror is the node at the point reflected through the box's centre
                    // along one axis; with ni = 5, i = 2 mirrors to i = 4. In a flat box,
                    // mirror[2] is the node itself.
                    t.mirror[0] = number[cellIndex(ni + 1 - i, j, k)];
                    t.mirror[1] = number[cellIndex(i, nj + 1 - j, k)];
                    t.mirror[2] = number[cellIndex(i, j, nk + 1 - k)];
                }
                if (dyn != nullptr) {
                    ZDYNREC& d = dyn[n];
                    std::memset(&d, 0, sizeof d);
                    // The rest shape starts as the current shape.
                    d.refPos = latticePosition(i, j, k);
                    d.pos = d.refPos;
                }
                if (gel->motionMask != nullptr)
                    gel->motionMask[n] = surf ? kSurfaceMotionMask : kInteriorMotionMask;
                if (gel->collisionMask != nullptr)
                    gel->collisionMask[n] = surf ? kSurfaceCollisionMask : 0u;
            }
    // Entry 0 of the masks stands for no node.
    if (gel->motionMask != nullptr) gel->motionMask[0] = 0;
    if (gel->collisionMask != nullptr) gel->collisionMask[0] = 0;

    // The metric is read from the box now; a NaN or infinite metric is stored as 0.
    gel->metric = boxMetric();
    gel->buildFoundation();
    if (mat != nullptr)
        for (int m = 1; m <= npts; ++m) mat[m] = *matter;
    gel->reserveWatchers(watchers);

    // The gel is whole: the form takes its numbering (nothing below allocates).
    int* former = node;
    node = numbers.release();
    delete[] former;
    // coords holds npoints + 1 entries, which is never fewer than the node count plus 1. It is
    // cleared so that entries past the new node count read as zero.
    std::memset(coords, 0, (static_cast<size_t>(npoints) + 1) * sizeof(ZFORMCOORD));
    for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int p = cellIndex(i, j, k);
                if (node[p] != 0) coords[node[p]] = ZFORMCOORD{i, j, k};
            }
    lastNodes = npts;
    // The surface classes and positions are recomputed from the current marks and box, so the
    // queries now describe this gel.
    classifySurface();
    computePositions();
    // The caller takes ownership of the gel.
    return made.release();
}
