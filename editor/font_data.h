// The stroke font being edited, the working glyph and the editor's state.
#pragma once
#include <cstdint>

// One straight stroke between points A and B, four 4-bit fields. In memory
// (the editor's convention) y is the grid row, 0 at the top.
using StrokeCode = uint16_t;

constexpr StrokeCode STROKE_END = 0xFFFF;      // empty slot; the first one ends a glyph
constexpr StrokeCode STROKE_DELETED = 0xEEEE;  // removed while editing; never stored in the font
constexpr int GLYPH_SLOTS = 24;
constexpr int FONT_GLYPHS = 128;
constexpr long FNT_FILE_BYTES = 6144;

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

// Field access of a StrokeCode.
constexpr int stroke_ax(StrokeCode s) {
    return s & 0xF;
}
constexpr int stroke_ay(StrokeCode s) {
    return (s >> 4) & 0xF;
}
constexpr int stroke_bx(StrokeCode s) {
    return (s >> 8) & 0xF;
}
constexpr int stroke_by(StrokeCode s) {
    return (s >> 12) & 0xF;
}
constexpr StrokeCode make_stroke(int ax, int ay, int bx, int by) {
    return static_cast<StrokeCode>((ax & 0xF) | (ay & 0xF) << 4 | (bx & 0xF) << 8 |
                                   (by & 0xF) << 12);
}

// Converts both y fields between the editor's rows (y down) and the file's
// y-up convention: v -> (7 - v) mod 16. Its own inverse; never applied to
// STROKE_END.
constexpr StrokeCode flip_rows(StrokeCode s) {
    return make_stroke(stroke_ax(s), (7 - stroke_ay(s)) & 0xF, stroke_bx(s),
                       (7 - stroke_by(s)) & 0xF);
}
