// The world window: set_window's mapping onto ClipRect (double-precision
// sums, truncation toward zero, low 16 bits), polylines in world reals and
// the recurrence of ellipse_arc_points.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/core/internal.h"
#include "tests/mode_figures.h"
#include "tests/recording_driver.h"

namespace {

using fake::line_call;
using fake::pixel_call;
using fake::RecordingDriver;

// The bit pattern pins the exact float. A constant rounded from pi / 180 would fail here, as it
// lies about 157 float steps higher, and the last arc test below computes its expected step from
// this value.
TEST(deg_to_rad, is_the_single_nearest_to_0_017453) {
    EXPECT_EQ(std::bit_cast<uint32_t>(GraphState.deg_to_rad), 0x3C8EF998u);
}

// --- the window mapping ---------------------------------------------------

TEST(set_window, graphics_init_maps_world_units_to_pixels_with_y_up) {
    // No set_window call precedes the checks, so they see the mapping that setting up the mode
    // leaves behind.
    figure::ModeScreen screen(figure::PLANAR_MODE);
    EXPECT_EQ(GraphState.world.scale_x, 1.0f);
    EXPECT_EQ(GraphState.world.scale_y, -1.0f);
    EXPECT_EQ(GraphState.world.origin_x, 0.0f);
    // World y 0 sits on the bottom row, 479, and the negative scale turns growing y upward, so y
    // 479 reaches row 0.
    EXPECT_EQ(GraphState.world.origin_y, 479.0f);
}

TEST(draw_polyline_world, a_single_point_after_graphics_init_lands_on_the_truncated_pixel) {
    const pc::Frame f = figure::same_in_planar_and_packed("world-point", [] {
        const float xs[] = {10.7f}, ys[] = {20.2f};
        EXPECT_EQ(draw_polyline_world(1, xs, ys), 1);
    });
    EXPECT_EQ(figure::at(f, 10, 458), figure::WHITE);  // 10.7 -> 10, 479 - 20.2 = 458.8 -> 458
    // The count of one rules out stray pixels beside the expected one.
    EXPECT_EQ(figure::count_colour(f, figure::WHITE), 1);
}

// A world point and the pixel it must land on under the window of its case.
struct Mapping {
    float wx, wy;
    int16_t sx, sy;
};

// The corners stand in the argument order of set_window: the first maps to the left and bottom
// edges of the clip rectangle, the second to the right and top.
struct WindowCase {
    float x0, y0, x1, y1;
    std::vector<Mapping> points;
};

TEST(set_window, maps_world_points_onto_clip_rect_truncating_toward_zero) {
    const std::vector<WindowCase> cases = {
        {0, 0, 639, 479, {{10.7f, 20.2f, 10, 458}, {-0.5f, 479.0f, 0, 0}, {639, 0, 639, 479}}},
        // Scales 319.5 and -239.5: the centre lands on (319.5, 239.5), truncated.
        {-1, -1, 1, 1, {{-1, -1, 0, 479}, {1, 1, 639, 0}, {0, 0, 319, 239}}},
        // 6.39 in single precision lies below 6.39: one pixel short of the edge.
        {0, 0, 100, 100, {{100, 100, 638, 0}, {50, 50, 319, 239}, {0, 0, 0, 479}}},
    };
    RecordingDriver fake(640, 480);
    for (const WindowCase& c : cases) {
        // The window lives in shared state that both world_to_screen functions read, so it is set
        // before the points of its case. In the first case -0.5 must give 0, where rounding down
        // would give -1.
        set_window(c.x0, c.y0, c.x1, c.y1);
        for (const Mapping& m : c.points) {
            SCOPED_TRACE(testing::Message() << "window " << c.x0 << ", " << c.y0 << ", " << c.x1
                                            << ", " << c.y1 << "; world " << m.wx << ", " << m.wy);
            EXPECT_EQ(world_to_screen_x(m.wx), m.sx);
            EXPECT_EQ(world_to_screen_y(m.wy), m.sy);
        }
    }
}

TEST(set_window, stores_single_precision_scales_and_the_clip_origin) {
    RecordingDriver fake(640, 480);
    set_window(-1, -1, 1, 1);
    // 639 pixels over a width of 2 give 319.5; y runs from 479 to 0, so -479 / 2 gives -239.5.
    EXPECT_EQ(GraphState.world.scale_x, 319.5f);
    EXPECT_EQ(GraphState.world.scale_y, -239.5f);
    // The origin is the pixel of the window's first corner, not of world (0, 0), which this window
    // puts at the centre.
    EXPECT_EQ(GraphState.world.origin_x, 0.0f);
    EXPECT_EQ(GraphState.world.origin_y, 479.0f);
    EXPECT_EQ(GraphState.world.world_x1, 1.0f);
    EXPECT_EQ(GraphState.world.world_y1, 1.0f);

    set_window(0, 0, 100, 100);
    EXPECT_EQ(GraphState.world.scale_x, 6.39f);
    // Widening to double is exact, so this proves that the stored scale was rounded below 6.39.
    // That is why 100 truncates to column 638 in the table above.
    EXPECT_LT(double{GraphState.world.scale_x}, 6.39);
}

TEST(set_window, a_zero_extent_keeps_scale_zero_and_maps_onto_the_origin) {
    RecordingDriver fake(640, 480);
    // The arguments run bottom, right, top, left: x 20..600 and y 30..400.
    set_clip(400, 600, 30, 20);
    // Equal x corners would mean dividing 580 by 0. With the scale held at 0 the offset vanishes,
    // so distant world values still land on the left edge, 20.
    set_window(5, 0, 5, 10);
    EXPECT_EQ(GraphState.world.scale_x, 0.0f);
    for (float wx : {-1000.0f, 5.0f, 77.7f})
        EXPECT_EQ(world_to_screen_x(wx), 20);
    set_window(0, 3, 10, 3);
    EXPECT_EQ(GraphState.world.scale_y, 0.0f);
    EXPECT_EQ(world_to_screen_y(-50.0f), 400);
}

TEST(set_window, takes_the_clip_rect_of_the_moment_of_the_call) {
    RecordingDriver fake(640, 480);
    set_clip(299, 199, 100, 100);  // x 100..199, y 100..299
    set_window(0, 0, 1, 1);
    EXPECT_EQ(world_to_screen_x(0), 100);
    EXPECT_EQ(world_to_screen_x(1), 199);
    EXPECT_EQ(world_to_screen_y(0), 299);
    EXPECT_EQ(world_to_screen_y(1), 100);
    // Widening the clip rectangle afterwards must not move the mapping; it stays as it was until
    // the next set_window.
    set_clip(479, 639, 0, 0);
    EXPECT_EQ(world_to_screen_x(1), 199);
    EXPECT_EQ(world_to_screen_y(1), 100);
}

TEST(set_window, keeps_the_low_16_bits_of_coordinates_beyond_the_word_range) {
    RecordingDriver fake(640, 480);
    set_window(0, 0, 639, 479);
    // The window gives scale 1, so the values pass unscaled: 70000.5 truncates to 70000, which
    // wraps to 4464, and -40000 wraps to 25536.
    EXPECT_EQ(world_to_screen_x(70000.5f), 70000 - 65536);
    EXPECT_EQ(world_to_screen_x(-40000.0f), -40000 + 65536);
    EXPECT_EQ(world_to_screen_x(32767.9f), 32767);
    EXPECT_EQ(world_to_screen_x(32768.0f), -32768);
}

// --- draw_polyline_world --------------------------------------------------

TEST(draw_polyline_world, counts_zero_one_and_four) {
    RecordingDriver fake(640, 480);
    set_window(0, 0, 639, 479);
    // With a count of zero the arrays must not be read, so null pointers are allowed.
    EXPECT_EQ(draw_polyline_world(0, nullptr, nullptr), 0);
    EXPECT_TRUE(fake.calls.empty());

    // The third point shows that truncation follows the sum: 479 - 300.5 = 178.5 gives row 178,
    // while truncating 300.5 first would give 179.
    const float xs[] = {10.7f, 100.2f, 100.9f, -0.5f}, ys[] = {20.2f, 20.0f, 300.5f, 479.0f};
    EXPECT_EQ(draw_polyline_world(1, xs, ys), 1);
    EXPECT_EQ(draw_polyline_world(4, xs, ys), 4);
    // The recorder holds the calls of both polylines: one pixel for the single point, then three
    // lines for four points, each starting where the one before ended.
    const std::vector<fake::SlotCall> want = {pixel_call(10, 458), line_call(10, 458, 100, 459),
                                              line_call(100, 459, 100, 178),
                                              line_call(100, 178, 0, 0)};
    // A mismatch in length has to stop the test here, or the loop could index past the end of
    // fake.calls.
    ASSERT_EQ(fake.calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(fake.calls[i], want[i]) << fake::describe(fake.calls[i]);
    }
}

// --- ellipse_arc_points ---------------------------------------------------

constexpr double FOUR_DECIMALS = 0.00005;

TEST(ellipse_arc_points, a_quarter_circle_in_four_points) {
    float xs[4], ys[4];
    ASSERT_EQ(ellipse_arc_points(0, 0, 10, 10, 0, 90, xs, ys, 4), 4);
    // The step is 30 degrees, dt = 0.52359. The second point moves along the tangent, so x stays
    // 10 and y is 10 * dt. The rest fit p(k+1) = (2 - dt * dt) * p(k) - p(k-1): x is 1.72585 * 10
    // - 10 = 7.2585.
    const double want[4][2] = {{10.0, 0.0}, {10.0, 5.2359}, {7.2585, 9.0364}, {2.5272, 10.3596}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(xs[k], want[k][0], FOUR_DECIMALS) << "point " << k;
        EXPECT_NEAR(ys[k], want[k][1], FOUR_DECIMALS) << "point " << k;
    }
}

TEST(ellipse_arc_points, a_quarter_circle_in_91_points_drifts_to_the_defined_end) {
    float xs[91], ys[91];
    ASSERT_EQ(ellipse_arc_points(0, 0, 10, 10, 0, 90, xs, ys, 91), 91);
    // The exact end would be (0, 10). The expected values keep the error gathered over 90 steps of
    // one degree.
    EXPECT_NEAR(xs[90], 0.0880, FOUR_DECIMALS);
    EXPECT_NEAR(ys[90], 10.0008, FOUR_DECIMALS);
    // The first-order start puts the points on a slightly eccentric orbit: they
    // stay within 1 % of the circle.
    for (int k = 0; k < 91; ++k)
        EXPECT_NEAR(std::hypot(xs[k], ys[k]), 10.0, 0.1) << k;
}

TEST(ellipse_arc_points, a_zero_radius_gives_the_two_ends_of_the_other_axis) {
    float xs[3] = {-1, -1, -1}, ys[3] = {-1, -1, -1};
    // The angles 10 and 200 play no part here: the ends are the centre's y minus and plus 3. The
    // third slot must keep its -1 although the buffer has room.
    EXPECT_EQ(ellipse_arc_points(5, 5, 0, 3, 10, 200, xs, ys, 3), 2);
    EXPECT_EQ(xs[0], 5.0f);
    EXPECT_EQ(ys[0], 2.0f);
    EXPECT_EQ(xs[1], 5.0f);
    EXPECT_EQ(ys[1], 8.0f);
    EXPECT_EQ(xs[2], -1.0f);
    EXPECT_EQ(ys[2], -1.0f);
}

TEST(ellipse_arc_points, equal_angles_or_fewer_than_two_points_write_nothing) {
    // The -1 marks reveal a stray write, which the return value of 0 alone would not.
    float xs[4] = {-1, -1, -1, -1}, ys[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ellipse_arc_points(0, 0, 10, 10, 30, 30, xs, ys, 4), 0);
    EXPECT_EQ(ellipse_arc_points(0, 0, 10, 10, 0, 90, xs, ys, 1), 0);
    EXPECT_EQ(ellipse_arc_points(0, 0, 10, 10, 0, 90, xs, ys, 0), 0);
    EXPECT_EQ(ellipse_arc_points(0, 0, 0, 0, 0, 0, xs, ys, 4), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(xs[k], -1.0f);
        EXPECT_EQ(ys[k], -1.0f);
    }
}

TEST(ellipse_arc_points, runs_backward_when_end_is_below_start) {
    float fx[4], fy[4], bx[4], by[4];
    ASSERT_EQ(ellipse_arc_points(0, 0, 10, 10, 0, 90, fx, fy, 4), 4);
    ASSERT_EQ(ellipse_arc_points(0, 0, 10, 10, 0, -90, bx, by, 4), 4);
    // The mirror image in the x axis: same x, negated y.
    for (int k = 0; k < 4; ++k) {
        // Exact equality is intended: reversing the step flips the sign of the y terms and leaves
        // those of x alone.
        EXPECT_EQ(bx[k], fx[k]) << k;
        EXPECT_EQ(by[k], -fy[k]) << k;
    }
}

TEST(ellipse_arc_points, follows_the_centre_and_the_two_semi_axes) {
    float xs[2], ys[2];
    ASSERT_EQ(ellipse_arc_points(100, 50, 20, 5, 90, 180, xs, ys, 2), 2);
    // Start: (cx + 20 cos 90, cy + 5 sin 90); one first-order step of 90 degrees.
    EXPECT_NEAR(xs[0], 100.0, 0.001);
    EXPECT_NEAR(ys[0], 55.0, 0.0001);
    // The step uses the library's own constant, so the expected x follows it: 100 - 20 * 1.57077
    // is about 68.58, far outside the ellipse, because a single tangent step covers the whole 90
    // degrees.
    const double dt = 90 * double{GraphState.deg_to_rad};
    EXPECT_NEAR(xs[1], 100.0 - (20.0 / 5.0) * dt * 5.0, 0.001);
    EXPECT_NEAR(ys[1], 55.0, 0.001);
}

}  // namespace
