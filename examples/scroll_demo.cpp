// Display start, split screen, palette and speaker in one tour: a virtual
// screen of 800 x 648 pixels behind the 640 x 480 display is scrolled
// smoothly in the four directions, a status line below a split stays put
// while the picture above it moves, the palette cycles and turns grey, and
// the speaker plays a short tune.
//
//   scroll_demo                  in a window (Escape ends it early)
//   scroll_demo --headless DIR   without a window, writing DIR/demo-<step>.png
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "graphics/core/graphics.h"
#include "hosts/headless/headless.h"
#include "hosts/window/run_program.h"
#include "platform/dos.h"
#include "platform/vga_ports.h"

namespace {

// What differs between the window and a headless run.
struct Hooks {
    std::function<bool(const char* step)> snapshot;  // headless: a PNG per step; false: failed
    bool interactive = false;                        // window: pauses, Escape, a final key
};

constexpr uint16_t LINE_BYTES = 100;                 // 800 pixels a line: 160 to spare across
constexpr int16_t STATUS_LINES = 32;                 // rows 0..31 of video memory: the status line
constexpr uint16_t SPLIT_LINE = 479 - STATUS_LINES;  // last scan line of the moving part
constexpr uint8_t SOLID[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void fill(uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    set_fill(colour, 0, 0, SOLID);
    GraphState.driver.fill_rect(x0, y0, x1, y1);
}

void text(int16_t x, int16_t y, uint8_t colour, const char* s) {
    GraphState.text_colour = colour;
    set_text_position(x, y);
    put_text(s);
}

// Waits for the start of the next vertical retrace: one frame.
void wait_frame() {
    using pc::vga_port::INPUT_STATUS_1, pc::vga_status::VERTICAL_RETRACE;
    while (dos::inp(INPUT_STATUS_1) & VERTICAL_RETRACE) {
    }
    while (!(dos::inp(INPUT_STATUS_1) & VERTICAL_RETRACE)) {
    }
}

// A DOS key if one is waiting, else -1.
int key_waiting() {
    dos::Registers in, out;
    in.ax = 0x0B00;
    dos::int86(0x21, in, out);
    if (pc::lo(out.ax) == 0) return -1;
    in.ax = 0x0800;
    dos::int86(0x21, in, out);
    return pc::lo(out.ax);
}

// The status line: rows 0..31 of video memory, shown below the split.
void status(const char* message) {
    fill(1, 0, 0, GraphState.virtual_max_x, STATUS_LINES - 1);
    text(8, 8, 14, message);
}

// Tiles with their coordinates, a frame around the whole virtual screen,
// ellipses and diagonals through the middle and a title, below the status rows.
void draw_virtual_screen() {
    const int16_t right = GraphState.virtual_max_x, bottom = GraphState.virtual_max_y;
    constexpr int16_t TILE = 50;
    char label[16];
    for (int16_t ty = 0; STATUS_LINES + ty * TILE <= bottom; ++ty) {
        for (int16_t tx = 0; tx * TILE <= right; ++tx) {
            const int16_t x = tx * TILE, y = STATUS_LINES + ty * TILE;
            fill(static_cast<uint8_t>(1 + (tx + 2 * ty) % 14), x + 1, y + 1, x + TILE - 2,
                 std::min<int16_t>(y + TILE - 2, bottom));
            std::snprintf(label, sizeof label, "%d,%d", tx, ty);
            text(x + 4, y + 4, 0, label);
        }
    }
    GraphState.colour = 15;
    draw_rectangle(0, STATUS_LINES, right, bottom);
    draw_rectangle(2, STATUS_LINES + 2, right - 2, bottom - 2);
    const int16_t cx = right / 2, cy = (STATUS_LINES + bottom) / 2;
    GraphState.driver.draw_line(0, STATUS_LINES, right, bottom);
    GraphState.driver.draw_line(right, STATUS_LINES, 0, bottom);
    for (int16_t r = 60; r <= 300; r += 60)
        draw_ellipse(cx, cy, r, r * 3 / 4);
    fill(0, cx - 200, cy - 28, cx + 200, cy + 28);
    set_text_scale(3, 3);
    text(cx - 11 * 24 / 2, cy - 24, 15, "VIRTUAL VGA");  // 24 pixels a glyph
    set_text_scale(1, 1);
    text(8, STATUS_LINES + TILE * 2 + 20, 15, "top left");
    text(right - 8 * 12, bottom - 20, 15, "bottom right");
}

class Demo {
  public:
    explicit Demo(const Hooks& hooks) : hooks_(hooks) {}

    int run() {
        if (graphics_init(1, 0) != 18) {
            graphics_close();
            std::puts("Mode Setting Error");
            return 1;
        }
        set_line_width(LINE_BYTES);
        set_clip(GraphState.virtual_max_y, GraphState.virtual_max_x, 0, 0);
        draw_virtual_screen();
        status("Scrolling the virtual screen, one pixel a frame");
        set_start(80, 100);  // the middle, so that each of the four moves ends elsewhere
        const bool finished = tour();
        if (snapshot_failed_) {
            graphics_close();
            return 1;
        }
        if (finished && hooks_.interactive) {
            status("Done: press a key");
            dos::Registers in, out;
            in.ax = 0x0800;
            dos::int86(0x21, in, out);
        }
        graphics_close();
        return 0;
    }

  private:
    // Each step returns false when the person pressed Escape.
    bool tour() {
        return step("1-start") && scroll(0, "2-right") && scroll(2, "3-down") &&
               scroll(1, "4-left") && scroll(3, "5-up") && split() && cycle_palette() && grey() &&
               tune();
    }

    // A picture for the README; false when it could not be written, which
    // ends the tour.
    bool snapshot(const char* name) {
        if (!hooks_.snapshot || hooks_.snapshot(name)) return true;
        snapshot_failed_ = true;
        return false;
    }

    // A pause for the person watching, and the picture for the README.
    bool step(const char* name) {
        if (name != nullptr && !snapshot(name)) return false;
        for (int i = 0; hooks_.interactive && i < 60; ++i) {
            wait_frame();
            if (escape()) return false;
        }
        return true;
    }

    bool escape() { return hooks_.interactive && key_waiting() == 27; }

    // From where the start is to the edge of the virtual screen (upwards, to
    // just below the status rows).
    bool scroll(uint16_t direction, const char* name) {
        const int pixels =
            direction == 0   ? GraphState.virtual_max_x - GraphState.max_x - GraphState.start_x
            : direction == 1 ? GraphState.start_x
            : direction == 2 ? GraphState.virtual_max_y - GraphState.max_y - GraphState.start_y
                             : GraphState.start_y - STATUS_LINES;
        for (int i = 0; i < pixels; i += 4) {
            scroll_screen(static_cast<uint16_t>(std::min(4, pixels - i)), direction);
            if (escape()) return false;
        }
        return step(name);
    }

    // The split: below scan line 447 the adapter shows the status rows at the
    // start of video memory, unpanned, while the picture above moves around.
    // It stays for the rest of the tour, so the status line tells each step.
    bool split() {
        set_split_line(SPLIT_LINE);
        const uint16_t path[4] = {0, 2, 1, 3};
        char line[64];
        for (int leg = 0; leg < 4; ++leg) {
            for (int i = 0; i < 96; ++i) {
                scroll_screen(1, path[leg]);
                if (i % 8 == 0) {
                    std::snprintf(line, sizeof line, "Split screen: start (%d, %d), status stays",
                                  GraphState.start_x, GraphState.start_y);
                    status(line);
                }
                if (leg == 1 && i == 48 && !snapshot("6-split")) return false;
                if (escape()) return false;
            }
        }
        return step(nullptr);
    }

    // Colours 2..13 rotate through the palette registers, one place a frame
    // (1 and 14 are the status line's), and the white DAC register pulses;
    // then both come back.
    bool cycle_palette() {
        status("Palette cycling: colours 2-13 rotate, white pulses");
        uint8_t saved[17], table[17];
        get_all_palette_registers(saved);
        uint8_t white[3];
        get_dac_register(white, saved[15]);
        bool ok = true;
        for (int frame = 1; ok && frame <= 84; ++frame) {
            std::memcpy(table, saved, sizeof table);
            for (int c = 2; c <= 13; ++c)
                table[c] = saved[2 + (c - 2 + frame) % 12];
            wait_frame();
            set_all_palette_registers(table);
            const auto level = static_cast<uint8_t>(frame % 32 < 16 ? 63 - 3 * (frame % 16)
                                                                    : 18 + 3 * (frame % 16));
            const RGBTriple pulse = {63, level, level};
            set_dac_register(&pulse, saved[15]);
            if (frame == 40 && !snapshot("7-palette")) ok = false;
            if (escape()) ok = false;
        }
        set_all_palette_registers(saved);
        const RGBTriple back = {white[0], white[1], white[2]};
        set_dac_register(&back, saved[15]);
        return ok;
    }

    // The first 64 DAC registers summed to grey, then put back.
    bool grey() {
        status("Sum to grey: 30% red, 59% green, 11% blue");
        RGBTriple saved[64];
        get_dac_block(0, 64, saved);
        sum_to_grey(0, 64);
        const bool ok = step("8-grey");
        set_dac_block(0, 64, saved);
        return ok;
    }

    // A delay unit is a calibrated busy loop whose length in milliseconds
    // depends on the machine; the tune measures it once so that its notes
    // last the milliseconds written below.
    bool tune() {
        status("Playing a tune on the speaker");
        const double units_per_ms = measure_units_per_ms();
        struct Note {
            uint16_t hz, ms;
        };
        const Note notes[] = {{523, 140},  {659, 140}, {784, 140},
                              {1047, 280}, {784, 140}, {1047, 420}};
        for (const Note& n : notes) {
            play_tone(n.hz, units(n.ms * units_per_ms));
            delay_units(units(30 * units_per_ms));  // a short rest between notes
            if (escape()) return false;
        }
        return step("9-tune");
    }

    static double measure_units_per_ms() {
        if (GraphState.delay_count == 0) return 0;
        constexpr uint16_t PROBE = 2000;
        const auto t0 = std::chrono::steady_clock::now();
        delay_units(PROBE);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        return ms > 0 ? PROBE / ms : 0;
    }

    static uint16_t units(double u) {
        return static_cast<uint16_t>(u < 1 ? 1 : u > 65535 ? 65535 : u);
    }

    const Hooks& hooks_;
    bool snapshot_failed_ = false;
};

constexpr const char* USAGE =
    "usage: scroll_demo [--headless DIR]\n"
    "Scrolls a virtual screen larger than the display in four directions, splits\n"
    "the screen under a status line, cycles the palette and plays a tune.\n"
    "\n"
    "  (none)          in a window; Escape ends it early\n"
    "  --headless DIR  without a window, writing DIR/demo-<step>.png\n"
    "  --help          shows this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--headless") == 0 && argc <= 3) {
        const std::string dir = argc == 3 ? argv[2] : ".";
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            std::fprintf(stderr, "scroll_demo: %s is not a folder\n", dir.c_str());
            return 1;
        }
        headless::HeadlessPC pc;
        Hooks hooks;
        hooks.snapshot = [&](const char* step) {
            return pc.screenshot(dir + "/demo-" + step + ".png");
        };
        return Demo(hooks).run();
    }
    if (argc >= 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    window::WindowOptions options;
    options.title = "scroll_demo";
    options.needs_display = true;
    return run_program(
        [] {
            Hooks hooks;
            hooks.interactive = true;
            return Demo(hooks).run();
        },
        options);
}
