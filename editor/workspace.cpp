#include "editor/workspace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/console.h"
#include "editor/glyph_ops.h"
#include "editor/input.h"
#include "editor/layout.h"
#include "editor/screen.h"
#include "graphics/core/graphics.h"
#include "platform/dos.h"

namespace {

// Colours as they show over the background (drawn as c ^ BACKGROUND_COLOUR).
constexpr uint8_t LABEL_COLOUR = 7;   // light grey
constexpr uint8_t VALUE_COLOUR = 15;  // white
constexpr uint8_t MARK_COLOUR = 12;   // light red: the unsaved mark
constexpr uint8_t BAND_COLOUR = 14;   // yellow
constexpr uint8_t SNAP_COLOUR = 11;   // light cyan
// The framed cell's lines show yellow where they run over the table's lines.
constexpr uint8_t FRAME_XOR = 14 ^ TABLE_LINE_COLOUR ^ BACKGROUND_COLOUR;
// The preview is ink on paper, drawn with the replace operation.
constexpr uint8_t PAPER_COLOUR = 15;
constexpr uint8_t INK_COLOUR = 0;

constexpr const char* PROGRAM_NAME = "fontedit";
constexpr const char* UNSAVED_MARK = " *";
constexpr const char* LEAVES_GRID = "A stroke would leave the grid";
constexpr int STATUS_CHARS = (STATUS_RIGHT + 1 - STATUS_LEFT) / CHARACTER_WIDTH;  // 77

constexpr size_t TITLE_CHARS = pc::TITLE_LIMIT;

// The preview's three samples: small and large upright, wrapped at words,
// and one line turned, along the bottom.
constexpr int PREVIEW_MARGIN = 5;
constexpr struct {
    float size;
    int pitch;  // pixels from one line to the next
    int lines;
} UPRIGHT[] = {{1.0f, 12, 2}, {2.0f, 20, 3}};
constexpr int UPRIGHT_GAP = 6;
constexpr float TURNED_SIZE = 1.5f;
constexpr float TURNED_ANGLE = 10.0f;

// One piece of a status line in one colour; any byte is a bitmap glyph.
struct Run {
    std::string text;
    uint8_t colour;
};
using Line = std::vector<Run>;

// The line's identity, to tell whether the screen shows it already.
std::string identity(const Line& line) {
    std::string id;
    for (const Run& r : line) {
        id.push_back(static_cast<char>(r.colour));
        id += r.text;
        id.push_back('\0');
    }
    return id;
}

// Saves what drawing here changes of the library's state, hides the arrow,
// and puts everything back when it goes.
class Drawing {
  public:
    Drawing()
        : colour_(GraphState.colour),
          text_colour_(GraphState.text_colour),
          fill_colour_(GraphState.fill_colour),
          write_op_(GraphState.write_op) {
        hide_mouse();
        GraphState.driver.begin_draw();
    }
    ~Drawing() {
        GraphState.colour = colour_;
        GraphState.text_colour = text_colour_;
        GraphState.fill_colour = fill_colour_;
        GraphState.write_op = write_op_;
        GraphState.driver.begin_draw();
        show_mouse();
        GraphState.driver.begin_draw();
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

  private:
    uint8_t colour_, text_colour_, fill_colour_, write_op_;
};

// Draws a line's runs from (x, y) by exclusive-or over the background,
// character by character (so that glyph 0 shows too).
void draw_runs(int16_t x, int16_t y, const Line& line) {
    for (const Run& r : line) {
        GraphState.text_colour = r.colour ^ BACKGROUND_COLOUR;
        for (const char c : r.text) {
            GraphState.driver.draw_char(static_cast<uint8_t>(c), x, y);
            x = static_cast<int16_t>(x + CHARACTER_WIDTH);
        }
    }
}

// Shows `line` between x0 and x1 (inclusive) at y, unless it shows already.
void show_line(std::string& shown, int16_t x0, int16_t x1, int16_t y, const Line& line) {
    const std::string id = identity(line);
    if (id == shown) return;
    const Drawing drawing;
    fill_background(x0, y, x1, static_cast<int16_t>(y + CHARACTER_HEIGHT - 1));
    draw_runs(x0, y, line);
    shown = id;
}

// The end of `text` when it has more than `room` characters, marked with <.
std::string fitted(const std::string& text, size_t room) {
    if (text.size() <= room) return text;
    return "<" + text.substr(text.size() - (room - 1));
}

std::string hex(int code) {
    char s[8];
    std::snprintf(s, sizeof s, "%02Xh", code & 0xFF);
    return s;
}

std::string number(int value, int width) {
    char s[16];
    std::snprintf(s, sizeof s, "%*d", width, value);
    return s;
}

// "41h  65 'A'": a glyph's code and its character in the bitmap font.
Line code_runs(int code) {
    return {{hex(code), VALUE_COLOUR},
            {number(code, 4), VALUE_COLOUR},
            {" '", LABEL_COLOUR},
            {std::string(1, static_cast<char>(code)), VALUE_COLOUR},
            {"'", LABEL_COLOUR}};
}

void append(Line& line, const Line& more) {
    line.insert(line.end(), more.begin(), more.end());
}

void line_between(int x0, int y0, int x1, int y1) {
    GraphState.driver.draw_line(static_cast<int16_t>(x0), static_cast<int16_t>(y0),
                                static_cast<int16_t>(x1), static_cast<int16_t>(y1));
}

// The four lines round glyph g's table cell, each without the corners that
// it shares with the table's crossing lines.
void draw_cell_frame(int g) {
    const int x0 = TABLE_LEFT + CELL_PITCH * (g % 8), y0 = GRID_TOP + CELL_PITCH * (g / 8);
    const int x1 = x0 + CELL_PITCH, y1 = y0 + CELL_PITCH;
    GraphState.colour = FRAME_XOR;
    line_between(x0 + 1, y0, x1 - 1, y0);
    line_between(x0 + 1, y1, x1 - 1, y1);
    line_between(x0, y0 + 1, x0, y1 - 1);
    line_between(x1, y0 + 1, x1, y1 - 1);
}

// The snap points: four pixels round each grid point, diagonally, so that
// strokes across or along the grid never run over them.
void draw_snap_points() {
    GraphState.colour = SNAP_COLOUR ^ BACKGROUND_COLOUR;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            for (const int dx : {-1, 1}) {
                for (const int dy : {-1, 1}) {
                    GraphState.driver.put_pixel(static_cast<int16_t>(grid_x(c) + dx),
                                                static_cast<int16_t>(grid_y(r) + dy));
                }
            }
        }
    }
}

// The font as the stroke text reads it: the file's words, y counted upward.
void install_preview_font() {
    unsigned char bytes[STROKE_FONT_BYTES];
    size_t at = 0;
    for (const Glyph& g : editor.font.glyph) {
        for (const StrokeCode s : g.slot) {
            const StrokeCode word = s == STROKE_END ? s : flip_rows(s);
            bytes[at++] = static_cast<unsigned char>(word);
            bytes[at++] = static_cast<unsigned char>(word >> 8);
        }
    }
    const dos::FarPtr area = font_buffer();
    dos::copy_to_far(area.segment, area.offset, bytes, sizeof bytes);
}

// Stroke text of `size` whose first glyph's 8 x 8 cell has its top-left
// corner at screen pixel (left, top), turned by `angle` about that place.
void place_stroke_text(float size, int left, int top, float angle) {
    set_stroke_angle(0.0f);
    set_stroke_size(size, size);
    // Glyphs scale about (3.5, 3.5): x 0 lands 3.5 (size - 1) left of the
    // position, y 7 (the top row) 3.5 (size + 1) above it; world y is up.
    set_stroke_position(static_cast<float>(left) + 3.5f * (size - 1.0f),
                        static_cast<float>(GraphState.max_y - top) - 3.5f * (size + 1.0f));
    set_stroke_angle(angle);
}

// The text in lines of at most `width` characters, broken at spaces where
// it can be and inside a word that is longer than a line.
std::vector<std::string> wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    if (width == 0) return lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        while (!word.empty()) {
            const size_t used =
                line.empty() ? 0 : line.size() + 1;  // with the space before the word
            if (used + word.size() <= width) {
                if (!line.empty()) line += ' ';
                line += word;
                word.clear();
            } else if (line.empty()) {
                line = word.substr(0, width);
                word.erase(0, width);
                lines.push_back(line);
                line.clear();
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

const char* const KEY_LIST[][2] = {
    {"F1", "hide keys"},
    {"Click", "pick glyph"},
    {"Drag", "add/remove"},
    {"\x18\x19\x1b\x1a", "pick glyph"},
    {"Tab", "next glyph"},
    {"Sh+Tab", "previous"},
    {"A char", "its glyph"},
    {"Ctrl+Z", "undo"},
    {"Ctrl+Y", "redo"},
    {"Ctrl+S", "save"},
    {"Ctrl+C", "copy glyph"},
    {"Ctrl+X", "cut glyph"},
    {"Ctrl+V", "paste glyph"},
    {"Del", "clear glyph"},
    {"F5", "mirror \x1d"},
    {"F6", "mirror \x12"},
    {"Ctrl+\x18\x19\x1b\x1a", "shift"},
    {"F2", "sample text"},
    {"Esc", "finish"},
};
constexpr size_t KEY_COLUMN = 7;  // characters of the key's column

}  // namespace

Workspace::Workspace(const FontSource& source)
    : name_(source.name),
      offered_(source.named),
      title_segment_(dos::allocate_paragraphs((TITLE_CHARS + 1 + 15) / 16)) {
    refresh_title();
}

std::string Workspace::offered_name() const {
    return offered_ ? name_ : std::string();
}

void Workspace::start() {
    {
        const Drawing drawing;
        draw_snap_points();
    }
    refresh();
    // Motion is watched from now on; a move until now shows at once.
    if (pointer_moved()) refresh();
}

bool Workspace::handle(int16_t event) {
    if (event == EVENT_MOVE) {
        refresh();
        return true;
    }
    clear_editing_message();  // every other event is an action
    bool go_on = true;
    if (event == key::ESCAPE || event == EVENT_CLOSE || event == EVENT_INTERRUPT) {
        go_on = false;
    } else if (event == EVENT_PRESS) {
        dragging_ = true;
        int16_t x = 0, y = 0;
        get_mouse_position(x, y);
        on_press(x, y);
    } else if (event == EVENT_RELEASE) {
        dragging_ = false;
        if (editor.state.anchor_valid) {
            const uint8_t g = editor.state.selected_glyph;
            const Glyph before = editor.font.glyph[g];
            int16_t x = 0, y = 0;
            get_mouse_position(x, y);
            on_release(x, y);
            history_.record({g, before, editor.font.glyph[g], "stroke"});
        }
    } else if (event > 0) {
        try {
            handle_key(event, key_extended);
        } catch (const SessionEnded& e) {
            // A close or Ctrl-C at a prompt while editing asks to finish, as
            // it does while editing; the question that follows decides.
            if (e.how == Ending::input_ended) throw;
            go_on = false;
        }
    }
    if (!go_on) dragging_ = false;
    refresh();
    return go_on;
}

void Workspace::handle_key(int16_t k, bool extended) {
    const int g = editor.state.selected_glyph;
    if (extended) {
        switch (k) {
            case key::LEFT:
                return select(g - 1);
            case key::RIGHT:
                return select(g + 1);
            case key::UP:
                return select(g - 8);
            case key::DOWN:
                return select(g + 8);
            case key::HOME:
                return select(0);
            case key::END:
                return select(FONT_GLYPHS - 1);
            case key::SHIFT_TAB:
                return select((g + FONT_GLYPHS - 1) % FONT_GLYPHS);
            case key::DEL:
                return change(cleared_glyph(), "clear");
            case key::F1:
                keys_wanted_ = !keys_wanted_;
                return;
            case key::F2:
                return ask_sample();
            case key::F5:
                return change(mirrored(editor.font.glyph[g], Mirror::left_right),
                              "mirror left-right");
            case key::F6:
                return change(mirrored(editor.font.glyph[g], Mirror::top_bottom),
                              "mirror top-bottom");
            case key::CTRL_LEFT:
                return change(shifted(editor.font.glyph[g], -1, 0), "shift left");
            case key::CTRL_RIGHT:
                return change(shifted(editor.font.glyph[g], 1, 0), "shift right");
            case key::CTRL_UP:
                return change(shifted(editor.font.glyph[g], 0, -1), "shift up");
            case key::CTRL_DOWN:
                return change(shifted(editor.font.glyph[g], 0, 1), "shift down");
            default:
                return;
        }
    }
    switch (k) {
        case key::TAB:
            return select((g + 1) % FONT_GLYPHS);
        case key::CTRL_Z:
            return take_back((shift_state() & SHIFT_HELD) != 0);
        case key::CTRL_Y:
            return take_back(true);
        case key::CTRL_S:
            return save();
        case key::CTRL_C:
            return copy(false);
        case key::CTRL_X:
            return copy(true);
        case key::CTRL_V:
            return paste();
        default:
            if (k >= 0x20 && k < 0x7F) select(k);
            return;
    }
}

// Codes off the table's ends go nowhere.
void Workspace::select(int code) {
    if (code < 0 || code >= FONT_GLYPHS) return;
    select_glyph(static_cast<uint8_t>(code));
}

// Glyph `code` of the font becomes `glyph`, in the grid and in the table,
// selected first when it is not (a change is made where it can be seen).
void Workspace::put_glyph(uint8_t code, const Glyph& glyph) {
    if (code != editor.state.selected_glyph) select_glyph(code);
    const Drawing drawing;
    const int16_t cx = static_cast<int16_t>(cell_x(code)), cy = static_cast<int16_t>(cell_y(code));
    draw_work_glyph();
    draw_glyph_cell(cx, cy, code);
    editor.font.glyph[code] = glyph;
    load_work_glyph();
    draw_work_glyph();
    draw_glyph_cell(cx, cy, code);
}

// An operation on the selected glyph: its result, or nothing when a stroke
// would leave the grid.
void Workspace::change(const std::optional<Glyph>& after, const char* what) {
    if (!after) {
        show_editing_message(LEAVES_GRID);
        return;
    }
    const uint8_t g = editor.state.selected_glyph;
    const Glyph before = editor.font.glyph[g];
    if (same_glyph(before, *after)) return;
    put_glyph(g, *after);
    history_.record({g, before, *after, what});
}

void Workspace::take_back(bool redo) {
    const GlyphChange* c = redo ? history_.redo() : history_.undo();
    if (c == nullptr) {
        show_editing_message(redo ? "Nothing to redo" : "Nothing to undo");
        return;
    }
    put_glyph(c->code, redo ? c->after : c->before);
    const std::string told =
        std::string(redo ? "Redone: " : "Undone: ") + c->what + " (" + hex(c->code) + ")";
    show_editing_message(told.c_str());
}

void Workspace::copy(bool cut) {
    const uint8_t g = editor.state.selected_glyph;
    clipboard_ = normalised(editor.font.glyph[g]);
    clipboard_code_ = g;
    if (cut) change(cleared_glyph(), "cut");
    const std::string told = std::string(cut ? "Cut " : "Copied ") + hex(g);
    show_editing_message(told.c_str());
}

void Workspace::paste() {
    if (!clipboard_) {
        show_editing_message("Nothing copied yet (Ctrl+C copies)");
        return;
    }
    const uint8_t g = editor.state.selected_glyph;
    change(*clipboard_, "paste");
    const std::string told = "Pasted " + hex(clipboard_code_) + " onto " + hex(g);
    show_editing_message(told.c_str());
}

void Workspace::save() {
    const SaveReport r = save_font_now(name_);
    if (!r.saved) {
        show_editing_message("Not saved");
        return;
    }
    name_ = r.name;
    offered_ = true;
    history_.mark_saved();
    const std::string told = "Saved: " + visible_name(name_);
    show_editing_message(fitted(told, MESSAGE_CHARS).c_str());
}

void Workspace::ask_sample() {
    const std::optional<std::string> typed = ask_sample_text(sample_, SAMPLE_LIMIT);
    if (!typed) return;
    sample_ = typed->empty() ? PANGRAM : *typed;
}

// --- What the screen shows ---

void Workspace::refresh() {
    refresh_title();

    const std::string name = name_.empty() ? "(a new font, not saved yet)" : visible_name(name_);
    const bool unsaved = history_.unsaved();
    const size_t room = STATUS_CHARS - std::strlen("File: ") - (unsaved ? 2 : 0);
    Line file = {{"File: ", LABEL_COLOUR}, {fitted(name, room), VALUE_COLOUR}};
    if (unsaved) file.push_back({UNSAVED_MARK, MARK_COLOUR});
    show_line(file_line_, STATUS_LEFT, STATUS_RIGHT, FILE_LINE_Y, file);

    const EditorState& st = editor.state;
    Line glyph = {{"Glyph ", LABEL_COLOUR}};
    append(glyph, code_runs(st.selected_glyph));
    append(glyph, {{number(st.stroke_count, 4), VALUE_COLOUR},
                   {"/" + std::to_string(GLYPH_SLOTS) + " strokes", LABEL_COLOUR}});
    show_line(glyph_line_, STATUS_LEFT, static_cast<int16_t>(POINTER_FIELD_X - 1), GLYPH_LINE_Y,
              glyph);

    int16_t x = 0, y = 0, cy, cx, column, row;
    get_mouse_position(x, y);
    Line pointer;
    if (hit_test(x, y, TABLE_AREA, cy, cx, column, row)) {
        pointer = {{"Pointer ", LABEL_COLOUR}};
        append(pointer, code_runs(8 * row + column));
    }
    show_line(pointer_field_, POINTER_FIELD_X, STATUS_RIGHT, GLYPH_LINE_Y, pointer);

    if (framed_ != st.selected_glyph) {
        const Drawing drawing;
        if (framed_ >= 0) draw_cell_frame(framed_);
        draw_cell_frame(st.selected_glyph);
        framed_ = st.selected_glyph;
    }
    refresh_band();
    if (keys_shown_ != keys_wanted_) draw_keys(keys_wanted_);
    refresh_preview();
}

void Workspace::refresh_title() {
    const std::string mark = history_.unsaved() ? UNSAVED_MARK : "";
    const std::string tail = mark + " - " + PROGRAM_NAME;
    const std::string name = name_.empty() ? "new font" : visible_name(name_);
    const std::string title = fitted(name, TITLE_CHARS - tail.size()) + tail;
    if (title == title_) return;
    title_ = title;
    if (title_segment_ == 0) return;  // no conventional memory left for it
    dos::copy_to_far(title_segment_, 0, title.c_str(), title.size() + 1);
    dos::Registers in, out;
    in.ax = pc::TITLE_SERVICE;
    in.dx = pc::TITLE_SET;
    in.es = title_segment_;
    in.di = 0;
    dos::int86(0x2F, in, out);
}

std::optional<Workspace::Segment> Workspace::wanted_band() const {
    const EditorState& st = editor.state;
    if (!dragging_ || !st.anchor_valid) return std::nullopt;
    int16_t x = 0, y = 0, cy, cx, column, row;
    get_mouse_position(x, y);
    if (!hit_test(x, y, GRID_AREA, cy, cx, column, row)) return std::nullopt;
    if (column == st.anchor_col && row == st.anchor_row) return std::nullopt;
    return Segment{st.anchor_x, st.anchor_y, cx, cy};
}

// The stroke a release would add or remove, from the anchor to the grid
// point under the pointer, while the button is held.
void Workspace::refresh_band() {
    const std::optional<Segment> wanted = wanted_band();
    if (wanted == band_) return;
    const Drawing drawing;
    GraphState.colour = BAND_COLOUR ^ BACKGROUND_COLOUR;
    for (const std::optional<Segment>& s : {band_, wanted}) {
        if (s) line_between(s->x0, s->y0, s->x1, s->y1);
    }
    band_ = wanted;
}

void Workspace::draw_keys(bool shown) {
    const Drawing drawing;
    fill_background(KEYS_LEFT, KEYS_TOP, STATUS_RIGHT, KEYS_BOTTOM);
    if (!shown) {
        draw_runs(KEYS_LEFT, KEYS_TOP,
                  {{std::string("F1").append(KEY_COLUMN - 2, ' '), VALUE_COLOUR},
                   {"show keys", LABEL_COLOUR}});
        keys_shown_ = false;
        return;
    }
    int16_t y = KEYS_TOP;
    for (const auto& [k, what] : KEY_LIST) {
        std::string key_text = k;
        key_text.resize(std::max(KEY_COLUMN, key_text.size() + 1), ' ');
        draw_runs(KEYS_LEFT, y, {{key_text, VALUE_COLOUR}, {what, LABEL_COLOUR}});
        y = static_cast<int16_t>(y + CHARACTER_HEIGHT);
    }
    y = static_cast<int16_t>(y + CHARACTER_HEIGHT);
    draw_runs(KEYS_LEFT, y, {{"*", MARK_COLOUR}, {" unsaved changes", LABEL_COLOUR}});
    keys_shown_ = true;
}

void Workspace::refresh_preview() {
    if (preview_font_ && preview_sample_ == sample_ &&
        std::memcmp(&*preview_font_, &editor.font, sizeof editor.font) == 0) {
        return;
    }
    const Drawing drawing;
    ClipRect clip;
    get_clip(&clip);
    const uint8_t saved_stroke_colour = stroke_colour;

    GraphState.write_op = WRITE_REPLACE;
    GraphState.driver.begin_draw();
    GraphState.fill_colour = PAPER_COLOUR;
    GraphState.driver.fill_rect(PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_RIGHT, PREVIEW_BOTTOM);
    set_clip(PREVIEW_BOTTOM, PREVIEW_RIGHT, PREVIEW_TOP, PREVIEW_LEFT);
    install_preview_font();
    stroke_colour = INK_COLOUR;

    const int left = PREVIEW_LEFT + PREVIEW_MARGIN;
    const int width = PREVIEW_RIGHT - PREVIEW_MARGIN - left + 1;
    int top = PREVIEW_TOP + PREVIEW_MARGIN;
    for (const auto& sample : UPRIGHT) {
        const size_t per_line = static_cast<size_t>(width / (8.0f * sample.size));
        const std::vector<std::string> lines = wrapped(sample_, per_line);
        for (int i = 0; i < sample.lines; ++i) {
            if (static_cast<size_t>(i) < lines.size()) {
                place_stroke_text(sample.size, left, top + i * sample.pitch, 0.0f);
                put_stroke_text(lines[static_cast<size_t>(i)].c_str());
            }
        }
        top += sample.lines * sample.pitch + UPRIGHT_GAP;
    }
    const int turned_top = PREVIEW_BOTTOM - PREVIEW_MARGIN - static_cast<int>(8 * TURNED_SIZE);
    place_stroke_text(TURNED_SIZE, left, turned_top, TURNED_ANGLE);
    put_stroke_text(sample_.c_str());

    stroke_colour = saved_stroke_colour;
    set_clip(clip.y1, clip.x1, clip.y0, clip.x0);
    preview_font_ = editor.font;
    preview_sample_ = sample_;
}
