/*
 * Draws the editing screen and turns mouse presses and releases into glyph selection and strokes.
 * With the exclusive-or write mode set by the caller, drawing a thing again removes it, so the
 * code must know exactly what is on the screen and redraw that before changing the data. A glyph
 * is edited in work_glyph, where a removed stroke leaves a STROKE_DELETED hole, and then packed
 * into the font. on_press sets the anchor or selects a glyph; on_release toggles the stroke from
 * that anchor.
 */
#include "editor/screen.h"

#include <string>

#include "editor/font_data.h"
#include "editor/input.h"
#include "graphics/core/graphics.h"

namespace {

constexpr uint8_t FRAME_COLOUR = 15;
constexpr uint8_t LINE_COLOUR = TABLE_LINE_COLOUR;
constexpr uint8_t STROKE_COLOUR = 15;
constexpr uint8_t HELP_COLOUR = 12;
// 14 ^ 8 = 6 is drawn; over the background, 6 ^ 8 shows as 14.
constexpr uint8_t MESSAGE_COLOUR = 14 ^ BACKGROUND_COLOUR;  // yellow over the background

void line(int x1, int y1, int x2, int y2) {
    GraphState.driver.draw_line(static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                                static_cast<int16_t>(x2), static_cast<int16_t>(y2));
}

// `lines` horizontal lines from the top down, pitch apart, from left to right.
void horizontal_lines(int lines, int top, int left, int right) {
    for (int i = 0; i < lines; ++i)
        line(left, top + CELL_PITCH * i, right, top + CELL_PITCH * i);
}

// `lines` vertical lines from the left, pitch apart, from top to bottom.
void vertical_lines(int lines, int left, int top, int bottom) {
    for (int i = 0; i < lines; ++i)
        line(left + CELL_PITCH * i, top, left + CELL_PITCH * i, bottom);
}

// Index of the work glyph's slot equal to `code`, or -1.
int find_slot(StrokeCode code) {
    for (int s = 0; s < GLYPH_SLOTS; ++s) {
        if (editor.work_glyph.slot[s] == code) return s;
    }
    return -1;
}

// Copies the work glyph into the font without its deleted slots.
void store_work_glyph(uint8_t g) {
    Glyph& target = editor.font.glyph[g];
    // Packs the slots: A, deleted, B, end becomes A, B, end. draw_glyph_cell has no check for
    // STROKE_DELETED, so holes must not reach the font. At most 24 slots are copied, so n stays in
    // range.
    int n = 0;
    for (StrokeCode s : editor.work_glyph.slot) {
        if (s != STROKE_DELETED) target.slot[n++] = s;
    }
    while (n < GLYPH_SLOTS)
        target.slot[n++] = STROKE_END;
}

// The message on the line while message_on: a copy, cut to the line's room.
std::string message_shown;
bool message_on = false;

// Drawn again to remove it, as everything on this screen.
void draw_message(const char* text) {
    hide_mouse();
    GraphState.driver.begin_draw();
    const uint8_t colour = GraphState.text_colour;
    GraphState.text_colour = MESSAGE_COLOUR;
    set_text_position(MESSAGE_X, MESSAGE_Y);
    put_text(text);
    GraphState.text_colour = colour;
    show_mouse();
    GraphState.driver.begin_draw();
}

}  // namespace

const char* const GLYPH_FULL_MESSAGE = "The glyph is full (24 strokes)";

void show_editing_message(const char* text) {
    // (340 - 20) / 8 leaves 40 characters; a longer text would run into the table.
    const std::string fitted = std::string(text).substr(0, MESSAGE_CHARS);
    // Drawing the same text again would erase it.
    if (message_on && message_shown == fitted) return;
    // The old text must go while message_shown still holds it.
    clear_editing_message();
    message_shown = fitted;
    draw_message(message_shown.c_str());
    message_on = true;
}

void clear_editing_message() {
    if (!message_on) return;
    draw_message(message_shown.c_str());
    message_on = false;
}

void fill_background(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    const uint8_t write_op = GraphState.write_op;
    const uint8_t fill_colour = GraphState.fill_colour;
    // Replaces whatever is there instead of combining with it. Anything drawn in the rectangle
    // before is gone, and drawing it again to remove it would make it appear.
    GraphState.write_op = WRITE_REPLACE;
    GraphState.fill_colour = BACKGROUND_COLOUR;
    GraphState.driver.begin_draw();
    GraphState.driver.fill_rect(x0, y0, x1, y1);
    GraphState.write_op = write_op;
    GraphState.fill_colour = fill_colour;
    GraphState.driver.begin_draw();
}

void draw_editor_screen() {
    // A flag left from an earlier run would make the next clear draw the old text instead of
    // removing it.
    message_on = false;
    hide_mouse();
    GraphState.driver.begin_draw();

    GraphState.colour = FRAME_COLOUR;
    draw_rectangle(0, 0, GraphState.max_x, GraphState.max_y);
    GraphState.fill_colour = BACKGROUND_COLOUR;
    GraphState.driver.fill_rect(1, 1, static_cast<int16_t>(GraphState.max_x - 1),
                                static_cast<int16_t>(GraphState.max_y - 1));

    GraphState.colour = LINE_COLOUR;
    // Nine lines bound 8 cells: the last is at 60 + 8 x 17 = 196, GRID_BOTTOM. The table's 16 rows
    // need 17 lines, down to 332.
    horizontal_lines(9, GRID_TOP, GRID_LEFT, GRID_RIGHT);
    vertical_lines(9, GRID_LEFT, GRID_TOP, GRID_BOTTOM);
    horizontal_lines(17, GRID_TOP, TABLE_LEFT, TABLE_RIGHT);
    vertical_lines(9, TABLE_LEFT, GRID_TOP, TABLE_BOTTOM);

    GraphState.text_colour = HELP_COLOUR;
    set_text_position(TEXT_LEFT, HELP_LINE_Y);
    put_text("Press ESC when finished ...");

    show_mouse();
    GraphState.driver.begin_draw();
}

void draw_glyph_table() {
    hide_mouse();
    GraphState.driver.begin_draw();
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int g = 8 * r + c;
            draw_glyph_cell(static_cast<int16_t>(cell_x(g)), static_cast<int16_t>(cell_y(g)),
                            static_cast<uint8_t>(g));
        }
    }
    load_work_glyph();
    draw_work_glyph();
    show_mouse();
    GraphState.driver.begin_draw();
}

void draw_glyph_cell(int16_t x, int16_t y, uint8_t code) {
    GraphState.colour = STROKE_COLOUR;
    const Glyph& g = editor.font.glyph[code & 0x7F];
    // Drawing overwrites the shared scratch_code. on_release keeps its new stroke there too, and
    // so puts it into work_glyph before it draws a cell.
    uint16_t& s = editor.state.scratch_code;
    for (int i = 0; i < GLYPH_SLOTS && g.slot[i] != STROKE_END; ++i) {
        s = g.slot[i];
        line(x + stroke_bx(s), y + stroke_by(s), x + stroke_ax(s), y + stroke_ay(s));
    }
}

void draw_work_glyph() {
    GraphState.colour = STROKE_COLOUR;
    uint16_t& s = editor.state.scratch_code;
    for (int i = 0; i < GLYPH_SLOTS && editor.work_glyph.slot[i] != STROKE_END; ++i) {
        s = editor.work_glyph.slot[i];
        // A hole may have live strokes after it, so it is skipped and does not end the glyph.
        if (s == STROKE_DELETED) continue;
        line(grid_x(stroke_bx(s)), grid_y(stroke_by(s)), grid_x(stroke_ax(s)),
             grid_y(stroke_ay(s)));
    }
}

int hit_test(int16_t x, int16_t y, const HitArea& area, int16_t& centre_y, int16_t& centre_x,
             int16_t& column, int16_t& row) {
    for (int r = 0; r < area.rows; ++r) {
        const int top = area.top + CELL_PITCH * r;
        // Cells are half open: with the left edge at 20, x = 36 is column 0 and x = 37 column 1. A
        // miss leaves the outputs as they were.
        if (y < top || y >= top + CELL_PITCH) continue;
        for (int c = 0; c < area.columns; ++c) {
            const int left = area.left + CELL_PITCH * c;
            if (x < left || x >= left + CELL_PITCH) continue;
            column = static_cast<int16_t>(c);
            row = static_cast<int16_t>(r);
            // Agrees with grid_x, so that the line on_release draws ends where draw_work_glyph's
            // does: for column 3 of the grid, left is 71 and (71 + 71 + 17) / 2 = 79.
            centre_x = static_cast<int16_t>((left + left + CELL_PITCH) / 2);
            centre_y = static_cast<int16_t>((top + top + CELL_PITCH) / 2);
            return 1;
        }
    }
    return 0;
}

// The glyph's strokes end at its first STROKE_END. A loaded file may hold
// words after it; they are not part of the glyph (nothing draws them), so
// they are not copied: otherwise the next edit would bring them back unseen
// and the grid would keep lines that were never drawn.
void load_work_glyph() {
    EditorState& st = editor.state;
    st.stroke_count = 0;
    const Glyph& g = editor.font.glyph[st.selected_glyph & 0x7F];
    bool ended = false;
    for (int i = 0; i < GLYPH_SLOTS; ++i) {
        ended = ended || g.slot[i] == STROKE_END;
        editor.work_glyph.slot[i] = ended ? STROKE_END : g.slot[i];
        if (!ended) ++st.stroke_count;
    }
}

void on_press(int16_t x, int16_t y) {
    EditorState& st = editor.state;
    if (hit_test(x, y, GRID_AREA, st.anchor_y, st.anchor_x, st.anchor_col, st.anchor_row)) {
        st.anchor_valid = true;
        return;
    }
    int16_t centre_y, centre_x, column, row;
    if (!hit_test(x, y, TABLE_AREA, centre_y, centre_x, column, row)) return;
    select_glyph(static_cast<uint8_t>(8 * row + column));
}

void select_glyph(uint8_t code) {
    EditorState& st = editor.state;
    hide_mouse();
    GraphState.driver.begin_draw();
    // Erases the old strokes, so it must come before the selection and work_glyph change.
    draw_work_glyph();
    st.selected_glyph = code & 0x7F;
    st.stroke_count = 0;
    load_work_glyph();
    st.anchor_valid = false;
    draw_work_glyph();
    show_mouse();
    GraphState.driver.begin_draw();
}

void on_release(int16_t x, int16_t y) {
    EditorState& st = editor.state;
    int16_t centre_y, centre_x, column, row;
    if (!hit_test(x, y, GRID_AREA, centre_y, centre_x, column, row)) return;
    if (column == st.anchor_col && row == st.anchor_row) return;
    if (st.stroke_count >= GLYPH_SLOTS) {
        show_editing_message(GLYPH_FULL_MESSAGE);
        return;
    }

    hide_mouse();
    GraphState.driver.begin_draw();

    // Looks for the stroke in both directions, since either drag removes it. When neither is
    // found, scratch_code keeps the second form, with the release point as A and the anchor as B.
    st.scratch_code = make_stroke(st.anchor_col, st.anchor_row, column, row);
    int found = find_slot(st.scratch_code);
    if (found < 0) {
        st.scratch_code = make_stroke(column, row, st.anchor_col, st.anchor_row);
        found = find_slot(st.scratch_code);
    }
    if (found >= 0) {
        editor.work_glyph.slot[found] = STROKE_DELETED;
        --st.stroke_count;
    } else {
        // Takes the first hole or end slot; stroke_count below 24 means there is one.
        for (StrokeCode& s : editor.work_glyph.slot) {
            if (s == STROKE_DELETED || s == STROKE_END) {
                s = st.scratch_code;
                break;
            }
        }
        ++st.stroke_count;
    }

    GraphState.colour = STROKE_COLOUR;
    line(st.anchor_x, st.anchor_y, centre_x, centre_y);

    const uint8_t g = st.selected_glyph;
    const int16_t cx = static_cast<int16_t>(cell_x(g));
    const int16_t cy = static_cast<int16_t>(cell_y(g));
    // Erases the cell from the font's old strokes; after the store, the second call draws the new
    // ones. Storing first would leave the old strokes on the screen.
    draw_glyph_cell(cx, cy, g);
    store_work_glyph(g);
    draw_glyph_cell(cx, cy, g);

    show_mouse();
    GraphState.driver.begin_draw();
}
