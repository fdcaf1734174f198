// test_picture: draws a test picture through the emulated VGA and shows it in
// the window until a key is pressed or the window is closed. A click beeps
// (left high, right low), so mouse buttons and sound can be tried too.
//
//   test_picture        640 x 480 x 16 (mode 12h): colour bars, a grid, circles
//   test_picture 13     320 x 200 x 256 (mode 13h): the 256 DAC colours and a
//                       circle that is round only when shown at 4:3
//
// It uses the DOS program's calls only: INT 10h/21h/33h, ports and far memory.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hosts/window/run_program.h"
#include "platform/dos.h"
#include "platform/vga_ports.h"

namespace {

using pc::vga_port::GC_INDEX;
constexpr uint8_t GC_MODE = pc::vga_gc::MODE, GC_BIT_MASK = pc::vga_gc::BIT_MASK;
constexpr uint16_t VIDEO = 0xA000;
constexpr int WIDTH_12H = 640, HEIGHT_12H = 480, BYTES_PER_LINE_12H = 80;
constexpr int WIDTH_13H = 320, HEIGHT_13H = 200;

dos::Registers call(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                    uint16_t dx = 0) {
    dos::Registers in, out;
    in.ax = ax;
    in.bx = bx;
    in.cx = cx;
    in.dx = dx;
    dos::int86(vector, in, out);
    return out;
}

// --- Mode 12h, planar. Drawing assumes write mode 2 (GC 05h = 02h): the
// processor byte is the colour, the bit mask picks the pixels of a byte. ---

void planar_pixel(int x, int y, uint8_t colour) {
    if (x < 0 || x >= WIDTH_12H || y < 0 || y >= HEIGHT_12H) return;
    dos::outpw(GC_INDEX, static_cast<uint16_t>(((0x80 >> (x & 7)) << 8) | GC_BIT_MASK));
    // The read loads the latches, so the byte's other pixels stay as they are.
    dos::xchgb(VIDEO, static_cast<uint16_t>(y * BYTES_PER_LINE_12H + x / 8), colour);
}

// Whole bytes of one row, from byte column first to last (inclusive).
void planar_bytes(int y, int first, int last, uint8_t colour) {
    dos::outpw(GC_INDEX, 0xFF00 | GC_BIT_MASK);
    dos::rep_stosb(VIDEO, static_cast<uint16_t>(y * BYTES_PER_LINE_12H + first), colour,
                   static_cast<uint32_t>(last - first + 1));
}

// Midpoint circle, eight octants at a time.
template <typename Plot>
void circle(int cx, int cy, int r, Plot plot) {
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        const int pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                               {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : pts)
            plot(cx + p[0], cy + p[1]);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

void draw_12h() {
    dos::outpw(GC_INDEX, 0x0200 | GC_MODE);  // write mode 2
    // Colour bars: the 16 colours, 40 pixels (5 bytes) each, over the top third.
    for (int y = 0; y < 160; ++y) {
        for (int c = 0; c < 16; ++c)
            planar_bytes(y, c * 5, c * 5 + 4, static_cast<uint8_t>(c));
    }
    // A grid every 32 pixels below the bars.
    for (int y = 160; y < HEIGHT_12H; y += 32)
        planar_bytes(y, 0, BYTES_PER_LINE_12H - 1, 8);
    dos::outpw(GC_INDEX, 0x8000 | GC_BIT_MASK);  // bit 7: x a multiple of 8 (and so of 32)
    for (int y = 160; y < HEIGHT_12H; ++y) {
        for (int x = 0; x < WIDTH_12H; x += 32) {
            dos::xchgb(VIDEO, static_cast<uint16_t>(y * BYTES_PER_LINE_12H + x / 8), 8);
        }
    }
    // Concentric circles in the grid.
    for (int i = 0; i < 6; ++i) {
        const auto colour = static_cast<uint8_t>(9 + i);
        circle(320, 320, 40 + 22 * i, [&](int x, int y) {
            if (y >= 160) planar_pixel(x, y, colour);
        });
    }
    // A white frame on the outermost pixels: the picture's edges must all show.
    planar_bytes(0, 0, BYTES_PER_LINE_12H - 1, 15);
    planar_bytes(HEIGHT_12H - 1, 0, BYTES_PER_LINE_12H - 1, 15);
    for (int y = 0; y < HEIGHT_12H; ++y) {
        planar_pixel(0, y, 15);
        planar_pixel(WIDTH_12H - 1, y, 15);
    }
    // Back to the BIOS defaults: write mode 0, all bits.
    dos::outpw(GC_INDEX, 0x0000 | GC_MODE);
    dos::outpw(GC_INDEX, 0xFF00 | GC_BIT_MASK);
}

// --- Mode 13h, chain-4: one byte per pixel, linear. ---

void packed_pixel(int x, int y, uint8_t colour) {
    if (x < 0 || x >= WIDTH_13H || y < 0 || y >= HEIGHT_13H) return;
    dos::pokeb(VIDEO, static_cast<uint16_t>(y * WIDTH_13H + x), colour);
}

void draw_13h() {
    // The 256 colours, 16 x 16 swatches of 20 x 12 pixels.
    for (int y = 0; y < 192; ++y) {
        for (int c = 0; c < 16; ++c) {
            const auto colour = static_cast<uint8_t>((y / 12) * 16 + c);
            dos::rep_stosb(VIDEO, static_cast<uint16_t>(y * WIDTH_13H + c * 20), colour, 20);
        }
    }
    // A circle of radius 80 on a 4:3 screen: a pixel is 1.2 times as tall as wide.
    for (int a = 0; a < 1440; ++a) {
        const double t = a * M_PI / 720.0;
        packed_pixel(static_cast<int>(std::lround(160 + 80 * std::cos(t))),
                     static_cast<int>(std::lround(100 + 80 * std::sin(t) / 1.2)), 15);
    }
    for (int x = 0; x < WIDTH_13H; ++x) {
        packed_pixel(x, 0, 15);
        packed_pixel(x, HEIGHT_13H - 1, 15);
    }
    for (int y = 0; y < HEIGHT_13H; ++y) {
        packed_pixel(0, y, 15);
        packed_pixel(WIDTH_13H - 1, y, 15);
    }
}

// Teletype text at a character cell, in colour.
void say(int row, int column, const char* text, uint8_t colour) {
    call(0x10, 0x0200, 0, 0, static_cast<uint16_t>((row << 8) | column));
    for (const char* p = text; *p != '\0'; ++p) {
        call(0x10, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(*p)), colour);
    }
}

// A tone through PIT channel 2 for about two timer ticks (110 ms).
void beep(uint32_t hz) {
    const auto divisor = static_cast<uint16_t>(1193182 / hz);
    dos::outp(0x43, 0xB6);
    dos::outp(0x42, static_cast<uint8_t>(divisor));
    dos::outp(0x42, static_cast<uint8_t>(divisor >> 8));
    dos::outp(0x61, dos::inp(0x61) | 0x03);
    const uint8_t start = dos::peekb(0x0040, 0x006C);
    while (static_cast<uint8_t>(dos::peekb(0x0040, 0x006C) - start) < 2) {
    }
    dos::outp(0x61, dos::inp(0x61) & ~0x03);
}

// Beeps at clicks until a key comes (or input ends); returns the key.
uint8_t wait_for_key() {
    for (;;) {
        if (pc::lo(call(0x21, 0x0B00).ax) == 0xFF) return pc::lo(call(0x21, 0x0800).ax);
        if (dos::input_ended()) return 0;
        if (call(0x33, 0x0005, 0).bx > 0) beep(880);
        if (call(0x33, 0x0005, 1).bx > 0) beep(440);
    }
}

int test_picture(uint8_t mode) {
    const dos::Registers set = call(0x10, mode);
    if (pc::hi(set.ax) != 0x00) {
        std::fprintf(stderr, "test_picture: mode %02Xh could not be set\n", mode);
        return 1;
    }
    if (mode == 0x13) {
        draw_13h();
        say(24, 1, "320x200x256: a key ends", 15);
    } else {
        draw_12h();
        say(28, 2, "640x480x16: click to beep, a key ends", 15);
    }
    const bool mouse = call(0x33, 0x0000).ax == 0xFFFF;
    if (mouse) call(0x33, 0x0001);
    const uint8_t key = wait_for_key();
    if (key == 0 && !dos::input_ended()) call(0x21, 0x0800);  // the scan code of an extended key
    call(0x10, 0x0003);
    return 0;
}

}  // namespace

constexpr const char* USAGE =
    "usage: test_picture [12|13]\n"
    "Draws a test picture through the emulated VGA's ports and shows it in a\n"
    "window until a key is pressed; a click beeps (left high, right low).\n"
    "\n"
    "  12      640 x 480 x 16 (mode 12h): colour bars, a grid, circles (the default)\n"
    "  13      320 x 200 x 256 (mode 13h): the 256 DAC colours, a circle round at 4:3\n"
    "  --help  shows this text\n";

int main(int argc, char** argv) {
    uint8_t mode = 0x12;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc > 2 ||
        (argc == 2 && std::strcmp(argv[1], "12") != 0 && std::strcmp(argv[1], "13") != 0)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "13") == 0) mode = 0x13;
    return run_program([mode] { return test_picture(mode); },
                       {.title = "test picture", .needs_display = true});
}
