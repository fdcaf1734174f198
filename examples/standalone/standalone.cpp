// A program built on the installed strokefont package, outside its source
// tree: draws a picture on the headless emulated PC, checks a few pixels of
// it and saves it as a PNG.
//
//   standalone [PICTURE.png]      (default standalone.png)
//
// Built by CMake (CMakeLists.txt beside it) or in one line by pkg-config:
//   c++ -std=c++20 standalone.cpp $(pkg-config --cflags --libs strokefont strokefont-headless)
#include <cstdint>
#include <cstdio>

#include "graphics/core/graphics.h"
#include "hosts/headless/headless.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
    const char* picture = argc > 1 ? argv[1] : "standalone.png";
    headless::HeadlessPC pc;          // a whole machine, attached for the program
    if (graphics_init(1, 0) != 18) {  // 640 x 480, 16 colours
        std::fprintf(stderr, "standalone: graphics_init failed (no default fonts?)\n");
        return 1;
    }
    GraphState.colour = 14;
    draw_ellipse(320, 240, 200, 120);
    GraphState.fill_colour = 4;
    GraphState.driver.fill_rect(100, 100, 200, 150);
    set_text_position(8, 8);
    put_text("Built outside the tree");
    set_stroke_size(4, 4);
    set_stroke_position(40, 40);  // world coordinates, y up
    put_stroke_text("Stroke");

    // What the picture holds, read back through the driver and the BIOS.
    const uint8_t filled = GraphState.driver.get_pixel(150, 125);
    const uint8_t outline = GraphState.driver.get_pixel(120, 240);  // the ellipse's left end
    const uint8_t bios_mode = dos::peekb(0x0040, 0x0049);           // the BIOS's video mode
    const bool ok = filled == 4 && outline == 14 && bios_mode == 0x12;
    const bool saved = pc.screenshot(picture);
    graphics_close();
    std::printf("standalone: fill %u, outline %u, mode %02Xh: %s; picture %s\n", filled, outline,
                bios_mode, ok ? "as drawn" : "NOT as drawn", saved ? picture : "not saved");
    return ok && saved ? 0 : 1;
}
