// Rectangles, polylines and ellipses: the exact slot calls they make (order,
// end points, the ellipse's steps and mirror images, ellipse_style), and the
// pictures they give through the planar and the packed driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "graphics/core/internal.h"
#include "tests/mode_figures.h"
#include "tests/recording_driver.h"

namespace {

using fake::line_call;
using fake::pixel_call;
using fake::RecordingDriver;
using fake::SlotCall;

// An offset from the ellipse centre in the lower-right quadrant, with neither part negative. The
// other three quadrants come from mirroring it, so a traced outline is listed as one quarter only.
struct Step {
    int16_t x, y;
};

// The put_pixel calls of one traced step, in the mirror order of the outline:
// right-below, left-below, right-above, left-above; images on an axis once.
std::vector<SlotCall> step_images(int16_t cx, int16_t cy, Step s) {
    // With centre (30, 20) and step (1, 2) the four values are px 31, mx 29, py 22 and my 18,
    // which gives (31, 22), (29, 22), (31, 18), (29, 18). On an axis two of the values coincide,
    // and listing both would expect the same pixel twice.
    const auto px = static_cast<int16_t>(cx + s.x), mx = static_cast<int16_t>(cx - s.x);
    const auto py = static_cast<int16_t>(cy + s.y), my = static_cast<int16_t>(cy - s.y);
    if (s.x == 0) {
        if (s.y == 0) return {pixel_call(cx, py)};
        return {pixel_call(cx, py), pixel_call(cx, my)};
    }
    if (s.y == 0) return {pixel_call(px, py), pixel_call(mx, py)};
    return {pixel_call(px, py), pixel_call(mx, py), pixel_call(px, my), pixel_call(mx, my)};
}

// Joins the images of the steps without reordering or merging them, so the result can be compared
// call by call with what the driver recorded.
std::vector<SlotCall> images(int16_t cx, int16_t cy, const std::vector<Step>& steps) {
    std::vector<SlotCall> out;
    for (const Step& s : steps) {
        for (const SlotCall& c : step_images(cx, cy, s))
            out.push_back(c);
    }
    return out;
}

void expect_calls(const std::vector<SlotCall>& got, const std::vector<SlotCall>& want) {
    // A fatal assertion leaves only this helper, so the calling test carries on after a size
    // mismatch. Stopping here keeps the loop from indexing past the end of the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << "call " << i << ": got " << fake::describe(got[i])
                                   << ", want " << fake::describe(want[i]);
    }
}

// Splits an ellipse's put_pixel calls back into steps: the images of one
// step share the offset (|x - cx|, |y - cy|), and consecutive steps differ.
std::vector<std::vector<SlotCall>> group_steps(const std::vector<SlotCall>& calls, int cx, int cy) {
    std::vector<std::vector<SlotCall>> steps;
    // Absolute offsets are never negative, so this start value matches no call and the first one
    // opens a group.
    std::pair<int, int> last{-1, -1};
    for (const SlotCall& c : calls) {
        const std::pair<int, int> offset{std::abs(c.a - cx), std::abs(c.b - cy)};
        // Comparing with the previous call alone is enough, because the images of a step are
        // plotted one after another. The emptiness test also guards the back() below.
        if (steps.empty() || offset != last) steps.emplace_back();
        steps.back().push_back(c);
        last = offset;
    }
    return steps;
}

// --- draw_rectangle ------------------------------------------------------

TEST(draw_rectangle, draws_left_top_right_bottom_whatever_the_corner_order) {
    // The end points are part of the expectation: left and top both start at the top left corner
    // (5, 8), right and bottom both start at the bottom right corner (10, 20).
    const std::vector<SlotCall> want = {line_call(5, 8, 5, 20), line_call(5, 8, 10, 8),
                                        line_call(10, 20, 10, 8), line_call(10, 20, 5, 20)};
    const int16_t corners[][4] = {{10, 20, 5, 8}, {5, 8, 10, 20}, {5, 20, 10, 8}, {10, 8, 5, 20}};
    for (const auto& c : corners) {
        RecordingDriver fake(64, 64);
        draw_rectangle(c[0], c[1], c[2], c[3]);
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3]);
        expect_calls(fake.calls, want);
    }
}

TEST(draw_rectangle, under_xor_inverts_the_outline_but_not_the_twice_plotted_corners) {
    const pc::Frame f = figure::same_in_planar_and_packed("rectangle-xor", [] {
        GraphState.write_op = WRITE_XOR;
        GraphState.driver.begin_draw();
        draw_rectangle(300, 200, 100, 50);
    });
    // Two sides meet in each corner and both plot it, so the second XOR undoes the first and the
    // corner is black again.
    for (auto [x, y] : {std::pair{100, 50}, {300, 50}, {100, 200}, {300, 200}}) {
        EXPECT_EQ(figure::at(f, x, y), figure::BLACK) << "corner " << x << ", " << y;
    }
    for (auto [x, y] :
         {std::pair{101, 50}, {299, 50}, {100, 51}, {100, 199}, {200, 200}, {300, 120}}) {
        EXPECT_EQ(figure::at(f, x, y), figure::WHITE) << "edge " << x << ", " << y;
    }
    EXPECT_EQ(figure::at(f, 200, 120), figure::BLACK);
    // 201 + 201 + 151 + 151 outline pixels, four of them corners.
    EXPECT_EQ(figure::count_colour(f, figure::WHITE), 2 * 201 + 2 * 151 - 4 - 4);
}

// Left and right side fall on the same column, so each of its pixels is inverted twice and returns
// to black. Top and bottom shrink to a single pixel at (50, 10) and (50, 30), a third inversion
// there, which is why just those two stay white.
TEST(draw_rectangle, one_column_wide_keeps_its_column_and_inverts_its_ends) {
    const pc::Frame f = figure::same_in_planar_and_packed("rectangle-column", [] {
        GraphState.write_op = WRITE_XOR;
        GraphState.driver.begin_draw();
        draw_rectangle(50, 10, 50, 30);
    });
    EXPECT_EQ(figure::at(f, 50, 10), figure::WHITE);
    EXPECT_EQ(figure::at(f, 50, 30), figure::WHITE);
    EXPECT_EQ(figure::count_colour(f, figure::WHITE), 2);
}

// --- draw_polyline -------------------------------------------------------

TEST(draw_polyline, count_zero_draws_nothing_and_returns_zero) {
    RecordingDriver fake(64, 64);
    // The arrays are null here, so a count of zero has to be handled before either of them is
    // read.
    EXPECT_EQ(draw_polyline(0, nullptr, nullptr), 0);
    EXPECT_TRUE(fake.calls.empty());
}

TEST(draw_polyline, count_one_plots_its_point_and_returns_one) {
    RecordingDriver fake(64, 64);
    const int16_t xs[] = {7}, ys[] = {9};
    EXPECT_EQ(draw_polyline(1, xs, ys), 1);
    // A single point has to arrive as a put_pixel call, not as a line of length zero; the recorded
    // call kinds tell the two apart.
    expect_calls(fake.calls, {pixel_call(7, 9)});
}

TEST(draw_polyline, count_three_draws_two_open_segments_and_returns_three) {
    RecordingDriver fake(64, 64);
    const int16_t xs[] = {1, 40, 20}, ys[] = {2, 3, 50};
    EXPECT_EQ(draw_polyline(3, xs, ys), 3);
    // Three points give two lines: the end of the first is the start of the second, and nothing
    // joins (20, 50) back to (1, 2).
    expect_calls(fake.calls, {line_call(1, 2, 40, 3), line_call(40, 3, 20, 50)});
}

TEST(draw_polyline, a_single_point_is_clipped_like_any_pixel) {
    figure::ModeScreen screen(figure::PLANAR_MODE);
    // The arguments run bottom, right, top, left, so the rectangle covers 10 to 100 both ways and
    // the point (5, 50) lies left of it. The return value is still 1, since it counts the points
    // passed in and not the pixels that appear.
    set_clip(100, 100, 10, 10);
    const int16_t xs[] = {5}, ys[] = {50};
    EXPECT_EQ(draw_polyline(1, xs, ys), 1);
    EXPECT_EQ(figure::count_colour(screen.frame(), figure::WHITE), 0);
}

TEST(draw_polyline, under_xor_an_interior_point_is_plotted_twice_and_keeps_its_colour) {
    const pc::Frame f = figure::same_in_planar_and_packed("polyline-xor", [] {
        GraphState.write_op = WRITE_XOR;
        GraphState.driver.begin_draw();
        const int16_t xs[] = {10, 100, 100}, ys[] = {10, 10, 100};
        draw_polyline(3, xs, ys);
    });
    EXPECT_EQ(figure::at(f, 100, 10), figure::BLACK);
    EXPECT_EQ(figure::at(f, 10, 10), figure::WHITE);
    EXPECT_EQ(figure::at(f, 100, 100), figure::WHITE);
    // Each segment covers 91 pixels, 10 to 100 with both ends. The shared point (100, 10) is in
    // both counts yet ends up black, so it is taken off twice, leaving 180.
    EXPECT_EQ(figure::count_colour(f, figure::WHITE), 91 + 91 - 2);
}

// --- draw_ellipse --------------------------------------------------------

struct EllipseCase {
    int16_t rx, ry;
    std::vector<Step> steps;
    size_t pixels;
};

TEST(draw_ellipse, takes_the_midpoint_steps_and_plots_their_mirror_images_in_order) {
    const std::vector<EllipseCase> cases = {
        {3, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 0}}, 12},
        {5, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {5, 1}, {5, 0}}, 28},
        {1, 1, {{0, 1}, {1, 0}}, 4},
        {9, 0, {{0, 0}}, 1},                            // ry = 0: the centre only
        {0, 0, {{0, 0}}, 1},                            // the centre
        {0, 3, {{0, 3}, {0, 2}, {0, 1}, {0, 0}}, 7},    // rx = 0: the vertical run
        {-3, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 0}}, 12},  // negative rx: as |rx|
        {4, -2, {}, 0},                                 // negative ry: nothing
        {0, -1, {}, 0},
    };
    for (const EllipseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rx " << c.rx << ", ry " << c.ry);
        RecordingDriver fake(64, 64);
        draw_ellipse(30, 20, c.rx, c.ry);
        EXPECT_EQ(fake.calls.size(), c.pixels);
        expect_calls(fake.calls, images(30, 20, c.steps));
    }
}

// Covers every radius pair from 0 to 40, including the flat and single-point shapes where mirror
// images coincide. The XOR test below relies on this rule, because a pixel plotted twice would
// cancel itself out.
TEST(draw_ellipse, plots_no_pixel_twice) {
    RecordingDriver fake(200, 200);
    for (int16_t rx = 0; rx <= 40; ++rx) {
        for (int16_t ry = 0; ry <= 40; ++ry) {
            fake.forget_calls();
            draw_ellipse(100, 100, rx, ry);
            std::set<std::pair<int, int>> seen;
            for (const SlotCall& c : fake.calls) {
                EXPECT_TRUE(seen.insert({c.a, c.b}).second)
                    << "rx " << rx << ", ry " << ry << ": (" << c.a << ", " << c.b << ") twice";
            }
        }
    }
}

TEST(draw_ellipse, style_f0h_draws_four_steps_then_skips_four) {
    RecordingDriver fake(200, 200);
    draw_ellipse(100, 100, 40, 25);
    const auto steps = group_steps(fake.calls, 100, 100);
    // More than 16 steps means the 8-step dash pattern runs through at least twice, so the repeat
    // is tested and not just its first pass.
    ASSERT_GT(steps.size(), 16u);

    std::vector<SlotCall> want;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The solid outline drawn first serves as the reference: steps 0 to 3 of each group of
        // eight are kept and 4 to 7 dropped. The style may therefore hide steps but must not
        // change the path traced.
        if (i % 8 < 4) want.insert(want.end(), steps[i].begin(), steps[i].end());
    }
    fake.forget_calls();
    GraphState.ellipse_style = 0xF0;
    draw_ellipse(100, 100, 40, 25);
    expect_calls(fake.calls, want);
    EXPECT_EQ(GraphState.ellipse_style, 0xF0);  // only the working copy rotates
}

TEST(draw_ellipse, rotates_style_bits_once_per_step) {
    RecordingDriver fake(64, 64);
    GraphState.ellipse_style = 0xF0;
    draw_ellipse(30, 30, 3, 2);  // four steps
    // Four rotations by one bit turn 0xF0 into 0x0F. The four steps met the four set bits, so all
    // 12 pixels were plotted.
    EXPECT_EQ(GraphState.style_bits, 0x0F);
    EXPECT_EQ(fake.calls.size(), 12u);

    fake.forget_calls();
    // 0x40 is 01000000 in binary. The top bit is used first, so step one is skipped, step two at
    // offset (1, 2) is drawn, and the two after it are skipped.
    GraphState.ellipse_style = 0x40;  // only the second step
    draw_ellipse(30, 30, 3, 2);
    expect_calls(fake.calls, images(30, 30, {{1, 2}}));
}

// Radii far beyond the range where 32-bit decision values suffice still give
// a connected quarter outline on the ellipse.
TEST(draw_ellipse, radii_beyond_the_32_bit_range_still_trace_the_ellipse) {
    const std::pair<int16_t, int16_t> radii[] = {
        {813, 813}, {20000, 20000}, {30000, 9000}, {32767, 32767}, {1200, 30000}};
    for (auto [rx, ry] : radii) {
        SCOPED_TRACE(testing::Message() << "rx " << rx << ", ry " << ry);
        RecordingDriver fake(8, 8);
        GraphState.clip_enabled = 0;
        // With the centre at (0, 0) the recorded coordinates are the offsets themselves, and even
        // radius 32767 and its mirror image -32767 fit in 16 bits. Any other centre would push one
        // side out of range.
        draw_ellipse(0, 0, rx, ry);
        // The first image of each step is (x, y) in the lower-right quadrant.
        std::vector<Step> steps;
        for (const auto& images : group_steps(fake.calls, 0, 0)) {
            steps.push_back({images[0].a, images[0].b});
        }
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front().x, 0);
        EXPECT_EQ(steps.front().y, ry);
        EXPECT_EQ(steps.back().y, 0);
        // The trace must end on the horizontal axis, but its last x may be one pixel off the
        // radius.
        EXPECT_NEAR(steps.back().x, rx, 1);
        double worst = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            if (i > 0) {
                const int dx = steps[i].x - steps[i - 1].x, dy = steps[i - 1].y - steps[i].y;
                // Going round the quarter, x may only grow and y only shrink, by at most one each,
                // and at least one of them must move. This rules out gaps, backward moves and
                // repeated points.
                ASSERT_TRUE(dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1 && dx + dy > 0)
                    << "step " << i << " jumps";
            }
            const double u = steps[i].x / double(rx), v = steps[i].y / double(ry);
            // Dividing by the radii maps the ellipse to the unit circle, so the distance from 1 is
            // the relative error. The limit below is about one pixel on the shorter radius, for
            // example 1/9000 for radii 30000 and 9000.
            worst = std::max(worst, std::abs(std::sqrt(u * u + v * v) - 1));
        }
        EXPECT_LT(worst, 1.0 / std::min(rx, ry));
    }
}

TEST(draw_ellipse, gives_the_same_outline_in_planar_and_packed_modes) {
    RecordingDriver fake(640, 480);
    draw_ellipse(320, 240, 150, 90);
    draw_ellipse(10, 100, 60, 40);  // partly left of the screen: clipped per pixel
    // The second ellipse spans x from -50 to 70 and leaves the screen only on the left, so testing
    // the sign of x is enough. The two outlines do not touch, so each remaining call stands for
    // one white pixel.
    int on_screen = 0;
    for (const SlotCall& c : fake.calls)
        on_screen += c.a >= 0;
    const std::vector<uint8_t> want = fake.pixels();

    const pc::Frame f = figure::same_in_planar_and_packed("ellipse", [] {
        draw_ellipse(320, 240, 150, 90);
        draw_ellipse(10, 100, 60, 40);
    });
    EXPECT_EQ(figure::count_colour(f, figure::WHITE), on_screen);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if ((want[y * 640 + x] == 15) != (figure::at(f, x, y) == figure::WHITE)) {
                ADD_FAILURE() << "pixel " << x << ", " << y;
                // Stops at the first difference, as a shifted outline would otherwise report a
                // failure for a great many pixels.
                return;
            }
        }
    }
}

TEST(draw_ellipse, under_xor_inverts_the_whole_outline) {
    const pc::Frame f = figure::same_in_planar_and_packed("ellipse-xor", [] {
        GraphState.write_op = WRITE_XOR;
        GraphState.driver.begin_draw();
        draw_ellipse(320, 240, 5, 5);
    });
    // 28 is the pixel total of the radius 5 circle in the step table above, so no pixel of it was
    // inverted back.
    EXPECT_EQ(figure::count_colour(f, figure::WHITE), 28);
}

TEST(draw_ellipse, style_f0h_gives_the_same_dashes_in_planar_and_packed_modes) {
    RecordingDriver fake(640, 480);
    GraphState.ellipse_style = 0xF0;
    draw_ellipse(320, 240, 200, 120);
    // The call count can stand for the pixel count because the whole ellipse is on screen, x 120
    // to 520 and y 120 to 360, and no pixel is plotted twice.
    const size_t want = fake.calls.size();

    const pc::Frame f = figure::same_in_planar_and_packed("ellipse-dashed", [] {
        GraphState.ellipse_style = 0xF0;
        draw_ellipse(320, 240, 200, 120);
    });
    EXPECT_EQ(static_cast<size_t>(figure::count_colour(f, figure::WHITE)), want);
}

}  // namespace
