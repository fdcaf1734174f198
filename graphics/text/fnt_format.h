// The FNT stroke-font file, the one home of its facts: 128 glyphs of 24
// StrokeCode slots, each a little-endian 16-bit word, 6,144 bytes in all.
// Needs nothing but <cstdint>; the stroke text, the font loader, the editor
// and the tools all include it.
//
// A StrokeCode holds one straight stroke between points A and B as four
// 4-bit fields: A = (bits 0-3, bits 4-7), B = (bits 8-11, bits 12-15). In a
// file, y grows upward (0 at the bottom of the 8 x 8 design grid); the
// editor keeps its font in rows (y downward) and converts with flip_rows.
#pragma once
#include <cstdint>

using StrokeCode = uint16_t;

constexpr int FONT_GLYPHS = 128;                           // character codes 0..127
constexpr int GLYPH_SLOTS = 24;                            // StrokeCode slots a glyph
constexpr int GLYPH_BYTES = 2 * GLYPH_SLOTS;               // 48
constexpr int FNT_FILE_BYTES = FONT_GLYPHS * GLYPH_BYTES;  // 6,144

// An empty slot; the first one ends a glyph's strokes.
constexpr StrokeCode STROKE_END = 0xFFFF;
// A slot the editor removed while editing; never stored in a font.
constexpr StrokeCode STROKE_DELETED = 0xEEEE;

// The fields of a StrokeCode.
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

// Converts both y fields between the file's y-up convention and rows (y
// down): v -> (7 - v) mod 16. Its own inverse; never applied to STROKE_END.
constexpr StrokeCode flip_rows(StrokeCode s) {
    return make_stroke(stroke_ax(s), (7 - stroke_ay(s)) & 0xF, stroke_bx(s),
                       (7 - stroke_by(s)) & 0xF);
}

// A slot's word from its two bytes in the file, low byte first, and back.
constexpr StrokeCode fnt_word(uint8_t low, uint8_t high) {
    return static_cast<StrokeCode>(low | high << 8);
}
constexpr uint8_t fnt_low_byte(StrokeCode w) {
    return static_cast<uint8_t>(w);
}
constexpr uint8_t fnt_high_byte(StrokeCode w) {
    return static_cast<uint8_t>(w >> 8);
}
