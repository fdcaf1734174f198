// Transformation matrices: the builders' entries, the product's order and
// summation, the point transform and the mean point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "graphics/core/internal.h"

namespace {

// Checks 3 x 3 matrices kept row by row in nine floats, with points as row vectors: x' = x m0 + y
// m3 + m6 and y' = x m1 + y m4 + m7. The builder tests compare entries and then move points to
// confirm what the entries mean. The product tests fix which matrix applies first, that the result
// replaces the second argument, and the order and precision of the sums. The last groups cover the
// in-place point transform and the mean of a set of points, with counts of zero included.
struct Point {
    float x, y;
};

// transform_points works in place on separate x and y arrays. p is a copy, so its two fields can
// serve as arrays of length 1 and the caller's point stays as it was.
Point apply(const Matrix3& m, Point p) {
    transform_points(1, &p.x, &p.y, &m);
    return p;
}

// NaN equals nothing, not even itself, so an entry that a builder leaves unwritten fails its
// EXPECT_EQ.
Matrix3 garbage() {
    Matrix3 m;
    for (float& v : m.m)
        v = std::numeric_limits<float>::quiet_NaN();
    return m;
}

// With 0, 0, 1 in this column a point's third coordinate stays 1, so products of such matrices
// keep the same form.
void expect_third_column_affine(const Matrix3& m) {
    EXPECT_EQ(m.m[2], 0.0f);
    EXPECT_EQ(m.m[5], 0.0f);
    EXPECT_EQ(m.m[8], 1.0f);
}

TEST(matrix_builders, each_builder_writes_its_table_entries_over_any_content) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*build)(Matrix3*);
        // Only the first two columns are listed; the third is the same for every builder and is
        // checked by expect_third_column_affine.
        float m0, m1, m3, m4, m6, m7;
    };
    // The scaling case has (1, 2) as its fixed point, so its bottom row is 1 * (1 - 2) = -1 and 2
    // * (1 - 3) = -4.
    const Case cases[] = {
        {"identity", [](Matrix3* m) { matrix_identity(m); }, 1, 0, 0, 1, 0, 0},
        {"translation", [](Matrix3* m) { matrix_translation(2.5f, -4.0f, m); }, 1, 0, 0, 1, 2.5f,
         -4.0f},
        {"scaling", [](Matrix3* m) { matrix_scaling(2, 3, 1, 2, m); }, 2, 0, 0, 3, -1, -4},
        {"flip_y", [](Matrix3* m) { matrix_flip_y(m); }, 1, 0, 0, -1, 0, 0},
        {"flip_x", [](Matrix3* m) { matrix_flip_x(m); }, -1, 0, 0, 1, 0, 0},
        {"shear_x", [](Matrix3* m) { matrix_shear_x(0.5f, m); }, 1, 0, 0.5f, 1, 0, 0},
        {"shear_y", [](Matrix3* m) { matrix_shear_y(-2.0f, m); }, 1, -2.0f, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 m = garbage();
        c.build(&m);
        EXPECT_EQ(m.m[0], c.m0);
        EXPECT_EQ(m.m[1], c.m1);
        EXPECT_EQ(m.m[3], c.m3);
        EXPECT_EQ(m.m[4], c.m4);
        EXPECT_EQ(m.m[6], c.m6);
        EXPECT_EQ(m.m[7], c.m7);
        expect_third_column_affine(m);
    }
}

TEST(matrix_builders, flips_and_shears_move_points_as_named) {
    Matrix3 m;
    matrix_flip_y(&m);
    EXPECT_EQ(apply(m, {3, 4}).y, -4.0f);
    matrix_flip_x(&m);
    EXPECT_EQ(apply(m, {3, 4}).x, -3.0f);
    matrix_shear_x(0.5f, &m);
    const Point sx = apply(m, {3, 4});  // x + 0.5 y
    EXPECT_EQ(sx.x, 5.0f);
    EXPECT_EQ(sx.y, 4.0f);
    matrix_shear_y(0.5f, &m);
    const Point sy = apply(m, {3, 4});  // y + 0.5 x
    EXPECT_EQ(sy.x, 3.0f);
    EXPECT_EQ(sy.y, 5.5f);
}

TEST(matrix_rotation, ninety_degrees_keeps_the_deg_to_rad_error) {
    Matrix3 m = garbage();
    matrix_rotation(90, 0, 0, &m);
    // deg_to_rad is slightly too small, so 90 degrees falls 2.63e-5 radians short of a right
    // angle, and the cosine of that angle is the shortfall itself instead of 0.
    EXPECT_NEAR(m.m[0], 2.633134e-5f, 1e-11f);
    EXPECT_NEAR(m.m[4], 2.633134e-5f, 1e-11f);
    // The sine misses 1 by only about 3.5e-10, far less than a float can show near 1, so this
    // comparison can be exact.
    EXPECT_EQ(m.m[1], 1.0f);
    EXPECT_EQ(m.m[3], -1.0f);
    EXPECT_EQ(m.m[6], 0.0f);
    EXPECT_EQ(m.m[7], 0.0f);
    expect_third_column_affine(m);
    const Point p = apply(m, {1, 0});
    EXPECT_NEAR(p.x, 2.633134e-5f, 1e-11f);
    EXPECT_EQ(p.y, 1.0f);
}

TEST(matrix_rotation, one_eighty_degrees) {
    Matrix3 m;
    matrix_rotation(180, 0, 0, &m);
    EXPECT_EQ(m.m[0], -1.0f);
    EXPECT_EQ(m.m[4], -1.0f);
    // Twice the angle has twice the shortfall: 2 * 2.633134e-5 = 5.266269e-5 after rounding.
    EXPECT_NEAR(m.m[1], 5.266269e-5f, 1e-11f);
    EXPECT_NEAR(m.m[3], -5.266269e-5f, 1e-11f);
}

TEST(matrix_rotation, turns_counter_clockwise_about_its_fixed_point) {
    Matrix3 m;
    matrix_rotation(90, 3.5f, 3.5f, &m);
    const Point centre = apply(m, {3.5f, 3.5f});
    EXPECT_NEAR(centre.x, 3.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 3.5f, 1e-6f);
    const Point right = apply(m, {7.5f, 3.5f});  // 4 to the right goes 4 up
    // A shortfall of 2.63e-5 radians over 4 units shifts the point by about 1e-4, within this
    // tolerance.
    EXPECT_NEAR(right.x, 3.5f, 1e-3f);
    EXPECT_NEAR(right.y, 7.5f, 1e-3f);
    // The bottom row from double c and s, rounded once.
    const double r = 90.0 * static_cast<double>(GraphState.deg_to_rad);
    EXPECT_EQ(m.m[6], static_cast<float>(3.5 * (1 - std::cos(r)) + 3.5 * std::sin(r)));
    EXPECT_EQ(m.m[7], static_cast<float>(3.5 * (1 - std::cos(r)) - 3.5 * std::sin(r)));
}

TEST(matrix_scaling, about_the_grid_centre) {
    Matrix3 m;
    matrix_scaling(2, 2, 3.5f, 3.5f, &m);
    // 3.5 * (1 - 2) = -3.5 makes up for the scaling, so the centre comes back as 2 * 3.5 - 3.5 =
    // 3.5.
    EXPECT_EQ(m.m[6], -3.5f);
    EXPECT_EQ(m.m[7], -3.5f);
    const Point centre = apply(m, {3.5f, 3.5f});
    EXPECT_EQ(centre.x, 3.5f);
    EXPECT_EQ(centre.y, 3.5f);
    const Point origin = apply(m, {0, 0});
    EXPECT_EQ(origin.x, -3.5f);
    EXPECT_EQ(origin.y, -3.5f);
}

TEST(matrix_multiply, the_old_b_applies_first_then_a) {
    Matrix3 a, b;
    matrix_scaling(2, 2, 0, 0, &a);
    matrix_translation(1, 0, &b);
    // The product replaces the second argument; a is only read.
    matrix_multiply(&a, &b);
    const Point p = apply(b, {0, 0});
    EXPECT_EQ(p.x, 2.0f);  // translated to (1, 0), then scaled
    EXPECT_EQ(p.y, 0.0f);
    // The other order translates the scaled point.
    Matrix3 t;
    matrix_translation(1, 0, &t);
    matrix_scaling(2, 2, 0, 0, &b);
    matrix_multiply(&t, &b);
    EXPECT_EQ(apply(b, {0, 0}).x, 1.0f);
}

TEST(matrix_multiply, a_and_b_may_be_the_same_matrix) {
    Matrix3 m, copy;
    matrix_rotation(30, 1, 2, &m);
    copy = m;
    Matrix3 expected = m;
    // With separate inputs this product is the reference. The next call reads and writes the same
    // nine floats, so it matches only if no entry is overwritten while it is still needed.
    matrix_multiply(&copy, &expected);
    matrix_multiply(&m, &m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.m[i], expected.m[i]) << "entry " << i;
}

TEST(matrix_multiply, sums_column_1_then_2_then_0_in_double) {
    // Row 0 of b times column 0 of a gives the terms 2^30, -2^30 and 2^-30.
    // Summed 1, 2, 0 the large terms cancel first and 2^-30 survives; summed
    // 0, 1, 2 it would be lost in 2^-30 + 2^30.
    Matrix3 a{}, b{};
    b.m[0] = 0x1p-15f;  // b[0][0]
    b.m[1] = 0x1p15f;   // b[0][1]
    b.m[2] = -0x1p15f;  // b[0][2]
    a.m[0] = 0x1p-15f;  // a[0][0]
    a.m[3] = 0x1p15f;   // a[1][0]
    a.m[6] = 0x1p15f;   // a[2][0]
    matrix_multiply(&a, &b);
    // Holding 2^30 + 2^-30 takes 61 significant bits and a double has 53, so the result shows the
    // order of the sum.
    EXPECT_EQ(b.m[0], 0x1p-30f);
}

TEST(matrix_multiply, uses_all_nine_entries) {
    Matrix3 a, b;
    for (int i = 0; i < 9; ++i) {
        a.m[i] = static_cast<float>(i + 1);
        b.m[i] = static_cast<float>(10 - i);
    }
    matrix_multiply(&a, &b);
    // (b x a)[r][c] = sum over k of b[r][k] a[k][c].
    const float expected[9] = {102, 129, 156, 66, 84, 102, 30, 39, 48};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b.m[i], expected[i]) << "entry " << i;
}

TEST(transform_points, replaces_each_point_and_ignores_the_third_column) {
    Matrix3 m;
    matrix_identity(&m);
    // Six different primes, so exchanging two entries changes the results.
    m.m[0] = 2, m.m[1] = 3, m.m[3] = 5, m.m[4] = 7, m.m[6] = 11, m.m[7] = 13;
    // Any use of the third column would turn a result into NaN.
    m.m[2] = m.m[5] = m.m[8] = std::numeric_limits<float>::quiet_NaN();
    float xs[3] = {0, 1, -2};
    float ys[3] = {0, 10, 0.5f};
    transform_points(3, xs, ys, &m);
    // x' = 2x + 5y + 11, y' = 3x + 7y + 13, each from the point's old x and y.
    EXPECT_EQ(xs[0], 11.0f);
    EXPECT_EQ(ys[0], 13.0f);
    // For (1, 10): 2 + 50 + 11 = 63 and 3 + 70 + 13 = 86. Using the new x for y would give 189 +
    // 70 + 13 instead.
    EXPECT_EQ(xs[1], 63.0f);
    EXPECT_EQ(ys[1], 86.0f);
    EXPECT_EQ(xs[2], 9.5f);
    EXPECT_EQ(ys[2], 10.5f);
}

TEST(transform_points, zero_points_leave_the_arrays_untouched) {
    Matrix3 m;
    matrix_translation(5, 5, &m);
    float xs[1] = {1}, ys[1] = {2};
    transform_points(0, xs, ys, &m);
    EXPECT_EQ(xs[0], 1.0f);
    EXPECT_EQ(ys[0], 2.0f);
    transform_points(0, nullptr, nullptr, &m);  // nothing is read either
}

TEST(points_centre, mean_of_a_square) {
    const float xs[4] = {0, 2, 2, 0};
    const float ys[4] = {0, 0, 2, 2};
    // The starting values differ from the expected mean, so an output that is never written fails.
    float cx = -1, cy = -1;
    points_centre(4, xs, ys, &cx, &cy);
    EXPECT_EQ(cx, 1.0f);
    EXPECT_EQ(cy, 1.0f);
}

TEST(points_centre, one_point_is_its_own_centre) {
    const float xs[1] = {-3.25f}, ys[1] = {7.5f};
    float cx = 0, cy = 0;
    points_centre(1, xs, ys, &cx, &cy);
    EXPECT_EQ(cx, -3.25f);
    EXPECT_EQ(cy, 7.5f);
}

TEST(points_centre, running_sums_are_single_precision) {
    // 2^24 + 1 is not a float: each single-precision sum drops the 1s.
    const float xs[3] = {0x1p24f, 1, 1};
    const float ys[3] = {0, 0, 0};
    float cx = 0, cy = 0;
    points_centre(3, xs, ys, &cx, &cy);
    // The sum stays at 2^24 and its third rounds to 5592405.5. A sum that kept the 1s would give
    // exactly 5592406.
    EXPECT_EQ(cx, static_cast<float>(0x1p24 / 3));
}

TEST(points_centre, no_points_leave_the_outputs_and_read_nothing) {
    float cx = 42, cy = -7;
    // A count of 0 has to return before the division and before the null arrays are touched.
    points_centre(0, nullptr, nullptr, &cx, &cy);
    EXPECT_EQ(cx, 42.0f);
    EXPECT_EQ(cy, -7.0f);
}

}  // namespace
