#include "editor/dialogue.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/console.h"
#include "editor/font_data.h"
#include "editor/font_file.h"
#include "editor/screen.h"
#include "graphics/core/graphics.h"
#include "platform/dos.h"

namespace {

constexpr const char* LOAD_QUESTION = "Do you want edit an existing FNT? (y) ";
constexpr const char* LOAD_PROMPT = "Enter FNT file name: ";
constexpr const char* SAVE_PROMPT = "Enter the name of the file store the FONT in: ";
constexpr const char* OPEN_ERROR = "Could not open file, Press a Key";
constexpr const char* WRITE_ERROR = "File Write error";
// A key is awaited after a write error too, before the name is asked again;
// this says so, on the line of the other error (the prompt's line has no
// room left after the message).
constexpr const char* PRESS_A_KEY = "Press a Key";
constexpr const char* SAMPLE_PROMPT = "Sample text: ";
constexpr uint8_t ECHO_COLOUR = 15;  // the teletype's, on black

constexpr long long BITMAP_FONT_SIZES[][2] = {{2048, 8}, {3584, 14}, {4096, 16}};
constexpr size_t GLYPHS_NAMED = 5;

// 6144 as "6,144".
std::string with_thousands(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return n < 0 ? "-" + digits : digits;
}

void warn_size(const std::string& name, long long size) {
    if (size < 0 || size == FNT_FILE_BYTES) return;
    std::string line = "fontedit: warning: " + name + " holds " + with_thousands(size) +
                       " bytes, not the " + with_thousands(FNT_FILE_BYTES) +
                       " of an FNT file (128 glyphs of 24 two-byte strokes)";
    const char* after = size < FNT_FILE_BYTES ? "; the glyphs past its end are empty"
                                              : "; the bytes after the first 6,144 are ignored";
    for (const auto& [bytes, height] : BITMAP_FONT_SIZES) {
        if (size == bytes) {
            line += "; it is most likely a bitmap font (256 glyphs of 8 x " +
                    std::to_string(height) + " pixels)";
            after = "";
        }
    }
    console_print(line + after + "\n");
}

void warn_off_grid(const std::string& name, const OffGrid& off) {
    if (off.strokes == 0) return;
    std::string line = "fontedit: warning: " + name + ": " + std::to_string(off.strokes) +
                       (off.strokes == 1 ? " stroke has a point" : " strokes have points") +
                       " off the 8 x 8 grid, in glyph" + (off.glyphs.size() == 1 ? " " : "s ");
    for (size_t i = 0; i < off.glyphs.size() && i < GLYPHS_NAMED; ++i) {
        if (i > 0) line += ", ";
        line += std::to_string(off.glyphs[i]);
    }
    if (off.glyphs.size() > GLYPHS_NAMED) {
        line += " and " + std::to_string(off.glyphs.size() - GLYPHS_NAMED) + " more";
    }
    console_print(line + "; they are kept as they are\n");
}

// Where a name typed on the graphics screen shows: teletype cells on one
// text row, from the end of the prompt to the frame, with the end of a long
// name in view and a caret after it while it is typed.
class FieldEcho final : public NameEcho {
  public:
    FieldEcho(int16_t x, int16_t y)
        : x_(x),
          y_(y),
          column_(x / 8),
          row_(y / cell_height()),
          width_((GraphState.max_x - x) / 8) {}

    void show(const std::string& visible) override { draw(visible, true); }
    void finish() override { draw(shown_, false); }
    void clear() {
        fill_background(x_, y_, static_cast<int16_t>(x_ + 8 * width_ - 1),
                        static_cast<int16_t>(y_ + cell_height() - 1));
    }

  private:
    static int cell_height() { return GraphState.char_height > 0 ? GraphState.char_height : 16; }

    void draw(const std::string& visible, bool caret) {
        shown_ = visible;
        const size_t room = static_cast<size_t>(width_) - (caret ? 1 : 0);
        std::string text = visible;
        if (text.size() > room) text = "<" + text.substr(text.size() - (room - 1));
        if (caret) text += '_';
        clear();
        GraphState.driver.end_draw();  // the teletype meets the adapter as the BIOS left it
        dos::Registers in, out;
        in.ax = 0x0200;
        in.bx = 0;
        in.dx = pc::word(static_cast<uint8_t>(row_), static_cast<uint8_t>(column_));
        dos::int86(0x10, in, out);
        for (const char c : text) {
            in.ax = pc::word(0x0E, static_cast<uint8_t>(c));
            in.bx = ECHO_COLOUR;
            dos::int86(0x10, in, out);
        }
    }

    int16_t x_, y_;
    int column_, row_, width_;
    std::string shown_;
};

// put_text at a place; drawing the same again removes it.
void text_at(int16_t x, int16_t y, const char* text) {
    set_text_position(x, y);
    put_text(text);
}

// A prompt at the prompt line with its field, taken away again however the
// asking ends (a SessionEnded included).
class Prompt {
  public:
    explicit Prompt(const char* text)
        : text_(text),
          field_x_(static_cast<int16_t>(TEXT_LEFT + CHARACTER_WIDTH * std::strlen(text))),
          field_(field_x_, PROMPT_Y) {}
    ~Prompt() { hide(); }
    Prompt(const Prompt&) = delete;
    Prompt& operator=(const Prompt&) = delete;

    void show() {
        if (shown_) return;
        text_at(TEXT_LEFT, PROMPT_Y, text_);
        shown_ = true;
    }
    void hide() {
        if (!shown_) return;
        field_.clear();
        text_at(TEXT_LEFT, PROMPT_Y, text_);
        shown_ = false;
    }
    FieldEcho& field() { return field_; }
    int16_t field_x() const { return field_x_; }

  private:
    const char* text_;
    int16_t field_x_;
    FieldEcho field_;
    bool shown_ = false;
};

// Texts drawn until a key is pressed: shown, a key awaited, taken away again
// (also when the wait ends the session).
class UntilKey {
  public:
    UntilKey& at(int16_t x, int16_t y, const char* text) {
        text_at(x, y, text);
        shown_.push_back({x, y, text});
        return *this;
    }
    void wait() {
        read_answer();
        hide();
    }
    ~UntilKey() { hide(); }

  private:
    void hide() {
        for (const Shown& s : shown_)
            text_at(s.x, s.y, s.text);
        shown_.clear();
    }
    struct Shown {
        int16_t x, y;
        const char* text;
    };
    std::vector<Shown> shown_;
};

// The save, asking at the prompt whenever there is no name to try. At the
// end (`editing` false) Enter alone waits for a name until a save has
// failed; while editing, Enter alone and Escape give up at once.
SaveReport save_loop(std::string name, const std::string& offered, bool editing) {
    Prompt prompt(SAVE_PROMPT);
    std::string failure;
    std::string offer = offered;
    bool retry = false;
    try {
        for (;;) {
            if (name.empty()) {
                prompt.show();
                GraphState.driver.end_draw();
                name = read_name(prompt.field(), offer, retry || editing, editing);
                GraphState.driver.begin_draw();
                if (name.empty()) break;
            }
            const FontWrite w = write_font_file(name, editor.font);
            if (w.result == FontWrite::Result::written) return {true, {}, name};
            failure = visible_name(name) + ": " + w.reason;
            console_print("fontedit: could not save to " + failure + "\n");
            prompt.show();
            UntilKey told;
            if (w.result == FontWrite::Result::not_opened) {
                told.at(TEXT_LEFT, OPEN_ERROR_Y, OPEN_ERROR);
            } else {
                // Where the prompt's text ends, over the name, which goes first.
                prompt.field().clear();
                told.at(prompt.field_x(), PROMPT_Y, WRITE_ERROR)
                    .at(TEXT_LEFT, OPEN_ERROR_Y, PRESS_A_KEY);
            }
            told.wait();
            offer.clear();
            name.clear();
            retry = true;
        }
    } catch (SessionEnded& e) {
        e.failed_save = failure;
        throw;
    }
    return {false, failure, {}};
}

}  // namespace

FontSource load_font(const std::optional<std::string>& file) {
    for (Glyph& g : editor.font.glyph) {
        for (StrokeCode& s : g.slot)
            s = STROKE_END;
    }
    std::string name;
    if (file) {
        name = *file;
    } else {
        console_print(LOAD_QUESTION);
        if (read_answer() == 'n') return {{}, false};
        console_print(LOAD_PROMPT);
        TerminalEcho echo;
        name = read_name(echo, {}, false);
    }
    const FontRead read = read_font_file(name, editor.font);
    const std::string shown = visible_name(name);
    if (file && read.missing) {
        console_print("fontedit: " + shown +
                      " does not exist yet: a new font, to be saved there\n");
        return {name, true};
    }
    if (!read.refused.empty()) {
        console_print("could not open file\n");
        console_print("fontedit: " + shown + ": " + read.refused + "\n");
        throw ProgramExit{1};
    }
    for (int i = 0; i < read.failed_glyphs; ++i)
        console_print("File read error\n");
    warn_size(shown, read.size);
    warn_off_grid(shown, off_grid_strokes(editor.font));
    return {name, file.has_value()};
}

SaveReport save_font(const std::string& offered) {
    return save_loop({}, offered, false);
}

SaveReport save_font_now(const std::string& name) {
    return save_loop(name, {}, true);
}

std::optional<std::string> ask_sample_text(const std::string& current, size_t limit) {
    Prompt prompt(SAMPLE_PROMPT);
    prompt.show();
    GraphState.driver.end_draw();
    std::optional<std::string> typed = read_line(prompt.field(), current, limit);
    GraphState.driver.begin_draw();
    return typed;
}
