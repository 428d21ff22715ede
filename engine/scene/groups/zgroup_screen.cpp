// zgroup_screen.cpp - drawing parts, iteration and picking across the gels of
// a group: each selected gel, in list order, runs its own screen operation;
// the picking keeps the gel whose answer lies nearest to the pick.
#include "groups/zgroup.h"
#include "screen/gel_screen.h"

namespace {

// Starting value of the best squared distance in the pick loops: an answer replaces it only when
// its squared distance is smaller, so a gel is chosen only when its answer lies closer than this.
constexpr float kFar = 9e30f;

// Squared distance in the x/y plane between a pixel and a point, with z ignored; squaring keeps
// the order of distances without taking a root. For a pick at (10, 20) and a point at (13, 24) it
// gives 9 + 16 = 25.
float squaredPixelDistance(int x, int y, const ZVECTOR& p) {
    const float dx = static_cast<float>(x) - p.x;
    const float dy = static_cast<float>(y) - p.y;
    return dx * dx + dy * dy;
}

}  // namespace

void ZGroup::setDrawPart(int sel, int part, int kind) {
    // A zero selector or a zero part returns before the clearing below, so every draw mask keeps
    // the value it had.
    if (sel == 0 || part == 0) return;
    // The clearing walks every listed gel, selected or not, so after the call only the selected
    // gels carry any draw mask.
    for (ZObject* g = head; g != nullptr; g = g->next)
        for (uint32_t& m : g->drawMasks) m = 0;
    // Only the low five bits of the part choose the bit, which keeps the shift below 32: part 3
    // gives 8, and part 35 (35 & 31 = 3) also gives 8.
    const uint32_t bit = 1u << (static_cast<unsigned>(part) & 31u);
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        // Each kind flag writes its own mask slot (0 motion, 1 collision, 2 active) by assignment.
        // A selected gel therefore ends with exactly this one bit in each chosen slot, and a zero
        // left by the clearing in each slot it did not choose.
        if (kind & ZKIND_MOTION) g->drawMasks[0] = bit;
        if (kind & ZKIND_COLLISION) g->drawMasks[1] = bit;
        if (kind & ZKIND_ACTIVE) g->drawMasks[2] = bit;
    }
}

void ZGroup::editDrawPart(int sel, int part, int kind, int op) {
    // Unlike setDrawPart, part 0 is passed on here and only a negative part is refused; each
    // selected gel's change is made by zlscreen.
    if (sel == 0 || part < 0) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) zlscreen::editDrawPart(g, part, kind, op);
}

void ZGroup::editLoopedPart(int sel, int part, int kind, int op, const ZGWININFO* win, const ZCamera* cam,
                            int x0, int y0, int x1, int y1) {
    // The rectangle corners go unchanged to each selected gel, together with the window and camera
    // that gel needs to place its parts on screen.
    if (sel == 0 || part < 0 || win == nullptr || cam == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) zlscreen::editLoopedPart(g, part, kind, op, win, cam, x0, y0, x1, y1);
}

void ZGroup::iterateV2(int sel, int part, int kind, int draw, const ZCamera* cam, ZLNodeView2Callback cb) {
    // There is no zero-selector test here: sel goes straight to matches, and zlscreen calls the
    // callback for the matching gels in list order.
    if (cam == nullptr || cb == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) zlscreen::iterateV2(g, part, kind, draw, cam, cb);
}

void ZGroup::iterateV3(int sel, int part, int kind, int draw, ZLNodeView3Callback cb) {
    // This needs no camera, unlike iterateV2 and iterateL2.
    if (cb == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) zlscreen::iterateV3(g, part, kind, draw, cb);
}

void ZGroup::iterateL2(int sel, const ZCamera* cam, ZLLinkView2Callback cb) {
    if (cam == nullptr || cb == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) zlscreen::iterateL2(g, cam, cb);
}

void ZGroup::iterateF4(int sel, ZLFaceView4Callback cb) {
    if (cb == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) zlscreen::iterateF4(g, cb);
}

// Each selected gel proposes one node and its window point, and a gel that answers node 0 is
// skipped. The strict comparison keeps the earlier gel on a tie: for a pick at (100, 100), the
// answers (103, 104) and (100, 95) both give 25, and the first one stays.
void ZGroup::nearestR2(int sel, int part, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* geln,
                       int* node, ZVECTOR* point) {
    // A null window leaves every output untouched. A null camera skips the loop but still writes 0
    // to geln and node.
    if (win == nullptr) return;
    float best = kFar;
    int bestGel = 0, bestNode = 0;
    ZVECTOR bestPoint{};
    if (cam != nullptr)
        for (ZObject* g = head; g != nullptr; g = g->next) {
            if (!matches(g, sel)) continue;
            int n = 0;
            ZVECTOR p{};
            zlscreen::nearestR2(g, part, x, y, win, cam, &n, &p);
            if (n == 0) continue;
            const float d = squaredPixelDistance(x, y, p);
            if (d < best) {
                best = d;
                bestGel = g->geln;
                bestNode = n;
                bestPoint = p;
            }
        }
    // geln and node are always written, and are 0 when no gel answered. point is written only when
    // a gel won, so otherwise it keeps the caller's value.
    if (geln != nullptr) *geln = bestGel;
    if (node != nullptr) *node = bestNode;
    if (point != nullptr && bestGel != 0) *point = bestPoint;
}

// The choice works as in nearestR2, but in three dimensions and without a window or camera: a pick
// at (0, 0, 0) and an answer at (1, 2, 2) give 1 + 4 + 4 = 9.
void ZGroup::nearestR3(int sel, int part, int x, int y, int z, int* geln, int* node, ZVECTOR* point) {
    float best = kFar;
    int bestGel = 0, bestNode = 0;
    ZVECTOR bestPoint{};
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        int n = 0;
        ZVECTOR p{};
        zlscreen::nearestR3(g, part, x, y, z, &n, &p);
        if (n == 0) continue;
        const float dx = static_cast<float>(x) - p.x;
        const float dy = static_cast<float>(y) - p.y;
        const float dz = static_cast<float>(z) - p.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            bestGel = g->geln;
            bestNode = n;
            bestPoint = p;
        }
    }
    if (geln != nullptr) *geln = bestGel;
    if (node != nullptr) *node = bestNode;
    if (point != nullptr && bestGel != 0) *point = bestPoint;
}

// A flat gel answers with the window position of its picked link midpoint, a
// solid gel with the world centre of its picked face: the solid answer is
// projected through the same camera and window, so that both are compared by
// their pixel distance to the pick. A gel that picks no face (face 0) takes
// no part.
void ZGroup::nearestF4(int sel, int part, int x, int y, int extra, const ZGWININFO* win, const ZCamera* cam,
                       int* geln, int* face, int* dir, ZVECTOR* point) {
    // As in nearestR2, a null window writes nothing, and a null camera writes 0 to geln, face and
    // dir.
    if (win == nullptr) return;
    float best = kFar;
    int bestGel = 0, bestFace = 0, bestDir = 0;
    ZVECTOR bestPoint{};
    if (cam != nullptr)
        for (ZObject* g = head; g != nullptr; g = g->next) {
            if (!matches(g, sel)) continue;
            int f = 0, dr = 0;
            ZVECTOR p{};
            zlscreen::nearestF4(g, part, x, y, extra, win, cam, &f, &dr, &p);
            if (f == 0) continue;
            // A flat gel's answer is already in window coordinates and is compared as it stands.
            ZVECTOR w = p;
            if (g->isFlat() == 0) {
                ZVECTOR v{};
                cam->tf3DTo2D(&p, &v);
                ZCamera::tf2DToWin2D(win, &v, &w);
            }
            const float d = squaredPixelDistance(x, y, w);
            if (d < best) {
                best = d;
                bestGel = g->geln;
                bestFace = f;
                bestDir = dr;
                // The stored point is p, not w, so a solid winner reports its world centre even
                // though it was ranked by its window position.
                bestPoint = p;
            }
        }
    if (geln != nullptr) *geln = bestGel;
    if (face != nullptr) *face = bestFace;
    if (dir != nullptr) *dir = bestDir;
    if (point != nullptr && bestGel != 0) *point = bestPoint;
}
