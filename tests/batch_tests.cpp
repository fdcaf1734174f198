// The drivers' batches (fill_spans, put_pixels) against the slot calls they
// stand for, and the shapes that use them against the same shapes drawn one
// slot call at a time.
//
// Two machines start alike (a ModeType, noise in video memory); one draws
// through the batch, the other calls the slot routine per item. Both must
// end alike in everything a program or a host can see: video memory and RAM,
// the latches, every register, the decoded state, the dirty mark, the clock,
// GraphState's pattern row; with the port trace on, the same writes in the
// same order. Every ModeType, the trace on and off, every write_op, patterns
// and clipping on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "graphics/core/batches.h"
#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"
#include "tests/machine_state.h"

namespace {

using Rng = std::mt19937;

uint32_t below(Rng& rng, uint32_t n) {
    return static_cast<uint32_t>(rng() % n);
}

// Mostly on the screen, now and then past either edge, seldom anywhere.
int16_t coord(Rng& rng, int16_t max) {
    if (below(rng, 20) == 0) return static_cast<int16_t>(rng());
    return static_cast<int16_t>(static_cast<int>(below(rng, max + 81u)) - 40);
}

// Settings a program may choose between calls: write_op, colours, the fill
// pattern and its row, clipping (off, a box on the screen, or one that
// shares no pixel with it), and with odd_screens now and then a virtual
// screen a program has given negative edges. Call it first after
// graphics_init.
void vary_settings(Rng& rng, bool odd_screens = false) {
    constexpr uint8_t OPS[] = {WRITE_REPLACE, WRITE_XOR, WRITE_AND, WRITE_OR};
    GraphState.write_op = OPS[below(rng, 4)];
    GraphState.driver.begin_draw();
    GraphState.colour = static_cast<uint8_t>(rng());
    uint8_t pattern[8];
    const bool solid = below(rng, 2) == 0;
    for (uint8_t& row : pattern)
        row = solid ? 0xFF : static_cast<uint8_t>(rng());
    set_fill(static_cast<uint8_t>(rng()), 0, static_cast<uint8_t>(below(rng, 8)), pattern);
    static int16_t screen_max_x, screen_max_y;
    if (GraphState.virtual_max_x >= 0 && GraphState.virtual_max_y >= 0) {
        screen_max_x = GraphState.virtual_max_x;
        screen_max_y = GraphState.virtual_max_y;
    }
    const bool odd_screen = odd_screens && below(rng, 10) == 0;
    GraphState.virtual_max_x = odd_screen ? static_cast<int16_t>(-1 - below(rng, 5)) : screen_max_x;
    GraphState.virtual_max_y = odd_screen && below(rng, 2) ? int16_t{-1} : screen_max_y;
    switch (below(rng, 8)) {
        case 0:
        case 1:
            GraphState.clip_enabled = 0;
            break;
        case 2:
            GraphState.clip_enabled = 1;
            set_clip(10, 300, 200, 400);  // inverted: clips everything away
            break;
        default:
            GraphState.clip_enabled = 1;
            set_clip(static_cast<int16_t>(200 + below(rng, 700)),
                     static_cast<int16_t>(300 + below(rng, 600)),
                     static_cast<int16_t>(below(rng, 150)), static_cast<int16_t>(below(rng, 200)));
            break;
    }
}

// A point next to a 64 KB bank edge of the packed modes (the linear address
// y x bytes_per_line + x crossing it), or anywhere in the planar ones.
void near_bank_edge(Rng& rng, int16_t& x, int16_t& y) {
    const uint32_t line = GraphState.bytes_per_line;
    const uint32_t linear = 0x10000u * (1 + below(rng, 15)) - 4 + below(rng, 8);
    x = static_cast<int16_t>(linear % line);
    y = static_cast<int16_t>(linear / line);
}

std::vector<SpanRow> random_spans(Rng& rng) {
    // Now and then more than a buffer of the library's callers holds.
    std::vector<SpanRow> spans(below(rng, 5) == 0 ? 300 + below(rng, 200) : below(rng, 60));
    for (SpanRow& s : spans) {
        s.pattern_row = static_cast<uint8_t>(rng());
        switch (below(rng, 8)) {
            case 0: {
                // Over a bank edge, or a row end.
                int16_t x, y;
                near_bank_edge(rng, x, y);
                s = {static_cast<int16_t>(x - below(rng, 12)),
                     static_cast<int16_t>(x + below(rng, 12)), y, s.pattern_row};
                break;
            }
            case 1:
                // Narrow, in one byte of the planar modes or across two.
                s.x0 = coord(rng, GraphState.virtual_max_x);
                s.x1 = static_cast<int16_t>(s.x0 + below(rng, 10));
                s.y = coord(rng, GraphState.virtual_max_y);
                break;
            default:
                // Either way round.
                s.x0 = coord(rng, GraphState.virtual_max_x);
                s.x1 = coord(rng, GraphState.virtual_max_x);
                s.y = coord(rng, GraphState.virtual_max_y);
                break;
        }
    }
    return spans;
}

std::vector<PixelPoint> random_points(Rng& rng) {
    std::vector<PixelPoint> points(below(rng, 5) == 0 ? 300 + below(rng, 300) : below(rng, 80));
    for (PixelPoint& p : points) {
        if (below(rng, 8) == 0) {
            near_bank_edge(rng, p.x, p.y);
        } else {
            p = {coord(rng, GraphState.virtual_max_x), coord(rng, GraphState.virtual_max_y)};
        }
    }
    return points;
}

// Everything of one machine the two ways must agree on.
struct State {
    MachineState machine;
    uint8_t pattern_row;
    uint8_t style_bits;
};

State state_of(headless::HeadlessPC& pc) {
    return {machine_state(pc), GraphState.pattern_row, GraphState.style_bits};
}

void expect_same(const State& batch, const State& items, const std::string& what) {
    expect_same_machine(batch.machine, items.machine, what, "the slot calls");
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(batch.pattern_row, items.pattern_row) << what << ": pattern row";
    ASSERT_EQ(batch.style_bits, items.style_bits) << what << ": style bits";
}

// A fresh machine in the ModeType with noise over the video memory every
// ModeType shows (ModeType 6's second window included), the trace as asked.
void start(headless::HeadlessPC& pc, uint8_t mode_type, uint32_t seed, bool traced) {
    ASSERT_NE(graphics_init(mode_type, 0), 0);
    pc::Vga& vga = pc.machine().vga();
    uint32_t noise = seed;
    for (int plane = 0; plane < 4; ++plane) {
        for (uint32_t off = 0; off < 0x40000; off += 1 + (noise >> 30)) {
            noise = noise * 1664525u + 1013904223u;
            vga.set_plane_byte(plane, off, static_cast<uint8_t>(noise >> 24));
        }
    }
    vga.clear_dirty();
    pc.machine().clear_port_trace();
    pc.machine().trace_ports(traced);
}

// What a round draws, through the batches or one slot call per item.
enum class Way { batch, items };

using Case = TracedMode;

class batches : public testing::TestWithParam<Case> {
  protected:
    // Rounds of random settings and a random batch, on a machine each way.
    template <class Draw>
    void compare(uint32_t seed, Draw draw) {
        const Case c = GetParam();
        for (uint32_t machine = 0; machine < 4; ++machine) {
            State end[2];
            for (const Way way : {Way::batch, Way::items}) {
                headless::HeadlessPC pc;
                start(pc, c.mode_type, seed + machine, c.traced);
                if (HasFatalFailure()) return;
                Rng rng(seed * 31 + machine);
                for (int round = 0; round < 10; ++round) {
                    vary_settings(rng, true);
                    draw(rng, way);
                }
                pc.machine().trace_ports(false);
                end[way == Way::batch ? 0 : 1] = state_of(pc);
            }
            expect_same(end[0], end[1],
                        "ModeType " + std::to_string(c.mode_type) +
                            (c.traced ? " traced" : " untraced") + ", machine " +
                            std::to_string(machine));
            if (HasFatalFailure()) return;
        }
    }
};

TEST_P(batches, fill_spans_equals_a_fill_rect_per_span_under_its_pattern_row) {
    compare(101, [](Rng& rng, Way way) {
        const std::vector<SpanRow> spans = random_spans(rng);
        if (way == Way::batch) {
            ASSERT_TRUE(fill_spans_batched());
            fill_spans(spans.data(), static_cast<uint16_t>(spans.size()));
            return;
        }
        for (const SpanRow& s : spans) {
            GraphState.pattern_row = s.pattern_row;
            GraphState.driver.fill_rect(s.x0, s.y, s.x1, s.y);
        }
    });
}

TEST_P(batches, put_pixels_equals_a_put_pixel_per_point) {
    compare(202, [](Rng& rng, Way way) {
        GraphState.colour = static_cast<uint8_t>(rng());
        const std::vector<PixelPoint> points = random_points(rng);
        if (way == Way::batch) {
            ASSERT_TRUE(put_pixels_batched());
            put_pixels(points.data(), static_cast<uint16_t>(points.size()));
            return;
        }
        for (const PixelPoint& p : points)
            GraphState.driver.put_pixel(p.x, p.y);
    });
}

// A program's own routine in a slot, which passes each call on to the
// driver's routine it replaced: what it was called with, and GraphState's
// pattern row at each call.
struct Call {
    int16_t x0, y0, x1, y1;
    uint8_t pattern_row;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
void (*drivers_fill_rect)(int16_t, int16_t, int16_t, int16_t);
void (*drivers_put_pixel)(int16_t, int16_t);

void own_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    calls.push_back({x0, y0, x1, y1, GraphState.pattern_row});
    drivers_fill_rect(x0, y0, x1, y1);
}
void own_put_pixel(int16_t x, int16_t y) {
    calls.push_back({x, y, x, y, GraphState.pattern_row});
    drivers_put_pixel(x, y);
}

void install_own_routines() {
    drivers_fill_rect = GraphState.driver.fill_rect;
    drivers_put_pixel = GraphState.driver.put_pixel;
    GraphState.driver.fill_rect = own_fill_rect;
    GraphState.driver.put_pixel = own_put_pixel;
    calls.clear();
}

// Under a program's own routines the batches are not used: the checked calls
// call the slot per item, in order, with each span's pattern row set.
TEST_P(batches, a_programs_own_slot_routine_is_called_per_item) {
    const Case c = GetParam();
    headless::HeadlessPC pc;
    start(pc, c.mode_type, 7, c.traced);
    install_own_routines();
    ASSERT_FALSE(fill_spans_batched());
    ASSERT_FALSE(put_pixels_batched());
    const SpanRow spans[] = {{5, 60, 10, 3}, {70, 2, 11, 12}, {-5, 700, 12, 0}};
    fill_spans(spans, 3);
    const std::vector<Call> span_calls = {
        {5, 10, 60, 10, 3}, {70, 11, 2, 11, 12}, {-5, 12, 700, 12, 0}};
    EXPECT_EQ(calls, span_calls);
    EXPECT_EQ(GraphState.pattern_row, 0);
    calls.clear();
    const PixelPoint points[] = {{1, 2}, {-3, 4}, {1, 2}};
    put_pixels(points, 3);
    const std::vector<Call> point_calls = {{1, 2, 1, 2, 0}, {-3, 4, -3, 4, 0}, {1, 2, 1, 2, 0}};
    EXPECT_EQ(calls, point_calls);
}

// Clears (50, 20) - (right, bottom) to a colour other than `border` and
// draws a one-pixel border of that colour round it, whatever the settings,
// which it leaves as they were.
void clear_rect_with_border(int16_t right, int16_t bottom, uint8_t border) {
    const GraphStateRecord saved = GraphState;
    GraphState.write_op = WRITE_REPLACE;
    GraphState.driver.begin_draw();
    GraphState.clip_enabled = 0;
    GraphState.colour = border;
    draw_rectangle(50, 20, right, bottom);
    GraphState.fill_colour = static_cast<uint8_t>(border ^ 1);
    std::fill(std::begin(GraphState.fill_pattern), std::end(GraphState.fill_pattern), 0xFF);
    GraphState.driver.fill_rect(51, 21, static_cast<int16_t>(right - 1),
                                static_cast<int16_t>(bottom - 1));
    GraphState = saved;
    GraphState.driver.begin_draw();
}

// Polygons, seed fills and ellipses large enough to fill the callers'
// buffers more than once, drawn through the batches and through a program's own routines that
// pass each call on: the same end state. The own fill_rect sees every span
// as a one-row rectangle, under the pattern row of its line: the row the
// fill started with on the polygon's bottom line (largest y), one more on
// each line up.
TEST_P(batches, polygons_seed_fills_and_ellipses_end_as_drawn_one_slot_call_at_a_time) {
    const Case c = GetParam();
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        State end[2];
        for (const Way way : {Way::batch, Way::items}) {
            headless::HeadlessPC pc;
            start(pc, c.mode_type, seed, c.traced);
            if (way == Way::items) install_own_routines();
            Rng rng(seed);
            for (int round = 0; round < 6; ++round) {
                vary_settings(rng);
                if (round % 3 == 0) {
                    // Clipping off, ClipRect the screen (the seed fill's bounds).
                    set_clip(GraphState.max_y, GraphState.max_x, 0, 0);
                    GraphState.clip_enabled = 0;
                }
                int16_t xs[12], ys[12];
                const auto x = [&] { return coord(rng, GraphState.virtual_max_x); };
                const auto y = [&] { return coord(rng, GraphState.virtual_max_y); };
                for (int i = 0; i < 12; ++i) {
                    xs[i] = static_cast<int16_t>(std::clamp<int>(x(), -200, 1200));
                    ys[i] = static_cast<int16_t>(std::clamp<int>(y(), -200, 1200));
                }
                const uint8_t first_row = GraphState.pattern_row;
                calls.clear();
                fill_polygon(12, xs, ys);
                if (way == Way::items) {
                    ASSERT_GT(calls.size(), 256u);
                    const int bottom = *std::max_element(ys, ys + 12);
                    for (const Call& call : calls) {
                        ASSERT_EQ(call.y0, call.y1);
                        ASSERT_EQ(call.pattern_row, (first_row + bottom - call.y0) & 7);
                    }
                }
                // A seed fill of a cleared rectangle with a border round it,
                // under the round's settings: more lines than the buffer
                // holds but in ModeType 2 (where ClipRect is the screen).
                const uint8_t border = static_cast<uint8_t>(rng() & 0x0F);
                const auto right = static_cast<int16_t>(std::min<int>(400, GraphState.max_x - 5));
                const auto bottom = static_cast<int16_t>(std::min<int>(340, GraphState.max_y - 5));
                clear_rect_with_border(right, bottom, border);
                calls.clear();
                seed_fill(static_cast<int16_t>(60 + below(rng, right - 60)),
                          static_cast<int16_t>(30 + below(rng, bottom - 30)), border);
                if (way == Way::items && bottom == 340 && round % 3 == 0) {
                    ASSERT_GT(calls.size(), 256u);
                }
                GraphState.ellipse_style = below(rng, 2) ? 0xFF : static_cast<uint8_t>(rng());
                calls.clear();
                draw_ellipse(x(), y(), static_cast<int16_t>(100 + below(rng, 300)),
                             static_cast<int16_t>(100 + below(rng, 300)));
                if (way == Way::items && GraphState.ellipse_style == 0xFF) {
                    ASSERT_GT(calls.size(), 256u);
                }
            }
            pc.machine().trace_ports(false);
            end[way == Way::batch ? 0 : 1] = state_of(pc);
        }
        expect_same(end[0], end[1],
                    "ModeType " + std::to_string(c.mode_type) +
                        (c.traced ? " traced" : " untraced") + ", seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(mode_types, batches, every_traced_mode(), traced_mode_name);

}  // namespace
