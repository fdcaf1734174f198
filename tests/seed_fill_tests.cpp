// Seed fill by contour tracing: the filled pixels (compared with a plain
// 4-connected flood of the same picture), islands, ClipRect as border, the
// pattern rows of the spans, the screen reads it makes, and the fills it
// must abandon (outlines beyond the point list, traces that never close).
#include <gtest/gtest.h>

#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

#include "graphics/core/internal.h"
#include "tests/mode_figures.h"
#include "tests/recording_driver.h"

namespace {

using fake::RecordingDriver;
using fake::SlotCall;

constexpr uint8_t BORDER = 15;
constexpr uint8_t FILL = 9;  // RecordingDriver's fill_colour

// The region a flood fill would give: pixels 4-connected to the seed that do
// not have the border colour and lie strictly inside ClipRect.
std::vector<bool> flood_region(const RecordingDriver& fake, int sx, int sy) {
    std::vector<bool> in(fake.pixels().size(), false);
    auto open = [&](int x, int y) {
        return x > GraphState.clip_x0 && x < GraphState.clip_x1 && y > GraphState.clip_y0 &&
               y < GraphState.clip_y1 && fake.on_screen(x, y) && fake.pixel(x, y) != BORDER &&
               !in[static_cast<size_t>(y) * fake.width() + x];
    };
    std::queue<std::pair<int, int>> todo;
    if (open(sx, sy)) {
        in[static_cast<size_t>(sy) * fake.width() + sx] = true;
        todo.push({sx, sy});
    }
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop();
        for (auto [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
            if (open(nx, ny)) {
                in[static_cast<size_t>(ny) * fake.width() + nx] = true;
                todo.push({nx, ny});
            }
        }
    }
    return in;
}

// After a fill: the region has the fill colour, every other pixel is as it was.
void expect_filled_exactly(const RecordingDriver& fake, const std::vector<uint8_t>& before,
                           const std::vector<bool>& region) {
    int wrong = 0;
    for (int y = 0; y < fake.height(); ++y) {
        for (int x = 0; x < fake.width(); ++x) {
            const size_t i = static_cast<size_t>(y) * fake.width() + x;
            const uint8_t want = region[i] ? FILL : before[i];
            if (fake.pixel(x, y) != want && wrong++ < 10) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int{fake.pixel(x, y)}
                              << ", want " << int{want};
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Fills from (x, y) and expects exactly the flood region of the picture.
void expect_fill_like_flood(RecordingDriver& fake, int16_t x, int16_t y) {
    // A snapshot: the fill changes the pixels behind the reference.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::vector<uint8_t> before = fake.pixels();
    const std::vector<bool> region = flood_region(fake, x, y);
    seed_fill(x, y, BORDER);
    expect_filled_exactly(fake, before, region);
}

void outline(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    GraphState.colour = BORDER;
    draw_rectangle(x0, y0, x1, y1);
}

TEST(seed_fill, fills_the_inside_of_a_rectangle_outline_one_span_per_line) {
    RecordingDriver fake(64, 48);
    outline(5, 5, 40, 30);
    fake.forget_calls();
    expect_fill_like_flood(fake, 20, 15);
    const auto spans = fake.calls_of(SlotCall::Kind::fill_rect);
    ASSERT_EQ(spans.size(), 24u);  // lines 6..29, top down
    for (size_t i = 0; i < spans.size(); ++i) {
        const SlotCall want{SlotCall::Kind::fill_rect,   6,
                            static_cast<int16_t>(6 + i), 39,
                            static_cast<int16_t>(6 + i), static_cast<uint8_t>(i % 8)};
        EXPECT_EQ(spans[i], want) << fake::describe(spans[i]);
    }
    EXPECT_EQ(GraphState.pattern_row, 23 % 8);
}

// The screen is read along the outline and once per span, not per pixel.
TEST(seed_fill, reads_the_screen_only_along_the_outline_and_the_spans) {
    RecordingDriver fake(320, 320);
    outline(10, 10, 309, 309);
    fake.forget_calls();
    seed_fill(100, 100, BORDER);
    EXPECT_EQ(fake.calls_of(SlotCall::Kind::fill_rect).size(), 298u);
    EXPECT_EQ(fake.scans.size(), 1u + 298u);  // the start, then one per span
    EXPECT_LT(fake.get_pixel_reads, 4 * 4 * 300);
    EXPECT_EQ(fake.reads_not_strictly_inside, 0);
    EXPECT_EQ(fake.pixel(11, 11), FILL);
    EXPECT_EQ(fake.pixel(308, 308), FILL);
}

TEST(seed_fill, fills_exactly_the_4_connected_inside_of_circles_and_ellipses) {
    const std::pair<int16_t, int16_t> radii[] = {{20, 20}, {27, 11}, {6, 25}, {3, 3}, {40, 29}};
    for (auto [rx, ry] : radii) {
        SCOPED_TRACE(testing::Message() << "rx " << rx << ", ry " << ry);
        RecordingDriver fake(100, 80);
        GraphState.colour = BORDER;
        draw_ellipse(50, 40, rx, ry);
        expect_fill_like_flood(fake, 50, 40);
    }
}

TEST(seed_fill, fills_round_an_island_when_the_start_lies_on_the_outer_outline) {
    RecordingDriver fake(64, 48);
    outline(2, 2, 60, 40);
    outline(20, 10, 35, 25);
    const std::vector<uint8_t> before = fake.pixels();
    seed_fill(10, 5, BORDER);  // the first border pixel right of it: (60, 5)
    EXPECT_EQ(fake.scans.front().result, 60);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool between =
                x > 2 && x < 60 && y > 2 && y < 40 && !(x >= 20 && x <= 35 && y >= 10 && y <= 25);
            ASSERT_EQ(fake.pixel(x, y), between ? FILL : before[y * 64 + x])
                << "pixel " << x << ", " << y;
        }
    }
}

TEST(seed_fill, fills_the_island_when_the_start_lies_on_its_left_side) {
    RecordingDriver fake(64, 48);
    outline(2, 2, 60, 40);
    outline(20, 10, 35, 25);
    const std::vector<uint8_t> before = fake.pixels();
    seed_fill(10, 17, BORDER);  // the first border pixel right of it: (20, 17)
    EXPECT_EQ(fake.scans.front().result, 20);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool island_inside = x > 20 && x < 35 && y > 10 && y < 25;
            ASSERT_EQ(fake.pixel(x, y), island_inside ? FILL : before[y * 64 + x])
                << "pixel " << x << ", " << y;
        }
    }
}

TEST(seed_fill, several_islands_of_any_shape_split_the_spans_round_them) {
    RecordingDriver fake(120, 90);
    outline(1, 1, 118, 88);
    outline(10, 10, 30, 20);
    GraphState.colour = BORDER;
    draw_ellipse(70, 30, 15, 9);
    draw_ellipse(40, 60, 8, 20);
    const int16_t xs[] = {80, 110, 95, 80}, ys[] = {55, 60, 80, 55};
    draw_polyline(4, xs, ys);
    fake.set_pixel(60, 70, BORDER);  // a lone pixel
    expect_fill_like_flood(fake, 5, 5);
}

TEST(seed_fill, without_border_pixels_fills_strictly_inside_clip_rect) {
    RecordingDriver fake(64, 48);
    set_clip(40, 50, 10, 5);  // x 5..50, y 10..40
    seed_fill(20, 20, BORDER);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x > 5 && x < 50 && y > 10 && y < 40;
            ASSERT_EQ(fake.pixel(x, y), inside ? FILL : 0) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(fake.reads_not_strictly_inside, 0);
}

// The trace tests each neighbour against ClipRect only next to its edges and
// reads the neighbours straight elsewhere. ClipRects that cut through the
// outlines, lie on them or one pixel inside or outside them, and ClipRects
// only a few pixels across, give the flood region and never read a pixel on
// or outside an edge.
TEST(seed_fill, clip_rect_edges_through_and_near_the_outlines_bound_the_fill) {
    struct Case {
        int16_t x0, y0, x1, y1;  // ClipRect
        int16_t seed_x, seed_y;
    };
    const Case cases[] = {
        {20, 0, 63, 30, 30, 12},   // cuts the outline's top and right sides
        {20, 0, 63, 47, 30, 12},   // cuts its top and bottom sides
        {8, 6, 50, 40, 30, 12},    // on the outline
        {9, 7, 49, 39, 30, 12},    // one pixel inside it
        {7, 5, 51, 41, 30, 12},    // one pixel outside it
        {0, 24, 63, 47, 12, 30},   // through the island
        {0, 0, 34, 47, 12, 30},    // through the island, the other way
        {29, 11, 31, 13, 30, 12},  // one pixel strictly inside
        {29, 11, 32, 14, 30, 12},  // two by two
        {27, 9, 33, 15, 30, 12},   // five by five
        {27, 9, 28, 40, 27, 20},   // no pixel strictly inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "clip " << c.x0 << ", " << c.y0 << " - " << c.x1 << ", " << c.y1);
        RecordingDriver fake(64, 48);
        outline(8, 6, 50, 40);
        draw_ellipse(30, 26, 8, 6);  // an island
        set_clip(c.y1, c.x1, c.y0, c.x0);
        fake.forget_calls();
        expect_fill_like_flood(fake, c.seed_x, c.seed_y);
        EXPECT_EQ(fake.reads_not_strictly_inside, 0);
    }
}

TEST(seed_fill, a_seed_on_a_border_pixel_starts_the_trace_there) {
    RecordingDriver fake(64, 48);
    outline(5, 5, 40, 30);
    const std::vector<uint8_t> before = fake.pixels();
    fake.forget_calls();
    seed_fill(5, 15, BORDER);  // on the left side
    ASSERT_FALSE(fake.scans.empty());
    EXPECT_EQ(fake.scans.front(), (fake::ScanCall{5, 15, BORDER, 5}));
    // Traced from its outer side the outline still bounds the same spans.
    std::vector<bool> inside(before.size(), false);
    for (int y = 6; y < 30; ++y)
        for (int x = 6; x < 40; ++x)
            inside[y * 64 + x] = true;
    expect_filled_exactly(fake, before, inside);
}

TEST(seed_fill, a_lone_border_pixel_right_of_the_seed_fills_nothing) {
    RecordingDriver fake(64, 48);
    outline(5, 5, 40, 30);
    fake.set_pixel(25, 15, BORDER);
    fake.forget_calls();
    seed_fill(20, 15, BORDER);
    EXPECT_TRUE(fake.calls_of(SlotCall::Kind::fill_rect).empty());
}

TEST(seed_fill, gives_each_line_with_spans_the_next_pattern_row) {
    RecordingDriver fake(32, 32);
    outline(10, 10, 18, 14);  // region lines 11..13
    fake.set_pixel(14, 12, BORDER);
    fake.forget_calls();
    seed_fill(12, 11, BORDER);
    using K = SlotCall::Kind;
    const std::vector<SlotCall> want = {{K::fill_rect, 11, 11, 17, 11, 0},
                                        {K::fill_rect, 11, 12, 13, 12, 1},
                                        {K::fill_rect, 15, 12, 17, 12, 1},
                                        {K::fill_rect, 11, 13, 17, 13, 2}};
    EXPECT_EQ(fake.calls, want);
    EXPECT_EQ(GraphState.pattern_row, 2);
}

// A comb: an outline with teeth hanging from its top side. Each tooth adds
// two outline points on every line it spans.
void comb(int teeth, int tooth_length) {
    outline(0, 0, static_cast<int16_t>(4 * teeth + 4), static_cast<int16_t>(tooth_length + 8));
    for (int i = 1; i <= teeth; ++i) {
        GraphState.driver.draw_line(static_cast<int16_t>(4 * i), 1, static_cast<int16_t>(4 * i),
                                    static_cast<int16_t>(tooth_length));
    }
}

TEST(seed_fill, fills_a_comb_whose_outline_fits_the_point_list) {
    RecordingDriver fake(64, 128);
    comb(10, 100);  // about 10 x 2 x 100 + 2 x 108 = 2,216 points
    expect_fill_like_flood(fake, 2, 105);
}

TEST(seed_fill, abandons_a_fill_whose_outline_needs_more_than_3000_points) {
    RecordingDriver fake(420, 200);
    comb(100, 190);  // about 38,000 points
    const std::vector<uint8_t> before = fake.pixels();
    fake.forget_calls();
    GraphState.pattern_row = 6;
    seed_fill(2, 195, BORDER);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(fake.pixels(), before);
    EXPECT_EQ(GraphState.pattern_row, 6);
}

TEST(seed_fill, abandons_a_fill_whose_islands_overflow_the_point_list) {
    RecordingDriver fake(420, 200);
    outline(0, 0, 419, 199);
    // A big island comb inside: the outer outline fits, the island does not.
    for (int i = 0; i < 95; ++i) {
        GraphState.driver.draw_line(static_cast<int16_t>(10 + 4 * i), 10,
                                    static_cast<int16_t>(10 + 4 * i), 180);
    }
    GraphState.driver.draw_line(10, 180, 386, 180);
    const std::vector<uint8_t> before = fake.pixels();
    fake.forget_calls();
    seed_fill(5, 5, BORDER);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(fake.pixels(), before);
}

// A seed on ClipRect's bottom edge with no border pixel in the row: the trace
// starts on the edge corner and circles ClipRect without ever stepping back
// onto its start pixel. It must end, and the fill is abandoned.
TEST(seed_fill, a_trace_that_never_returns_to_its_start_ends_and_fills_nothing) {
    const std::pair<int16_t, int16_t> seeds[] = {{15, 30}, {15, 5}, {28, 30}};
    for (auto [x, y] : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << x << ", " << y);
        RecordingDriver fake(64, 64);
        set_clip(30, 30, 5, 5);
        seed_fill(x, y, BORDER);
        EXPECT_TRUE(fake.calls.empty());
        EXPECT_GT(fake.get_pixel_reads, 0);
    }
}

TEST(seed_fill, a_seed_outside_clip_rect_fills_nothing_and_reads_nothing) {
    RecordingDriver fake(64, 64);
    outline(5, 5, 40, 30);
    set_clip(50, 50, 10, 10);
    fake.forget_calls();
    for (auto [x, y] : {std::pair<int16_t, int16_t>{5, 20}, {20, 60}, {-3, 20}, {20, -100}}) {
        seed_fill(x, y, BORDER);
    }
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(fake.scans.empty());
    EXPECT_EQ(fake.get_pixel_reads, 0);
}

TEST(seed_fill, gives_the_same_picture_in_planar_and_packed_modes) {
    const pc::Frame f = figure::same_in_planar_and_packed("seed-fill", [] {
        draw_rectangle(100, 100, 400, 300);
        draw_ellipse(250, 200, 60, 45);  // an island
        const int16_t xs[] = {300, 380, 330, 300}, ys[] = {120, 150, 260, 120};
        draw_polyline(4, xs, ys);  // another, closed
        const uint8_t stripes[8] = {0xFF, 0x00, 0xF0, 0x0F, 0xFF, 0x00, 0x81, 0x42};
        set_fill(9, 0, 0, stripes);
        seed_fill(150, 110, 15);
    });
    EXPECT_EQ(figure::at(f, 101, 101), figure::at(f, 399, 101));  // pattern row 0 on line 101
    EXPECT_NE(figure::at(f, 101, 101), figure::BLACK);
    EXPECT_NE(figure::at(f, 101, 101), figure::WHITE);
    EXPECT_EQ(figure::at(f, 101, 102), figure::BLACK);  // pattern row 1 is empty
    EXPECT_EQ(figure::at(f, 250, 200), figure::BLACK);  // inside the island
    EXPECT_EQ(figure::at(f, 100, 200), figure::WHITE);  // the outline stays
    EXPECT_EQ(figure::at(f, 50, 50), figure::BLACK);    // outside
}

// The drivers' get_pixel and scan_border give the fill the same answers as
// the host model: a circle fills to the same pixels on the emulated screen.
TEST(seed_fill, fills_a_circle_on_the_adapter_as_on_a_host_buffer) {
    RecordingDriver fake(640, 480);
    GraphState.colour = BORDER;
    draw_ellipse(320, 240, 90, 90);
    seed_fill(320, 240, BORDER);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a snapshot, as above
    const std::vector<uint8_t> want = fake.pixels();

    const pc::Frame f = figure::same_in_planar_and_packed("seed-fill-circle", [] {
        draw_ellipse(320, 240, 90, 90);
        seed_fill(320, 240, BORDER);
    });
    const uint32_t fill_rgb = figure::at(f, 320, 240);
    EXPECT_NE(fill_rgb, figure::BLACK);
    EXPECT_NE(fill_rgb, figure::WHITE);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t w = want[y * 640 + x];
            const uint32_t rgb = w == FILL ? fill_rgb : w == BORDER ? figure::WHITE : figure::BLACK;
            wrong += figure::at(f, x, y) != rgb;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
