// The editor's questions and prompts: loading at the start on the terminal,
// saving at the end on the graphics screen. Every failure is shown and told
// on the terminal, and the font in memory is never given up for one.
#pragma once
#include <optional>
#include <string>

// At the start, on the text screen: the file named on the command line, or
// the question "Do you want edit an existing FNT? (y) " and a name. A file
// that cannot be read ends the program with "could not open file", a line
// naming the file and why, and status 1 (ProgramExit); a named file that
// does not exist yet starts an empty font. What a loaded file lacks is told
// on the terminal. Returns the name to offer when saving: the command line's
// file, else nothing.
std::string load_font(const std::optional<std::string>& file);

struct SaveReport {
    bool saved;
    std::string failure;  // "name: reason" of the last failed try, if any
};

// The save at the end, on the graphics screen: the name prompt at (80, 432),
// offering `offered` unless it is empty, and the font written whole. After a
// failure, shown on the screen and told on the terminal, and one key, the
// same prompt asks again with nothing offered, until the font is saved or an
// empty name gives up. A SessionEnded on the way carries the last failure.
// On return the screen is as it was found, so that this serves whenever the
// font is to be stored, not only at the end.
SaveReport save_font(const std::string& offered);
