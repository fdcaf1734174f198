#include "editor/glyph_ops.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int GRID_LAST = 7;  // the last column and row of the design grid

bool on_grid(int v) {
    return v >= 0 && v <= GRID_LAST;
}

// Each stroke's two points through `move`, or nothing when one lands off
// the grid; slot order and each stroke's A and B are kept.
template <typename Move>
std::optional<Glyph> moved(const Glyph& g, Move move) {
    Glyph out = normalised(g);
    for (StrokeCode& s : out.slot) {
        if (s == STROKE_END) break;
        int ax = stroke_ax(s), ay = stroke_ay(s), bx = stroke_bx(s), by = stroke_by(s);
        move(ax, ay);
        move(bx, by);
        if (!on_grid(ax) || !on_grid(ay) || !on_grid(bx) || !on_grid(by)) return std::nullopt;
        s = make_stroke(ax, ay, bx, by);
    }
    return out;
}

}  // namespace

Glyph normalised(const Glyph& g) {
    Glyph out;
    bool ended = false;
    for (int i = 0; i < GLYPH_SLOTS; ++i) {
        ended = ended || g.slot[i] == STROKE_END;
        out.slot[i] = ended ? STROKE_END : g.slot[i];
    }
    return out;
}

Glyph cleared_glyph() {
    Glyph g;
    std::fill(std::begin(g.slot), std::end(g.slot), STROKE_END);
    return g;
}

std::optional<Glyph> mirrored(const Glyph& g, Mirror axis) {
    return moved(g, [axis](int& x, int& y) {
        int& v = axis == Mirror::left_right ? x : y;
        v = GRID_LAST - v;
    });
}

std::optional<Glyph> shifted(const Glyph& g, int columns, int rows) {
    return moved(g, [columns, rows](int& x, int& y) {
        x += columns;
        y += rows;
    });
}

int strokes_in(const Glyph& g) {
    int n = 0;
    while (n < GLYPH_SLOTS && g.slot[n] != STROKE_END)
        ++n;
    return n;
}

bool same_glyph(const Glyph& a, const Glyph& b) {
    return std::equal(std::begin(a.slot), std::end(a.slot), std::begin(b.slot));
}
