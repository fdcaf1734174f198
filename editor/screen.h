// The editing screen: an enlarged 8 x 8 grid on the left, the table of all
// 128 glyphs on the right, and the two editing actions. Everything is drawn
// with exclusive-or, so a picture is removed by drawing it again.
#pragma once
#include <cstdint>

#include "editor/layout.h"

struct HitArea {
    int16_t columns;
    int16_t rows;
    int16_t left;
    int16_t top;
};
constexpr HitArea GRID_AREA = {8, 8, GRID_LEFT, GRID_TOP};
constexpr HitArea TABLE_AREA = {8, 16, TABLE_LEFT, GRID_TOP};

void draw_editor_screen();
void draw_glyph_table();
void draw_glyph_cell(int16_t x, int16_t y, uint8_t code);
void draw_work_glyph();
// 1 when (x, y) lies in a cell of the area (the four variables written), else 0.
int hit_test(int16_t x, int16_t y, const HitArea& area, int16_t& centre_y, int16_t& centre_x,
             int16_t& column, int16_t& row);
void load_work_glyph();
void on_press(int16_t x, int16_t y);
// What a press on a glyph's table cell does: the grid shows that glyph,
// loaded into the work glyph, and the anchor is cleared.
void select_glyph(uint8_t code);
void on_release(int16_t x, int16_t y);

// The message line under the grid (MESSAGE_X, MESSAGE_Y): one message at a
// time, such as the one that tells that a release could not add or remove a
// stroke because the glyph holds 24. It stays until the next action.
extern const char* const GLYPH_FULL_MESSAGE;
void show_editing_message(const char* text);
void clear_editing_message();

// Paints a rectangle in the background colour with the replace operation,
// as the editing screen had it before anything was drawn there: removes
// what the BIOS teletype wrote, which exclusive-or cannot take away.
void fill_background(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
