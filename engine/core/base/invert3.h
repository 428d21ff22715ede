// invert3.h - the inverse of a 3 x 3 matrix by transposed cofactors, written
// once over a lane type: one matrix in floats, or the matrices of several
// nodes in the lanes of vector registers, with the same operation sequence
// (and so the same bits) in every lane.
//
// A lane type L has V (its floats), M (its lane masks) and the static
// functions abs, notZero, select and splat; ZScalarLane below is the one for
// plain floats, the solver's link-row kernels bring their own. A translation
// unit that instantiates these templates for lanes of a wider instruction set
// defines ZL_LANES_FN (the functions' attributes) before it first includes
// this header.
#ifndef ZELLOID_INVERT3_H
#define ZELLOID_INVERT3_H

#include <cmath>

#ifndef ZL_LANES_FN
#define ZL_LANES_FN inline
#endif

namespace zl {

/// Plain floats as a lane type of one lane.
struct ZScalarLane {
    typedef float V;
    typedef bool M;
    static V abs(V v) { return std::fabs(v); }
    static M notZero(V a) { return a != 0.0f; }
    static V select(M m, V a, V b) { return m ? a : b; }
    static V splat(float x) { return x; }
};

/// Cofactor of odd r + c from the products ab and cd of its minor: the
/// negated minor -(ab - cd) (kNegatedMinors, the solver's inverses) or
/// cd - ab (the exported ZInvertMatrix). The two differ only in the sign of
/// a zero result, and each inverse keeps the bits it has always had.
template <bool kNegatedMinors, class V>
ZL_LANES_FN V oddCofactor(V ab, V cd) {
    if constexpr (kNegatedMinors)
        return -(ab - cd);
    else
        return cd - ab;
}

/// The signed cofactors C(r, c) of the row-major matrix m into c[3r + c];
/// returns the determinant m0 C(0,0) + m1 C(0,1) + m2 C(0,2).
template <bool kNegatedMinors, class V>
ZL_LANES_FN V cofactors3(const V* m, V* c) {
    c[0] = m[4] * m[8] - m[5] * m[7];
    c[1] = oddCofactor<kNegatedMinors>(m[3] * m[8], m[5] * m[6]);
    c[2] = m[3] * m[7] - m[4] * m[6];
    c[3] = oddCofactor<kNegatedMinors>(m[1] * m[8], m[2] * m[7]);
    c[4] = m[0] * m[8] - m[2] * m[6];
    c[5] = oddCofactor<kNegatedMinors>(m[0] * m[7], m[1] * m[6]);
    c[6] = m[1] * m[5] - m[2] * m[4];
    c[7] = oddCofactor<kNegatedMinors>(m[0] * m[5], m[2] * m[3]);
    c[8] = m[0] * m[4] - m[1] * m[3];
    return m[0] * c[0] + m[1] * c[1] + m[2] * c[2];
}

/// o = the transposed cofactors of m times f.
template <class V>
ZL_LANES_FN void scaledAdjugate3(const V* c, V f, V* o) {
    o[0] = f * c[0];
    o[1] = f * c[3];
    o[2] = f * c[6];
    o[3] = f * c[1];
    o[4] = f * c[4];
    o[5] = f * c[7];
    o[6] = f * c[2];
    o[7] = f * c[5];
    o[8] = f * c[8];
}

/// Inverse of m into o over the magnitude of the determinant (a negative
/// determinant gives the negated inverse, a singular matrix the zero
/// matrix); returns that magnitude. o must not alias m.
template <class L>
ZL_LANES_FN typename L::V invertByMagnitude(const typename L::V* m, typename L::V* o) {
    typedef typename L::V V;
    V c[9];
    const V d = L::abs(cofactors3<true>(m, c));
    const typename L::M invertible = L::notZero(d);
    const V f = L::select(invertible, L::splat(1.0f) / L::select(invertible, d, L::splat(1.0f)), L::splat(0.0f));
    scaledAdjugate3(c, f, o);
    return d;
}

}  // namespace zl

#endif  // ZELLOID_INVERT3_H
