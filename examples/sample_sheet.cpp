// sample_sheet: renders both default fonts on the emulated PC, headless, and
// saves the picture as a PNG.
//
//   sample_sheet [OUT.png]     (default sample_sheet.png; run where the fonts are)
//
// The 800 x 600 16-colour mode shows: the 256 glyphs of v8x16.fnt, the 128
// glyphs of sdflt.fnt, stroke text at sizes 1, 2 and 4 and at 0, 30 and 90
// degrees, and bitmap text in the four directions and at scale 2 x 3.
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/core/graphics.h"
#include "hosts/headless/headless.h"

namespace {

constexpr uint8_t MODE_800X600 = 5;

// Colours of the default 16-colour palette.
constexpr uint8_t BLUE = 1, CYAN = 3, BROWN = 6, GREY = 7, DARK_GREY = 8, LIGHT_GREEN = 10,
                  LIGHT_CYAN = 11, LIGHT_RED = 12, YELLOW = 14, WHITE = 15;

void bitmap_text(int x, int y, uint8_t colour, const char* s) {
    GraphState.text_colour = colour;
    set_text_position(static_cast<int16_t>(x), static_cast<int16_t>(y));
    put_text(s);
}

// Stroke text with the bottom-left of its first glyph grid at screen (x, y);
// the default window has world y upward from the bottom edge.
void stroke_text(int x, int y, float size, float angle, uint8_t colour, const char* s) {
    set_stroke_angle(0);
    set_stroke_size(size, size);
    set_stroke_position(static_cast<float>(x), static_cast<float>(GraphState.max_y - y));
    set_stroke_angle(angle);
    stroke_colour = colour;
    put_stroke_text(s);
}

void frame_box(int x0, int y0, int x1, int y1, uint8_t colour) {
    GraphState.colour = colour;
    draw_rectangle(static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                   static_cast<int16_t>(y1));
}

// 16 x 16 table of the bitmap font, 10 x 18 cells, hex digits round it.
void bitmap_font_table(int x, int y) {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        const char digit[2] = {hex[i], 0};
        bitmap_text(x + 14 + 10 * i, y, DARK_GREY, digit);
        bitmap_text(x, y + 18 + 18 * i, DARK_GREY, digit);
    }
    for (int c = 0; c < 256; ++c) {
        const char s[2] = {static_cast<char>(c), 0};
        // Code 0 ends a string: it is drawn by the slot directly.
        GraphState.text_colour = WHITE;
        GraphState.driver.draw_char(static_cast<int16_t>(static_cast<signed char>(s[0])),
                                    static_cast<int16_t>(x + 14 + 10 * (c % 16)),
                                    static_cast<int16_t>(y + 18 + 18 * (c / 16)));
    }
    frame_box(x + 11, y + 16, x + 14 + 160, y + 18 + 288, BLUE);
}

// 16 x 8 table of the stroke font at size 2, 20-pixel cells.
void stroke_font_table(int x, int y) {
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 16; ++col) {
            const int c = row * 16 + col;
            if (c == 0) continue;  // code 0 ends a string
            const char s[2] = {static_cast<char>(c), 0};
            // The grid's bottom (y = 0) at the foot of the 20-pixel cell; the
            // size-2 glyph spans grid -3.5 .. 10.5 around it.
            stroke_text(x + 4 + 20 * col, y + 20 * row + 18, 2, 0, LIGHT_GREEN, s);
        }
    }
    frame_box(x, y - 2, x + 4 + 320, y + 160 + 2, BLUE);
}

}  // namespace

constexpr const char* USAGE =
    "usage: sample_sheet [OUT.png]\n"
    "Renders both default fonts (v8x16.fnt and sdflt.fnt) headless in the\n"
    "800 x 600 16-colour mode and saves the picture as a PNG, by default\n"
    "sample_sheet.png. The fonts are looked up in the current folder first.\n"
    "\n"
    "  --help  shows this text\n";

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const std::string out = argc > 1 ? argv[1] : "sample_sheet.png";
    headless::HeadlessPC pc;
    if (graphics_init(MODE_800X600, 0) == 0) {
        std::fprintf(stderr,
                     "sample_sheet: graphics start failed (are v8x16.fnt and sdflt.fnt "
                     "in the current folder?)\n");
        return 1;
    }
    GraphState.write_op = WRITE_OR;  // overlapping strokes and glyphs keep their colours
    GraphState.driver.begin_draw();

    bitmap_text(16, 8, YELLOW, "v8x16.fnt: 256 glyphs of 8 x 16, code page 437");
    bitmap_text(416, 8, YELLOW, "sdflt.fnt: 128 stroke glyphs, size 2");
    bitmap_font_table(16, 28);
    stroke_font_table(416, 36);

    // Bitmap text: four directions from one point, and scale 2 x 3.
    const int cx = 300, cy = 150;
    struct Way {
        uint16_t direction;
        int dx, dy;  // first character's corner from (cx, cy)
        const char* text;
    };
    const Way ways[] = {{1, 12, -8, "rightward"},
                        {0, -20, -8, "leftward"},
                        {2, -4, -24, "upward"},
                        {3, -4, 8, "downward"}};
    for (const Way& w : ways) {
        text_direction = w.direction;
        bitmap_text(cx + w.dx, cy + w.dy, LIGHT_CYAN, w.text);
    }
    text_direction = 1;
    bitmap_text(208, 300, GREY, "four directions");
    set_text_scale(2, 3);
    bitmap_text(430, 222, LIGHT_RED, "Scale 2x3");
    set_text_scale(1, 1);
    bitmap_text(590, 254, GREY, "put_text at");
    bitmap_text(590, 270, GREY, "scale 2 x 3");

    // Stroke text: three sizes, and three angles from one origin.
    bitmap_text(16, 340, YELLOW, "Stroke text at sizes 1, 2 and 4:");
    stroke_text(16, 372, 1, 0, WHITE,
                "The quick brown fox jumps over the lazy dog. 0123456789 "
                "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    stroke_text(16, 404, 2, 0, WHITE, "Sphinx of black quartz, judge my vow!");
    stroke_text(16, 470, 4, 0, LIGHT_GREEN, "Stroke Font");
    stroke_text(16, 540, 4, 0, CYAN, "gjpqy 4x");

    bitmap_text(600, 424, YELLOW, "Angles 0, 30, 90:");
    const int ox = 580, oy = 588;
    stroke_text(ox, oy, 2, 0, BROWN, " 0 degrees");
    stroke_text(ox, oy, 2, 30, YELLOW, " 30 degrees");
    stroke_text(ox, oy, 2, 90, LIGHT_RED, " 90 degrees");

    if (!pc.screenshot(out)) return 1;
    std::printf("%s\n", out.c_str());
    return 0;
}
