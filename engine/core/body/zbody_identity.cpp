// zbody_identity.cpp - identity, faces, edges, gel groups and parts of a body.
#include "base/part_mask.h"
#include "body/zbody.h"

// Only node 1 is looked at, and a neighbour entry of 0 means none, so the gel counts as flat when
// its first node has no neighbour on either side along k; the foundation tables take precedence
// whenever both k tables exist.
int ZBody::isFlat() {
    if (npts < 1) return 0;
    if (nbKm != nullptr && nbKp != nullptr) return (nbKm[1] == 0 && nbKp[1] == 0) ? 1 : 0;
    // Before the foundation exists the topology of stored state 0 tells.
    ZTOPREC* top = topState(0);
    if (top == nullptr) return 0;
    return (top[1].nb[4] == 0 && top[1].nb[5] == 0) ? 1 : 0;
}

void ZBody::getFace(int f, ZFACE4* out) {
    if (out == nullptr || faceList == nullptr || f < 1 || f > faces) return;
    *out = faceList[f];
}

void ZBody::getEdge(int e, ZLINE2* out) {
    if (out == nullptr || edgeList == nullptr || e < 1 || e > edges) return;
    *out = edgeList[e];
}

int ZBody::isInGel(int s) {
    if (s == geln || s == -1) return 1;
    // Group -g lives in bit g, so s = -3 tests bit 8; -1 has already matched every gel above, and
    // no selector reaches bit 0.
    if (s >= -31 && s <= -2) return (groups & (uint32_t{1} << -s)) != 0 ? 1 : 0;
    return 0;
}

void ZBody::editGroup(int g, int op) {
    if (g < -31 || g > -1) return;
    const uint32_t bit = uint32_t{1} << -g;
    if (op == 1)
        groups |= bit;
    else if (op == -1)
        groups &= ~bit;
}

// Bit 0 is the only bit left set, and no group number in -31..-1 maps to it, so afterwards isInGel
// answers only to the gel number and -1.
void ZBody::clearGroups() { groups = 1; }

int ZBody::isInGroup(int g) {
    if (g < -31 || g > -1) return 0;
    // Returns the bit itself, not 1: group -3 gives 8.
    return static_cast<int>(groups & (uint32_t{1} << -g));
}

void ZBody::editPart(int p, int kinds, int e, int op) {
    // Node 0 is no node: its entry stays as it is.
    if (mainSet == nullptr || e < 1 || e > npts) return;
    const uint32_t bit = ZPartBitInRange(p);
    if (bit == 0) return;
    // Motion parts 1 to 3 belong to the engine; collision parts start at 1.
    if ((kinds & 2) != 0 && p < 4) return;
    if (op != 1 && op != -1) return;
    // With both kinds (10) and p below 4, the motion check above has already returned, so the
    // collision mask is left untouched as well.
    uint32_t* masks[2] = {(kinds & 2) != 0 ? motionMask : nullptr, (kinds & 8) != 0 ? collisionMask : nullptr};
    for (uint32_t* m : masks) {
        if (m == nullptr) continue;
        if (op == 1)
            m[e] |= bit;
        else
            m[e] &= ~bit;
    }
}

int ZBody::isInPart(int p, int kinds, int e) {
    if (e < 1 || e > npts) return 0;
    const uint32_t bit = ZPartBitInRange(p);
    if (bit == 0) return 0;
    // The motion mask wins when both kind bits are set; the collision mask is consulted only
    // without bit 2.
    const uint32_t* m = (kinds & 2) != 0 ? motionMask : (kinds & 8) != 0 ? collisionMask : nullptr;
    if (m == nullptr) return 0;
    return (m[e] & bit) != 0 ? 1 : 0;
}

namespace {

/// The union of the selected part masks over nodes 1..n.
uint32_t usedParts(const uint32_t* motion, const uint32_t* collision, int kinds, int n) {
    uint32_t u = 0;
    for (int i = 1; i <= n; ++i) {
        if ((kinds & 2) != 0 && motion != nullptr) u |= motion[i];
        if ((kinds & 8) != 0 && collision != nullptr) u |= collision[i];
    }
    return u;
}

}  // namespace

int ZBody::nextPart(int p, int kinds) {
    const uint32_t u = usedParts(motionMask, collisionMask, kinds, npts);
    // Only parts above p are searched: with parts 4 and 7 used, p = 4 gives 7 and p = 7 wraps to
    // 1, which is returned even when part 1 is unused.
    if (p < 1 || p >= 31) return 1;
    for (int q = p + 1; q <= 31; ++q)
        if ((u & ZPartBitInRange(q)) != 0) return q;
    return 1;
}

int ZBody::prevPart(int p, int kinds) {
    const uint32_t u = usedParts(motionMask, collisionMask, kinds, npts);
    int top = 0;
    for (int q = 31; q >= 1 && top == 0; --q)
        if ((u & ZPartBitInRange(q)) != 0) top = q;
    // Part 1 and an out-of-range p wrap to the highest used part: with parts 4 and 7 used, p = 4
    // gives 7, and with no part used the answer is 0.
    if (p < 1 || p > 31 || p == 1) return top;
    for (int q = p - 1; q >= 1; --q)
        if ((u & ZPartBitInRange(q)) != 0) return q;
    return top;
}
