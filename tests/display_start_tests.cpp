// Display start, panning, scrolling, line width and split screen: the
// register writes in the port trace, the BIOS data cells, and the picture the
// scan-out shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

constexpr uint16_t CRTC = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t ATTR = 0x3C0;

// A machine in the given ModeType (with the display start at the origin, as
// every mode set leaves it).
struct Screen {
    headless::HeadlessPC pc;
    explicit Screen(uint8_t mode_type) { graphics_init(mode_type, 0); }
    pc::Machine& m() { return pc.machine(); }
    pc::Vga& vga() { return pc.machine().vga(); }
    uint8_t bda8(uint16_t off) { return m().memory()[0x400 + off]; }
    uint16_t bda16(uint16_t off) { return static_cast<uint16_t>(bda8(off) | bda8(off + 1) << 8); }
    void trace() {
        m().clear_port_trace();
        m().trace_ports(true);
    }
    const std::vector<pc::PortWrite>& writes() { return m().port_trace(); }
    uint16_t start_address() {
        return static_cast<uint16_t>(vga().crtc(0x0C) << 8 | vga().crtc(0x0D));
    }
};

// The CRTC registers a trace wrote through 16-bit writes to 3D4h, in order.
struct CrtcWrite {
    uint8_t index, value;
    bool interrupts_enabled;
};
std::vector<CrtcWrite> crtc_writes(const std::vector<pc::PortWrite>& trace) {
    std::vector<CrtcWrite> out;
    for (const pc::PortWrite& w : trace) {
        if (w.port == CRTC && w.width == 16) {
            out.push_back({static_cast<uint8_t>(w.value), static_cast<uint8_t>(w.value >> 8),
                           w.interrupts_enabled});
        }
    }
    return out;
}

int count_index(const std::vector<CrtcWrite>& writes, uint8_t index) {
    int n = 0;
    for (const CrtcWrite& w : writes)
        n += w.index == index;
    return n;
}

// Fills video memory with bytes from a fixed-seed generator, so that any
// shift of the picture by a pixel or a line shows.
void fill_noise(pc::Vga& vga, uint32_t bytes_per_plane, int planes) {
    uint32_t seed = 12345;
    for (int p = 0; p < planes; ++p) {
        for (uint32_t i = 0; i < bytes_per_plane; ++i) {
            seed = seed * 1103515245u + 12345u;
            vga.set_plane_byte(p, i, static_cast<uint8_t>(seed >> 16));
        }
    }
}

// Counts the pixels of `shown` that differ from the picture expected at them,
// and writes both pictures when there are any.
template <typename Expected>
int mismatches(const pc::Frame& shown, const std::string& name, Expected expected) {
    int bad = 0;
    pc::Frame want = shown;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const size_t i = static_cast<size_t>(y) * shown.width + x;
            want.pixels[i] = expected(x, y);
            bad += want.pixels[i] != shown.pixels[i];
        }
    }
    if (bad != 0) {
        headless::save_test_picture(shown, name + "-shown");
        headless::save_test_picture(want, name + "-expected");
    }
    return bad;
}

uint32_t at(const pc::Frame& f, int x, int y) {
    return f.pixels[static_cast<size_t>(y) * f.width + x];
}

TEST(set_start, mode_1_writes_start_address_161_and_pan_5) {
    Screen s(1);
    s.trace();
    set_start(13, 2);
    EXPECT_EQ(GraphState.start_x, 13);
    EXPECT_EQ(GraphState.start_y, 2);

    const std::vector<CrtcWrite> crtc = crtc_writes(s.writes());
    ASSERT_EQ(crtc.size(), 3u);
    EXPECT_EQ(crtc[0].index, 0x0C);
    EXPECT_EQ(crtc[0].value, 0x00);
    EXPECT_EQ(crtc[1].index, 0x0D);
    EXPECT_EQ(crtc[1].value, 161);
    EXPECT_EQ(crtc[2].index, 0x08);
    EXPECT_EQ(crtc[2].value, 0x00);

    // The attribute controller gets index 33h (panning, display kept on), then the pan.
    std::vector<uint16_t> attr;
    for (const pc::PortWrite& w : s.writes()) {
        if (w.port == ATTR) attr.push_back(w.value);
    }
    EXPECT_EQ(attr, (std::vector<uint16_t>{0x33, 5}));

    EXPECT_EQ(s.start_address(), 161);
    EXPECT_EQ(s.vga().attr(0x13), 5);
    EXPECT_TRUE(s.vga().palette_enabled());
}

TEST(set_start, interrupts_are_off_from_address_to_panning_and_back_on_after) {
    Screen s(1);
    s.trace();
    set_start(13, 2);
    const std::vector<pc::PortWrite>& trace = s.writes();
    ASSERT_FALSE(trace.empty());
    for (const pc::PortWrite& w : trace) {
        EXPECT_FALSE(w.interrupts_enabled) << "port " << std::hex << w.port << " value " << w.value;
    }
    EXPECT_TRUE(s.m().interrupt_flag());
}

// Start address and pan for start positions, 16-colour and packed.
struct StartCase {
    uint8_t mode_type;
    int16_t x, y;
    uint16_t address;
    uint8_t pan;
};

class start_address : public testing::TestWithParam<StartCase> {};

TEST_P(start_address, is_programmed_from_start_x_and_start_y) {
    const StartCase c = GetParam();
    Screen s(c.mode_type);
    set_start(c.x, c.y);
    EXPECT_EQ(s.start_address(), c.address);
    EXPECT_EQ(s.vga().attr(0x13), c.pan);
}

INSTANTIATE_TEST_SUITE_P(
    cases, start_address,
    testing::Values(StartCase{1, 0, 0, 0, 0}, StartCase{1, 13, 2, 161, 5}, StartCase{1, 7, 0, 0, 7},
                    StartCase{0, 639, 817, 817 * 80 + 79, 7},
                    // Beyond 2047 the byte part keeps all its bits.
                    StartCase{1, 2100, 0, 262, 4}, StartCase{1, 32767, 0, 4095, 7},
                    // Negative x: one pixel left of the line start, address x 8 + pan = x.
                    StartCase{1, -1, 1, 79, 7},
                    // The 16-bit address wraps as the CRTC's does.
                    StartCase{1, 0, 1000, static_cast<uint16_t>(80000), 0},
                    // The other 16-colour modes, 100 and 128 bytes a line.
                    StartCase{5, 9, 2, 2 * 100 + 1, 1}, StartCase{6, 13, 500, 500 * 128 + 1, 5},
                    // Packed: the address counts 4-pixel units and there is no pan.
                    StartCase{2, 5, 3, 3 * 80 + 5, 0}, StartCase{4, 1, 2, 2 * 160 + 1, 0},
                    StartCase{3, 0, 408, 408 * 160, 0}));

// Scrolling: step counts and where it stops.
struct ScrollCase {
    const char* name;
    uint16_t line_width;  // 0: as the mode sets it
    int16_t x, y;         // start before
    uint16_t count, direction;
    int16_t end_x, end_y;
    int steps;
};

class scroll_screen_case : public testing::TestWithParam<ScrollCase> {};

TEST_P(scroll_screen_case, moves_one_pixel_per_frame_up_to_the_limit) {
    const ScrollCase c = GetParam();
    Screen s(1);
    if (c.line_width != 0) set_line_width(c.line_width);
    GraphState.start_x = c.x;
    GraphState.start_y = c.y;
    s.trace();
    const uint64_t before = s.pc.clock().peek_ns();
    scroll_screen(c.count, c.direction);
    const uint64_t elapsed = s.pc.clock().peek_ns() - before;

    EXPECT_EQ(GraphState.start_x, c.end_x);
    EXPECT_EQ(GraphState.start_y, c.end_y);
    EXPECT_EQ(count_index(crtc_writes(s.writes()), 0x0D), c.steps);
    // Each step waits for a retrace of its own: at least one frame of 1/60 s.
    EXPECT_GE(elapsed, static_cast<uint64_t>(c.steps) * 16'600'000u);
    if (c.steps > 0) {
        const int16_t x = GraphState.start_x, y = GraphState.start_y;
        EXPECT_EQ(s.start_address(),
                  static_cast<uint16_t>(y * GraphState.bytes_per_line + (x >> 3)));
        EXPECT_EQ(s.vga().attr(0x13), x & 7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, scroll_screen_case,
    testing::Values(ScrollCase{"left_from_3_stops_at_0", 0, 3, 0, 5, 1, 0, 0, 3},
                    ScrollCase{"right_after_width_160", 160, 0, 0, 10, 0, 10, 0, 10},
                    ScrollCase{"right_stops_at_1279_minus_639", 160, 638, 0, 5, 0, 640, 0, 2},
                    ScrollCase{"right_without_room_does_nothing", 0, 0, 0, 5, 0, 0, 0, 0},
                    ScrollCase{"count_0_does_nothing", 0, 0, 0, 0, 2, 0, 0, 0},
                    ScrollCase{"direction_7_does_nothing", 0, 0, 0, 4, 7, 0, 0, 0},
                    ScrollCase{"down_stops_at_817_minus_479", 0, 0, 336, 5, 2, 0, 338, 2},
                    ScrollCase{"up_stops_at_0", 0, 0, 2, 5, 3, 0, 0, 2},
                    ScrollCase{"down_uses_the_whole_count", 0, 0, 10, 4, 2, 0, 14, 4},
                    ScrollCase{"negative_start_runs_away_from_0", 0, -2, 0, 3, 1, -5, 0, 3}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// What set_line_width leaves behind: GraphState, the BIOS cells, CRTC 13h.
struct LineState {
    uint16_t bytes_per_line;
    int16_t virtual_max_x, virtual_max_y, max_x, max_y;
    uint8_t columns, rows_minus_1;
    uint16_t page_size;
    uint8_t crtc_offset;
    bool operator==(const LineState&) const = default;
};

LineState line_state(Screen& s) {
    return {GraphState.bytes_per_line,
            GraphState.virtual_max_x,
            GraphState.virtual_max_y,
            GraphState.max_x,
            GraphState.max_y,
            s.bda8(0x4A),
            s.bda8(0x84),
            s.bda16(0x4C),
            s.vga().crtc(0x13)};
}

void PrintTo(const LineState& l, std::ostream* os) {
    *os << "{bpl " << l.bytes_per_line << ", vmax " << l.virtual_max_x << "x" << l.virtual_max_y
        << ", max " << l.max_x << "x" << l.max_y << ", columns " << int(l.columns) << ", rows-1 "
        << int(l.rows_minus_1) << ", page " << l.page_size << ", offset " << int(l.crtc_offset)
        << "}";
}

struct WidthCase {
    uint16_t width;
    LineState after;
};

class set_line_width_case : public testing::TestWithParam<WidthCase> {};

TEST_P(set_line_width_case, mode_1) {
    const WidthCase c = GetParam();
    Screen s(1);
    set_line_width(c.width);
    EXPECT_EQ(line_state(s), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    cases, set_line_width_case,
    testing::Values(WidthCase{80, {80, 639, 815, 639, 479, 80, 101, 80 * 102, 40}},
                    WidthCase{160, {160, 1279, 407, 639, 479, 160, 50, 160 * 51, 80}},
                    WidthCase{255, {255, 2039, 255, 639, 479, 255, 31, 255 * 32, 127}},
                    // Odd: drawing uses 81 bytes a line, the CRTC (counting words) shows 80.
                    WidthCase{81, {81, 647, 807, 639, 479, 81, 100, 81 * 101, 40}},
                    // 8,191 bands: the lines run past what a signed 16-bit y can name.
                    WidthCase{1, {1, 7, 32767, 639, 479, 1, 0xFE, 8191, 0}}));

TEST(set_line_width, width_0_and_above_255_change_nothing) {
    for (const uint16_t width : {0, 256, 1000, 65535}) {
        Screen s(1);
        const LineState before = line_state(s);
        s.trace();
        set_line_width(width);
        EXPECT_EQ(line_state(s), before) << "width " << width;
        EXPECT_TRUE(s.writes().empty()) << "width " << width;
    }
}

TEST(set_line_width, packed_modes_and_mode_6_change_nothing) {
    for (const uint8_t mode_type : {2, 3, 4, 6}) {
        Screen s(mode_type);
        const LineState before = line_state(s);
        s.trace();
        set_line_width(160);
        EXPECT_EQ(line_state(s), before) << "ModeType " << int(mode_type);
        EXPECT_TRUE(s.writes().empty()) << "ModeType " << int(mode_type);
    }
}

TEST(set_line_width, uses_the_crtc_port_from_the_bios_data_area) {
    Screen s(1);
    s.m().memory()[0x463] = 0xB4;  // a monochrome adapter's CRTC at 3B4h
    s.m().memory()[0x464] = 0x03;
    s.trace();
    set_line_width(100);
    bool at_3b4 = false;
    for (const pc::PortWrite& w : s.writes()) {
        EXPECT_NE(w.port, CRTC);
        at_3b4 |= w.port == 0x3B4 && w.value == (0x13 | 50 << 8);
    }
    EXPECT_TRUE(at_3b4);
}

TEST(set_line_width, drawing_follows_the_new_width) {
    Screen s(1);
    set_line_width(160);
    set_clip(GraphState.virtual_max_y, GraphState.virtual_max_x, 0, 0);
    GraphState.colour = 15;
    GraphState.driver.begin_draw();
    GraphState.driver.put_pixel(1000, 1);  // byte 160 + 125 of each plane, bit 0
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(s.vga().plane_byte(p, 160 + 125), 0x80);
}

struct SplitCase {
    uint16_t line;
    uint8_t compare_low;
    bool bit8, bit9;
};

class set_split_line_case : public testing::TestWithParam<SplitCase> {};

TEST_P(set_split_line_case, writes_the_ten_bits_of_the_line_compare) {
    const SplitCase c = GetParam();
    Screen s(1);
    // Other bits of 07h and 09h must survive the read-modify-write.
    s.vga().write_crtc(0x07, c.bit8 ? 0x2F : 0x3F);
    s.vga().write_crtc(0x09, c.bit9 ? 0x01 : 0x41);
    const uint8_t other07 = s.vga().crtc(0x07) & ~0x10, other09 = s.vga().crtc(0x09) & ~0x40;
    s.trace();
    set_split_line(c.line);

    EXPECT_EQ(s.vga().crtc(0x18), c.compare_low);
    EXPECT_EQ(s.vga().crtc(0x07), other07 | (c.bit8 ? 0x10 : 0));
    EXPECT_EQ(s.vga().crtc(0x09), other09 | (c.bit9 ? 0x40 : 0));
    EXPECT_EQ(s.vga().attr(0x10) & 0x20, 0x20);
    EXPECT_EQ(s.vga().attr(0x10) & ~0x20, 0x01);  // the mode's other bits kept

    // The three compare bits are written with interrupts off.
    bool wrote_compare = false, wrote_07 = false, wrote_09 = false;
    uint8_t index = 0;
    for (const pc::PortWrite& w : s.writes()) {
        if (w.port == CRTC && w.width == 16 && (w.value & 0xFF) == 0x18) {
            wrote_compare = true;
            EXPECT_FALSE(w.interrupts_enabled);
        }
        if (w.port == CRTC && w.width == 8) index = static_cast<uint8_t>(w.value);
        if (w.port == CRTC_DATA) {
            wrote_07 |= index == 0x07;
            wrote_09 |= index == 0x09;
            EXPECT_FALSE(w.interrupts_enabled);
        }
    }
    EXPECT_TRUE(wrote_compare && wrote_07 && wrote_09);
    EXPECT_TRUE(s.m().interrupt_flag());
}

INSTANTIATE_TEST_SUITE_P(cases, set_split_line_case,
                         testing::Values(SplitCase{300, 0x2C, true, false},
                                         SplitCase{100, 0x64, false, false},
                                         SplitCase{0x200, 0x00, false, true},
                                         SplitCase{0x3FF, 0xFF, true, true},
                                         SplitCase{0x412, 0x12, false, false}));

// --- Pictures ---

TEST(scan_out, panned_16_colour_screen_shows_the_virtual_screen_from_13_2) {
    Screen s(1);
    fill_noise(s.vga(), 65536, 4);
    const pc::Frame origin = s.pc.frame();
    set_start(13, 2);
    const pc::Frame panned = s.pc.frame();
    ASSERT_EQ(panned.width, 640);
    ASSERT_EQ(panned.height, 480);
    // Memory is one long line of 640-pixel rows: shown pixel (x, y) is
    // virtual pixel number (y + 2) x 640 + x + 13.
    const int rows = 480 - 3;
    pc::Frame top = panned;
    top.height = rows;
    top.pixels.resize(static_cast<size_t>(rows) * 640);
    EXPECT_EQ(mismatches(top, "display_start-panned",
                         [&](int x, int y) {
                             const int n = (y + 2) * 640 + x + 13;
                             return at(origin, n % 640, n / 640);
                         }),
              0);
}

TEST(scan_out, scrolling_right_after_width_160_moves_the_picture_by_10_pixels) {
    Screen s(1);
    set_line_width(160);
    fill_noise(s.vga(), 65536, 4);
    scroll_screen(10, 0);
    pc::Frame shown = s.pc.frame();
    // The same bytes seen 80 to a line from address 0 give each pixel's colour.
    set_start(0, 0);
    set_line_width(80);
    const pc::Frame reference = s.pc.frame();
    // Shown pixel (x, y) is bit number y x 1280 + x + 10 of memory; the
    // reference shows bits up to 480 x 640, which covers 240 rows.
    shown.height = 240;
    shown.pixels.resize(240 * 640);
    EXPECT_EQ(mismatches(shown, "display_start-scrolled",
                         [&](int x, int y) {
                             const int n = y * 1280 + x + 10;
                             return at(reference, n % 640, n / 640);
                         }),
              0);
}

TEST(scan_out, split_screen_shows_memory_from_0_unpanned_below_the_line) {
    Screen s(1);
    fill_noise(s.vga(), 65536, 4);
    const pc::Frame origin = s.pc.frame();
    set_start(13, 2);
    set_split_line(300);
    const pc::Frame split = s.pc.frame();
    EXPECT_EQ(mismatches(split, "display_start-split",
                         [&](int x, int y) {
                             if (y <= 300) {
                                 const int n = (y + 2) * 640 + x + 13;
                                 return at(origin, n % 640, n / 640);
                             }
                             return at(origin, x, y - 301);
                         }),
              0);
}

TEST(scan_out, packed_screen_moves_by_4_pixels_a_start_unit) {
    Screen s(2);
    // Mode 13h: byte a is plane a mod 4's byte at offset a - a mod 4.
    fill_noise(s.vga(), 65536, 4);
    const pc::Frame origin = s.pc.frame();
    set_start(3, 10);
    const pc::Frame moved = s.pc.frame();
    ASSERT_EQ(moved.width, 320);
    pc::Frame top = moved;
    top.height = 180;
    top.pixels.resize(180 * 320);
    EXPECT_EQ(mismatches(top, "display_start-packed",
                         [&](int x, int y) {
                             const int n = (y + 10) * 320 + x + 12;
                             return at(origin, n % 320, n / 320);
                         }),
              0);
}

TEST(scan_out, packed_split_counts_the_double_scanned_lines_of_mode_13h) {
    Screen s(2);
    fill_noise(s.vga(), 65536, 4);
    const pc::Frame origin = s.pc.frame();
    set_start(0, 50);
    // Scan line 199 is the second scan of pixel row 99: row 100 starts again at 0.
    set_split_line(199);
    const pc::Frame split = s.pc.frame();
    EXPECT_EQ(mismatches(split, "display_start-packed-split",
                         [&](int x, int y) {
                             return y < 100 ? at(origin, x, y + 50) : at(origin, x, y - 100);
                         }),
              0);
}

// In every ModeType the driver's pixels are where the scan-out shows them:
// each pixel drawn with put_pixel reads back with get_pixel, and the screen,
// started two lines down, shows pixel (x, y + 2) in its colour through the
// palette and the DAC.
TEST(scan_out, every_mode_type_shows_what_the_driver_drew) {
    for (uint8_t mode_type = 0; mode_type <= 6; ++mode_type) {
        SCOPED_TRACE(testing::Message() << "ModeType " << int(mode_type));
        Screen s(mode_type);
        GraphState.write_op = WRITE_REPLACE;
        GraphState.clip_enabled = 0;
        GraphState.driver.begin_draw();
        const bool packed = GraphState.packed_mode == 1;
        const int width = GraphState.max_x + 1, rows = GraphState.max_y + 3;
        auto colour = [packed](int x, int y) {
            const int c = x * 7 + y * 13 + (x * y >> 5);
            return static_cast<uint8_t>(packed ? c & 0xFF : c & 0x0F);
        };
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                GraphState.colour = colour(x, y);
                GraphState.driver.put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
            }
        }
        int wrong = 0;
        for (int y = 0; y < rows; y += 7) {
            for (int x = 0; x < width; ++x)
                wrong += GraphState.driver.get_pixel(static_cast<int16_t>(x),
                                                     static_cast<int16_t>(y)) != colour(x, y);
        }
        EXPECT_EQ(wrong, 0) << "pixels read back differently";
        set_start(0, 2);
        const pc::Frame shown = s.pc.frame();
        ASSERT_EQ(shown.width, width);
        auto rgba = [&](uint8_t c) {
            const pc::Rgb v = s.vga().dac(packed ? c : s.vga().attr(c));
            auto widen = [](uint32_t e) { return (e << 2) | (e >> 4); };
            return 0xFF000000u | widen(v.r) << 16 | widen(v.g) << 8 | widen(v.b);
        };
        EXPECT_EQ(mismatches(shown, "display_start-mode-type-" + std::to_string(mode_type),
                             [&](int x, int y) { return rgba(colour(x, y + 2)); }),
                  0);
        GraphState.clip_enabled = 1;
    }
}

}  // namespace
