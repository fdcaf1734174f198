// ClipRect and fill-setting accessors, and clear_screen.
#include <cstring>

#include "graphics/core/internal.h"

namespace {
// A solid FillPattern, and the place clear_screen keeps the caller's pattern.
constexpr uint8_t solid_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
uint8_t saved_pattern[8];
}  // namespace

void set_clip(int16_t y1, int16_t x1, int16_t y0, int16_t x0) {
    GraphState.clip_x0 = x0;
    GraphState.clip_y0 = y0;
    GraphState.clip_x1 = x1;
    GraphState.clip_y1 = y1;
}

void get_clip(ClipRect* rect) {
    rect->x0 = GraphState.clip_x0;
    rect->y0 = GraphState.clip_y0;
    rect->x1 = GraphState.clip_x1;
    rect->y1 = GraphState.clip_y1;
}

void set_fill(uint8_t fill_colour, uint8_t fill_aux, uint8_t pattern_row, const uint8_t* pattern) {
    GraphState.fill_colour = fill_colour;
    GraphState.fill_aux = fill_aux;
    GraphState.pattern_row = pattern_row;
    std::memmove(GraphState.fill_pattern, pattern, sizeof GraphState.fill_pattern);
}

void get_fill(uint8_t* fill_colour, uint8_t* fill_aux, uint8_t* pattern_row, uint8_t* pattern) {
    *fill_colour = GraphState.fill_colour;
    *fill_aux = GraphState.fill_aux;
    *pattern_row = GraphState.pattern_row;
    std::memmove(pattern, GraphState.fill_pattern, sizeof GraphState.fill_pattern);
}

// Colour 0 over the whole virtual screen, unclipped and replacing; the
// caller's write_op, fill settings and clipping come back afterwards.
void clear_screen() {
    uint8_t colour = 0;
    uint8_t aux = 0;
    uint8_t row = 0;
    get_fill(&colour, &aux, &row, saved_pattern);
    const uint8_t write_op = GraphState.write_op;
    const bool clipped = GraphState.clip_enabled != 0;
    GraphState.clip_enabled = 0;
    GraphState.write_op = WRITE_REPLACE;
    GraphState.driver.begin_draw();
    set_fill(0, 0, 0, solid_pattern);
    GraphState.driver.fill_rect(0, 0, GraphState.virtual_max_x, GraphState.virtual_max_y);
    set_fill(colour, aux, row, saved_pattern);
    GraphState.write_op = write_op;
    GraphState.driver.begin_draw();
    if (clipped) GraphState.clip_enabled = 1;
}
