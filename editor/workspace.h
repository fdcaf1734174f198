// Everything around the grid and the table that a font designer works
// with: the status lines and the window's title, the list of keys, the
// framed table cell, the grid's snap points, the rubber band of a drag, the
// preview of a sample text in the font, and the keys beyond the two editing
// actions: choosing glyphs, undo and redo, saving, glyph operations.
//
// What it shows is derived from the editor's state after each event
// (refresh) and drawn where the screen differs from it; every picture it
// draws in the grid or the table goes by exclusive-or, like the rest there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "editor/dialogue.h"
#include "editor/font_data.h"
#include "editor/history.h"

// The sample text the preview starts with.
constexpr const char* PANGRAM = "The quick brown fox jumps over the lazy dog";
// The longest sample text: what two lines of the small preview hold.
constexpr size_t SAMPLE_LIMIT = 74;

// The keys the editor takes while editing, as wait_event returns them.
namespace key {
constexpr int16_t ESCAPE = 27;
constexpr int16_t TAB = 9;
constexpr int16_t CTRL_C = 3;
constexpr int16_t CTRL_S = 19;
constexpr int16_t CTRL_V = 22;
constexpr int16_t CTRL_X = 24;
constexpr int16_t CTRL_Y = 25;
constexpr int16_t CTRL_Z = 26;
// Second codes of extended keys (key_extended set).
constexpr int16_t SHIFT_TAB = 0x0F;
constexpr int16_t F1 = 0x3B;
constexpr int16_t F2 = 0x3C;
constexpr int16_t F5 = 0x3F;
constexpr int16_t F6 = 0x40;
constexpr int16_t HOME = 0x47;
constexpr int16_t UP = 0x48;
constexpr int16_t LEFT = 0x4B;
constexpr int16_t RIGHT = 0x4D;
constexpr int16_t END = 0x4F;
constexpr int16_t DOWN = 0x50;
constexpr int16_t DEL = 0x53;
constexpr int16_t CTRL_LEFT = 0x73;
constexpr int16_t CTRL_RIGHT = 0x74;
constexpr int16_t CTRL_UP = 0x8D;
constexpr int16_t CTRL_DOWN = 0x91;
}  // namespace key

class Workspace {
  public:
    // Sets the window's title at once, so that a window opens with it.
    explicit Workspace(const FontSource& source);

    // Draws what it adds to the editing screen, once draw_editor_screen and
    // draw_glyph_table have drawn theirs.
    void start();
    // One event of wait_event(0, true); false when editing is to end (the
    // Escape key, a close request or Ctrl-C, also at a prompt while editing).
    bool handle(int16_t event);

    // The name the end's save prompt offers: the command line's file, or the
    // last name saved to; empty when there is none.
    std::string offered_name() const;
    const History& history() const { return history_; }

  private:
    struct Segment {
        int16_t x0, y0, x1, y1;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    void handle_key(int16_t key, bool extended);
    void select(int code);
    void put_glyph(uint8_t code, const Glyph& glyph);
    void change(const std::optional<Glyph>& after, const char* what);
    void take_back(bool redo);
    void copy(bool cut);
    void paste();
    void save();
    void ask_sample();

    // What the screen should show now, drawn where it differs from what it shows.
    void refresh();
    void refresh_title();
    void refresh_band();
    void refresh_preview();
    void draw_keys(bool shown);
    std::optional<Segment> wanted_band() const;

    History history_;
    std::optional<Glyph> clipboard_;
    uint8_t clipboard_code_ = 0;
    std::string name_;       // where Ctrl+S saves; empty for a new font not saved yet
    bool offered_;           // the end's prompt offers name_
    bool dragging_ = false;  // the left button is down since a press
    bool keys_wanted_ = true;
    std::string sample_ = PANGRAM;
    uint16_t title_segment_ = 0;  // conventional memory the title passes through

    // What the screen shows.
    std::string file_line_, glyph_line_, pointer_field_, title_;
    int framed_ = -1;
    std::optional<Segment> band_;
    std::optional<bool> keys_shown_;
    std::optional<StrokeFont> preview_font_;
    std::string preview_sample_;
};
