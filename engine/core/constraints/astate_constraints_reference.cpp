// astate_constraints_reference.cpp - reference-shape constraints: a part keeps
// the orientation of a recorded shape, moves as a rigid body, or is pinned to
// a recorded shape in a moving frame. The set operations record from the
// current positions; the sustain operations rewrite the step displacement of
// the sub-frame in progress, so they belong inside the sub-frame callback.
#include <cmath>

#include "base/diagnostics.h"
#include "base/mass_mean.h"
#include "base/zl_math.h"
#include "solver/astate.h"

namespace {

inline ZVECTOR cross(const ZVECTOR& a, const ZVECTOR& b) {
    return ZVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline ZVECTOR rowTimes(const ZVECTOR& v, const ZMATRIX& M) {
    const float* m = M.m;
    return ZVECTOR{v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
                   v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

inline ZVECTOR matrixTimesColumn(const ZMATRIX& K, const ZVECTOR& v) {
    const float* k = K.m;
    return ZVECTOR{k[0] * v.x + k[1] * v.y + k[2] * v.z, k[3] * v.x + k[4] * v.y + k[5] * v.z,
                   k[6] * v.x + k[7] * v.y + k[8] * v.z};
}

// The inverse of the host's matrix; false (with the routine's diagnostic)
// when it is singular, so the caller keeps its old reference instead of
// recording one that collapses the part onto a point.
bool invertFrame(const char* routine, ZMATRIX* M, ZMATRIX* inv) {
    if (ZInvertMatrix(M, inv) != 0.0f) return true;
    ZDiag("%s: singular matrix\n", routine);
    return false;
}

// The fastest the orientation constraint's turn accelerates a node of its
// part (m/s^2, half of earth gravity). The turn is a correction of the
// predicted positions and is committed as velocity; against a plane, a wall
// or a drag that pushes the part's nodes back every sub-frame, an unbounded
// turn undoes each push at once and the two feed each other's speeds until
// they run away. A turn strong enough to hold a part up against its weight
// while one of its nodes is dragged still feeds them: at 20 m/s^2 a sheet
// hanging from a dragged corner under gravity 3 to 20 folded and unfolded
// at 12 to 15 m/s (and ran away under gravity 20), where the drag alone
// swings it at 6.8 to 19. At this bound, braked (brakedTurn), the hold only
// slows that swing. Bounded, the turn still stops a node that moves at v
// across the part within v / 5 seconds (0.14 s for 0.7 m/s) and takes the
// part to its target (from 30 degrees off in well under a second), and what
// it can do per second does not depend on the sub-frame count.
constexpr float kOriTurnAccel = 5.0f;

// The small rotation o shortened so that o x r moves no node, at most
// sqrt(reach2) from the turning centre, by more than `step` (none when
// step is 0: without a time step nothing is committed as velocity).
ZVECTOR boundedTurn(const ZVECTOR& o, float reach2, float step) {
    const float move = std::sqrt((o.x * o.x + o.y * o.y + o.z * o.z) * reach2);
    if (!(step > 0.0f) || !(move > step)) return o;
    const float k = step / move;
    return ZVECTOR{o.x * k, o.y * k, o.z * k};
}

// The turn o that takes the predicted shape to the target, changed so that
// the part turns toward the target no faster than a turn bounded by `accel`
// (m/s^2 at sqrt(reach2) from the centre) can stop it there: a part
// `toGo` (the turn from the current shape to the target) away turns by at
// most dt x sqrt(2 x accel / reach x |toGo|) in this sub-frame. Bounded
// alone, the turn pulled the part toward the target at full strength until
// it passed it and swung it through the target like an undamped spring (a
// part started 30 degrees off swung about it for seconds). Near the target,
// where one turn reaches it, o is unchanged.
ZVECTOR brakedTurn(const ZVECTOR& o, const ZVECTOR& toGo, float reach2, float accel, float dt) {
    const float angle = std::sqrt(toGo.x * toGo.x + toGo.y * toGo.y + toGo.z * toGo.z);
    if (!(angle > 0.0f) || !(reach2 > 0.0f) || !(dt > 0.0f)) return o;
    const float rate = std::fmin(angle, dt * std::sqrt(2.0f * accel / std::sqrt(reach2) * angle));
    const float k = rate / angle;
    // The part's own turn in this sub-frame is toGo - o; it becomes toGo x k.
    return ZVECTOR{(toGo.x * k - toGo.x) + o.x, (toGo.y * k - toGo.y) + o.y, (toGo.z * k - toGo.z) + o.z};
}

}  // namespace

// ---------------------------------------------------------------------------
// Part-wise array helpers

void ZAState::addVectorPart(int p, const ZVECTOR* in, const ZVECTOR* v, ZVECTOR* out) {
    const uint32_t bit = motionBitInRange(p);
    if (bit == 0 || in == nullptr || v == nullptr || out == nullptr) return;
    const ZVECTOR d = *v;
    for (int e = 1; e <= npts; ++e)
        if (motionMask[e] & bit) out[e] = ZVECTOR{in[e].x + d.x, in[e].y + d.y, in[e].z + d.z};
}

void ZAState::subVectorPart(int p, const ZVECTOR* in, const ZVECTOR* v, ZVECTOR* out) {
    const uint32_t bit = motionBitInRange(p);
    if (bit == 0 || in == nullptr || v == nullptr || out == nullptr) return;
    const ZVECTOR d = *v;
    for (int e = 1; e <= npts; ++e)
        if (motionMask[e] & bit) out[e] = ZVECTOR{in[e].x - d.x, in[e].y - d.y, in[e].z - d.z};
}

void ZAState::rotateVectorPart(int p, const ZVECTOR* in, const ZMATRIX* M, ZVECTOR* out) {
    const uint32_t bit = motionBitInRange(p);
    if (bit == 0 || in == nullptr || M == nullptr || out == nullptr) return;
    const ZMATRIX R = *M;
    for (int e = 1; e <= npts; ++e)
        if (motionMask[e] & bit) out[e] = rowTimes(in[e], R);
}

void ZAState::copyVectorPart(int p, const ZVECTOR* in, ZVECTOR* out) {
    const uint32_t bit = motionBitInRange(p);
    if (bit == 0 || in == nullptr || out == nullptr) return;
    for (int e = 1; e <= npts; ++e)
        if (motionMask[e] & bit) out[e] = in[e];
}

// ---------------------------------------------------------------------------
// Orientation

void ZAState::setOri(int p, ZMATRIX* M) {
    if (motionBitInRange(p) == 0) return;
    if (M != nullptr) {
        ZMATRIX inv;
        if (!invertFrame("setOri", M, &inv)) return;
        rotateVectorPart(p, pos, &inv, oriRef);
    } else {
        copyVectorPart(p, pos, oriRef);
    }
    ZVECTOR c = {0.0f, 0.0f, 0.0f};
    getPos(p, ZSTATE_PREDICTED, ZAXIS_ALL, &c, nullptr, nullptr);
    subVectorPart(p, oriRef, &c, oriRef);
}

void ZAState::sustainOri(int p, ZMATRIX* M) {
    const uint32_t bit = motionBitInRange(p);
    if (bit == 0) return;
    // Target shape T in bodyRel.
    auto target = [&] {
        if (M != nullptr)
            rotateVectorPart(p, oriRef, M, bodyRel);
        else
            copyVectorPart(p, oriRef, bodyRel);
    };
    target();

    float Mt = 0.0f;
    ZVECTOR cT = {0.0f, 0.0f, 0.0f};
    ZVECTOR cD = {0.0f, 0.0f, 0.0f};
    ZVECTOR cC = {0.0f, 0.0f, 0.0f};  // as cD, for the current positions
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const float m = mass[e];
        const ZVECTOR T = bodyRel[e];
        Mt += m;
        cT.x += m * T.x;
        cT.y += m * T.y;
        cT.z += m * T.z;
        cD.x += m * ((pos[e].x + dispX[e]) - T.x);
        cD.y += m * ((pos[e].y + dispY[e]) - T.y);
        cD.z += m * ((pos[e].z + dispZ[e]) - T.z);
        cC.x += m * (pos[e].x - T.x);
        cC.y += m * (pos[e].y - T.y);
        cC.z += m * (pos[e].z - T.z);
    }
    // A part without mass has no centre to turn about.
    if (!ZMassMean(Mt, &cT) || !ZMassMean(Mt, &cD) || !ZMassMean(Mt, &cC)) return;

    // The turn that would take the current shape to the target: how far the
    // part still has to turn, for the braking of a bounded turn below.
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const ZVECTOR x = pos[e];
        const ZVECTOR T = bodyRel[e];
        bodyDisp[e] = ZVECTOR{x.x - T.x, x.y - T.y, x.z - T.z};
        bodyPred[e] = ZVECTOR{(x.x - cC.x) - cT.x, (x.y - cC.y) - cT.y, (x.z - cC.z) - cT.z};
        bodyRel[e] = ZVECTOR{T.x - cT.x, T.y - cT.y, T.z - cT.z};
    }
    ZVECTOR Lc;
    ZMATRIX Kc;
    fitRotation(p, bodyRel, bodyPred, bodyDisp, &Lc, &Kc);
    const ZVECTOR toGo = matrixTimesColumn(Kc, Lc);
    target();

    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const ZVECTOR X = {pos[e].x + dispX[e], pos[e].y + dispY[e], pos[e].z + dispZ[e]};
        const ZVECTOR T = bodyRel[e];
        bodyDisp[e] = ZVECTOR{X.x - T.x, X.y - T.y, X.z - T.z};
        bodyRel[e] = ZVECTOR{T.x - cT.x, T.y - cT.y, T.z - cT.z};
        bodyPred[e] = ZVECTOR{(X.x - cD.x) - cT.x, (X.y - cD.y) - cT.y, (X.z - cD.z) - cT.z};
    }

    ZVECTOR L;
    ZMATRIX Kp;
    fitRotation(p, bodyRel, bodyPred, bodyDisp, &L, &Kp);
    float reach2 = 0.0f;
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const ZVECTOR& r = bodyPred[e];
        reach2 = std::fmax(reach2, r.x * r.x + r.y * r.y + r.z * r.z);
    }
    const float dt = stepContext().time.dt;
    const ZVECTOR o = boundedTurn(brakedTurn(matrixTimesColumn(Kp, L), toGo, reach2, kOriTurnAccel, dt), reach2,
                                  kOriTurnAccel * dt * dt);
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const ZVECTOR turn = cross(o, bodyPred[e]);
        dispX[e] += turn.x;
        dispY[e] += turn.y;
        dispZ[e] += turn.z;
    }
}

// ---------------------------------------------------------------------------
// Rigidity

void ZAState::setRig(int p) { copyVectorPart(p, pos, rigRef); }

void ZAState::sustainRig(int p) {
    const uint32_t bit = motionBitInRange(p);
    if (bit == 0) return;
    float Mt = 0.0f;
    ZVECTOR cP = {0.0f, 0.0f, 0.0f};
    ZVECTOR cD = {0.0f, 0.0f, 0.0f};
    ZVECTOR cR = {0.0f, 0.0f, 0.0f};
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const float m = mass[e];
        Mt += m;
        cP.x += m * pos[e].x;
        cP.y += m * pos[e].y;
        cP.z += m * pos[e].z;
        cD.x += m * dispX[e];
        cD.y += m * dispY[e];
        cD.z += m * dispZ[e];
        cR.x += m * rigRef[e].x;
        cR.y += m * rigRef[e].y;
        cR.z += m * rigRef[e].z;
    }
    // A part without mass has no centre: the part and its reference stay.
    if (!ZMassMean(Mt, &cP) || !ZMassMean(Mt, &cD) || !ZMassMean(Mt, &cR)) return;
    const ZVECTOR cX = {cP.x + cD.x, cP.y + cD.y, cP.z + cD.z};
    const ZVECTOR shift = {cX.x - cR.x, cX.y - cR.y, cX.z - cR.z};
    addVectorPart(p, rigRef, &shift, rigRef);

    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const ZVECTOR r = {pos[e].x - cP.x, pos[e].y - cP.y, pos[e].z - cP.z};
        const ZVECTOR rp = {rigRef[e].x - cX.x, rigRef[e].y - cX.y, rigRef[e].z - cX.z};
        bodyRel[e] = r;
        bodyPred[e] = rp;
        bodyDisp[e] = ZVECTOR{rp.x - dispX[e], rp.y - dispY[e], rp.z - dispZ[e]};
    }

    ZVECTOR L;
    ZMATRIX Kp;
    fitRotation(p, bodyRel, bodyPred, bodyDisp, &L, &Kp);
    ZVECTOR o = matrixTimesColumn(Kp, L);
    ZMATRIX Rm;
    ZGetRotMat(&o, &Rm);

    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const ZVECTOR r = bodyRel[e];
        const ZVECTOR rp = bodyPred[e];
        const ZVECTOR turn = cross(o, rp);
        dispX[e] = ((rp.x + cD.x) - r.x) + turn.x;
        dispY[e] = ((rp.y + cD.y) - r.y) + turn.y;
        dispZ[e] = ((rp.z + cD.z) - r.z) + turn.z;
        const ZVECTOR turned = rowTimes(rp, Rm);
        rigRef[e].x += turned.x - rp.x;
        rigRef[e].y += turned.y - rp.y;
        rigRef[e].z += turned.z - rp.z;
    }
}

// ---------------------------------------------------------------------------
// Local fix

void ZAState::setLFix(int p, ZVECTOR* v, ZMATRIX* M) {
    if (motionBitInRange(p) == 0) return;
    if (v == nullptr && M == nullptr) {
        copyVectorPart(p, pos, lfixRef);
        return;
    }
    ZMATRIX inv;
    if (M != nullptr && !invertFrame("setLFix", M, &inv)) return;
    copyVectorPart(p, pos, bodyRel);
    if (v != nullptr) subVectorPart(p, bodyRel, v, bodyRel);
    if (M != nullptr) rotateVectorPart(p, bodyRel, &inv, bodyRel);
    copyVectorPart(p, bodyRel, lfixRef);
}

void ZAState::sustainLFix(int p, ZVECTOR* v, ZMATRIX* M) {
    const uint32_t bit = motionBitInRange(p);
    if (bit == 0) return;
    const ZVECTOR* placed = lfixRef;
    if (v != nullptr || M != nullptr) {
        copyVectorPart(p, lfixRef, bodyRel);
        if (M != nullptr) rotateVectorPart(p, bodyRel, M, bodyRel);
        if (v != nullptr) addVectorPart(p, bodyRel, v, bodyRel);
        placed = bodyRel;
    }
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        dispX[e] = placed[e].x - pos[e].x;
        dispY[e] = placed[e].y - pos[e].y;
        dispZ[e] = placed[e].z - pos[e].z;
    }
}
