// The 16-colour planar driver: pixels, lines, pattern fills, border scans,
// characters, images and block copies, checked on the emulated planes, the
// scan-out and the port trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"
#include "tests/driver_slots.h"

namespace {

// GraphState as the program starts with it; each Screen begins from it.
const GraphStateRecord pristine = GraphState;

using Pixel = std::pair<int, int>;  // x, y
using Pixels = std::set<Pixel>;

// Index and data of one graphics controller write. The defaulted equality lets a test compare a
// whole vector of these at once, so a missing, extra or reordered write fails just as a wrong
// value does.
struct GcWrite {
    uint8_t index, value;
    bool operator==(const GcWrite&) const = default;
};

// A machine in a planar ModeType, replacing, colour 15, clipped to the screen.
struct Screen {
    // As a member it is constructed before the constructor body runs, so the emulated adapter
    // exists by the time graphics_init programs it.
    headless::HeadlessPC pc;

    // GraphState is global, so the copy from pristine undoes whatever an earlier test or Screen
    // left there: clip, pattern, style, text scale. It has to come before graphics_init, which
    // fills in the mode's own values. begin_draw comes last because it carries write_op into the
    // adapter. A second Screen in the same test resets GraphState again, so clip and colours set
    // for the first one are gone.
    explicit Screen(uint8_t mode_type = 1) {
        GraphState = pristine;
        graphics_init(mode_type, 0);
        GraphState.colour = 15;
        GraphState.write_op = WRITE_REPLACE;
        GraphState.driver.begin_draw();
    }
    pc::Vga& vga() { return pc.machine().vga(); }

    // Linear offset within a plane, not a segment offset: it runs on past 64 KB. With 80-byte rows
    // (13, 2) gives 2 * 80 + 1 = 161; with 128-byte rows (0, 512) gives 10000h, the first byte of
    // the second window. Coordinates must not be negative, as the casts would turn them into huge
    // offsets.
    uint32_t byte_offset(int x, int y) const {
        return static_cast<uint32_t>(y) * GraphState.bytes_per_line + static_cast<uint32_t>(x) / 8;
    }
    // Reads the planes directly and not through get_pixel, so a driver read that is wrong cannot
    // hide a driver write that is wrong. Plane p supplies bit p of the colour.
    uint8_t colour_at(int x, int y) {
        const uint32_t off = byte_offset(x, y);
        // Pixels run from the high bit down: x = 13 is the sixth pixel of its byte and so bit 2.
        const int bit = 7 - (x & 7);
        uint8_t c = 0;
        for (int p = 0; p < 4; ++p)
            c |= ((vga().plane_byte(p, off) >> bit) & 1) << p;
        return c;
    }
    // Writes all four planes, clearing the bit where the colour has a 0, so an old colour is
    // replaced and not merged; the other seven pixels of the byte are kept. Registers such as the
    // bit mask and function play no part, since nothing goes through a port.
    void set_colour_at(int x, int y, uint8_t c) {
        const uint32_t off = byte_offset(x, y);
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        for (int p = 0; p < 4; ++p) {
            const uint8_t old = vga().plane_byte(p, off);
            vga().set_plane_byte(p, off, (c >> p) & 1 ? old | bit : old & ~bit);
        }
    }
    // Every pixel of the virtual screen whose colour is not 0.
    Pixels lit() {
        Pixels out;
        const uint32_t rows = static_cast<uint32_t>(GraphState.virtual_max_y) + 1;
        for (uint32_t off = 0; off < rows * GraphState.bytes_per_line; ++off) {
            // The OR of the four planes has a 1 wherever the colour is not 0, so a pixel counts
            // once whatever planes it is in. A byte that is blank in all of them skips the bit
            // loop, which matters with a whole virtual screen to search.
            uint8_t any = 0;
            for (int p = 0; p < 4; ++p)
                any |= vga().plane_byte(p, off);
            for (int b = 0; any != 0 && b < 8; ++b) {
                if (any & (0x80 >> b)) {
                    // The inverse of byte_offset: with 80-byte rows, offset 161 and b = 5 give x =
                    // 161 % 80 * 8 + 5 = 13 and y = 161 / 80 = 2.
                    out.insert({static_cast<int>(off % GraphState.bytes_per_line * 8 + b),
                                static_cast<int>(off / GraphState.bytes_per_line)});
                }
            }
        }
        return out;
    }
    // Plane bytes of the whole virtual screen, for before/after comparisons.
    std::vector<uint8_t> planes() {
        // The bytes come plane after plane, so offset off of plane p lands at index p * n + off.
        // The two-window fill test divides by the plane size to get back to plane and offset and
        // depends on this order.
        std::vector<uint8_t> out;
        const uint32_t n =
            (static_cast<uint32_t>(GraphState.virtual_max_y) + 1) * GraphState.bytes_per_line;
        for (int p = 0; p < 4; ++p) {
            for (uint32_t off = 0; off < n; ++off)
                out.push_back(vga().plane_byte(p, off));
        }
        return out;
    }
    // Deterministic noise in every plane of the virtual screen.
    void fill_noise(uint32_t seed) {
        const uint32_t n =
            (static_cast<uint32_t>(GraphState.virtual_max_y) + 1) * GraphState.bytes_per_line;
        for (int p = 0; p < 4; ++p) {
            for (uint32_t off = 0; off < n; ++off) {
                // The seed runs on from one plane into the next, so the planes hold different
                // bytes and a mix-up between them shows. The same starting seed gives the same
                // picture, and the byte is taken from bits 16 to 23 because the low bits of such a
                // generator repeat after short periods.
                seed = seed * 1103515245u + 12345u;
                vga().set_plane_byte(p, off, static_cast<uint8_t>(seed >> 16));
            }
        }
    }
    // Clearing first drops the writes made by set-up or by an earlier case, so the trace holds
    // just what follows this call. Call it after any begin_draw that is not under test.
    void trace() {
        pc.machine().clear_port_trace();
        pc.machine().trace_ports(true);
    }
    // Graphics controller writes of the trace, 16-bit index/data pairs and
    // 8-bit data writes to the selected index alike.
    std::vector<GcWrite> gc_writes() {
        std::vector<GcWrite> out;
        // The index register keeps its value between writes, so it is carried across the loop. It
        // starts at 0 here, so a lone data write ahead of the first index write in the trace would
        // be listed under index 0.
        uint8_t selected = 0;
        for (const pc::PortWrite& w : pc.machine().port_trace()) {
            // A 16-bit write to 3CEh sends the low byte to the index port and the high byte to the
            // data port: 1803h is index 03h, value 18h. An 8-bit write to 3CEh merely selects and
            // adds no entry until data follows at 3CFh.
            if (w.port == 0x3CE && w.width == 16) {
                selected = static_cast<uint8_t>(w.value);
                out.push_back({selected, static_cast<uint8_t>(w.value >> 8)});
            } else if (w.port == 0x3CE) {
                selected = static_cast<uint8_t>(w.value);
            } else if (w.port == 0x3CF) {
                out.push_back({selected, static_cast<uint8_t>(w.value)});
            }
        }
        return out;
    }
    std::vector<uint8_t> map_mask_writes() {
        std::vector<uint8_t> out;
        for (const pc::PortWrite& w : pc.machine().port_trace()) {
            // The sequencer takes the same index/data pairs: 0802h selects plane 3 alone and 0F02h
            // all four. Map mask writes made as two 8-bit writes would not be collected.
            if (w.port == 0x3C4 && w.width == 16 && (w.value & 0xFF) == 0x02) {
                out.push_back(static_cast<uint8_t>(w.value >> 8));
            }
        }
        return out;
    }
    // The adapter state every drawing routine relies on.
    void expect_drawing_state(uint8_t write_op) {
        // With Enable Set/Reset at 0Fh the four planes take their data from Set/Reset, so the byte
        // the CPU writes does not matter. Mode 00h is write mode 0 with read mode 0, and map mask
        // 0Fh leaves no plane write-protected. A routine that changes one of these must put it
        // back before it returns.
        EXPECT_EQ(vga().gc(0x01), 0x0F);
        EXPECT_EQ(vga().gc(0x03), write_op);
        EXPECT_EQ(vga().gc(0x05), 0x00);
        EXPECT_EQ(vga().seq(0x02), 0x0F);
    }
};

// Both ends belong to the row, so (3, 30, y) is 28 pixels; x1 below x0 gives an empty set.
Pixels row_pixels(int x0, int x1, int y) {
    Pixels out;
    for (int x = x0; x <= x1; ++x)
        out.insert({x, y});
    return out;
}

// The pixels of an unclipped line under line_style FFh: the left end first,
// Bresenham with the shallow case taking |dy| = dx.
Pixels model_line(int x1, int y1, int x2, int y2) {
    // Starting from the left end makes the result independent of the order of the two points, as
    // ties in the decision would otherwise round the other way. A vertical line is not swapped,
    // which makes no difference to the set.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    Pixels out;
    const int dx = x2 - x1, dy = y2 - y1, sy = dy < 0 ? -1 : 1;
    const int major = std::max(dx, std::abs(dy)), minor = std::min(dx, std::abs(dy));
    // For (0, 0) to (10, 3) major is 10 and minor 3, so d starts at -4 and becomes 2 after the
    // first pixel. The second step then moves down a row and leaves d at 2 - 14 = -12, so y
    // changes on reaching x = 2, and later at x = 5 and x = 9.
    int d = 2 * minor - major, x = x1, y = y1;
    // The bound is inclusive, giving major + 1 pixels with both ends among them. A single point
    // has major 0 and still yields its one pixel.
    for (int i = 0; i <= major; ++i) {
        out.insert({x, y});
        if (std::abs(dy) <= dx) {
            ++x;
            if (d >= 0) y += sy;
        } else {
            y += sy;
            if (d >= 0) ++x;
        }
        // The branches above must see the old value of d, so it is updated last, and the choice of
        // increment reads that same old value.
        d += d >= 0 ? 2 * (minor - major) : 2 * minor;
    }
    return out;
}

// --- Adapter set-up ---

TEST(planar_begin_draw, programs_function_mode_and_enable_set_reset_in_order) {
    // write_op is changed before the trace starts and the adapter still holds the replace function
    // from the constructor. The value 18h in index 03h therefore has to come from this begin_draw.
    Screen s;
    GraphState.write_op = WRITE_XOR;
    s.trace();
    GraphState.driver.begin_draw();
    EXPECT_EQ(s.gc_writes(), (std::vector<GcWrite>{{0x03, 0x18}, {0x05, 0x00}, {0x01, 0x0F}}));
    s.expect_drawing_state(WRITE_XOR);
}

// Together these writes give plain CPU access back: with Enable Set/Reset 0 the CPU's byte reaches
// the planes again, function 0 stores it unchanged and bit mask FFh lets all eight pixels through.
TEST(planar_end_draw, restores_bios_defaults_in_order) {
    Screen s;
    s.trace();
    GraphState.driver.end_draw();
    EXPECT_EQ(s.gc_writes(), (std::vector<GcWrite>{{0x01, 0x00}, {0x03, 0x00}, {0x08, 0xFF}}));
}

// Both variants' tables: every slot filled, each with its own pixel_address,
// and the routines that do not address pixels shared.
TEST(planar_driver, both_tables_fill_every_slot) {
    for (const DriverTable* t : {&planar_driver, &planar_driver_1024}) {
        std::vector<const void*> slots = public_slots(*t);
        // pixel_address is appended by hand, so the null check covers it along with the slots that
        // public_slots lists.
        slots.push_back(reinterpret_cast<const void*>(t->pixel_address));
        for (const void* slot : slots)
            EXPECT_NE(slot, nullptr);
    }
    EXPECT_EQ(planar_driver.pixel_address, &planar_pixel_address);
    EXPECT_EQ(planar_driver_1024.pixel_address, &planar_pixel_address_1024);
    // put_pixel depends on how a coordinate becomes an address and so exists once per variant.
    // begin_draw and draw_char must be the very same functions in both tables.
    EXPECT_NE(planar_driver.put_pixel, planar_driver_1024.put_pixel);
    EXPECT_EQ(planar_driver.begin_draw, planar_driver_1024.begin_draw);
    EXPECT_EQ(planar_driver.draw_char, planar_driver_1024.draw_char);
}

// --- Addressing ---

TEST(planar_pixel_address, row_variant_and_1024_wide_variant) {
    Screen s;
    // Offset 2 * 80 + 1 = 161. The bit field counts from the left, 13 & 7 = 5, with the mask 80h
    // >> 5 = 04h; it is not the shift count from the right that colour_at uses.
    const PixelAddress a = planar_pixel_address(13, 2);
    EXPECT_EQ(a.segment, 0xA000);
    EXPECT_EQ(a.offset, 2 * 80 + 1);
    EXPECT_EQ(a.mask, 0x80 >> 5);
    EXPECT_EQ(a.bit, 5);

    // The wide variant is called directly while the mode has 80-byte rows, so its results must
    // come from a fixed row of 128 bytes: 511 * 128 + 127 = FFFFh, the last byte of the first
    // window. Row 512 would be 10000h, so the segment moves on to B000h and the offset starts
    // again from 0.
    const PixelAddress low = planar_pixel_address_1024(1023, 511);
    EXPECT_EQ(low.segment, 0xA000);
    EXPECT_EQ(low.offset, 0xFFFF);
    const PixelAddress high = planar_pixel_address_1024(8, 512);
    EXPECT_EQ(high.segment, 0xB000);
    EXPECT_EQ(high.offset, 1);
    EXPECT_EQ(high.mask, 0x80);
}

// --- Pixels ---

TEST(planar_put_pixel, sets_bit_mask_then_set_reset_and_draws_one_pixel) {
    // x = 13 is bit 2 of its byte, hence mask 04h. The trace starts after the constructor's
    // begin_draw, so these two writes are all that put_pixel itself may make.
    Screen s;
    GraphState.colour = 9;
    s.trace();
    GraphState.driver.put_pixel(13, 2);
    EXPECT_EQ(s.gc_writes(), (std::vector<GcWrite>{{0x08, 0x04}, {0x00, 9}}));
    EXPECT_EQ(s.lit(), (Pixels{{13, 2}}));
    EXPECT_EQ(s.colour_at(13, 2), 9);
}

TEST(planar_put_pixel, draws_nothing_outside_clip_rect) {
    Screen s;
    // The larger corner is passed first. The limits are inclusive: the loop tries the pixel just
    // outside each of the four edges and x = -1, and the corner (20, 20) is then drawn.
    set_clip(20, 20, 10, 10);
    for (const Pixel& p :
         {Pixel{9, 15}, Pixel{21, 15}, Pixel{15, 9}, Pixel{15, 21}, Pixel{-1, 15}}) {
        GraphState.driver.put_pixel(static_cast<int16_t>(p.first), static_cast<int16_t>(p.second));
    }
    EXPECT_TRUE(s.lit().empty());
    GraphState.driver.put_pixel(20, 20);
    EXPECT_EQ(s.lit(), (Pixels{{20, 20}}));
}

TEST(planar_put_pixel, combines_with_write_op) {
    Screen s;
    const struct {
        // Expected values for 0110 on the screen and 1100 drawn: AND leaves 0100, OR 1110 and XOR
        // 1010. The three results differ, so one function cannot pass for another.
        uint8_t op, expected;
    } cases[] = {{WRITE_AND, 0b0100}, {WRITE_OR, 0b1110}, {WRITE_XOR, 0b1010}};
    for (const auto& c : cases) {
        // The pixel is put back for each case, since the one before has changed it, and begin_draw
        // must follow the change of write_op for the new function to reach the adapter.
        s.set_colour_at(5, 5, 0b0110);
        GraphState.colour = 0b1100;
        GraphState.write_op = c.op;
        GraphState.driver.begin_draw();
        GraphState.driver.put_pixel(5, 5);
        EXPECT_EQ(s.colour_at(5, 5), c.expected) << "write_op " << int{c.op};
        EXPECT_EQ(s.colour_at(4, 5), 0);
        EXPECT_EQ(s.colour_at(6, 5), 0);
    }
}

TEST(planar_get_pixel, reads_planes_3_to_0_and_leaves_read_map_0) {
    Screen s;
    // Four different read map selections are needed, one per plane. Taking plane 0 last leaves the
    // read map at 0 without a further write, which the last check here depends on.
    s.set_colour_at(100, 50, 13);  // planes 3, 2, 1, 0 hold 1, 1, 0, 1
    s.trace();
    EXPECT_EQ(GraphState.driver.get_pixel(100, 50), 13);
    EXPECT_EQ(s.gc_writes(), (std::vector<GcWrite>{{0x04, 3}, {0x04, 2}, {0x04, 1}, {0x04, 0}}));
    EXPECT_EQ(GraphState.driver.get_pixel(101, 50), 0);
    EXPECT_EQ(s.vga().gc(0x04), 0);
}

// --- Lines ---

TEST(planar_draw_line, listed_shallow_line) {
    // The pixels are written out by hand, so this case holds without model_line and also pins down
    // its tie rule: at x = 4 the decision is exactly 0 and the line moves down, putting x = 5 on
    // row 2.
    Screen s;
    GraphState.driver.draw_line(0, 0, 10, 3);
    EXPECT_EQ(s.lit(), (Pixels{{0, 0},
                               {1, 0},
                               {2, 1},
                               {3, 1},
                               {4, 1},
                               {5, 2},
                               {6, 2},
                               {7, 2},
                               {8, 2},
                               {9, 3},
                               {10, 3}}));
}

TEST(planar_draw_line, horizontal_line_either_direction) {
    for (const bool reversed : {false, true}) {
        Screen s;
        if (reversed) {
            GraphState.driver.draw_line(30, 7, 3, 7);
        } else {
            GraphState.driver.draw_line(3, 7, 30, 7);
        }
        EXPECT_EQ(s.lit(), row_pixels(3, 30, 7));
    }
}

// Both directions of every kind of line draw the same pixels, both ends
// included, in the line's colour only.
TEST(planar_draw_line, both_directions_match_bresenham) {
    // Covers the separate paths: shallow, steep, vertical, horizontal, |dy| equal to dx (100,100
    // to 107,93), a whole byte (x 8 to 15) and a single point.
    const int lines[][4] = {
        {0, 0, 10, 3},     {5, 40, 5, 10},     {100, 100, 107, 93},  {20, 20, 23, 60},
        {50, 10, 10, 30},  {300, 5, 301, 200}, {7, 7, 600, 470},     {639, 0, 0, 479},
        {8, 100, 15, 100}, {3, 3, 3, 3},       {200, 300, 250, 250}, {10, 400, 12, 300},
    };
    for (const auto& l : lines) {
        const Pixels want = model_line(l[0], l[1], l[2], l[3]);
        for (const bool reversed : {false, true}) {
            Screen s;
            GraphState.colour = 6;
            if (reversed) {
                GraphState.driver.draw_line(l[2], l[3], l[0], l[1]);
            } else {
                GraphState.driver.draw_line(l[0], l[1], l[2], l[3]);
            }
            EXPECT_EQ(s.lit(), want) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3]
                                     << (reversed ? " reversed" : "");
            // lit() shows just that some plane is set. Checking for colour 6 also proves that
            // planes 1 and 2 are on and planes 0 and 3 off at each pixel.
            for (const Pixel& p : want)
                ASSERT_EQ(s.colour_at(p.first, p.second), 6);
        }
    }
}

TEST(planar_draw_line, is_clipped_to_clip_rect) {
    Screen s;
    GraphState.driver.draw_line(-10, 5, 20, 5);
    EXPECT_EQ(s.lit(), row_pixels(0, 20, 5));

    Screen t;
    // The line passes through (-1, 1), (0, 0) and (1, -1), and only the middle one is on the
    // screen. Clipping has to keep a line that has shrunk to a single point.
    GraphState.driver.draw_line(-1, 1, 1, -1);
    EXPECT_EQ(t.lit(), (Pixels{{0, 0}}));

    Screen u;
    set_clip(100, 100, 50, 50);
    // The 45 degree line enters and leaves the clip rectangle exactly at its corners, so the
    // visible part runs from (50, 50) to (100, 100), both included.
    GraphState.driver.draw_line(0, 0, 200, 200);
    EXPECT_EQ(u.lit(), model_line(50, 50, 100, 100));
    // The set is unchanged from the check before, so this second line must have added nothing.
    GraphState.driver.draw_line(0, 10, 40, 10);  // wholly left and above
    EXPECT_EQ(u.lit(), model_line(50, 50, 100, 100));
}

TEST(planar_draw_line, xor_twice_restores_the_screen) {
    Screen s;
    s.fill_noise(7);
    const std::vector<uint8_t> before = s.planes();
    GraphState.write_op = WRITE_XOR;
    // Needed after the change of write_op: the constructor programmed replace, and under replace
    // the second pass could not bring the noise back.
    GraphState.driver.begin_draw();
    // A pixel returns to its old value when it is flipped an even number of times over both
    // passes, so each line must reach the same pixels each time. Steep, vertical, horizontal and
    // shallow lines are all included.
    for (int pass = 0; pass < 2; ++pass) {
        GraphState.driver.draw_line(3, 9, 500, 20);
        GraphState.driver.draw_line(30, 400, 33, 10);
        GraphState.driver.draw_line(100, 100, 100, 300);
        GraphState.driver.draw_line(0, 200, 639, 200);
    }
    EXPECT_EQ(s.planes(), before);
}

TEST(planar_draw_line, style_of_horizontal_line_is_tied_to_x) {
    Screen s;
    GraphState.line_style = 0xF0;
    // F0h covers the left four pixels of a byte. Of x = 4 to 11, pixels 4 to 7 fall on the clear
    // half of byte 0 and 8 to 11 on the set half of byte 1. Counting the style from the start of
    // the line would give 4 to 7 instead.
    GraphState.driver.draw_line(4, 10, 11, 10);
    EXPECT_EQ(s.lit(), row_pixels(8, 11, 10));
}

// Spans with every edge alignment (edges in one byte, partial, whole bytes)
// and styles whose edge bits are all set, mixed or clear, XORed over noise:
// exactly the styled pixels of the row change, and the latches hold the old
// planes of the span's last byte, as after the last byte's read.
TEST(planar_draw_line, horizontal_spans_at_every_alignment_change_only_their_pixels) {
    Screen s;
    s.fill_noise(11);
    GraphState.write_op = WRITE_XOR;
    GraphState.driver.begin_draw();
    const int y = 33;
    for (const uint8_t style : {0xFF, 0xA5, 0x00, 0x7E}) {
        GraphState.line_style = style;
        for (int x0 = 0; x0 < 16; ++x0) {
            // The value is the distance between the ends, so a span has length + 1 pixels. It
            // starts at 1 because equal ends are a single point, which follows style bit 7 and not
            // x.
            for (const int length : {1, 2, 7, 8, 9, 15, 16, 17, 24, 31}) {
                const int x1 = x0 + length;
                SCOPED_TRACE(testing::Message()
                             << "style " << int(style) << " x " << x0 << ".." << x1);
                // Taken afresh for each span, as the spans before it have already changed the row.
                // 128 bytes is the row of ModeType 6, and the assertion keeps a wider row from
                // running past the array.
                uint8_t before[4][128];
                ASSERT_LE(GraphState.bytes_per_line, 128);
                for (int p = 0; p < 4; ++p) {
                    for (int b = 0; b < GraphState.bytes_per_line; ++b)
                        before[p][b] = s.vga().plane_byte(p, s.byte_offset(b * 8, y));
                }
                // Drawn from right to left, so the exchange of the ends is exercised as well; the
                // style must still line up with x.
                GraphState.driver.draw_line(static_cast<int16_t>(x1), y, static_cast<int16_t>(x0),
                                            y);
                for (int b = 0; b < GraphState.bytes_per_line; ++b) {
                    uint8_t flip = 0;
                    for (int bit = 0; bit < 8; ++bit) {
                        const int x = b * 8 + bit;
                        // The expected change is built pixel by pixel, without edge masks. Colour
                        // 15 means that the same bits flip in all four planes.
                        if (x >= x0 && x <= x1 && (style & (0x80 >> bit))) flip |= 0x80 >> bit;
                    }
                    for (int p = 0; p < 4; ++p)
                        ASSERT_EQ(s.vga().plane_byte(p, s.byte_offset(b * 8, y)),
                                  before[p][b] ^ flip)
                            << "plane " << p << " byte " << b;
                }
                const int last = x1 / 8;
                // Plane p sits in bits 8p to 8p + 7 of the latch word. The last byte must be read
                // even when the style has no bit in it, style 00h included. The cast on plane 3
                // keeps the shift by 24 out of the sign bit of an int.
                EXPECT_EQ(s.vga().latches(), before[0][last] | before[1][last] << 8 |
                                                 before[2][last] << 16 |
                                                 uint32_t{before[3][last]} << 24);
            }
        }
    }
}

TEST(planar_draw_line, style_of_vertical_line_counts_from_the_top) {
    for (const bool upward : {false, true}) {
        Screen s;
        GraphState.line_style = 0xF0;
        // F0h draws four pixels and then skips four. The line is taken from its top in both cases,
        // so rows 30 to 33 are lit even when it is given from row 37 upward.
        if (upward) {
            GraphState.driver.draw_line(20, 37, 20, 30);
        } else {
            GraphState.driver.draw_line(20, 30, 20, 37);
        }
        EXPECT_EQ(s.lit(), (Pixels{{20, 30}, {20, 31}, {20, 32}, {20, 33}}));
    }
}

TEST(planar_draw_line, single_point_follows_style_bit_7) {
    Screen s;
    // x = 9 would fall on bit 6 if the style were tied to x: 7Fh would then draw the point and 80h
    // would not. The results are the other way round, so a point behaves like the first pixel of a
    // vertical line.
    GraphState.line_style = 0x7F;
    GraphState.driver.draw_line(9, 9, 9, 9);
    EXPECT_TRUE(s.lit().empty());
    GraphState.line_style = 0x80;
    GraphState.driver.draw_line(9, 9, 9, 9);
    EXPECT_EQ(s.lit(), (Pixels{{9, 9}}));
}

TEST(planar_draw_line, style_of_shallow_line_is_tied_to_x) {
    Screen s;
    GraphState.line_style = 0xAA;  // even x only
    GraphState.driver.draw_line(0, 0, 10, 3);
    Pixels want;
    for (const Pixel& p : model_line(0, 0, 10, 3)) {
        if (p.first % 2 == 0) want.insert(p);
    }
    EXPECT_EQ(s.lit(), want);
}

TEST(planar_draw_line, style_of_steep_line_turns_with_each_pixel) {
    // Pixel i from point 1 is drawn when bit ((7 - x mod 8) - (i + 1)) mod 8
    // of line_style is 1.
    for (const bool downward : {true, false}) {
        Screen s;
        GraphState.line_style = 0x96;
        const int x1 = 13, y1 = downward ? 10 : 50, x2 = 18, y2 = downward ? 50 : 10;
        GraphState.driver.draw_line(x1, y1, x2, y2);
        Pixels all = model_line(x1, y1, x2, y2);
        // The set is ordered by x and then y, which for an upward line is not the order of drawing
        // within a column. A steep line has one pixel per row, so sorting by y from point 1 gives
        // each pixel its index i.
        std::vector<Pixel> ordered(all.begin(), all.end());
        std::sort(ordered.begin(), ordered.end(), [&](const Pixel& a, const Pixel& b) {
            return downward ? a.second < b.second : a.second > b.second;
        });
        Pixels want;
        for (int i = 0; i < static_cast<int>(ordered.size()); ++i) {
            // The remainder of a negative number is negative in C++, so 8 is added and the
            // remainder taken again. For x = 13 and i = 2 this is 2 - 3 = -1, which becomes bit 7,
            // and 96h has that bit set. For i = 0 it is bit 1, also set.
            const int bit = (((7 - ordered[i].first % 8) - (i + 1)) % 8 + 8) % 8;
            if ((0x96 >> bit) & 1) want.insert(ordered[i]);
        }
        EXPECT_EQ(s.lit(), want) << (downward ? "downward" : "upward");
    }
}

// --- fill_rect ---

TEST(planar_fill_rect, pattern_rows_follow_pattern_row) {
    Screen s;
    const uint8_t pattern[8] = {0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C};
    set_fill(5, 0, 0, pattern);
    GraphState.driver.fill_rect(0, 0, 7, 0);
    EXPECT_EQ(s.lit(), (Pixels{{0, 0}, {7, 0}}));
    EXPECT_EQ(s.colour_at(0, 0), 5);

    Screen t;
    // Starting at pattern row 7, the first screen row uses 3Ch (x 2 to 5) and the second wraps to
    // row 0, 81h (x 0 and 7). pattern_row must still be 7 afterwards, so the fill may not use the
    // global as its running counter.
    set_fill(5, 0, 7, pattern);
    GraphState.driver.fill_rect(0, 0, 7, 1);
    EXPECT_EQ(t.lit(), (Pixels{{2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 1}, {7, 1}}));
    EXPECT_EQ(GraphState.pattern_row, 7);
}

TEST(planar_fill_rect, pattern_is_tied_to_the_screen_and_keeps_zero_bits) {
    Screen s;
    s.set_colour_at(13, 21, 3);
    const uint8_t pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    set_fill(12, 0, 0, pattern);
    GraphState.driver.fill_rect(13, 20, 40, 26);
    for (int y = 18; y <= 28; ++y) {
        for (int x = 10; x <= 44; ++x) {
            const bool inside = x >= 13 && x <= 40 && y >= 20 && y <= 26;
            // The two directions have different origins: the pattern row counts from the top of
            // the rectangle, while the column follows the screen's x modulo 8. Starting at x = 13
            // therefore begins in the middle of a pattern byte.
            const bool bit = (pattern[(y - 20) & 7] >> (7 - x % 8)) & 1;
            const uint8_t want = inside && bit ? 12 : (x == 13 && y == 21 ? 3 : 0);
            ASSERT_EQ(s.colour_at(x, y), want) << x << "," << y;
        }
    }
}

TEST(planar_fill_rect, same_byte_uses_both_edge_masks_in_one_write) {
    Screen s;
    s.trace();
    // Pixels 2 to 5 lie in one byte: the left mask is FFh >> 2 = 3Fh, the right mask FFh << 2
    // keeps FCh, and together they are 3Ch. Handling the edges one after the other would show two
    // masks here.
    GraphState.driver.fill_rect(2, 3, 5, 3);
    const std::vector<GcWrite> writes = s.gc_writes();
    std::vector<uint8_t> masks;
    for (const GcWrite& w : writes) {
        if (w.index == 0x08) masks.push_back(w.value);
    }
    EXPECT_EQ(masks, (std::vector<uint8_t>{0x3C}));
    EXPECT_EQ(s.lit(), row_pixels(2, 5, 3));
}

TEST(planar_fill_rect, spans_many_bytes_with_partial_edges) {
    Screen s;
    GraphState.fill_colour = 10;
    // The left edge is x = 3 with mask 1Fh and the right edge x = 250, bit 2 of byte 31, with mask
    // E0h. Bytes 1 to 30 between them are written whole.
    GraphState.driver.fill_rect(3, 100, 250, 102);
    Pixels want;
    for (int y = 100; y <= 102; ++y) {
        for (const Pixel& p : row_pixels(3, 250, y))
            want.insert(p);
    }
    EXPECT_EQ(s.lit(), want);
    EXPECT_EQ(s.colour_at(250, 102), 10);
}

TEST(planar_fill_rect, taller_rectangle_partly_outside_is_clipped_to_the_intersection) {
    Screen s;
    set_clip(60, 60, 20, 20);
    GraphState.driver.fill_rect(10, 0, 40, 100);
    Pixels want;
    for (int y = 20; y <= 60; ++y) {
        for (const Pixel& p : row_pixels(20, 40, y))
            want.insert(p);
    }
    EXPECT_EQ(s.lit(), want);
}

TEST(planar_fill_rect, first_corner_below_second_draws_nothing) {
    Screen s;
    GraphState.driver.fill_rect(10, 50, 40, 20);
    GraphState.driver.fill_rect(40, 20, 10, 50);  // ordered by x: (10, 50) then (40, 20)
    // Repeated without clipping to show that dropping a rectangle whose first corner is the lower
    // one is a rule of the fill itself and not a side effect of the clip.
    GraphState.clip_enabled = 0;
    GraphState.driver.fill_rect(10, 50, 40, 20);
    EXPECT_TRUE(s.lit().empty());
}

TEST(planar_fill_rect, wholly_outside_draws_nothing) {
    Screen s;
    set_clip(60, 60, 20, 20);
    // The first rectangle starts one pixel right of the clip, and the second ends one row above
    // it.
    GraphState.driver.fill_rect(61, 0, 100, 100);
    GraphState.driver.fill_rect(0, 0, 100, 19);
    EXPECT_TRUE(s.lit().empty());
}

// A rectangle of one row takes a path of its own; it must make the column
// walk's port writes and memory accesses exactly. Against it: the same row as
// the first of two, the second row's pattern byte 0 (so that row writes
// nothing), over noise, under replace and XOR, at every edge alignment.
TEST(planar_fill_rect, one_row_writes_exactly_as_the_column_walk) {
    Screen s;
    const int y = 41;
    // Rows y and y + 1 as plane bytes, then the latches.
    const auto snapshot = [&] {
        std::vector<uint32_t> out;
        for (int p = 0; p < 4; ++p) {
            // Running to twice the row length carries on into row y + 1, so a stray write into the
            // second row also shows in the comparison.
            for (int b = 0; b < 2 * GraphState.bytes_per_line; ++b)
                out.push_back(s.vga().plane_byte(p, s.byte_offset(0, y) + b));
        }
        out.push_back(s.vga().latches());
        return out;
    };
    const auto noise = [&](uint32_t seed) {
        for (int p = 0; p < 4; ++p) {
            for (int b = 0; b < 2 * GraphState.bytes_per_line; ++b) {
                seed = seed * 1103515245u + 12345u;
                s.vga().set_plane_byte(p, s.byte_offset(0, y) + b,
                                       static_cast<uint8_t>(seed >> 16));
            }
        }
    };
    const auto trace = [&] {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const pc::PortWrite& w : s.pc.machine().port_trace())
            out.push_back({w.port, static_cast<uint16_t>(w.value | w.width << 8)});
        return out;
    };
    for (const uint8_t write_op : {WRITE_REPLACE, WRITE_XOR}) {
        GraphState.write_op = write_op;
        GraphState.driver.begin_draw();
        for (const uint8_t p : {0xFF, 0x5A, 0x81, 0x0F, 0xF0, 0x7E, 0x00}) {
            for (int x0 = 0; x0 < 16; ++x0) {
                for (const int length : {0, 1, 6, 7, 8, 9, 15, 16, 17, 30}) {
                    const auto x1 = static_cast<int16_t>(x0 + length);
                    SCOPED_TRACE(testing::Message() << "op " << int(write_op) << " pattern "
                                                    << int(p) << " x " << x0 << ".." << x1);
                    const uint32_t seed = static_cast<uint32_t>(x0 * 97 + length + p);
                    // The pattern row of the first row, then only zero rows.
                    const uint8_t first_only[8] = {p, 0, 0, 0, 0, 0, 0, 0};
                    const uint8_t solid[8] = {p, p, p, p, p, p, p, p};
                    std::vector<uint32_t> want;
                    std::vector<std::pair<uint16_t, uint16_t>> want_trace;
                    // Form 0 is the reference and must run first, because it fills want and
                    // want_trace. Form 1 is the single row with the same pattern. Form 2 has p in
                    // all eight pattern rows, so the one-row path may not depend on the rows it
                    // does not use.
                    for (const int form : {0, 1, 2}) {
                        // The same seed is used for the three forms, so they start from identical
                        // planes. Differences between the snapshots can then come only from the
                        // fill.
                        noise(seed);
                        set_fill(9, 0, 0, form == 2 ? solid : first_only);
                        s.trace();
                        // The fill includes both its first and last row, so y + 1 makes two rows
                        // and y makes one.
                        const auto rows = static_cast<int16_t>(form == 0 ? y + 1 : y);
                        GraphState.driver.fill_rect(static_cast<int16_t>(x0), y, x1, rows);
                        if (form == 0) {
                            want = snapshot();
                            want_trace = trace();
                        } else {
                            EXPECT_EQ(snapshot(), want) << "form " << form;
                            EXPECT_EQ(trace(), want_trace) << "form " << form;
                        }
                    }
                }
            }
        }
    }
}

// In ModeType 6 the rows of a rectangle may lie in the first window, in the
// second, or cross from one to the other: every plane byte of a XOR fill
// over noise is the old byte with the rectangle's bits flipped in the planes
// of the colour.
TEST(planar_fill_rect, rows_in_either_window_or_across_flip_exactly_their_bits) {
    struct Case {
        int16_t x0, y0, x1, y1;
    };
    const Case cases[] = {
        {3, 500, 250, 511},   // first window
        {3, 505, 250, 520},   // across row 512
        {3, 512, 250, 530},   // second window
        {0, 511, 1023, 512},  // whole rows across
        {9, 511, 9, 511},     // one pixel, last row of the first window
        {9, 512, 700, 512},   // one row, first of the second window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        Screen s(6);
        s.fill_noise(5);
        const std::vector<uint8_t> before = s.planes();
        GraphState.write_op = WRITE_XOR;
        GraphState.driver.begin_draw();
        // 0Bh is 1011 in binary: planes 0, 1 and 3 flip and plane 2 must come through untouched.
        GraphState.fill_colour = 0x0B;
        GraphState.driver.fill_rect(c.x0, c.y0, c.x1, c.y1);
        const std::vector<uint8_t> after = s.planes();
        // planes() returns four equal blocks, so the quotient is the plane and the remainder the
        // linear offset, which in ModeType 6 runs on across both windows.
        const size_t plane_bytes = before.size() / 4;
        for (size_t i = 0; i < before.size(); ++i) {
            const int plane = static_cast<int>(i / plane_bytes);
            const uint32_t off = static_cast<uint32_t>(i % plane_bytes);
            const int y = static_cast<int>(off / GraphState.bytes_per_line);
            const int xb = static_cast<int>(off % GraphState.bytes_per_line) * 8;
            uint8_t flip = 0;
            if (((0x0B >> plane) & 1) && y >= c.y0 && y <= c.y1) {
                for (int bit = 0; bit < 8; ++bit) {
                    if (xb + bit >= c.x0 && xb + bit <= c.x1) flip |= 0x80 >> bit;
                }
            }
            ASSERT_EQ(after[i], before[i] ^ flip) << "plane " << plane << " offset " << off;
        }
    }
}

// --- scan_border ---

TEST(planar_scan_border, finds_the_first_border_pixel_at_or_right_of_x) {
    Screen s;
    s.set_colour_at(10, 5, 4);
    s.set_colour_at(12, 5, 9);
    s.set_colour_at(300, 5, 9);
    s.set_colour_at(2, 5, 9);  // left of the start: not seen
    // Each case gives the start x, the border colour and the expected result. From x = 11 the
    // colour 4 at x = 10 lies behind the start, so the scan misses and returns the row end 640
    // capped to clip_x1, 639.
    const struct {
        int16_t x;
        uint8_t border;
        int16_t found;
    } cases[] = {
        {12, 9, 12},                  // the start pixel itself
        {10, 9, 12},                  // in the first byte, right of x
        {13, 9, 300},                 // past empty bytes
        {0, 4, 10},    {11, 4, 639},  // none: the row end, capped at clip_x1
        {301, 9, 639},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GraphState.driver.scan_border(c.x, 5, c.border), c.found)
            << "x " << c.x << " border " << int{c.border};
    }
}

TEST(planar_scan_border, row_end_is_the_row_width_unless_capped) {
    Screen s;
    // At the default clip a miss and a hit on the last pixel both return 639. With clip_x1 beyond
    // the row they can be told apart: 640 for a miss, 639 for the pixel set further down.
    GraphState.clip_x1 = 1000;
    EXPECT_EQ(GraphState.driver.scan_border(5, 5, 7), 640);
    GraphState.clip_x1 = 100;
    EXPECT_EQ(GraphState.driver.scan_border(5, 5, 7), 100);
    s.set_colour_at(639, 5, 7);
    GraphState.clip_x1 = 1000;
    EXPECT_EQ(GraphState.driver.scan_border(5, 5, 7), 639);
}

TEST(planar_scan_border, programs_compare_and_restores_the_read_state) {
    Screen s;
    s.trace();
    // Mode 08h turns on read mode 1, in which a read returns a 1 bit for each pixel matching Color
    // Compare. Color Don't Care 0Fh makes all four planes count, so colour 11 does not match 9 or
    // 15. Afterwards compare and mode go back to 0, while Don't Care stays at 0Fh.
    GraphState.driver.scan_border(5, 5, 11);
    EXPECT_EQ(
        s.gc_writes(),
        (std::vector<GcWrite>{
            {0x02, 11}, {0x05, 0x08}, {0x07, 0x0F}, {0x02, 0x00}, {0x05, 0x00}, {0x07, 0x0F}}));
    s.expect_drawing_state(WRITE_REPLACE);
}

TEST(planar_scan_border, off_the_row_finds_nothing_and_never_goes_below_x) {
    Screen s;
    s.set_colour_at(0, 5, 9);  // first pixel of row 5
    s.set_colour_at(0, 6, 9);  // first pixel of the next row: beyond row 5's end
    // Raised so that the cap does not hide the row end. Byte 80 of row 5 is also byte 0 of row 6,
    // so without a limit a scan from x = 640 would run into the border pixel at (0, 6).
    GraphState.clip_x1 = 30000;
    EXPECT_EQ(GraphState.driver.scan_border(640, 5, 9), 640);
    EXPECT_EQ(GraphState.driver.scan_border(20000, 5, 9), 640);
    EXPECT_EQ(GraphState.driver.scan_border(700, -1, 9), 640);
    EXPECT_EQ(GraphState.driver.scan_border(3, 818, 9), 640);
    // A negative start is moved to x = 0, where the pixel has the border colour, so the result is
    // 0 and not a miss.
    EXPECT_EQ(GraphState.driver.scan_border(-5, 5, 9), 0);  // from the row's first pixel
    for (int16_t x = 0; x < 640; x += 37) {
        EXPECT_GE(GraphState.driver.scan_border(x, 5, 9), x);
    }
}

// --- draw_char ---

// A font in conventional memory whose glyph c rows are given by `rows`.
struct TestFont {
    static constexpr uint16_t SEGMENT = 0x3000;
    // Must be made after the Screen, whose constructor brings up the machine and resets the font
    // fields set here. Only one glyph is stored: font_ptr points at glyph 0 and each glyph takes
    // height bytes, so 'A' (65) with height 4 starts at offset 260.
    TestFont(uint16_t height, uint8_t code, std::vector<uint8_t> rows) {
        for (size_t r = 0; r < rows.size(); ++r) {
            dos::pokeb(SEGMENT, static_cast<uint16_t>(code * height + r), rows[r]);
        }
        GraphState.char_height = height;
        GraphState.font_ptr = {SEGMENT, 0};
    }
};

TEST(planar_draw_char, draws_set_bits_in_text_colour_and_keeps_the_rest) {
    Screen s;
    TestFont font(4, 'A', {0x81, 0x42, 0x00, 0xFF});
    GraphState.text_colour = 12;
    s.set_colour_at(3, 11, 5);  // under a 0 bit: kept
    GraphState.driver.draw_char('A', 3, 10);
    // (3, 11) is not part of the glyph: it is the colour 5 pixel set beforehand under a 0 bit, and
    // it has to be still there.
    Pixels want{{3, 10}, {10, 10}, {4, 11}, {9, 11}, {3, 11}};
    for (const Pixel& p : row_pixels(3, 10, 13))
        want.insert(p);
    EXPECT_EQ(s.lit(), want);
    EXPECT_EQ(s.colour_at(3, 10), 12);
    EXPECT_EQ(s.colour_at(3, 11), 5);
}

TEST(planar_draw_char, scales_each_bit_to_a_block) {
    Screen s;
    // A0h has columns 0 and 2 set. At three pixels per column from x = 6 these become 6 to 8 and
    // 12 to 14, and the doubled row covers y = 0 and 1.
    TestFont font(2, 7, {0xA0, 0x00});
    GraphState.text_hscale = 3;
    GraphState.text_vscale = 2;
    GraphState.driver.draw_char(7, 6, 0);
    Pixels want;
    for (int y = 0; y <= 1; ++y) {
        for (const Pixel& p : row_pixels(6, 8, y))
            want.insert(p);
        for (const Pixel& p : row_pixels(12, 14, y))
            want.insert(p);
    }
    EXPECT_EQ(s.lit(), want);
}

TEST(planar_draw_char, uses_the_low_byte_of_the_code) {
    Screen s;
    TestFont font(1, 200, {0x80});
    // -56 as a byte is C8h, which is 200, the glyph the font holds. Using the signed code as an
    // index would read ahead of the font.
    GraphState.driver.draw_char(-56, 50, 50);
    EXPECT_EQ(s.lit(), (Pixels{{50, 50}}));
}

TEST(planar_draw_char, corner_outside_clip_draws_nothing_and_inside_is_cut_at_the_clip) {
    Screen s;
    TestFont font(2, 1, {0xFF, 0xFF});
    set_clip(100, 100, 10, 10);
    // Most of this glyph would lie inside the clip, but its corner is one pixel to the left of it,
    // so the whole character is dropped. The next call starts inside and loses just the columns
    // past x = 100.
    GraphState.driver.draw_char(1, 9, 10);
    EXPECT_TRUE(s.lit().empty());
    GraphState.driver.draw_char(1, 97, 99);  // 4 x 2 of the 8 x 2 pixels inside
    Pixels want = row_pixels(97, 100, 99);
    for (const Pixel& p : row_pixels(97, 100, 100))
        want.insert(p);
    EXPECT_EQ(s.lit(), want);
    // With clipping off the whole glyph is drawn.
    GraphState.clip_enabled = 0;
    GraphState.driver.draw_char(1, 200, 150);
    for (const Pixel& p : row_pixels(200, 207, 150))
        want.insert(p);
    for (const Pixel& p : row_pixels(200, 207, 151))
        want.insert(p);
    EXPECT_EQ(s.lit(), want);
}

// --- Images ---

TEST(planar_get_image, header_and_plane_rows) {
    Screen s;
    // Row 0: pixels 5..14 colour 15 except x = 6 (colour 1); row 1: x = 14 colour 8.
    for (int x = 5; x <= 14; ++x)
        s.set_colour_at(x, 0, x == 6 ? 1 : 15);
    s.set_colour_at(14, 1, 8);
    s.set_colour_at(15, 0, 15);  // right of the image
    s.set_colour_at(4, 0, 15);   // left of the image
    // 10 pixels need 2 bytes a row, so the data is 4 planes of 2 rows of 2 bytes, 16 in all, after
    // a 5-byte header.
    uint8_t buffer[5 + 16];
    s.trace();
    GraphState.driver.get_image(14, 1, 5, 0, buffer);
    // The header holds the row count and the bytes per row, both as words with the low byte first,
    // and then the mask of the last byte: 10 pixels leave 2 in it, hence C0h. The corners were
    // passed with the larger one first, so get_image has to order them.
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 2);
    EXPECT_EQ(buffer[2] | buffer[3] << 8, 2);
    EXPECT_EQ(buffer[4], 0xC0);
    const std::vector<uint8_t> data(buffer + 5, buffer + 21);
    // Rows are shifted to start at bit 7 whatever their x. Pixel x = 6 is the second one and is
    // missing from planes 3 to 1, which gives BFh; x = 14 in row 1 is the tenth, bit 6 of the
    // second byte. Neighbours at x = 4 and 15 must be masked out.
    EXPECT_EQ(data, (std::vector<uint8_t>{0xBF, 0xC0, 0x00, 0x40,     // plane 3
                                          0xBF, 0xC0, 0x00, 0x00,     // plane 2
                                          0xBF, 0xC0, 0x00, 0x00,     // plane 1
                                          0xFF, 0xC0, 0x00, 0x00}));  // plane 0
    EXPECT_EQ(s.gc_writes(), (std::vector<GcWrite>{{0x04, 3}, {0x04, 2}, {0x04, 1}, {0x04, 0}}));
}

struct ImageCase {
    int16_t x0, y0, x1, y1;  // taken from noise
    int16_t to_x, to_y;      // put back here
};

// put_image writes exactly the image's pixels, with any alignment, and
// nothing around them.
TEST(planar_put_image, round_trip_at_any_alignment) {
    // 120 and 200 are byte aligned and need no shifting; 123 and 301 make the data straddle two
    // screen bytes. Widths include exactly 8 and 16 pixels, where the last byte is full, and the
    // final case touches the right edge.
    const ImageCase cases[] = {
        {3, 2, 12, 9, 120, 40},     {3, 2, 12, 9, 123, 40},     {0, 0, 15, 3, 123, 40},
        {5, 5, 5, 9, 200, 1},       {8, 8, 15, 12, 207, 3},     {1, 1, 4, 20, 301, 30},
        {17, 3, 100, 40, 402, 300}, {0, 0, 7, 0, 639 - 7, 479},
    };
    for (const ImageCase& c : cases) {
        Screen s;
        s.fill_noise(99);
        const int w = c.x1 - c.x0 + 1, h = c.y1 - c.y0 + 1;
        // (w - 1) / 8 + 1 rounds up to whole bytes: 10 pixels take 2 and 8 take 1. The first 5
        // bytes are the header.
        std::vector<uint8_t> image(5 + 4 * h * ((w - 1) / 8 + 1));
        std::vector<uint8_t> want(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                want[y * w + x] = s.colour_at(c.x0 + x, c.y0 + y);
        }
        GraphState.driver.get_image(c.x0, c.y0, c.x1, c.y1, image.data());
        Screen t;
        t.fill_noise(5);
        // The frame is wide enough to take in the rest of every screen byte the image shares, 9
        // pixels to the left and 8 to the right, plus the rows above and below.
        std::vector<uint8_t> around;
        for (int y = c.to_y - 1; y <= c.to_y + h; ++y) {
            for (int x = c.to_x - 9; x <= c.to_x + w + 8; ++x) {
                if (x >= 0 && x < 640 && y >= 0 && y < 818) around.push_back(t.colour_at(x, y));
            }
        }
        t.trace();
        GraphState.driver.put_image(c.to_x, c.to_y, image.data());
        // k goes through around in the order it was filled, so the loops and the test for
        // off-screen pixels must match the ones above exactly. It advances for inside pixels too,
        // although their saved value is not used.
        size_t k = 0;
        for (int y = c.to_y - 1; y <= c.to_y + h; ++y) {
            for (int x = c.to_x - 9; x <= c.to_x + w + 8; ++x) {
                if (!(x >= 0 && x < 640 && y >= 0 && y < 818)) continue;
                const bool inside = x >= c.to_x && x < c.to_x + w && y >= c.to_y && y < c.to_y + h;
                const uint8_t expected = inside ? want[(y - c.to_y) * w + (x - c.to_x)] : around[k];
                ASSERT_EQ(t.colour_at(x, y), expected)
                    << "image " << c.x0 << "," << c.y0 << " to " << c.to_x << "," << c.to_y
                    << ": pixel " << x << "," << y;
                ++k;
            }
        }
        // Planes are written one at a time from 3 down to 0, each with its own map mask. The
        // closing 0Fh is needed because drawing routines expect all four planes to be writable.
        EXPECT_EQ(t.map_mask_writes(), (std::vector<uint8_t>{0x08, 0x04, 0x02, 0x01, 0x0F}));
        t.expect_drawing_state(WRITE_REPLACE);
        EXPECT_EQ(t.vga().gc(0x07), 0x00);
    }
}

TEST(planar_put_image, programs_read_mode_1_and_ends_with_begin_draw) {
    Screen s;
    // One row of one byte with last-byte mask F0h, followed by F0h for each of the four planes:
    // four pixels of colour 15.
    uint8_t image[5 + 4] = {1, 0, 1, 0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    GraphState.write_op = WRITE_OR;
    GraphState.driver.begin_draw();
    s.trace();
    GraphState.driver.put_image(8, 8, image);
    const std::vector<GcWrite> w = s.gc_writes();
    // Stops the test before the iterators below could step outside a shorter vector.
    ASSERT_GE(w.size(), 10u);
    EXPECT_EQ(std::vector<GcWrite>(w.begin(), w.begin() + 7),
              (std::vector<GcWrite>{{0x01, 0x00},
                                    {0x03, 0x00},
                                    {0x08, 0xFF},
                                    {0x05, 0x08},
                                    {0x08, 0xFF},
                                    {0x07, 0x00},
                                    {0x03, WRITE_OR}}));
    EXPECT_EQ(std::vector<GcWrite>(w.end() - 3, w.end()),
              (std::vector<GcWrite>{{0x03, WRITE_OR}, {0x05, 0x00}, {0x01, 0x0F}}));
    EXPECT_EQ(s.lit(), row_pixels(8, 11, 8));
    EXPECT_EQ(s.colour_at(8, 8), 15);
}

TEST(planar_put_image, xor_twice_restores_the_screen) {
    for (const int16_t x : {120, 123}) {
        Screen s;
        s.fill_noise(3);
        // x 33 to 52 is 20 pixels, so 3 bytes a row, over 4 planes and 6 rows.
        std::vector<uint8_t> image(5 + 4 * 6 * 3);
        GraphState.driver.get_image(33, 40, 52, 45, image.data());
        // New noise after the image is taken, so the image is unrelated to what lies under it on
        // the screen.
        s.fill_noise(4);
        const std::vector<uint8_t> before = s.planes();
        GraphState.write_op = WRITE_XOR;
        GraphState.driver.begin_draw();
        GraphState.driver.put_image(x, 200, image.data());
        // Without this a put_image that draws nothing would pass the check that follows.
        EXPECT_NE(s.planes(), before);
        GraphState.driver.put_image(x, 200, image.data());
        EXPECT_EQ(s.planes(), before) << "x " << x;
    }
}

// --- Block copies ---

TEST(planar_copy_block, moves_whole_bytes_in_both_directions) {
    for (const bool reverse : {false, true}) {
        Screen s;
        s.fill_noise(11);
        std::vector<uint8_t> source;
        for (int p = 0; p < 4; ++p) {
            for (int y = 0; y < 10; ++y) {
                for (int b = 0; b < 8; ++b)
                    source.push_back(s.vga().plane_byte(p, y * 80 + b));
            }
        }
        // The block is 8 bytes wide and lands in bytes 10 to 17, so byte 18 is the first one to
        // its right and must keep its value.
        const uint8_t before_right = s.vga().plane_byte(2, 20 * 80 + 18);
        s.trace();
        if (reverse) {
            GraphState.driver.copy_block_reverse(0, 0, 63, 9, 80, 20);
        } else {
            // The two calls give the same block with its corners in opposite order, so the result
            // must not depend on which corner comes first.
            GraphState.driver.copy_block(63, 9, 0, 0, 80, 20);
        }
        size_t k = 0;
        for (int p = 0; p < 4; ++p) {
            for (int y = 0; y < 10; ++y) {
                for (int b = 0; b < 8; ++b) {
                    ASSERT_EQ(s.vga().plane_byte(p, (20 + y) * 80 + 10 + b), source[k++])
                        << (reverse ? "reverse " : "") << "plane " << p << " row " << y;
                }
            }
        }
        EXPECT_EQ(s.vga().plane_byte(2, 20 * 80 + 18), before_right);
        const std::vector<GcWrite> w = s.gc_writes();
        ASSERT_EQ(w.size(), 4u);
        // Write mode 1 stores the latches, so one read and one write move a byte in all four
        // planes at once. The three other writes leave the drawing state in place, as the next
        // line checks.
        EXPECT_EQ(w[0], (GcWrite{0x05, 0x01}));
        s.expect_drawing_state(WRITE_REPLACE);
    }
}

TEST(planar_copy_block, overlapping_moves_keep_the_block_whole) {
    // Down and right with copy_block_reverse, up and left with copy_block.
    const struct {
        // An overlapping move must copy a byte before overwriting it: down or right needs the copy
        // to run from the end, up or left from the start. Shifts in x are multiples of 8, since
        // the check moves by whole bytes, dx / 8.
        bool reverse;
        int16_t dx, dy;
    } cases[] = {{true, 8, 3}, {true, 0, 1}, {false, -8, -3}, {false, -16, 0}};
    for (const auto& c : cases) {
        Screen s;
        s.fill_noise(21);
        // Saved before the move, because part of the source area is overwritten by it.
        std::vector<uint8_t> source;
        for (int y = 100; y < 140; ++y) {
            for (int b = 10; b < 20; ++b)
                source.push_back(s.vga().plane_byte(1, y * 80 + b));
        }
        if (c.reverse) {
            GraphState.driver.copy_block_reverse(80, 100, 159, 139, 80 + c.dx, 100 + c.dy);
        } else {
            GraphState.driver.copy_block(80, 100, 159, 139, 80 + c.dx, 100 + c.dy);
        }
        size_t k = 0;
        for (int y = 100; y < 140; ++y) {
            for (int b = 10; b < 20; ++b) {
                ASSERT_EQ(s.vga().plane_byte(1, (y + c.dy) * 80 + b + c.dx / 8), source[k++])
                    << "move " << c.dx << "," << c.dy;
            }
        }
    }
}

// --- ModeType 6: two 64 KB windows ---

TEST(planar_mode_6, lines_spans_and_characters_continue_in_the_second_window) {
    Screen s(6);
    // The window test rests on this: 512 rows of 128 bytes are exactly 64 KB, so row 512 is where
    // the second window begins. Each of the shapes drawn next starts above that row and ends below
    // it.
    ASSERT_EQ(GraphState.bytes_per_line, 128);
    GraphState.driver.draw_line(700, 505, 700, 520);  // vertical
    GraphState.driver.draw_line(10, 500, 40, 530);    // diagonal
    GraphState.driver.draw_line(100, 490, 110, 530);  // steep
    GraphState.fill_colour = 3;
    GraphState.driver.fill_rect(300, 508, 340, 515);
    TestFont font(16, 'x', std::vector<uint8_t>(16, 0x18));
    GraphState.driver.draw_char('x', 900, 504);

    Pixels want = model_line(700, 505, 700, 520);
    for (const Pixel& p : model_line(10, 500, 40, 530))
        want.insert(p);
    for (const Pixel& p : model_line(100, 490, 110, 530))
        want.insert(p);
    for (int y = 508; y <= 515; ++y) {
        for (const Pixel& p : row_pixels(300, 340, y))
            want.insert(p);
    }
    for (int y = 504; y < 520; ++y) {
        // 18h has columns 3 and 4 set, so a glyph at x = 900 lights 903 and 904 in each of its 16
        // rows.
        want.insert({903, y});
        want.insert({904, y});
    }
    EXPECT_EQ(s.lit(), want);
    // Row 512 lies at the start of the second window.
    EXPECT_EQ(s.vga().plane_byte(0, 0x10000 + 700 / 8), 0x80 >> (700 % 8));
}

TEST(planar_mode_6, upward_lines_stay_in_the_second_window_until_they_leave_it) {
    Screen s(6);
    set_clip(1022, 1023, 0, 0);  // the whole virtual screen
    // These two lines lie wholly in the second window, so stepping up a row must not switch the
    // segment. The two after them do cross row 512, where the step up has to go back to the first
    // window.
    GraphState.driver.draw_line(50, 800, 52, 780);
    GraphState.driver.draw_line(60, 800, 60, 780);
    // Upward from the second window into the first.
    GraphState.driver.draw_line(400, 530, 500, 495);  // shallow
    GraphState.driver.draw_line(200, 530, 205, 490);  // steep
    Pixels want = model_line(50, 800, 52, 780);
    for (const Pixel& p : model_line(60, 800, 60, 780))
        want.insert(p);
    for (const Pixel& p : model_line(400, 530, 500, 495))
        want.insert(p);
    for (const Pixel& p : model_line(200, 530, 205, 490))
        want.insert(p);
    EXPECT_EQ(s.lit(), want);
}

TEST(planar_mode_6, images_and_block_copies_cross_the_window_boundary) {
    Screen s(6);
    s.fill_noise(8);
    std::vector<uint8_t> image(5 + 4 * 20 * 3);
    GraphState.driver.get_image(100, 500, 115, 519, image.data());
    std::vector<uint8_t> want;
    for (int y = 500; y < 520; ++y) {
        for (int x = 100; x <= 115; ++x)
            want.push_back(s.colour_at(x, y));
    }
    // x = 601 is one pixel off a byte boundary, so the image is shifted as well as split between
    // the windows: rows 505 to 511 in the first, 512 to 524 in the second.
    GraphState.driver.put_image(601, 505, image.data());
    // Block copies move whole bytes, so the source starts at 600 and the image, at 601 there,
    // turns up at 801. The source crosses the boundary, while row 300 lies wholly in the first
    // window and row 700 in the second.
    GraphState.driver.copy_block(600, 505, 623, 524, 800, 300);
    GraphState.driver.copy_block_reverse(600, 505, 623, 524, 800, 700);
    size_t k = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 16; ++x, ++k) {
            ASSERT_EQ(s.colour_at(601 + x, 505 + y), want[k]) << x << "," << y;
            ASSERT_EQ(s.colour_at(801 + x, 300 + y), want[k]) << x << "," << y;
            ASSERT_EQ(s.colour_at(801 + x, 700 + y), want[k]) << x << "," << y;
        }
    }
}

// --- Coordinates off the screen ---

// Reads, images and block copies at coordinates beyond the screen's edges
// stay inside the video windows and the caller's buffer: conventional memory
// and the bytes after the image are untouched.
TEST(planar_off_screen, stays_in_video_memory_and_in_the_buffer) {
    for (const uint8_t mode_type : {1, 6}) {
        Screen s(mode_type);
        s.fill_noise(17);
        const uint8_t* ram = s.pc.machine().memory();
        // A copy of the 640 KB below the video memory, taken after set-up. The ram pointer goes on
        // showing the live memory and is compared with the copy at the end.
        const std::vector<uint8_t> conventional(ram, ram + 0xA0000);
        const int16_t right = GraphState.virtual_max_x, bottom = GraphState.virtual_max_y;

        // 31 x 9 pixels: 4 bytes a row and plane.
        const size_t image_bytes = 5 + 4 * 9 * 4;
        // The 32 extra bytes are a guard: they must keep CCh if get_image writes exactly as much
        // as its header announces.
        std::vector<uint8_t> image(image_bytes + 32, 0xCC);
        GraphState.driver.get_image(-20, -5, 10, 3, image.data());
        // The header still gives the full 9 rows and 4 bytes, so the image keeps its size when
        // part of it lies off the screen. The next call, at the opposite corner, is also 31 x 9
        // and fits the same buffer.
        EXPECT_EQ(image[0], 9);
        EXPECT_EQ(image[2], 4);
        for (size_t i = image_bytes; i < image.size(); ++i)
            ASSERT_EQ(image[i], 0xCC) << i;
        GraphState.driver.get_image(right - 10, bottom - 3, right + 20, bottom + 5, image.data());
        for (size_t i = image_bytes; i < image.size(); ++i)
            ASSERT_EQ(image[i], 0xCC) << i;

        GraphState.driver.put_image(-3, -2, image.data());
        GraphState.driver.put_image(right - 3, bottom - 2, image.data());
        GraphState.driver.put_image(32767, 32767, image.data());
        GraphState.driver.copy_block(-16, -4, 40, 10, right - 20, bottom - 5);
        GraphState.driver.copy_block_reverse(right - 20, bottom - 5, right + 30, bottom + 9, -8,
                                             -3);
        GraphState.driver.copy_block(-32768, -32768, -32700, -32700, 32700, 32700);
        // Results of these reads are ignored; they are made to show that far coordinates leave
        // memory and the adapter state as they should be.
        GraphState.driver.get_pixel(-1, -1);
        GraphState.driver.get_pixel(32767, 32767);
        GraphState.driver.scan_border(32767, 5, 1);
        GraphState.driver.scan_border(5, -300, 1);

        EXPECT_TRUE(std::equal(conventional.begin(), conventional.end(), ram))
            << "ModeType " << int{mode_type};
        s.expect_drawing_state(WRITE_REPLACE);
    }
}

// --- What the monitor shows ---

TEST(planar_scan_out, shows_what_was_drawn) {
    Screen s;
    GraphState.colour = 14;
    GraphState.driver.draw_line(10, 10, 200, 100);
    GraphState.fill_colour = 1;
    GraphState.driver.fill_rect(300, 200, 400, 300);

    // The same picture stored straight into the planes of a second machine.
    Screen reference;
    // The second machine gets its pixels straight in the planes, with no driver routine involved.
    // Its frame shows what the scan-out makes of the right plane contents.
    for (const Pixel& p : model_line(10, 10, 200, 100))
        reference.set_colour_at(p.first, p.second, 14);
    for (int y = 200; y <= 300; ++y) {
        for (int x = 300; x <= 400; ++x)
            reference.set_colour_at(x, y, 1);
    }
    const pc::Frame want = reference.pc.frame();
    const pc::Frame shown = s.pc.frame();
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    // Pictures are saved before the expectation below fails, and only when the frames differ.
    if (shown.pixels != want.pixels) {
        headless::save_test_picture(shown, "planar_scan_out-shown");
        headless::save_test_picture(want, "planar_scan_out-expected");
    }
    EXPECT_EQ(shown.pixels, want.pixels);
    // Compares a pixel of the line with the background corner, so two frames that are equally
    // blank do not pass.
    EXPECT_NE(shown.pixels[10 * 640 + 10], shown.pixels[0]);
}

}  // namespace
