// Stroke text: glyph words in font_buffer drawn through the glyph matrix,
// the position matrix and the world window, checked on the exact draw_line
// calls of a recording driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"
#include "recording_driver.h"

namespace {

using fake::line_call;
using fake::SlotCall;

// An FNT word: A = (ax, ay), B = (bx, by), y upward.
constexpr uint16_t stroke(int ax, int ay, int bx, int by) {
    // Each coordinate takes four bits, ax lowest and by highest, so stroke(0, 7, 0, 0) is 0x0070
    // and stroke(7, 7, 0, 0) is 0x0077. Arguments must lie in 0..15, because a larger one would
    // spill into its neighbour's bits.
    return static_cast<uint16_t>(ax | (ay << 4) | (bx << 8) | (by << 12));
}
// This is also what stroke(15, 15, 15, 15) would pack to, so that one stroke cannot be stored in a
// glyph.
constexpr uint16_t STROKE_END = 0xFFFF;

// Puts one call on each line, so that a failed comparison of whole lists can be read call by call.
std::string describe(const std::vector<SlotCall>& calls) {
    std::string s;
    for (const SlotCall& c : calls)
        s += fake::describe(c) + "\n";
    return s;
}

// A 640 x 480 recording screen under the window graphics_init sets, the
// stroke-text state as load_stroke_font leaves it, and an empty font.
struct StrokeText : ::testing::Test {
    // Members are built in the order declared and destroyed in reverse, so the PC is there before
    // the screen and outlives it.
    headless::HeadlessPC pc;
    fake::RecordingDriver screen{640, 480};
    dos::FarPtr font{};

    void SetUp() override {
        // With the window equal to the pixel range, one world unit is one pixel and only y is
        // turned over: world (100, 100) is screen (100, 379).
        set_window(0, 0, GraphState.max_x, GraphState.max_y);
        // The advances are globals that set_stroke_size changes (16 after size 2), so each test
        // starts from 8 again.
        stroke_advance_x = 8;
        stroke_advance_y = 8;
        // The file must not exist: the tests count on a failed load returning 1 and still
        // resetting the stroke state.
        ASSERT_EQ(load_stroke_font("no-such-stroke-font.fnt"), 1);  // resets the state
        font = font_buffer();
        // Bytes of 0xFF make every word STROKE_END, so every glyph is empty until set_glyph writes
        // it, and a recorded line can only come from strokes the test put there.
        for (uint16_t i = 0; i < STROKE_FONT_BYTES; ++i) {
            dos::pokeb(font.segment, static_cast<uint16_t>(font.offset + i), 0xFF);
        }
    }
    // The stroke state is global and outlives the fixture, so it is put back for whatever test
    // runs next in this process.
    void TearDown() override {
        stroke_advance_x = 8;
        stroke_advance_y = 8;
        load_stroke_font("no-such-stroke-font.fnt");
    }

    // Writes the words from the glyph's first slot on. A glyph has 24 words, 48 bytes, so 'A' (65)
    // starts at byte 3120. No end word is added: the 0xFFFF left by SetUp ends a shorter glyph. A
    // second call with fewer words leaves the tail of the first in place, and more than 24 words
    // would run into the next code.
    void set_glyph(uint8_t code, const std::vector<uint16_t>& words) {
        for (size_t s = 0; s < words.size(); ++s) {
            dos::pokew(font.segment, static_cast<uint16_t>(font.offset + 48 * code + 2 * s),
                       words[s]);
        }
    }
    // Holds the draw_line calls since the start of the test or the last forget_calls, so a test
    // that draws in rounds must forget between them.
    std::vector<SlotCall> lines() const { return screen.calls_of(SlotCall::Kind::draw_line); }
};

TEST_F(StrokeText, the_default_state_after_loading) {
    // Entries 0, 4 and 8 are the diagonal of the 3 x 3 matrix, so this asks for the identity
    // exactly.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(glyph_matrix.m[i], (i % 4 == 0) ? 1.0f : 0.0f);
    EXPECT_EQ(stroke_colour, 7);
    EXPECT_EQ(text_direction, 1);
    EXPECT_EQ(stroke_angle, 0.0f);
    EXPECT_EQ(stroke_x, 0.0f);
    EXPECT_EQ(stroke_y, 0.0f);
}

TEST_F(StrokeText, a_vertical_stroke_is_drawn_from_b_at_the_bottom_to_a_at_the_top) {
    // A is (0, 7) and B is (0, 0). B comes first in the recorded call, at screen y 479 - 100 =
    // 379, and A follows at 379 - 7 = 372. The order matters because calls are compared end for
    // end.
    set_glyph('I', {stroke(0, 7, 0, 0)});
    set_stroke_position(100, 100);
    put_stroke_text("I");
    const int max_y = GraphState.max_y;
    EXPECT_EQ(lines(), std::vector<SlotCall>{line_call(100, static_cast<int16_t>(max_y - 100), 100,
                                                       static_cast<int16_t>(max_y - 107))});
}

TEST_F(StrokeText, two_characters_stand_8_units_apart) {
    set_glyph('A', {stroke(0, 7, 0, 0)});
    set_stroke_position(100, 100);
    put_stroke_text("AA");
    const std::vector<SlotCall> expected = {line_call(100, 379, 100, 372),
                                            line_call(108, 379, 108, 372)};
    EXPECT_EQ(lines(), expected) << describe(lines());
    // After two characters stroke_x is where a third would start, 100 + 2 x 8, while char_x still
    // holds the origin of the last one drawn, 100 + 8.
    EXPECT_EQ(stroke_x, 116.0f);
    EXPECT_EQ(stroke_y, 100.0f);
    EXPECT_EQ(char_x, 108.0f);
}

TEST_F(StrokeText, consecutive_calls_continue_one_line) {
    set_glyph('A', {stroke(0, 0, 1, 0)});
    set_stroke_position(10, 10);
    put_stroke_text("A");
    put_stroke_text("A");
    ASSERT_EQ(lines().size(), 2u);
    // The second call starts at x = 10 + 8 = 18, so B (1, 0) lands on 19 and A (0, 0) on 18, with
    // y at 479 - 10 = 469.
    EXPECT_EQ(lines()[1], line_call(19, 469, 18, 469));
}

TEST_F(StrokeText, size_2_maps_v_to_2v_minus_3_5_and_doubles_the_advance) {
    set_glyph('Z', {stroke(7, 7, 0, 0), stroke(3, 5, 4, 2)});
    set_stroke_size(2, 2);
    EXPECT_EQ(stroke_advance_x, 16.0f);
    EXPECT_EQ(stroke_advance_y, 16.0f);
    // Entries 6 and 7 are the translation. Scaling about 3.5 gives 2 (v - 3.5) + 3.5 = 2v - 3.5,
    // which keeps the middle of the 0..7 grid where it was.
    EXPECT_EQ(glyph_matrix.m[6], -3.5f);
    EXPECT_EQ(glyph_matrix.m[7], -3.5f);
    set_stroke_position(100, 100);
    put_stroke_text("ZZ");
    // B (0, 0) -> (-3.5, -3.5); A (7, 7) -> (10.5, 10.5); (3, 5) -> (2.5, 6.5);
    // (4, 2) -> (4.5, 0.5); screen x = 100 + u, y = 479 - (100 + v), truncated.
    const std::vector<SlotCall> expected = {
        line_call(96, 382, 110, 368), line_call(104, 378, 102, 372),   // first character
        line_call(112, 382, 126, 368), line_call(120, 378, 118, 372),  // 16 units on
    };
    EXPECT_EQ(lines(), expected) << describe(lines());
}

TEST_F(StrokeText, unequal_size_scales_each_axis_about_the_grid_centre) {
    set_glyph('W', {stroke(7, 7, 0, 0)});
    set_stroke_size(3, 1);
    EXPECT_EQ(stroke_advance_x, 24.0f);
    EXPECT_EQ(stroke_advance_y, 8.0f);
    set_stroke_position(100, 100);
    put_stroke_text("W");
    // x: 3v - 7 -> -7 and 14; y unchanged.
    EXPECT_EQ(lines(), std::vector<SlotCall>{line_call(93, 379, 114, 372)});
}

TEST_F(StrokeText, angle_90_steps_upward_and_turns_each_glyph_about_its_centre) {
    set_glyph('A', {stroke(0, 7, 0, 0)});  // a vertical stroke at the left edge
    set_stroke_position(100, 100);
    // The angle is set after the position and before drawing. It has to act in two places, on the
    // strokes inside each cell and on the way from one origin to the next, and the checks below
    // look at them separately.
    set_stroke_angle(90);
    put_stroke_text("AA");
    // The second origin is the first turned by 90 degrees about the text
    // position: 8 units up (and cos 90 = 2.6e-5 to the right).
    EXPECT_NEAR(char_x, 100.0f, 1e-3f);
    EXPECT_EQ(char_y, 108.0f);
    // The text position itself moves along the unturned axis.
    EXPECT_EQ(stroke_x, 116.0f);
    EXPECT_EQ(stroke_y, 100.0f);
    // Turned about (3.5, 3.5), the stroke runs along the bottom of the cell,
    // B at the right (7, 0) and A at the left (0, 0); truncation of values a
    // hair off an integer may cost one pixel.
    const std::vector<SlotCall> drawn = lines();
    // The loop indexes both entries, so a wrong count must stop the test here.
    ASSERT_EQ(drawn.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("character " + std::to_string(i));
        const SlotCall& c = drawn[static_cast<size_t>(i)];
        // A quarter turn about (3.5, 3.5) takes (x, y) to (7 - y, x). Both ends therefore share a
        // row, 379 for the first character and 371 for the second, whose origin is 8 units higher.
        const int base_y = 379 - 8 * i;
        EXPECT_NEAR(c.a, 107, 1);  // B x
        EXPECT_NEAR(c.b, base_y, 1);
        EXPECT_NEAR(c.c, 100, 1);  // A x
        EXPECT_NEAR(c.d, base_y, 1);
    }
    EXPECT_LT(drawn[1].b, drawn[0].b);  // upward on the screen
}

TEST_F(StrokeText, a_second_angle_replaces_the_first) {
    set_stroke_angle(30);
    // A copy, since the next call rewrites the global matrix. If angles added up, the second call
    // with 30 would leave a turn of 60; the same angle twice must give the same bits.
    const Matrix3 once = glyph_matrix;
    set_stroke_angle(30);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(glyph_matrix.m[i], once.m[i]) << "entry " << i;
    set_stroke_angle(60);
    Matrix3 sixty;
    matrix_rotation(60, 3.5f, 3.5f, &sixty);
    // Here the matrix was reached by way of other angles, so rounding is allowed for, as it is for
    // the return to 0 below.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(glyph_matrix.m[i], sixty.m[i], 1e-5f) << "entry " << i;
    set_stroke_angle(0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(glyph_matrix.m[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-5f) << "entry " << i;
    }
}

TEST_F(StrokeText, size_after_angle_keeps_the_angle) {
    set_stroke_angle(90);
    set_stroke_size(2, 2);
    Matrix3 expected;
    matrix_rotation(90, 3.5f, 3.5f, &expected);
    Matrix3 s;
    matrix_scaling(2, 2, 3.5f, 3.5f, &s);
    // The product lands in `expected`, scaling first and rotation second. The comparison is exact,
    // so the library has to combine the same two matrices in the same order; with both factors
    // equal, the other order would differ by no more than rounding.
    matrix_multiply(&s, &expected);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(glyph_matrix.m[i], expected.m[i]) << "entry " << i;
}

TEST_F(StrokeText, a_glyph_of_24_strokes_draws_all_24_and_reads_no_further) {
    std::vector<uint16_t> words;
    std::vector<SlotCall> expected;
    // All 24 slots are used, which leaves no room for an end word, so only the slot count can stop
    // the drawing. For k = 10 the stroke runs from B (5, 6) to A (2, 1), giving the line (105,
    // 373) to (102, 378).
    for (int k = 0; k < 24; ++k) {
        const int ax = k % 8, ay = k / 8, bx = 7 - k % 8, by = 7 - k / 8;
        words.push_back(stroke(ax, ay, bx, by));
        expected.push_back(line_call(static_cast<int16_t>(100 + bx), static_cast<int16_t>(379 - by),
                                     static_cast<int16_t>(100 + ax),
                                     static_cast<int16_t>(379 - ay)));
    }
    set_glyph('M', words);
    set_glyph('N', {stroke(1, 1, 2, 2)});  // the word after the 24th slot
    set_stroke_position(100, 100);
    put_stroke_text("M");
    EXPECT_EQ(lines(), expected) << describe(lines());
}

TEST_F(StrokeText, the_first_stroke_end_ends_the_glyph) {
    // The word behind the end marker is a valid stroke, so a reader that merely skipped the marker
    // would draw a third line.
    set_glyph('E', {stroke(0, 0, 1, 0), stroke(0, 1, 1, 1), STROKE_END, stroke(5, 5, 6, 6)});
    put_stroke_text("E");
    EXPECT_EQ(lines().size(), 2u);
    set_glyph('F', {STROKE_END, stroke(5, 5, 6, 6)});
    // Without this the two lines of 'E' would still be counted.
    screen.forget_calls();
    put_stroke_text("F");
    EXPECT_TRUE(lines().empty());
}

TEST_F(StrokeText, strokes_are_drawn_in_the_stroke_colour_and_the_colour_is_restored) {
    set_glyph('-', {stroke(1, 4, 6, 4)});
    GraphState.colour = 12;
    stroke_colour = 5;
    set_stroke_position(20, 20);
    put_stroke_text("-");
    EXPECT_EQ(GraphState.colour, 12);
    // The stroke covers grid x 1..6 at y 4, so from (20, 20) it lights pixels 21 to 26 of row 479
    // - 24. Pixel 20 is checked to stay dark.
    for (int x = 21; x <= 26; ++x)
        EXPECT_EQ(screen.pixel(x, 479 - 24), 5) << "x " << x;
    EXPECT_EQ(screen.pixel(20, 479 - 24), 0);
}

TEST_F(StrokeText, an_empty_string_draws_nothing_and_keeps_the_state) {
    GraphState.colour = 3;
    set_stroke_position(50, 60);
    put_stroke_text("");
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(stroke_x, 50.0f);
    EXPECT_EQ(stroke_y, 60.0f);
    EXPECT_EQ(GraphState.colour, 3);
}

TEST_F(StrokeText, each_direction_moves_the_text_position) {
    struct Case {
        uint16_t direction;
        float dx, dy;  // world units per character
    };
    // Direction 9 is not one of 0 to 3 and must behave like 1, to the right.
    const Case cases[] = {{0, -8, 0}, {1, 8, 0}, {2, 0, 8}, {3, 0, -8}, {9, 8, 0}};
    // A stroke whose ends coincide draws a single point at the character's origin, so the second
    // recorded call shows directly where the second character was placed.
    set_glyph('o', {stroke(0, 0, 0, 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        screen.forget_calls();
        text_direction = c.direction;
        set_stroke_position(200, 200);
        put_stroke_text("oo");
        EXPECT_EQ(stroke_x, 200 + 2 * c.dx);
        EXPECT_EQ(stroke_y, 200 + 2 * c.dy);
        ASSERT_EQ(lines().size(), 2u);
        // The second point, on the screen (y downward).
        EXPECT_EQ(lines()[1].a, static_cast<int16_t>(200 + c.dx));
        EXPECT_EQ(lines()[1].b, static_cast<int16_t>(279 - c.dy));
    }
}

TEST_F(StrokeText, bytes_above_127_draw_nothing_but_take_their_place) {
    // What lies after the stroke font in font_buffer (the bitmap font) is no
    // glyph: 0xC1 must not draw glyph 65, nor read past the font.
    set_glyph('A', {stroke(0, 0, 0, 7)});
    // Bytes of 0x11 form the word 0x1111, a one-point stroke at (1, 1). Any read past the stroke
    // font would therefore show up as extra lines.
    for (uint16_t i = STROKE_FONT_BYTES; i < FONT_BUFFER_SIZE; ++i) {
        dos::pokeb(font.segment, static_cast<uint16_t>(font.offset + i), 0x11);
    }
    set_stroke_position(10, 10);
    // The literal is split because a hex escape takes every hex digit that follows, and the 'A'
    // would be read as part of \xFF.
    put_stroke_text(
        "\xC1\x80\xFF"
        "A");
    // Three characters of 8 units come first, so 'A' starts at 10 + 24 = 34, and after it the
    // position is 10 + 32 = 42.
    EXPECT_EQ(lines(), std::vector<SlotCall>{line_call(34, 462, 34, 469)});
    EXPECT_EQ(stroke_x, 42.0f);
}

TEST_F(StrokeText, coordinates_pass_through_the_world_window) {
    // World (-10, -10)..(309.5, 229.5) on the 640 x 480 ClipRect: 2 pixels a
    // unit in x, -2 in y, world (-10, -10) at the bottom-left corner.
    set_window(-10, -10, 309.5f, 229.5f);
    // The window's edges map to the first and last pixel: 639 / 319.5 = 2 and 479 / 239.5 = 2.
    // This is why the upper limits end in .5.
    EXPECT_EQ(GraphState.world.scale_x, 2.0f);
    EXPECT_EQ(GraphState.world.scale_y, -2.0f);
    set_glyph('|', {stroke(1, 7, 1, 0)});
    set_stroke_position(0, 0);
    put_stroke_text("|");
    // sx = ((1 + 10) + 0) x 2 = 22; sy = ((y + 10) + 0) x -2 + 479.
    EXPECT_EQ(lines(), std::vector<SlotCall>{line_call(22, 459, 22, 445)});
}

// What trace_stroke_text hands over, mapped through the window as the screen
// mapping does, is what put_stroke_text draws, call for call, and both leave
// the text position in the same place.
TEST_F(StrokeText, tracing_gives_the_strokes_that_drawing_draws) {
    set_glyph('A', {stroke(0, 0, 3, 7), stroke(3, 7, 6, 0), stroke(1, 3, 5, 3)});
    set_glyph('b', {stroke(1, 7, 1, 0), stroke(1, 0, 5, 2), stroke(5, 2, 1, 3)});
    // Code 9 shows that a tab is drawn as a glyph like any other, and its 15s lie outside the 0..7
    // cell.
    set_glyph(9, {stroke(15, 15, 0, 8)});
    set_window(-50, -40, 700, 500);  // a window of its own, not 1:1
    struct Style {
        float w, h, angle;
        uint16_t direction;
    };
    const Style styles[] = {{1, 1, 0, 1},       {2.5f, 1.5f, 0, 0}, {1, 1, 30, 1},
                            {3, 2, -127.5f, 2}, {0.5f, 4, 90, 3},   {1.25f, 1.25f, 333, 7}};
    struct Captured {
        std::vector<float> values;  // per stroke: B offset, A offset, origin
    };
    for (const Style& st : styles) {
        SCOPED_TRACE("size " + std::to_string(st.w) + " x " + std::to_string(st.h) + ", angle " +
                     std::to_string(st.angle) + ", direction " + std::to_string(st.direction));
        // Both runs must start from the same state, and drawing moves the text position, so this
        // is called before each. The angle goes to 0 first, so that the turn of the previous style
        // has no part in setting the size.
        auto place = [&] {
            set_stroke_angle(0);
            set_stroke_size(st.w, st.h);
            set_stroke_position(123.25f, 211.5f);
            set_stroke_angle(st.angle);
            text_direction = st.direction;
        };
        const char* const text =
            "Ab\tA\xC8"
            "b";
        place();
        screen.forget_calls();
        put_stroke_text(text);
        const std::vector<SlotCall> drawn = lines();
        const float drawn_x = stroke_x, drawn_y = stroke_y;

        place();
        Captured traced;
        // The callback captures nothing, so that it can be passed as a plain function pointer; the
        // results travel through the context pointer instead.
        trace_stroke_text(
            text,
            [](void* c, const float* xs, const float* ys, float ox, float oy) {
                auto& v = static_cast<Captured*>(c)->values;
                v.insert(v.end(), {xs[0], ys[0], xs[1], ys[1], ox, oy});
            },
            &traced);
        EXPECT_EQ(stroke_x, drawn_x);
        EXPECT_EQ(stroke_y, drawn_y);
        const WorldWindow& w = GraphState.world;
        // Repeats the mapping in the same order of operations, in double, and cuts toward zero. A
        // float sum, a regrouping or a floor could move a point by one pixel, and the lists are
        // compared exactly.
        auto px = [&](float offset, float origin) {
            return static_cast<int16_t>(std::trunc(
                ((static_cast<double>(offset) - w.world_x0) + origin) * w.scale_x + w.origin_x));
        };
        auto py = [&](float offset, float origin) {
            return static_cast<int16_t>(std::trunc(
                ((static_cast<double>(offset) - w.world_y0) + origin) * w.scale_y + w.origin_y));
        };
        std::vector<SlotCall> mapped;
        for (size_t i = 0; i + 6 <= traced.values.size(); i += 6) {
            const float* v = &traced.values[i];
            mapped.push_back(
                line_call(px(v[0], v[4]), py(v[1], v[5]), px(v[2], v[4]), py(v[3], v[5])));
        }
        // The fixed count keeps two empty lists from passing as equal. The 0 stands for the byte
        // 0xC8, which draws nothing.
        ASSERT_EQ(mapped.size(), 13u);  // 3 + 3 + 1 + 3 + 0 + 3
        EXPECT_EQ(mapped, drawn) << describe(mapped) << "--\n" << describe(drawn);
    }
}

TEST_F(StrokeText, the_glyphs_of_the_whole_font_are_reachable) {
    set_glyph(0, {stroke(0, 0, 1, 1)});
    set_glyph(127, {stroke(2, 2, 3, 3)});
    set_stroke_position(0, 0);
    put_stroke_text("\x7F");
    // Code 0 ends a C string, so glyph 0 is reached by drawing it directly. It lands at the origin
    // of the character drawn last, (0, 0), and not at the advanced position 8.
    draw_stroke_glyph(0);
    const std::vector<SlotCall> expected = {line_call(3, 476, 2, 477), line_call(1, 478, 0, 479)};
    EXPECT_EQ(lines(), expected) << describe(lines());
}

// ---------------------------------------------------------------------------
// The default font on the planar driver
// ---------------------------------------------------------------------------

struct PlanarStrokeText : ::testing::Test {
    headless::HeadlessPC pc;
    // Copied while the fixture is being built, before SetUp changes the mode, so TearDown can put
    // the earlier graphics state back.
    GraphStateRecord saved = GraphState;

    void SetUp() override { ASSERT_EQ(graphics_init(1, 0), 18); }
    void TearDown() override {
        // Matrix and advances are globals of their own beside GraphState, so restoring that record
        // does not undo a size of 4.
        set_stroke_size(1, 1);
        GraphState = saved;
    }
    // Gathers a pixel's colour from the four planes, plane p giving bit p. The leftmost pixel of a
    // byte is its top bit: with 80 bytes a line, (10, 2) is byte 161, bit 5.
    uint8_t colour_at(int x, int y) {
        const uint32_t off =
            static_cast<uint32_t>(y) * GraphState.bytes_per_line + static_cast<uint32_t>(x) / 8;
        uint8_t c = 0;
        for (int p = 0; p < 4; ++p) {
            c |= static_cast<uint8_t>(((pc.machine().vga().plane_byte(p, off) >> (7 - (x & 7))) & 1)
                                      << p);
        }
        return c;
    }
};

TEST_F(PlanarStrokeText, default_font_glyphs_stay_in_their_cells_in_the_stroke_colour) {
    struct Case {
        float size;
        const char* text;
    };
    const Case cases[] = {{1, "Hg@"}, {2, "Wy"}, {4, "Q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        clear_screen();
        // Differs from the stroke colour 7, so a lit pixel of colour 4 would show that the wrong
        // one was used.
        GraphState.colour = 4;
        set_stroke_size(c.size, c.size);
        set_stroke_position(100, 100);
        put_stroke_text(c.text);
        EXPECT_EQ(GraphState.colour, 4);
        // Cell k covers grid 0..7 scaled about 3.5: world x from
        // 100 + 8 size k + 3.5 - 3.5 size, 7 size wide; likewise y from 100.
        const int n = static_cast<int>(std::string(c.text).size());
        const double lo = 3.5 - 3.5 * c.size, hi = 3.5 + 3.5 * c.size;
        std::vector<int> lit(static_cast<size_t>(n), 0);
        int stray = 0;
        for (int y = 0; y <= GraphState.max_y; ++y) {
            for (int x = 0; x <= GraphState.max_x; ++x) {
                const uint8_t colour = colour_at(x, y);
                if (colour == 0) continue;
                EXPECT_EQ(colour, 7) << x << ", " << y;
                const double wy = GraphState.max_y - y;
                // The 0.5 makes up for truncation. At size 2 cell 1 begins at 112.5, which is
                // drawn at pixel 112, and (12 + 3.5 + 0.5) / 16 is exactly 1. Values just left of
                // the text also become 0 in the cast, so the range check below still has to turn
                // them away.
                const int k = static_cast<int>((x - 100 - lo + 0.5) / (8 * c.size));
                const double cell_x = 100 + 8 * c.size * k;
                const bool inside = k >= 0 && k < n && x >= cell_x + lo - 1 &&
                                    x <= cell_x + hi + 1 && wy >= 100 + lo - 1 &&
                                    wy <= 100 + hi + 1;
                if (inside)
                    ++lit[static_cast<size_t>(k)];
                else
                    ++stray;
            }
        }
        // Zero stray pixels alone would also hold for a blank screen, hence the check that every
        // character lit something.
        EXPECT_EQ(stray, 0);
        for (int k = 0; k < n; ++k)
            EXPECT_GT(lit[static_cast<size_t>(k)], 0) << "character " << k;
        if (stray != 0) {
            ADD_FAILURE() << headless::save_test_picture(pc.frame(), "stroke_text_cells");
        }
    }
}

}  // namespace
