// Where everything on the editing screen goes, 640 x 480 pixels, x rightward,
// y downward. Text is the bitmap font's, 8 x 16 pixels a character.
//
//   0 +------------------------------------------------------------------+
//   6 | File: name.fnt *                                                 |
//  24 | Glyph 41h  65 'A'  3/24 strokes        Pointer 42h  66 'B'       |
//  60 | +-grid-------+                         +-table------+  Keys       |
//     | | 8 x 8      |                         | 8 x 16     |  F1  hide   |
// 196 | +------------+                         | cells      |  ...        |
// 212 | message                                |            |             |
// 232 | +-preview-----------------------+      |            |             |
//     | | sample at two sizes, and      |  332 +------------+             |
//     | | turned                        |                                 |
// 396 | +-------------------------------+                                 |
// 400 |          Press ESC when finished ...                              |
// 416 |          the save question; 432 the name prompt; 464 its errors   |
// 479 +------------------------------------------------------------------+
//
// The grid, the table, the help line and the questions at the end keep the
// places the editor always gave them; the rest fills the free areas.
#pragma once
#include <cstdint>

constexpr int16_t CHARACTER_WIDTH = 8;    // pixels a bitmap character takes across
constexpr int16_t CHARACTER_HEIGHT = 16;  // and down (v8x16.fnt)

// The colour inside the frame. Everything on it is drawn by exclusive-or,
// so a colour c shows as c ^ BACKGROUND_COLOUR where nothing else is.
constexpr uint8_t BACKGROUND_COLOUR = 8;
constexpr uint8_t TABLE_LINE_COLOUR = 2;  // grid and table lines

// --- The editing grid and the glyph table ---
constexpr int CELL_PITCH = 17;  // pixels from one grid or table line to the next
constexpr int GRID_LEFT = 20;
constexpr int GRID_TOP = 60;
constexpr int TABLE_LEFT = 340;                           // the table's top edge is GRID_TOP
constexpr int GRID_RIGHT = GRID_LEFT + 8 * CELL_PITCH;    // 156
constexpr int GRID_BOTTOM = GRID_TOP + 8 * CELL_PITCH;    // 196
constexpr int TABLE_RIGHT = TABLE_LEFT + 8 * CELL_PITCH;  // 476
constexpr int TABLE_BOTTOM = GRID_TOP + 16 * CELL_PITCH;  // 332

// Centre of grid point (column, row), in screen pixels.
constexpr int grid_x(int column) {
    return GRID_LEFT + 8 + CELL_PITCH * column;
}
constexpr int grid_y(int row) {
    return GRID_TOP + 8 + CELL_PITCH * row;
}

// Top-left pixel of glyph code g, one pixel inside its table cell's lines.
constexpr int cell_x(int g) {
    return TABLE_LEFT + 1 + CELL_PITCH * (g % 8);
}
constexpr int cell_y(int g) {
    return GRID_TOP + 1 + CELL_PITCH * (g / 8);
}

// --- Texts of the editing screen and of the end ---
constexpr int16_t TEXT_LEFT = 80;  // where the help line and the questions start
constexpr int16_t HELP_LINE_Y = 400;
constexpr int16_t SAVE_QUESTION_Y = 416;
constexpr int16_t PROMPT_Y = 432;      // the name prompt, and every prompt while editing
constexpr int16_t OPEN_ERROR_Y = 464;  // "Could not open file, Press a Key"
constexpr int16_t NO_MOUSE_Y = 192;

// The line under the grid for short messages ("The glyph is full ..."),
// each cleared by the next action. It ends where the table begins.
constexpr int16_t MESSAGE_X = GRID_LEFT;
constexpr int16_t MESSAGE_Y = GRID_BOTTOM + 16;
constexpr int MESSAGE_CHARS = (TABLE_LEFT - MESSAGE_X) / CHARACTER_WIDTH;

// --- The status lines above the grid and the table ---
constexpr int16_t STATUS_LEFT = GRID_LEFT;
constexpr int16_t FILE_LINE_Y = 6;
constexpr int16_t GLYPH_LINE_Y = 24;
constexpr int16_t POINTER_FIELD_X = TABLE_LEFT;  // the code under the pointer, above the table
constexpr int16_t STATUS_RIGHT = 638;            // the last pixel inside the frame

// --- The list of keys, right of the table ---
constexpr int16_t KEYS_LEFT = TABLE_RIGHT + 8;
constexpr int16_t KEYS_TOP = GRID_TOP;
constexpr int KEYS_CHARS = (STATUS_RIGHT + 1 - KEYS_LEFT) / CHARACTER_WIDTH;  // 19
constexpr int16_t KEYS_BOTTOM = HELP_LINE_Y - 4;

// --- The preview: the sample text in the font being edited ---
constexpr int16_t PREVIEW_LEFT = GRID_LEFT;
constexpr int16_t PREVIEW_TOP = MESSAGE_Y + CHARACTER_HEIGHT + 4;  // 232
constexpr int16_t PREVIEW_RIGHT = TABLE_LEFT - 10;                 // 330
constexpr int16_t PREVIEW_BOTTOM = HELP_LINE_Y - 4;                // 396
