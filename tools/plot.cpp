/*
 * Lays text out on a page in millimetres and turns it into pen movements for a plotter, as HPGL or
 * G-code. The layout scales the traced grid strokes to the page, checks them against the margins
 * and converts them to machine coordinates with y upward. The strokes are then chained into
 * pen-down paths, either in their given order or by a nearest-end search that shortens pen-up
 * travel. Both writers and the travel count take these paths and rely on none of them being empty.
 */
#include "tools/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tools/svg.h"

namespace kit {

namespace {

constexpr double JOIN = 1e-6;  // mm: ends this close are one point

// Compared on each axis separately, so the tolerance is a small square and not a circle.
bool same(MachinePoint a, double x, double y) {
    return std::abs(a.x - x) <= JOIN && std::abs(a.y - y) <= JOIN;
}

double dist(MachinePoint a, MachinePoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The lines of the text: broken at '\n' and, given a width in characters,
// between words (a word longer than a line is broken too).
std::vector<std::string> text_lines(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    size_t at = 0;
    // With <= the text after a final newline counts as a line too: "ab\n" gives "ab" and an empty
    // line, and an empty text gives one empty line.
    while (at <= text.size()) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines that fit are kept as they are, spaces included; only longer ones go through the
        // word wrapping below.
        if (width == 0 || line.size() <= width) {
            lines.push_back(line);
            continue;
        }
        std::string current;
        size_t i = 0;
        while (i < line.size()) {
            const size_t space = line.find(' ', i);
            std::string word =
                line.substr(i, space == std::string::npos ? std::string::npos : space - i);
            i = space == std::string::npos ? line.size() : space + 1;
            // With width 5, "ab cdefghij k" becomes "ab", "cdefg" and "hij k": the line so far is
            // closed, full pieces are cut from the long word, and its rest starts the next line,
            // where further words may join it.
            while (word.size() > width) {
                if (!current.empty()) lines.push_back(current), current.clear();
                lines.push_back(word.substr(0, width));
                word = word.substr(width);
            }
            if (current.empty()) {
                // An empty word, which a leading space or a run of spaces yields, leaves an empty
                // line empty, so spaces at the start of a wrapped line vanish.
                current = word;
            } else if (current.size() + 1 + word.size() <= width) {
                current += ' ' + word;
            } else {
                lines.push_back(current);
                current = word;
            }
        }
        lines.push_back(current);
    }
    return lines;
}

}  // namespace

bool parse_page(const std::string& name, Page& page) {
    std::string n = name;
    bool landscape = false;
    // The name must be longer than the suffix, so "-landscape" alone is not cut down to an empty
    // name.
    if (const std::string suffix = "-landscape";
        n.size() > suffix.size() &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
        landscape = true;
        n.resize(n.size() - suffix.size());
    }
    if (n == "a5")
        page = {148, 210};
    else if (n == "a4")
        page = {210, 297};
    else if (n == "a3")
        page = {297, 420};
    else if (n == "letter")
        page = {215.9, 279.4};
    else {
        const size_t x = n.find('x');
        // A size given as numbers already states its orientation by their order, so the suffix is
        // refused with it.
        if (x == std::string::npos || landscape) return false;
        char* end = nullptr;
        const std::string w = n.substr(0, x), h = n.substr(x + 1);
        // The page is written before the checks are complete, so its contents mean nothing when
        // false is returned. The test for an empty string is needed because strtod then stops at
        // the terminator, just as after a full number.
        page.width = std::strtod(w.c_str(), &end);
        if (w.empty() || *end != '\0') return false;
        page.height = std::strtod(h.c_str(), &end);
        if (h.empty() || *end != '\0') return false;
        // The negated form refuses NaN, which strtod can read, and the upper bound refuses
        // infinity.
        if (!(page.width > 0 && page.height > 0 && page.width < 1e5 && page.height < 1e5))
            return false;
    }
    if (landscape) std::swap(page.width, page.height);
    return true;
}

bool lay_out_plot(StrokeMachine& m, const Words& font, const std::string& text,
                  const Layout& layout, std::vector<Segment>& strokes, std::string& error) {
    const Metrics metrics = guess_metrics(font);
    if (!metrics.any_ink) {
        error = "the font has no strokes";
        return false;
    }
    const double unit = layout.height / metrics.cap_height;  // mm per grid unit
    const double pitch = 8 * unit + layout.spacing;          // mm per character
    const double line_pitch = 8 * unit * layout.line_spacing;
    // The last character of a line needs no spacing after it, hence wrap + spacing. With wrap 100,
    // spacing 1 and pitch 9 that is 101 / 9, so 11 characters, which take 98 mm. At least 1 is
    // kept because 0 means no wrapping to text_lines.
    const size_t width =
        layout.wrap > 0
            ? std::max<size_t>(1, static_cast<size_t>((layout.wrap + layout.spacing) / pitch))
            : 0;
    TextStyle style;  // size 1, angle 0, rightward
    m.place(style, 0, 0);
    strokes.clear();
    const std::vector<std::string> lines = text_lines(text, width);
    std::vector<Segment> glyph;
    Box box;
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t i = 0; i < lines[l].size(); ++i) {
            glyph.clear();
            // The cast keeps characters above 127 from turning into negative codes. Position comes
            // from the index in the line, so a glyph without strokes still takes up its pitch.
            m.trace_glyph(static_cast<uint8_t>(lines[l][i]), 0, 0, glyph);
            // Page millimetres, y downward from the top: the font's highest
            // point on the top margin, its leftmost column on the left one.
            const double left = layout.margin + i * pitch - metrics.min_x * unit;
            const double top = layout.margin + l * line_pitch + metrics.max_y * unit;
            for (const Segment& s : glyph) {
                const Segment p{left + s.x0 * unit, top - s.y0 * unit, left + s.x1 * unit,
                                top - s.y1 * unit};
                box.add(p);
                strokes.push_back(p);
            }
        }
    }
    if (box.empty) {
        error = "the text draws no strokes in this font";
        return false;
    }
    const Page& page = layout.page;
    // Strokes may lie exactly on a margin, since the layout puts the font's extremes there; the
    // tolerance keeps rounding from rejecting them.
    const double eps = 1e-9;
    if (box.x0 < layout.margin - eps || box.y0 < layout.margin - eps ||
        box.x1 > page.width - layout.margin + eps || box.y1 > page.height - layout.margin + eps) {
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      "the text takes %.1f x %.1f mm, from (%.1f, %.1f) to (%.1f, %.1f) mm; the "
                      "page is %.1f x %.1f mm with a %.1f mm margin, which leaves %.1f x %.1f mm "
                      "(use a smaller --height, --wrap or a larger --page)",
                      box.x1 - box.x0, box.y1 - box.y0, box.x0, box.y0, box.x1, box.y1, page.width,
                      page.height, layout.margin, page.width - 2 * layout.margin,
                      page.height - 2 * layout.margin);
        error = buf;
        return false;
    }
    // Machine coordinates: y upward, from the lower-left corner or the centre.
    const double dx = layout.centre_origin ? -page.width / 2 : 0;
    // On a 210 x 297 page the top-left corner becomes (0, 297), or (-105, 148.5) with the origin
    // at the centre. The flip comes after the margin check, which works in page coordinates.
    const double dy = layout.centre_origin ? page.height / 2 : page.height;
    for (Segment& s : strokes) {
        s = {s.x0 + dx, dy - s.y0, s.x1 + dx, dy - s.y1};
    }
    return true;
}

// Keeps the order and direction of the strokes. A stroke continues the path only if it starts
// where the one before ended, so every path has at least two points.
std::vector<PenPath> paths_in_order(const std::vector<Segment>& strokes) {
    std::vector<PenPath> paths;
    for (const Segment& s : strokes) {
        if (paths.empty() || !same(paths.back().back(), s.x0, s.y0)) {
            paths.push_back({{s.x0, s.y0}});
        }
        paths.back().push_back({s.x1, s.y1});
    }
    return paths;
}

// Greedy search: from the pen's place, go to the nearest end of an undrawn stroke, draw it to its
// other end and repeat. Strokes may be reversed, and the result is usually short but not
// guaranteed to be the shortest.
std::vector<PenPath> paths_optimised(const std::vector<Segment>& strokes, MachinePoint home) {
    const size_t n = strokes.size();
    std::vector<PenPath> paths;
    if (n == 0) return paths;
    // A grid of the strokes' ends, about two ends a cell.
    Box box;
    for (const Segment& s : strokes)
        box.add(s);
    // A lone horizontal or vertical line has no extent on one axis; the lower bound keeps the cell
    // size and the divisions below from being zero.
    const double w = std::max(box.x1 - box.x0, 1e-3), h = std::max(box.y1 - box.y0, 1e-3);
    // As many cells as strokes, and so two ends each: 1000 strokes on 100 x 40 mm give 2 mm cells,
    // 51 columns and 21 rows. The cap of 4096 bounds the grid for long, thin drawings.
    const double cell = std::max(std::sqrt(w * h / static_cast<double>(n)), 1e-3);
    const int cols = std::min(4096, static_cast<int>(w / cell) + 1);
    const int rows = std::min(4096, static_cast<int>(h / cell) + 1);
    const double cw = w / cols + 1e-12, ch = h / rows + 1e-12;
    std::vector<std::vector<uint32_t>> grid(static_cast<size_t>(cols) * rows);  // 2 * stroke + end
    auto cell_of = [&](double x, double y, int& cx, int& cy) {
        // The clamp keeps the far edge inside the last cell and gives a pen outside the drawing,
        // such as one at home, the nearest edge cell.
        cx = std::clamp(static_cast<int>((x - box.x0) / cw), 0, cols - 1);
        cy = std::clamp(static_cast<int>((y - box.y0) / ch), 0, rows - 1);
    };
    auto end_point = [&](uint32_t e) {
        // End e belongs to stroke e / 2; even is its start, odd its finish, so e ^ 1 is the
        // opposite end.
        const Segment& s = strokes[e / 2];
        return e % 2 == 0 ? MachinePoint{s.x0, s.y0} : MachinePoint{s.x1, s.y1};
    };
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t e = 2 * i; e < 2 * i + 2; ++e) {
            int cx, cy;
            const MachinePoint p = end_point(e);
            cell_of(p.x, p.y, cx, cy);
            grid[static_cast<size_t>(cy) * cols + cx].push_back(e);
        }
    }
    std::vector<bool> used(n, false);
    MachinePoint pen = home;
    for (size_t drawn = 0; drawn < n; ++drawn) {
        int cx, cy;
        cell_of(pen.x, pen.y, cx, cy);
        // Rings of cells round the pen's, until no nearer end can be further out.
        uint32_t best = 0;
        double best_d = std::numeric_limits<double>::infinity();
        // An end in ring r lies at least r - 1 cells from the pen, also when
        // the pen is outside the grid and its cell the nearest edge cell.
        for (int r = 0;; ++r) {
            // With 2 mm cells, ring 3 is skipped once an end within 4 mm is known. The next line
            // ends the search when the rings have passed the whole grid.
            if (best_d <= (r - 1) * std::min(cw, ch)) break;
            if (r > cols + rows) break;
            for (int y = cy - r; y <= cy + r; ++y) {
                if (y < 0 || y >= rows) continue;
                const bool edge_row = y == cy - r || y == cy + r;
                // Only the ring's border is visited: the top and bottom rows cell by cell, the
                // rows between at their two side cells. Ring 2 has 5 + 5 + 3 * 2 = 16 cells.
                for (int x = cx - r; x <= cx + r; x += (edge_row ? 1 : 2 * r)) {
                    if (x >= 0 && x < cols) {
                        auto& bucket = grid[static_cast<size_t>(y) * cols + x];
                        // Ends of drawn strokes are squeezed out while the bucket is scanned, so
                        // later searches do not meet them again.
                        size_t keep = 0;
                        for (size_t k = 0; k < bucket.size(); ++k) {
                            const uint32_t e = bucket[k];
                            if (used[e / 2]) continue;
                            bucket[keep++] = e;
                            const double d = dist(pen, end_point(e));
                            // On equal distances the lower number wins, which makes the result
                            // independent of the order in which cells are visited.
                            if (d < best_d || (d == best_d && e < best)) best_d = d, best = e;
                        }
                        bucket.resize(keep);
                    }
                    if (r == 0) break;
                }
            }
        }
        used[best / 2] = true;
        const MachinePoint from = end_point(best), to = end_point(best ^ 1);
        // No lift when the next stroke starts where the pen already is.
        if (paths.empty() || !same(paths.back().back(), from.x, from.y)) paths.push_back({from});
        paths.back().push_back(to);
        pen = to;
    }
    return paths;
}

Travel travel_of(const std::vector<PenPath>& paths, MachinePoint home) {
    Travel t;
    MachinePoint pen = home;
    // These two legs are also part of pen_up below, so the two figures must not be added. From
    // home (0, 0), a path from (3, 4) to (3, 0) gives home_legs 8, pen_up 8, pen_down 4 and one
    // lift.
    if (!paths.empty())
        t.home_legs = dist(home, paths.front().front()) + dist(paths.back().back(), home);
    for (const PenPath& p : paths) {
        t.pen_up += dist(pen, p.front());
        for (size_t i = 1; i < p.size(); ++i)
            t.pen_down += dist(p[i - 1], p[i]);
        pen = p.back();
        ++t.lifts;
    }
    t.pen_up += dist(pen, home);
    return t;
}

std::string hpgl_of(const std::vector<PenPath>& paths, const HpglOptions& options) {
    constexpr double UNITS_PER_MM = 40;
    // HPGL takes whole plotter units of 0.025 mm: 10 mm is 400.
    auto unit = [](double mm) { return std::to_string(std::lround(mm * UNITS_PER_MM)); };
    std::string out = "IN;\nSP" + std::to_string(options.pen) + ";\n";
    if (options.velocity > 0) out += "VS" + number(options.velocity, 1) + ";\n";
    out += "PA;\n";
    for (const PenPath& p : paths) {
        out += "PU" + unit(p[0].x) + "," + unit(p[0].y) + ";\n";
        // A few points a command keeps the lines short for small buffers.
        for (size_t i = 1; i < p.size(); i += 8) {
            out += "PD";
            for (size_t k = i; k < std::min(p.size(), i + 8); ++k) {
                if (k > i) out += ",";
                out += unit(p[k].x) + "," + unit(p[k].y);
            }
            out += ";\n";
        }
    }
    out += "PU;\nSP0;\n";
    return out;
}

std::string gcode_of(const std::vector<PenPath>& paths, const GcodeOptions& o,
                     const std::string& comment) {
    auto n = [](double v) { return number(v, 3); };
    std::string dwell;
    // G4 P is read as milliseconds by some controllers and as seconds by others: a dwell of 0.15
    // is written as 150 or 0.15.
    if (o.dwell > 0) dwell = "G4 P" + (o.dwell_ms ? n(o.dwell * 1000) : n(o.dwell)) + "\n";
    std::string up, down;
    switch (o.lift) {
        case GcodeOptions::Lift::z:
            up = "G0 Z" + n(o.up) + "\n";
            down = "G1 Z" + n(o.down) + " F" + n(o.plunge) + "\n";
            break;
        case GcodeOptions::Lift::spindle:
            // A lift value of 0 or less switches the spindle output off instead of setting a
            // speed.
            up = o.up > 0 ? "M3 S" + n(o.up) + "\n" : "M5\n";
            down = "M3 S" + n(o.down) + "\n";
            break;
        case GcodeOptions::Lift::servo:
            up = "M280 P0 S" + n(o.up) + "\n";
            down = "M280 P0 S" + n(o.down) + "\n";
            break;
    }
    // The wait belongs to both strings, so the pen has time to settle after each lift and each
    // lowering before the next move.
    up += dwell;
    down += dwell;
    // The pen is raised before the first move, so it does not draw on the way to the first path.
    std::string out = "(" + comment + ")\nG21 G90\n" + up;
    for (const PenPath& p : paths) {
        out += "G0 X" + n(p[0].x) + " Y" + n(p[0].y) + "\n";
        out += down;
        for (size_t i = 1; i < p.size(); ++i) {
            out += "G1 X" + n(p[i].x) + " Y" + n(p[i].y);
            // The feed rate stays in force until changed. It is set again on each path because
            // lowering by Z sets the plunge rate.
            if (i == 1) out += " F" + n(o.feed);
            out += "\n";
        }
        out += up;
    }
    // The pen is already up here, from the last path or, without paths, from the header.
    out += "G0 X0 Y0\nM2\n";
    return out;
}

}  // namespace kit
