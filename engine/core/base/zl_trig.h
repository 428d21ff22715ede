// zl_trig.h - the engine's own float sine and cosine.
//
// The solver turns rest offsets by sin and cos of half a rotation angle every
// sub-frame; the C library's float functions differ between libraries and, in
// glibc, between processors (it picks fused multiply-add variants at run
// time). These give the same bits everywhere: plain double arithmetic (the
// core is built with -ffp-contract=off; no fused multiply-add, no
// reassociation), the argument reduced exactly with integer arithmetic.
//
// Accuracy. For every float x the result is the float nearest to the exact
// value. By construction the error is at most 0.5 + 2^-25 units in the last
// place: the reduced argument r (|r| <= pi/4) carries a relative error below 2^-51, the
// polynomials approximate sin and cos on [-pi/4, pi/4] to a relative 2^-58,
// their evaluation in double adds below 2^-51.5, and the sensitivity of
// sin r and cos r to a relative change of r is at most 1; together the double
// result is within 2^-49 of the exact value, relative, below 2^-25 ulp of the
// float result, and it is rounded to float once. So it can round to the wrong
// side only where the exact value lies within 2^-25 ulp of a point halfway
// between two floats. Of all floats just four arguments (and their
// negatives) round so, all within 2^-30 ulp of such a point; their results
// are taken from a table. (Every float was compared with glibc's 80-bit
// sinl and cosl.) The double arithmetic must be IEEE double, as on every
// x86-64 target (SSE2); a 32-bit x87 build needs -msse2 -mfpmath=sse.
// sin(+-0) = +-0 exactly, cos(+-0) = 1; sin and cos of an infinity or NaN are
// NaN. Subnormal arguments give sin(x) = x.
//
// The steps (reduction to a quadrant and r, the two kernels, the choice by
// quadrant) are written so that a version with one value per vector lane can
// run the same operation sequence.
#ifndef ZELLOID_ZL_TRIG_H
#define ZELLOID_ZL_TRIG_H

#if defined(__FAST_MATH__)
#error "the engine's sine and cosine need exact IEEE arithmetic (no -ffast-math)"
#endif

#include <cstdint>
#include <cstring>

namespace zl {

/// sin x of a float.
float sinf(float x);
/// cos x of a float.
float cosf(float x);

namespace trig {

/// sin r for |r| <= pi/4, in double: r + r^3 S(r^2), S in Estrin's order
/// (shorter chains of dependent operations than Horner's). D is double or a
/// vector of doubles (the same operations in every lane).
template <class D>
inline __attribute__((always_inline)) void sinKernelOf(const D& r, D* out) {
    const D z = r * r, z2 = z * z;
    const D p = (-1.66666666666666324348e-01 + z * 8.33333333332248946124e-03) +
                     z2 * ((-1.98412698298579493134e-04 + z * 2.75573137070700676789e-06) +
                           z2 * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10));
    *out = r + r * (z * p);
}
inline double sinKernel(double r) {
    double s;
    sinKernelOf(r, &s);
    return s;
}

/// cos r for |r| <= pi/4, in double: 1 - r^2/2 + r^4 C(r^2), C in Estrin's order.
template <class D>
inline __attribute__((always_inline)) void cosKernelOf(const D& r, D* out) {
    const D z = r * r, z2 = z * z;
    const D p = (4.16666666666666019037e-02 + z * -1.38888888888741095749e-03) +
                     z2 * ((2.48015872894767294178e-05 + z * -2.75573143513906633035e-07) +
                           z2 * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11));
    *out = (1.0 - 0.5 * z) + z2 * p;
}
inline double cosKernel(double r) {
    double c;
    cosKernelOf(r, &c);
    return c;
}

/// Reduces a finite float x with |x| > pi/4 to x = (q + f) pi/2, |f| <= 1/2,
/// exactly in integers; returns r = f pi/2 in double and q mod 4 in *q.
/// Only |x| is used: the caller handles the sign.
double reduce(float x, int* q);

/// sincosf for |x| > pi/4, infinities and NaN.
void sincosfWide(float x, float* s, float* c);

}  // namespace trig

/// Bits of |x| up to which sincosf takes the inline path: 0x1.921fb4p-1, the
/// float below pi/4.
constexpr uint32_t kNearBits = 0x3F490FDAu;

/// sin x and cos x of a float, both into *s and *c. Arguments up to pi/4 (all
/// that the solver's rotations need) take the inline path.
inline void sincosf(float x, float* s, float* c) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    if ((u & 0x7FFFFFFFu) > kNearBits) {
        trig::sincosfWide(x, s, c);
        return;
    }
    const double r = x;
    *s = x == 0.0f ? x : static_cast<float>(trig::sinKernel(r));  // keeps the sign of zero
    *c = static_cast<float>(trig::cosKernel(r));
}
}  // namespace zl

#endif
