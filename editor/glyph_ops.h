// Whole-glyph operations: clearing, mirroring and shifting on the 8 x 8
// design grid. Pure functions of a glyph; the editing screen applies them.
#pragma once
#include <optional>

#include "editor/font_data.h"

// The glyph's strokes, up to its first STROKE_END, with every later slot
// STROKE_END: the form in which the editor stores glyphs.
Glyph normalised(const Glyph& g);

// The empty glyph.
Glyph cleared_glyph();

enum class Mirror { left_right, top_bottom };

// The glyph turned over about the grid's middle: column c becomes 7 - c
// (left_right) or row r becomes 7 - r (top_bottom). Nothing when a point
// lies off the grid, as it would after the turn.
std::optional<Glyph> mirrored(const Glyph& g, Mirror axis);

// The glyph moved by (columns, rows) grid units. Nothing when a point would
// leave the 8 x 8 grid.
std::optional<Glyph> shifted(const Glyph& g, int columns, int rows);

// Strokes up to the first STROKE_END.
int strokes_in(const Glyph& g);

bool same_glyph(const Glyph& a, const Glyph& b);
