// Matter records: defaults, masked copies, clamping and material advice.
#include <cmath>

#include "base/matter_fields.h"
#include "base/zl_math.h"

// Fills, copies, clamps and scales the 12-float material record, and derives advice from it: the
// sub-frames a material needs, the stiffness and damping it can bear, editor ranges per field, and
// Poisson's ratio. Masks select fields through this table, indexed by field: bit 0x1 is unused,
// and damping (field 5) and density (field 6) take 0x80 and 0x40, as in kClampRanges.
// ZMatterSubFrames and ZGetStabilityLimits are inverses: a stiffness at stiffMax needs exactly FR
// sub-frames.
const int kMatterFieldBit[12] = {0x2,  0x4,   0x8,   0x10,  0x20,  0x80,
                                 0x40, 0x100, 0x200, 0x400, 0x800, 0x1000};

namespace {

void setFields(ZMATTER* m, const float (&values)[12]) {
    for (int i = 0; i < 12; ++i) m->m[i] = values[i];
}

// Upper limit that follows a current value: twice the value above the
// threshold, else the threshold; then capped.
float followingLimit(float cur, float threshold, float cap) {
    // With threshold 10 and cap 100, 30 gives 60, 5 gives 10, and 80 gives 160, capped to 100.
    float hi = cur > threshold ? 2.0f * cur : threshold;
    if (hi > cap) hi = cap;
    return hi;
}

struct ClampRange {
    int bit;
    int field;
    float lo;
    float hi;
};

// Only these seven fields are clamped; both scales and the gravity fields pass ZClampMatter
// unchanged whatever the mask.
constexpr ClampRange kClampRanges[] = {
    {0x8, kMatterSubFrames, 1.0f, 100.0f},       {0x10, kMatterStiffness, 0.0f, 100.0f},
    {0x20, kMatterIncompressibility, 0.0f, 2.0f}, {0x80, kMatterDamping, 0.0f, 100.0f},
    {0x40, kMatterDensity, 0.01f, 1000.0f},      {0x100, kMatterFriction, 0.0f, 1.0f},
    {0x1000, kMatterThirdAxisWeight, 0.0f, 1.0f},
};

bool stabilityGuardHolds(int FR, float metric, float scale0, float scale1) {
    // scale1 is a divisor as well: below 0.01 it fails the guard like scale0.
    return scale0 >= 0.01f && metric >= 0.01f && FR >= 1 && scale1 >= 0.01f;
}

}  // namespace

void ZSetDefaultMatter(ZMATTER* m) { setFields(m, {1, 1, 1, 1, 0.35f, 1, 1, 1, 0, -1, 0, 1}); }

void ZSetReferenceMatter(ZMATTER* m) { setFields(m, {1, 1, 1, 150, 0.38f, 3, 1, 1, 0, -1, 0, 1}); }

void ZSetMatterSearchStart(ZMATTER* m) { setFields(m, {0, 0, 1, 0, 0, 0, 9e30f, 0, 0, 0, 0, 0}); }

void ZStartMatterSummary(int mask, const ZMATTER* first, ZMATTER* summary) {
    ZSetMatterSearchStart(summary);
    if (first == nullptr) return;
    ZMATTER node = *first;
    // Sub-frames (bit 0x8) is never copied from the first node, so it keeps the search-start value
    // 1; a null first leaves the whole search start.
    ZCopyMatterFields(mask & ~kMatterFieldBit[2], &node, summary);
}

void ZSetDefaultCube(ZCUBE* c) { *c = ZCUBE{5, 5, 5, 1.0f, 1.0f, 1.0f, 1.0f}; }

void ZSetWalls(ZWALLS* w, float s) { *w = ZWALLS{1, -s, s, -s, s, -s, s}; }

void ZResetButtonInfo(ZBUTTONINFO* b) {
    for (int i = 0; i < 5; ++i) b->word[i] = 0;
}

void ZAbsScaleMatter(int mode, float metric, ZMATTER* matter) {
    // A metric below 0.001 gives k = 0, which zeroes stiffness and damping for every nonzero mode
    // except 4.
    const float k = metric >= 0.001f ? 1.0f / metric : 0.0f;
    float* m = matter->m;
    // With mode 2, first scale 2 and metric 4, f = 0.5, so a stiffness of 10 becomes 5. Mode 6
    // falls to the last case and uses both scales.
    if (mode != 0) {
        float f;
        if (mode == 2)
            f = m[kMatterFirstScale] * k;
        else if (mode == 4)
            f = m[kMatterSecondScale];
        else
            f = m[kMatterSecondScale] * m[kMatterFirstScale] * k;
        m[kMatterStiffness] = m[kMatterStiffness] * f;
        m[kMatterDamping] = m[kMatterDamping] * f;
    }
    if (mode & 4) {
        const float g = m[kMatterSecondScale] * m[kMatterSecondScale];
        m[kMatterGravityX] = m[kMatterGravityX] * g;
        m[kMatterGravityY] = m[kMatterGravityY] * g;
        m[kMatterGravityZ] = m[kMatterGravityZ] * g;
    }
    // The scales are reset only after every product above has used their old values.
    if (mode & 2) m[kMatterFirstScale] = metric;
    if (mode & 4) m[kMatterSecondScale] = 1.0f;
}

void ZCopyMatterFields(int mask, ZMATTER* src, ZMATTER* dst) {
    const ZMATTER s = *src;
    for (int i = 0; i < 12; ++i)
        if (mask & kMatterFieldBit[i]) dst->m[i] = s.m[i];
}

void ZClampMatter(int mask, ZMATTER* m) {
    if (mask == 0 || m == nullptr) return;
    for (const ClampRange& r : kClampRanges) {
        if (!(mask & r.bit)) continue;
        float& v = m->m[r.field];
        if (v < r.lo) v = r.lo;
        if (v > r.hi) v = r.hi;
    }
}

float ZMatterSubFrames(int fps, float metric, const ZMATTER* m) {
    // Example: fps 30, metric 1 and both scales 1 give r = 1, so the reference material (stiffness
    // 150, damping 3, incompressibility 0.38) needs 150 sub-frames.
    const float r = static_cast<float>(30.0 * m->m[kMatterFirstScale] * m->m[kMatterSecondScale] / (static_cast<double>(fps) * metric));
    float a = m->m[kMatterStiffness] * r;
    // This sqrt 2 matches the 0.7071 factor in ZGetStabilityLimits.
    if (m->m[kMatterIncompressibility] > 1.0f) a *= 1.4142137f;
    if (a <= 1.0f) a = 1.0f;
    const float b = m->m[kMatterDamping] * r;
    if (b > a) a = b;
    return a >= 1.0f ? a : 1.0f;
}

float ZGetOptimumFr(int fps, float metric, ZMATTER* m) {
    // -1 marks a metric outside 0.01..100 or a frame rate of 0.
    if (metric < 0.01f || metric > 100.0f || fps == 0) return -1.0f;
    return ZMatterSubFrames(fps, metric, m);
}

void ZGetStabilityLimits(int fps, int FR, float metric, float incompressibility, float scale0,
                         float scale1, float* stiffMax, float* dampMax) {
    // When the guard fails, both outputs keep whatever the caller put in them.
    if (!stabilityGuardHolds(FR, metric, scale0, scale1)) return;
    // 0.033333335 is 1/30, so fps 30 and FR 1 with unit metric and scales give dampMax 1.
    const float x = (metric / scale0) * (1.0f / scale1) * static_cast<float>(fps) *
                    static_cast<float>(FR) * 0.033333335f;
    *dampMax = x;
    *stiffMax = incompressibility > 1.0f ? 0.7071068f * x : x;
}

void ZGetMatRange(int fps, int FR, float metric, ZMATTER* lo, ZMATTER* cur, ZMATTER* hi) {
    // cur is copied first, so lo or hi may be the same record as cur.
    const ZMATTER c = *cur;
    float stiffMax = 0.0f, dampMax = 0.0f;
    ZGetStabilityLimits(fps, FR, metric, c.m[kMatterIncompressibility], c.m[kMatterFirstScale], c.m[kMatterSecondScale], &stiffMax, &dampMax);
    const bool guard = stabilityGuardHolds(FR, metric, c.m[kMatterFirstScale], c.m[kMatterSecondScale]);

    lo->m[kMatterStiffness] = 0.0f;
    lo->m[kMatterDamping] = 0.0f;
    // Without a usable metric, scale or FR, only the two lower bounds are written; every other
    // field of lo and hi keeps its old value.
    if (!guard) return;
    hi->m[kMatterStiffness] = stiffMax;
    hi->m[kMatterDamping] = dampMax;

    lo->m[kMatterFirstScale] = 0.01f;
    hi->m[kMatterFirstScale] = followingLimit(c.m[kMatterFirstScale], 10.0f, 100.0f);
    lo->m[kMatterSecondScale] = 0.01f;
    hi->m[kMatterSecondScale] = followingLimit(c.m[kMatterSecondScale], 10.0f, 100.0f);
    lo->m[kMatterSubFrames] = 1.0f;
    // The sub-frame range follows the FR argument, not the record's sub-frame field.
    hi->m[kMatterSubFrames] = followingLimit(static_cast<float>(FR), 10.0f, 100.0f);
    lo->m[kMatterIncompressibility] = 0.0f;
    hi->m[kMatterIncompressibility] = 2.0f;
    lo->m[kMatterDensity] = 0.01f;
    hi->m[kMatterDensity] = followingLimit(c.m[kMatterDensity], 10.0f, 1000.0f);
    lo->m[kMatterFriction] = 0.0f;
    // Friction's upper bound is twice the current value above 2, else 2, with no cap.
    hi->m[kMatterFriction] = c.m[kMatterFriction] > 2.0f ? 2.0f * c.m[kMatterFriction] : 2.0f;
    for (int k = kMatterGravityX; k <= kMatterGravityZ; ++k) {
        lo->m[k] = c.m[k] - 10.0f;
        hi->m[k] = c.m[k] + 10.0f;
    }
    lo->m[kMatterThirdAxisWeight] = 0.0f;
    hi->m[kMatterThirdAxisWeight] = 1.0f;
}

// Incompressibility is clamped to 0..2 first: beyond that Poisson's ratio
// reaches 0.5 (values can arrive unclamped through one-node edits and files).
float ZPoissonRatio(float incompressibility) {
    float m4 = incompressibility;
    // A NaN fails this test and becomes 0.
    if (!(m4 >= 0.0f)) m4 = 0.0f;
    if (m4 > 2.0f) m4 = 2.0f;
    ZMATTER ref;
    ZSetReferenceMatter(&ref);
    const float r4 = ref.m[kMatterIncompressibility];
    // With the reference 0.38, both pieces give 0.38 at 1, and the upper one is 0.07*m4 + 0.31,
    // reaching 0.45 at 2.
    if (m4 > 1.0f) return (0.45f - r4) * m4 - (0.45f - 2.0f * r4);
    return r4 * m4;
}

void ZTruncateSubFrames(ZMATTER* m) {
    // std::trunc, not a conversion to int: that is undefined beyond the int range.
    const float t = std::trunc(m->m[kMatterSubFrames]);
    // Only a value above its truncation is lowered: 3.7 becomes 3, while -1.5 (trunc -1) and whole
    // numbers stay as they are.
    if (m->m[kMatterSubFrames] > t) m->m[kMatterSubFrames] = t;
}
