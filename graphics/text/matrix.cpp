// 3 x 3 affine matrices of single-precision reals, row by row, with points as
// row vectors (x, y, 1) on the left: x' = x m0 + y m3 + m6, y' = x m1 + y m4 + m7.
// Every value is computed in double and rounded to single when stored.
#include <cmath>

#include "graphics/core/internal.h"

namespace {
float& at(Matrix3* m, int row, int col) {
    return m->m[3 * row + col];
}
float at(const Matrix3& m, int row, int col) {
    return m.m[3 * row + col];
}
}  // namespace

void matrix_identity(Matrix3* m) {
    for (float& v : m->m)
        v = 0.0f;
    m->m[0] = 1.0f;
    m->m[4] = 1.0f;
    m->m[8] = 1.0f;
}

void matrix_translation(float tx, float ty, Matrix3* m) {
    matrix_identity(m);
    m->m[6] = tx;
    m->m[7] = ty;
}

// Scales about the fixed point (cx, cy), which stays where it is.
void matrix_scaling(float sx, float sy, float cx, float cy, Matrix3* m) {
    matrix_identity(m);
    m->m[0] = sx;
    m->m[4] = sy;
    m->m[6] = static_cast<float>((1.0 - sx) * cx);
    m->m[7] = static_cast<float>((1.0 - sy) * cy);
}

// Turns about (cx, cy), counter-clockwise when y points up. The angle goes
// through deg_to_rad (not pi/180), so 90 degrees leaves cos at 2.6e-5, not 0.
void matrix_rotation(float degrees, float cx, float cy, Matrix3* m) {
    const double r = static_cast<double>(degrees) * GraphState.deg_to_rad;
    const double c = std::cos(r);
    const double s = std::sin(r);
    m->m[0] = static_cast<float>(c);
    m->m[1] = static_cast<float>(s);
    m->m[2] = 0.0f;
    m->m[3] = static_cast<float>(-s);
    m->m[4] = static_cast<float>(c);
    m->m[5] = 0.0f;
    m->m[6] = static_cast<float>(cx * (1.0 - c) + cy * s);
    m->m[7] = static_cast<float>(cy * (1.0 - c) - cx * s);
    m->m[8] = 1.0f;
}

void matrix_flip_y(Matrix3* m) {
    matrix_identity(m);
    m->m[4] = -1.0f;
}

void matrix_flip_x(Matrix3* m) {
    matrix_identity(m);
    m->m[0] = -1.0f;
}

// x' = x + k y.
void matrix_shear_x(float k, Matrix3* m) {
    matrix_identity(m);
    m->m[3] = k;
}

// y' = y + k x.
void matrix_shear_y(float k, Matrix3* m) {
    matrix_identity(m);
    m->m[1] = k;
}

// b = b x a: transforming with the new b applies the old b first, then a.
// The product is formed in a temporary, so a and b may be the same matrix.
// The terms are summed column 1, column 2, column 0, which fixes the rounding.
void matrix_multiply(const Matrix3* a, Matrix3* b) {
    Matrix3 t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double sum = static_cast<double>(at(*b, r, 1)) * at(*a, 1, c) +
                               static_cast<double>(at(*b, r, 2)) * at(*a, 2, c) +
                               static_cast<double>(at(*b, r, 0)) * at(*a, 0, c);
            at(&t, r, c) = static_cast<float>(sum);
        }
    }
    *b = t;
}

// In place; the third column of m is not read.
void transform_points(uint16_t n, float* xs, float* ys, const Matrix3* m) {
    for (uint16_t i = 0; i < n; ++i) {
        const double x = xs[i];
        const double y = ys[i];
        xs[i] = static_cast<float>(y * m->m[3] + x * m->m[0] + m->m[6]);
        ys[i] = static_cast<float>(x * m->m[1] + y * m->m[4] + m->m[7]);
    }
}

// The mean of n points, summed in single precision as the points come. With
// n = 0 there is no mean: the outputs are left unchanged and the arrays are
// not read.
void points_centre(uint16_t n, const float* xs, const float* ys, float* out_x, float* out_y) {
    if (n == 0) return;
    float sx = xs[0];
    float sy = ys[0];
    for (uint16_t i = 1; i < n; ++i) {
        sx = static_cast<float>(static_cast<double>(xs[i]) + sx);
        sy = static_cast<float>(static_cast<double>(ys[i]) + sy);
    }
    *out_x = static_cast<float>(static_cast<double>(sx) / n);
    *out_y = static_cast<float>(static_cast<double>(sy) / n);
}
