// The planar driver's diagonal lines against a reference: the per-pixel
// Bresenham the driver draws row runs of, written here through the same
// dos calls. Each line must make the same port writes in the same order
// (bit masks included, a repeated one skipped), leave the same latches
// (the last byte read), registers and style_bits, and, over noise, the same
// planes; under XOR a byte written twice or not at all shows in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/core/clip.h"
#include "graphics/core/internal.h"
#include "graphics/planar/planar.h"
#include "hosts/headless/headless.h"

namespace {

// --- The reference: one decision per pixel ---

namespace reference {

using planar::gc_write, planar::select_bit_mask, planar::set_bit_mask, planar::step_down,
    planar::step_up, planar::video_ptr, planar::Span, planar::VideoPtr;
namespace gc = pc::vga_gc;

// The drawing write of one byte, one dos call.
void latch_write(VideoPtr p) {
    dos::xchgb(p.segment, p.offset, 0);
}

// A write under a bit mask, the mask written only when it changes.
class BitMask {
  public:
    void write(VideoPtr p, uint8_t mask) {
        if (mask == 0) return;
        if (mask != current_) {
            set_bit_mask(mask);
            current_ = mask;
        }
        latch_write(p);
    }

  private:
    int current_ = -1;
};

// A horizontal line: the edge bytes under their masks and the bytes between
// moved onto themselves, an edge whose mask is the middle's joining the move.
void span_write(const Span& span, uint8_t pattern) {
    const VideoPtr first = span.at;
    if (span.n == 0) {
        set_bit_mask(span.left_mask & span.right_mask & pattern);
        latch_write(first);
        return;
    }
    const uint8_t left = span.left_mask & pattern;
    const uint8_t right = span.right_mask & pattern;
    uint16_t start = first.offset;
    uint32_t count = span.n - 1u;
    if (left != pattern) {
        set_bit_mask(left);
        latch_write(first);
        start = static_cast<uint16_t>(start + 1);
    } else {
        ++count;
    }
    if (right == pattern) ++count;
    if (count != 0) {
        set_bit_mask(pattern);
        dos::rep_movsb(first.segment, start, first.segment, start, count);
    }
    if (right != pattern) {
        set_bit_mask(right);
        latch_write({first.segment, static_cast<uint16_t>(first.offset + span.n)});
    }
}

// The variant of the mode, through the slot.
PixelAddress pixel_address(int16_t x, int16_t y) {
    return GraphState.driver.pixel_address(x, y);
}

uint8_t rotate_left(uint8_t v) {
    return static_cast<uint8_t>((v << 1) | (v >> 7));
}
uint8_t rotate_right(uint8_t v) {
    return static_cast<uint8_t>((v >> 1) | (v << 7));
}

template <bool Down>
void step_row(VideoPtr& p, uint16_t bytes) {
    if constexpr (Down) {
        step_down(p, bytes);
    } else {
        step_up(p, bytes);
    }
}

// |dy| <= dx: the pixels of one byte and row collected and written at once.
template <bool Down>
void shallow_line(VideoPtr p, uint8_t mask, int major, int minor, uint8_t style) {
    const uint16_t step = GraphState.bytes_per_line;
    const int straight = 2 * minor;
    const int diagonal = 2 * (minor - major);
    int d = 2 * minor - major;
    BitMask bit_mask;
    uint8_t bits = 0;
    for (int i = 0; i < major; ++i) {
        bits |= mask;
        mask >>= 1;
        const bool new_row = d >= 0;
        d += new_row ? diagonal : straight;
        if (mask == 0 || new_row) {
            bit_mask.write(p, bits & style);
            bits = 0;
        }
        if (mask == 0) {
            mask = 0x80;
            p.offset = static_cast<uint16_t>(p.offset + 1);
        }
        if (new_row) step_row<Down>(p, step);
    }
    bits |= mask;
    bit_mask.write(p, bits & style);
}

// |dy| > dx: a row step and a write every pixel, the style turning first.
template <bool Down>
uint8_t steep_line(VideoPtr p, uint8_t mask, int major, int minor, uint8_t style) {
    const uint16_t step = GraphState.bytes_per_line;
    const int straight = 2 * minor;
    const int diagonal = 2 * (minor - major);
    int d = 2 * minor - major;
    BitMask bit_mask;
    for (int i = 0;; ++i) {
        style = rotate_left(style);
        bit_mask.write(p, style & mask);
        if (i == major) break;
        if (d >= 0) {
            d += diagonal;
            mask = rotate_right(mask);
            if (mask == 0x80) p.offset = static_cast<uint16_t>(p.offset + 1);
        } else {
            d += straight;
        }
        step_row<Down>(p, step);
    }
    return style;
}

uint8_t vertical_line(int16_t x, int16_t top, int32_t count, uint8_t style) {
    const PixelAddress a = pixel_address(x, top);
    VideoPtr p = video_ptr(a);
    const uint16_t step = GraphState.bytes_per_line;
    set_bit_mask(a.mask);
    for (; count > 0; --count) {
        const bool draw = (style & 0x80) != 0;
        style = rotate_left(style);
        if (draw) latch_write(p);
        step_down(p, step);
    }
    return style;
}

void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (line_clipped(x1, y1, x2, y2)) return;
    if (y1 == y2 && x1 != x2) {
        const uint8_t style = GraphState.line_style;
        const uint8_t colour = GraphState.colour;
        const Span span = {video_ptr(pixel_address(x1, y1)), static_cast<uint8_t>(0xFF >> (x1 & 7)),
                           static_cast<uint8_t>(0xFF << (7 - (x2 & 7))),
                           static_cast<uint16_t>((static_cast<uint16_t>(x2) >> 3) -
                                                 (static_cast<uint16_t>(x1) >> 3))};
        gc_write(gc::SET_RESET, colour);
        select_bit_mask();
        span_write(span, style);
        GraphState.style_bits = style;
        return;
    }
    gc_write(gc::SET_RESET, GraphState.colour);
    select_bit_mask();
    uint8_t style = GraphState.line_style;
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const int ady = std::abs(dy);
    if (dx == 0) {
        style = vertical_line(x1, dy < 0 ? y2 : y1, ady + 1, style);
    } else {
        const PixelAddress a = pixel_address(x1, y1);
        const VideoPtr p = video_ptr(a);
        if (ady <= dx) {
            if (dy > 0) {
                shallow_line<true>(p, a.mask, dx, ady, style);
            } else {
                shallow_line<false>(p, a.mask, dx, ady, style);
            }
        } else if (dy > 0) {
            style = steep_line<true>(p, a.mask, ady, dx, style);
        } else {
            style = steep_line<false>(p, a.mask, ady, dx, style);
        }
    }
    GraphState.style_bits = style;
}

}  // namespace reference

// --- Drawing a list of lines both ways ---

struct Line {
    int16_t x1, y1, x2, y2;
    uint8_t style;
};

// A port write as one number: port, width, value.
uint64_t packed(const pc::PortWrite& w) {
    return uint64_t{w.port} << 32 | uint64_t{w.width} << 16 | w.value;
}

struct Drawing {
    std::vector<std::vector<uint64_t>> traces;
    std::vector<uint32_t> latches;
    std::vector<uint8_t> style_bits;
    std::vector<pc::VgaRegisters> registers;
    std::vector<uint32_t> memory;  // every plane word of the adapter
};

// Deterministic noise over the whole virtual screen and at least the first
// 64 KB window, all that a line can reach with clipping off.
void fill_noise(pc::Vga& vga, uint32_t seed) {
    const uint32_t n = std::max<uint32_t>(
        (static_cast<uint32_t>(GraphState.virtual_max_y) + 1) * GraphState.bytes_per_line, 0x10000);
    for (int p = 0; p < 4; ++p) {
        for (uint32_t off = 0; off < n; ++off) {
            seed = seed * 1103515245u + 12345u;
            vga.set_plane_byte(p, off, static_cast<uint8_t>(seed >> 16));
        }
    }
}

std::vector<uint32_t> memory_of(const pc::Vga& vga) {
    return {vga.planes(), vga.planes() + pc::Vga::PLANE_SIZE};
}

// Draws the lines in order over noise, one colour each, under write_op; with
// the port trace recording when `traced` (each line's writes kept).
Drawing draw(headless::HeadlessPC& pc, const std::vector<Line>& lines, uint8_t write_op,
             void (*line)(int16_t, int16_t, int16_t, int16_t), bool traced = true) {
    pc::Machine& m = pc.machine();
    fill_noise(m.vga(), 77);
    dos::peekb(GraphState.video_seg, 0);  // the latches, for a first line that writes nothing
    GraphState.write_op = write_op;
    GraphState.driver.begin_draw();
    Drawing out;
    m.trace_ports(traced);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        GraphState.colour = static_cast<uint8_t>(1 + i % 15);
        GraphState.line_style = l.style;
        GraphState.style_bits = static_cast<uint8_t>(~l.style);  // must be overwritten
        m.clear_port_trace();
        line(l.x1, l.y1, l.x2, l.y2);
        std::vector<uint64_t> trace;
        for (const pc::PortWrite& w : m.port_trace())
            trace.push_back(packed(w));
        out.traces.push_back(std::move(trace));
        out.latches.push_back(m.vga().latches());
        out.style_bits.push_back(GraphState.style_bits);
        out.registers.push_back(m.vga().registers());
    }
    m.trace_ports(false);
    out.memory = memory_of(m.vga());
    return out;
}

// The driver and the reference draw the lines alike, under replace and XOR,
// with the driver's port trace on and off (the reference's always on).
void expect_same_as_reference(uint8_t mode_type, const std::vector<Line>& lines,
                              bool clipping = true) {
    headless::HeadlessPC pc;
    ASSERT_NE(graphics_init(mode_type, 0), 0);
    if (!clipping) GraphState.clip_enabled = 0;
    for (const auto& [write_op, traced] : {std::pair{WRITE_REPLACE, true},
                                           {WRITE_XOR, true},
                                           {WRITE_REPLACE, false},
                                           {WRITE_XOR, false}}) {
        const Drawing want = draw(pc, lines, write_op, reference::draw_line);
        Drawing got = draw(pc, lines, write_op, GraphState.driver.draw_line, traced);
        if (!traced) got.traces = want.traces;  // nothing recorded to compare
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            SCOPED_TRACE(testing::Message()
                         << "ModeType " << int{mode_type} << " op " << int{write_op}
                         << (traced ? "" : " untraced") << " line " << i << ": " << l.x1 << ","
                         << l.y1 << " - " << l.x2 << "," << l.y2 << " style " << int{l.style});
            ASSERT_EQ(got.traces[i], want.traces[i]);
            ASSERT_EQ(got.latches[i], want.latches[i]);
            ASSERT_EQ(got.style_bits[i], want.style_bits[i]);
            ASSERT_TRUE(got.registers[i] == want.registers[i]) << "registers";
        }
        if (got.memory != want.memory) {
            const auto at =
                std::mismatch(got.memory.begin(), got.memory.end(), want.memory.begin());
            FAIL() << "ModeType " << int{mode_type} << " op " << int{write_op} << ": plane word "
                   << (at.first - got.memory.begin()) << " differs";
        }
    }
}

// A small generator of its own, so that the lines are the same everywhere.
struct Random {
    uint32_t state;
    int below(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    }
    int16_t in(int low, int high) { return static_cast<int16_t>(low + below(high - low + 1)); }
};

const uint8_t STYLES[] = {0xFF, 0xAA, 0x00, 0x81};

// Every slope of majors 1 to 20 (minor 0 to major), shallow and steep, up
// and down, from either end, under each of the four styles, each of these at
// another bit position (all eight over the kinds of line), every line in a
// cell of its own so that none draws over another.
std::vector<Line> short_lines() {
    std::vector<Line> out;
    int cell = 0;
    for (int major = 1; major <= 20; ++major) {
        for (int minor = 0; minor <= major; ++minor) {
            for (int kind = 0; kind < 8; ++kind) {
                for (int s = 0; s < 4; ++s, ++cell) {
                    const bool steep = kind & 1, up = kind & 2, reversed = kind & 4;
                    // 20 cells of 32 x 24 pixels a row, 20 rows: 400 a screen.
                    const int at = cell % 400;
                    const int x0 = (at % 20) * 32 + (kind + 3 * s + major) % 8;
                    const int y0 = (at / 20) * 24 + (up ? 21 : 1);
                    const int dx = steep ? minor : major;
                    const int dy = (steep ? major : minor) * (up ? -1 : 1);
                    Line l{static_cast<int16_t>(x0), static_cast<int16_t>(y0),
                           static_cast<int16_t>(x0 + dx), static_cast<int16_t>(y0 + dy), STYLES[s]};
                    if (reversed) {
                        std::swap(l.x1, l.x2);
                        std::swap(l.y1, l.y2);
                    }
                    out.push_back(l);
                }
            }
        }
    }
    return out;
}

TEST(planar_line_runs, short_lines_of_every_slope_and_alignment_match_the_reference) {
    const std::vector<Line> all = short_lines();
    for (size_t first = 0; first < all.size(); first += 400) {
        const std::vector<Line> screen(
            all.begin() + static_cast<std::ptrdiff_t>(first),
            all.begin() + static_cast<std::ptrdiff_t>(std::min(first + 400, all.size())));
        expect_same_as_reference(1, screen);
    }
}

// Runs longer than a byte, lines of slope 1/2 and 2, nearly horizontal and
// nearly vertical ones, the whole screen's width and height.
TEST(planar_line_runs, long_runs_and_listed_slopes_match_the_reference) {
    std::vector<Line> lines;
    const Line shapes[] = {
        {0, 0, 639, 1, 0xFF},      {0, 479, 639, 478, 0xFF},   {3, 10, 600, 12, 0xAA},
        {5, 100, 636, 90, 0x81},   {7, 200, 8, 201, 0xFF},     {0, 0, 479, 479, 0xFF},
        {100, 50, 300, 150, 0xFF}, {100, 350, 300, 250, 0xAA}, {10, 0, 250, 479, 0xFF},
        {20, 479, 260, 0, 0x81},   {0, 0, 1, 479, 0xFF},       {639, 0, 638, 479, 0x00},
        {16, 300, 47, 301, 0xFF},  {15, 310, 48, 312, 0xFF},   {9, 320, 630, 341, 0xFF},
        {1, 400, 62, 401, 0x7E},   {8, 410, 23, 411, 0xFF},    {7, 420, 24, 421, 0xAA},
    };
    for (const Line& l : shapes) {
        lines.push_back(l);
        lines.push_back({l.x2, l.y2, l.x1, l.y1, static_cast<uint8_t>(~l.style)});
    }
    expect_same_as_reference(1, lines);
}

// With clipping off, lines run to any 16-bit coordinate: their offsets wrap
// inside the window, and the longest take a run of 2^15 pixels.
TEST(planar_line_runs, unclipped_lines_to_the_ends_of_the_coordinates_match_the_reference) {
    const std::vector<Line> lines = {
        {-32768, 5, 32767, 6, 0xFF},          {-32768, 7, 32767, 9, 0x81},
        {30000, 100, -30000, 120, 0xAA},      {-100, -50, 700, 30, 0xFF},
        {-5, -1000, 3, 2000, 0xFF},           {32767, -32768, 32760, 32767, 0xAA},
        {-32768, -32768, 32767, 32767, 0xFF},
    };
    expect_same_as_reference(1, lines, false);
}

// Random lines of any length and slope, some reaching past the screen (so
// clipped), under random styles.
std::vector<Line> random_lines(uint32_t seed, int count, int width, int height) {
    Random r{seed};
    std::vector<Line> out;
    for (int i = 0; i < count; ++i) {
        const int margin = i % 5 == 0 ? 40 : 0;
        Line l{r.in(-margin, width - 1 + margin), r.in(-margin, height - 1 + margin),
               r.in(-margin, width - 1 + margin), r.in(-margin, height - 1 + margin), 0};
        l.style = i % 3 == 0 ? static_cast<uint8_t>(r.below(256)) : STYLES[i % 4];
        out.push_back(l);
    }
    return out;
}

TEST(planar_line_runs, random_lines_match_the_reference_in_every_mode_type) {
    struct Mode {
        uint8_t mode_type;
        int width, height;
    };
    for (const Mode& m : {Mode{1, 640, 480}, Mode{0, 640, 350}, Mode{5, 800, 600}}) {
        SCOPED_TRACE(testing::Message() << "ModeType " << int{m.mode_type});
        expect_same_as_reference(m.mode_type,
                                 random_lines(m.mode_type + 11u, 300, m.width, m.height));
    }
}

// ModeType 6: rows from 512 lie in the second 64 KB window, reached by the
// row steps down and left by the steps up; lines inside either window, up
// to its first and last rows, keep to it.
TEST(planar_line_runs, mode_6_lines_across_row_512_match_the_reference) {
    Random r{606};
    std::vector<Line> lines = {
        {0, 511, 1, 512, 0xFF},     {0, 511, 1023, 512, 0xFF},  {1023, 510, 0, 513, 0xAA},
        {500, 400, 520, 700, 0xFF}, {520, 700, 500, 400, 0x81}, {5, 511, 600, 511, 0xFF},
        {7, 300, 700, 767, 0xFF},   {700, 767, 7, 300, 0xFF},   {33, 512, 34, 511, 0xFF},
    };
    for (int i = 0; i < 200; ++i) {
        const bool down = i % 2 == 0;
        const int16_t above = r.in(400, 511), below = r.in(512, 640);
        lines.push_back({r.in(0, 1023), down ? above : below, r.in(0, 1023), down ? below : above,
                         STYLES[i % 4]});
    }
    for (int i = 0; i < 200; ++i) {
        const bool second = i % 2 == 0;
        const auto row = [&] {
            return i % 5 == 0
                       ? static_cast<int16_t>(second ? 512 + 255 * r.below(2) : 511 * r.below(2))
                   : second ? r.in(512, 767)
                            : r.in(0, 511);
        };
        lines.push_back({r.in(0, 1023), row(), r.in(0, 1023), row(), STYLES[i % 4]});
    }
    expect_same_as_reference(6, lines);
}

}  // namespace
