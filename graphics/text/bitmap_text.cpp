// Bitmap text: a cursor that moves in one of four directions, characters
// drawn through the draw_char slot, and quarter turns of an 8-line font.
#include <cstring>

#include "graphics/core/batches.h"
#include "graphics/core/internal.h"

namespace {
constexpr uint16_t GLYPH_COUNT = 256;
constexpr uint16_t ROTATABLE_HEIGHT = 8;  // scan lines: only square glyphs turn

// The cursor's step from one character to the next, by text_direction, in
// 16-bit arithmetic: a position wraps as the machine word does.
struct CursorStep {
    uint16_t dx, dy;
};

CursorStep cursor_step() {
    const auto back = [](uint16_t advance) { return static_cast<uint16_t>(0u - advance); };
    switch (text_direction) {
        case 0:
            return {back(GraphState.text_hadvance), 0};
        case 2:
            return {0, back(GraphState.text_vadvance)};
        case 3:
            return {0, GraphState.text_vadvance};
        default:
            return {GraphState.text_hadvance, 0};
    }
}

int16_t moved(int16_t position, uint16_t step, size_t times) {
    return static_cast<int16_t>(static_cast<uint16_t>(position + step * times));
}

void advance_cursor() {
    const CursorStep step = cursor_step();
    text_x = moved(text_x, step.dx, 1);
    text_y = moved(text_y, step.dy, 1);
}
}  // namespace

void set_text_position(int16_t x, int16_t y) {
    text_x = x;
    text_y = y;
}

// Advances follow the scale: 8 x hscale pixels across, vscale x char_height
// down (the font installed now; a later font recomputes it when it loads).
void set_text_scale(uint8_t hscale, uint8_t vscale) {
    GraphState.text_hscale = hscale;
    GraphState.text_vscale = vscale;
    GraphState.text_hadvance = static_cast<uint16_t>(8 * hscale);
    GraphState.text_vadvance = static_cast<uint16_t>(vscale * GraphState.char_height);
}

// Draws each byte as a glyph, control bytes included, and leaves the cursor
// after the last one. A character whose corner is clipped still advances.
void put_text(const char* s) {
    // The whole string as one batch of the driver when the slots hold its
    // own routines.
    const size_t length = std::strlen(s);
    const CursorStep step = cursor_step();
    if (draw_chars(s, length, text_x, text_y, step.dx, step.dy)) {
        text_x = moved(text_x, step.dx, length);
        text_y = moved(text_y, step.dy, length);
        return;
    }
    void (*const draw_char)(int16_t, int16_t, int16_t) = GraphState.driver.draw_char;
    for (; *s != '\0'; ++s) {
        // The byte goes over widened with its sign; draw_char uses the low 8
        // bits, so bytes 128..255 still select glyphs 128..255.
        if (draw_char != nullptr) draw_char(static_cast<signed char>(*s), text_x, text_y);
        advance_cursor();
    }
}

// Quarter turns of every glyph, one per started 90 degrees: 1..90 one turn,
// 91..180 two, and so on; 0 and below also turn once. Only an 8-line font
// turns. Four turns are the identity, so only the remainder is carried out.
void rotate_font(int16_t angle) {
    if (GraphState.char_height != ROTATABLE_HEIGHT) return;
    const int turns = angle <= 0 ? 1 : (angle + 89) / 90;
    for (int i = 0; i < turns % 4; ++i)
        rotate_font_quarter();
}

// Turns each of the 256 8 x 8 glyphs at font_ptr a quarter turn anticlockwise
// on the screen: pixel (x, y) goes to (y, 7 - x). New row j takes bit j of
// the old rows, top row first into the high bit.
void rotate_font_quarter() {
    const dos::FarPtr font = GraphState.font_ptr;
    for (uint16_t glyph = 0; glyph < GLYPH_COUNT; ++glyph) {
        const auto base = static_cast<uint16_t>(font.offset + glyph * ROTATABLE_HEIGHT);
        uint8_t old_rows[ROTATABLE_HEIGHT];
        for (uint16_t i = 0; i < ROTATABLE_HEIGHT; ++i) {
            old_rows[i] = dos::peekb(font.segment, static_cast<uint16_t>(base + i));
        }
        for (uint16_t j = 0; j < ROTATABLE_HEIGHT; ++j) {
            uint8_t row = 0;
            for (uint16_t i = 0; i < ROTATABLE_HEIGHT; ++i) {
                row = static_cast<uint8_t>((row << 1) | ((old_rows[i] >> j) & 1));
            }
            dos::pokeb(font.segment, static_cast<uint16_t>(base + j), row);
        }
    }
}
