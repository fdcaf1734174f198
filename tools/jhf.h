// Hershey fonts in the JHF format: one record per glyph, fixed columns
// (number 0-4, pair count 5-7, bearings 8-9, then coordinate pairs), each
// coordinate a character minus 'R', y downward, " R" lifting the pen.
// Records may be hard-wrapped at any column; continuation lines carry no
// prefix.
#pragma once
#include <string>
#include <vector>

#include "tools/font.h"
#include "tools/grid_fit.h"

namespace kit {

struct JhfGlyph {
    int number = 0;
    int left = 0, right = 0;                    // bearings: the cell is left .. right around x = 0
    std::vector<std::vector<GridPoint>> lines;  // Hershey units, y downward
    int line_no = 0;                            // where the record starts
};

// False with "line N: ..." on the first malformed record.
bool parse_jhf(const std::string& text, std::vector<JhfGlyph>& glyphs, std::string& error);

// Which character each record stands for: by its place (record n is code
// 31 + n, as in the ASCII sets) or by its glyph number.
enum class JhfMap { order, number };
// The records as a source font, y upward from the baseline (the bottom of H,
// or Hershey's +9), cap height 21 where there is no H.
SourceFont jhf_source(const std::vector<JhfGlyph>& glyphs, JhfMap map);

struct JhfExport {
    bool all_codes = false;  // false: codes 32..127 in order; true: all 128, numbered by code
    int wrap = 0;            // hard-wrap records at this many columns (0: one line each)
};
// The font as a JHF file: 4 Hershey units a grid unit (2 where that would not
// fit the format's characters), grid centre 3.5 at x = 0, the guessed
// baseline at y = +9, cells 8 grid units wide. Strokes that join go on one
// pen-down path, except where a path would run straight on (an importer would
// merge those).
std::string jhf_from_font(const Words& font, const JhfExport& options,
                          std::vector<std::string>& notes);

}  // namespace kit
