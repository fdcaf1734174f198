// The packed driver's fast paths against the plain walk they stand for.
//
// Every slot below is drawn twice, on two emulated PCs that start alike: once
// by the driver and once by a reference that walks video memory a byte at a
// time (read, then write), stepping offset and bank by additions and
// selecting a bank wherever a step carries or borrows. Both must leave the
// same video memory and the same port writes, so block stores, merged rows
// and hoisted steps never show: not at a bank edge, not under any write_op,
// not with a patterned line_style or FillPattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "graphics/packed/packed.h"
#include "hosts/headless/headless.h"

namespace {

// --- The reference walk -------------------------------------------------------

namespace walk {

struct Cursor {
    uint16_t offset;
    uint8_t bank;
    void step_right() {
        if (++offset == 0) packed::select_bank(++bank);
    }
    void advance(int32_t bytes) {
        const int32_t to = static_cast<int32_t>(offset) + bytes;
        offset = static_cast<uint16_t>(to);
        const uint8_t next = static_cast<uint8_t>(bank + (to >> 16));
        if (next != bank) {
            bank = next;
            packed::select_bank(bank);
        }
    }
};

Cursor cursor_at(int16_t x, int16_t y) {
    const PixelAddress p = packed_pixel_address(x, y);
    return Cursor{p.offset, p.bank};
}

bool next_bit(uint8_t& pattern) {
    const bool bit = (pattern & 0x80) != 0;
    pattern = static_cast<uint8_t>((pattern << 1) | (pattern >> 7));
    return bit;
}

void store(const Cursor& at, uint8_t colour) {
    dos::xchgb(GraphState.video_seg, at.offset, colour);
}

void span(Cursor& at, uint32_t n, uint8_t mask, uint8_t colour) {
    for (uint32_t i = 0; i < n; ++i) {
        if (next_bit(mask)) store(at, colour);
        at.step_right();
    }
}

void put_pixel(int16_t x, int16_t y) {
    if (clip_point(x, y)) return;
    store(cursor_at(x, y), GraphState.colour);
}

void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (clip_line(x1, y1, x2, y2)) return;
    uint8_t style = GraphState.line_style;
    const uint8_t colour = GraphState.colour;
    const int32_t line_bytes = GraphState.bytes_per_line;
    const int32_t dx = int32_t{x2} - x1;
    int32_t dy = int32_t{y2} - y1;
    if (dx == 0) {
        Cursor at = cursor_at(x1, std::min(y1, y2));
        for (int32_t n = std::abs(dy) + 1; n > 0; --n) {
            if (next_bit(style)) store(at, colour);
            at.advance(line_bytes);
        }
    } else if (dy == 0) {
        Cursor at = cursor_at(x1, y1);
        span(at, static_cast<uint32_t>(dx) + 1, style, colour);
    } else {
        int32_t row_step = line_bytes;
        if (dy < 0) {
            dy = -dy;
            row_step = -line_bytes;
        }
        const bool y_major = dy > dx;
        const int32_t major = y_major ? dy : dx;
        const int32_t minor = y_major ? dx : dy;
        int32_t e = 2 * minor - major;
        Cursor at = cursor_at(x1, y1);
        for (int32_t n = major + 1; n > 0; --n) {
            if (next_bit(style)) store(at, colour);
            if (y_major) {
                at.advance(row_step);
            } else {
                at.step_right();
            }
            if (e < 0) {
                e += 2 * minor;
            } else {
                e += 2 * minor - 2 * major;
                if (y_major) {
                    at.step_right();
                } else {
                    at.advance(row_step);
                }
            }
        }
    }
    GraphState.style_bits = style;
}

void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (clip_rect(x0, y0, x1, y1)) return;
    const uint32_t width = static_cast<uint32_t>(int32_t{x1} - x0 + 1);
    const int32_t row_advance = int32_t{GraphState.bytes_per_line} - static_cast<int32_t>(width);
    const unsigned align = static_cast<uint16_t>(x0) & 7;
    unsigned r = GraphState.pattern_row & 7;
    Cursor at = cursor_at(x0, y0);
    for (int32_t row = y0; row <= y1; ++row) {
        const uint8_t p = GraphState.fill_pattern[r];
        const auto mask = static_cast<uint8_t>(align == 0 ? p : (p << align) | (p >> (8 - align)));
        span(at, width, mask, GraphState.fill_colour);
        r = (r + 1) & 7;
        at.advance(row_advance);
    }
}

uint8_t get_pixel(int16_t x, int16_t y) {
    return dos::peekb(GraphState.video_seg, cursor_at(x, y).offset);
}

int16_t scan_border(int16_t x, int16_t y, uint16_t border_colour) {
    const int32_t row_end = GraphState.bytes_per_line;
    int32_t found = row_end;
    if (std::max<int32_t>(x, 0) < row_end) {
        const int32_t start = std::max<int32_t>(x, 0);
        Cursor at = cursor_at(static_cast<int16_t>(start), y);
        for (int32_t i = start; i < row_end; ++i) {
            if (dos::peekb(GraphState.video_seg, at.offset) ==
                static_cast<uint8_t>(border_colour)) {
                found = i;
                break;
            }
            at.step_right();
        }
    }
    return static_cast<int16_t>(std::min<int32_t>(found, GraphState.clip_x1));
}

// Scan line l of the glyph is its row l / vscale; pixel p across is its bit
// p / hscale. Only char_setup's lines and width are walked.
void draw_char(int16_t code, int16_t x, int16_t y) {
    CharSetup setup;
    if (char_setup(code, x, y, setup)) return;
    if (setup.width == 0) return;
    const uint32_t hscale = GraphState.text_hscale;
    const uint32_t vscale = GraphState.text_vscale;
    const uint32_t line_bytes = GraphState.bytes_per_line;
    Cursor at{setup.pixel.offset, setup.pixel.bank};
    for (uint32_t l = 0; l < setup.lines; ++l) {
        const uint8_t bits =
            dos::peekb(setup.glyph.segment, static_cast<uint16_t>(setup.glyph.offset + l / vscale));
        const Cursor start = at;
        for (uint32_t p = 0; p < setup.width; ++p) {
            if ((bits << (p / hscale)) & 0x80) store(at, GraphState.text_colour);
            at.step_right();
        }
        const uint32_t next = start.offset + line_bytes;
        const auto bank = static_cast<uint8_t>(start.bank + (next >> 16));
        at.offset = static_cast<uint16_t>(next);
        if (bank != at.bank) {
            at.bank = bank;
            packed::select_bank(bank);
        }
    }
}

}  // namespace walk

// --- Three machines: the driver traced and untraced, and the walk ------------

class PackedWalk : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        for (headless::HeadlessPC* pc : {&driver_pc_, &untraced_pc_, &walk_pc_}) {
            dos::attach(&pc->machine());
            graphics_init(static_cast<uint8_t>(GetParam()), 0);
            ASSERT_EQ(GraphState.packed_mode, 1);
            GraphState.clip_enabled = 1;
            GraphState.text_hscale = 1;
            GraphState.text_vscale = 1;
            // A background of many colours, so a misplaced store shows.
            for (uint32_t a = 0; a < 6 * 65536; ++a) {
                pc->machine().vga().set_plane_byte(static_cast<int>(a & 3), a >> 2,
                                                   static_cast<uint8_t>(a * 37 + (a >> 9)));
            }
        }
    }
    void TearDown() override { dos::attach(&driver_pc_.machine()); }

    // Sets write_op on every machine (begin_draw programs each one).
    void set_write_op(WriteOp op) {
        GraphState.write_op = op;
        for (headless::HeadlessPC* pc : {&driver_pc_, &untraced_pc_, &walk_pc_}) {
            dos::attach(&pc->machine());
            GraphState.driver.begin_draw();
        }
    }

    // Runs `by_walk` on one machine and `by_driver` on two others, with the
    // port trace on and off, all with the same GraphState, then compares video
    // memory, port writes (traced), the bank, what changed in GraphState
    // (style_bits) and what each returned. The untraced run shows what the
    // machine's untraced port and memory paths make of the driver.
    template <class Driver, class Walk>
    void compare(const std::string& what, Driver by_driver, Walk by_walk) {
        const GraphStateRecord before = GraphState;
        dos::attach(&untraced_pc_.machine());
        const int untraced_result = by_driver();
        const uint8_t untraced_style = GraphState.style_bits;
        GraphState = before;
        dos::attach(&walk_pc_.machine());
        walk_pc_.machine().clear_port_trace();
        walk_pc_.machine().trace_ports(true);
        const int walk_result = by_walk();
        walk_pc_.machine().trace_ports(false);
        const uint8_t walk_style = GraphState.style_bits;

        GraphState = before;
        dos::attach(&driver_pc_.machine());
        driver_pc_.machine().clear_port_trace();
        driver_pc_.machine().trace_ports(true);
        const int driver_result = by_driver();
        driver_pc_.machine().trace_ports(false);

        ASSERT_EQ(driver_result, walk_result) << what;
        ASSERT_EQ(untraced_result, walk_result) << what << " (untraced)";
        ASSERT_EQ(GraphState.style_bits, walk_style) << what;
        ASSERT_EQ(untraced_style, walk_style) << what << " (untraced)";
        const std::vector<pc::PortWrite>& a = driver_pc_.machine().port_trace();
        const std::vector<pc::PortWrite>& b = walk_pc_.machine().port_trace();
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].port, b[i].port) << what << ", port write " << i;
            ASSERT_EQ(a[i].value, b[i].value) << what << ", port write " << i;
            ASSERT_EQ(a[i].width, b[i].width) << what << ", port write " << i;
        }
        const uint32_t* q = walk_pc_.machine().vga().planes();
        for (headless::HeadlessPC* pc : {&driver_pc_, &untraced_pc_}) {
            const std::string run = pc == &driver_pc_ ? "" : " (untraced)";
            ASSERT_EQ(pc->machine().vga().bank(), walk_pc_.machine().vga().bank()) << what << run;
            const uint32_t* p = pc->machine().vga().planes();
            if (std::memcmp(p, q, pc::Vga::PLANE_SIZE * sizeof(uint32_t)) != 0) {
                uint32_t i = 0;
                while (p[i] == q[i])
                    ++i;
                FAIL() << what << run << ": video memory differs first at plane word " << i
                       << " (byte " << 4 * i << ")";
            }
        }
    }

    // compare for a slot of four coordinates (draw_line, fill_rect), read
    // from the DriverTable at the call, against the walk's routine.
    using FourCoordinates = void (*)(int16_t, int16_t, int16_t, int16_t);
    void compare_slot(const char* name, FourCoordinates DriverTable::*slot, FourCoordinates walk,
                      int16_t a, int16_t b, int16_t c, int16_t d) {
        const std::string what = std::string(name) + "(" + std::to_string(a) + ", " +
                                 std::to_string(b) + ", " + std::to_string(c) + ", " +
                                 std::to_string(d) + ")";
        compare(
            what,
            [&] {
                (GraphState.driver.*slot)(a, b, c, d);
                return 0;
            },
            [&] {
                walk(a, b, c, d);
                return 0;
            });
    }
    void compare_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        compare_slot("draw_line", &DriverTable::draw_line, walk::draw_line, x1, y1, x2, y2);
    }
    void compare_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
        compare_slot("fill_rect", &DriverTable::fill_rect, walk::fill_rect, x0, y0, x1, y1);
    }

    int16_t pick(int low, int high) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(rng_));
    }
    // Rows near the bank edges are picked more often than the rest.
    int16_t pick_y() {
        const int h = GraphState.max_y;
        if (pick(0, 2) != 0) return pick(0, h);
        const int edge = pick(1, 4) * 65536 / GraphState.bytes_per_line;
        return static_cast<int16_t>(std::clamp(edge + pick(-2, 2), 0, h));
    }
    int16_t pick_x() { return pick(0, GraphState.max_x); }
    WriteOp pick_op() {
        static constexpr WriteOp ops[] = {WRITE_REPLACE, WRITE_REPLACE, WRITE_XOR, WRITE_AND,
                                          WRITE_OR};
        return ops[pick(0, 4)];
    }

    headless::HeadlessPC driver_pc_;
    headless::HeadlessPC untraced_pc_;
    headless::HeadlessPC walk_pc_;
    std::mt19937 rng_{20261222};
};

// The ModeTypes whose screen spans more than one bank.
class PackedWalkBanked : public PackedWalk {};

TEST_P(PackedWalk, lines_match_the_plain_walk) {
    for (int i = 0; i < 400; ++i) {
        set_write_op(pick_op());
        GraphState.colour = static_cast<uint8_t>(pick(0, 255));
        GraphState.line_style = pick(0, 3) == 0 ? static_cast<uint8_t>(pick(0, 255)) : 0xFF;
        int16_t x1 = pick_x(), y1 = pick_y(), x2 = pick_x(), y2 = pick_y();
        switch (i % 4) {
            case 1:
                y2 = y1;
                break;  // horizontal
            case 2:
                x2 = x1;
                break;  // vertical
            case 3:
                y2 = static_cast<int16_t>(std::clamp(y1 + pick(-3, 3), 0, int{GraphState.max_y}));
                break;  // shallow: long runs on each row
            default:
                break;
        }
        compare_line(x1, y1, x2, y2);
    }
}

// Lines through the last bytes of a bank in every direction, ending on them
// and starting on them.
TEST_P(PackedWalkBanked, lines_at_the_bank_edge_match_the_plain_walk) {
    const int w = GraphState.bytes_per_line;
    const int edge_y = 65536 / w, edge_x = 65536 % w;
    ASSERT_LE(edge_y, GraphState.max_y);
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            for (int len : {1, 2, 7}) {
                const auto x1 = static_cast<int16_t>(std::clamp(edge_x + dx, 0, w - 1));
                const auto y1 = static_cast<int16_t>(edge_y + dy);
                const auto x2 =
                    static_cast<int16_t>(std::clamp(x1 + len * (dx >= 0 ? 1 : -1), 0, w - 1));
                const auto y2 =
                    static_cast<int16_t>(y1 + len * (dy >= 0 ? -1 : 1) * (dy % 2 ? 2 : 1));
                set_write_op(len == 2 ? WRITE_XOR : WRITE_REPLACE);
                GraphState.colour = static_cast<uint8_t>(len + dx + 10);
                GraphState.line_style = 0xFF;
                compare_line(x1, y1, x2, y2);
                compare_line(x2, y2, x1, y1);
            }
        }
    }
}

// Shallow lines (runs of three pixels or more on each row) through the bank
// edge: along the row where it falls, and from the row above or below it,
// so that runs carry into the next bank, end on its last byte, and minor
// steps cross it; solid replace draws them a run at a time.
TEST_P(PackedWalkBanked, shallow_lines_across_the_bank_edge_match_the_plain_walk) {
    const int w = GraphState.bytes_per_line;
    const int edge_y = 65536 / w, edge_x = 65536 % w;
    ASSERT_LE(edge_y + 1, GraphState.max_y);
    for (int y = edge_y - 1; y <= edge_y + 1; ++y) {
        for (int from = edge_x - 13; from <= edge_x + 2; ++from) {
            for (const int len : {3, 4, 7, 13, 40, 97}) {
                for (const int rise : {-5, -2, -1, 1, 3, 4}) {
                    if (len < 3 * std::abs(rise)) continue;
                    const auto x1 = static_cast<int16_t>(std::clamp(from, 0, w - 1));
                    const auto x2 = static_cast<int16_t>(std::clamp(from + len, 0, w - 1));
                    const auto y1 = static_cast<int16_t>(y);
                    const auto y2 = static_cast<int16_t>(y + rise);
                    const bool styled = (from + len) % 5 == 0;
                    set_write_op((from + rise) % 4 == 0 ? WRITE_XOR : WRITE_REPLACE);
                    GraphState.colour = static_cast<uint8_t>(from + len + rise);
                    GraphState.line_style = styled ? 0xB6 : 0xFF;
                    compare_line(x1, y1, x2, y2);
                }
            }
        }
    }
    GraphState.line_style = 0xFF;
}

TEST_P(PackedWalk, fill_rects_match_the_plain_walk) {
    const uint8_t patterns[][8] = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                   {0xFF, 0xAA, 0x55, 0xF0, 0x0F, 0xCC, 0x33, 0x81},
                                   {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}};
    const int16_t w = GraphState.max_x, h = GraphState.max_y;
    for (int i = 0; i < 160; ++i) {
        set_write_op(pick_op());
        std::memcpy(GraphState.fill_pattern, patterns[pick(0, 3) % 3], 8);
        GraphState.pattern_row = static_cast<uint8_t>(pick(0, 7));
        GraphState.fill_colour = static_cast<uint8_t>(pick(0, 255));
        int16_t x0 = pick_x(), y0 = pick_y(), x1 = pick_x(), y1 = pick_y();
        if (i % 5 == 0) {  // whole rows: the rows are one run of video memory
            x0 = 0;
            x1 = w;
        }
        if (i % 17 == 0) {
            x0 = y0 = 0;
            x1 = w;
            y1 = h;
        }
        if (y1 < y0) std::swap(y0, y1);
        compare_fill_rect(x0, y0, x1, y1);
    }
}

// Spans that begin and end on each side of the last byte of a bank.
TEST_P(PackedWalkBanked, spans_at_the_bank_edge_match_the_plain_walk) {
    const int w = GraphState.bytes_per_line;
    const int edge_y = 65536 / w, edge_x = 65536 % w;
    ASSERT_LE(edge_y, GraphState.max_y);
    for (int from = edge_x - 3; from <= edge_x + 1; ++from) {
        for (int to = edge_x - 2; to <= edge_x + 2; ++to) {
            if (to < from) continue;
            for (int rows : {1, 3}) {
                const auto x0 = static_cast<int16_t>(from), x1 = static_cast<int16_t>(to);
                const auto y0 = static_cast<int16_t>(edge_y - rows + 1);
                const auto y1 = static_cast<int16_t>(edge_y);
                set_write_op(WRITE_REPLACE);
                std::memset(GraphState.fill_pattern, 0xFF, 8);
                GraphState.fill_colour = static_cast<uint8_t>(from + to);
                compare_fill_rect(x0, y0, x1, y1);
                GraphState.colour = static_cast<uint8_t>(from - to);
                compare_line(x0, y1, x1, y1);
            }
        }
    }
}

TEST_P(PackedWalk, pixels_and_reads_match_the_plain_walk) {
    for (int i = 0; i < 300; ++i) {
        set_write_op(pick_op());
        GraphState.colour = static_cast<uint8_t>(pick(0, 255));
        GraphState.clip_enabled = pick(0, 4) != 0;
        const int16_t x = pick(-5, GraphState.max_x + 5), y = pick(-5, GraphState.max_y + 5);
        const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        compare(
            "put_pixel" + at,
            [&] {
                GraphState.driver.put_pixel(x, y);
                return 0;
            },
            [&] {
                walk::put_pixel(x, y);
                return 0;
            });
        compare(
            "get_pixel" + at, [&] { return int{GraphState.driver.get_pixel(x, y)}; },
            [&] { return int{walk::get_pixel(x, y)}; });
        const auto border = static_cast<uint16_t>(pick(0, 255));
        compare(
            "scan_border" + at, [&] { return int{GraphState.driver.scan_border(x, y, border)}; },
            [&] { return int{walk::scan_border(x, y, border)}; });
    }
    GraphState.clip_enabled = 1;
}

TEST_P(PackedWalk, characters_match_the_plain_walk) {
    for (int i = 0; i < 200; ++i) {
        set_write_op(pick_op());
        GraphState.text_colour = static_cast<uint8_t>(pick(0, 255));
        GraphState.text_hscale = static_cast<uint8_t>(pick(1, 3));
        GraphState.text_vscale = static_cast<uint8_t>(pick(1, 2));
        const int16_t code = pick(-128, 255), x = pick_x(), y = pick_y();
        compare(
            "draw_char(" + std::to_string(code) + ", " + std::to_string(x) + ", " +
                std::to_string(y) + ")",
            [&] {
                GraphState.driver.draw_char(code, x, y);
                return 0;
            },
            [&] {
                walk::draw_char(code, x, y);
                return 0;
            });
    }
    GraphState.text_hscale = 1;
    GraphState.text_vscale = 1;
}

INSTANTIATE_TEST_SUITE_P(mode_types, PackedWalk, ::testing::Values(2, 3, 4));
INSTANTIATE_TEST_SUITE_P(mode_types, PackedWalkBanked, ::testing::Values(3, 4));

}  // namespace
