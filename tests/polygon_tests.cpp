// Polygon fill: the spans the sweep hands to fill_rect (one call per span,
// lines from the bottom up, pattern_row per swept line), the even-odd rule,
// the treatment of vertices and horizontal edges, the world entry point, and
// the refusal of polygons the edge table cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/core/internal.h"
#include "tests/mode_figures.h"
#include "tests/recording_driver.h"

namespace {

using fake::RecordingDriver;
using fake::SlotCall;

struct Polygon {
    std::vector<int16_t> xs, ys;
    uint16_t count() const { return static_cast<uint16_t>(xs.size()); }
    void add(int x, int y) {
        xs.push_back(static_cast<int16_t>(x));
        ys.push_back(static_cast<int16_t>(y));
    }
    // The same outline starting at vertex `first`, optionally the other way round.
    Polygon rotated(size_t first, bool reversed) const {
        Polygon p;
        const size_t n = xs.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t i = reversed ? (first + n - k) % n : (first + k) % n;
            p.add(xs[i], ys[i]);
        }
        return p;
    }
};

void fill(const Polygon& p) {
    fill_polygon(p.count(), p.xs.data(), p.ys.data());
}

int count_filled(const RecordingDriver& fake) {
    return static_cast<int>(std::count(fake.pixels().begin(), fake.pixels().end(), 9));
}

// Every pixel of the rectangle x0..x1, y0..y1 filled, and nothing else.
void expect_only_rect(const RecordingDriver& fake, int x0, int y0, int x1, int y1) {
    for (int y = 0; y < fake.height(); ++y) {
        for (int x = 0; x < fake.width(); ++x) {
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            if ((fake.pixel(x, y) == 9) != inside) {
                ADD_FAILURE() << "pixel " << x << ", " << y << (inside ? " not filled" : " filled");
                return;
            }
        }
    }
}

TEST(fill_polygon, fills_a_triangle_from_its_bottom_line_up_with_one_span_per_line) {
    RecordingDriver fake(64, 64);
    Polygon p;
    p.add(10, 10);
    p.add(30, 50);
    p.add(0, 50);
    fill(p);
    const auto spans = fake.calls_of(SlotCall::Kind::fill_rect);
    ASSERT_EQ(spans.size(), 41u);  // lines 50 up to 10
    for (size_t i = 0; i < spans.size(); ++i) {
        const SlotCall& s = spans[i];
        const int y = 50 - static_cast<int>(i);
        ASSERT_EQ(s.b, y);
        ASSERT_EQ(s.d, y);
        EXPECT_EQ(s.pattern_row, i % 8);
        // The true crossings of the two slanted edges on this line.
        const double left = 10 - (y - 10) / 4.0, right = 10 + (y - 10) / 2.0;
        EXPECT_LE(std::abs(s.a - left), 1.0) << "line " << y;
        EXPECT_LE(std::abs(s.c - right), 1.0) << "line " << y;
    }
    EXPECT_EQ(spans.front().a, 0);  // the bottom line, horizontal edge included
    EXPECT_EQ(spans.front().c, 30);
    EXPECT_EQ(spans.back().a, 10);  // the apex: a single pixel
    EXPECT_EQ(spans.back().c, 10);
    EXPECT_EQ(GraphState.pattern_row, 41 % 8);
}

TEST(fill_polygon, a_square_fills_the_same_pixels_clockwise_and_counter_clockwise) {
    Polygon square;
    square.add(10, 10);
    square.add(40, 10);
    square.add(40, 30);
    square.add(10, 30);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "counter-clockwise" : "clockwise");
        RecordingDriver fake(64, 64);
        fill(square.rotated(0, reversed));
        expect_only_rect(fake, 10, 10, 40, 30);
        EXPECT_EQ(fake.calls.size(), 21u);
    }
}

TEST(fill_polygon, a_vertex_passed_monotonically_is_crossed_once) {
    RecordingDriver fake(64, 64);
    Polygon diamond;  // (0,0), (10,10), (0,20), (-10,10) moved right by 20
    diamond.add(20, 0);
    diamond.add(30, 10);
    diamond.add(20, 20);
    diamond.add(10, 10);
    fill(diamond);
    const auto spans = fake.calls_of(SlotCall::Kind::fill_rect);
    ASSERT_EQ(spans.size(), 21u);  // one span on every line: two crossings each
    for (const SlotCall& s : spans) {
        if (s.b != 10) continue;
        EXPECT_EQ(std::min(s.a, s.c), 10);
        EXPECT_EQ(std::max(s.a, s.c), 30);
    }
    EXPECT_EQ(spans.front().b, 20);
    EXPECT_EQ(spans.back().b, 0);
}

// A vertex at the end of a horizontal run through which the outline passes
// monotonically is counted once whichever vertex the list starts at, also
// when the run closes the list (its last vertex joins vertex 0): every
// rotation of the list fills the same pixels. (Which end of such a run gives
// the crossing follows the direction of travel, so the run's own pixels are
// filled in one orientation only.)
TEST(fill_polygon, a_staircase_fills_the_same_from_every_starting_vertex) {
    Polygon stairs;
    stairs.add(0, 0);
    stairs.add(10, 0);
    stairs.add(10, 10);
    stairs.add(20, 10);
    stairs.add(20, 20);
    stairs.add(0, 20);
    for (bool reversed : {false, true}) {
        // Lines 0..9 reach x 10, lines 11..20 x 20; line 10 holds the run.
        const int run_line_right = reversed ? 10 : 20;
        for (size_t first = 0; first < stairs.xs.size(); ++first) {
            SCOPED_TRACE(testing::Message() << "start " << first << (reversed ? " reversed" : ""));
            RecordingDriver fake(32, 32);
            fill(stairs.rotated(first, reversed));
            EXPECT_EQ(fake.calls.size(), 21u);  // one span per line
            for (int y = 0; y < 32; ++y) {
                const int right = y < 10 ? 10 : y == 10 ? run_line_right : y <= 20 ? 20 : -1;
                for (int x = 0; x < 32; ++x) {
                    ASSERT_EQ(fake.pixel(x, y) == 9, x <= right) << "pixel " << x << ", " << y;
                }
            }
        }
    }
}

TEST(fill_polygon, a_five_point_star_leaves_its_central_pentagon_empty) {
    RecordingDriver fake(128, 128);
    Polygon star;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 5; ++k) {
        const double a = (-90 + 144 * k) * pi / 180;
        star.add(static_cast<int>(std::lround(64 + 50 * std::cos(a))),
                 static_cast<int>(std::lround(64 + 50 * std::sin(a))));
    }
    fill(star);
    // The inner pentagon's inscribed circle has radius 50 x 0.309 = 15.4.
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (std::hypot(x - 64, y - 64) < 13) {
                ASSERT_EQ(fake.pixel(x, y), 0) << "pentagon pixel " << x << ", " << y;
            }
        }
    }
    for (int k = 0; k < 5; ++k) {  // each arm, two thirds out to its tip
        const double a = (-90 + 72 * k) * pi / 180;
        const int x = static_cast<int>(std::lround(64 + 33 * std::cos(a)));
        const int y = static_cast<int>(std::lround(64 + 33 * std::sin(a)));
        EXPECT_EQ(fake.pixel(x, y), 9) << "arm " << k;
    }
}

TEST(fill_polygon, advances_pattern_row_once_per_swept_line) {
    RecordingDriver fake(64, 64);
    Polygon p;
    p.add(5, 10);
    p.add(20, 10);
    p.add(20, 20);
    p.add(5, 20);
    fill(p);  // lines 20 up to 10: eleven
    EXPECT_EQ(GraphState.pattern_row, 3);
    const auto spans = fake.calls_of(SlotCall::Kind::fill_rect);
    ASSERT_EQ(spans.size(), 11u);
    for (size_t i = 0; i < spans.size(); ++i)
        EXPECT_EQ(spans[i].pattern_row, i % 8);

    fake.forget_calls();
    fill(p);  // the next polygon continues the pattern
    EXPECT_EQ(fake.calls.front().pattern_row, 3);
    EXPECT_EQ(GraphState.pattern_row, 6);
}

TEST(fill_polygon, a_self_crossing_bowtie_fills_both_lobes_even_odd) {
    RecordingDriver fake(64, 64);
    Polygon bowtie;  // a left and a right triangle meeting at (20, 20)
    bowtie.add(10, 10);
    bowtie.add(30, 30);
    bowtie.add(30, 10);
    bowtie.add(10, 30);
    fill(bowtie);
    EXPECT_EQ(GraphState.pattern_row, 21 % 8);
    EXPECT_EQ(fake.pixel(20, 20), 9);
    EXPECT_EQ(fake.pixel(15, 20), 9);
    EXPECT_EQ(fake.pixel(25, 20), 9);
    EXPECT_EQ(fake.pixel(20, 12), 0);  // between the lobes
    EXPECT_EQ(fake.pixel(20, 28), 0);
}

// The crossings of a line are paired in x order, so its spans come left to
// right, each starting where the one before ended or after it. Edges that
// end part way down the polygon (many, in random outlines of many vertices)
// must not keep the others from their order.
TEST(fill_polygon, the_spans_of_a_line_come_in_x_order_and_do_not_overlap) {
    RecordingDriver fake(640, 480);
    std::mt19937 rng(11);
    for (int polygon = 0; polygon < 300; ++polygon) {
        Polygon p;
        const int vertices = 3 + static_cast<int>(rng() % 30);
        for (int i = 0; i < vertices; ++i)
            p.add(static_cast<int>(rng() % 640), static_cast<int>(rng() % 480));
        fake.calls.clear();
        fill(p);
        for (size_t i = 0; i < fake.calls.size(); ++i) {
            const SlotCall& span = fake.calls[i];
            ASSERT_EQ(span.kind, SlotCall::Kind::fill_rect);
            ASSERT_EQ(span.b, span.d);
            ASSERT_LE(span.a, span.c) << "polygon " << polygon << ", line " << span.b;
            if (i == 0 || fake.calls[i - 1].b != span.b) continue;
            ASSERT_GE(span.a, fake.calls[i - 1].c)
                << "polygon " << polygon << ", line " << span.b << ": a span from " << span.a
                << " after one to " << fake.calls[i - 1].c;
        }
    }
}

TEST(fill_polygon_world, whole_world_vertices_fill_as_their_screen_pixels) {
    const float wx[] = {100, 300, 350, 200, 50, 20};
    const float wy[] = {50, 80, 200, 400, 300, 120};
    std::vector<SlotCall> world_calls, screen_calls;
    {
        RecordingDriver fake(640, 480);
        set_window(0, 0, 639, 479);
        fill_polygon_world(6, wx, wy);
        world_calls = fake.calls;
    }
    {
        RecordingDriver fake(640, 480);
        int16_t xs[6], ys[6];
        for (int i = 0; i < 6; ++i) {
            xs[i] = static_cast<int16_t>(wx[i]);
            ys[i] = static_cast<int16_t>(479 - wy[i]);
        }
        fill_polygon(6, xs, ys);
        screen_calls = fake.calls;
    }
    ASSERT_FALSE(screen_calls.empty());
    EXPECT_EQ(world_calls, screen_calls);
}

TEST(fill_polygon, is_clipped_by_fill_rect_in_planar_and_packed_modes) {
    const pc::Frame f = figure::same_in_planar_and_packed("polygon-clipped", [] {
        const int16_t xs[] = {-50, 50, 50, -50}, ys[] = {-50, -50, 50, 50};
        fill_polygon(4, xs, ys);
        const int16_t far_x[] = {700, 800, 750}, far_y[] = {10, 10, 100};
        fill_polygon(3, far_x, far_y);  // wholly right of the screen
    });
    EXPECT_EQ(figure::count_colour(f, figure::BLACK), 640 * 480 - 51 * 51);
    EXPECT_NE(figure::at(f, 0, 0), figure::BLACK);
    EXPECT_NE(figure::at(f, 50, 50), figure::BLACK);
    EXPECT_EQ(figure::at(f, 51, 50), figure::BLACK);
}

TEST(fill_polygon, a_star_and_a_pattern_look_the_same_in_planar_and_packed_modes) {
    figure::same_in_planar_and_packed("polygon-star", [] {
        const uint8_t checks[8] = {0xAA, 0x55, 0xAA, 0x55, 0xCC, 0x33, 0xF0, 0x0F};
        set_fill(15, 0, 3, checks);
        const int16_t xs[] = {320, 420, 150, 490, 220}, ys[] = {40, 400, 160, 160, 400};
        fill_polygon(5, xs, ys);
    });
}

// The table edge count is exactly what a zigzag of n vertices plus one below
// builds: every edge non-horizontal.
Polygon zigzag(int edges) {
    Polygon p;
    for (int i = 0; i < edges - 1; ++i)
        p.add(i, i % 2 ? 5 : 0);
    p.add(200, 100);
    return p;
}

TEST(fill_polygon, holds_400_edges_and_refuses_more_without_drawing) {
    {
        RecordingDriver fake(512, 128);
        fill(zigzag(MAX_POLYGON_EDGES));
        EXPECT_EQ(GraphState.pattern_row, 101 % 8);  // lines 100 up to 0
        EXPECT_EQ(fake.pixel(200, 100), 9);
        EXPECT_EQ(fake.pixel(200, 50), 9);
    }
    for (int edges : {MAX_POLYGON_EDGES + 1, 1000}) {
        RecordingDriver fake(512, 128);
        GraphState.pattern_row = 5;
        fill(zigzag(edges));
        EXPECT_TRUE(fake.calls.empty()) << edges << " edges";
        EXPECT_EQ(GraphState.pattern_row, 5);
    }
}

TEST(fill_polygon, a_polygon_without_edges_draws_nothing) {
    RecordingDriver fake(64, 64);
    GraphState.pattern_row = 2;
    fill_polygon(0, nullptr, nullptr);
    fill_polygon_world(0, nullptr, nullptr);
    const int16_t xs[] = {5, 30, 60}, ys[] = {7, 7, 7};
    fill_polygon(1, xs, ys);
    fill_polygon(3, xs, ys);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(GraphState.pattern_row, 2);
}

TEST(fill_polygon, a_polygon_reaching_the_lowest_word_line_ends) {
    RecordingDriver fake(64, 64);
    Polygon p;
    p.add(0, -32750);
    p.add(10, -32768);
    p.add(20, -32750);
    fill(p);  // lines -32750 up to -32768
    EXPECT_EQ(fake.calls_of(SlotCall::Kind::fill_rect).size(), 19u);
    EXPECT_EQ(GraphState.pattern_row, 19 % 8);
    EXPECT_EQ(count_filled(fake), 0);  // all above the screen
}

}  // namespace
