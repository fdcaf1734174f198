// FNT files: 128 glyphs x 24 little-endian words, y up, 6,144 bytes. Reading
// and writing them, and what a file or a name may be found to lack; the
// questions around them are the dialogue's.
#pragma once
#include <string>
#include <vector>

#include "editor/font_data.h"

// Why `name` cannot name a font file, before the system is asked (a control
// character in it, or more than the system's path limit); empty when it can.
std::string name_refusal(const std::string& name);

struct FontRead {
    std::string refused;    // why the file could not be read; empty when it was
    bool missing = false;   // refused because it does not exist, in a folder that does
    long long size = -1;    // bytes in the file; -1 when only reading on would tell (a pipe)
    int failed_glyphs = 0;  // glyphs whose read failed ("File read error")
};

// Reads `name` into `font`, which holds the empty font: each glyph takes
// the words up to the file's end, a read that fails stops its glyph and the
// next glyph reads on, and bytes after the first 6,144 are never read. Only
// a regular file, or a pipe while someone writes to it, is read; opening
// never waits for a writer.
FontRead read_font_file(const std::string& name, StrokeFont& font);

struct FontWrite {
    enum class Result { written, not_opened, not_written };
    Result result;
    std::string reason;  // why not, in the system's words
};

// Writes `font` to `name` whole, or leaves the file that was there as it was.
// Where the folder takes no new file but the file in it may be written, the
// file is written in place, as the only way to store the font under that
// name; only then can a failure damage it.
FontWrite write_font_file(const std::string& name, const StrokeFont& font);

// Strokes with a point off the 8 x 8 design grid (a coordinate above 7),
// counted up to each glyph's first STROKE_END, and the glyphs holding them.
struct OffGrid {
    int strokes = 0;
    std::vector<int> glyphs;
};
OffGrid off_grid_strokes(const StrokeFont& font);
