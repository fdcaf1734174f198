// Pictures of stroke text: the library draws them on the headless machine
// (PNG), and the same strokes go into SVG files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/svg.h"
#include "tools/trace.h"

namespace kit {

// A picture of `width` x `height` pixels and the strokes in it, in pixel
// coordinates (x rightward, y downward from the top-left corner) before the
// screen truncates them: what the library computes for the text.
struct Picture {
    int width = 0, height = 0;
    std::vector<Segment> strokes;
    float position_x = 0, position_y = 0;  // the text position the layout chose
};

struct TextRequest {
    TextStyle style;
    int margin = 4;      // pixels round the strokes
    uint8_t colour = 7;  // the library's stroke colour
};

// Lays the text out so that its strokes lie `margin` pixels in from the edges.
// False (with a message) when nothing would be drawn.
bool lay_out_text(StrokeMachine& m, const std::string& text, const TextRequest& request,
                  Picture& picture, std::string& error);
// The library draws the laid-out text on the headless machine; the PNG of
// the picture's pixels. False when no screen mode is large enough.
bool draw_text_png(StrokeMachine& m, const std::string& text, const TextRequest& request,
                   const Picture& picture, std::vector<uint8_t>& png, std::string& error);

// The sheet: all 128 glyphs with their codes (hexadecimal) in 16 columns.
struct SheetRequest {
    float size = 3;
    std::string title;
};
struct Sheet {
    Picture glyphs;
    struct Label {
        int x, y;  // top-left, pixels
        std::string text;
    };
    std::vector<Label> labels;
    struct Cell {
        int x0, y0, x1, y1;
        float origin_x, origin_y;  // the glyph's grid origin, world units
    };
    std::vector<Cell> cells;  // glyph c in cell c
};
bool lay_out_sheet(StrokeMachine& m, const SheetRequest& request, Sheet& sheet, std::string& error);
bool draw_sheet_png(StrokeMachine& m, const SheetRequest& request, const Sheet& sheet,
                    std::vector<uint8_t>& png, std::string& error);
std::string sheet_svg(const Sheet& sheet, const std::string& title);

// The screen modes pictures are drawn in: ModeTypes 1, 5, 6.
struct ScreenMode {
    uint8_t mode_type;
    int width, height;
};
// The smallest that holds width x height pixels; nullptr when none does.
const ScreenMode* mode_for(int width, int height);

}  // namespace kit
