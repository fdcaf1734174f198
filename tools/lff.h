// LibreCAD fonts (LFF): "#" header lines of "key: value", and per glyph a
// "[code]" line followed by polylines "x,y;x,y,A<bulge>;..." (y upward,
// baseline 0, cap height 9) or "C<code>" references, up to an empty line.
#pragma once
#include <string>

#include "tools/grid_fit.h"

namespace kit {

struct LffFont {
    double letter_spacing = 3, word_spacing = 6.75;
    std::string name;
    SourceFont source;  // the glyphs of codes 0..127, references resolved, arcs as strokes
};

// False with "line N: ..." on the first malformed line.
bool parse_lff(const std::string& text, LffFont& font, std::string& error);

}  // namespace kit

namespace kit {

struct LffExport {
    std::string name = "strokefont";
    bool control_symbols = true;  // codes 1..31 and 127 as the symbols of code page 437
};
// The font as an LFF file: cap height 9 (the format's), baseline 0, the grid's
// column 0 at x = 0, letter spacing and word spacing from the 8-unit cell.
std::string lff_from_font(const Words& font, const LffExport& options);

}  // namespace kit
