#include "tools/lff.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <string_view>
#include <vector>

namespace kit {

namespace {

struct Vertex {
    double x, y;
    double bulge = 0;  // shapes the segment from the previous vertex to this one
};
struct Body {
    std::vector<std::vector<Vertex>> lines;
    std::vector<std::pair<char32_t, int>> references;  // code, line number
    std::vector<int> order;  // per element: -1 a reference (in turn), else index into lines
    int line_no = 0;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool hex_value(std::string_view s, char32_t& out) {
    if (s.empty() || s.size() > 6) return false;
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool real_value(std::string_view s, double& out) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// The arc from p to q whose bulge is b (tan of a quarter of its angle,
// positive counter-clockwise), as points after p up to q, no step turning
// more than 1/16 of a circle.
void arc_points(const Vertex& p, const Vertex& q, std::vector<SourcePoint>& out) {
    const double theta = 4 * std::atan(q.bulge);
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double chord = std::hypot(dx, dy);
    if (chord == 0 || std::abs(theta) < 1e-9) {
        out.push_back({q.x, q.y});
        return;
    }
    // The centre lies on the chord's bisector, to the left for a
    // counter-clockwise arc.
    const double h = (chord / 2) / std::tan(theta / 2);
    const double cx = (p.x + q.x) / 2 - dy / chord * h, cy = (p.y + q.y) / 2 + dx / chord * h;
    const double r = std::hypot(p.x - cx, p.y - cy);
    const double a0 = std::atan2(p.y - cy, p.x - cx);
    const int steps =
        std::max(1, static_cast<int>(std::ceil(std::abs(theta) / (std::numbers::pi / 8))));
    for (int i = 1; i < steps; ++i) {
        const double a = a0 + theta * i / steps;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    out.push_back({q.x, q.y});
}

}  // namespace

bool parse_lff(const std::string& text, LffFont& font, std::string& error) {
    font = LffFont{};
    font.source.cap_height = 9;
    std::map<char32_t, Body> bodies;
    int line_no = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    Body* body = nullptr;  // the glyph being read
    int repeated = 0;
    int stray = 0;
    int bad_skipped = 0;
    char32_t current = 0;  // the code of the glyph being read
    const std::string_view all(text);
    for (size_t at = 0; at < all.size();) {
        size_t eol = all.find('\n', at);
        if (eol == std::string_view::npos) eol = all.size();
        const std::string_view raw = all.substr(at, eol - at);
        at = eol + 1;
        ++line_no;
        const std::string_view line = trim(raw);
        if (line.empty()) {
            body = nullptr;  // a glyph ends at the first empty line
            continue;
        }
        if (line.front() == '#') {
            // "# Key: value"; a value with ':' in it is cut there, as
            // LibreCAD does. A line with leading blanks is only a comment.
            if (raw.front() != '#') continue;
            const std::string_view entry = line.substr(1);
            const size_t colon = entry.find(':');
            if (colon == std::string_view::npos) continue;
            std::string key(trim(entry.substr(0, colon)));
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string_view value = trim(entry.substr(colon + 1));
            value = trim(value.substr(0, value.find(':')));
            double v;
            if (key == "letterspacing" && real_value(value, v)) font.letter_spacing = v;
            if (key == "wordspacing" && real_value(value, v)) font.word_spacing = v;
            if (key == "name") font.name = std::string(value);
            continue;
        }
        if (line.front() == '[') {
            // The code point: the first run of hex digits.
            const size_t from = line.find_first_of("0123456789abcdefABCDEF");
            const size_t to = line.find_first_not_of("0123456789abcdefABCDEF", from);
            char32_t code;
            if (from == std::string_view::npos ||
                !hex_value(line.substr(from, to == std::string_view::npos ? to : to - from),
                           code)) {
                return fail("expected a glyph code \"[XXXX]\" in hexadecimal");
            }
            if (bodies.count(code) != 0) ++repeated;
            body = &bodies[code];
            *body = Body{};
            current = code;
            body->line_no = line_no;
            continue;
        }
        if (body == nullptr) {
            // A glyph ends at its first empty line, and LibreCAD skips what
            // follows up to the next "[": Debian's symbol fonts have such
            // lines after a stray empty line inside a glyph.
            ++stray;
            continue;
        }
        if (line.front() == 'C') {
            char32_t code;
            if (!hex_value(line.substr(1), code)) {
                return fail("expected a reference \"C\" and a hexadecimal code");
            }
            body->references.push_back({code, line_no});
            body->order.push_back(-1);
            continue;
        }
        std::vector<Vertex> vertices;
        size_t from = 0;
        while (from <= line.size()) {
            size_t to = line.find(';', from);
            if (to == std::string_view::npos) to = line.size();
            const std::string_view v = trim(line.substr(from, to - from));
            from = to + 1;
            if (v.empty()) continue;
            // "x,y", "x,y,A<bulge>", and "x,yA<bulge>" (unicode.lff has one).
            Vertex vx{};
            const size_t a_at = v.find('A');
            std::string_view xy = trim(v.substr(0, a_at));
            if (a_at != std::string_view::npos && !xy.empty() && xy.back() == ',') {
                xy.remove_suffix(1);
            }
            const size_t comma = xy.find(',');
            bool ok = comma != std::string_view::npos && real_value(xy.substr(0, comma), vx.x) &&
                      real_value(xy.substr(comma + 1), vx.y);
            if (ok && a_at != std::string_view::npos) ok = real_value(v.substr(a_at + 1), vx.bulge);
            if (!ok && current >= GLYPHS) {
                // Beyond what an FNT font holds (unicode.lff has "8." at
                // U+FF0C): noted, not fatal.
                ++bad_skipped;
                vertices.clear();
                break;
            }
            if (!ok) {
                return fail(
                    "expected vertices \"x,y\" or \"x,y,A<bulge>\" separated by \";\", "
                    "found \"" +
                    std::string(v.substr(0, 40)) + "\"");
            }
            vertices.push_back(vx);
        }
        if (vertices.size() >= 2) {  // fewer is nothing to draw
            body->order.push_back(static_cast<int>(body->lines.size()));
            body->lines.push_back(std::move(vertices));
        }
    }
    // Glyphs with references resolved, each reference drawing its glyph in place.
    std::map<char32_t, int> state;  // 1 being resolved, 2 done
    std::map<char32_t, std::vector<SourcePolyline>> resolved;
    std::string cycle_error;
    int missing = 0;
    auto resolve = [&](auto&& self, char32_t code) -> bool {
        if (state[code] == 2) return true;
        if (state[code] == 1) return false;
        state[code] = 1;
        const Body& b = bodies[code];
        std::vector<SourcePolyline> out;
        size_t next_ref = 0;
        for (int element : b.order) {
            if (element < 0) {
                const auto& [target, at_line] = b.references[next_ref++];
                if (bodies.count(target) == 0) {
                    ++missing;  // drawn as nothing, as LibreCAD does
                    continue;
                }
                if (!self(self, target)) {
                    if (cycle_error.empty()) {
                        line_no = at_line;
                        cycle_error = "the glyph refers to itself through its references";
                    }
                    return false;
                }
                const auto& inserted = resolved[target];
                out.insert(out.end(), inserted.begin(), inserted.end());
                continue;
            }
            const std::vector<Vertex>& vs = b.lines[static_cast<size_t>(element)];
            SourcePolyline line{{vs[0].x, vs[0].y}};
            for (size_t i = 1; i < vs.size(); ++i)
                arc_points(vs[i - 1], vs[i], line);
            out.push_back(std::move(line));
        }
        resolved[code] = std::move(out);
        state[code] = 2;
        return true;
    };
    int outside = 0;
    for (const auto& [code, b] : bodies) {
        if (code >= GLYPHS) {
            ++outside;
            continue;
        }
        if (!resolve(resolve, code)) return fail(cycle_error);
        SourceGlyph g;
        g.lines = resolved[code];
        double x0 = 1e300, x1 = -1e300;
        for (const SourcePolyline& l : g.lines) {
            for (const SourcePoint& p : l) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
            }
        }
        // LibreCAD stores no cell: the glyph is centred on its strokes.
        g.centre_x = x1 >= x0 ? (x0 + x1) / 2 : 0;
        font.source.glyphs[code] = std::move(g);
    }
    const struct {
        int n;
        const char *one, *many, *what;
    } notes[] = {
        {outside, "glyph", "glyphs", " beyond code 127 skipped"},
        {bad_skipped, "malformed line", "malformed lines", " in glyphs beyond code 127 ignored"},
        {stray, "line", "lines", " outside any glyph ignored (after an empty line)"},
        {missing, "reference", "references", " to glyphs the font lacks ignored"},
        {repeated, "glyph", "glyphs", " given twice (the last wins)"},
    };
    for (const auto& n : notes)
        if (n.n > 0) font.source.notes.push_back(counted(n.n, n.one, n.many) + n.what);
    return true;
}

}  // namespace kit

#include <cstdio>

#include "tools/cp437.h"
#include "tools/svg.h"

namespace kit {

std::string lff_from_font(const Words& font, const LffExport& options) {
    const Metrics m = guess_metrics(font);
    const double s = 9.0 / m.cap_height;  // LFF units per grid unit
    std::string name = options.name;
    for (char& c : name)
        if (c < 0x20 || c > 0x7E || c == ':') c = '_';
    std::string out = "# Format:            LibreCAD Font 1\n";
    out += "# Creator:           strokefont\n";
    out += "# Name:              " + name + "\n";
    out += "# LetterSpacing:     " + number(2 * s, 4) + "\n";
    out += "# WordSpacing:       " + number(8 * s, 4) + "\n";
    out += "# LineSpacingFactor: 1\n";
    for (int c = 1; c < GLYPHS; ++c) {
        const char32_t cp = code_point(c, options.control_symbols);
        if (cp == 0) continue;
        const std::vector<Stroke> strokes = glyph_strokes(font, c);
        if (strokes.empty() && c != 32) continue;
        char head[32];
        std::snprintf(head, sizeof head, "\n[%04x]", static_cast<unsigned>(cp));
        out += head;
        if (cp > 32 && cp < 127) out += std::string(" ") + static_cast<char>(cp);
        out += "\n";
        // Strokes that join go on one polyline.
        bool have_end = false;
        GridPoint end{};
        auto point = [&](const GridPoint& p) {
            return number(p.x * s, 4) + "," + number((p.y - m.baseline) * s, 4);
        };
        for (const Stroke& st : strokes) {
            if (have_end && st.a == end) {
                out += ";" + point(st.b);
            } else {
                if (have_end) out += "\n";
                out += point(st.a) + ";" + point(st.b);
            }
            end = st.b;
            have_end = true;
        }
        if (have_end) out += "\n";
    }
    return out;
}

}  // namespace kit
