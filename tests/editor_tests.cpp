// The stroke-font editor: FNT conversion, hit testing, the editing actions
// and whole headless sessions driven by scripted keys and pointer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/font_data.h"
#include "editor/fontedit.h"
#include "editor/input.h"
#include "editor/screen.h"
#include "graphics/core/internal.h"
#include "tests/editor_session.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

// Each point is a byte with the column in its low nibble and the row in the high one, and a
// flipped row is 7 minus the old row, kept to four bits. So 21h becomes 51h and 65h becomes 15h,
// while a row of 8 gives -1, which wraps to 15.
TEST(flip_rows, converts_both_rows_and_keeps_columns) {
    struct Case {
        StrokeCode in, out;
    } cases[] = {
        {0x6521, 0x1551},  // column 1, row 2 to column 5, row 6
        {0x0000, 0x7070},  // the file's bottom-left corner is row 7
        {0x8F8F, 0xFFFF},  // x 15, y 8 in both points reads as STROKE_END
        {0x0F0F, 0x7F7F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flip_rows(c.in), c.out) << std::hex << c.in;
}

TEST(flip_rows, applied_twice_is_the_identity_for_every_word) {
    // The counter is wider than 16 bits so that it can pass FFFFh and end the loop.
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
        ASSERT_EQ(flip_rows(flip_rows(static_cast<StrokeCode>(w))), w);
    }
}

// Cells are 17 pixels apart, so the cell is the distance from the area's first line divided by 17,
// and its centre lies 8 pixels past the cell's own line. For x 37 in the grid, (37 - 20) / 17 is
// column 1 and the centre is 20 + 17 + 8 = 45. The table starts at (340, 60) with 8 columns and 16
// rows, so 476 and 332 are its first misses.
TEST(hit_test, cells_own_their_left_and_top_lines) {
    struct Case {
        int x, y;
        const HitArea* area;
        int hit, column, row, centre_x, centre_y;
    } cases[] = {
        {20, 60, &GRID_AREA, 1, 0, 0, 28, 68},    {36, 76, &GRID_AREA, 1, 0, 0, 28, 68},
        {37, 77, &GRID_AREA, 1, 1, 1, 45, 85},    {155, 195, &GRID_AREA, 1, 7, 7, 147, 187},
        {156, 100, &GRID_AREA, 0, 0, 0, 0, 0},  // on the last line: a miss
        {19, 100, &GRID_AREA, 0, 0, 0, 0, 0},     {100, 59, &GRID_AREA, 0, 0, 0, 0, 0},
        {-5, -5, &GRID_AREA, 0, 0, 0, 0, 0},      {340, 331, &TABLE_AREA, 1, 0, 15, 348, 323},
        {475, 60, &TABLE_AREA, 1, 7, 0, 467, 68}, {476, 60, &TABLE_AREA, 0, 0, 0, 0, 0},
        {340, 332, &TABLE_AREA, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No hit can yield -1 here, so a value left at -1 shows that the output was not written.
        int16_t cy = -1, cx = -1, column = -1, row = -1;
        // The outputs come back with the centre's y before its x, but then the column before the
        // row.
        const int hit = hit_test(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), *c.area, cy,
                                 cx, column, row);
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y;
        if (c.hit) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(cx, c.centre_x);
            EXPECT_EQ(cy, c.centre_y);
        } else {
            EXPECT_EQ(cx, -1) << "a miss writes nothing";
        }
    }
}

// The editing actions on a live screen, without the dialogue around them.
class EditingScreen : public testing::Test {
  protected:
    void SetUp() override {
        editor = EditorData{};
        // A slot of zero would be a stroke with both ends on point (0, 0), so an empty font needs
        // the end mark in its slots.
        for (Glyph& g : editor.font.glyph) {
            for (StrokeCode& s : g.slot)
                s = STROKE_END;
        }
        // A failed assertion here also keeps the test body from running, so no test draws without
        // graphics and a mouse.
        ASSERT_EQ(graphics_init(1, 0), 18);
        ASSERT_EQ(mouse_init(), 1);
        GraphState.write_op = 24;
        GraphState.driver.begin_draw();
        draw_editor_screen();
        draw_glyph_table();
        // Set again after the screen is drawn, so a test starts with the same write operation
        // whatever the drawing calls left behind. The actions depend on it: they erase a stroke by
        // drawing it a second time.
        GraphState.write_op = 24;
        GraphState.driver.begin_draw();
    }
    void TearDown() override { graphics_close(); }

    // Colour index of a pixel, read from the planes.
    int pixel(int x, int y) {
        // A plane holds 80 bytes a row and 8 pixels a byte, leftmost pixel in the high bit; plane
        // p supplies bit p of the colour. Pixel (20, 100) is bit 3 of byte 8002, and its colour 10
        // means that planes 1 and 3 have the bit set.
        int c = 0;
        for (int p = 0; p < 4; ++p) {
            const uint8_t b =
                pc_.machine().vga().plane_byte(p, static_cast<uint32_t>(y * 80 + x / 8));
            c |= ((b >> (7 - x % 8)) & 1) << p;
        }
        return c;
    }

    // The press sets the anchor and the release toggles the stroke between the two points: it is
    // added if the glyph lacks it and removed if present, in either direction.
    void drag_stroke(int c0, int r0, int c1, int r1) {
        on_press(static_cast<int16_t>(gx(c0)), static_cast<int16_t>(gy(r0)));
        on_release(static_cast<int16_t>(gx(c1)), static_cast<int16_t>(gy(r1)));
    }

    // As a fixture member the machine exists before SetUp and outlasts TearDown, so graphics_init
    // and graphics_close both run while it is there.
    headless::HeadlessPC pc_;
};

// Under exclusive or a pixel's colour depends on how often it was plotted. Line colour 2 over
// background 8 gives 10, and a second line through the same pixel gives 8 again. The same holds
// for the frame, where 15 over 15 leaves 0.
TEST_F(EditingScreen, draws_frame_background_and_lines_by_exclusive_or) {
    EXPECT_EQ(pixel(0, 5), 15);
    EXPECT_EQ(pixel(639, 470), 15);
    EXPECT_EQ(pixel(0, 0), 0) << "the frame's corners are plotted twice";
    EXPECT_EQ(pixel(5, 5), 8);
    EXPECT_EQ(pixel(20, 100), 2 ^ 8) << "a grid line over the background";
    EXPECT_EQ(pixel(20, 60), 8) << "a crossing is inverted twice";
    EXPECT_EQ(pixel(400, 77), 2 ^ 8);
}

TEST_F(EditingScreen, a_drag_adds_the_stroke_and_a_second_drag_removes_it) {
    drag_stroke(0, 0, 7, 7);
    EXPECT_EQ(editor.work_glyph.slot[0], 0x0077) << "A is the release point, B the anchor";
    EXPECT_EQ(editor.font.glyph[0].slot[0], 0x0077);
    EXPECT_EQ(editor.state.stroke_count, 1);
    EXPECT_EQ(pixel(gx(3) + 3 * 0, gy(3)), 15 ^ 8) << "the stroke shows in the grid";
    EXPECT_EQ(pixel(341 + 3, 61 + 3), 15 ^ 8) << "and at 1 pixel per unit in the table";

    drag_stroke(7, 7, 0, 0);
    // The working glyph keeps a hole so that the other strokes stay in their slots, while the
    // font's copy is closed up and here ends at once.
    EXPECT_EQ(editor.work_glyph.slot[0], STROKE_DELETED);
    EXPECT_EQ(editor.font.glyph[0].slot[0], STROKE_END);
    EXPECT_EQ(editor.state.stroke_count, 0);
    EXPECT_EQ(pixel(gx(3), gy(3)), 8);
    EXPECT_EQ(pixel(341 + 3, 61 + 3), 8);
}

// The working glyph and the font's copy number their strokes differently once one is removed.
// After the removal the third stroke is still in working slot 2 but in font slot 1; the new stroke
// then fills working slot 1 and pushes it back to font slot 2.
TEST_F(EditingScreen, a_removed_slot_is_reused_and_the_font_is_stored_without_gaps) {
    drag_stroke(0, 0, 1, 0);
    drag_stroke(0, 1, 1, 1);
    drag_stroke(0, 2, 1, 2);
    drag_stroke(1, 1, 0, 1);  // removes the second stroke
    EXPECT_EQ(editor.work_glyph.slot[1], STROKE_DELETED);
    EXPECT_EQ(editor.font.glyph[0].slot[0], make_stroke(1, 0, 0, 0));
    EXPECT_EQ(editor.font.glyph[0].slot[1], make_stroke(1, 2, 0, 2));
    EXPECT_EQ(editor.font.glyph[0].slot[2], STROKE_END);
    drag_stroke(0, 3, 1, 3);
    EXPECT_EQ(editor.work_glyph.slot[1], make_stroke(1, 3, 0, 3)) << "the freed slot";
    EXPECT_EQ(editor.font.glyph[0].slot[1], make_stroke(1, 3, 0, 3));
    EXPECT_EQ(editor.font.glyph[0].slot[2], make_stroke(1, 2, 0, 2));
    EXPECT_EQ(editor.font.glyph[0].slot[3], STROKE_END);
}

TEST_F(EditingScreen, a_full_glyph_cannot_change_even_to_remove_a_stroke) {
    // The 24 strokes must all differ, since a repeat would remove the earlier one. They start in
    // rows 0 to 2 and end in rows 4 to 6, so none is another one reversed; i = 7 runs from (7, 0)
    // to (0, 4).
    for (int i = 0; i < GLYPH_SLOTS; ++i)
        drag_stroke(i % 8, i / 8, (i % 8 + 1) % 8, i / 8 + 4);
    ASSERT_EQ(editor.state.stroke_count, 24);
    const Glyph before = editor.font.glyph[0];
    // In a glyph with a free slot this drag would remove the stroke and leave 23.
    drag_stroke(0, 0, 1, 4);  // the first stroke, dragged again
    EXPECT_EQ(editor.state.stroke_count, 24);
    EXPECT_EQ(0, std::memcmp(&before, &editor.font.glyph[0], sizeof before));
}

TEST_F(EditingScreen, releases_on_the_anchor_or_outside_the_grid_change_nothing) {
    on_press(static_cast<int16_t>(gx(2)), static_cast<int16_t>(gy(2)));
    on_release(static_cast<int16_t>(gx(2)), static_cast<int16_t>(gy(2)));
    // The grid ends before x 156 and y 196, so this point is a miss.
    on_release(300, 300);
    EXPECT_EQ(editor.state.stroke_count, 0);
    EXPECT_TRUE(editor.state.anchor_valid) << "the anchor stays for the next release";
    // No new press comes first: the stroke starts from the anchor set at (2, 2), which both
    // earlier releases left valid.
    on_release(static_cast<int16_t>(gx(4)), static_cast<int16_t>(gy(2)));
    EXPECT_EQ(editor.font.glyph[0].slot[0], make_stroke(4, 2, 2, 2));
}

TEST_F(EditingScreen, selecting_a_glyph_shows_it_and_clears_the_anchor) {
    // Written straight into the font, so the stroke can reach the grid and the count only if
    // selecting loads the glyph from there.
    editor.font.glyph[9].slot[0] = make_stroke(0, 0, 7, 0);
    editor.state.anchor_valid = true;
    // The press at (360, 80) falls in column 1, row 1 of the table, which is glyph 8 * 1 + 1 = 9.
    on_press(static_cast<int16_t>(341 + 17 + 2), static_cast<int16_t>(61 + 17 + 2));
    EXPECT_EQ(editor.state.selected_glyph, 9);
    EXPECT_FALSE(editor.state.anchor_valid);
    EXPECT_EQ(editor.state.stroke_count, 1);
    EXPECT_EQ(pixel(gx(3), gy(0)), 15 ^ 8);

    const pc::Frame before = pc_.frame();
    on_press(static_cast<int16_t>(341 + 17 + 2), static_cast<int16_t>(61 + 17 + 2));
    EXPECT_EQ(headless::frame_hash(pc_.frame()), headless::frame_hash(before))
        << "reselecting removes and redraws the same picture";
}

TEST_F(EditingScreen, words_after_a_glyphs_first_end_are_no_strokes) {
    // A loaded file can hold words after a glyph's first STROKE_END (a stored
    // 8F8Fh reads as one); nothing draws them, so editing must not revive them.
    editor.font.glyph[1].slot[0] = STROKE_END;
    // Behind the end mark in slot 0, this word must neither count nor be drawn.
    editor.font.glyph[1].slot[1] = make_stroke(0, 0, 7, 0);
    on_press(static_cast<int16_t>(341 + 17 + 8), static_cast<int16_t>(61 + 8));
    EXPECT_EQ(editor.state.stroke_count, 0);
    drag_stroke(0, 7, 7, 7);
    EXPECT_EQ(editor.font.glyph[1].slot[0], make_stroke(7, 7, 0, 7));
    // The new stroke overwrites the end mark in slot 0. Had the old word stayed in slot 1, it
    // would now follow a stroke directly and become part of the glyph.
    EXPECT_EQ(editor.font.glyph[1].slot[1], STROKE_END);
    // Leaving glyph 1 erases its strokes by drawing them again. A word drawn only once, on showing
    // or on leaving, would remain as a line in row 0.
    on_press(static_cast<int16_t>(341 + 8), static_cast<int16_t>(61 + 8));  // glyph 0
    EXPECT_EQ(pixel(gx(2), gy(0)), 8) << "no line left in the grid";
    EXPECT_EQ(pixel(gx(2), gy(7)), 8);
}

TEST_F(EditingScreen, matches_the_golden_picture) {
    // An 'A' in glyph 65, drawn by dragging as a user would, shown in the grid
    // and in the table; the glyph table's other cells stay empty.
    on_press(static_cast<int16_t>(341 + 17 * 1 + 8), static_cast<int16_t>(61 + 17 * 8 + 8));
    // Left leg, right leg and crossbar.
    drag_stroke(1, 7, 3, 0);
    drag_stroke(3, 0, 5, 7);
    drag_stroke(2, 4, 4, 4);
    const pc::Frame frame = pc_.frame();
    // The hash stands for the whole picture, so a deliberate change to the screen's look needs a
    // new value, taken after looking at the saved picture.
    constexpr uint64_t GOLDEN = 0xc27b154f1725d3b9;
    const uint64_t hash = headless::frame_hash(frame);
    // The streamed message is evaluated only on a mismatch, so only then is the picture saved.
    EXPECT_EQ(hash, GOLDEN) << std::hex << "0x" << hash << ", picture in "
                            << headless::save_test_picture(frame, "editor_screen");
}

TEST(editor_session, new_font_edited_and_saved_then_loaded_edited_and_saved_again) {
    TempFolder dir("fontedit");
    const std::string first = dir.path("first.fnt");
    // Key 110 is 'n' and starts an empty font, 27 is Escape and leaves the editing screen, and 121
    // is 'y' and agrees to save. The last two drags are one stroke in both directions, so they
    // cancel out.
    Session s =
        run_session("key 110\n" + drag(1, 2, 5, 6) + select_glyph(65) + drag(0, 7, 7, 7) +
                    drag(3, 0, 3, 7) + drag(3, 7, 3, 0) + "key 27\nkey 121\n" + type_line(first));
    ASSERT_EQ(s.status, 0) << s.output;
    std::vector<unsigned char> bytes = read_file(first);
    // 128 glyphs of 24 slots at 2 bytes each.
    ASSERT_EQ(bytes.size(), 6144u);
    // The release point comes first in a stroke, and the file counts rows from the bottom: the
    // stroke is 2165h in memory and 5115h in the file.
    EXPECT_EQ(word_at(bytes, 0, 0), flip_rows(make_stroke(5, 6, 1, 2)));
    EXPECT_EQ(word_at(bytes, 0, 1), 0xFFFF);
    EXPECT_EQ(word_at(bytes, 65, 0), flip_rows(make_stroke(7, 7, 0, 7)));
    EXPECT_EQ(word_at(bytes, 65, 1), 0xFFFF) << "the stroke added and removed again is gone";
    EXPECT_NE(s.output.find("Do you want edit an existing FNT? (y) "), std::string::npos);

    const std::string second = dir.path("second.fnt");
    // Enter agrees to save, just as 'y' does.
    s = run_session("key 121\n" + type_line(first) + drag(0, 0, 1, 1) + "key 27\nkey 13\n" +
                    type_line(second));
    ASSERT_EQ(s.status, 0) << s.output;
    std::vector<unsigned char> again = read_file(second);
    ASSERT_EQ(again.size(), 6144u);
    EXPECT_EQ(word_at(again, 0, 0), word_at(bytes, 0, 0));
    // The loaded stroke holds slot 0, so the new one goes to slot 1.
    EXPECT_EQ(word_at(again, 0, 1), flip_rows(make_stroke(1, 1, 0, 0)));
    for (size_t g = 1; g < 128; ++g) {
        for (size_t slot = 0; slot < 24; ++slot) {
            ASSERT_EQ(word_at(again, g, slot), word_at(bytes, g, slot)) << g << "/" << slot;
        }
    }
}

TEST(editor_session, unchanged_font_saves_byte_for_byte) {
    TempFolder dir("fontedit");
    std::vector<unsigned char> bytes(6144, 0xFF);
    for (size_t g = 0; g < 128; ++g) {
        // Glyph g gets g % 24 strokes, from none to 23, so at least one end mark follows. Each
        // nibble is masked to 0..7, so no word can read as an end mark in either row order. Glyph
        // 9, slot 2 gives 7223h, stored as 23h, 72h.
        for (size_t slot = 0; slot < (g % 24); ++slot) {
            const uint16_t w =
                static_cast<uint16_t>(((g + slot) & 7) | (slot & 7) << 4 | ((g >> 2) & 7) << 8 |
                                      ((g + 3 * slot) & 7) << 12);
            bytes[48 * g + 2 * slot] = static_cast<unsigned char>(w);
            bytes[48 * g + 2 * slot + 1] = static_cast<unsigned char>(w >> 8);
        }
    }
    const std::string in = dir.path("in.fnt"), out = dir.path("out.fnt");
    write_file(in, bytes);
    // Enter agrees to load, and key 78, a capital 'N', still leads to the name and the save; the
    // tests that decline send the small 'n', 110.
    const Session s = run_session("key 13\n" + type_line(in) + "key 27\nkey 78\n" + type_line(out));
    ASSERT_EQ(s.status, 0) << s.output;
    EXPECT_EQ(read_file(out), bytes);
}

TEST(editor_session, short_and_long_files_load_their_words_without_read_errors) {
    TempFolder dir("fontedit");
    // The 856 bytes beyond 6144 must be ignored on loading.
    std::vector<unsigned char> longer(7000, 0xFF);
    longer[0] = 0x51;
    longer[1] = 0x15;
    std::vector<unsigned char> shorter(longer.begin(),
                                       longer.begin() + 49);  // glyph 1 cut after 1 byte
    // The lone byte differs from the FFh of an empty slot, so half a word taken into glyph 1 would
    // show up in the saved file.
    shorter[48] = 0x00;
    for (const auto& [name, bytes] :
         {std::pair{"long.fnt", longer}, std::pair{"short.fnt", shorter}}) {
        const std::string in = dir.path(name), out = dir.path(std::string("saved-") + name);
        write_file(in, bytes);
        const Session s =
            run_session("key 121\n" + type_line(in) + "key 27\nkey 121\n" + type_line(out));
        ASSERT_EQ(s.status, 0) << s.output;
        EXPECT_EQ(s.output.find("File read error"), std::string::npos);
        const std::vector<unsigned char> saved = read_file(out);
        ASSERT_EQ(saved.size(), 6144u);
        EXPECT_EQ(word_at(saved, 0, 0), 0x1551);
        EXPECT_EQ(word_at(saved, 1, 0), 0xFFFF);
    }
}

TEST(editor_session, declining_to_save_ends_normally_without_asking_a_name) {
    // The script ends after the answer: asking for a name would meet the end
    // of input and end with status 1.
    const Session s = run_session("key 110\n" + drag(0, 0, 1, 1) + "key 27\nkey 110\n");
    EXPECT_EQ(s.status, 0) << s.output;
}

TEST(editor_session, an_extended_key_answers_yes_and_types_nothing) {
    TempFolder dir("fontedit");
    const std::string in = dir.path("in.fnt");
    write_file(in, std::vector<unsigned char>(6144, 0xFF));
    // Up arrow (0, 48h) at the question: the 48h must not become an 'H' of the name.
    const Session s = run_session("ext 72\n" + type_line(in) + "key 27\nkey 110\n");
    // With a stray 'H' before the name the file would not be found, and the status would be 1.
    EXPECT_EQ(s.status, 0) << s.output;
}

TEST(editor_session, missing_file_to_load_ends_with_status_1) {
    TempFolder dir("fontedit");
    const Session s = run_session("key 121\n" + type_line(dir.path("nothing.fnt")));
    EXPECT_EQ(s.status, 1);
    // The message follows the prompt directly because the typed name is echoed to the console, not
    // to the captured output.
    EXPECT_NE(s.output.find("Enter FNT file name: could not open file\n"), std::string::npos);
}

TEST(editor_session, no_mouse_ends_with_status_1_after_a_key) {
    headless::Options no_mouse;
    no_mouse.mouse = false;
    // The first key declines to load a font; the space is the key waited for before the editor
    // ends.
    const Session s = run_session("key 110\nkey 32\n", {}, no_mouse);
    EXPECT_EQ(s.status, 1);
}

TEST(editor_session, saving_through_a_link_updates_the_file_it_names) {
    TempFolder dir("fontedit");
    const std::string real = dir.path("real.fnt"), link = dir.path("link.fnt");
    // The old content differs from the empty font's FFh, so the final comparison proves that the
    // target was rewritten.
    write_file(real, std::vector<unsigned char>(6144, 0x11));
    fs::create_symlink(real, link);
    const Session s = run_session("key 110\nkey 27\nkey 121\n" + type_line(link));
    ASSERT_EQ(s.status, 0) << s.output;
    // Saving must write through the link; putting a new file in its place would leave the real
    // file with its old bytes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), std::vector<unsigned char>(6144, 0xFF));
}
