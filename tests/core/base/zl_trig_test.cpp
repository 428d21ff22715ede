// The engine's sine and cosine: correctly rounded against an 80-bit (or
// double) reference over sweeps of the float range, exact at zero, NaN for
// infinities and NaN.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/zl_trig.h"

namespace {

float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// glibc reduces large arguments exactly; other libraries' long double
// functions (x87 fsin with a 66-bit pi) are not accurate enough beyond 8.
#if defined(__GLIBC__)
constexpr bool kLargeArgumentReference = true;
#else
constexpr bool kLargeArgumentReference = false;
#endif

// The correctly rounded float results, from long double (64-bit significand
// on x86; the double functions where long double is double).
float refSin(float x) { return static_cast<float>(std::sin(static_cast<long double>(x))); }
float refCos(float x) { return static_cast<float>(std::cos(static_cast<long double>(x))); }

// Compares sin, cos and sincosf with the reference at x and -x; returns the
// number of mismatches (reported with the first few).
int checkBoth(float x, int* reported) {
    int bad = 0;
    for (const float v : {x, -x}) {
        float s, c;
        zl::sincosf(v, &s, &c);
        const float rs = refSin(v), rc = refCos(v);
        const bool ok = bitsOf(s) == bitsOf(rs) && bitsOf(c) == bitsOf(rc) && bitsOf(zl::sinf(v)) == bitsOf(s) &&
                        bitsOf(zl::cosf(v)) == bitsOf(c);
        if (!ok) {
            ++bad;
            if (++*reported <= 10)
                ADD_FAILURE() << std::hexfloat << "x = " << v << ": sin " << s << " (reference " << rs << "), cos "
                              << c << " (reference " << rc << ")";
        }
    }
    return bad;
}

// Every stride-th float bit pattern from lo up to hi, positive and negative.
int sweep(uint32_t lo, uint32_t hi, uint32_t stride) {
    int bad = 0, reported = 0;
    for (uint64_t u = lo; u <= hi; u += stride) bad += checkBoth(fromBits(static_cast<uint32_t>(u)), &reported);
    return bad;
}

TEST(Trig, CorrectlyRoundedOnSweepsOfTheFloatRange) {
    struct Range {
        const char* what;
        uint32_t lo, hi, stride;
    };
    const Range ranges[] = {
        {"subnormals and small magnitudes below 2^-12", 0x00000001u, 0x397FFFFFu, 9973u},
        {"2^-12 to 8", 0x39800000u, 0x41000000u, 61u},
        {"every float from 0.78 to 0.79 (around pi/4)", 0x3F47AE14u, 0x3F4A3D71u, 1u},
        {"every float from 1.5 to 1.6 (around pi/2)", 0x3FC00000u, 0x3FCCCCCDu, 1u},
        {"8 to 2^24", 0x41000000u, 0x4B800000u, 997u},
        {"2^24 to the largest float", 0x4B800000u, 0x7F7FFFFFu, 4099u},
    };
    for (const Range& r : ranges) {
        if (r.lo >= 0x41000000u && !kLargeArgumentReference) continue;
        EXPECT_EQ(sweep(r.lo, r.hi, r.stride), 0) << r.what;
    }
}

TEST(Trig, CorrectlyRoundedNextToMultiplesOfHalfPi) {
    // The floats nearest k pi/2 and their neighbours: the reduced argument is
    // tiny and its relative accuracy counts.
    int bad = 0, reported = 0;
    for (int k = 1; k <= (kLargeArgumentReference ? 4000 : 5); ++k) {
        const uint32_t centre = bitsOf(static_cast<float>(k * 1.57079632679489661923L));
        for (uint32_t u = centre - 4; u <= centre + 4; ++u) bad += checkBoth(fromBits(u), &reported);
    }
    EXPECT_EQ(bad, 0);
}

TEST(Trig, CorrectlyRoundedWhereTheResultIsNearlyHalfway) {
    // Arguments whose sine or cosine lies within 2^-30 ulp of a point halfway
    // between two floats, and others of large magnitude.
    const float cases[] = {0x1.33333p+13f, 0x1.4555p+51f, 0x1.3170fp+63f, 0x1.2b9622p+67f,
                           0x1.921fb6p+0f, 0x1.921fb6p+1f, 0x1.fffffep+127f, 0x1p+127f, 0x1.8p+24f};
    int bad = 0, reported = 0;
    if (!kLargeArgumentReference) GTEST_SKIP() << "no exact large-argument reference here";
    for (const float x : cases) bad += checkBoth(x, &reported);
    EXPECT_EQ(bad, 0);
}

TEST(Trig, ExactAtZeroAndForTinyArguments) {
    const float denormMin = std::numeric_limits<float>::denorm_min();
    struct Case {
        float x, s, c;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},          {-0.0f, -0.0f, 1.0f},      {denormMin, denormMin, 1.0f},
        {-denormMin, -denormMin, 1.0f}, {FLT_MIN, FLT_MIN, 1.0f}, {0x1p-13f, 0x1p-13f, 1.0f},
    };
    for (const Case& k : cases) {
        float s, c;
        zl::sincosf(k.x, &s, &c);
        EXPECT_EQ(bitsOf(s), bitsOf(k.s)) << std::hexfloat << k.x;  // the sign of zero too
        EXPECT_EQ(bitsOf(c), bitsOf(k.c)) << std::hexfloat << k.x;
    }
}

TEST(Trig, InfinityAndNaNGiveNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const float x : {inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()}) {
        float s = 0.0f, c = 0.0f;
        zl::sincosf(x, &s, &c);
        EXPECT_TRUE(std::isnan(s)) << x;
        EXPECT_TRUE(std::isnan(c)) << x;
        EXPECT_TRUE(std::isnan(zl::sinf(x))) << x;
        EXPECT_TRUE(std::isnan(zl::cosf(x))) << x;
    }
}

}  // namespace
