// State shared by bitmap and stroke text, and the library's font area.
#include "graphics/core/internal.h"

int16_t text_x = 0;
int16_t text_y = 0;
uint16_t text_direction = 0;

float stroke_advance_x = 8.0f;
float stroke_advance_y = 8.0f;
float stroke_angle = 0.0f;
Matrix3 glyph_matrix = {};
Matrix3 position_matrix = {};
float stroke_x = 0.0f;
float stroke_y = 0.0f;
float char_x = 0.0f;
float char_y = 0.0f;
uint8_t stroke_colour = 0;

namespace {
// The BIOS reads the bitmap font through vector 43h, so the area lives in the
// machine's conventional memory; taken once, on first use, and kept. Segment
// 0 means there was no memory for it: the loaders then refuse to load.
dos::FarPtr font_area;
uint32_t font_area_attachment = 0;  // dos::attachment() it was taken in
}  // namespace

dos::FarPtr font_buffer() {
    if (font_area_attachment != dos::attachment()) {
        const uint16_t paragraphs = (FONT_BUFFER_SIZE + 15) / 16;
        font_area = {dos::allocate_paragraphs(paragraphs), 0};
        font_area_attachment = dos::attachment();
    }
    return font_area;
}
