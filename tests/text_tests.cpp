// Bitmap text: the cursor and its four directions through a recording
// draw_char slot, the pictures through the real planar driver and the
// default font, and the quarter turns of an 8-line font in emulated memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

#include <unistd.h>

namespace {

// Taken during static initialisation, before a test can run. The fixtures assign it back, so a
// slot or clip rectangle set by one test does not reach the next.
const GraphStateRecord pristine = GraphState;

struct CharCall {
    int16_t code, x, y;
    bool operator==(const CharCall&) const = default;
};
// Global because a driver slot is a plain function pointer and can't carry a capture. It keeps
// growing across calls, so a test clears it before the text it wants to check.
std::vector<CharCall> char_calls;
void record_char(int16_t code, int16_t x, int16_t y) {
    char_calls.push_back({code, x, y});
}

// GraphState with only a recording draw_char slot, advances 8 and 16.
struct RecordingText : ::testing::Test {
    // The whole record is reset first, since that assignment would overwrite the slot and the
    // height set after it.
    void SetUp() override {
        GraphState = pristine;
        GraphState.driver.draw_char = &record_char;
        GraphState.char_height = 16;
        // Must follow char_height, because the vertical advance is worked out from the height at
        // the time of the call: 16 x 1 = 16, beside 8 x 1 = 8 across.
        set_text_scale(1, 1);
        set_text_position(0, 0);
        text_direction = 1;
        char_calls.clear();
    }
    void TearDown() override { GraphState = pristine; }
};

TEST_F(RecordingText, empty_string_draws_nothing_and_keeps_the_cursor) {
    set_text_position(37, -5);
    put_text("");
    EXPECT_TRUE(char_calls.empty());
    EXPECT_EQ(text_x, 37);
    EXPECT_EQ(text_y, -5);
}

TEST_F(RecordingText, each_direction_moves_the_cursor_by_its_advance) {
    struct Case {
        uint16_t direction;
        int dx, dy;  // cursor step per character
    };
    // 0 runs left, 1 right, 2 up and 3 down. The last two rows pin down that a value outside 0 to
    // 3 behaves like 1.
    const Case cases[] = {{0, -8, 0}, {1, 8, 0}, {2, 0, -16},
                          {3, 0, 16}, {4, 8, 0}, {0xFFFF, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        char_calls.clear();
        text_direction = c.direction;
        // Far enough from the origin that three steps stay positive in each direction: leftward
        // ends at 300 - 24 = 276 and upward at 200 - 48 = 152.
        set_text_position(300, 200);
        put_text("abc");
        const std::vector<CharCall> expected = {
            {'a', 300, 200},
            {'b', static_cast<int16_t>(300 + c.dx), static_cast<int16_t>(200 + c.dy)},
            {'c', static_cast<int16_t>(300 + 2 * c.dx), static_cast<int16_t>(200 + 2 * c.dy)}};
        EXPECT_EQ(char_calls, expected);
        // The cursor stops one advance past the last character. Going up, the three are drawn at y
        // 200, 184 and 168, and the cursor is left at 152.
        EXPECT_EQ(text_x, 300 + 3 * c.dx);
        EXPECT_EQ(text_y, 200 + 3 * c.dy);
    }
}

TEST_F(RecordingText, high_bytes_reach_draw_char_widened_with_their_sign) {
    // draw_char uses the low byte, so -128 .. -1 select glyphs 128 .. 255.
    put_text("\x80\xC4\xFF\x7F");
    // A byte of 0x80 or more arrives less 256: 0xC4 is 196, and 196 - 256 = -60. 0x7F is the
    // largest byte that stays positive.
    const std::vector<CharCall> expected = {{-128, 0, 0}, {-60, 8, 0}, {-1, 16, 0}, {127, 24, 0}};
    EXPECT_EQ(char_calls, expected);
}

TEST_F(RecordingText, control_bytes_are_drawn_as_glyphs_and_advance) {
    put_text("\n\r\t\x1B");
    // The bytes arrive as codes 10, 13, 9 and 27. A newline or tab has no effect on the cursor
    // beyond the usual 8, so four of them end at x = 32.
    const std::vector<CharCall> expected = {{10, 0, 0}, {13, 8, 0}, {9, 16, 0}, {27, 24, 0}};
    EXPECT_EQ(char_calls, expected);
    EXPECT_EQ(text_x, 32);
}

TEST_F(RecordingText, consecutive_calls_continue_one_line) {
    set_text_position(10, 20);
    put_text("ab");
    put_text("c");
    // The second call starts where the first left off: a at 10, b at 18, c at 26, and the cursor
    // then rests at 34.
    EXPECT_EQ(char_calls.back(), (CharCall{'c', 26, 20}));
    EXPECT_EQ(text_x, 34);
}

TEST_F(RecordingText, scale_sets_both_advances_from_the_current_height) {
    set_text_scale(2, 3);
    EXPECT_EQ(GraphState.text_hscale, 2);
    EXPECT_EQ(GraphState.text_vscale, 3);
    EXPECT_EQ(GraphState.text_hadvance, 16);
    EXPECT_EQ(GraphState.text_vadvance, 48);
    // Downward text makes the vertical advance visible in the recorded calls: x at y = 0, y at y =
    // 48.
    text_direction = 3;
    put_text("xy");
    EXPECT_EQ(char_calls[1], (CharCall{'y', 0, 48}));
}

TEST_F(RecordingText, the_cursor_wraps_as_a_16_bit_word) {
    set_text_position(32764, -32767);
    put_text("a");
    // 32764 + 8 = 32772, which as a signed word is 32772 - 65536 = -32764.
    EXPECT_EQ(text_x, -32764);
    text_direction = 2;
    put_text("a");
    // The first call moved only x, so y is still -32767 here. Going up, -32767 - 16 = -32783 wraps
    // to -32783 + 65536 = 32753.
    EXPECT_EQ(text_y, 32753);
}

// ---------------------------------------------------------------------------
// A program's own routines in the slots of an initialised mode, where the
// driver would otherwise take a string as one batch
// ---------------------------------------------------------------------------

std::vector<int16_t> addressed;
// Holds the driver's routine while record_address sits in its slot. It has to be filled before
// text is drawn, since record_address calls through it without a null check.
PixelAddress (*driver_pixel_address)(int16_t, int16_t) = nullptr;
// Notes the column and passes the call on, so the driver still gets a real address and the picture
// is unchanged.
PixelAddress record_address(int16_t x, int16_t y) {
    addressed.push_back(x);
    return driver_pixel_address(x, y);
}

TEST(OwnTextSlots, a_programs_own_draw_char_gets_every_character_in_every_mode_type) {
    headless::HeadlessPC pc;
    for (uint8_t mode_type = 0; mode_type <= 6; ++mode_type) {
        SCOPED_TRACE("ModeType " + std::to_string(mode_type));
        ASSERT_NE(graphics_init(mode_type, 0), 0);
        // Set after graphics_init in each pass, so that the initialised mode holds the recorder
        // when put_text runs.
        GraphState.driver.draw_char = &record_char;
        char_calls.clear();
        set_text_position(20, 30);
        text_direction = 1;
        put_text("A\x80\n\xFF");
        const std::vector<CharCall> expected = {
            {'A', 20, 30}, {-128, 28, 30}, {10, 36, 30}, {-1, 44, 30}};
        EXPECT_EQ(char_calls, expected);
        // Four characters of 8 from x = 20, the same in each of the seven mode types.
        EXPECT_EQ(text_x, 52);
    }
}

// A slot routine may move the cursor between characters: the next
// character is drawn where the cursor then is.
void move_cursor_down(int16_t code, int16_t x, int16_t y) {
    // Records the position it was given before moving the cursor, so the list shows where each
    // character was asked for.
    record_char(code, x, y);
    set_text_position(x, static_cast<int16_t>(y + 100));
}

TEST(OwnTextSlots, a_programs_draw_char_that_moves_the_cursor_moves_the_next_character) {
    headless::HeadlessPC pc;
    ASSERT_NE(graphics_init(1, 0), 0);
    GraphState.driver.draw_char = &move_cursor_down;
    char_calls.clear();
    set_text_position(0, 0);
    text_direction = 1;
    put_text("ab");
    // The advance is added to the cursor as the slot routine left it. After a at (0, 0) the cursor
    // is (0, 100), then (8, 100) for b, which moves it to (8, 200), and the last advance gives
    // (16, 200).
    const std::vector<CharCall> expected = {{'a', 0, 0}, {'b', 8, 100}};
    EXPECT_EQ(char_calls, expected);
    EXPECT_EQ(text_x, 16);
    EXPECT_EQ(text_y, 200);
}

// The driver's draw_char finds each corner through pixel_address; a program
// that puts its own routine there sees one call per character drawn (the
// clipped one is rejected before), and the picture is the driver's.
TEST(OwnTextSlots, a_programs_own_pixel_address_is_called_for_each_character) {
    for (const uint8_t mode_type : {1, 4, 6}) {
        SCOPED_TRACE("ModeType " + std::to_string(mode_type));
        // Two machines, one for the reference picture and one for the run with the program's
        // routine. dos::attach selects the one that the following calls work on.
        headless::HeadlessPC own, plain;
        dos::attach(&plain.machine());
        ASSERT_NE(graphics_init(mode_type, 0), 0);
        set_text_position(8, 40);
        put_text("xyz");
        // Copies the whole plane memory, so a stray pixel anywhere in it shows up in the
        // comparison, not just one in the text's cells.
        const std::vector<uint32_t> expected(plain.machine().vga().planes(),
                                             plain.machine().vga().planes() + pc::Vga::PLANE_SIZE);

        dos::attach(&own.machine());
        ASSERT_NE(graphics_init(mode_type, 0), 0);
        // Saved before the slot is overwritten. In the other order record_address would end up
        // calling itself.
        driver_pixel_address = GraphState.driver.pixel_address;
        GraphState.driver.pixel_address = &record_address;
        addressed.clear();
        GraphState.clip_enabled = 1;
        GraphState.clip_x0 = 0;
        GraphState.clip_y0 = 0;
        // Column 23 is the last of the second cell: x covers 8 to 15 and y covers 16 to 23, so
        // both fit whole, while z would start at 24.
        GraphState.clip_x1 = 23;
        GraphState.clip_y1 = 100;
        set_text_position(8, 40);
        put_text("xyz");  // z at x = 24 lies right of the clip
        EXPECT_EQ(addressed, (std::vector<int16_t>{8, 16}));
        // With the clip off, z is drawn in the place it was refused before, which completes the
        // picture so that it can match the reference.
        GraphState.clip_enabled = 0;
        set_text_position(24, 40);
        put_text("z");
        const std::vector<uint32_t> drawn(own.machine().vga().planes(),
                                          own.machine().vga().planes() + pc::Vga::PLANE_SIZE);
        EXPECT_TRUE(drawn == expected);
    }
}

// ---------------------------------------------------------------------------
// Pictures through the planar driver with v8x16.fnt
// ---------------------------------------------------------------------------

struct PlanarText : ::testing::Test {
    headless::HeadlessPC pc;
    // A host copy of the font: 256 glyphs of 16 bytes make 4096.
    std::array<uint8_t, 4096> font{};

    void SetUp() override {
        GraphState = pristine;
        ASSERT_EQ(graphics_init(1, 0), 18);
        // Read after graphics_init, which sets the font these tests compare the screen with.
        const dos::FarPtr f = GraphState.font_ptr;
        dos::copy_from_far(font.data(), f.segment, f.offset, font.size());
    }
    void TearDown() override { GraphState = pristine; }

    // Colour index of a pixel, read from the four planes.
    uint8_t at(int x, int y) {
        // Eight pixels share a byte in each plane. Pixel x = 13 lies in byte 1 of its line, at bit
        // 7 - 5 = 2.
        const uint32_t off =
            static_cast<uint32_t>(y) * GraphState.bytes_per_line + static_cast<uint32_t>(x) / 8;
        uint8_t c = 0;
        // Plane p supplies bit p of the colour, so colour 15 needs the bit set in all four planes.
        for (int p = 0; p < 4; ++p) {
            c |= static_cast<uint8_t>(((pc.machine().vga().plane_byte(p, off) >> (7 - (x & 7))) & 1)
                                      << p);
        }
        return c;
    }
    bool glyph_bit(int code, int col, int row) const {
        // Bit 7 is the leftmost column. Row 3 of code 0xC4 is byte 196 x 16 + 3 = 3139, so the
        // code has to be passed as 0 to 255, not as a signed char.
        return (font[static_cast<size_t>(code * 16 + row)] >> (7 - col)) & 1;
    }
    // True when the 8 x 16 cell at (x, y), scaled (h, v), shows glyph `code`
    // in text colour on colour 0.
    bool shows_glyph(int code, int x, int y, int h = 1, int v = 1) {
        // Dividing by the scale maps each screen pixel back to its font bit: at scale 2 x 3,
        // column 5 and row 7 belong to font column 2, row 2. Unlit pixels are checked too, so the
        // cell must hold nothing else.
        for (int row = 0; row < 16 * v; ++row) {
            for (int col = 0; col < 8 * h; ++col) {
                const uint8_t want = glyph_bit(code, col / h, row / v) ? GraphState.text_colour : 0;
                if (at(x + col, y + row) != want) return false;
            }
        }
        return true;
    }
    void fail_picture(const char* name) {
        // A non-fatal failure that also saves the frame. Callers write "return fail_picture(...)"
        // to end the test there, so one bad glyph gives one picture.
        ADD_FAILURE() << "picture: " << headless::save_test_picture(pc.frame(), name);
    }
};

TEST_F(PlanarText, init_leaves_the_default_text_state) {
    EXPECT_EQ(GraphState.char_height, 16);
    EXPECT_EQ(GraphState.text_colour, 15);
    EXPECT_EQ(text_direction, 1);
    EXPECT_EQ(GraphState.text_hadvance, 8);
    EXPECT_EQ(GraphState.text_vadvance, 16);
}

TEST_F(PlanarText, rightward_text_shows_each_glyph_in_its_cell) {
    set_text_position(40, 30);
    put_text("Hi\xC4\x01");
    // Kept as int because the same bytes taken from a char string could be negative and would
    // index before the font.
    const int codes[] = {'H', 'i', 0xC4, 0x01};
    for (int i = 0; i < 4; ++i) {
        if (!shows_glyph(codes[i], 40 + 8 * i, 30)) return fail_picture("text_rightward");
    }
    EXPECT_EQ(text_x, 72);
}

TEST_F(PlanarText, leftward_text_runs_right_to_left_without_mirroring) {
    text_direction = 0;
    set_text_position(200, 50);
    put_text("FL");
    // F keeps its cell at 200 and L takes the one at 192. Only the order of the cells is reversed;
    // shows_glyph still reads each from left to right.
    if (!shows_glyph('F', 200, 50) || !shows_glyph('L', 192, 50)) {
        return fail_picture("text_leftward");
    }
    EXPECT_EQ(text_x, 184);
}

TEST_F(PlanarText, downward_text_steps_by_the_font_height) {
    text_direction = 3;
    set_text_position(16, 100);
    put_text("AB");
    // The second cell starts at 100 + 16 = 116 and the cursor ends a further 16 down, at 132.
    if (!shows_glyph('A', 16, 100) || !shows_glyph('B', 16, 116)) {
        return fail_picture("text_downward");
    }
    EXPECT_EQ(text_y, 132);
}

TEST_F(PlanarText, a_clipped_first_character_is_skipped_but_moves_the_cursor) {
    set_clip(479, 639, 0, 100);  // left edge at x = 100
    set_text_position(96, 10);   // the first corner lies left of it
    put_text("MN");
    // Looks at the whole first cell, columns 96 to 103. Columns 100 to 103 lie inside the clip and
    // must be blank as well: the character is dropped whole, not cut at the edge.
    for (int y = 10; y < 26; ++y) {
        for (int x = 96; x < 104; ++x) {
            if (at(x, y) != 0) return fail_picture("text_clipped_first");
        }
    }
    if (!shows_glyph('N', 104, 10)) return fail_picture("text_clipped_first");
    EXPECT_EQ(text_x, 112);
}

TEST_F(PlanarText, scale_2_by_3_gives_16_by_48_cells) {
    set_text_scale(2, 3);
    EXPECT_EQ(GraphState.text_hadvance, 16);
    set_text_position(100, 100);
    put_text(
        "\xDB"
        "g");  // full block, then a glyph with a descender
    // The full block covers exactly its 16 x 48 cell.
    int lit = 0, min_x = 9999, max_x = -1, min_y = 9999, max_y = -1;
    // The window starts 10 pixels above and left of the block to catch spill, and ends at x = 115
    // because the g begins at 116.
    for (int y = 90; y < 160; ++y) {
        for (int x = 90; x < 116; ++x) {
            if (at(x, y) == 0) continue;
            ++lit;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    }
    // The count and the extents together prove a solid block: 768 lit pixels within 16 columns and
    // 48 rows leave no room for a gap.
    EXPECT_EQ(lit, 16 * 48);
    EXPECT_EQ(min_x, 100);
    EXPECT_EQ(max_x, 115);
    EXPECT_EQ(min_y, 100);
    EXPECT_EQ(max_y, 147);
    if (!shows_glyph(0xDB, 100, 100, 2, 3) || !shows_glyph('g', 116, 100, 2, 3)) {
        fail_picture("text_scale_2x3");
    }
}

// ---------------------------------------------------------------------------
// Quarter turns of an 8-line font
// ---------------------------------------------------------------------------

using Glyph8 = std::array<uint8_t, 8>;
using Font8 = std::array<Glyph8, 256>;

// A font whose glyphs are all different and none symmetric: glyph c holds
// c in row 0, an L in the other rows, and a mark that depends on c.
Font8 test_font8() {
    Font8 f{};
    for (int c = 0; c < 256; ++c) {
        Glyph8& g = f[static_cast<size_t>(c)];
        g[0] = static_cast<uint8_t>(c);
        for (int r = 1; r < 7; ++r)
            g[static_cast<size_t>(r)] = 0x40;
        g[7] = 0x7E;
        // The row is 1 to 6, so rows 0 and 7 stay as they are, and the bit is at most 0x10, clear
        // of the L's 0x40. Glyph 9 gets 0x01 << 4 = 0x10 in row 1 + 3 = 4, making that row 0x50.
        g[static_cast<size_t>(1 + c % 6)] |= static_cast<uint8_t>(0x01 << (c % 5));
    }
    return f;
}

bool pixel8(const Glyph8& g, int x, int y) {
    // Column 0 is bit 7, as in the stored font.
    return (g[static_cast<size_t>(y)] >> (7 - x)) & 1;
}

// Pixel (x, y) moves to (y, 7 - x).
Glyph8 turned(const Glyph8& g) {
    Glyph8 out{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The old column picks the new row and the old row picks the new bit. The top right
            // pixel (7, 0) goes to row 0, bit 0x80, the top left.
            if (pixel8(g, x, y)) out[static_cast<size_t>(7 - x)] |= static_cast<uint8_t>(0x80 >> y);
        }
    }
    return out;
}

struct RotateFont : ::testing::Test {
    headless::HeadlessPC pc;
    Font8 original = test_font8();

    void SetUp() override {
        GraphState = pristine;
        // 256 glyphs of 8 bytes are 2048 bytes, or 128 paragraphs. The extra one makes room for
        // the starting offset of 8: the data ends at 2056 of 2064 bytes.
        const uint16_t seg = dos::allocate_paragraphs(2048 / 16 + 1);
        ASSERT_NE(seg, 0);
        GraphState.font_ptr = {seg, 8};  // an offset that is not paragraph-aligned
        GraphState.char_height = 8;
        // Comes last, since it writes through font_ptr.
        store(original);
    }
    void TearDown() override { GraphState = pristine; }

    void store(const Font8& f) {
        for (int c = 0; c < 256; ++c) {
            dos::copy_to_far(GraphState.font_ptr.segment,
                             static_cast<uint16_t>(GraphState.font_ptr.offset + 8 * c),
                             f[static_cast<size_t>(c)].data(), 8);
        }
    }
    Font8 stored() {
        Font8 f{};
        for (int c = 0; c < 256; ++c) {
            dos::copy_from_far(f[static_cast<size_t>(c)].data(), GraphState.font_ptr.segment,
                               static_cast<uint16_t>(GraphState.font_ptr.offset + 8 * c), 8);
        }
        return f;
    }
    static Font8 turned_times(const Font8& f, int turns) {
        Font8 out = f;
        for (Glyph8& g : out) {
            // Zero turns return the font unchanged, which is the result expected of a full circle.
            for (int i = 0; i < turns; ++i)
                g = turned(g);
        }
        return out;
    }
};

TEST_F(RotateFont, quarter_turn_moves_pixel_x_y_to_y_7_minus_x) {
    rotate_font_quarter();
    EXPECT_EQ(stored(), turned_times(original, 1));
}

TEST_F(RotateFont, quarter_turn_is_anticlockwise_on_the_screen) {
    Font8 f = original;
    // Bytes written by hand, so the sense of the turn is checked without relying on turned().
    f[0] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF};  // L, corner bottom-left
    f[1] = {0x01, 0, 0, 0, 0, 0, 0, 0};                       // top-right pixel
    store(f);
    rotate_font_quarter();
    const Font8 now = stored();
    // The L's corner is now at the bottom right: full bottom row, full right column.
    EXPECT_EQ(now[0], (Glyph8{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}));
    EXPECT_EQ(now[1], (Glyph8{0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RotateFont, angle_selects_the_number_of_quarter_turns) {
    struct Case {
        int16_t angle;
        int turns;
    };
    // An angle counts as the next multiple of 90 above it, and anything up to 90 as one turn, zero
    // and negatives included. 91 gives 2, and 32767 / 90 is just over 364, so 365 turns, which
    // equal 365 % 4 = 1.
    const Case cases[] = {{90, 1},  {1, 1},   {91, 2}, {180, 2}, {181, 3},    {270, 3},
                          {360, 4}, {450, 5}, {0, 1},  {-90, 1}, {-32768, 1}, {32767, 365}};
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle));
        // rotate_font works on the font in place, so each case needs the unturned font put back
        // first.
        store(original);
        rotate_font(c.angle);
        EXPECT_EQ(stored(), turned_times(original, c.turns % 4));
    }
}

TEST_F(RotateFont, four_quarter_turns_restore_the_font) {
    rotate_font(90);
    // Without this check a rotate_font that did nothing would pass, since the font would equal
    // itself at the end.
    ASSERT_NE(stored(), original);
    rotate_font(270);
    EXPECT_EQ(stored(), original);
}

TEST_F(RotateFont, a_font_not_8_lines_high_is_left_alone) {
    for (uint16_t height : {0, 7, 14, 16}) {
        GraphState.char_height = height;
        rotate_font(90);
        EXPECT_EQ(stored(), original) << "height " << height;
    }
}

TEST_F(RotateFont, the_default_16_line_font_does_not_turn) {
    // Drops the 8-line font that SetUp installed, so that graphics_init supplies the 16-line one.
    GraphState = pristine;
    ASSERT_EQ(graphics_init(1, 0), 18);
    std::array<uint8_t, 4096> before{}, after{};
    const dos::FarPtr f = GraphState.font_ptr;
    dos::copy_from_far(before.data(), f.segment, f.offset, before.size());
    rotate_font(90);
    dos::copy_from_far(after.data(), f.segment, f.offset, after.size());
    EXPECT_EQ(before, after);
}

TEST_F(PlanarText, a_loaded_8_line_font_turns_on_the_screen) {
    const Font8 f = test_font8();
    // The process number keeps test runs going on at the same time from writing to one file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("text_tests_8x8_" + std::to_string(::getpid()) + ".fnt"))
                                 .string();
    {
        // The inner block closes the stream, so all 2048 bytes are flushed before the font is
        // loaded.
        std::ofstream out(path, std::ios::binary);
        for (const Glyph8& g : f)
            out.write(reinterpret_cast<const char*>(g.data()), 8);
    }
    ASSERT_EQ(load_bitmap_font(path.c_str(), 8), 0);
    std::filesystem::remove(path);
    ASSERT_EQ(GraphState.char_height, 8);
    rotate_font(90);
    set_text_position(40, 40);
    put_text("\x01\xF0");
    const int codes[] = {0x01, 0xF0};
    for (int i = 0; i < 2; ++i) {
        // The expected cell is worked out from the host's copy with turned(), then compared pixel
        // by pixel with the screen. The cells are 8 x 8, the second one starting at x = 48.
        const Glyph8 want = turned(f[static_cast<size_t>(codes[i])]);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint8_t expected = pixel8(want, x, y) ? GraphState.text_colour : 0;
                if (at(40 + 8 * i + x, 40 + y) != expected) {
                    return fail_picture("text_turned_8_line_font");
                }
            }
        }
    }
}

}  // namespace
