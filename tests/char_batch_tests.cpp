// put_text hands a string to the driver as one batch while the draw_char and
// pixel_address slots hold the driver's own routines. The batch must leave
// the machine exactly as the per-character draw_char calls it stands for:
// two machines start alike, one draws strings with put_text, the other makes
// the draw_char calls itself at the cells the cursor moves through (worked
// out here from the direction and the advances), and both must end alike in
// video memory, RAM, the latches, every register, the decoded state, the
// dirty mark, the clock and the cursor; with the port trace on, the same
// writes in the same order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"
#include "tests/machine_state.h"

namespace {

using Rng = std::mt19937;

uint32_t below(Rng& rng, uint32_t n) {
    return static_cast<uint32_t>(rng() % n);
}

// Where the glyphs come from: the mode's own font, a font of random rows in
// RAM (of a height of its own, or placed so that its glyphs wrap round the
// end of their segment), or fonts that cannot be read ahead of a run: in
// the video window, over the BIOS tick count, taller than a batch copies; or
// one whose glyphs 128-255 lie in the video window and the others below it.
enum class Font { installed, ram, wrapping, in_window, below_window, over_ticks, tall };
constexpr uint16_t FONT_SEGMENT = 0x7000;

// One put_text call and the settings it is drawn under.
struct Text {
    std::string bytes;
    int16_t x, y;
    uint16_t direction;
    uint8_t hscale, vscale;
    uint8_t write_op, colour;
    bool clipping;
    int16_t clip[4];  // x0, y0, x1, y1
    Font font;
    uint16_t font_offset;
    uint16_t height;
};

// A coordinate on or near the screen, near a 64 KB bank edge of the packed
// modes or the second window of ModeType 6, or near the ends of the word.
int16_t pick_y(Rng& rng) {
    const int max_y = GraphState.virtual_max_y;
    switch (below(rng, 6)) {
        case 0: {
            const uint32_t edge = (1 + below(rng, 7)) * 0x10000u / GraphState.bytes_per_line;
            return static_cast<int16_t>(edge - below(rng, 20));
        }
        case 1:
            return static_cast<int16_t>(500 + below(rng, 20));  // rows 512 on: second window
        case 2:
            return static_cast<int16_t>(below(rng, 2) ? 32767 - below(rng, 40)
                                                      : -32768 + below(rng, 40));
        default:
            return static_cast<int16_t>(static_cast<int>(below(rng, max_y + 60)) - 30);
    }
}

int16_t pick_x(Rng& rng) {
    const int max_x = GraphState.virtual_max_x;
    if (below(rng, 8) == 0)
        return static_cast<int16_t>(below(rng, 2) ? 32767 - below(rng, 40)
                                                  : -32768 + below(rng, 40));
    return static_cast<int16_t>(static_cast<int>(below(rng, max_x + 60)) - 30);
}

Text pick_text(Rng& rng) {
    Text t{};
    // Any byte but the terminating 0, control bytes and 128-255 included;
    // now and then bytes below 128 only.
    const uint32_t length = below(rng, 6) == 0 ? below(rng, 10) : below(rng, 40);
    const uint32_t codes = below(rng, 4) == 0 ? 127 : 255;
    for (uint32_t i = 0; i < length; ++i)
        t.bytes.push_back(static_cast<char>(1 + below(rng, codes)));
    t.x = pick_x(rng);
    t.y = pick_y(rng);
    constexpr uint16_t DIRECTIONS[] = {0, 1, 2, 3, 1, 1, 7};
    t.direction = DIRECTIONS[below(rng, std::size(DIRECTIONS))];
    const bool scaled = below(rng, 3) == 0;
    t.hscale = static_cast<uint8_t>(scaled ? below(rng, 4) : 1);  // 0 draws nothing
    t.vscale = static_cast<uint8_t>(scaled ? below(rng, 4) : 1);
    constexpr uint8_t OPS[] = {WRITE_REPLACE, WRITE_REPLACE, WRITE_XOR, WRITE_AND, WRITE_OR};
    t.write_op = OPS[below(rng, std::size(OPS))];
    t.colour = static_cast<uint8_t>(rng());
    t.clipping = below(rng, 4) != 0;
    // Mostly a box on the screen; sometimes one partly or wholly off it, or
    // an inverted one.
    const int16_t x0 = static_cast<int16_t>(static_cast<int>(below(rng, 400)) - 50);
    const int16_t y0 = static_cast<int16_t>(static_cast<int>(below(rng, 300)) - 50);
    t.clip[0] = x0;
    t.clip[1] = y0;
    t.clip[2] = static_cast<int16_t>(x0 + static_cast<int>(below(rng, 900)) - 50);
    t.clip[3] = static_cast<int16_t>(y0 + static_cast<int>(below(rng, 800)) - 50);
    constexpr Font FONTS[] = {Font::installed,    Font::installed,  Font::installed,
                              Font::ram,          Font::wrapping,   Font::in_window,
                              Font::below_window, Font::over_ticks, Font::tall};
    t.font = FONTS[below(rng, std::size(FONTS))];
    constexpr uint16_t HEIGHTS[] = {8, 14, 16, 32, 1};
    t.height = HEIGHTS[below(rng, std::size(HEIGHTS))];
    t.font_offset = static_cast<uint16_t>(rng());
    return t;
}

// Puts the settings of `t` in place on the attached machine. RAM fonts get
// rows from `font_seed`, alike on both machines.
void apply(const Text& t, uint32_t font_seed) {
    GraphState.write_op = t.write_op;
    GraphState.driver.begin_draw();
    GraphState.text_colour = t.colour;
    text_direction = t.direction;
    GraphState.clip_enabled = t.clipping ? 1 : 0;
    GraphState.clip_x0 = t.clip[0];
    GraphState.clip_y0 = t.clip[1];
    GraphState.clip_x1 = t.clip[2];
    GraphState.clip_y1 = t.clip[3];
    uint8_t* ram = dos::machine().memory();
    Rng rows(font_seed);
    switch (t.font) {
        case Font::installed:
            break;
        case Font::ram:
        case Font::wrapping:
        case Font::tall: {
            const uint16_t height = t.font == Font::tall ? 40 : t.height;
            const uint16_t offset = t.font == Font::wrapping
                                        ? static_cast<uint16_t>(0x10000 - below(rows, 256 * height))
                                        : 0x0100;
            for (uint32_t i = 0; i < 256u * height; ++i)
                ram[FONT_SEGMENT * 16u + static_cast<uint16_t>(offset + i)] =
                    static_cast<uint8_t>(rows());
            GraphState.font_ptr = {FONT_SEGMENT, offset};
            GraphState.char_height = height;
            break;
        }
        case Font::in_window:
            GraphState.font_ptr = {0xA000, t.font_offset};
            GraphState.char_height = t.height;
            break;
        case Font::below_window:
            GraphState.font_ptr = {0x9000, 0xF800};  // glyph 128 at A000:0000
            GraphState.char_height = 16;
            break;
        case Font::over_ticks: {
            // The glyph of the string's first byte covers 0040:006C, the
            // tick count, whose every read consults the clock.
            const auto code = static_cast<uint8_t>(t.bytes.empty() ? 'A' : t.bytes[0]);
            GraphState.font_ptr = {0x0040, static_cast<uint16_t>(0x6C - 16 * code - 3)};
            GraphState.char_height = 16;
            break;
        }
    }
    set_text_scale(t.hscale, t.vscale);
    set_text_position(t.x, t.y);
}

// What put_text stands for, worked out from the rule: character i at the
// start plus i advances in the cursor's direction, each coordinate a 16-bit
// word; the cursor ends n advances on.
void draw_each_character(const Text& t) {
    int dx = GraphState.text_hadvance, dy = 0;
    if (t.direction == 0) dx = -dx;
    if (t.direction == 2 || t.direction == 3) {
        dx = 0;
        dy = t.direction == 2 ? -GraphState.text_vadvance : GraphState.text_vadvance;
    }
    const auto at = [](int start, int step, size_t i) {
        return static_cast<int16_t>(
            static_cast<uint16_t>((start + step * static_cast<int>(i)) & 0xFFFF));
    };
    for (size_t i = 0; i < t.bytes.size(); ++i) {
        GraphState.driver.draw_char(static_cast<signed char>(t.bytes[i]), at(t.x, dx, i),
                                    at(t.y, dy, i));
    }
    set_text_position(at(t.x, dx, t.bytes.size()), at(t.y, dy, t.bytes.size()));
}

struct State {
    MachineState machine;
    int16_t text_x, text_y;
};

State state_of(headless::HeadlessPC& pc) {
    return {machine_state(pc), text_x, text_y};
}

void expect_same(const State& batch, const State& calls, const std::string& what) {
    expect_same_machine(batch.machine, calls.machine, what, "the draw_char calls");
    ASSERT_EQ(batch.text_x, calls.text_x) << what << ": cursor x";
    ASSERT_EQ(batch.text_y, calls.text_y) << what << ": cursor y";
}

using Case = TracedMode;

class char_batches : public testing::TestWithParam<Case> {};

TEST_P(char_batches, put_text_equals_the_draw_char_calls_it_stands_for) {
    const Case c = GetParam();
    headless::HeadlessPC by_batch, by_calls;
    headless::HeadlessPC* pcs[2] = {&by_batch, &by_calls};
    for (headless::HeadlessPC* pc : pcs) {
        dos::attach(&pc->machine());
        ASSERT_NE(graphics_init(c.mode_type, 0), 0);
        // Noise over what every ModeType shows, alike on both.
        pc::Vga& vga = pc->machine().vga();
        uint32_t noise = 77u + c.mode_type;
        for (int plane = 0; plane < 4; ++plane) {
            for (uint32_t off = 0; off < 0x20000; ++off) {
                noise = noise * 1664525u + 1013904223u;
                vga.set_plane_byte(plane, off, static_cast<uint8_t>(noise >> 24));
            }
        }
    }
    const GraphStateRecord initial = GraphState;
    Rng rng(900 + c.mode_type * 2 + (c.traced ? 1 : 0));
    for (int round = 0; round < 250; ++round) {
        GraphState = initial;  // the mode's own font and heights again
        const Text t = pick_text(rng);
        const uint32_t font_seed = static_cast<uint32_t>(rng());
        const std::string what = "ModeType " + std::to_string(c.mode_type) +
                                 (c.traced ? " traced" : " untraced") + ", round " +
                                 std::to_string(round) + ", " + std::to_string(t.bytes.size()) +
                                 " bytes at " + std::to_string(t.x) + ", " + std::to_string(t.y) +
                                 ", font kind " + std::to_string(static_cast<int>(t.font));
        for (int i = 0; i < 2; ++i) {
            dos::attach(&pcs[i]->machine());
            GraphState = initial;
            apply(t, font_seed);
            pcs[i]->machine().vga().clear_dirty();
            pcs[i]->machine().clear_port_trace();
            pcs[i]->machine().trace_ports(c.traced);
            if (i == 0) {
                put_text(t.bytes.c_str());
            } else {
                draw_each_character(t);
            }
            pcs[i]->machine().trace_ports(false);
        }
        dos::attach(&by_batch.machine());
        const State batch = state_of(by_batch);
        dos::attach(&by_calls.machine());
        expect_same(batch, state_of(by_calls), what);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(mode_types, char_batches, every_traced_mode(), traced_mode_name);

}  // namespace
