// Vector functions, exported and internal.
#include <cmath>

#include "base/zl_math.h"

void ZCopyMVector(ZMVECTOR* src, ZMVECTOR* dst) { *dst = *src; }

void ZInitialiseMVector(ZMVECTOR* a) { *a = ZMVECTOR{0, 0, 0.0f, 0.0f, 0.0f}; }

void ZInitialiseVector(ZVECTOR* v) { *v = ZVECTOR{0.0f, 0.0f, 0.0f}; }

void ZCopyVector(ZVECTOR* src, ZVECTOR* dst) { *dst = *src; }

void ZTranslateVector(ZVECTOR* a, ZVECTOR* out, ZVECTOR* b) { ZAddVector(a, b, out); }

void ZRotateVector(ZVECTOR* v, ZVECTOR* out, ZMATRIX* M) { ZVectorTimesMatrix(v, M, out); }

float ZLengthVector(ZVECTOR* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

// A zero-length vector gives the zero vector rather than a division by zero; (3,0,4) becomes
// (0.6,0,0.8).
void ZNormaliseVector(ZVECTOR* v, ZVECTOR* out) {
    const float len = ZLengthVector(v);
    if (len == 0.0f) {
        *out = ZVECTOR{0.0f, 0.0f, 0.0f};
        return;
    }
    *out = ZVECTOR{v->x / len, v->y / len, v->z / len};
}

void ZAddVector(ZVECTOR* a, ZVECTOR* b, ZVECTOR* out) {
    *out = ZVECTOR{a->x + b->x, a->y + b->y, a->z + b->z};
}

void ZSubVector(ZVECTOR* a, ZVECTOR* b, ZVECTOR* out) {
    *out = ZVECTOR{a->x - b->x, a->y - b->y, a->z - b->z};
}

void ZScaleVector(float s, ZVECTOR* v, ZVECTOR* out) { *out = ZVECTOR{s * v->x, s * v->y, s * v->z}; }

// Row vector times M: component i is the dot product of v with column i (m[i], m[i+3], m[i+6]); r
// is complete before out is written, so out may be v.
void ZVectorTimesMatrix(ZVECTOR* v, ZMATRIX* M, ZVECTOR* out) {
    const float* m = M->m;
    const ZVECTOR r{v->x * m[0] + v->y * m[3] + v->z * m[6],
                    v->x * m[1] + v->y * m[4] + v->z * m[7],
                    v->x * m[2] + v->y * m[5] + v->z * m[8]};
    *out = r;
}

// Column form: component i uses row i (m[3i] to m[3i+2]), so this equals ZVectorTimesMatrix with M
// transposed.
void ZMatrixTimesVector(ZMATRIX* M, ZVECTOR* v, ZVECTOR* out) {
    const float* m = M->m;
    const ZVECTOR r{m[0] * v->x + m[1] * v->y + m[2] * v->z,
                    m[3] * v->x + m[4] * v->y + m[5] * v->z,
                    m[6] * v->x + m[7] * v->y + m[8] * v->z};
    *out = r;
}

// Subtracts origin, maps c through the inverse of frame, then writes only the components chosen by
// axes bits 2, 4 and 8: axes 6 sets x and y and keeps out->z.
void ZCentreInFrame(ZVECTOR c, const ZVECTOR* origin, const ZMATRIX* frame, int axes, ZVECTOR* out) {
    if (origin == nullptr && frame == nullptr) {
        *out = c;
        return;
    }
    if (origin != nullptr) c = ZVECTOR{c.x - origin->x, c.y - origin->y, c.z - origin->z};
    if (frame != nullptr) {
        ZMATRIX m = *frame, inv;
        ZInvertMatrix(&m, &inv);
        ZVectorTimesMatrix(&c, &inv, &c);
    }
    if (axes & 2) out->x = c.x;
    if (axes & 4) out->y = c.y;
    if (axes & 8) out->z = c.z;
}
