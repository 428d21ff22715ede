// zl_trig.cpp - the engine's own float sine and cosine (see zl_trig.h).
#include "base/zl_trig.h"

#include <cstdint>
#include <cstring>

namespace zl {
namespace trig {
namespace {

// The binary digits of 2/pi, 32 to a word, after 32 leading zero bits (word
// 0), so that a window may start before the binary point.
constexpr uint32_t kTwoOverPi[] = {
    0x00000000u, 0xA2F9836Eu, 0x4E441529u, 0xFC2757D1u, 0xF534DDC0u, 0xDB629599u, 0x3C439041u,
    0xFE5163ABu, 0xDEBBC561u, 0xB7246E3Au, 0x424DD2E0u, 0x06492EEAu,
};

constexpr double kHalfPi = 1.57079632679489655800e+00;  // pi/2 rounded to double

// The four floats whose sine or cosine lies so close to a point halfway
// between two floats (closer than 2^-30 ulp) that the double evaluation
// rounds to the wrong side: x > 0, and the float results of sin and cos.
struct HardCase {
    float x, s, c;
};
constexpr HardCase kHardCases[] = {
    {0x1.33333p+13f, -0x1.63f4bap-2f, -0x1.e01216p-1f},
    {0x1.4555p+51f, -0x1.b0ea44p-1f, 0x1.115d7ep-1f},
    {0x1.3170fp+63f, 0x1.5ac1eep-4f, 0x1.fe2976p-1f},
    {0x1.2b9622p+67f, -0x1.f983c2p-3f, 0x1.f0285ep-1f},
};

uint32_t floatBits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

}  // namespace

double reduce(float x, int* q) {
    // |x| = m 2^(E-23), m a 24-bit integer. With T the 128 bits of 2/pi from
    // bit E-24 on (bit i weighs 2^-i), |x| 2/pi = m T 2^-126 plus a multiple
    // of 4 (the earlier bits) and less than 2^-102 (the later ones).
    const uint32_t u = floatBits(x) & 0x7FFFFFFFu;
    const int E = static_cast<int>(u >> 23) - 127;  // x is normal here: |x| > pi/4
    const uint64_t m = (u & 0x007FFFFFu) | 0x00800000u;
    const int g0 = E + 7;  // bit E-24 of 2/pi in the table (bit 1 is table bit 32)
    const int w = g0 >> 5, sh = g0 & 31;
    uint64_t A[4];
    for (int i = 0; i < 4; ++i) {
        const uint32_t hi = kTwoOverPi[w + i] << sh;
        const uint32_t lo = sh == 0 ? 0u : kTwoOverPi[w + i + 1] >> (32 - sh);
        A[i] = hi | lo;
    }
    // P = m (A0 A1 A2 A3), least significant limb p[0]; the limb above p[3]
    // weighs multiples of 4 and is dropped.
    uint32_t p[4];
    uint64_t carry = 0;
    for (int i = 3; i >= 0; --i) {
        const uint64_t c = m * A[i] + carry;
        p[3 - i] = static_cast<uint32_t>(c);
        carry = c >> 32;
    }
    // Bits 127 and 126 are the quadrant, bits 125..0 the fraction.
    int quadrant = static_cast<int>(p[3] >> 30);
    p[3] &= 0x3FFFFFFFu;
    bool negative = false;
    if (p[3] & 0x20000000u) {  // fraction >= 1/2: the next quadrant, f = fraction - 1
        quadrant += 1;
        negative = true;
        // 2^126 - fraction, limb by limb.
        uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const uint64_t d = (i == 3 ? 0x40000000ull : 0ull) - p[i] - borrow;
            p[i] = static_cast<uint32_t>(d);
            borrow = (d >> 32) & 1u;
        }
    }
    // fraction = hi 2^-62 + lo 2^-126, each part rounded to double once and
    // the sum once more: relative error below 2^-52.
    const uint64_t hi = (static_cast<uint64_t>(p[3]) << 32) | p[2];
    const uint64_t lo = (static_cast<uint64_t>(p[1]) << 32) | p[0];
    const double f = static_cast<double>(hi) * 0x1p-62 + static_cast<double>(lo) * 0x1p-126;
    *q = quadrant & 3;
    const double r = f * kHalfPi;
    return negative ? -r : r;
}

void sincosfWide(float x, float* s, float* c) {
    if ((floatBits(x) & 0x7FFFFFFFu) >= 0x7F800000u) {  // infinity or NaN
        *s = *c = x - x;
        return;
    }
    const float absx = x < 0.0f ? -x : x;
    for (const HardCase& h : kHardCases)
        if (absx == h.x) {
            *s = x < 0.0f ? -h.s : h.s;
            *c = h.c;
            return;
        }
    int q;
    const double r = reduce(x, &q);
    const double sr = sinKernel(r), cr = cosKernel(r);
    double sv, cv;
    switch (q) {
        case 0: sv = sr; cv = cr; break;
        case 1: sv = cr; cv = -sr; break;
        case 2: sv = -sr; cv = -cr; break;
        default: sv = -cr; cv = sr; break;
    }
    *s = static_cast<float>(x < 0.0f ? -sv : sv);
    *c = static_cast<float>(cv);
}

}  // namespace trig

float sinf(float x) {
    float s, c;
    sincosf(x, &s, &c);
    return s;
}

float cosf(float x) {
    float s, c;
    sincosf(x, &s, &c);
    return c;
}

}  // namespace zl
