// Stroke text: glyphs of the stroke font at the start of font_buffer, sized
// and turned by glyph_matrix about the grid centre (3.5, 3.5), placed in
// world coordinates and drawn with the draw_line slot in stroke_colour.
//
// The font's words stay as the FNT file stores them (y growing upward).

#include "graphics/core/internal.h"
#include "graphics/draw/pixel_coordinate.h"
#include "graphics/text/fnt_format.h"

namespace {
constexpr float GRID_CENTRE = 3.5f;   // of the 8 x 8 design grid
constexpr float DESIGN_PITCH = 8.0f;  // world units per character

void advance_stroke_position() {
    switch (text_direction) {
        case 0:
            stroke_x = static_cast<float>(static_cast<double>(stroke_x) - stroke_advance_x);
            break;
        case 2:
            stroke_y = static_cast<float>(static_cast<double>(stroke_y) + stroke_advance_y);
            break;
        case 3:
            stroke_y = static_cast<float>(static_cast<double>(stroke_y) - stroke_advance_y);
            break;
        default:
            stroke_x = static_cast<float>(static_cast<double>(stroke_x) + stroke_advance_x);
            break;
    }
}
}  // namespace

// The glyph is turned by stroke_angle and then scaled by (w, h), both about
// the grid centre; characters follow each other every 8 w (or 8 h) units.
void set_stroke_size(float width, float height) {
    Matrix3 scaling;
    matrix_scaling(width, height, GRID_CENTRE, GRID_CENTRE, &scaling);
    matrix_rotation(stroke_angle, GRID_CENTRE, GRID_CENTRE, &glyph_matrix);
    matrix_multiply(&scaling, &glyph_matrix);
    stroke_advance_x = width * DESIGN_PITCH;
    stroke_advance_y = height * DESIGN_PITCH;
}

// Sets the angle of the text: the glyphs, sized as before, are turned from
// stroke_angle to the new angle about the grid centre, and the characters'
// origins turn about the current text position. From angle 0 this is one
// rotation by `degrees`; a second call sets the angle anew instead of adding
// to the glyphs' turn, so glyphs and their positions always agree.
void set_stroke_angle(float degrees) {
    Matrix3 turn;
    const auto delta = static_cast<float>(static_cast<double>(degrees) - stroke_angle);
    matrix_rotation(delta, GRID_CENTRE, GRID_CENTRE, &turn);
    matrix_multiply(&turn, &glyph_matrix);
    matrix_rotation(degrees, stroke_x, stroke_y, &position_matrix);
    stroke_angle = degrees;
}

void set_stroke_position(float x, float y) {
    stroke_x = x;
    stroke_y = y;
    matrix_rotation(stroke_angle, x, y, &position_matrix);
}

namespace {

// Walks the string as put_stroke_text draws it: sets the character origin
// (char_x, char_y), hands each byte to `glyph` and moves the text position.
template <class Glyph>
void each_character(const char* s, Glyph&& glyph) {
    for (; *s != '\0'; ++s) {
        char_x = stroke_x;
        char_y = stroke_y;
        if (stroke_angle != 0.0f) transform_points(1, &char_x, &char_y, &position_matrix);
        glyph(static_cast<uint8_t>(*s));
        advance_stroke_position();
    }
}

// Hands every stroke of glyph `code` (up to the first STROKE_END, at most 24)
// to `stroke` as the points B and A, turned and sized by glyph_matrix, as
// offsets from the character origin. A code outside the font has none.
template <class Stroke>
void glyph_strokes(uint8_t code, Stroke&& stroke) {
    if (code >= FONT_GLYPHS) return;
    const dos::FarPtr font = font_buffer();
    const auto glyph = static_cast<uint16_t>(font.offset + code * GLYPH_BYTES);
    for (uint16_t slot = 0; slot < GLYPH_SLOTS; ++slot) {
        const uint16_t word = dos::peekw(font.segment, static_cast<uint16_t>(glyph + 2 * slot));
        if (word == STROKE_END) break;
        float xs[2] = {static_cast<float>(stroke_bx(word)), static_cast<float>(stroke_ax(word))};
        float ys[2] = {static_cast<float>(stroke_by(word)), static_cast<float>(stroke_ay(word))};
        transform_points(2, xs, ys, &glyph_matrix);
        stroke(xs, ys);
    }
}

}  // namespace

// Draws the string in stroke_colour, leaving GraphState.colour as it was,
// and leaves the text position after the last character. Every byte up to the
// terminating zero is drawn, however long the string. Bytes 128..255 have no
// glyph in the 128-glyph font: they draw nothing but take their place.
void put_stroke_text(const char* s) {
    const uint8_t saved_colour = GraphState.colour;
    GraphState.colour = stroke_colour;
    each_character(s, draw_stroke_glyph);
    GraphState.colour = saved_colour;
}

// Draws glyph `code` with its grid origin at (char_x, char_y), each stroke
// from B to A.
void draw_stroke_glyph(uint8_t code) {
    void (*const draw_line)(int16_t, int16_t, int16_t, int16_t) = GraphState.driver.draw_line;
    if (draw_line == nullptr) return;
    const WorldWindow& w = GraphState.world;
    glyph_strokes(code, [&](const float* xs, const float* ys) {
        int16_t sx[2];
        int16_t sy[2];
        for (int i = 0; i < 2; ++i) {
            sx[i] = real_to_pixel(((static_cast<double>(xs[i]) - w.world_x0) + char_x) * w.scale_x +
                                  w.origin_x);
            sy[i] = real_to_pixel(((static_cast<double>(ys[i]) - w.world_y0) + char_y) * w.scale_y +
                                  w.origin_y);
        }
        draw_line(sx[0], sy[0], sx[1], sy[1]);
    });
}

// The strokes put_stroke_text would draw, in world units instead of pixels,
// with the same side effects on the text position.
void trace_stroke_text(const char* s, StrokeSink sink, void* context) {
    each_character(s, [&](uint8_t code) { trace_stroke_glyph(code, sink, context); });
}

void trace_stroke_glyph(uint8_t code, StrokeSink sink, void* context) {
    glyph_strokes(code,
                  [&](const float* xs, const float* ys) { sink(context, xs, ys, char_x, char_y); });
}
