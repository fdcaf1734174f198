// The stroke font being edited, the working glyph and the editor's state.
// In memory the editor keeps strokes in rows: y is the grid row, 0 at the
// top (flip_rows converts from and to the file's y-up words).
#pragma once
#include <cstdint>

#include "graphics/text/fnt_format.h"

struct Glyph {
    StrokeCode slot[GLYPH_SLOTS];
};

struct StrokeFont {
    Glyph glyph[FONT_GLYPHS];
};

struct EditorState {
    int16_t anchor_x;      // pixel centre of the anchor point
    int16_t stroke_count;  // work_glyph slots holding a stroke
    int16_t anchor_y;
    uint8_t selected_glyph;  // code 0..127 held in work_glyph
    uint16_t scratch_code;   // the StrokeCode being converted, written, drawn or built
    int16_t anchor_col;      // grid column 0..7 of the anchor
    int16_t anchor_row;
    bool anchor_valid;  // a press on a grid point since the last glyph selection
};

// The editor's far data block, in this order.
struct EditorData {
    Glyph work_glyph;
    StrokeFont font;
    EditorState state;
};

extern EditorData editor;
