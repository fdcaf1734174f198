// Every drawing slot, and the shapes drawn through them, end in the same
// machine state whether the port trace records or not. The drivers hand the
// adapter runs of accesses with a traced and an untraced variant; the traced
// one is checked against the separate calls elsewhere (its trace is the
// evidence), so a fault only the untraced variant has shows here: in video
// memory, the latches, a register or the decoded state left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

using Rng = std::mt19937;

int16_t coord(Rng& rng, int16_t max) {
    // Mostly on the screen, now and then past either edge.
    const int span = max + 1;
    return static_cast<int16_t>(static_cast<int>(rng() % (span + 80)) - 40);
}

// One drawing call, made from its random arguments.
using Operation = std::function<void(Rng&)>;

struct Slot {
    const char* name;
    Operation draw;
};

std::vector<Slot> slots() {
    const auto x = [](Rng& r) { return coord(r, GraphState.virtual_max_x); };
    const auto y = [](Rng& r) { return coord(r, GraphState.virtual_max_y); };
    return {
        {"put_pixel",
         [=](Rng& r) {
             for (int i = 0; i < 40; ++i)
                 GraphState.driver.put_pixel(x(r), y(r));
         }},
        {"draw_line", [=](Rng& r) { GraphState.driver.draw_line(x(r), y(r), x(r), y(r)); }},
        {"draw_line, many short",
         [=](Rng& r) {
             for (int i = 0; i < 30; ++i) {
                 const int16_t x0 = x(r), y0 = y(r);
                 GraphState.driver.draw_line(x0, y0, static_cast<int16_t>(x0 + r() % 61 - 30),
                                             static_cast<int16_t>(y0 + r() % 61 - 30));
             }
         }},
        {"horizontal line",
         [=](Rng& r) {
             const int16_t row = y(r);
             GraphState.driver.draw_line(x(r), row, x(r), row);
         }},
        {"vertical line",
         [=](Rng& r) {
             const int16_t column = x(r);
             GraphState.driver.draw_line(column, y(r), column, y(r));
         }},
        {"fill_rect", [=](Rng& r) { GraphState.driver.fill_rect(x(r), y(r), x(r), y(r)); }},
        {"draw_char",
         [=](Rng& r) {
             for (int i = 0; i < 8; ++i)
                 GraphState.driver.draw_char(static_cast<int16_t>(r() & 0xFF), x(r), y(r));
         }},
        {"put_text",
         [=](Rng& r) {
             // Strings of any bytes but 0, in any direction.
             std::string text(r() % 30, ' ');
             for (char& c : text)
                 c = static_cast<char>(1 + r() % 255);
             text_direction = static_cast<uint16_t>(r() % 5);
             set_text_scale(GraphState.text_hscale, GraphState.text_vscale);
             set_text_position(x(r), y(r));
             put_text(text.c_str());
         }},
        {"copy_block",
         [=](Rng& r) { GraphState.driver.copy_block(x(r), y(r), x(r), y(r), x(r), y(r)); }},
        {"copy_block_reverse",
         [=](Rng& r) { GraphState.driver.copy_block_reverse(x(r), y(r), x(r), y(r), x(r), y(r)); }},
        {"fill_polygon",
         [=](Rng& r) {
             int16_t xs[7], ys[7];
             for (int i = 0; i < 7; ++i) {
                 xs[i] = x(r);
                 ys[i] = y(r);
             }
             fill_polygon(7, xs, ys);
         }},
        {"draw_ellipse",
         [=](Rng& r) {
             draw_ellipse(x(r), y(r), static_cast<int16_t>(r() % 200),
                          static_cast<int16_t>(r() % 200));
         }},
        {"seed_fill",
         [=](Rng& r) {
             GraphState.driver.fill_rect(100, 100, 300, 260);
             seed_fill(static_cast<int16_t>(150 + r() % 100), static_cast<int16_t>(150 + r() % 60),
                       static_cast<uint16_t>(r() % 16));
         }},
    };
}

// Settings a program may choose between calls: colours, write ops, styles,
// fill patterns, text scale and clipping.
void vary_settings(Rng& r) {
    constexpr uint8_t OPS[] = {WRITE_REPLACE, WRITE_XOR, WRITE_AND, WRITE_OR};
    GraphState.write_op = OPS[r() % 4];
    GraphState.driver.begin_draw();
    GraphState.colour = static_cast<uint8_t>(r());
    GraphState.text_colour = static_cast<uint8_t>(r());
    constexpr uint8_t STYLES[] = {0xFF, 0xFF, 0xAA, 0x81, 0x00};
    GraphState.line_style = STYLES[r() % 5];
    uint8_t pattern[8];
    for (uint8_t& row : pattern)
        row = r() % 3 == 0 ? static_cast<uint8_t>(r()) : 0xFF;
    set_fill(static_cast<uint8_t>(r()), static_cast<uint8_t>(r()), static_cast<uint8_t>(r() % 8),
             pattern);
    GraphState.text_hscale = static_cast<uint8_t>(1 + r() % 3);
    GraphState.text_vscale = static_cast<uint8_t>(1 + r() % 3);
    if (r() % 4 == 0) {
        GraphState.clip_enabled = 0;
    } else {
        GraphState.clip_enabled = 1;
        set_clip(static_cast<int16_t>(r() % 200), static_cast<int16_t>(r() % 150),
                 static_cast<int16_t>(300 + r() % 400), static_cast<int16_t>(200 + r() % 300));
    }
}

struct State {
    std::vector<uint32_t> planes;
    uint32_t latches;
    pc::VgaRegisters registers;
    pc::MemoryDecode decoded;
    bool dirty;
    uint8_t style_bits;
};

// Draws `rounds` random calls of the slot after a mode set and noise; the
// state the machine is left in.
State draw(uint8_t mode_type, const Slot& slot, uint32_t seed, bool traced) {
    headless::HeadlessPC pc;
    EXPECT_NE(graphics_init(mode_type, 0), 0);
    pc::Vga& vga = pc.machine().vga();
    // Noise over what every ModeType shows (mode 6's 96 KB a plane at most).
    uint32_t noise = seed;
    for (int plane = 0; plane < 4; ++plane) {
        for (uint32_t off = 0; off < 0x20000; ++off) {
            noise = noise * 1664525u + 1013904223u;
            vga.set_plane_byte(plane, off, static_cast<uint8_t>(noise >> 24));
        }
    }
    vga.clear_dirty();
    pc.machine().trace_ports(traced);
    Rng r(seed);
    for (int round = 0; round < 12; ++round) {
        vary_settings(r);
        slot.draw(r);
    }
    pc.machine().trace_ports(false);
    return {{vga.planes(), vga.planes() + pc::Vga::PLANE_SIZE},
            vga.latches(),
            vga.registers(),
            vga.decoded(),
            vga.dirty(),
            GraphState.style_bits};
}

TEST(untraced_drawing, every_slot_ends_as_with_the_trace_on_in_every_mode_type) {
    for (uint8_t mode_type = 0; mode_type <= 6; ++mode_type) {
        for (const Slot& slot : slots()) {
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(testing::Message() << "ModeType " << int{mode_type} << ", "
                                                << slot.name << ", seed " << seed);
                const State traced = draw(mode_type, slot, seed, true);
                const State untraced = draw(mode_type, slot, seed, false);
                if (untraced.planes != traced.planes) {
                    size_t i = 0;
                    while (untraced.planes[i] == traced.planes[i])
                        ++i;
                    FAIL() << "plane word " << i << ": " << std::hex << untraced.planes[i]
                           << " untraced, " << traced.planes[i] << " traced";
                }
                ASSERT_EQ(untraced.latches, traced.latches);
                ASSERT_TRUE(untraced.registers == traced.registers);
                ASSERT_TRUE(untraced.decoded == traced.decoded);
                ASSERT_EQ(untraced.dirty, traced.dirty);
                ASSERT_EQ(untraced.style_bits, traced.style_bits);
            }
        }
    }
}

}  // namespace
