/*
 * Fits a font with real coordinates onto the 8 x 8 grid and measures the damage. fit_to_grid first
 * settles one scale and one vertical offset for the whole font, so glyphs keep their relative
 * sizes. It then takes the glyphs one at a time: scale, round, merge, drop repeats, cut to the
 * slots available and write the words. The scaled but unrounded path is kept beside the strokes,
 * and the distance between them becomes the glyph's deviation. Each GlyphLoss is added to the
 * ImportReport, whose totals summary puts into words.
 */
#include "tools/grid_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace kit {

namespace {

// A point in grid units, before rounding.
struct Real {
    double x, y;
};

// Halves round up: 2.5 gives 3, and 7.5 gives 8, which is clamped to 7. `clamped` rises once per
// coordinate, so a point outside on both axes adds 2.
int round_to_grid(double v, int& clamped) {
    const double r = std::floor(v + 0.5);
    if (r < 0 || r > 7) {
        ++clamped;
        return r < 0 ? 0 : 7;
    }
    return static_cast<int>(r);
}

double distance_to_segment(Real p, const Stroke& s) {
    const double ax = s.a.x, ay = s.a.y, bx = s.b.x, by = s.b.y;
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // `t` is the place along the stroke nearest to p, held between its ends: for (9,0) and the
    // stroke (0,0)-(7,0) it is 9/7, cut to 1, and the distance is 2. A stroke of no length uses
    // its single point and avoids dividing by zero.
    double t = len2 > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy));
}

bool on_segment(GridPoint p, const Stroke& s) {
    // A zero cross product puts p on the stroke's line, and the range tests put it between the
    // ends. Integers make the test exact.
    const int cross = (s.b.x - s.a.x) * (p.y - s.a.y) - (s.b.y - s.a.y) * (p.x - s.a.x);
    return cross == 0 && std::min(s.a.x, s.b.x) <= p.x && p.x <= std::max(s.a.x, s.b.x) &&
           std::min(s.a.y, s.b.y) <= p.y && p.y <= std::max(s.a.y, s.b.y);
}

// Drops the middle of three points in a row that go on in the same direction.
std::vector<GridPoint> merged(const std::vector<GridPoint>& pts) {
    std::vector<GridPoint> out;
    for (const GridPoint& p : pts) {
        // Repeated points go first, so neither of the two directions compared below is zero.
        if (!out.empty() && out.back() == p) continue;
        if (out.size() >= 2) {
            const GridPoint& a = out[out.size() - 2];
            const GridPoint& b = out.back();
            const int cross = (b.x - a.x) * (p.y - b.y) - (b.y - a.y) * (p.x - b.x);
            // The dot product tells going on from turning back. (0,0), (1,1), (3,3) gives 4 and
            // the middle point goes; (0,0), (5,0), (2,0) gives -15 and (5,0) stays, or the stretch
            // from 2 to 5 would vanish.
            const int dot = (b.x - a.x) * (p.x - b.x) + (b.y - a.y) * (p.y - b.y);
            if (cross == 0 && dot > 0)
                out.back() = p;
            else
                out.push_back(p);
        } else {
            out.push_back(p);
        }
    }
    return out;
}

}  // namespace

bool GlyphLoss::lost_detail() const {
    // Rounding alone can pass the limit: a shift of 0.4 on both axes is 0.57 units.
    return deviation > 0.5 || strokes_dropped > 0 || points_clamped > 0;
}

bool fit_to_grid(const SourceFont& source, const FitOptions& options, Words& out,
                 ImportReport& report, std::string& error) {
    // Both outputs are reset before anything can fail, so after a false result `out` is an empty
    // font and the report holds just the reader's notes.
    out.fill(STROKE_END);
    report = ImportReport{};
    report.notes = source.notes;
    if (std::none_of(source.glyphs.begin(), source.glyphs.end(),
                     [](const auto& g) { return g.has_value(); })) {
        error = "no glyphs for codes 0..127 in it";
        return false;
    }
    // The scale and where y = 0 goes.
    double scale = 0, y_offset = options.baseline;
    // In this mode the source's y = 0 lands on the baseline row and the cap height spans cap_rows.
    // With a cap height of 21 and the defaults, the scale is 5 / 21 and y = 21 lands on row 2 + 5
    // = 7.
    if (options.fit == FitOptions::Fit::cap) {
        double cap = 0;
        if (const auto& h = source.glyphs['H']; h && !h->lines.empty()) {
            for (const SourcePolyline& l : h->lines)
                for (const SourcePoint& p : l)
                    cap = std::max(cap, p.y);
        }
        // Also reached when H has strokes but none of them rises above y = 0.
        if (cap <= 0) cap = source.cap_height;
        if (cap <= 0) {
            error = "no cap height: the font has no H and its format gives none (try --fit box)";
            return false;
        }
        scale = options.cap_rows / cap;
    } else {
        double y0 = 1e300, y1 = -1e300, widest = 0;
        for (const auto& g : source.glyphs) {
            if (!g) continue;
            double gx0 = 1e300, gx1 = -1e300;
            for (const SourcePolyline& l : g->lines) {
                for (const SourcePoint& p : l) {
                    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                    gx0 = std::min(gx0, p.x), gx1 = std::max(gx1, p.x);
                }
            }
            if (gx1 >= gx0) {
                // Glyphs are placed by their centre, so the width that counts is twice the longer
                // side. Ink from 0 to 8 around a centre of 5 needs 10 units, not 8.
                widest = std::max(widest, 2 * std::max(gx1 - g->centre_x, g->centre_x - gx0));
            }
        }
        if (y1 < y0) {
            error = "the font has no strokes";
            return false;
        }
        // The larger extent fills the grid, and a shorter height is centred in it. For y from -4
        // to 10 and a width of 28, the scale is 0.25 and the offset 1 + 1.75 = 2.75, so the rows
        // run from 1.75 to 5.25. A span of 0 would divide by zero, hence the scale of 1.
        const double span = std::max(y1 - y0, widest);
        scale = span > 0 ? 7 / span : 1;
        y_offset = -y0 * scale + (7 - (y1 - y0) * scale) / 2;
    }
    double deviation_sum = 0;
    for (int code = 0; code < GLYPHS; ++code) {
        const auto& glyph = source.glyphs[static_cast<size_t>(code)];
        if (!glyph) continue;
        GlyphLoss loss;
        loss.code = code;
        std::vector<std::vector<Real>> reals;
        std::vector<Stroke> strokes;
        std::vector<GridPoint> dots;
        std::set<std::pair<int, int>> seen;
        auto key = [](GridPoint p) { return p.x * 16 + p.y; };
        for (const SourcePolyline& line : glyph->lines) {
            std::vector<Real> real;
            std::vector<GridPoint> grid;
            for (const SourcePoint& p : line) {
                const Real r{options.centre + (p.x - glyph->centre_x) * scale,
                             y_offset + p.y * scale};
                real.push_back(r);
                grid.push_back({round_to_grid(r.x, loss.points_clamped),
                                round_to_grid(r.y, loss.points_clamped)});
            }
            loss.points_in += static_cast<int>(line.size());
            if (real.empty()) continue;
            reals.push_back(real);
            const std::vector<GridPoint> pts = merged(grid);
            // Dots wait until the glyph's other lines are done, since a later line may pass
            // through them.
            if (pts.size() == 1) {
                dots.push_back(pts[0]);
                continue;
            }
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                const int p = key(pts[i]), q = key(pts[i + 1]);
                // Catches a repeated edge in either direction, across all lines of the glyph.
                // Edges that merely overlap, such as (0,0)-(4,0) and (0,0)-(2,0), both stay.
                if (seen.insert({std::min(p, q), std::max(p, q)}).second) {
                    strokes.push_back({pts[i], pts[i + 1]});
                }
            }
        }
        // A part that rounding shrank to a point stays as a dot, unless a
        // stroke already passes there.
        for (const GridPoint& d : dots) {
            const bool covered = std::any_of(strokes.begin(), strokes.end(),
                                             [&](const Stroke& s) { return on_segment(d, s); });
            // A dot is stored as a stroke with equal ends. on_segment finds such strokes too, so a
            // second dot on the same point counts as covered.
            if (!covered && seen.insert({key(d), key(d)}).second) strokes.push_back({d, d});
        }
        if (strokes.size() > SLOTS) {
            // Keep the 24 longest, in their order.
            std::vector<size_t> order(strokes.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            auto len = [&](size_t i) {
                return std::hypot(strokes[i].b.x - strokes[i].a.x, strokes[i].b.y - strokes[i].a.y);
            };
            // The stable sort lets the earlier of two equally long strokes win. It sorts indices
            // so that the strokes themselves keep their order; jhf_from_font joins a stroke only
            // to the one just before it.
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t i, size_t j) { return len(i) > len(j); });
            std::vector<bool> keep(strokes.size(), false);
            for (size_t i = 0; i < SLOTS; ++i)
                keep[order[i]] = true;
            std::vector<Stroke> kept;
            for (size_t i = 0; i < strokes.size(); ++i)
                if (keep[i]) kept.push_back(strokes[i]);
            loss.strokes_dropped = static_cast<int>(strokes.size() - kept.size());
            strokes = kept;
        }
        loss.strokes = static_cast<int>(strokes.size());
        for (size_t i = 0; i < strokes.size(); ++i) {
            // The cut above keeps i below SLOTS, so this cannot run into the next glyph; unused
            // slots keep their STROKE_END.
            out[static_cast<size_t>(code * SLOTS) + i] = encode(strokes[i]);
        }
        // How far the source path lies from what became of it: sampled every
        // tenth of a grid unit along every source segment.
        auto nearest = [&](Real p) {
            double best = 1e300;
            for (const Stroke& s : strokes)
                best = std::min(best, distance_to_segment(p, s));
            return best;
        };
        for (const std::vector<Real>& line : reals) {
            loss.deviation = std::max(loss.deviation, nearest(line[0]));
            for (size_t i = 1; i < line.size(); ++i) {
                const Real a = line[i - 1], b = line[i];
                // A segment of 0.35 units gets 4 steps. At least one step is needed, as a segment
                // of no length would otherwise make no sample. k starts at 1 because the segment's
                // start was sampled already.
                const int steps = std::max(
                    1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 0.1)));
                for (int k = 1; k <= steps; ++k) {
                    const double t = static_cast<double>(k) / steps;
                    loss.deviation = std::max(
                        loss.deviation, nearest({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}));
                }
            }
        }
        if (strokes.empty()) loss.deviation = 0;  // nothing to draw, nothing lost
        ++report.glyphs;
        if (loss.lost_detail()) ++report.lost;
        deviation_sum += loss.deviation;
        // The first glyph is taken even with a deviation of 0; after that a tie keeps the lower
        // code.
        if (report.worst_code < 0 || loss.deviation > report.max_deviation) {
            report.max_deviation = loss.deviation;
            report.worst_code = code;
        }
        report.strokes_dropped += loss.strokes_dropped;
        if (loss.strokes_dropped > 0) ++report.glyphs_cut;
        if (loss.points_clamped > 0) ++report.glyphs_clamped;
        report.losses.push_back(loss);
    }
    // The mean is over the glyphs' largest deviations, not over the sample points.
    report.mean_deviation = report.glyphs > 0 ? deviation_sum / report.glyphs : 0;
    return true;
}

std::string ImportReport::summary(const std::string& name) const {
    char deviation[128];
    std::snprintf(deviation, sizeof deviation, "deviation mean %.2f, max %.2f grid units",
                  mean_deviation, max_deviation);
    std::string s = name + ": " + counted(glyphs, "glyph", "glyphs") + " imported, " +
                    std::to_string(lost) +
                    " lost detail (a part moved over half a grid unit, was cut or left the "
                    "grid); " +
                    deviation;
    if (worst_code >= 0 && max_deviation > 0) s += " (" + glyph_name(worst_code) + ")";
    if (glyphs_cut > 0) {
        s += "; " + counted(glyphs_cut, "glyph", "glyphs") + " cut to 24 strokes (" +
             counted(strokes_dropped, "stroke", "strokes") + " dropped)";
    }
    if (glyphs_clamped > 0) {
        s += "; " + counted(glyphs_clamped, "glyph", "glyphs") + " reached past the grid's edge";
    }
    for (const std::string& n : notes)
        s += "; " + n;
    return s;
}

}  // namespace kit
