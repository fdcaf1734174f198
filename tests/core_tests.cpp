// GraphState, clipping, rectangle ordering, the fill and clip accessors,
// char_setup and clear_screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

// Copied during static initialization, before a test body can change GraphState. Tests share that
// one global, so each returns to this copy and does not depend on what ran before it.
const GraphStateRecord pristine = GraphState;

// GraphState as at program start, with ClipRect (0, 0, 639, 479).
void reset_state() {
    GraphState = pristine;
    // The order is bottom, right, top, left: x runs 0 to 639 and y 0 to 479. virtual_max_y stays
    // 817, so it is this ClipRect, not the virtual screen, that stops the line cases below at y
    // 479.
    set_clip(479, 639, 0, 0);
}

// Reads the saved copy, not GraphState, so the result is the same whichever tests ran earlier.
TEST(graph_state, starts_with_the_documented_values) {
    const GraphStateRecord& g = pristine;
    EXPECT_EQ(g.plane_size, 65535u);
    EXPECT_EQ(g.text_vscale, 1);
    EXPECT_EQ(g.text_hscale, 1);
    EXPECT_EQ(g.text_colour, 15);
    EXPECT_EQ(g.video_seg, 0xA000);
    EXPECT_EQ(g.video_seg2, 0xB000);
    EXPECT_EQ(g.max_x, 639);
    EXPECT_EQ(g.max_y, 479);
    EXPECT_EQ(g.virtual_max_x, 639);
    EXPECT_EQ(g.virtual_max_y, 817);
    EXPECT_EQ(g.clip_enabled, 1);
    EXPECT_EQ(g.write_op, WRITE_REPLACE);
    EXPECT_EQ(g.bytes_per_line, 80);
    EXPECT_EQ(g.colour, 7);
    const uint8_t palette[17] = {0,    1,    2,    3,    4,    5,    6,    7, 0x38,
                                 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0};
    EXPECT_EQ(std::vector<uint8_t>(g.default_palette, g.default_palette + 17),
              std::vector<uint8_t>(palette, palette + 17));
    EXPECT_EQ(g.fill_colour, 8);
    EXPECT_EQ(g.pattern_row, 0);
    EXPECT_EQ(std::vector<uint8_t>(g.fill_pattern, g.fill_pattern + 8),
              std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(g.line_style, 0xFF);
    EXPECT_EQ(g.ellipse_style, 0xFF);
    // Compared bit for bit, not within a tolerance: pi / 180 rounded to a float is 3C8EFA35h and
    // would fail here.
    EXPECT_EQ(std::bit_cast<uint32_t>(g.deg_to_rad), 0x3C8EF998u);
    EXPECT_EQ(g.driver.put_pixel, nullptr);
    EXPECT_EQ(g.delay_count, 0u);
}

// --- clip_point ---

TEST(clip_point, edges_are_inside_and_negative_values_outside) {
    reset_state();
    // The box is x 20 to 200, y 10 to 100, with both edges inside: x 20 and 200 pass, 19 and 201
    // do not.
    set_clip(100, 200, 10, 20);
    const struct {
        int16_t x, y;
        bool outside;
    } cases[] = {
        {20, 10, false}, {200, 100, false}, {19, 50, true}, {201, 50, true},        {50, 9, true},
        {50, 101, true}, {-1, 10, true},    {50, -1, true}, {-32768, -32768, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clip_point(c.x, c.y), c.outside) << c.x << "," << c.y;
}

// Negative edges reach past the screen: the pixels on the screen inside them
// are inside (as for clip_line), the ones off the screen outside.
TEST(clip_point, negative_edges_clip_at_the_screen) {
    reset_state();
    // ClipRect itself would admit (-5, 5), as its edges start at -10; the cut to the screen at 0
    // is what puts that point outside.
    set_clip(100, 100, -10, -10);
    EXPECT_FALSE(clip_point(0, 0));
    EXPECT_FALSE(clip_point(100, 100));
    EXPECT_TRUE(clip_point(-5, 5));
    EXPECT_TRUE(clip_point(5, -5));
    EXPECT_TRUE(clip_point(101, 0));
}

TEST(clip_point, accepts_everything_with_clipping_off) {
    reset_state();
    // A zero here turns off the screen limits along with ClipRect, so even (32767, -32768) counts
    // as inside and keeping to video memory is up to the caller.
    GraphState.clip_enabled = 0;
    EXPECT_FALSE(clip_point(-1, 10));
    EXPECT_FALSE(clip_point(32767, -32768));
}

// --- clip_line ---

struct LineCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Ordered x1, y1, x2, y2, as is out.
    int16_t in[4];
    bool rejected;
    int16_t out[4];  // when accepted
};

class clip_line_case : public testing::TestWithParam<LineCase> {};

// clip_line takes its coordinates by reference and returns true when nothing is left to draw.
// After a rejection the coordinates are not looked at, so their values then are not part of what
// is tested.
TEST_P(clip_line_case, clips_in_place) {
    const LineCase& c = GetParam();
    reset_state();
    int16_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
    ASSERT_EQ(clip_line(x1, y1, x2, y2), c.rejected);
    if (!c.rejected) {
        EXPECT_EQ(x1, c.out[0]);
        EXPECT_EQ(y1, c.out[1]);
        EXPECT_EQ(x2, c.out[2]);
        EXPECT_EQ(y2, c.out[3]);
    }
}

// A moved end is worked out from its own old position, with the quotient cut toward zero. In
// truncates_toward_zero the left end gets y = 0 + 3 * 10 / 7 = 4. In wide_line the right end
// starts at y 100 and moves back 29361 of 60000 columns: 100 - 48 = 52, where reckoning from the
// left end would give 51. past_the_corner reaches y 0 only at x 650, right of 639, so nothing
// remains.
INSTANTIATE_TEST_SUITE_P(
    cases, clip_line_case,
    testing::Values(
        LineCase{"inside_is_ordered_by_x", {30, 7, 3, 7}, false, {3, 7, 30, 7}},
        LineCase{"left_end_moves_to_the_edge", {-10, 5, 20, 5}, false, {0, 5, 20, 5}},
        LineCase{"both_ends_left_is_rejected", {-10, 5, -1, 900}, true, {}},
        LineCase{"both_ends_below_is_rejected", {5, 480, 600, 1000}, true, {}},
        LineCase{"corner_cut_becomes_one_point", {-1, 1, 1, -1}, false, {0, 0, 0, 0}},
        LineCase{"through_the_screen", {-100, -100, 800, 800}, false, {0, 0, 479, 479}},
        LineCase{"past_the_corner_is_rejected", {600, -50, 700, 50}, true, {}},
        LineCase{"right_and_bottom", {600, 400, 700, 500}, false, {600, 400, 639, 439}},
        LineCase{"vertical_ends_move_to_both_edges", {5, 900, 5, -3}, false, {5, 0, 5, 479}},
        LineCase{"truncates_toward_zero", {-3, 0, 4, 10}, false, {0, 4, 4, 10}},
        // Coordinate differences beyond 16 bits.
        LineCase{"wide_line", {-30000, 0, 30000, 100}, false, {0, 50, 639, 52}},
        LineCase{"tall_line", {0, -32768, 100, 32767}, false, {50, 0, 51, 479}},
        LineCase{"extreme_diagonal", {-32768, -32768, 32767, 32767}, false, {0, 0, 479, 479}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(clip_line, with_clipping_off_only_orders_even_far_apart_points) {
    reset_state();
    GraphState.clip_enabled = 0;
    // The y values must travel with their x values: the exchange gives (-20, 2) to (20, 1).
    int16_t x1 = 20, y1 = 1, x2 = -20, y2 = 2;
    EXPECT_FALSE(clip_line(x1, y1, x2, y2));
    EXPECT_EQ(x1, -20);
    EXPECT_EQ(y1, 2);
    EXPECT_EQ(x2, 20);
    EXPECT_EQ(y2, 1);
    // 30000 - (-30000) does not fit 16 bits; the order is still right.
    x1 = -30000, y1 = 5, x2 = 30000, y2 = 6;
    // Held in 16 bits, the difference 60000 would read as -5536 and wrongly exchange the ends.
    EXPECT_FALSE(clip_line(x1, y1, x2, y2));
    EXPECT_EQ(x1, -30000);
    EXPECT_EQ(x2, 30000);
}

TEST(clip_line, inverted_clip_rect_rejects_every_line) {
    reset_state();
    set_clip(100, 5, 0, 10);  // x0 = 10 lies right of x1 = 5
    // The lines cross both edges level and sloping, stand at x 7 in the gap between 5 and 10, and
    // run from right to left. No x is both at least 10 and at most 5, so none may survive.
    const int16_t lines[][4] = {{3, 50, 12, 50}, {3, 40, 12, 60}, {7, 0, 7, 90}, {12, 50, 3, 20}};
    for (const auto& l : lines) {
        int16_t x1 = l[0], y1 = l[1], x2 = l[2], y2 = l[3];
        EXPECT_TRUE(clip_line(x1, y1, x2, y2));
    }
}

// --- clip_rect ---

TEST(clip_rect, clips_to_the_exact_intersection) {
    reset_state();
    set_clip(60, 60, 20, 20);
    // x 10 to 40 meets 20 to 60 in 20 to 40, and y 0 to 100 is cut to 20 to 60.
    int16_t x0 = 10, y0 = 0, x1 = 40, y1 = 100;
    EXPECT_FALSE(clip_rect(x0, y0, x1, y1));
    EXPECT_EQ((std::vector<int16_t>{x0, y0, x1, y1}), (std::vector<int16_t>{20, 20, 40, 60}));
    // The corners are ordered by x the way clip_line orders them.
    x0 = 40, y0 = 30, x1 = 30, y1 = 50;
    // Exchanging whole corners gives (30, 50) to (40, 30), whose top lies below its bottom, so the
    // rectangle counts as empty although its area is inside the box. Callers must order x and y
    // separately first, as order_rect4 does.
    EXPECT_TRUE(clip_rect(x0, y0, x1, y1));
    x0 = 30, y0 = 10, x1 = 40, y1 = 19;
    // y 10 to 19 ends one row above the clip top of 20.
    EXPECT_TRUE(clip_rect(x0, y0, x1, y1));
    GraphState.clip_enabled = 0;
    x0 = -5, y0 = -5, x1 = 700, y1 = 900;
    EXPECT_FALSE(clip_rect(x0, y0, x1, y1));
    EXPECT_EQ((std::vector<int16_t>{x0, y0, x1, y1}), (std::vector<int16_t>{-5, -5, 700, 900}));
}

// Every ClipRect, sound or wild, against points and rectangles on, around and
// far off the screen: clip_point and clip_rect (whose common cases are tested
// without forming the clip box) give what the box does, the box being
// ClipRect cut to the virtual screen, formed here pixel by pixel.
TEST(clip_rect, points_and_rectangles_agree_with_the_clip_box_for_any_clip_rect) {
    reset_state();
    // Both ends of the 16-bit range, and the values on either side of the screen's limits at 0,
    // 639 and 817.
    const int16_t values[] = {-32768, -12012, -10, -1,  0,   1,   5,
                              100,    638,    639, 640, 817, 818, 32767};
    // The seed is fixed so that a failing case comes back on the next run.
    std::mt19937 rng(2024);
    const auto pick = [&] { return values[rng() % std::size(values)]; };
    // Gives -50 to 849, around the virtual screen. The cast to int comes before the subtraction
    // because rng() is unsigned and 10 - 50 would wrap to a huge number.
    const auto near = [&] { return static_cast<int16_t>(static_cast<int>(rng() % 900) - 50); };
    for (int clip = 0; clip < 300; ++clip) {
        set_clip(pick(), pick(), pick(), pick());
        // An inverted or wholly off-screen ClipRect leaves a low limit above its high one, for
        // example clip_x0 = 640 against hi_x of at most 639; inside is then false for every point.
        const int lo_x = std::max<int>(GraphState.clip_x0, 0);
        const int lo_y = std::max<int>(GraphState.clip_y0, 0);
        const int hi_x = std::min<int>(GraphState.clip_x1, GraphState.virtual_max_x);
        const int hi_y = std::min<int>(GraphState.clip_y1, GraphState.virtual_max_y);
        const auto inside = [&](int x, int y) {
            return x >= lo_x && x <= hi_x && y >= lo_y && y <= hi_y;
        };
        for (int i = 0; i < 40; ++i) {
            const int16_t x = rng() % 2 ? pick() : near(), y = rng() % 2 ? pick() : near();
            ASSERT_EQ(clip_point(x, y), !inside(x, y)) << x << ", " << y;
            int16_t x0 = rng() % 2 ? pick() : near(), y0 = rng() % 2 ? pick() : near();
            int16_t x1 = rng() % 2 ? pick() : near(), y1 = rng() % 2 ? pick() : near();
            // Each axis is ordered by itself, since clip_rect treats a rectangle with only one
            // axis reversed as empty.
            if (x1 < x0) std::swap(x0, x1);
            if (y1 < y0) std::swap(y0, y1);
            // The pixels of the rectangle inside the box, as a rectangle.
            int fx0 = INT32_MAX, fy0 = INT32_MAX, fx1 = INT32_MIN, fy1 = INT32_MIN;
            // The overlap's edges can only be edges of the rectangle or of the box, so these 16
            // points stand for all the pixels. With x 10 to 700 and a box of 20 to 639, the
            // candidates 10 and 700 drop out and 20 and 639 remain as the limits.
            for (int cy : {int{y0}, lo_y, hi_y, int{y1}}) {
                for (int cx : {int{x0}, lo_x, hi_x, int{x1}}) {
                    if (cx < x0 || cx > x1 || cy < y0 || cy > y1 || !inside(cx, cy)) continue;
                    fx0 = std::min(fx0, cx), fy0 = std::min(fy0, cy);
                    fx1 = std::max(fx1, cx), fy1 = std::max(fy1, cy);
                }
            }
            const std::string what = std::to_string(x0) + ", " + std::to_string(y0) + " - " +
                                     std::to_string(x1) + ", " + std::to_string(y1);
            int16_t a = x0, b = y0, c = x1, d = y1;
            const bool rejected = clip_rect(a, b, c, d);
            // fx0 still holds its starting value when no candidate was inside, which means the
            // overlap is empty.
            ASSERT_EQ(rejected, fx0 == INT32_MAX) << what;
            if (!rejected) {
                ASSERT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{fx0, fy0, fx1, fy1}))
                    << what;
            }
        }
    }
}

// --- order_rect4, order_rect6 ---

TEST(order_rect, exchanges_x_and_y_independently) {
    // Four input coordinates, then the four expected. In the second case only x is exchanged and y
    // stays 2 and 4, unlike clip_line, which moves whole points.
    const int16_t cases[][8] = {
        {1, 2, 3, 4, 1, 2, 3, 4}, {3, 2, 1, 4, 1, 2, 3, 4},     {1, 4, 3, 2, 1, 2, 3, 4},
        {3, 4, 1, 2, 1, 2, 3, 4}, {-1, 0, -5, 0, -5, 0, -1, 0},
    };
    for (const auto& c : cases) {
        int16_t a[4] = {c[0], c[1], c[2], c[3]};
        int16_t b[4] = {c[0], c[1], c[2], c[3]};
        order_rect4(a[0], a[1], a[2], a[3]);
        order_rect6(b[0], b[1], b[2], b[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(a[i], c[4 + i]);
            EXPECT_EQ(b[i], c[4 + i]);
        }
    }
}

// --- Accessors ---

TEST(set_clip, takes_bottom_right_top_left) {
    reset_state();
    // Four different values, so two swapped arguments or fields would show.
    set_clip(100, 200, 10, 20);
    ClipRect r{};
    get_clip(&r);
    EXPECT_EQ(r.x0, 20);
    EXPECT_EQ(r.y0, 10);
    EXPECT_EQ(r.x1, 200);
    EXPECT_EQ(r.y1, 100);
}

TEST(set_fill, get_fill_returns_what_set_fill_stored) {
    reset_state();
    const uint8_t p[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    set_fill(3, 4, 5, p);
    uint8_t colour = 0, aux = 0, row = 0, q[8] = {};
    get_fill(&colour, &aux, &row, q);
    EXPECT_EQ(colour, 3);
    EXPECT_EQ(aux, 4);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(std::vector<uint8_t>(q, q + 8), std::vector<uint8_t>(p, p + 8));
}

// --- char_setup ---

TEST(char_setup, glyph_offset_is_an_8_by_8_bit_product) {
    headless::HeadlessPC pc;
    reset_state();
    // reset_state also puts back the driver table of program start, so the one slot this test
    // relies on is filled by hand, without a mode set.
    GraphState.driver.pixel_address = planar_pixel_address;
    GraphState.font_ptr = {0x1234, 0x0010};
    GraphState.char_height = 0x0110;  // only the low byte, 10h, counts
    CharSetup c{};
    // The code arrives as a signed char, and -56 must count as 200, not as a negative index: the
    // glyph lies 200 * 16 = 3200 bytes into the font. Pixel 17 is bit 1 from the left of byte 2,
    // hence mask 40h in row 3. The result false means there is something to draw.
    ASSERT_FALSE(char_setup(-56, 17, 3, c));  // C8h: glyph 200
    EXPECT_EQ(c.glyph.segment, 0x1234);
    EXPECT_EQ(c.glyph.offset, 0x0010 + 200 * 16);
    EXPECT_EQ(c.rows, 0x0110);
    EXPECT_EQ(c.pixel.offset, 3 * 80 + 2);
    EXPECT_EQ(c.pixel.mask, 0x80 >> 1);
    // x -1 and 640 lie just outside the ClipRect of 0 to 639, and true tells the caller to draw
    // nothing.
    EXPECT_TRUE(char_setup('A', -1, 3, c));
    EXPECT_TRUE(char_setup('A', 640, 3, c));
}

// --- clear_screen ---

TEST(clear_screen, clears_the_whole_virtual_screen_and_restores_the_settings) {
    headless::HeadlessPC pc;
    reset_state();
    graphics_init(1, 0);
    pc::Vga& vga = pc.machine().vga();
    for (int p = 0; p < 4; ++p) {
        for (uint32_t off = 0; off < 0x10000; off += 7)
            vga.set_plane_byte(p, off, 0xA5);
    }
    const uint8_t pattern[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    // A patterned fill in a colour other than 0, which must neither show in the cleared screen nor
    // be lost.
    set_fill(9, 3, 6, pattern);
    // XOR with 0 leaves memory as it is, so the clear has to work under another write operation
    // and then put this one back.
    GraphState.write_op = WRITE_XOR;
    GraphState.driver.begin_draw();
    // A small box that would confine the clear to x and y 10 to 100 if clipping stayed in force.
    set_clip(100, 100, 10, 10);
    clear_screen();

    // Rows 0 to 817 are 0, visible or not; the byte after them is untouched.
    const uint32_t end = 818 * 80;
    for (int p = 0; p < 4; ++p) {
        for (uint32_t off = 0; off < end; ++off)
            ASSERT_EQ(vga.plane_byte(p, off), 0) << off;
    }
    // The multiples of 7 from 65443 to 65534 lie past the last row, 818 * 80 = 65440, and must
    // still hold the A5h written above.
    for (uint32_t off = end; off < 0x10000; ++off) {
        if (off % 7 == 0) {
            EXPECT_EQ(vga.plane_byte(3, off), 0xA5) << off;
        }
    }
    EXPECT_EQ(GraphState.write_op, WRITE_XOR);
    // The graphics controller's function register has to return to XOR along with the field, or
    // drawing would go on under an operation that GraphState does not show.
    EXPECT_EQ(vga.gc(0x03), WRITE_XOR);
    EXPECT_EQ(GraphState.clip_enabled, 1);
    uint8_t colour = 0, aux = 0, row = 0, q[8] = {};
    get_fill(&colour, &aux, &row, q);
    EXPECT_EQ(colour, 9);
    EXPECT_EQ(aux, 3);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(std::vector<uint8_t>(q, q + 8), std::vector<uint8_t>(pattern, pattern + 8));
}

TEST(clear_screen, leaves_clipping_off_when_it_was_off) {
    headless::HeadlessPC pc;
    reset_state();
    graphics_init(1, 0);
    GraphState.clip_enabled = 0;
    clear_screen();
    EXPECT_EQ(GraphState.clip_enabled, 0);
    // Any nonzero value means on, but it comes back as 1: the clear keeps whether clipping was on,
    // not the number stored.
    GraphState.clip_enabled = 5;
    clear_screen();
    EXPECT_EQ(GraphState.clip_enabled, 1);
}

}  // namespace
