// The packed 256-colour driver on the emulated chain-4 adapter: addressing and
// the bank register, the walking rule at 64 KB boundaries, write operations
// through the graphics controller, patterns, border scans, characters,
// images and block copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "graphics/packed/packed.h"
#include "hosts/headless/headless.h"

namespace {

constexpr uint16_t SEQ = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t GC = 0x3CE;

// A sequencer write as the port trace records it.
struct SeqWrite {
    uint16_t port;
    uint16_t value;
    uint8_t width;
    bool operator==(const SeqWrite&) const = default;
};

std::string describe(const std::vector<SeqWrite>& writes) {
    std::string s;
    char buf[32];
    for (const SeqWrite& w : writes) {
        std::snprintf(buf, sizeof buf, "%03Xh=%04Xh/%u ", w.port, w.value, w.width);
        s += buf;
    }
    return s;
}

// Resets every GraphState field a test relies on: the global record outlives
// each test's machine.
void reset_drawing_state() {
    GraphState.write_op = WRITE_REPLACE;
    GraphState.colour = 7;
    GraphState.line_style = 0xFF;
    GraphState.fill_colour = 8;
    GraphState.pattern_row = 0;
    std::memset(GraphState.fill_pattern, 0xFF, sizeof GraphState.fill_pattern);
    GraphState.clip_enabled = 1;
    GraphState.text_hscale = 1;
    GraphState.text_vscale = 1;
    GraphState.text_colour = 15;
}

class PackedTest : public ::testing::Test {
  protected:
    void start(uint8_t mode_type) {
        graphics_init(mode_type, 0);
        ASSERT_EQ(GraphState.packed_mode, 1);
        reset_drawing_state();
        GraphState.driver.begin_draw();
    }
    void SetUp() override { start(4); }

    pc::Machine& machine() { return pc_.machine(); }
    // Byte a of chain-4 memory: in plane a & 3, at offset a & ~3 in mode 13h
    // (the standard VGA's layout), at a >> 2 in the card's modes (one linear
    // array of bytes).
    uint32_t vram_offset(uint32_t a) {
        return machine_mode() == 0x13 ? (a - a % 4) % pc::Vga::PLANE_SIZE : a / 4;
    }
    uint8_t machine_mode() { return pc_.machine().video_mode(); }
    uint8_t vram(uint32_t a) { return machine().vga().plane_byte(a & 3, vram_offset(a)); }
    void set_vram(uint32_t a, uint8_t v) {
        machine().vga().set_plane_byte(a & 3, vram_offset(a), v);
    }
    uint32_t at(int x, int y) const { return static_cast<uint32_t>(y * line() + x); }
    int line() const { return GraphState.bytes_per_line; }
    uint8_t pixel(int x, int y) { return vram(at(x, y)); }

    // A recognisable colour per address, for pictures that must survive.
    static uint8_t background(uint32_t a) { return static_cast<uint8_t>(a * 37 + 11); }
    void paint_background(int y0, int y1) {
        for (uint32_t a = at(0, y0); a < at(0, y1 + 1); ++a)
            set_vram(a, background(a));
    }

    void trace() {
        machine().clear_port_trace();
        machine().trace_ports(true);
    }
    std::vector<SeqWrite> sequencer_writes() {
        std::vector<SeqWrite> out;
        for (const pc::PortWrite& w : machine().port_trace()) {
            if (w.port == SEQ || w.port == SEQ_DATA) out.push_back({w.port, w.value, w.width});
        }
        return out;
    }
    void set_write_op(WriteOp op) {
        GraphState.write_op = op;
        GraphState.driver.begin_draw();
    }
    void save_picture(const std::string& name) { headless::save_test_picture(pc_.frame(), name); }

    headless::HeadlessPC pc_;
};

// --- The table and the registers ---

TEST(packed_driver, table_fills_every_slot) {
    const DriverTable& t = packed_driver;
    const bool filled[] = {
        t.pixel_address != nullptr,      t.put_pixel != nullptr, t.draw_line != nullptr,
        t.begin_draw != nullptr,         t.end_draw != nullptr,  t.copy_block != nullptr,
        t.copy_block_reverse != nullptr, t.get_pixel != nullptr, t.fill_rect != nullptr,
        t.scan_border != nullptr,        t.draw_char != nullptr, t.get_image != nullptr,
        t.put_image != nullptr,
    };
    static_assert(sizeof(DriverTable) == std::size(filled) * sizeof(void (*)()));
    for (size_t i = 0; i < std::size(filled); ++i)
        EXPECT_TRUE(filled[i]) << "slot " << i;
    EXPECT_EQ(t.pixel_address, &packed_pixel_address);
}

class PackedModes : public PackedTest, public ::testing::WithParamInterface<uint8_t> {
  protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(PackedModes, graphics_init_installs_the_packed_slots) {
    const DriverTable& d = GraphState.driver;
    EXPECT_EQ(d.pixel_address, &packed_pixel_address);
    EXPECT_EQ(d.put_pixel, packed_driver.put_pixel);
    EXPECT_EQ(d.draw_line, packed_driver.draw_line);
    EXPECT_EQ(d.fill_rect, packed_driver.fill_rect);
    EXPECT_EQ(d.copy_block_reverse, packed_driver.copy_block_reverse);
    EXPECT_EQ(d.put_image, packed_driver.put_image);
}

INSTANTIATE_TEST_SUITE_P(mode_types, PackedModes, ::testing::Values(2, 3, 4));

TEST_F(PackedTest, begin_draw_enables_bank_register_and_programs_the_controller) {
    GraphState.write_op = WRITE_XOR;
    trace();
    GraphState.driver.begin_draw();
    const std::vector<pc::PortWrite>& t = machine().port_trace();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].port, SEQ);
    EXPECT_EQ(t[0].value, 0x0B);
    EXPECT_EQ(t[0].width, 8);
    EXPECT_EQ(t[1].port, GC);
    EXPECT_EQ(t[1].value, 0x1803);
    EXPECT_EQ(t[1].width, 16);
    EXPECT_EQ(t[2].value, 0x0506);
    EXPECT_EQ(t[2].width, 16);
    EXPECT_TRUE(machine().vga().new_seq_set());
    EXPECT_EQ(machine().vga().gc(0x03), 0x18);
    EXPECT_EQ(machine().vga().gc(0x06), 0x05);

    trace();
    GraphState.driver.end_draw();
    ASSERT_EQ(machine().port_trace().size(), 2u);
    EXPECT_EQ(machine().port_trace()[0].value, 0x0106);
    EXPECT_EQ(machine().port_trace()[1].value, 0x0003);
    EXPECT_EQ(machine().vga().gc(0x06), 0x01);
    EXPECT_EQ(machine().vga().gc(0x03), 0x00);
}

struct AddressCase {
    uint8_t mode_type;
    int16_t x, y;
    uint8_t bank;
    uint16_t offset;
    uint8_t register_value;
};

TEST_F(PackedTest, pixel_address_of_corners_and_bank_edges) {
    const AddressCase cases[] = {
        {4, 0, 0, 0, 0x0000, 0x02},     {4, 255, 102, 0, 0xFFFF, 0x02},
        {4, 256, 102, 1, 0x0000, 0x03}, {4, 100, 102, 0, 0xFF64, 0x02},
        {4, 100, 103, 1, 0x01E4, 0x03}, {4, 0, 205, 2, 0x0080, 0x00},
        {4, 639, 479, 4, 0xAFFF, 0x06}, {2, 0, 0, 0, 0x0000, 0x02},
        {2, 319, 199, 0, 0xF9FF, 0x02}, {3, 511, 307, 3, 0x017F, 0x01},
        {3, 639, 399, 3, 0xE7FF, 0x01},
    };
    uint8_t mode_type = 4;
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ModeType " << int{c.mode_type} << " (" << c.x << ", " << c.y << ")");
        if (c.mode_type != mode_type) {
            mode_type = c.mode_type;
            start(mode_type);
        }
        trace();
        const PixelAddress p = GraphState.driver.pixel_address(c.x, c.y);
        EXPECT_EQ(p.segment, 0xA000);
        EXPECT_EQ(p.bank, c.bank);
        EXPECT_EQ(p.offset, c.offset);
        EXPECT_EQ(p.bank * 0x10000u + p.offset, at(c.x, c.y));
        // Selected on every call, with one 16-bit write.
        EXPECT_EQ(sequencer_writes(),
                  (std::vector<SeqWrite>{
                      {SEQ, static_cast<uint16_t>(c.register_value << 8 | 0x0E), 16}}));
        EXPECT_EQ(machine().vga().bank(), c.bank);
    }
}

TEST_F(PackedTest, mode_13h_selects_bank_0_on_every_access) {
    start(2);
    trace();
    GraphState.colour = 5;
    GraphState.driver.put_pixel(319, 199);
    GraphState.driver.draw_line(0, 0, 319, 199);
    GraphState.driver.fill_rect(0, 0, 319, 199);
    EXPECT_EQ(GraphState.driver.get_pixel(319, 199), 8);
    GraphState.driver.copy_block(0, 0, 9, 9, 100, 100);
    const std::vector<SeqWrite> w = sequencer_writes();
    ASSERT_FALSE(w.empty());
    for (const SeqWrite& s : w) {
        const bool index_once = s.port == SEQ && s.width == 8 && s.value == 0x0E;
        EXPECT_TRUE(s == (SeqWrite{SEQ, 0x020E, 16}) || index_once) << describe({s});
    }
    EXPECT_EQ(vram(319 * 1 + 199 * 320), 8);
}

// --- Lines ---

TEST_F(PackedTest, horizontal_line_across_the_boundary_switches_after_the_sixth_pixel) {
    paint_background(101, 103);
    GraphState.colour = 0x29;
    trace();
    GraphState.driver.draw_line(250, 102, 260, 102);
    // (250, 102) is offset FFFAh: six pixels in bank 0, the rest in bank 1.
    EXPECT_EQ(sequencer_writes(), (std::vector<SeqWrite>{{SEQ, 0x020E, 16}, {SEQ, 0x030E, 16}}))
        << describe(sequencer_writes());
    for (int x = 240; x <= 270; ++x) {
        const uint8_t want = (x >= 250 && x <= 260) ? 0x29 : background(at(x, 102));
        EXPECT_EQ(pixel(x, 102), want) << "x " << x;
    }
    // A late switch would have put the seventh pixel at the start of bank 0.
    for (uint32_t a = 0; a < 8; ++a)
        EXPECT_EQ(vram(a), 0) << a;
}

TEST_F(PackedTest, solid_replace_line_inside_one_bank_and_its_xor_twin) {
    paint_background(100, 100);
    GraphState.colour = 0x3C;
    trace();
    GraphState.driver.draw_line(300, 100, 10, 100);
    EXPECT_EQ(sequencer_writes(), (std::vector<SeqWrite>{{SEQ, 0x020E, 16}}));
    for (int x = 0; x < 640; ++x) {
        EXPECT_EQ(pixel(x, 100), (x >= 10 && x <= 300) ? 0x3C : background(at(x, 100))) << x;
    }
    set_write_op(WRITE_XOR);
    GraphState.colour = 0x0F;
    GraphState.driver.draw_line(10, 100, 300, 100);
    for (int x = 10; x <= 300; ++x)
        EXPECT_EQ(pixel(x, 100), 0x3C ^ 0x0F) << x;
}

class VerticalLine : public PackedTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VerticalLine, crosses_row_102_to_103_drawn_from_the_top) {
    const bool upward = GetParam();
    GraphState.colour = 0x11;
    GraphState.line_style = 0xF0;  // four on, four off: shows where the pattern starts
    trace();
    if (upward) {
        GraphState.driver.draw_line(100, 110, 100, 100);
    } else {
        GraphState.driver.draw_line(100, 100, 100, 110);
    }
    EXPECT_EQ(sequencer_writes(), (std::vector<SeqWrite>{{SEQ, 0x020E, 16}, {SEQ, 0x030E, 16}}))
        << describe(sequencer_writes());
    for (int y = 95; y <= 115; ++y) {
        const bool on = y >= 100 && y <= 110 && ((y - 100) % 8) < 4;
        EXPECT_EQ(pixel(100, y), on ? 0x11 : 0) << "y " << y;
    }
    EXPECT_EQ(at(100, 102), 0xFF64u);
    EXPECT_EQ(at(100, 103), 0x101E4u);
}

INSTANTIATE_TEST_SUITE_P(directions, VerticalLine, ::testing::Values(false, true));

// Every sloped line: one pixel per step of the major axis, on the ideal line
// within half a pixel, ends included, nothing else touched, also when it
// walks up (borrow) or down (carry) across a bank edge.
TEST_F(PackedTest, sloped_lines_cross_bank_edges_in_both_directions) {
    struct Line {
        int16_t x1, y1, x2, y2;
    };
    const Line lines[] = {
        {10, 110, 600, 95},  {600, 95, 10, 110},  {10, 95, 600, 110},  // x-major up and down
        {250, 90, 262, 115}, {262, 90, 250, 115},                      // y-major
        {240, 90, 265, 115}, {265, 90, 240, 115},                      // exact diagonals
        {0, 200, 639, 210},                                            // bank 1 to bank 2
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(testing::Message()
                     << "(" << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2 << ")");
        machine().vga().clear_memory();
        GraphState.colour = 0x77;
        GraphState.driver.draw_line(l.x1, l.y1, l.x2, l.y2);
        const int dx = std::abs(l.x2 - l.x1), dy = std::abs(l.y2 - l.y1);
        const bool y_major = dy > dx;
        int count = 0;
        for (int y = 80; y <= 220; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (pixel(x, y) == 0) continue;
                ++count;
                ASSERT_EQ(pixel(x, y), 0x77);
                // Distance along the minor axis from the ideal line.
                const double off =
                    y_major ? x - (l.x1 + double(l.x2 - l.x1) * (y - l.y1) / (l.y2 - l.y1))
                            : y - (l.y1 + double(l.y2 - l.y1) * (x - l.x1) / (l.x2 - l.x1));
                EXPECT_LE(std::abs(off), 0.5 + 1e-9) << "(" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(count, std::max(dx, dy) + 1);
        EXPECT_EQ(pixel(l.x1, l.y1), 0x77);
        EXPECT_EQ(pixel(l.x2, l.y2), 0x77);
        if (HasFailure()) {
            save_picture("packed_sloped_line");
            return;
        }
    }
}

// Where the error term is exactly 0 the minor coordinate moves.
TEST_F(PackedTest, line_error_ties_step_the_minor_axis) {
    struct Case {
        int16_t x1, y1, x2, y2;
        int pixels[5][2];  // relative to (254, 101), on the bank 0 / 1 edge
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {2, 0, 0, 4, {{0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")");
        machine().vga().clear_memory();
        GraphState.colour = 0x19;
        GraphState.driver.draw_line(254 + c.x1, 101 + c.y1, 254 + c.x2, 101 + c.y2);
        int count = 0;
        for (int y = 100; y < 108; ++y) {
            for (int x = 250; x < 260; ++x)
                count += pixel(x, y) != 0;
        }
        EXPECT_EQ(count, 5);
        for (const auto& p : c.pixels)
            EXPECT_EQ(pixel(254 + p[0], 101 + p[1]), 0x19);
    }
}

// --- Pixels and write operations ---

TEST_F(PackedTest, xor_put_pixel_twice_restores_the_pixel) {
    const int16_t points[][2] = {{255, 102}, {256, 102}, {639, 479}, {0, 0}, {100, 307}};
    GraphState.colour = 0x5A;
    for (const auto& p : points)
        GraphState.driver.put_pixel(p[0], p[1]);
    set_write_op(WRITE_XOR);
    GraphState.colour = 0x0F;
    for (const auto& p : points) {
        GraphState.driver.put_pixel(p[0], p[1]);
        EXPECT_EQ(GraphState.driver.get_pixel(p[0], p[1]), 0x55) << p[0] << ", " << p[1];
        GraphState.driver.put_pixel(p[0], p[1]);
        EXPECT_EQ(pixel(p[0], p[1]), 0x5A) << p[0] << ", " << p[1];
    }
}

TEST_F(PackedTest, write_ops_combine_with_the_old_pixel) {
    struct Op {
        WriteOp op;
        uint8_t result;
    };
    const Op ops[] = {{WRITE_REPLACE, 0x3C},
                      {WRITE_AND, 0xA5 & 0x3C},
                      {WRITE_OR, 0xA5 | 0x3C},
                      {WRITE_XOR, 0xA5 ^ 0x3C}};
    for (const Op& o : ops) {
        set_vram(at(256, 102), 0xA5);
        set_vram(at(257, 102), 0x42);  // same 4-byte group: must not leak in
        set_write_op(o.op);
        GraphState.colour = 0x3C;
        GraphState.driver.put_pixel(256, 102);
        EXPECT_EQ(pixel(256, 102), o.result) << "write_op " << int{o.op};
        EXPECT_EQ(pixel(257, 102), 0x42);
    }
}

TEST_F(PackedTest, put_pixel_outside_cliprect_draws_nothing) {
    set_clip(200, 300, 100, 200);
    GraphState.colour = 9;
    const int16_t outside[][2] = {{199, 150}, {301, 150}, {250, 99}, {250, 201}, {-1, 150}};
    for (const auto& p : outside)
        GraphState.driver.put_pixel(p[0], p[1]);
    for (uint32_t a = 0; a < 640u * 480u; ++a)
        ASSERT_EQ(vram(a), 0) << a;
    GraphState.driver.put_pixel(300, 200);
    EXPECT_EQ(pixel(300, 200), 9);
}

// --- Fills ---

TEST_F(PackedTest, xor_fill_rect_combines_every_pixel_across_the_boundary) {
    paint_background(95, 110);
    set_write_op(WRITE_XOR);
    GraphState.fill_colour = 0x81;
    GraphState.driver.fill_rect(240, 98, 270, 106);
    for (int y = 95; y <= 110; ++y) {
        for (int x = 230; x <= 280; ++x) {
            const bool in = x >= 240 && x <= 270 && y >= 98 && y <= 106;
            const uint8_t old = background(at(x, y));
            ASSERT_EQ(pixel(x, y), in ? (old ^ 0x81) : old) << "(" << x << ", " << y << ")";
        }
    }
}

// Rows ending on the last byte of bank 0 are block stores that stop short of
// the carry; the step after the last pixel still selects bank 1.
TEST_F(PackedTest, solid_rows_ending_on_the_last_byte_of_a_bank) {
    paint_background(95, 110);
    GraphState.fill_colour = 0x4B;
    trace();
    GraphState.driver.fill_rect(236, 98, 255, 107);
    EXPECT_EQ(sequencer_writes(), (std::vector<SeqWrite>{{SEQ, 0x020E, 16}, {SEQ, 0x030E, 16}}))
        << describe(sequencer_writes());
    for (int y = 95; y <= 110; ++y) {
        for (int x = 230; x <= 260; ++x) {
            const bool in = x >= 236 && x <= 255 && y >= 98 && y <= 107;
            ASSERT_EQ(pixel(x, y), in ? 0x4B : background(at(x, y)))
                << "(" << x << ", " << y << ")";
        }
    }
    for (uint32_t a = 0; a < 1024; ++a)
        ASSERT_EQ(vram(a), 0) << a;
}

TEST_F(PackedTest, fill_pattern_is_aligned_to_screen_columns) {
    std::memset(GraphState.fill_pattern, 0x80, 8);
    GraphState.fill_colour = 0x44;
    GraphState.driver.fill_rect(3, 100, 60, 104);
    for (int y = 99; y <= 105; ++y) {
        for (int x = 0; x <= 64; ++x) {
            const bool on = y >= 100 && y <= 104 && x >= 8 && x <= 60 && x % 8 == 0;
            ASSERT_EQ(pixel(x, y), on ? 0x44 : 0) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(PackedTest, fill_starts_at_pattern_row_and_wraps) {
    const uint8_t pattern[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    struct Case {
        uint8_t pattern_row;
        int16_t x0;
    };
    // pattern_row is taken modulo 8: the pattern has eight rows.
    const Case cases[] = {{5, 3}, {5, 0}, {0, 251}, {13, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern_row " << int{c.pattern_row} << " x0 " << c.x0);
        machine().vga().clear_memory();
        std::memcpy(GraphState.fill_pattern, pattern, 8);
        GraphState.pattern_row = c.pattern_row;
        GraphState.fill_colour = 0x66;
        const int16_t x1 = static_cast<int16_t>(c.x0 + 20);
        GraphState.driver.fill_rect(c.x0, 99, x1, 103);  // rows 99..103 cross into bank 1
        EXPECT_EQ(GraphState.pattern_row, c.pattern_row);
        for (int row = 0; row < 5; ++row) {
            const uint8_t bits = pattern[(c.pattern_row + row) % 8];
            for (int x = c.x0; x <= x1; ++x) {
                const bool on = (bits >> (7 - x % 8)) & 1;
                ASSERT_EQ(pixel(x, 99 + row), on ? 0x66 : 0) << "(" << x << ", " << 99 + row << ")";
            }
        }
    }
}

// --- Border scan ---

TEST_F(PackedTest, scan_border_results) {
    struct Case {
        int16_t x, y;
        int16_t clip_x1;
        int16_t border_at;  // -1: no border pixel in the row
        int16_t result;
    };
    const Case cases[] = {
        {250, 102, 639, 300, 300},  // found in the next bank
        {300, 102, 639, 300, 300},  // starting on a border pixel
        {10, 102, 639, -1, 639},    // none: bytes_per_line, capped at clip_x1
        {10, 102, 400, 500, 400},   // beyond clip_x1
        {10, 50, 639, 638, 638},    // next to the row end
        {700, 102, 639, 5, 639},    // start past the row end finds no pixel
        {-5, 102, 639, 3, 3},       // start left of the row begins at 0
        {-300, 102, 639, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.x << ", " << c.y);
        machine().vga().clear_memory();
        set_vram(at(0, c.y + 1), 0x33);  // the scan must stop at the row end before it
        if (c.border_at >= 0) set_vram(at(c.border_at, c.y), 0x33);
        GraphState.clip_x1 = c.clip_x1;
        EXPECT_EQ(GraphState.driver.scan_border(c.x, c.y, 0x0133), c.result);
    }
}

// --- Images ---

TEST_F(PackedTest, image_across_the_boundary_round_trips_and_xors_to_zero) {
    paint_background(95, 110);
    // Rows end at x = 255: row 102 ends on the last byte of bank 0.
    std::vector<uint8_t> image(5 + 20 * 10);
    GraphState.driver.get_image(255, 107, 236, 98, image.data());
    EXPECT_EQ(image[0] | image[1] << 8, 10);
    EXPECT_EQ(image[2] | image[3] << 8, 20);
    EXPECT_EQ(image[4], 0);
    for (int row = 0; row < 10; ++row) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(image[5 + row * 20 + x], background(at(236 + x, 98 + row)));
        }
    }
    // Put back elsewhere, across the boundary horizontally, and at the origin.
    machine().vga().clear_memory();
    GraphState.driver.put_image(246, 98, image.data());
    for (int row = 0; row < 10; ++row) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(pixel(246 + x, 98 + row), image[5 + row * 20 + x]);
        }
    }
    EXPECT_EQ(pixel(245, 98), 0);
    EXPECT_EQ(pixel(266, 107), 0);

    set_write_op(WRITE_XOR);
    GraphState.driver.put_image(246, 98, image.data());
    for (uint32_t a = 0; a < 640u * 480u; ++a)
        ASSERT_EQ(vram(a), 0) << a;
}

// An ImageBuffer is at most 65,536 bytes: only the whole rows that fit are
// taken and put, whatever the rectangle or the header says.
TEST_F(PackedTest, oversized_images_stay_inside_the_buffer) {
    paint_background(0, 479);
    constexpr size_t GUARD = 4096;
    std::vector<uint8_t> buffer(65536 + GUARD, 0xCC);
    GraphState.driver.get_image(0, 0, 639, 479, buffer.data());
    const int rows = buffer[0] | buffer[1] << 8;
    EXPECT_EQ(rows, 65531 / 640);  // 102
    EXPECT_EQ(buffer[2] | buffer[3] << 8, 640);
    for (size_t i = 5 + rows * 640; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xCC) << i;
    EXPECT_EQ(buffer[5 + 101 * 640 + 639], background(at(639, 101)));

    // A header claiming all 480 rows reads no further than the 102 that fit.
    buffer[0] = static_cast<uint8_t>(480);
    buffer[1] = static_cast<uint8_t>(480 >> 8);
    machine().vga().clear_memory();
    GraphState.driver.put_image(0, 0, buffer.data());
    EXPECT_EQ(pixel(639, 101), background(at(639, 101)));
    for (uint32_t a = at(0, 102); a < at(0, 480); ++a)
        ASSERT_EQ(vram(a), 0) << a;

    // Wider than any buffer: nothing but the header.
    std::fill(buffer.begin(), buffer.end(), 0xCC);
    GraphState.driver.get_image(-32768, 0, 32767, 1, buffer.data());
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 0);
    EXPECT_EQ(buffer[5], 0xCC);
}

// --- Block copies ---

TEST_F(PackedTest, copies_one_row_up_and_one_row_down_without_smearing) {
    struct Case {
        bool reverse;
        int16_t dx, dy;
    };
    // A 10 x 10 block at (250, 98) spans both banks across and down.
    const Case cases[] = {{false, 0, -1}, {true, 0, 1},   {false, -3, 0},
                          {true, 3, 0},   {false, 7, -5}, {true, -7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.reverse ? "reverse " : "forward ") << c.dx << ", " << c.dy);
        paint_background(85, 115);
        if (c.reverse) {
            GraphState.driver.copy_block_reverse(259, 107, 250, 98, 250 + c.dx, 98 + c.dy);
        } else {
            GraphState.driver.copy_block(250, 98, 259, 107, 250 + c.dx, 98 + c.dy);
        }
        for (int y = 85; y <= 115; ++y) {
            for (int x = 230; x <= 280; ++x) {
                const int sx = x - c.dx, sy = y - c.dy;
                const bool dest = sx >= 250 && sx <= 259 && sy >= 98 && sy <= 107;
                const uint8_t want = background(dest ? at(sx, sy) : at(x, y));
                ASSERT_EQ(pixel(x, y), want) << "(" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(PackedTest, copy_writes_the_sequencer_index_once_then_only_data) {
    paint_background(95, 110);
    // Inside bank 0: one block move per row, no bank writes after the index.
    trace();
    GraphState.driver.copy_block(10, 10, 19, 19, 30, 30);
    EXPECT_EQ(sequencer_writes(),
              (std::vector<SeqWrite>{{SEQ, 0x020E, 16}, {SEQ, 0x020E, 16}, {SEQ, 0x0E, 8}}))
        << describe(sequencer_writes());

    trace();
    // Source in bank 0, destination in bank 1: the banks alternate per byte.
    GraphState.driver.copy_block(250, 100, 261, 101, 0, 110);
    const std::vector<SeqWrite> w = sequencer_writes();
    ASSERT_GE(w.size(), 3u) << describe(w);
    EXPECT_EQ(w[0], (SeqWrite{SEQ, 0x020E, 16}));  // source bank 0
    EXPECT_EQ(w[1], (SeqWrite{SEQ, 0x030E, 16}));  // destination bank 1
    EXPECT_EQ(w[2], (SeqWrite{SEQ, 0x0E, 8}));
    for (size_t i = 3; i < w.size(); ++i) {
        EXPECT_EQ(w[i].port, SEQ_DATA) << describe(w);
        EXPECT_EQ(w[i].width, 8);
        EXPECT_TRUE(w[i].value == 0x02 || w[i].value == 0x03) << describe(w);
    }
    // Each data write changes the bank: no redundant writes.
    for (size_t i = 4; i < w.size(); ++i)
        EXPECT_NE(w[i].value, w[i - 1].value);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(pixel(x, 110 + row), background(at(250 + x, 100 + row)));
        }
    }
}

TEST_F(PackedTest, copies_are_exact_under_every_write_op) {
    const WriteOp ops[] = {WRITE_AND, WRITE_OR, WRITE_XOR};
    for (WriteOp op : ops) {
        SCOPED_TRACE(testing::Message() << "write_op " << int{op});
        paint_background(95, 120);
        set_write_op(op);
        GraphState.driver.copy_block(250, 98, 261, 104, 251, 110);
        GraphState.driver.copy_block_reverse(250, 98, 261, 104, 249, 112);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 12; ++x) {
                ASSERT_EQ(pixel(249 + x, 112 + y), background(at(250 + x, 98 + y)));
            }
        }
        // The first copy was overwritten in part by the second; its top rows remain.
        for (int x = 0; x < 12; ++x) {
            ASSERT_EQ(pixel(251 + x, 110), background(at(250 + x, 98)));
        }
        EXPECT_EQ(machine().vga().gc(0x03), op);  // write_op is back for drawing
    }
}

// --- Characters ---

TEST_F(PackedTest, scaled_characters_straddle_the_bank_boundary) {
    const uint8_t glyph[8] = {0x81, 0x42, 0xFF, 0x00, 0xA5, 0x18, 0x7E, 0x01};
    const uint16_t font_seg = dos::allocate_paragraphs(256 * 8 / 16);
    ASSERT_NE(font_seg, 0);
    for (int i = 0; i < 8; ++i)
        dos::pokeb(font_seg, static_cast<uint16_t>(200 * 8 + i), glyph[i]);
    GraphState.font_ptr = {font_seg, 0};
    GraphState.char_height = 8;

    struct Case {
        int16_t code;
        int16_t x, y;
        uint8_t hscale, vscale;
    };
    const Case cases[] = {
        {200, 248, 98, 2, 1},  // straddles x = 256 on row 102
        {-56, 250, 96, 2, 2},  // C8h widened with its sign is glyph 200
        {200, 90, 101, 2, 1},  // scan lines start at FF..h and carry without crossing
        {200, 255, 99, 3, 1}, {200, 630, 470, 1, 1},
        {200, 252, 97, 1, 1},  // unscaled, straddles x = 256 on row 102
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") x" << int{c.hscale}
                                        << " y" << int{c.vscale});
        paint_background(90, 479);
        GraphState.text_hscale = c.hscale;
        GraphState.text_vscale = c.vscale;
        GraphState.text_colour = 0x0E;
        GraphState.driver.draw_char(c.code, c.x, c.y);
        for (int y = c.y - 2; y < c.y + 8 * c.vscale + 2 && y < 480; ++y) {
            for (int x = c.x - 2; x < c.x + 8 * c.hscale + 2 && x < 640; ++x) {
                const int gx = (x - c.x) / c.hscale, gy = (y - c.y) / c.vscale;
                const bool on =
                    x >= c.x && y >= c.y && gx < 8 && gy < 8 && ((glyph[gy] >> (7 - gx)) & 1);
                ASSERT_EQ(pixel(x, y), on ? 0x0E : background(at(x, y)))
                    << "(" << x << ", " << y << ")";
            }
        }
    }
    // A corner outside ClipRect draws nothing.
    machine().vga().clear_memory();
    GraphState.driver.draw_char(200, 640, 10);
    GraphState.driver.draw_char(200, -1, 10);
    for (uint32_t a = 0; a < 640u * 480u; ++a)
        ASSERT_EQ(vram(a), 0) << a;
}

// A glyph row wider than a scan line (text_hscale 50 in the 320-wide mode) may
// carry into the next bank while the next scan line's start does not: that
// line must go back to the bank its start lies in.
TEST_F(PackedTest, glyph_wider_than_a_scan_line_keeps_each_line_in_its_bank) {
    start(2);
    const uint8_t glyph[2] = {0x81, 0x40};
    const uint16_t font_seg = dos::allocate_paragraphs(1);
    ASSERT_NE(font_seg, 0);
    dos::pokeb(font_seg, 0, glyph[0]);
    dos::pokeb(font_seg, 1, glyph[1]);
    GraphState.font_ptr = {font_seg, 0};
    GraphState.char_height = 2;
    GraphState.clip_enabled = 0;  // uncut: each line runs on past the row end
    GraphState.text_hscale = 50;
    GraphState.text_colour = 0x0C;
    const uint32_t origin = at(225, 203);  // FEA1h: the 400-pixel row passes FFFFh
    paint_background(200, 210);
    GraphState.driver.draw_char(0, 225, 203);
    std::vector<bool> on(at(0, 211), false);
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t b = 0; b < 8; ++b) {
            if (!((glyph[row] >> (7 - b)) & 1)) continue;
            for (uint32_t h = 0; h < 50; ++h)
                on[origin + row * 320 + b * 50 + h] = true;
        }
    }
    for (uint32_t a = at(0, 200); a < at(0, 211); ++a) {
        ASSERT_EQ(vram(a), on[a] ? 0x0C : background(a)) << "byte " << a;
    }
}

// --- Out of contract: nothing outside video memory or the buffers ---

TEST_F(PackedTest, off_screen_drawing_with_clipping_off_stays_in_video_memory) {
    GraphState.clip_enabled = 0;
    GraphState.colour = 0x2D;
    // (5, -1) is linear -635: the 1 MB of video memory wraps to its last bytes.
    GraphState.driver.put_pixel(5, -1);
    EXPECT_EQ(vram(0x100000 - 635), 0x2D);
    EXPECT_EQ(machine().vga().bank(), 15);
    EXPECT_EQ(vram(0x100000 - 636), 0);
    // x is added unsigned: -32768 counts as 32768, and 65,536 pixels follow.
    GraphState.driver.draw_line(-32768, 5, 32767, 5);
    const uint32_t first = 5 * 640 + 32768;
    EXPECT_EQ(vram(first - 1), 0);
    EXPECT_EQ(vram(first), 0x2D);
    EXPECT_EQ(vram(first + 65535), 0x2D);
    EXPECT_EQ(vram(first + 65536), 0);
    // The rest must only stay inside video memory and the buffer.
    GraphState.driver.draw_line(-2000, -3000, 32000, 30000);
    GraphState.driver.fill_rect(-100, 2000, 700, 2100);
    GraphState.driver.copy_block(-50, 900, 700, 1000, -32768, -32768);
    std::vector<uint8_t> buffer(65536, 0);
    GraphState.driver.get_image(600, 470, 1000, 560, buffer.data());
    GraphState.driver.put_image(32000, 32000, buffer.data());
    GraphState.driver.draw_char(65, 32767, 32767);
    GraphState.driver.scan_border(10, -32768, 0x2D);
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 91);
}

// --- A figure drawn through the slots ---

// A host reference of what each slot should leave, drawn by the plainest loops.
class Reference {
  public:
    Reference(int width, int rows) : width_(width), bytes_(size_t(width) * rows, 0) {}
    void fill(int x0, int y0, int x1, int y1, uint8_t colour, const uint8_t* pattern, int row0,
              WriteOp op) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if ((pattern[(row0 + y - y0) % 8] >> (7 - x % 8)) & 1) put(x, y, colour, op);
            }
        }
    }
    void put(int x, int y, uint8_t colour, WriteOp op) {
        uint8_t& b = bytes_[size_t(y) * width_ + x];
        b = op == WRITE_XOR   ? b ^ colour
            : op == WRITE_OR  ? b | colour
            : op == WRITE_AND ? b & colour
                              : colour;
    }
    uint8_t at(size_t a) const { return bytes_[a]; }
    size_t size() const { return bytes_.size(); }

  private:
    int width_;
    std::vector<uint8_t> bytes_;
};

class PackedFigure : public PackedModes {};

TEST_P(PackedFigure, slots_draw_the_expected_figure) {
    const int w = GraphState.bytes_per_line, h = GraphState.max_y + 1;
    const int rows = GraphState.virtual_max_y + 1;
    Reference ref(w, rows);
    const uint8_t pattern[8] = {0xFF, 0xAA, 0x55, 0xF0, 0x0F, 0xCC, 0x33, 0x81};
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const DriverTable& d = GraphState.driver;

    std::memcpy(GraphState.fill_pattern, pattern, 8);
    GraphState.pattern_row = 2;
    GraphState.fill_colour = 0x21;
    d.fill_rect(5, 90, static_cast<int16_t>(w - 7), 115);
    ref.fill(5, 90, w - 7, 115, 0x21, pattern, 2, WRITE_REPLACE);

    std::memcpy(GraphState.fill_pattern, solid, 8);
    GraphState.fill_colour = 0x34;
    d.fill_rect(17, 195, 300, h - 1);  // banks 1 to 4 in the 640-wide modes
    ref.fill(17, 195, 300, h - 1, 0x34, solid, 0, WRITE_REPLACE);

    GraphState.colour = 0x42;
    d.draw_line(0, 102, static_cast<int16_t>(w - 1), 102);
    d.draw_line(3, 0, 3, static_cast<int16_t>(h - 1));
    for (int x = 0; x < w; ++x)
        ref.put(x, 102, 0x42, WRITE_REPLACE);
    for (int y = 0; y < h; ++y)
        ref.put(3, y, 0x42, WRITE_REPLACE);

    set_clip(150, 200, 60, 40);  // a fill partly outside is cut to ClipRect
    GraphState.fill_colour = 0x55;
    d.fill_rect(0, 0, 250, 300);
    ref.fill(40, 60, 200, 150, 0x55, solid, 0, WRITE_REPLACE);
    set_clip(static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), 0, 0);

    set_write_op(WRITE_XOR);
    GraphState.colour = 0x0F;
    for (int i = 0; i < 200; ++i) {
        const int x = (i * 97) % w, y = (i * 61) % h;
        d.put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
        ref.put(x, y, 0x0F, WRITE_XOR);
    }
    GraphState.fill_colour = 0x70;
    d.fill_rect(100, 100, 140, 106);
    ref.fill(100, 100, 140, 106, 0x70, solid, 0, WRITE_XOR);

    size_t wrong = 0;
    for (size_t a = 0; a < ref.size(); ++a) {
        if (vram(static_cast<uint32_t>(a)) != ref.at(a) && wrong++ < 10) {
            ADD_FAILURE() << "byte " << a << " (" << a % w << ", " << a / w
                          << "): " << int{vram(static_cast<uint32_t>(a))} << " want "
                          << int{ref.at(a)};
        }
    }
    EXPECT_EQ(wrong, 0u);
    if (wrong != 0) save_picture("packed_figure_mode_type_" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(mode_types, PackedFigure, ::testing::Values(2, 3, 4));

}  // namespace
