/*
 * Reads and writes JHF text, in which a coordinate is one character counted from 'R' and y grows
 * downward. For reading, parse_jhf turns the text into records, then jhf_source gives the records
 * character codes, turns y upward from the baseline and builds the SourceFont that fit_to_grid
 * takes. For writing, jhf_from_font goes straight from stroke words to text, choosing a scale that
 * keeps coordinates printable. Its pen-ups and centring are laid out to suit the reading path.
 */
#include "tools/jhf.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace kit {

namespace {

// A character's value is its distance from 'R': 'M' is -5, 'R' is 0 and 'W' is 5.
constexpr int ORIGIN = 'R';

// The field's digits, right-aligned in blanks; -1 when it is not a number.
int field_number(std::string_view f) {
    // Blanks may only lead: "  12" is 12, but "12 " is not a number. The callers pass at most 5
    // columns, so the sum cannot overflow.
    size_t i = 0;
    while (i < f.size() && f[i] == ' ')
        ++i;
    if (i == f.size()) return -1;
    int v = 0;
    for (; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9') return -1;
        v = v * 10 + (f[i] - '0');
    }
    return v;
}

std::string_view strip_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

// On failure `glyphs` still holds the records read before the bad one.
bool parse_jhf(const std::string& text, std::vector<JhfGlyph>& glyphs, std::string& error) {
    glyphs.clear();
    // The views point into `text` and copy nothing. A last line without a newline counts, and a
    // final newline adds no empty line.
    std::vector<std::string_view> lines;
    const std::string_view all(text);
    for (size_t at = 0; at < all.size();) {
        size_t eol = all.find('\n', at);
        if (eol == std::string_view::npos) eol = all.size();
        lines.push_back(strip_cr(all.substr(at, eol - at)));
        at = eol + 1;
    }
    auto fail = [&](size_t index, const std::string& why) {
        error = "line " + std::to_string(index + 1) + ": " + why;
        return false;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view head = lines[i];
        if (head.find_first_not_of(' ') == std::string_view::npos) continue;  // blank
        // Ten columns guarantee the number, the count and both bearing characters, so the substr
        // calls and data[0] and data[1] below are in range.
        if (head.size() < 10) {
            return fail(i,
                        "a glyph record starts with a 5-column number, a 3-column pair "
                        "count and two bearings (10 columns at least)");
        }
        JhfGlyph g;
        g.line_no = static_cast<int>(i + 1);
        g.number = field_number(head.substr(0, 5));
        const int count = field_number(head.substr(5, 3));
        if (g.number < 0) return fail(i, "columns 1-5 must hold the glyph number");
        if (count < 1) return fail(i, "columns 6-8 must hold the pair count, 1 or more");
        // The data: 2 x count characters from column 9, across wrapped lines.
        const size_t need = 2 * static_cast<size_t>(count);
        std::string data(head.substr(8));
        const size_t first = i;
        // Moves the outer loop's index along, so the next record is looked for after the last
        // wrapped line. `first` remembers where the record began, for the messages.
        while (data.size() < need && i + 1 < lines.size()) {
            ++i;
            data += lines[i];
        }
        if (data.size() < need) {
            return fail(first, "the record has " + std::to_string(data.size() / 2) +
                                   " pairs of the " + std::to_string(count) +
                                   " its count gives; the file ends in it");
        }
        if (data.size() > need) {
            return fail(i, "the record has more than the " + std::to_string(count) +
                               " pairs its count gives");
        }
        for (size_t k = 0; k < data.size(); k += 2) {
            const char a = data[k], b = data[k + 1];
            const bool printable = a >= ' ' && a <= '~' && b >= ' ' && b <= '~';
            // " R" lifts the pen from the second pair on. The first pair holds the bearings, where
            // a blank is an error.
            const bool pen_up = k >= 2 && a == ' ' && b == 'R';
            if (!printable || (!pen_up && (a == ' ' || b == ' '))) {
                return fail(first, "pair " + std::to_string(k / 2 + 1) +
                                       " of the record is neither a coordinate pair nor \" R\"");
            }
        }
        g.left = data[0] - ORIGIN;
        g.right = data[1] - ORIGIN;
        std::vector<GridPoint> path;
        // The data "MWRMRV RPSTS" has bearings -5 and 5 and gives two lines, (0,-5)-(0,4) and
        // (-2,1)-(2,1). The check above leaves pen-up as the one meaning of a blank here, and
        // pen-ups in a row add no empty line.
        for (size_t k = 2; k < need; k += 2) {
            if (data[k] == ' ') {
                if (!path.empty()) g.lines.push_back(path);
                path.clear();
                continue;
            }
            path.push_back({data[k] - ORIGIN, data[k + 1] - ORIGIN});
        }
        if (!path.empty()) g.lines.push_back(path);
        glyphs.push_back(std::move(g));
    }
    return true;
}

SourceFont jhf_source(const std::vector<JhfGlyph>& glyphs, JhfMap map) {
    SourceFont font;
    font.cap_height = 21;
    int outside = 0, repeated = 0;
    std::array<const JhfGlyph*, GLYPHS> chosen{};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // By order, the first record is the space and the record at index 33 is 'A'; otherwise the
        // record's own number is the code.
        const long code = map == JhfMap::order ? 32 + static_cast<long>(i) : glyphs[i].number;
        if (code < 0 || code >= GLYPHS) {
            ++outside;
            continue;
        }
        if (chosen[static_cast<size_t>(code)] != nullptr) ++repeated;
        chosen[static_cast<size_t>(code)] = &glyphs[i];
    }
    // The baseline: the bottom of H, else Hershey's usual +9.
    int baseline = 9;
    if (const JhfGlyph* h = chosen['H']; h != nullptr && !h->lines.empty()) {
        baseline = -1000;
        for (const auto& l : h->lines)
            for (const GridPoint& p : l)
                baseline = std::max(baseline, p.y);
    }
    for (int c = 0; c < GLYPHS; ++c) {
        const JhfGlyph* g = chosen[static_cast<size_t>(c)];
        if (g == nullptr) continue;
        SourceGlyph s;
        // Dividing by 2.0 keeps the half: bearings of -5 and 4 have their middle at -0.5.
        s.centre_x = (g->left + g->right) / 2.0;
        for (const auto& l : g->lines) {
            SourcePolyline line;
            // Turns y upward with the baseline at 0: for a baseline of 9, a y of -12 becomes 21.
            for (const GridPoint& p : l)
                line.push_back({static_cast<double>(p.x), static_cast<double>(baseline - p.y)});
            s.lines.push_back(line);
        }
        font.glyphs[static_cast<size_t>(c)] = s;
    }
    if (outside > 0) {
        font.notes.push_back(counted(outside, "record", "records") + " beyond code 127 skipped");
    }
    if (repeated > 0) {
        font.notes.push_back(counted(repeated, "record repeats", "records repeat") +
                             " a code (the last wins)");
    }
    return font;
}

std::string jhf_from_font(const Words& font, const JhfExport& options,
                          std::vector<std::string>& notes) {
    const Metrics m = guess_metrics(font);
    // Hershey units per grid unit: 4 where every coordinate stays within the
    // characters ' ' + 1 .. '~' (values -49 .. 44), else 2.
    int k = 4;
    // On the grid, x runs from -14 to 14 at 4 units. An off-grid x of 15 would give 46, past '~',
    // and switches the whole font to 2 units, where coordinates of 0..15 give x from -7 to 23 and
    // y from -21 to 39.
    for (int c = 0; c < GLYPHS && k == 4; ++c) {
        for (const Stroke& s : glyph_strokes(font, c)) {
            for (const GridPoint& p : {s.a, s.b}) {
                const int x = k * p.x - 7 * k / 2, y = 9 - k * (p.y - m.baseline);
                if (x < -49 || x > 44 || y < -49 || y > 44) k = 2;
            }
        }
    }
    const int first = options.all_codes ? 0 : 32;
    int skipped = 0;
    for (int c = 0; c < first; ++c)
        if (!glyph_strokes(font, c).empty()) ++skipped;
    if (skipped > 0) {
        notes.push_back(counted(skipped, "glyph", "glyphs") +
                        " below code 32 not written (JHF's ASCII sets start at space; "
                        "--all-codes writes them, numbered by code)");
    }
    std::string out;
    auto ch = [](int v) { return static_cast<char>(ORIGIN + v); };
    for (int c = first; c < GLYPHS; ++c) {
        std::string data;
        // The bearings lie evenly about 0, where column 3.5 also falls, so jhf_source finds a
        // centre of 0 and fit_to_grid's default centre puts the columns back.
        data += ch(-4 * k);
        data += ch(4 * k);
        bool have_end = false;
        GridPoint end{}, dir{};
        for (const Stroke& s : glyph_strokes(font, c)) {
            const GridPoint d{s.b.x - s.a.x, s.b.y - s.a.y};
            // A stroke that starts where the last one ended goes on without lifting the pen. If it
            // also runs straight on, as (0,0)-(2,0) and (2,0)-(5,0) do, the pen is lifted all the
            // same, because merged would make one stroke of the two on reading back.
            const bool joins = have_end && s.a == end;
            const bool straight_on =
                joins && d.x * dir.y - d.y * dir.x == 0 && d.x * dir.x + d.y * dir.y > 0;
            if (!joins || straight_on) {
                if (have_end) data += " R";
                data += ch(k * s.a.x - 7 * k / 2);
                // The baseline row becomes 9 and higher rows smaller values: with baseline 2 and 4
                // units, row 7 gives 9 - 20 = -11.
                data += ch(9 - k * (s.a.y - m.baseline));
            }
            data += ch(k * s.b.x - 7 * k / 2);
            data += ch(9 - k * (s.b.y - m.baseline));
            end = s.b;
            dir = d;
            have_end = true;
        }
        char head[16];
        // The columns match those parse_jhf reads. 24 separate strokes make 72 pairs with the
        // bearings, well within three digits. A glyph without strokes still gets a record with a
        // count of 1, so mapping by order stays in step.
        std::snprintf(head, sizeof head, "%5d%3d", c, static_cast<int>(data.size() / 2));
        std::string record = head + data;
        if (options.wrap > 0) {
            // The width covers the number and count columns too. parse_jhf wants 10 columns on a
            // record's first line, so a smaller wrap could not be read back.
            for (size_t at = 0; at < record.size(); at += static_cast<size_t>(options.wrap)) {
                out += record.substr(at, static_cast<size_t>(options.wrap));
                out += '\n';
            }
        } else {
            out += record;
            out += '\n';
        }
    }
    return out;
}

}  // namespace kit
