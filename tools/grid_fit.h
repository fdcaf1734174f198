// Fitting outline-free single-line fonts of other formats (real coordinates,
// any number of strokes) onto the 8 x 8 grid of an FNT font: scale, round to
// grid points, merge what rounding made collinear or repeated, keep at most
// 24 strokes, and measure what was lost.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/font.h"

namespace kit {

struct SourcePoint {
    double x, y;
};
using SourcePolyline = std::vector<SourcePoint>;

// A glyph in its own units, y upward, baseline at y = 0.
struct SourceGlyph {
    std::vector<SourcePolyline> lines;
    double centre_x = 0;  // x of the middle of the glyph's cell
};

struct SourceFont {
    std::array<std::optional<SourceGlyph>, GLYPHS> glyphs;
    double cap_height = 0;           // the format's usual cap height, used when there is no H
    std::vector<std::string> notes;  // what the reader skipped, for the report
};

struct FitOptions {
    enum class Fit { cap, box };
    Fit fit = Fit::cap;  // cap: H from the baseline row up `cap_rows`; box: the whole font in 0..7
    int baseline = 2;
    int cap_rows = 5;
    double centre = 3.5;  // grid column of the glyph's centre
};

struct GlyphLoss {
    int code = 0;
    int points_in = 0;        // vertices of the source glyph
    int strokes = 0;          // strokes it became
    int strokes_dropped = 0;  // beyond 24, the shortest first
    int points_clamped = 0;   // points that fell outside the grid
    double deviation = 0;     // grid units: how far the source path lies from the strokes
    bool lost_detail() const;
};

struct ImportReport {
    int glyphs = 0;
    int lost = 0;
    double mean_deviation = 0, max_deviation = 0;
    int worst_code = -1;
    int strokes_dropped = 0, glyphs_cut = 0, glyphs_clamped = 0;
    std::vector<GlyphLoss> losses;  // one per glyph imported
    std::vector<std::string> notes;
    // One paragraph for people: counts and how much detail was lost.
    std::string summary(const std::string& name) const;
};

bool fit_to_grid(const SourceFont& source, const FitOptions& options, Words& out,
                 ImportReport& report, std::string& error);

}  // namespace kit
