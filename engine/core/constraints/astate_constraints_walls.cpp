// astate_constraints_walls.cpp - wall and plane constraints: predicted
// positions of a part are kept inside an axis-aligned box or in front of a
// plane, with Coulomb-like friction along the obstacle. Both act on the step
// displacement of the sub-frame in progress.
#include <cmath>

#include "base/matter_fields.h"
#include "solver/astate.h"

namespace {

// Wall mask bits: lower and upper wall of x, y, z.
constexpr int kLowerWallBit[3] = {2, 8, 32};
constexpr int kUpperWallBit[3] = {4, 16, 64};
// Tangential axes of each normal axis: (y, z) for x, (z, x) for y, (x, y) for z.
constexpr int kTangent[3][2] = {{1, 2}, {2, 0}, {0, 1}};

// The tangential correction whole when it is at most f long, else shortened
// to length f: a node sticks while its slide is small against the push.
inline void frictionLimit(float f, float* t, int count) {
    float len2 = 0.0f;
    for (int i = 0; i < count; ++i) len2 += t[i] * t[i];
    const float len = std::sqrt(len2);
    if (!(len > f) || !(len > 0.0f)) return;
    const float s = f / len;
    for (int i = 0; i < count; ++i) t[i] *= s;
}

// The most of a push-out from a wall or plane that a node's step carries in
// one sub-frame, as a share of the lattice spacing. The step is committed as
// velocity (step / time step), so a node found behind the obstacle and put
// on it by its step alone leaves at depth / time step: a gel started 0.2
// inside a floor would fly metres high. Past this share the step keeps this
// share or the node's own outward step, whichever is longer, and no more of
// the share than kPushOutSpeed allows.
constexpr float kPushOutShare = 0.02f;
// The fastest (m/s) that the step of a node found behind the obstacle
// carries it out, as the contacts between gels and with meshes push out a
// point already behind a face. The gel's other nodes, squeezed by the push,
// leave up to about twice as fast as the nodes pushed: 0.5 m/s keeps the
// gel's jump under 4 cm in earth gravity at any sub-frame count (the share
// alone allowed 0.84 m/s at a spacing of 0.1, 60 frames per second and 7
// sub-frames, and the gel left at 1.4 m/s and jumped 10 cm).
constexpr float kPushOutSpeed = 0.5f;
// The deepest, as a share of the lattice spacing, that a node's current
// position is moved out onto the obstacle, the step keeping what the share
// above allows: a node on a support that moves into it by more than that
// share in a sub-frame (a gel standing on the predicted top of another that
// is pushed up) is on it at once, rather than lagging behind and sinking
// in (0.07 spacings per sub-frame is 2.9 m/s at a spacing of 0.1, 60 frames
// per second and 7 sub-frames). Deeper nodes (a gel started inside the
// floor) are moved by their step alone, at most the push-out share per
// sub-frame: moving them all out at once would squash the gel flat, and its
// rebound throw it up.
constexpr float kMoveOutShare = 0.07f;

// How a node whose current position lies `depth` behind the obstacle and
// whose own outward step is d is put out of it: the outward step it keeps
// and the distance its current position is moved out (`move`).
struct PushOut {
    float step;
    float move;
};

// The push-out step of a node behind the obstacle: the share's cap, or less
// at the push-out speed over the time step dt (none: the cap).
inline float outStep(float cap, float dt) {
    return dt > 0.0f ? std::fmin(cap, kPushOutSpeed * dt) : cap;
}

// A depth of at most `cap` is ordinary contact: the step stops the node on
// the obstacle. Deeper, the step is d or `out` (at most cap), whichever is
// longer, and the position takes the rest of the push-out when the depth is
// at most `reach`.
inline PushOut pushOut(float depth, float d, float cap, float out, float reach) {
    if (!(depth > cap)) return PushOut{depth, 0.0f};
    const float step = std::fmax(d, out);
    return PushOut{step, depth <= reach ? depth - step : 0.0f};
}

}  // namespace

int ZAState::sustainWalls(int p, int mask, ZWALLS* walls) {
    const uint32_t bit = motionBitInRange(p);
    if (walls == nullptr || !stepContext().rated || bit == 0) return 0;
    const float lower[3] = {walls->xmin, walls->ymin, walls->zmin};
    const float upper[3] = {walls->xmax, walls->ymax, walls->zmax};
    const float cap = kPushOutShare * metric;
    const float outMost = outStep(cap, stepContext().contactDt);
    const float reach = kMoveOutShare * metric;
    int result = 0;
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        float* d[3] = {&dispX[e], &dispY[e], &dispZ[e]};
        float* at[3] = {&pos[e].x, &pos[e].y, &pos[e].z};
        const float x[3] = {pos[e].x, pos[e].y, pos[e].z};
        const float friction = matter[e].m[kMatterFriction];
        for (int a = 0; a < 3; ++a) {
            float lim = lower[a] - x[a];
            bool hit = false;
            float sign = 1.0f;  // outward: +1 off a lower wall, -1 off an upper
            if ((mask & kLowerWallBit[a]) && *d[a] < lim) {
                hit = true;
                result |= kLowerWallBit[a];
            }
            if (!hit) {
                lim = upper[a] - x[a];
                if ((mask & kUpperWallBit[a]) && *d[a] > lim) {
                    hit = true;
                    sign = -1.0f;
                    result |= kUpperWallBit[a];
                }
            }
            if (!hit) continue;
            const PushOut out = pushOut(sign * lim, sign * *d[a], cap, outMost, reach);
            const float stop = sign * out.step;
            // Friction acts on the push of the predicted coordinate, all of
            // it when the position is moved out, which then ends on the wall
            // with its step.
            const float push = (out.move > 0.0f ? lim : stop) - *d[a];
            *d[a] = stop;
            if (out.move > 0.0f) *at[a] = (sign > 0.0f ? lower[a] : upper[a]) - stop;
            float* u = d[kTangent[a][0]];
            float* w = d[kTangent[a][1]];
            float t[2] = {-*u, -*w};
            frictionLimit(std::fabs(friction * push), t, 2);
            *u += t[0];
            *w += t[1];
        }
    }
    return result;
}

int ZAState::sustainPlane(int p, ZVECTOR* P, ZVECTOR* N, int (*test)(int, ZVECTOR*)) {
    const uint32_t bit = motionBitInRange(p);
    if (P == nullptr || N == nullptr || !stepContext().rated || bit == 0) return 0;
    const ZVECTOR pt = *P;
    // Without a direction there is no plane.
    if (N->x == 0.0f && N->y == 0.0f && N->z == 0.0f) return 0;
    // The plane's normal is the direction of N, whatever its length: depths,
    // the foot and the push-out are distances along the unit normal. (Along N
    // itself the push-out grows with |N|^2: (1, 1, 1) pushes a node out to
    // twice its depth in front of the plane, three times the bounded push-out
    // speed, and a normal of length 3 bounces a resting gel off the plane.)
    const float len = std::sqrt(N->x * N->x + N->y * N->y + N->z * N->z);
    const ZVECTOR n = {N->x / len, N->y / len, N->z / len};
    const float cap = kPushOutShare * metric;
    const float outMost = outStep(cap, stepContext().contactDt);
    const float reach = kMoveOutShare * metric;
    int result = 0;
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const ZVECTOR x = pos[e];
        const ZVECTOR X = {x.x + dispX[e], x.y + dispY[e], x.z + dispZ[e]};
        const float s = (pt.x - X.x) * n.x + (pt.y - X.y) * n.y + (pt.z - X.z) * n.z;
        if (!(s > 0.0f)) continue;
        const float h = (pt.x - x.x) * n.x + (pt.y - x.y) * n.y + (pt.z - x.z) * n.z;
        const ZVECTOR Q = {x.x + h * n.x, x.y + h * n.y, x.z + h * n.z};
        float t[3] = {Q.x - (X.x + s * n.x), Q.y - (X.y + s * n.y), Q.z - (X.z + s * n.z)};
        // The depth of the current position behind the plane and the node's
        // own outward step. A node deep behind it keeps an outward step of
        // out.step, the normal correction shortened to that, and its position
        // moved out along the normal takes the rest when out.move is not 0
        // (the correction then whole).
        const float depth = h;
        const float step = depth - s;
        const PushOut out = pushOut(depth, step, cap, outMost, reach);
        const float push = out.step < depth && out.move == 0.0f ? out.step - step : s;
        const ZVECTOR c = {push * n.x, push * n.y, push * n.z};
        // A node behind the plane counts even when the host's test then
        // leaves it alone.
        result = 1;
        frictionLimit(std::fabs(matter[e].m[kMatterFriction]) * push, t, 3);
        if (test != nullptr) {
            // The host sees a copy: what it writes there is ignored.
            ZVECTOR foot = Q;
            if (test(e, &foot) == 0) continue;
        }
        dispX[e] += c.x + t[0];
        dispY[e] += c.y + t[1];
        dispZ[e] += c.z + t[2];
        if (!(out.move > 0.0f)) continue;
        // Of the whole correction the step keeps out.step outward.
        const float shift = step + s - out.step;
        const ZVECTOR move = {shift * n.x, shift * n.y, shift * n.z};
        pos[e].x += move.x;
        pos[e].y += move.y;
        pos[e].z += move.z;
        dispX[e] -= move.x;
        dispY[e] -= move.y;
        dispZ[e] -= move.z;
    }
    return result;
}
