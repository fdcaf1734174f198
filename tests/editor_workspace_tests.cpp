// What the editor offers around the grid and the table: glyph operations and
// the undo history on their own, then whole headless sessions for each
// feature (choosing glyphs from the keyboard, undo and redo, saving while
// editing, the preview, the pointer's code, the rubber band, the list of
// keys), each checking the bytes saved and what the screen shows; and the
// golden picture of the editing screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor/font_data.h"
#include "editor/fontedit.h"
#include "editor/glyph_ops.h"
#include "editor/history.h"
#include "editor/layout.h"
#include "tests/editor_session.h"
#include "tests/temp_folder.h"

namespace {

// --- Glyph operations ---

Glyph glyph_of(std::vector<StrokeCode> strokes) {
    // Starting from the cleared glyph matters: the slots after the last stroke given keep their
    // end marks. The caller passes no more strokes than a glyph has slots, since the loop does not
    // check.
    Glyph g = cleared_glyph();
    for (size_t i = 0; i < strokes.size(); ++i)
        g.slot[i] = strokes[i];
    return g;
}

// Mirroring takes a coordinate v to 7 - v on one axis and leaves the other alone: left-right takes
// (3, 4)-(1, 2) to (4, 4)-(6, 2), top-bottom takes it to (3, 3)-(1, 5). The second stroke runs
// from corner to corner, so it covers both ends of the range.
TEST(glyph_ops, mirror_and_shift_move_every_point_and_keep_the_slots_in_order) {
    // Two strokes: (3, 4)-(1, 2) and (0, 7)-(7, 0), A first.
    const Glyph g = glyph_of({make_stroke(3, 4, 1, 2), make_stroke(0, 7, 7, 0)});
    // The operations run while this table is built; the loop below only compares. Each result is
    // an optional because a mirror or a shift can be refused.
    const struct {
        const char* what;
        std::optional<Glyph> got;
        std::vector<StrokeCode> want;
    } cases[] = {
        {"mirror left-right",
         mirrored(g, Mirror::left_right),
         {make_stroke(4, 4, 6, 2), make_stroke(7, 7, 0, 0)}},
        {"mirror top-bottom",
         mirrored(g, Mirror::top_bottom),
         {make_stroke(3, 3, 1, 5), make_stroke(0, 0, 7, 7)}},
        {"shift by nothing", shifted(g, 0, 0), {make_stroke(3, 4, 1, 2), make_stroke(0, 7, 7, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refusal has to stop the test here, because the next line reads the glyph inside the
        // optional.
        ASSERT_TRUE(c.got.has_value());
        EXPECT_TRUE(same_glyph(*c.got, glyph_of(c.want)));
    }
    // Mirrored twice is the glyph again.
    EXPECT_TRUE(same_glyph(*mirrored(*mirrored(g, Mirror::left_right), Mirror::left_right), g));
}

// The stroke (1, 1)-(6, 6) leaves one free unit on each side of the 0 to 7 grid. A step of 1
// therefore fits in each direction, while a step of 2 would put a point at 8 or at -1.
TEST(glyph_ops, a_shift_that_would_take_a_point_off_the_grid_is_refused) {
    const Glyph g = glyph_of({make_stroke(1, 1, 6, 6)});
    const struct {
        int dx, dy;
        bool done;
        // For the refused rows this is a filler that the loop does not read.
        StrokeCode want;
    } cases[] = {
        {1, 0, true, make_stroke(2, 1, 7, 6)},
        {-1, 0, true, make_stroke(0, 1, 5, 6)},
        {0, 1, true, make_stroke(1, 2, 6, 7)},
        {0, -1, true, make_stroke(1, 0, 6, 5)},
        {2, 0, false, 0},
        {0, -2, false, 0},
        {-2, 0, false, 0},
        {0, 2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        const std::optional<Glyph> got = shifted(g, c.dx, c.dy);
        // This covers both outcomes: a shift that should be refused must give nothing, and one
        // that should be done must give a glyph before it is read below.
        ASSERT_EQ(got.has_value(), c.done);
        if (c.done) {
            EXPECT_TRUE(same_glyph(*got, glyph_of({c.want})));
        }
    }
}

// One point off the grid is enough to refuse the whole glyph, even when the operation would not
// touch the bad coordinate. With x at 9, top-bottom changes only y and is still refused, and a
// shift by -1 brings x only to 8, one past the last column.
TEST(glyph_ops, points_off_the_grid_refuse_mirror_and_shift_and_words_after_the_end_go) {
    // A loaded font may hold coordinates up to 15 and words after an end.
    const Glyph off = glyph_of({make_stroke(9, 1, 2, 2)});
    EXPECT_FALSE(mirrored(off, Mirror::left_right).has_value());
    EXPECT_FALSE(mirrored(off, Mirror::top_bottom).has_value()) << "its x is off the grid";
    EXPECT_FALSE(shifted(off, -1, 0).has_value()) << "still off the grid after the shift";

    // Slot 1 keeps the end mark of the cleared glyph, so the stroke put in slot 2 lies behind the
    // end. It is not counted, and neither normalising nor shifting may carry it along.
    Glyph trailing = cleared_glyph();
    trailing.slot[0] = make_stroke(1, 1, 2, 2);
    trailing.slot[2] = make_stroke(5, 5, 6, 6);  // after the end at slot 1
    EXPECT_EQ(strokes_in(trailing), 1);
    EXPECT_TRUE(same_glyph(normalised(trailing), glyph_of({make_stroke(1, 1, 2, 2)})));
    EXPECT_TRUE(same_glyph(*shifted(trailing, 1, 0), glyph_of({make_stroke(2, 1, 3, 2)})));
}

// --- The history ---

GlyphChange change_of(uint8_t code, StrokeCode before, StrokeCode after) {
    // The label "stroke" is the history's word for the change. The two codes must differ for the
    // change to be kept, since a record whose glyphs are equal before and after is dropped.
    return {code, glyph_of({before}), glyph_of({after}), "stroke"};
}

// The walk ends up between two changes on purpose: both are undone, then only the first is redone,
// so the change to glyph 2 is still waiting to be redone when the new change to glyph 7 arrives
// and takes its place. The size is 2 before and after, so the codes that come back, 7 and then 1,
// are what shows which changes were kept.
TEST(history, undoes_and_redoes_in_order_and_a_new_change_drops_the_redo) {
    History h;
    EXPECT_FALSE(h.can_undo());
    // An empty history answers with a null pointer in both directions, so a caller must test the
    // result before reading the change.
    EXPECT_EQ(h.undo(), nullptr);
    EXPECT_EQ(h.redo(), nullptr);
    h.record(change_of(1, 0x0011, 0x0022));
    h.record(change_of(2, 0x0033, 0x0044));
    h.record({3, glyph_of({0x0055}), glyph_of({0x0055}), "nothing"});  // no change: not kept
    EXPECT_EQ(h.size(), 2u);

    // The change is handed back with both its glyphs. Undo uses the one before: 0x0033 is what
    // glyph 2 held before the change to 0x0044.
    const GlyphChange* u = h.undo();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->code, 2);
    EXPECT_EQ(u->before.slot[0], 0x0033);
    EXPECT_EQ(h.undo()->code, 1);
    EXPECT_EQ(h.undo(), nullptr);
    EXPECT_EQ(h.redo()->code, 1);
    EXPECT_TRUE(h.can_redo());

    h.record(change_of(7, 0x0066, 0x0077));  // drops the change to glyph 2
    EXPECT_FALSE(h.can_redo());
    EXPECT_EQ(h.size(), 2u);
    EXPECT_EQ(h.undo()->code, 7);
    EXPECT_EQ(h.undo()->code, 1);
}

// The question is whether the present font equals the saved one, not whether something was edited
// since. Counting the changes in force, the font loaded is saved at 0 and mark_saved moves that to
// 1. Undo and redo can then arrive at the saved state from either side and make the font clean
// again.
TEST(history, knows_whether_the_font_differs_from_the_one_saved) {
    History h;
    EXPECT_FALSE(h.unsaved()) << "as loaded";
    h.record(change_of(1, 0x0011, 0x0022));
    EXPECT_TRUE(h.unsaved());
    h.undo();
    EXPECT_FALSE(h.unsaved()) << "undone back to the font loaded";
    h.redo();
    h.mark_saved();
    EXPECT_FALSE(h.unsaved());
    h.record(change_of(1, 0x0022, 0x0033));
    EXPECT_TRUE(h.unsaved());
    h.undo();
    EXPECT_FALSE(h.unsaved());
    h.undo();
    EXPECT_TRUE(h.unsaved()) << "before the save";
    // After this record one change is in force, the same count as at the save, but it is a
    // different change. The saved state went away with the redo that was dropped, so comparing
    // positions alone would wrongly call the font saved.
    h.record(change_of(5, 0x0011, 0x0099));
    EXPECT_TRUE(h.unsaved()) << "the saved font cannot come back any more";
    h.undo();
    EXPECT_TRUE(h.unsaved());
    // Saving with everything undone makes the present state the new reference, which ends the
    // condition in which no undo or redo could make the font clean.
    h.mark_saved();
    EXPECT_FALSE(h.unsaved());
}

// --- Sessions ---

// Keys as the editor reads them in the script's words.
const std::string CTRL_Z = "key 26 ctrl\n";
// Ctrl with a letter gives the letter's place in the alphabet, so Z is 26, Y is 25 and S is 19.
// Ctrl+Shift+Z has the same code as Ctrl+Z, and only the word shift tells redo from undo.
const std::string CTRL_SHIFT_Z = "key 26 ctrl shift\n";
const std::string CTRL_Y = "key 25 ctrl\n";
const std::string CTRL_S = "key 19 ctrl\n";
// This is Ctrl+C as a key, which copies the glyph. The request to end the program is a different
// script line, "signal 2".
const std::string CTRL_C = "key 3 ctrl\n";
const std::string CTRL_X = "key 24 ctrl\n";
const std::string CTRL_V = "key 22 ctrl\n";
// Keys without a character are written as ext and their extended code. These share numbers with
// characters: ext 65 is F7, while key 65 is the letter A.
const std::string F1 = "ext 59\n";
const std::string F2 = "ext 60\n";
const std::string F5 = "ext 63\n";
const std::string F6 = "ext 64\n";
const std::string DEL = "ext 83\n";
const std::string CTRL_UP = "ext 141 ctrl\n";
const std::string CTRL_DOWN = "ext 145 ctrl\n";
const std::string CTRL_LEFT = "ext 115 ctrl\n";
const std::string CTRL_RIGHT = "ext 116 ctrl\n";
// The letter n, which sessions that name no file in their arguments must type before anything
// else. Sessions with arguments.file start editing without it.
const std::string NEW_FONT = "key 110\n";
// Escape and then n: leave without saving. run_and_save ends its sessions with Escape and y
// instead, followed by a file name.
const std::string END_UNSAVED = "key 27\nkey 110\n";

// While editing, a printable character selects the glyph with its code, so key(66) serves these
// tests as "choose glyph 66".
std::string key(int code) {
    return "key " + std::to_string(code) + "\n";
}
// The button stays down afterwards. A script that uses this has to send its own release, or
// deliberately leave the press open to test what happens in between.
std::string press_at(int x, int y) {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\npress left\n";
}
// The point lies outside both the grid and the table, so the click changes no glyph and no
// selection. It still counts as an action, which is what makes a message on the screen go away.
const std::string BACKGROUND_CLICK = "move 250 330\npress left\nrelease left\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
bool same_picture(const pc::Frame& a, const pc::Frame& b) {
    // The sizes are compared as well because equal pixel lists alone do not prove equal pictures:
    // 2 x 3 and 3 x 2 hold the same number of pixels.
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}
// The same pixels in a rectangle (inclusive).
bool same_area(const pc::Frame& a, const pc::Frame& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (ScreenText::at(a, x, y) != ScreenText::at(b, x, y)) return false;
        }
    }
    return true;
}

// The standard colours of the 16-colour modes' default palette, as RGB.
uint32_t rgb(int colour) {
    // Entry 6 is brown, 0xAA5500, and not the 0xAAAA00 that the pattern of the other dark colours
    // would suggest.
    static const uint32_t EGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return EGA[colour & 15];
}
uint32_t colour_at(const pc::Frame& f, int x, int y) {
    // The top byte is masked off so that the value can be compared directly with rgb(), whose
    // entries have only the lower 24 bits.
    return ScreenText::at(f, x, y) & 0xFFFFFF;
}

// Runs the script (a new font's session that ends by saving to a file) and
// returns the saved bytes, or nothing when no file was written.
struct Saved {
    Session session;
    std::vector<unsigned char> bytes;
};
// The script must leave the editor in plain editing, with no prompt open, because the Escape, the
// y (121) and the name added here are then taken as the end of the session. It must also begin
// with NEW_FONT unless the arguments name a file.
Saved run_and_save(const std::string& script, const EditorArguments& arguments = {}) {
    TempFolder dir("workspace");
    const std::string out = dir.path("out.fnt");
    Saved s{run_session(script + "key 27\nkey 121\n" + type_line(out), arguments), {}};
    // The bytes are read here because the folder is local to this function. When no file was
    // written they stay empty, which strokes_of reports as no strokes; the exit status tells that
    // case from a glyph that is really empty.
    if (std::filesystem::exists(out)) s.bytes = read_file(out);
    return s;
}

// The words of glyph g's slots up to the first end, in memory form (rows
// from the top).
std::vector<StrokeCode> strokes_of(const std::vector<unsigned char>& bytes, size_t g) {
    std::vector<StrokeCode> out;
    // A font file is 128 glyphs of 24 slots with 2 bytes each, 6144 bytes. With any other size the
    // condition fails at once and the result is empty, so nothing is read outside the bytes. The
    // limit of 24 also ends a glyph whose slots are all in use and that has no end mark.
    for (size_t slot = 0; slot < 24 && bytes.size() == 6144; ++slot) {
        const uint16_t w = word_at(bytes, g, slot);
        if (w == 0xFFFF) break;
        // Flipping the rows here lets the result be compared directly with what make_stroke and
        // dragged give.
        out.push_back(flip_rows(w));
    }
    return out;
}

// Each listed glyph holds exactly its strokes in the saved bytes.
using Glyphs = std::vector<std::pair<int, std::vector<StrokeCode>>>;
void expect_glyphs(const Saved& s, const Glyphs& glyphs) {
    // A failed ASSERT leaves only this helper and not the test that called it. A table of cases
    // therefore goes on with its next row.
    ASSERT_EQ(s.session.status, 0) << s.session.output;
    for (const auto& [g, strokes] : glyphs)
        EXPECT_EQ(strokes_of(s.bytes, static_cast<size_t>(g)), strokes) << "glyph " << g;
}

// The stroke that drag(c0, r0, c1, r1) adds: A is where the button went up.
StrokeCode dragged(int c0, int r0, int c1, int r1) {
    // The end where the button went down comes second: drag(1, 2, 3, 4) gives make_stroke(3, 4, 1,
    // 2). The order matters in comparisons, because the saved words keep it.
    return make_stroke(c1, r1, c0, r0);
}

// The selection is observed through its effect: after the keys a stroke is dragged, and the glyph
// that holds it in the saved file is the one that was selected. The table has 8 codes in a row, so
// Down adds 8 and Up takes 8 away: Down, Right, Up goes 0, 8, 9, 1. The arrows stop at the ends of
// the 128 codes, while Tab and Shift+Tab wrap round.
TEST(choosing_glyphs, arrows_tab_and_typed_characters_select_as_a_click_does) {
    const struct {
        const char* what;
        std::string keys;
        int glyph;  // where the drag that follows goes
    } cases[] = {
        {"nothing: glyph 0", "", 0},
        {"Right", "ext 77\n", 1},
        {"Down", "ext 80\n", 8},
        {"Left at the first code", "ext 75\n", 0},
        {"Up in the first row", "ext 72\n", 0},
        {"Down, Right, Up", "ext 80\next 77\next 72\n", 1},
        {"End", "ext 79\n", 127},
        {"End, then Down past the end", "ext 79\next 80\n", 127},
        {"End, then Right past the end", "ext 79\next 77\n", 127},
        {"End, then Home", "ext 79\next 71\n", 0},
        {"Tab", "key 9\n", 1},
        {"Shift+Tab wraps to the last code", "ext 15\n", 127},
        {"Tab wraps to the first", "ext 79\nkey 9\n", 0},
        {"a letter", "key 65\n", 65},
        {"the space", "key 32\n", 32},
        {"a tilde", "key 126\n", 126},
        {"the letter H", "key 72\n", 72},
        {"an extended key whose code is an A (F7)", "ext 65\n", 0},
        {"a click in the table, then Right", select_glyph(20) + "ext 77\n", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Saved s = run_and_save(NEW_FONT + c.keys + drag(0, 0, 1, 1));
        ASSERT_EQ(s.session.status, 0) << s.session.output;
        // Going through the whole font, and not only the expected glyph, also catches a key that
        // drew or changed something elsewhere.
        for (size_t g = 0; g < 128; ++g) {
            const std::vector<StrokeCode> want = static_cast<int>(g) == c.glyph
                                                     ? std::vector<StrokeCode>{dragged(0, 0, 1, 1)}
                                                     : std::vector<StrokeCode>{};
            ASSERT_EQ(strokes_of(s.bytes, g), want) << "glyph " << g;
        }
    }
}

TEST(choosing_glyphs, a_selection_by_key_clears_the_anchor_as_a_click_does) {
    // Pressed on the grid, then a key chooses glyph 1: the release is dropped.
    const Saved s =
        run_and_save(NEW_FONT + press_at(gx(0), gy(0)) + "ext 77\n" + "move " +
                     std::to_string(gx(3)) + " " + std::to_string(gy(3)) + "\nrelease left\n");
    // The status is checked first because the two glyphs are expected to be empty, which is also
    // how a file that was never written would look.
    ASSERT_EQ(s.session.status, 0);
    EXPECT_TRUE(strokes_of(s.bytes, 0).empty());
    EXPECT_TRUE(strokes_of(s.bytes, 1).empty());
}

// Glyph 0 gets S0, glyph 66 gets S1 and then S2.
const StrokeCode S0 = dragged(0, 0, 1, 0), S1 = dragged(0, 1, 1, 1), S2 = dragged(0, 2, 1, 2);
// This leaves glyph 66 selected and three changes in the history, oldest first: S0 in glyph 0,
// then S1 and S2 in glyph 66. Strings at this level are built in the order they are written, so
// NEW_FONT has to stand above this one.
const std::string THREE_EDITS =
    NEW_FONT + drag(0, 0, 1, 0) + key(66) + drag(0, 1, 1, 1) + drag(0, 2, 1, 2);

// An undo or redo also selects the glyph it touches. That decides where the later drags go: after
// three undos glyph 0 is selected, but after two it is still 66, so in the row about dropping the
// redo the new stroke lands in glyph 66 and Ctrl+Y then finds nothing to do.
TEST(undo, takes_back_every_change_across_glyphs_and_redo_makes_it_again) {
    const std::string z3 = CTRL_Z + CTRL_Z + CTRL_Z;
    const struct {
        const char* what;
        std::string after;
        // The order of the strokes is compared too. A removed stroke must come back in its old
        // place, so undoing the removal of S1 has to give S1, S2 and not S2, S1.
        std::vector<StrokeCode> glyph0, glyph66;
    } cases[] = {
        {"no undo", "", {S0}, {S1, S2}},
        {"one undo", CTRL_Z, {S0}, {S1}},
        {"three undos", z3, {}, {}},
        {"four undos: nothing more to take back", z3 + CTRL_Z, {}, {}},
        {"three undos, one redo", z3 + CTRL_Y, {S0}, {}},
        {"three undos, three redos by Ctrl+Shift+Z",
         z3 + CTRL_SHIFT_Z + CTRL_SHIFT_Z + CTRL_SHIFT_Z,
         {S0},
         {S1, S2}},
        {"a redo too many", CTRL_Z + CTRL_Y + CTRL_Y, {S0}, {S1, S2}},
        {"undo to glyph 0 selects it: the next drag goes there",
         z3 + drag(4, 4, 5, 5),
         {dragged(4, 4, 5, 5)},
         {}},
        {"a new change drops the redo",
         CTRL_Z + CTRL_Z + drag(0, 3, 1, 3) + CTRL_Y,
         {S0},
         {dragged(0, 3, 1, 3)}},
        {"undoing a removal brings the stroke back",
         drag(1, 1, 0, 1) + CTRL_Z,  // drags S1 back the other way: removed, then back
         {S0},
         {S1, S2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_glyphs(run_and_save(THREE_EDITS + c.after), {{0, c.glyph0}, {66, c.glyph66}});
    }
}

// Messages name the glyph by its code in hexadecimal, so glyph 66 appears as 42h. The second
// Ctrl+Y comes when the only undone change is already back, which gives the answer for an empty
// redo.
TEST(undo, says_what_it_took_back_and_when_there_is_nothing) {
    const ScreenText text;
    const Session s =
        run_session(THREE_EDITS + CTRL_Z + "snapshot\n" + CTRL_Y + "snapshot\n" + CTRL_Y +
                    "snapshot\n" + BACKGROUND_CLICK + "snapshot\n" + END_UNSAVED);
    // The count is asserted before the pictures are indexed; a script that ended early would
    // otherwise make the lines below read past the end of the list.
    ASSERT_EQ(s.pictures.size(), 4u);
    EXPECT_TRUE(text.drawn(s.pictures[0], 20, 212, "Undone: stroke (42h)"));
    EXPECT_TRUE(text.drawn(s.pictures[1], 20, 212, "Redone: stroke (42h)"));
    EXPECT_TRUE(text.drawn(s.pictures[2], 20, 212, "Nothing to redo"));
    EXPECT_TRUE(ScreenText::blank(s.pictures[3], 20, 212, 330, 227)) << "gone at the next action";
}

// Rows count from the top, so shifting up lowers y: (3, 4)-(1, 2) becomes (3, 3)-(1, 1). The
// combined row works in steps: left-right gives (4, 4)-(6, 2), and top-bottom then turns that into
// (4, 3)-(6, 5).
TEST(glyph_operations, each_changes_the_selected_glyph_and_each_is_undone) {
    // (3, 4)-(1, 2) in glyph 65.
    const std::string base = NEW_FONT + key(65) + drag(1, 2, 3, 4);
    const StrokeCode s = dragged(1, 2, 3, 4);
    const struct {
        const char* what;
        std::string keys;
        // A refused operation does not count. After one shift left the stroke reaches column 0,
        // the second shift is refused, and a single undo must bring the stroke back.
        int changes;      // undos that bring the stroke back
        StrokeCode want;  // glyph 65's only stroke; 0: none
    } cases[] = {
        {"mirror left-right (F5)", F5, 1, make_stroke(4, 4, 6, 2)},
        {"mirror top-bottom (F6)", F6, 1, make_stroke(3, 3, 1, 5)},
        {"shift right", CTRL_RIGHT, 1, make_stroke(4, 4, 2, 2)},
        {"shift left", CTRL_LEFT, 1, make_stroke(2, 4, 0, 2)},
        {"shift up", CTRL_UP, 1, make_stroke(3, 3, 1, 1)},
        {"shift down", CTRL_DOWN, 1, make_stroke(3, 5, 1, 3)},
        {"clear (Delete)", DEL, 1, 0},
        {"mirrored both ways", F5 + F6, 2, make_stroke(4, 3, 6, 5)},
        {"shift left twice: the second is refused at the grid's edge", CTRL_LEFT + CTRL_LEFT, 1,
         make_stroke(2, 4, 0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row takes three sessions from the same start: the operation alone, the operation
        // with its undos, and one undo more. The last one fixes the number of changes from above:
        // if the undos had not used up exactly the operation's own changes, the extra one would
        // not reach the drag.
        const Saved done = run_and_save(base + c.keys);
        ASSERT_EQ(done.session.status, 0) << done.session.output;
        EXPECT_EQ(strokes_of(done.bytes, 65),
                  c.want ? std::vector<StrokeCode>{c.want} : std::vector<StrokeCode>{});
        std::string undos;
        for (int i = 0; i < c.changes; ++i)
            undos += CTRL_Z;
        const Saved undone = run_and_save(base + c.keys + undos);
        EXPECT_EQ(strokes_of(undone.bytes, 65), std::vector<StrokeCode>{s});
        const Saved too_far = run_and_save(base + c.keys + undos + CTRL_Z);
        EXPECT_TRUE(strokes_of(too_far.bytes, 65).empty()) << "one undo more takes the drag";
    }
}

TEST(glyph_operations, a_refused_shift_says_so_and_changes_nothing) {
    const ScreenText text;
    const std::string edge = NEW_FONT + drag(0, 3, 7, 3);  // across the whole grid
    // The stroke touches column 0 and column 7, so one picture serves to test the refusal at both
    // sides.
    for (const std::string& refused : {CTRL_LEFT, CTRL_RIGHT}) {
        const Session s = run_session(edge + "snapshot\n" + refused + "snapshot\n" +
                                      BACKGROUND_CLICK + "snapshot\n" + END_UNSAVED);
        ASSERT_EQ(s.pictures.size(), 3u);
        EXPECT_TRUE(text.drawn(s.pictures[1], 20, 212, "A stroke would leave the grid"))
            << headless::save_test_picture(s.pictures[1], "refused_shift");
        // The click takes the message away first. Without it the two pictures would differ by the
        // message itself, and the comparison could say nothing about the glyph, the table and the
        // preview.
        EXPECT_TRUE(same_picture(s.pictures[2], s.pictures[0])) << "nothing else changed";
    }
    // The refusal is no change: the undo that follows takes back the drag.
    const Saved after = run_and_save(edge + CTRL_LEFT + CTRL_Z);
    EXPECT_TRUE(strokes_of(after.bytes, 0).empty());
}

// The copy is a value of its own: clearing glyph 65 after Ctrl+C leaves what a later paste gives
// unchanged. A paste replaces the whole glyph instead of adding to it, which is why the stroke
// from corner to corner in glyph 66 is gone afterwards.
TEST(glyph_operations, copy_cut_and_paste_carry_a_glyph_to_another_code) {
    const StrokeCode a = dragged(1, 1, 5, 5), b = dragged(2, 6, 6, 6);
    // Glyph 65 stays selected at the end, so a Ctrl+C or Ctrl+X at the start of a row's keys takes
    // these two strokes.
    const std::string two = NEW_FONT + key(65) + drag(1, 1, 5, 5) + drag(2, 6, 6, 6);
    const struct {
        const char* what;
        std::string keys;
        std::vector<StrokeCode> g65, g66, g67;
    } cases[] = {
        {"copy, paste onto B", CTRL_C + key(66) + CTRL_V, {a, b}, {a, b}, {}},
        {"a paste replaces what the glyph had",
         key(66) + drag(0, 0, 7, 7) + key(65) + CTRL_C + key(66) + CTRL_V,
         {a, b},
         {a, b},
         {}},
        {"the paste is undone", CTRL_C + key(66) + CTRL_V + CTRL_Z, {a, b}, {}, {}},
        {"cut, paste onto C", CTRL_X + key(67) + CTRL_V, {}, {}, {a, b}},
        {"cut undone", CTRL_X + CTRL_Z, {a, b}, {}, {}},
        {"a copy stays what it was when the glyph changes",
         CTRL_C + DEL + key(66) + CTRL_V,
         {},
         {a, b},
         {}},
        {"nothing copied: the paste does nothing", key(66) + CTRL_V, {a, b}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The three glyphs are checked in each row, so that the source, the target and a bystander
        // are seen together.
        expect_glyphs(run_and_save(two + c.keys), {{65, c.g65}, {66, c.g66}, {67, c.g67}});
    }
    const ScreenText text;
    // The first paste comes before anything is copied in this session, although the table above
    // ran sessions that did copy. What was copied must not last from one session to the next.
    const Session told = run_session(NEW_FONT + CTRL_V + "snapshot\n" + key(65) + CTRL_C +
                                     "snapshot\n" + key(66) + CTRL_V + "snapshot\n" + END_UNSAVED);
    ASSERT_EQ(told.pictures.size(), 3u);
    EXPECT_TRUE(text.drawn(told.pictures[0], 20, 212, "Nothing copied yet (Ctrl+C copies)"));
    EXPECT_TRUE(text.drawn(told.pictures[1], 20, 212, "Copied 41h"));
    EXPECT_TRUE(text.drawn(told.pictures[2], 20, 212, "Pasted 41h onto 42h"));
}

// --- Saving while editing ---

TEST(save_while_editing, ctrl_s_saves_to_the_file_named_and_the_unsaved_mark_goes) {
    TempFolder dir("workspace");
    const ScreenText text;
    const std::string file = dir.path("f.fnt");
    EditorArguments arguments;
    arguments.file = file;
    // No NEW_FONT here, because the arguments name the file. The drag after Ctrl+S is given up at
    // the end, so the file can only hold the second stroke if the save came too late or happened
    // again.
    const Session s = run_session(drag(1, 2, 5, 6) + "snapshot\n" + CTRL_S + "snapshot\n" +
                                      drag(0, 0, 1, 1) + "snapshot\n" + END_UNSAVED,
                                  arguments);
    ASSERT_EQ(s.status, 0) << s.output;
    EXPECT_EQ(strokes_of(read_file(file), 0), std::vector<StrokeCode>{dragged(1, 2, 5, 6)})
        << "saved at Ctrl+S, not the stroke after it";
    ASSERT_EQ(s.pictures.size(), 3u);
    EXPECT_TRUE(text.drawn(s.pictures[0], 20, 6, "File: " + file + " *"));
    EXPECT_TRUE(text.drawn(s.pictures[1], 20, 6, "File: " + file));
    // The mark would stand right after the name, so the blank area starts there: "File: " has 6
    // characters of 8 pixels each, and a name of 20 characters would end at 20 + 8 * 26 = 228.
    EXPECT_TRUE(
        ScreenText::blank(s.pictures[1], 20 + 8 * (6 + static_cast<int>(file.size())), 6, 638, 21))
        << "no mark";
    // The message keeps the end of a name too long for its line.
    const std::string told = "Saved: " + file;
    // The line holds 40 characters. A longer message shows "<" and its last 39, so one of 50
    // characters loses its first 11.
    EXPECT_TRUE(text.drawn(s.pictures[1], 20, 212,
                           told.size() <= 40 ? told : "<" + told.substr(told.size() - 39)));
    EXPECT_TRUE(text.drawn(s.pictures[2], 20, 6, "File: " + file + " *"));
}

TEST(save_while_editing, the_title_carries_the_name_and_the_mark) {
    TempFolder dir("workspace");
    const std::string file = dir.path("t.fnt");
    EditorArguments arguments;
    arguments.file = file;
    // The machine is set up by hand here because the test needs its host afterwards, to ask for
    // the titles the window was given. The script has to be queued before fontedit_main is called,
    // since that call returns only when the session is over.
    headless::HeadlessPC pc;
    ASSERT_TRUE(pc.queue_script(drag(1, 2, 5, 6) + CTRL_S + CTRL_Z + CTRL_Y + END_UNSAVED));
    // Captured only to keep the editor's words out of the test's own output. A capture must be
    // ended before the next one starts, because Google Test allows one at a time.
    testing::internal::CaptureStdout();
    EXPECT_EQ(fontedit_main(arguments), 0);
    testing::internal::GetCapturedStdout();
    const std::string clean = file + " - fontedit", marked = file + " * - fontedit";
    // The five titles belong to the start, the drag, Ctrl+S, the undo and the redo, in that order.
    // Leaving without saving adds no sixth.
    EXPECT_EQ(pc.host().titles(), (std::vector<std::string>{clean, marked, clean, marked, clean}))
        << "undoing past the save marks it; redoing to it clears the mark";

    headless::HeadlessPC fresh;
    ASSERT_TRUE(fresh.queue_script(NEW_FONT + drag(1, 2, 5, 6) + END_UNSAVED));
    testing::internal::CaptureStdout();
    EXPECT_EQ(fontedit_main(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fresh.host().titles(),
              (std::vector<std::string>{"new font - fontedit", "new font * - fontedit"}));
}

TEST(save_while_editing, without_a_name_ctrl_s_asks_and_escape_then_offers_the_last_name) {
    TempFolder dir("workspace");
    const ScreenText text;
    const std::string file = dir.path("asked.fnt");
    // The name is typed once, at the first Ctrl+S. At the end the session answers y to saving and
    // then presses Enter alone (key 13), so the second stroke reaches the file only if the offered
    // name is taken as it stands.
    const Session s =
        run_session(NEW_FONT + drag(1, 2, 5, 6) + CTRL_S + "snapshot\n" + type_line(file) +
                    "snapshot\n" + drag(0, 0, 1, 1) + "key 27\nkey 121\nsnapshot\nkey 13\n");
    ASSERT_EQ(s.status, 0) << s.output;
    ASSERT_EQ(s.pictures.size(), 3u);
    EXPECT_TRUE(
        text.drawn(s.pictures[0], 80, 432, "Enter the name of the file store the FONT in: "));
    // This check counts in character cells, the one above in pixels. The prompt starts at pixel
    // (80, 432), which is column 10 and row 27, and is 46 characters long, so the field begins at
    // column 56. A lone "_" there is the cursor of an empty field.
    EXPECT_TRUE(text.typed(s.pictures[0], 56, 27, "_"));
    EXPECT_TRUE(ScreenText::blank(s.pictures[1], 80, 432, 630, 447)) << "the prompt went";
    // The field shows the end of a name longer than its 22 places.
    const std::string shown = file.size() > 22 ? "<" + file.substr(file.size() - 21) : file;
    // A name of 30 characters appears as "<" and its last 21, which fills the 22 places; the
    // cursor follows behind them.
    EXPECT_TRUE(text.typed(s.pictures[2], 56, 27, shown + "_"))
        << "the end's prompt offers the name saved to; "
        << headless::save_test_picture(s.pictures[2], "offered_last_name");
    EXPECT_EQ(strokes_of(read_file(file), 0),
              (std::vector<StrokeCode>{dragged(1, 2, 5, 6), dragged(0, 0, 1, 1)}));
}

TEST(save_while_editing, escape_or_enter_alone_at_the_prompt_gives_up_and_editing_goes_on) {
    TempFolder dir("workspace");
    const ScreenText text;
    // Three ways to give up: Escape at once, Enter with nothing typed, and Escape with a name half
    // typed, which must not be used as a file name.
    for (const std::string& give_up :
         {std::string("key 27\n"), std::string("key 13\n"), std::string("text half\nkey 27\n")}) {
        SCOPED_TRACE(give_up);
        const Session s =
            run_session(NEW_FONT + drag(1, 2, 5, 6) + "snapshot\n" + CTRL_S + give_up +
                        "snapshot\n" + BACKGROUND_CLICK + "snapshot\n" + END_UNSAVED);
        EXPECT_EQ(s.status, 0);
        ASSERT_EQ(s.pictures.size(), 3u);
        EXPECT_TRUE(text.drawn(s.pictures[1], 20, 212, "Not saved"));
        // The drawn stroke and its unsaved mark are in both pictures, so this also shows that
        // giving up kept the edit and did not count as a save.
        EXPECT_TRUE(same_picture(s.pictures[2], s.pictures[0]))
            << "the prompt and the message leave nothing behind";
    }
    EXPECT_TRUE(dir.names().empty());
}

// The first name lies in a folder that does not exist, so opening the file fails. The failure
// waits for a key and leads back to the prompt, where Enter alone returns to editing. A second
// Ctrl+S with a good name then has to save the same stroke, which shows that the failure cost
// nothing.
TEST(save_while_editing, a_failed_ctrl_s_is_told_asks_again_and_enter_alone_goes_on_editing) {
    TempFolder dir("workspace");
    const ScreenText text;
    const std::string missing = dir.path("no/such.fnt"), good = dir.path("good.fnt");
    const Session s = run_session(NEW_FONT + drag(1, 2, 5, 6) + CTRL_S + type_line(missing) +
                                  "snapshot\nkey 32\nsnapshot\nkey 13\nsnapshot\n" + CTRL_S +
                                  type_line(good) + "snapshot\n" + END_UNSAVED);
    ASSERT_EQ(s.status, 0) << s.output;
    EXPECT_TRUE(contains(
        s.output, "fontedit: could not save to " + missing + ": No such file or directory\n"))
        << s.output;
    ASSERT_EQ(s.pictures.size(), 4u);
    EXPECT_TRUE(text.drawn(s.pictures[0], 80, 464, "Could not open file, Press a Key"));
    // The space that answered the message is used up by it. Had it gone into the field, the cursor
    // would stand one column further on.
    EXPECT_TRUE(text.typed(s.pictures[1], 56, 27, "_")) << "the retry offers nothing";
    EXPECT_TRUE(text.drawn(s.pictures[2], 20, 212, "Not saved"));
    // The area reaches from the prompt at 432 down over the failure message at 464, so both must
    // have been wiped.
    EXPECT_TRUE(ScreenText::blank(s.pictures[2], 80, 432, 630, 478));
    EXPECT_TRUE(text.drawn(s.pictures[2], 20, 6, "File: (a new font, not saved yet) *"));
    EXPECT_TRUE(text.drawn(s.pictures[3], 20, 6, "File: " + good));
    EXPECT_EQ(strokes_of(read_file(good), 0), std::vector<StrokeCode>{dragged(1, 2, 5, 6)});
}

TEST(save_while_editing, a_close_or_ctrl_c_at_its_prompt_asks_to_finish_as_while_editing) {
    TempFolder dir("workspace");
    const std::string saved = dir.path("saved.fnt");
    for (const char* request : {"close\n", "signal 2\n"}) {
        SCOPED_TRACE(request);
        // Both rounds save to the same name. Without this, the second round could pass by reading
        // the file that the first one left.
        std::filesystem::remove(saved);
        // A name is half typed when the request arrives. The request must drop it and ask whether
        // to save, so that the y (121) is taken as the answer and the full name as a fresh entry.
        const Session s = run_session(NEW_FONT + drag(1, 2, 5, 6) + CTRL_S + "text part" + "\n" +
                                      request + "key 121\n" + type_line(saved));
        EXPECT_EQ(s.status, 0) << s.output;
        EXPECT_EQ(strokes_of(read_file(saved), 0), std::vector<StrokeCode>{dragged(1, 2, 5, 6)});
    }
    // Input that ends is different from a request to close: nobody is left to answer a question,
    // so the run stops with status 1 and says that the font was not saved.
    const Session ended = run_session(NEW_FONT + drag(1, 2, 5, 6) + CTRL_S + "end\n");
    EXPECT_EQ(ended.status, 1) << "the end of input at the prompt ends the run";
    EXPECT_TRUE(contains(ended.output, "the font was not saved: input ended"));
}

// --- What the screen shows ---

TEST(status_lines, tell_the_file_the_glyph_its_strokes_and_the_code_under_the_pointer) {
    const ScreenText text;
    // The table's first cell starts at (341, 61) and cells are 17 pixels apart. Glyph 66 is 8 * 8
    // + 2, so column 2 in row 8, and 5 pixels into that cell gives (380, 202).
    const std::string over_b =
        "move " + std::to_string(341 + 17 * 2 + 5) + " " + std::to_string(61 + 17 * 8 + 5) + "\n";
    const std::string over_grid = "move 50 100\n";
    const Session s = run_session(NEW_FONT + "snapshot\n" + key(65) + drag(1, 7, 3, 0) +
                                  drag(3, 0, 5, 7) + drag(2, 4, 4, 4) + over_b + "snapshot\n" +
                                  over_grid + "snapshot\n" + END_UNSAVED);
    ASSERT_EQ(s.pictures.size(), 3u);
    EXPECT_TRUE(text.drawn(s.pictures[0], 20, 6, "File: (a new font, not saved yet)"));
    // The text is checked in two parts that leave out one cell: these 15 characters end with the
    // opening quote, and the closing quote stands at character 16. Between them is the character
    // of code 0 itself, which the test leaves open.
    EXPECT_TRUE(text.drawn(s.pictures[0], 20, 24, "Glyph 00h   0 '"));
    EXPECT_TRUE(text.drawn(s.pictures[0], 20 + 8 * 16, 24, "'   0/24 strokes"));
    EXPECT_TRUE(ScreenText::blank(s.pictures[0], 340, 24, 638, 39)) << "the pointer is elsewhere";

    EXPECT_TRUE(text.drawn(s.pictures[1], 20, 6, "File: (a new font, not saved yet) *"));
    EXPECT_TRUE(text.drawn(s.pictures[1], 20, 24, "Glyph 41h  65 'A'   3/24 strokes"))
        << headless::save_test_picture(s.pictures[1], "status_lines");
    EXPECT_TRUE(text.drawn(s.pictures[1], 340, 24, "Pointer 42h  66 'B'"));
    EXPECT_TRUE(ScreenText::blank(s.pictures[2], 340, 24, 638, 39));
}

TEST(table, the_selected_cell_is_framed_on_its_lines_and_its_picture_kept) {
    const Session s = run_session(NEW_FONT + key(65) + drag(0, 0, 7, 7) + "snapshot\n" + key(66) +
                                  "snapshot\n" + END_UNSAVED);
    ASSERT_EQ(s.pictures.size(), 2u);
    const pc::Frame& on_a = s.pictures[0];
    const pc::Frame& on_b = s.pictures[1];
    // Glyph 65 is column 1, row 8: lines at x 357 and 374, y 196 and 213;
    // glyph 66's cell is the next one to the right, sharing the line at 374.
    const uint32_t yellow = rgb(14), green = rgb(10);
    // One point on each side of glyph 65's frame: top, bottom, left and right. When the selection
    // moves to glyph 66 the first three must go back to green, while the right side turns into the
    // left side of the new frame and stays yellow.
    const struct {
        int x, y;
        bool on_b;  // on glyph 66's frame too
    } points[] = {{360, 196, false}, {370, 213, false}, {357, 200, false}, {374, 210, true}};
    for (const auto& p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(colour_at(on_a, p.x, p.y), yellow);
        EXPECT_EQ(colour_at(on_b, p.x, p.y), p.on_b ? yellow : green);
    }
    EXPECT_EQ(colour_at(on_a, 357, 196), rgb(8)) << "a corner: the table's lines cross there";
    // Glyph 65's thumbnail, 1 pixel per unit from (358, 197): its diagonal,
    // right up to the frame, in both pictures.
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(colour_at(on_a, 358 + i, 197 + i), rgb(7)) << i;
        EXPECT_EQ(colour_at(on_b, 358 + i, 197 + i), rgb(7)) << i;
    }
}

TEST(grid, snap_points_mark_every_grid_point_beside_the_strokes) {
    const Session s = run_session(NEW_FONT + drag(0, 3, 7, 3) + "snapshot\n" + END_UNSAVED);
    ASSERT_EQ(s.pictures.size(), 1u);
    const pc::Frame& f = s.pictures[0];
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // With d at -1 and 1, the two checks below reach the four pixels that touch the grid
            // point diagonally. A horizontal stroke one pixel high passes between them, so the
            // marks along row 3 must survive it.
            for (const int d : {-1, 1}) {
                EXPECT_EQ(colour_at(f, gx(c) + d, gy(r) + d), rgb(11)) << c << "," << r;
                EXPECT_EQ(colour_at(f, gx(c) + d, gy(r) - d), rgb(11)) << c << "," << r;
            }
            // The stroke along row 3 runs over the centres and between the marks.
            EXPECT_EQ(colour_at(f, gx(c), gy(r)), r == 3 ? rgb(7) : rgb(8)) << c << "," << r;
        }
    }
}

TEST(rubber_band, follows_the_pointer_to_the_nearest_grid_point_and_leaves_no_trace) {
    // Pointer positions inside a cell, off its centre: the band snaps to the centre.
    auto near = [](int c, int r) {
        // The offset of 6 to the right and 7 up is large enough to tell the pointer from the grid
        // point, yet still nearest to the same point.
        return "move " + std::to_string(gx(c) + 6) + " " + std::to_string(gy(r) - 7) + "\n";
    };
    const std::string off_grid = "move 250 150\n";
    // The five pictures are: before the press, the band to (4, 1), the pointer off the grid, the
    // band to (6, 6), and after the release. The release comes with the pointer beside (6, 6), so
    // the stroke added must end on that point and not at the pointer.
    const Session s =
        run_session(NEW_FONT + drag(0, 5, 7, 5) + "snapshot\n" + press_at(gx(1), gy(1)) +
                    near(4, 1) + "snapshot\n" + off_grid + "snapshot\n" + near(6, 6) +
                    "snapshot\n" + "release left\nsnapshot\n" + END_UNSAVED);
    // The same two strokes drawn without the detours of the band, as the reference for the last
    // picture. A pixel left behind by an earlier band would show as a difference.
    const Session plain =
        run_session(NEW_FONT + drag(0, 5, 7, 5) + drag(1, 1, 6, 6) + "snapshot\n" + END_UNSAVED);
    ASSERT_EQ(s.pictures.size(), 5u);
    const uint32_t yellow = rgb(14);
    // Along row 1 from the anchor to point (4, 1), where no grid line crosses.
    const pc::Frame& along = s.pictures[1];
    for (int x = gx(1); x <= gx(4); ++x) {
        // Columns with a vertical grid line are left out, because the band does not come out
        // yellow where it crosses one.
        if ((x - GRID_LEFT) % CELL_PITCH == 0) continue;
        EXPECT_EQ(colour_at(along, x, gy(1)), yellow) << "x " << x;
    }
    EXPECT_NE(colour_at(along, gx(4) + 1, gy(1)), yellow) << "it ends at the grid point";
    EXPECT_NE(colour_at(along, gx(4) + 6, gy(1) - 7), yellow) << "not at the pointer";
    EXPECT_TRUE(same_picture(s.pictures[2], s.pictures[0])) << "off the grid, no band";
    const pc::Frame& to_6_6 = s.pictures[3];
    EXPECT_EQ(colour_at(to_6_6, gx(1), gy(1)), yellow);
    EXPECT_EQ(colour_at(to_6_6, gx(6), gy(6)), yellow);
    EXPECT_EQ(colour_at(to_6_6, gx(3), gy(3)), yellow) << "the diagonal's middle";
    EXPECT_NE(colour_at(to_6_6, gx(3), gy(1)), yellow) << "the first band is gone";
    // Over the stroke along row 5 the band crosses it by exclusive-or: once
    // the band has gone the picture is the plain drag's.
    ASSERT_EQ(plain.pictures.size(), 1u);
    EXPECT_TRUE(same_picture(s.pictures[4], plain.pictures[0]))
        << headless::save_test_picture(s.pictures[4], "band_after") << " "
        << headless::save_test_picture(plain.pictures[0], "band_plain");
}

TEST(rubber_band, shows_no_line_from_an_anchor_that_a_table_click_cleared) {
    // The press in the table is at (434, 69), inside the cell of glyph 5, which is already
    // selected. It therefore changes no glyph on the grid, and the pointer then enters the grid
    // with the button still down. A band there could come only from an anchor that was not
    // cleared.
    const Session s =
        run_session(NEW_FONT + "snapshot\n" + select_glyph(5) + "snapshot\n" +
                    press_at(341 + 17 * 5 + 8, 61 + 8) + "move " + std::to_string(gx(4)) + " " +
                    std::to_string(gy(4)) + "\nsnapshot\nrelease left\n" + END_UNSAVED);
    ASSERT_EQ(s.pictures.size(), 3u);
    EXPECT_TRUE(same_area(s.pictures[2], s.pictures[1], 20, 60, 156, 196)) << "the grid as it was";
    EXPECT_TRUE(same_area(s.pictures[2], s.pictures[0], 20, 60, 156, 196));
}

TEST(keys_list, f1_hides_it_and_shows_it_again) {
    const ScreenText text;
    const Session s =
        run_session(NEW_FONT + "snapshot\n" + F1 + "snapshot\n" + F1 + "snapshot\n" + END_UNSAVED);
    ASSERT_EQ(s.pictures.size(), 3u);
    EXPECT_TRUE(text.drawn(s.pictures[0], 484, 60, "F1     hide keys"));
    // The lines are 16 pixels apart from y 60, so this is the eighth one.
    EXPECT_TRUE(text.drawn(s.pictures[0], 484, 60 + 16 * 7, "Ctrl+Z undo"));
    EXPECT_TRUE(text.drawn(s.pictures[1], 484, 60, "F1     show keys"));
    // The blank area starts at 76, one line below the top, because the line for F1 stays and now
    // tells how to bring the list back.
    EXPECT_TRUE(ScreenText::blank(s.pictures[1], 484, 76, 638, 396));
    EXPECT_TRUE(same_picture(s.pictures[2], s.pictures[0]));
}

// --- The preview ---

// Ink pixels of the preview in a rectangle (inclusive).
int ink_in(const pc::Frame& f, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            n += colour_at(f, x, y) == rgb(0);
    }
    return n;
}

TEST(preview, shows_the_font_as_it_changes_and_a_sample_typed_after_f2) {
    // The sample starts with a T: a stroke along the top row of glyph T
    // shows along the top of the first character of each upright sample
    // (size 1 from (25, 237), size 2 from (25, 267), one unit a pixel at size 1).
    const std::string t_top = key('T') + drag(0, 0, 7, 0);
    // Key 21 is Ctrl+U, which empties the sample's field before the new text is typed. The second
    // F2 types without it and leaves with Escape, so its text must be dropped. The third empties
    // the field and presses Enter, which brings back the default sample. The Ctrl+Y comes first so
    // that glyph T has its stroke again for these pictures.
    const Session s = run_session(NEW_FONT + "snapshot\n" + t_top + "snapshot\n" + CTRL_Z +
                                  "snapshot\n" + CTRL_Y + F2 + "key 21\ntext xT\nkey 13\n" +
                                  "snapshot\n" + F2 + "text ignored\nkey 27\nsnapshot\n" + F2 +
                                  "key 21\nkey 13\nsnapshot\n" + END_UNSAVED);
    ASSERT_EQ(s.pictures.size(), 6u);
    // The names refer to the pictures in the list and copy nothing, so s has to live as long as
    // they are used.
    const auto& [empty, drawn, undone, typed, escaped, default_again] = std::tie(
        s.pictures[0], s.pictures[1], s.pictures[2], s.pictures[3], s.pictures[4], s.pictures[5]);
    EXPECT_EQ(ink_in(empty, 20, 232, 330, 396), 0) << "an empty font draws nothing";
    EXPECT_EQ(colour_at(empty, 100, 300), rgb(15)) << "on paper";
    for (int x = 25; x <= 32; ++x)
        EXPECT_EQ(colour_at(drawn, x, 237), rgb(0)) << "small, x " << x;
    // At size 2 the stroke's 7 units span 14 pixels, and with the end point that makes 15, from 25
    // to 39. At size 1 the same stroke is 8 pixels, from 25 to 32.
    for (int x = 25; x <= 39; ++x)
        EXPECT_EQ(colour_at(drawn, x, 267), rgb(0)) << "large, x " << x;
    EXPECT_EQ(ink_in(drawn, 20, 238, 330, 266), 0) << "nothing but the T's top in between";
    EXPECT_GT(ink_in(drawn, 20, 300, 330, 396), 0) << "the turned sample";
    EXPECT_EQ(ink_in(undone, 20, 232, 330, 396), 0) << "undone: gone from the preview";
    // "xT": the T is now the second character, 8 (16) pixels on.
    EXPECT_EQ(colour_at(typed, 25, 237), rgb(15));
    // The first character is 8 pixels wide at size 1, so the T now starts at 25 + 8 = 33. The x
    // before it has no strokes, which is why the pixel at 25 is paper.
    for (int x = 33; x <= 40; ++x)
        EXPECT_EQ(colour_at(typed, x, 237), rgb(0)) << "x " << x;
    EXPECT_TRUE(same_picture(escaped, typed)) << "Escape keeps the sample";
    EXPECT_TRUE(same_picture(default_again, drawn)) << "an empty sample is the pangram again";
}

// --- The picture ---

TEST(editing_screen, matches_the_golden_picture) {
    // An 'A' drawn by dragging in glyph 65, a fourth stroke undone, a sample
    // of A's, and the pointer over glyph 66's cell.
    const std::string script = NEW_FONT + F2 + "key 21\ntext AAA A AAAAA AA\nkey 13\n" + key(65) +
                               drag(1, 7, 3, 0) + drag(3, 0, 5, 7) + drag(2, 4, 4, 4) +
                               drag(0, 0, 7, 7) + CTRL_Z + "move 381 200\nsnapshot\n" + END_UNSAVED;
    // Nothing in this script may depend on the machine it runs on, such as the name of a temporary
    // file, because the whole picture goes into the hash.
    const Session s = run_session(script);
    ASSERT_EQ(s.pictures.size(), 1u);
    constexpr uint64_t GOLDEN = 0x67abbcaff7cb5fbf;
    const uint64_t hash = headless::frame_hash(s.pictures[0]);
    // When the screen is changed on purpose, the failure prints the new hash in hexadecimal and
    // says where the picture was written. Look at that picture before putting the new number in
    // GOLDEN, since the hash tells only that something differs and not what.
    EXPECT_EQ(hash, GOLDEN) << std::hex << "0x" << hash << ", picture in "
                            << headless::save_test_picture(s.pictures[0], "editing_screen");
}

}  // namespace
