// Matter records: defaults, masked copy, clamping, advised sub-frames and
// material ranges.
#include <gtest/gtest.h>

#include <ostream>

#include "base/matter_fields.h"
#include "base/zl_math.h"

namespace {

// Builds a record with every float set to v, so a test can tell written fields from untouched
// ones.
ZMATTER filled(float v) {
    ZMATTER m;
    for (float& f : m.m) f = v;
    return m;
}

TEST(Matter, DefaultAndReferenceValues) {
    ZMATTER m;
    ZSetDefaultMatter(&m);
    // Defaults are listed in field order; fields 8 to 10 are gravity x, y, z, giving 0, -1, 0.
    const float expectDefault[12] = {1, 1, 1, 1, 0.35f, 1, 1, 1, 0, -1, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[i], expectDefault[i]) << i;
    // The later setters are applied on top of the same record, and only the fields they set are
    // checked.
    ZSetReferenceMatter(&m);
    EXPECT_EQ(m.m[3], 150.0f);
    EXPECT_EQ(m.m[4], 0.38f);
    EXPECT_EQ(m.m[5], 3.0f);
    ZSetMatterSearchStart(&m);
    EXPECT_EQ(m.m[2], 1.0f);
    EXPECT_EQ(m.m[6], 9e30f);
    ZCUBE c;
    ZSetDefaultCube(&c);
    EXPECT_EQ(c.ni, 5);
    EXPECT_EQ(c.nk, 5);
    EXPECT_EQ(c.metric, 1.0f);
    ZWALLS w;
    // ZSetWalls switches the walls on and places them symmetrically at ±2.5.
    ZSetWalls(&w, 2.5f);
    EXPECT_EQ(w.flag, 1);
    EXPECT_EQ(w.xmin, -2.5f);
    EXPECT_EQ(w.zmax, 2.5f);
}

struct CopyCase {
    int mask;
    int copiedField;  // -1: nothing
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << "mask " << c.mask; }


class MatterCopyTable : public ::testing::TestWithParam<CopyCase> {};

TEST_P(MatterCopyTable, CopiesOnlyTheSelectedField) {
    const CopyCase c = GetParam();
    ZMATTER src = filled(7.0f), dst = filled(1.0f);
    ZCopyMatterFields(c.mask, &src, &dst);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(dst.m[i], i == c.copiedField ? 7.0f : 1.0f) << i;
}

// Bit 0x1 selects no field. Bits 0x2 through 0x1000 select fields 0 to 11 in order, except that
// 0x40 picks field 6 and 0x80 picks field 5.
INSTANTIATE_TEST_SUITE_P(FieldBits, MatterCopyTable,
                         ::testing::Values(CopyCase{0x1, -1}, CopyCase{0x2, 0}, CopyCase{0x4, 1},
                                           CopyCase{0x8, 2}, CopyCase{0x10, 3}, CopyCase{0x20, 4},
                                           CopyCase{0x80, 5}, CopyCase{0x40, 6}, CopyCase{0x100, 7},
                                           CopyCase{0x200, 8}, CopyCase{0x400, 9}, CopyCase{0x800, 10},
                                           CopyCase{0x1000, 11}));

struct ClampCase {
    int mask;
    int field;
    float in;
    float out;
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << "mask " << c.mask << " in " << c.in; }


class MatterClampTable : public ::testing::TestWithParam<ClampCase> {};

TEST_P(MatterClampTable, ClampsSelectedFieldToItsRange) {
    const ClampCase c = GetParam();
    // Every other field starts at -500, below every lower limit, so a clamp applied to any
    // unselected field would show.
    ZMATTER m = filled(-500.0f);
    m.m[c.field] = c.in;
    ZClampMatter(c.mask, &m);
    EXPECT_EQ(m.m[c.field], c.out);
    for (int i = 0; i < 12; ++i)
        if (i != c.field) {
            EXPECT_EQ(m.m[i], -500.0f) << "field " << i << " untouched";
        }
}

// The limits shown are: field 2 in 1..100, field 3 in 0..100, field 4 at most 2, field 5 at most
// 100, field 6 in 0.01..1000, field 7 at most 1, and field 11 at least 0. Mask 0 changes nothing,
// and fields 0 and 8 keep their negative values.
INSTANTIATE_TEST_SUITE_P(
    Ranges, MatterClampTable,
    ::testing::Values(ClampCase{0x8, 2, 0.5f, 1.0f}, ClampCase{0x8, 2, 250.0f, 100.0f},
                      ClampCase{0x8, 2, 3.5f, 3.5f}, ClampCase{0x10, 3, -1.0f, 0.0f},
                      ClampCase{0x10, 3, 101.0f, 100.0f}, ClampCase{0x20, 4, 2.5f, 2.0f},
                      ClampCase{0x80, 5, 150.0f, 100.0f}, ClampCase{0x40, 6, 0.0f, 0.01f},
                      ClampCase{0x40, 6, 2000.0f, 1000.0f}, ClampCase{0x100, 7, 1.5f, 1.0f},
                      ClampCase{0x1000, 11, -0.1f, 0.0f}, ClampCase{0x0, 6, 0.0f, 0.0f},
                      ClampCase{0x2, 0, -3.0f, -3.0f}, ClampCase{0x200, 8, -99.0f, -99.0f}));

// Each named field is the record's field of that meaning: its mask bit
// (damping and density take each other's bits) and its default value.
TEST(Matter, NamedFieldsAreTheRecordsFields) {
    struct Row {
        ZMatterField field;
        int index, bit;
        float byDefault;
    };
    const Row rows[] = {
        {kMatterFirstScale, 0, 0x2, 1.0f},          {kMatterSecondScale, 1, 0x4, 1.0f},
        {kMatterSubFrames, 2, 0x8, 1.0f},           {kMatterStiffness, 3, 0x10, 1.0f},
        {kMatterIncompressibility, 4, 0x20, 0.35f}, {kMatterDamping, 5, 0x80, 1.0f},
        {kMatterDensity, 6, 0x40, 1.0f},            {kMatterFriction, 7, 0x100, 1.0f},
        {kMatterGravityX, 8, 0x200, 0.0f},          {kMatterGravityY, 9, 0x400, -1.0f},
        {kMatterGravityZ, 10, 0x800, 0.0f},         {kMatterThirdAxisWeight, 11, 0x1000, 1.0f},
    };
    ZMATTER m;
    ZSetDefaultMatter(&m);
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int>(r.field), r.index);
        EXPECT_EQ(kMatterFieldBit[r.field], r.bit) << r.index;
        EXPECT_EQ(m.m[r.field], r.byDefault) << r.index;
    }
    // kMatterFieldCount must equal the length of the record's array, so the named fields cover
    // every slot.
    EXPECT_EQ(static_cast<int>(kMatterFieldCount), static_cast<int>(sizeof m.m / sizeof m.m[0]));
}

// A null record with a set bit must simply return.
TEST(Matter, ClampIgnoresNull) { ZClampMatter(0x40, nullptr); }

struct OptimumCase {
    int fps;
    float metric;
    float stiffness;
    float incompressibility;
    float damping;
    float expected;
};

void PrintTo(const OptimumCase& c, std::ostream* os) { *os << c.fps << "fps metric " << c.metric << " stiffness " << c.stiffness; }


class OptimumFrTable : public ::testing::TestWithParam<OptimumCase> {};

TEST_P(OptimumFrTable, AdvisesSubFrames) {
    const OptimumCase c = GetParam();
    ZMATTER m;
    ZSetDefaultMatter(&m);
    m.m[3] = c.stiffness;
    m.m[4] = c.incompressibility;
    m.m[5] = c.damping;
    EXPECT_FLOAT_EQ(ZGetOptimumFr(c.fps, c.metric, &m), c.expected);
}

// The advice is -1 for fps 0 or for a metric outside the accepted range (0.009 and 100.5 fail, 100
// passes), and it is never below 1. Stiffness 10 with field 4 at 1.5 gives 10·√2 = 14.142137. With
// damping 8 over stiffness 2, the damping sets the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptimumFrTable,
    ::testing::Values(OptimumCase{30, 1.0f, 1, 0.35f, 1, 1.0f},       // default matter
                      OptimumCase{30, 100.0f, 1, 0.35f, 1, 1.0f},     // largest valid metric
                      OptimumCase{30, 100.5f, 1, 0.35f, 1, -1.0f},
                      OptimumCase{30, 0.009f, 1, 0.35f, 1, -1.0f},
                      OptimumCase{0, 1.0f, 1, 0.35f, 1, -1.0f},
                      OptimumCase{30, 1.0f, 100, 0.35f, 1, 100.0f},   // r = 1
                      OptimumCase{60, 0.1f, 100, 0.35f, 1, 500.0f},   // r = 5
                      OptimumCase{30, 1.0f, 10, 1.5f, 1, 14.142137f}, // incompressible factor
                      OptimumCase{30, 1.0f, 2, 0.35f, 8, 8.0f},       // damping dominates
                      OptimumCase{60, 1.0f, 1, 0.35f, 1, 1.0f}));     // below 1 becomes 1

TEST(MatRange, GuardFailingWritesOnlyLowerStiffnessAndDamping) {
    ZMATTER cur, lo = filled(5.0f), hi = filled(5.0f);
    ZSetDefaultMatter(&cur);
    // A sub-frame count of 0 fails the guard. Only lo[3] and lo[5] are set to 0; every other entry
    // of lo and hi keeps its starting 5.
    ZGetMatRange(30, 0, 1.0f, &lo, &cur, &hi);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(lo.m[i], (i == 3 || i == 5) ? 0.0f : 5.0f) << i;
        EXPECT_EQ(hi.m[i], 5.0f) << i;
    }
}

TEST(MatRange, SecondScaleBelowGuardIsTreatedLikeAFailedGuard) {
    ZMATTER cur, lo = filled(5.0f), hi = filled(5.0f);
    ZSetDefaultMatter(&cur);
    cur.m[1] = 0.0f;
    // A count of 2 would pass the guard, but field 1 at 0 takes the same path: hi stays untouched,
    // lo[3] is zeroed and lo[0] is kept.
    ZGetMatRange(30, 2, 1.0f, &lo, &cur, &hi);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(hi.m[i], 5.0f) << i;
    EXPECT_EQ(lo.m[3], 0.0f);
    EXPECT_EQ(lo.m[0], 5.0f);
}

TEST(MatRange, LimitsAroundTheCurrentMatter) {
    ZMATTER cur, lo = filled(5.0f), hi = filled(5.0f);
    ZSetDefaultMatter(&cur);
    cur.m[0] = 20.0f;   // hi[0] = 40
    cur.m[4] = 1.5f;    // stiffness limit scaled by 1/sqrt(2)
    cur.m[6] = 800.0f;  // hi[6] capped at 1000
    cur.m[7] = 3.0f;    // hi[7] = 6, no cap
    ZGetMatRange(60, 20, 2.0f, &lo, &cur, &hi);
    // x = (2 / 20) (1 / 1) 60 20 / 30 = 4
    EXPECT_NEAR(hi.m[5], 4.0f, 1e-5f);
    // The stiffness limit is the damping limit 4 scaled by 1/√2, because field 4 is 1.5.
    EXPECT_NEAR(hi.m[3], 0.7071068f * 4.0f, 1e-5f);
    EXPECT_EQ(lo.m[0], 0.01f);
    // hi[0] doubles cur[0] (20 to 40) and hi[7] doubles 3 to 6. hi[6] would pass 1000 and is
    // capped there. Gravity y of -1 gets the band -11..9, ten on either side.
    EXPECT_EQ(hi.m[0], 40.0f);
    EXPECT_EQ(hi.m[1], 10.0f);
    EXPECT_EQ(lo.m[2], 1.0f);
    EXPECT_EQ(hi.m[2], 40.0f);
    EXPECT_EQ(hi.m[4], 2.0f);
    EXPECT_EQ(hi.m[6], 1000.0f);
    EXPECT_EQ(hi.m[7], 6.0f);
    EXPECT_EQ(lo.m[9], -11.0f);
    EXPECT_EQ(hi.m[9], 9.0f);
    EXPECT_EQ(lo.m[11], 0.0f);
    EXPECT_EQ(hi.m[11], 1.0f);
}

TEST(MatRange, OutputMayAliasTheCurrentMatter) {
    ZMATTER cur, hi = filled(0.0f);
    ZSetDefaultMatter(&cur);
    // cur is passed as both lo and the current record, so the lower bounds overwrite the current
    // values.
    ZGetMatRange(30, 1, 1.0f, &cur, &cur, &hi);
    EXPECT_EQ(hi.m[9], 9.0f);   // computed from the gravity read before lo was written
    EXPECT_EQ(cur.m[9], -11.0f);
}

TEST(ButtonInfo, ResetClearsWordsZeroToFour) {
    ZBUTTONINFO b;
    // All twenty words are filled first, so the reset's reach shows: words 0 to 4 become 0, and
    // words 5 to 19 keep their values.
    for (int i = 0; i < 20; ++i) b.word[i] = i + 1;
    ZResetButtonInfo(&b);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b.word[i], i < 5 ? 0 : i + 1);
}

struct PoissonCase {
    float incompressibility, nu;
};

class PoissonRatio : public testing::TestWithParam<PoissonCase> {};

TEST_P(PoissonRatio, FollowsTheTwoLines) {
    EXPECT_FLOAT_EQ(ZPoissonRatio(GetParam().incompressibility), GetParam().nu);
}

// The points fit two straight pieces, from 0→0 to 1→0.38 and on to 2→0.45, so 1.5 lands midway at
// 0.415.
INSTANTIATE_TEST_SUITE_P(Cases, PoissonRatio,
                         testing::Values(PoissonCase{0.0f, 0.0f}, PoissonCase{1.0f, 0.38f},
                                         PoissonCase{2.0f, 0.45f}, PoissonCase{1.5f, 0.415f},
                                         // outside 0..2: clamped, never reaching 0.5
                                         PoissonCase{2.5f, 0.45f}, PoissonCase{9.0f, 0.45f},
                                         PoissonCase{-1.0f, 0.0f}));

}  // namespace
