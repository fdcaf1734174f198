// The editor's questions and prompts: loading at the start on the terminal,
// saving on the graphics screen, at the end or while editing. Every failure
// is shown and told on the terminal, and the font in memory is never given
// up for one.
#pragma once
#include <optional>
#include <string>

// At the start, on the text screen: the file named on the command line, or
// the question "Do you want edit an existing FNT? (y) " and a name. A file
// that cannot be read ends the program with "could not open file", a line
// naming the file and why, and status 1 (ProgramExit); a named file that
// does not exist yet starts an empty font. What a loaded file lacks is told
// on the terminal.
struct FontSource {
    std::string name;  // the file loaded, or to be made; empty for a new font
    bool named;        // the command line named it: the save prompt offers it
};
FontSource load_font(const std::optional<std::string>& file);

struct SaveReport {
    bool saved;
    std::string failure;  // "name: reason" of the last failed try, if any
    std::string name;     // the name saved to, when saved
};

// The save at the end, on the graphics screen: the name prompt at (80, 432),
// offering `offered` unless it is empty, and the font written whole. After a
// failure, shown on the screen and told on the terminal, and one key, the
// same prompt asks again with nothing offered, until the font is saved or an
// empty name gives up. A SessionEnded on the way carries the last failure.
// On return, or when a SessionEnded leaves, the screen is as it was found.
SaveReport save_font(const std::string& offered);

// A save while editing (Ctrl+S): to `name` at once, or, when it is empty,
// to a name asked for at the same prompt. A failure is shown and told as at
// the end, and the prompt asks again; Enter alone or Escape gives up, and
// the editing goes on.
SaveReport save_font_now(const std::string& name);

// The prompt for a sample text while editing, where the name prompt goes,
// offering `current`. The text typed (printable characters, at most
// `limit`), or nothing when Escape gave up. The screen is left as found.
std::optional<std::string> ask_sample_text(const std::string& current, size_t limit);
