// The stroke-font toolkit's formats and conversions, apart from the command
// line: FNT analysis, JHF and LFF reading and writing, fitting onto the grid,
// SVG and SVG fonts, plot layout, drawing order, HPGL and G-code, and the
// pictures the library draws.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/fnt_text.h"
#include "tools/font.h"
#include "tools/grid_fit.h"
#include "tools/jhf.h"
#include "tools/lff.h"
#include "tools/pictures.h"
#include "tools/plot.h"
#include "tools/svg.h"
#include "tools/trace.h"

namespace {

using kit::GridPoint;
using kit::Segment;
using kit::Stroke;
using kit::Words;

// The default stroke font, as the build puts it beside the tests.
Words default_font() {
    Words w;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. The name is relative, so the tests must run in the directory that
    // holds the font.
    EXPECT_TRUE(kit::read_fnt("sdflt.fnt", w, error)) << error;
    return w;
}

Words empty_font() {
    Words w;
    // An end marker in the first slot means a glyph without strokes, so each glyph starts out
    // empty and a test sees only what it sets.
    w.fill(kit::STROKE_END);
    return w;
}

void set_glyph(Words& w, int code, const std::vector<Stroke>& strokes) {
    // Writes all the slots of the glyph, filling the rest with end markers, so no stroke of an
    // earlier shape survives. Strokes beyond the last slot are ignored. With 24 slots a glyph, A
    // (65) begins at word 1560.
    for (int s = 0; s < kit::SLOTS; ++s) {
        w[static_cast<size_t>(code * kit::SLOTS + s)] =
            s < static_cast<int>(strokes.size()) ? kit::encode(strokes[static_cast<size_t>(s)])
                                                 : kit::STROKE_END;
    }
}

// Strokes as unordered point pairs, for comparisons that ignore direction.
using Key = std::tuple<long, long, long, long>;
// Rounding to whole multiples of quantum lets coordinates that differ by floating-point noise
// compare equal. A multiset keeps repeats, so a stroke drawn twice does not match one drawn once.
std::multiset<Key> undirected(const std::vector<Segment>& segs, double quantum) {
    std::multiset<Key> out;
    for (const Segment& s : segs) {
        Key a{std::lround(s.x0 / quantum), std::lround(s.y0 / quantum), std::lround(s.x1 / quantum),
              std::lround(s.y1 / quantum)};
        // The same stroke from its other end. Keeping the smaller of the two gives both directions
        // one key: (3, 7) to (1, 2) is stored as 1, 2, 3, 7.
        Key b{std::get<2>(a), std::get<3>(a), std::get<0>(a), std::get<1>(a)};
        out.insert(std::min(a, b));
    }
    return out;
}

// ---------------------------------------------------------------------------
// FNT analysis
// ---------------------------------------------------------------------------

TEST(font_analysis, the_default_font_has_no_problems_and_its_metrics) {
    const kit::Analysis a = kit::analyse(default_font());
    // Lists each problem by name, which says more on failure than a count would.
    for (const kit::Problem& p : a.problems)
        ADD_FAILURE() << p.kind << ": " << p.text;
    EXPECT_EQ(a.metrics.baseline, 2);
    EXPECT_EQ(a.metrics.cap_height, 5);
    EXPECT_EQ(a.metrics.x_height, 3);
    EXPECT_EQ(a.glyphs_with_strokes, 126);  // all but 0 and the space
}

TEST(font_analysis, each_kind_of_problem_is_found_where_it_is) {
    struct Case {
        const char* kind;
        int code;
        std::vector<uint16_t> words;  // glyph 'A' ... as stored
        size_t file_bytes;
    };
    // A valid stroke put in front of the bad word, so that the glyph does not also count as empty.
    const uint16_t ok = kit::encode({{1, 2}, {3, 7}});
    // Each row must raise exactly one problem. A column of 8 is off the grid of 0 to 7, a
    // duplicate counts even when drawn the other way, and a stroke after an end marker is hidden.
    // The right file size is 128 glyphs x 24 slots x 2 bytes = 6144, so 6000 and 6145 are both
    // wrong.
    const Case cases[] = {
        {"off-grid", 'A', {ok, kit::encode({{8, 0}, {1, 1}})}, 6144},
        {"deleted", 'A', {ok, 0x9E9E}, 6144},
        {"deleted", 'A', {0xEEEE}, 6144},
        {"end-marker", 'A', {ok, 0x8F8F}, 6144},
        {"hidden", 'A', {ok, kit::STROKE_END, ok}, 6144},
        {"duplicate", 'A', {ok, kit::encode({{3, 7}, {1, 2}})}, 6144},
        {"empty", 'A', {}, 6144},
        {"size", 'A', {ok}, 6000},
        {"size", 'A', {ok}, 6145},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " in a file of " + std::to_string(c.file_bytes));
        // Starts again from the default font, which has no problems of its own, so whatever is
        // reported comes from the changed glyph or the size.
        Words w = default_font();
        for (int s = 0; s < kit::SLOTS; ++s) {
            w[static_cast<size_t>(c.code * kit::SLOTS + s)] = s < static_cast<int>(c.words.size())
                                                                  ? c.words[static_cast<size_t>(s)]
                                                                  : kit::STROKE_END;
        }
        const kit::Analysis a = kit::analyse(w, c.file_bytes);
        ASSERT_EQ(a.problems.size(), 1u) << (a.problems.empty() ? "" : a.problems[0].kind);
        EXPECT_EQ(a.problems[0].kind, c.kind);
        // A wrong size concerns the file as a whole, so only the other kinds have to name the
        // glyph.
        if (std::string(c.kind) != "size") {
            EXPECT_NE(a.problems[0].text.find("glyph 65 'A'"), std::string::npos)
                << a.problems[0].text;
        }
    }
}

TEST(font_analysis, metrics_follow_the_capitals) {
    Words w = empty_font();
    for (int c = 'A'; c <= 'Z'; ++c)
        set_glyph(w, c, {{{1, 1}, {1, 6}}});  // caps from row 1 to 6
    // Q reaches row 0, yet the baseline must stay at 1, where the other 25 capitals stand. The
    // tail shows only in min_y. Cap height is 6 - 1 = 5 and the x gives 4 - 1 = 3.
    set_glyph(w, 'Q', {{{1, 0}, {1, 6}}});    // one with a tail
    set_glyph(w, 'x', {{{1, 1}, {4, 4}}});
    const kit::Metrics m = kit::guess_metrics(w);
    EXPECT_EQ(m.baseline, 1);
    EXPECT_EQ(m.cap_height, 5);
    EXPECT_EQ(m.x_height, 3);
    EXPECT_EQ(m.min_y, 0);
    EXPECT_EQ(m.max_y, 6);
}

// ---------------------------------------------------------------------------
// JHF
// ---------------------------------------------------------------------------

TEST(jhf, records_are_read_by_fixed_columns_and_counts) {
    // A glyph number of 4 digits with a count of 101 that runs into it, a
    // wrapped record whose continuation starts with a pen-up, CRLF ends.
    std::string long_data = "JZ";
    // 100 pairs after the bearings make the count of 101. Number 50 is the pen-up, which leaves 50
    // points before it and 49 after.
    for (int i = 0; i < 100; ++i)
        long_data += (i == 50 ? " R" : "RR");
    // A coordinate is the letter's distance from R, and the count includes the bearing pair. In
    // the first record JZ gives -8 and 8, RF and R[ give (0, -12) and (0, 9), then come a pen-up
    // and two more points: 6 pairs in all.
    const std::string text = "  901  6JZRFR[ RNPVP\n" + std::string(" 3302101") + long_data +
                             "\r\n" + "12345  4JZRF\n RR[\n";
    std::vector<kit::JhfGlyph> g;
    std::string error;
    ASSERT_TRUE(kit::parse_jhf(text, g, error)) << error;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].number, 901);
    EXPECT_EQ(g[0].left, -8);
    EXPECT_EQ(g[0].right, 8);
    ASSERT_EQ(g[0].lines.size(), 2u);
    EXPECT_EQ(g[0].lines[0], (std::vector<GridPoint>{{0, -12}, {0, 9}}));
    EXPECT_EQ(g[0].lines[1], (std::vector<GridPoint>{{-4, -2}, {4, -2}}));
    EXPECT_EQ(g[1].number, 3302);
    ASSERT_EQ(g[1].lines.size(), 2u);
    EXPECT_EQ(g[1].lines[0].size(), 50u);
    EXPECT_EQ(g[1].lines[1].size(), 49u);
    EXPECT_EQ(g[2].number, 12345);
    ASSERT_EQ(g[2].lines.size(), 2u);  // "RF", pen up, "R["
    // A line of a single point is kept by the parser and not dropped.
    EXPECT_EQ(g[2].lines[1], (std::vector<GridPoint>{{0, 9}}));
}

TEST(jhf, malformed_records_are_refused_with_their_line) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"  901  6JZRFR[ RNPVP\n  902  3JZR\n", "line 2: the record has 1 pairs of the 3"},
        {"  901  2JZRFRR\n", "line 1: the record has more than the 2 pairs"},
        {"  90x  2JZRF\n", "line 1: columns 1-5 must hold the glyph number"},
        {"  901  0JZ\n", "line 1: columns 6-8 must hold the pair count"},
        {"\n\n  901\n", "line 3: a glyph record starts with"},
        {"  901  3JZR\tRF\n", "line 1: pair 2 of the record is neither"},
        {"  901  3JZR RF\n", "line 1: pair 2 of the record is neither"},  // " R" is a pen-up...
        {"  901  2J RF\n", "line 1: pair 1 of the record is neither"},    // ...never a bearing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<kit::JhfGlyph> g;
        std::string error;
        // Only part of the message is compared, so the tail of the wording may change without
        // breaking the test.
        EXPECT_FALSE(kit::parse_jhf(c.text, g, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(jhf, the_default_font_goes_out_and_comes_back_to_the_same_strokes) {
    const Words font = default_font();
    struct Case {
        kit::JhfExport options;
        kit::JhfMap map;
        int first;
    };
    // Without all codes the export starts at the space, so its first record has to land on code
    // 32. With all codes it starts at 0, and the comparison below starts there too.
    const Case cases[] = {
        {{false, 0}, kit::JhfMap::order, 32},
        {{false, 72}, kit::JhfMap::order, 32},  // hard-wrapped as the original distribution
        {{true, 0}, kit::JhfMap::number, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wrap " + std::to_string(c.options.wrap) + ", all codes " +
                     std::to_string(c.options.all_codes));
        std::vector<std::string> notes;
        const std::string jhf = kit::jhf_from_font(font, c.options, notes);
        EXPECT_EQ(notes.empty(), c.options.all_codes);  // codes 1..31 noted as left out
        if (c.options.wrap > 0) {
            // Measures each line without its newline, which may come on top of the 72 columns.
            for (size_t at = 0, eol; (eol = jhf.find('\n', at)) != std::string::npos; at = eol + 1)
                EXPECT_LE(eol - at, 72u);
        }
        std::vector<kit::JhfGlyph> glyphs;
        std::string error;
        ASSERT_TRUE(kit::parse_jhf(jhf, glyphs, error)) << error;
        // 128 - 32 = 96 records, or all 128.
        EXPECT_EQ(glyphs.size(), static_cast<size_t>(128 - c.first));
        Words back;
        kit::ImportReport report;
        ASSERT_TRUE(kit::fit_to_grid(kit::jhf_source(glyphs, c.map), {}, back, report, error))
            << error;
        for (int code = c.first; code < kit::GLYPHS; ++code) {
            for (int s = 0; s < kit::SLOTS; ++s) {
                const size_t i = static_cast<size_t>(code * kit::SLOTS + s);
                // Compares the raw words slot by slot. That also demands the same order and
                // direction of strokes and the same end markers, which is stricter than comparing
                // shapes.
                ASSERT_EQ(back[i], font[i]) << kit::glyph_name(code) << " slot " << s;
            }
        }
        EXPECT_EQ(report.lost, 0);
        // Export uses whole multiples of the grid, so coming back needs no rounding beyond
        // floating-point noise.
        EXPECT_LT(report.max_deviation, 1e-9);
    }
}

TEST(jhf, export_writes_what_the_format_allows) {
    std::vector<std::string> notes;
    const std::string jhf = kit::jhf_from_font(default_font(), {}, notes);
    size_t lines = 0;
    for (size_t at = 0, eol; (eol = jhf.find('\n', at)) != std::string::npos;
         at = eol + 1, ++lines) {
        const std::string line = jhf.substr(at, eol - at);
        ASSERT_GE(line.size(), 10u);
        // Columns 6 to 8 hold the count. With 8 columns of header and two characters a pair, a
        // count of 6 means a line of 20 characters.
        const int count = std::stoi(line.substr(5, 3));
        EXPECT_EQ(line.size(), 8 + 2 * static_cast<size_t>(count)) << line;
        for (size_t k = 8; k < line.size(); k += 2) {
            // A blank may occur only as the first half of a pen-up. In a coordinate pair both
            // characters must lie above the space, or a reader could take the pair for a pen-up.
            const bool pen_up = line.compare(k, 2, " R") == 0;
            EXPECT_TRUE(pen_up || (line[k] > ' ' && line[k + 1] > ' ')) << line;
        }
        EXPECT_EQ(line.substr(8, 2), "Bb") << line;  // the cell -16 .. 16 at 4 units a grid unit
    }
    // One record a line for codes 32 to 127.
    EXPECT_EQ(lines, 96u);
}

// ---------------------------------------------------------------------------
// LFF
// ---------------------------------------------------------------------------

TEST(lff, headers_arcs_and_references_are_read_as_librecad_does) {
    // One text covers the reader's special cases. An A after a vertex bulges the line that leads
    // to it, and a bulge of 1 is a half circle. A line starting with C draws in the glyph of that
    // code.
    const std::string text =
        "# Format:            LibreCAD Font 1\n"
        "# LetterSpacing:     2.5\n"
        "# WordSpacing: 7: ignored after a colon\n"
        " # License: not a header (leading blank)\n"
        "# Name: Test\n"
        "\n"
        "[0055] U\n"
        "0,9;0,2;4,2,A1;4,9\n"
        "\n"
        "# a comment between glyphs\n"
        "[#0041]\n"
        "0,0;2,9;4,0\n"
        "1,3\n"  // one vertex: nothing to draw
        "\n"
        "[[0049]\n"
        "2,0;2,9\n"
        "\n"
        "[0049]\n"  // given again: the last wins
        "1,0;1,9\n"
        "\n"
        "[00da] \xC3\x9A\n"
        "C0055\n"
        "2,10;3,11\n"
        "\n"
        "[004f]\n"
        "C00da\n"
        "0,0;1,1A-1\n";  // the bulge written straight after y
    kit::LffFont font;
    std::string error;
    ASSERT_TRUE(kit::parse_lff(text, font, error)) << error;
    EXPECT_EQ(font.letter_spacing, 2.5);
    EXPECT_EQ(font.word_spacing, 7);
    EXPECT_EQ(font.name, "Test");
    const auto& u = font.source.glyphs['U'];
    ASSERT_TRUE(u.has_value());
    ASSERT_EQ(u->lines.size(), 1u);
    // The semicircle from (0, 2) to (4, 2), counter-clockwise: below the chord.
    const kit::SourcePolyline& l = u->lines[0];
    // The arc is broken into straight pieces, so the line has many more points than the four
    // vertices in the text.
    ASSERT_GT(l.size(), 5u);
    double lowest = 99;
    // Skips (0, 9) and (0, 2) at the start and (4, 9) at the end. What remains are the arc's
    // points, at distance 2 from the centre (2, 2), and the lowest of them must reach y = 0.
    for (size_t i = 2; i + 1 < l.size(); ++i) {
        EXPECT_NEAR(std::hypot(l[i].x - 2, l[i].y - 2), 2, 1e-9) << i;
        lowest = std::min(lowest, l[i].y);
    }
    EXPECT_NEAR(lowest, 0, 1e-9);
    EXPECT_EQ(l.front().x, 0);
    EXPECT_EQ(l.front().y, 9);
    EXPECT_EQ(l.back().x, 4);
    EXPECT_EQ(l.back().y, 9);
    ASSERT_TRUE(font.source.glyphs['A'].has_value());
    // The lone vertex 1,3 adds no second line, and it leaves the centre at 2, halfway between 0
    // and 4.
    EXPECT_EQ(font.source.glyphs['A']->lines.size(), 1u);
    EXPECT_EQ(font.source.glyphs['A']->centre_x, 2);
    ASSERT_TRUE(font.source.glyphs['I'].has_value());
    // x = 1 is from the later entry for this code; the earlier one had x = 2.
    EXPECT_EQ(font.source.glyphs['I']->lines[0][0].x, 1);
    // O (a test of references): U's line, then the accent, then its own arc.
    ASSERT_TRUE(font.source.glyphs['O'].has_value());
    // The reference goes through two levels: 004f draws 00da, which draws 0055. What is drawn in
    // comes first and the glyph's own line last, so the order of the three is fixed.
    const auto& o = font.source.glyphs['O']->lines;
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].size(), l.size());
    EXPECT_EQ(o[1].front().x, 2);
    EXPECT_EQ(o[1].front().y, 10);
    EXPECT_GT(o[2].size(), 2u);               // the half circle from (0, 0) to (1, 1)
    EXPECT_NE(font.source.notes.size(), 0u);  // U+00DA lies beyond code 127
}

TEST(lff, malformed_lines_are_refused_with_their_number) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The first three rows fail on the vertex line itself: a coordinate that is no number, a
    // missing y, and a letter other than A before the bulge. Without the check in the last row,
    // two glyphs that draw each other would never finish.
    const Case cases[] = {
        {"[0041]\n0,0;1,x\n", "line 2: expected vertices"},
        {"[0041]\n0,0;1\n", "line 2: expected vertices"},
        {"[0041]\n0,0;1,1,B2\n", "line 2: expected vertices"},
        {"[0041]\nCzz\n", "line 2: expected a reference"},
        {"[zz]\n", "line 1: expected a glyph code"},
        // The reference that closes the circle.
        {"[0041]\nC0042\n\n[0042]\nC0041\n", "line 5: the glyph refers to itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kit::LffFont font;
        std::string error;
        EXPECT_FALSE(kit::parse_lff(c.text, font, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(lff, an_exported_font_reads_back_with_cap_height_9_and_every_glyph) {
    const Words font = default_font();
    kit::LffExport o;
    o.name = "sdflt: test";  // a colon would cut the header's value
    const std::string lff = kit::lff_from_font(font, o);
    // The reader stops a header's value at a colon, so the writer puts an underscore there and the
    // name survives the round trip.
    EXPECT_NE(lff.find("# Name:              sdflt_ test\n"), std::string::npos);
    kit::LffFont back;
    std::string error;
    ASSERT_TRUE(kit::parse_lff(lff, back, error)) << error;
    EXPECT_EQ(back.name, "sdflt_ test");
    // Cap height 5 becomes 9, so a grid unit is 1.8: 2 x 1.8 = 3.6 between letters and 8 x 1.8 =
    // 14.4 for a word space.
    EXPECT_NEAR(back.letter_spacing, 3.6, 1e-9);  // 2 grid units at 9 / 5 a unit
    EXPECT_NEAR(back.word_spacing, 14.4, 1e-9);
    int glyphs = 0;
    // Codes 32 to 126 are 95, so the space needs an entry too, although it has no strokes.
    for (int c = 32; c < 127; ++c)
        glyphs += back.source.glyphs[static_cast<size_t>(c)].has_value();
    EXPECT_EQ(glyphs, 95);
    // H: the stems from the baseline (0) to the cap height (9).
    const auto& h = back.source.glyphs['H'];
    ASSERT_TRUE(h.has_value());
    // Both start outside the possible range, so the first point replaces them, and a glyph without
    // points would fail the checks below.
    double top = -1, bottom = 99;
    for (const auto& l : h->lines)
        for (const auto& p : l)
            top = std::max(top, p.y), bottom = std::min(bottom, p.y);
    EXPECT_NEAR(top, 9, 1e-9);
    EXPECT_NEAR(bottom, 0, 1e-9);
    // Strokes that join are one polyline: the O of sdflt is one closed line.
    ASSERT_TRUE(back.source.glyphs['O'].has_value());
    EXPECT_EQ(back.source.glyphs['O']->lines.size(), 1u);
}

// ---------------------------------------------------------------------------
// Fitting onto the grid
// ---------------------------------------------------------------------------

kit::SourceFont one_glyph_font(const std::vector<kit::SourcePolyline>& lines) {
    kit::SourceFont f;
    // Together with a centre of 0 this fixes the mapping: 2 units are one column or row, x = 0
    // falls on column 3.5 and y = 0 on row 2.
    f.cap_height = 10;  // 2 units a grid row at the default 5 rows
    kit::SourceGlyph g;
    g.lines = lines;
    g.centre_x = 0;
    f.glyphs['x'] = g;
    return f;
}

// Fits with the default options and returns the strokes of x, the one glyph that one_glyph_font
// fills.
std::vector<Stroke> fitted(const kit::SourceFont& f, kit::ImportReport& report) {
    Words w;
    std::string error;
    EXPECT_TRUE(kit::fit_to_grid(f, {}, w, report, error)) << error;
    return kit::glyph_strokes(w, 'x');
}

TEST(grid_fit, points_on_the_grid_come_through_exactly) {
    // x: grid column 3.5 + x / 2; y: row 2 + y / 2.
    kit::ImportReport r;
    // (-7, -4) goes to (0, 0), (-1, 10) to (3, 7) and (7, 6) to (7, 5). Each falls exactly on a
    // grid point, and three points make two strokes.
    const auto s = fitted(one_glyph_font({{{-7, -4}, {-1, 10}, {7, 6}}}), r);
    EXPECT_EQ(s, (std::vector<Stroke>{{{0, 0}, {3, 7}}, {{3, 7}, {7, 5}}}));
    EXPECT_EQ(r.glyphs, 1);
    EXPECT_EQ(r.lost, 0);
    EXPECT_LT(r.max_deviation, 1e-9);
}

TEST(grid_fit, rounding_merges_repeated_and_straight_on_points_and_keeps_dots) {
    kit::ImportReport r;
    // A curve that rounds onto one straight line, a back-track that repeats a
    // stroke, and a small circle that shrinks to a point.
    const auto s = fitted(one_glyph_font({{{-7, 0}, {-5.2, 0.3}, {-3, -0.2}, {-1, 0}},
                                          {{-1, 0}, {-7, 0}},
                                          {{5, 8}, {5.3, 8.2}, {5.1, 7.8}}}),
                          r);
    // The curve rounds to (0, 2), (1, 2), (2, 2), (3, 2), which becomes one stroke, and the way
    // back repeats it. The circle's points all round to (6, 6): it stays as a stroke from a point
    // to itself, so the dot is not lost.
    EXPECT_EQ(s, (std::vector<Stroke>{{{0, 2}, {3, 2}}, {{6, 6}, {6, 6}}}));
    ASSERT_EQ(r.losses.size(), 1u);
    // The points before merging: 4 + 2 + 3.
    EXPECT_EQ(r.losses[0].points_in, 9);
    EXPECT_GT(r.losses[0].deviation, 0);
    // Rounding moves a point at most half a unit each way, and the diagonal of that is the square
    // root of 0.5, about 0.707.
    EXPECT_LT(r.losses[0].deviation, 0.72);  // no more than rounding moves a point
}

TEST(grid_fit, more_than_24_strokes_keep_the_longest_and_the_cut_is_reported) {
    std::vector<kit::SourcePolyline> lines;
    for (int i = 0; i < 7; ++i)  // 7 long verticals over the whole grid
        lines.push_back({{-7.0 + 2 * i, -4}, {-7.0 + 2 * i, 10}});
    // One column long each, at rows 0, 2, 4 and 6 between neighbouring verticals. They come after
    // the long strokes and differ from them clearly in length, so the choice leaves no tie between
    // the two groups.
    for (int i = 0; i < 6; ++i)  // 24 short strokes
        for (int k = 0; k < 4; ++k)
            lines.push_back({{-7.0 + 2 * i, -4.0 + 4 * k}, {-5.0 + 2 * i, -4.0 + 4 * k}});
    kit::ImportReport r;
    const auto s = fitted(one_glyph_font(lines), r);
    ASSERT_EQ(s.size(), 24u);
    // All seven long strokes survive, in their source order, at the front of the glyph.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s[static_cast<size_t>(i)], (Stroke{{i, 0}, {i, 7}}));
    // 7 + 24 = 31 strokes for 24 slots, so 7 go, all of them short.
    EXPECT_EQ(r.strokes_dropped, 7);
    EXPECT_EQ(r.glyphs_cut, 1);
    // Counts glyphs, not strokes: one glyph lost something, however much that was.
    EXPECT_EQ(r.lost, 1);
}

TEST(grid_fit, what_leaves_the_grid_is_clamped_and_counted) {
    kit::ImportReport r;
    const auto s = fitted(one_glyph_font({{{0, -10}, {0, 30}}}), r);
    // x = 0 is column 3.5 and rounds up to 4. The ends at y = -10 and 30 would be rows -3 and 17
    // and are pulled in to 0 and 7, which moves the upper one by 10 rows.
    EXPECT_EQ(s, (std::vector<Stroke>{{{4, 0}, {4, 7}}}));
    EXPECT_EQ(r.glyphs_clamped, 1);
    EXPECT_EQ(r.lost, 1);
    EXPECT_GT(r.max_deviation, 7);
}

TEST(grid_fit, a_source_without_glyphs_is_refused) {
    Words w;
    kit::ImportReport r;
    std::string error;
    // An empty source is an error with a message, not a success with a blank font.
    EXPECT_FALSE(kit::fit_to_grid(kit::SourceFont{}, {}, w, r, error));
    EXPECT_NE(error.find("no glyphs"), std::string::npos) << error;
}

TEST(grid_fit, the_box_fit_puts_a_tall_font_inside_the_grid) {
    kit::ImportReport r;
    Words w;
    std::string error;
    kit::FitOptions o;
    o.fit = kit::FitOptions::Fit::box;
    // The glyph's 140 units are spread over the 7 steps of the grid, 20 a row, so nothing needs
    // clamping. The default mapping would put its ends at rows -48 and 22.
    ASSERT_TRUE(kit::fit_to_grid(one_glyph_font({{{0, -100}, {0, 40}}}), o, w, r, error));
    EXPECT_EQ(kit::glyph_strokes(w, 'x'), (std::vector<Stroke>{{{4, 0}, {4, 7}}}));
    EXPECT_EQ(r.glyphs_clamped, 0);
}

// ---------------------------------------------------------------------------
// SVG
// ---------------------------------------------------------------------------

TEST(svg, numbers_and_paths) {
    // Four decimals at most, without trailing zeros, and a value that rounds to zero loses its
    // minus sign.
    EXPECT_EQ(kit::number(-0.00001), "0");
    EXPECT_EQ(kit::number(12.5), "12.5");
    EXPECT_EQ(kit::number(3.0), "3");
    EXPECT_EQ(kit::number(-2.123456), "-2.1235");
    // Each coordinate is doubled and then moved by 0.5. The second stroke starts where the first
    // ends, so it goes on with L; the third starts elsewhere and needs a new M.
    EXPECT_EQ(kit::path_data({{0, 0, 1, 2}, {1, 2, 3, 4}, {5, 5, 6, 6}}, 2, 0.5),
              "M0.5 0.5 L2.5 4.5 L6.5 8.5 M10.5 10.5 L12.5 12.5");
    // Markup characters and quotes are escaped, while a control byte and a byte above 127 each
    // become a question mark, which keeps the result valid XML.
    EXPECT_EQ(kit::xml_text("a<b>&\"c\"\x01\xC3"), "a&lt;b&gt;&amp;&quot;c&quot;??");
}

TEST(svg, an_svg_font_has_every_glyph_in_glyph_units) {
    Words w = empty_font();
    // The cell of 8 columns is 1000 units wide, so a grid unit is 125. The crossbar at row 4 lies
    // 2 above the baseline, at 250, and the stem in column 5 at 5.5 x 125 = 687.5.
    set_glyph(w, 'H', {{{1, 2}, {1, 7}}, {{1, 4}, {5, 4}}, {{5, 2}, {5, 7}}});
    set_glyph(w, '"', {{{2, 7}, {2, 6}}});
    set_glyph(w, 1, {{{0, 0}, {7, 7}}});
    kit::SvgFontOptions o;
    // A name with markup characters shows that the attribute is escaped.
    o.name = "t<1>";
    const std::string svg = kit::svg_font(w, o);
    EXPECT_NE(svg.find("<font id=\"t&lt;1&gt;\" horiz-adv-x=\"1000\">"), std::string::npos);
    // Baseline 2: the H from y 0 to 625, x (1 + 0.5) * 125.
    EXPECT_NE(svg.find("<glyph unicode=\"H\" glyph-name=\"uni0048\" horiz-adv-x=\"1000\" "
                       "d=\"M187.5 0 L187.5 625 M187.5 250 L687.5 250 M687.5 0 L687.5 625\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("unicode=\"&quot;\""), std::string::npos);
    // Code 1 is written under the Unicode character that pictures it, because XML does not allow
    // the control character itself.
    EXPECT_NE(svg.find("unicode=\"&#x263A;\" glyph-name=\"uni263A\""), std::string::npos);
    EXPECT_NE(svg.find("cap-height=\"625\""), std::string::npos);
    // Searches for the tag with its trailing space, so a longer tag name that starts with the same
    // letters is not counted.
    auto glyphs = [](const std::string& text) {
        int n = 0;
        for (size_t at = text.find("<glyph "); at != std::string::npos;
             at = text.find("<glyph ", at + 1))
            ++n;
        return n;
    };
    // Only three glyphs have strokes here, so the ones without are written as well. With
    // control_symbols off, the 95 left match the codes 32 to 126.
    EXPECT_EQ(glyphs(svg), 127);
    o.control_symbols = false;
    EXPECT_EQ(glyphs(kit::svg_font(w, o)), 95);
}

// ---------------------------------------------------------------------------
// Tracing and pictures
// ---------------------------------------------------------------------------

TEST(trace, at_angle_0_strokes_follow_the_rule_of_size_and_pitch) {
    const Words font = default_font();
    kit::StrokeMachine m(font);
    for (const float size : {1.0f, 2.0f, 3.5f}) {
        kit::TextStyle style;
        style.width = style.height = size;
        m.place(style, 10, 20);
        std::vector<Segment> got;
        m.trace("Hi!", got);
        // Character i: origin 10 + 8 size i; grid v -> size v - 3.5 (size - 1).
        std::vector<Segment> want;
        const std::string text = "Hi!";
        for (size_t i = 0; i < text.size(); ++i) {
            for (const Stroke& s : kit::glyph_strokes(font, text[i])) {
                // The middle of the cell, v = 3.5, stays 3.5 from the character's origin at any
                // size, so glyphs grow around their centre. At size 2 the second character's
                // column 0 is at 10 + 16 + 0 - 3.5 = 22.5.
                auto gx = [&](int v) { return 10 + 8.0 * size * i + size * v - 3.5 * (size - 1); };
                auto gy = [&](int v) { return 20 + size * v - 3.5 * (size - 1); };
                want.push_back({gx(s.b.x), gy(s.b.y), gx(s.a.x), gy(s.a.y)});  // from B to A
            }
        }
        // Has to stop the test on a mismatch, since the loop below indexes want by the length of
        // got.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x0, want[i].x0, 1e-4);
            EXPECT_NEAR(got[i].y0, want[i].y0, 1e-4);
            EXPECT_NEAR(got[i].x1, want[i].x1, 1e-4);
            EXPECT_NEAR(got[i].y1, want[i].y1, 1e-4);
        }
    }
}

// Reads an RGB(A) PNG into a lit/unlit mask.
std::vector<std::vector<bool>> ink_of_png(const std::vector<uint8_t>& png, int& w, int& h) {
    png_image image{};
    // libpng's simplified reader requires the version to be set and the other fields to be zero
    // before the first call.
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0);
    // Asks for three bytes a pixel whatever the file holds. It must come after the header is read,
    // which fills in the format, and before PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    EXPECT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    std::vector<std::vector<bool>> ink(static_cast<size_t>(h),
                                       std::vector<bool>(static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * w + x)];
            // Any channel that is not zero counts as ink, so the colour of the strokes does not
            // matter.
            ink[static_cast<size_t>(y)][static_cast<size_t>(x)] = p[0] | p[1] | p[2];
        }
    return ink;
}

// The screen's picture of laid-out text shows what the layout computed: every
// lit pixel lies on a computed stroke (within the pixel the screen truncated it
// to) and every stroke's end pixels are lit.
TEST(pictures, the_png_shows_the_strokes_the_svg_carries) {
    const Words font = default_font();
    struct Case {
        float size, angle;
        uint16_t direction;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{3, 0, 1}, Case{2, 30, 1}, Case{1.5f, -75, 3}}) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " angle " + std::to_string(c.angle));
        kit::StrokeMachine m(font);
        kit::TextRequest req;
        req.style.width = req.style.height = c.size;
        req.style.angle = c.angle;
        req.style.direction = c.direction;
        kit::Picture pic;
        std::string error;
        // The layout comes first: the drawing call takes the same request and the picture computed
        // here.
        ASSERT_TRUE(kit::lay_out_text(m, "Wave 42!", req, pic, error)) << error;
        std::vector<uint8_t> png;
        ASSERT_TRUE(kit::draw_text_png(m, "Wave 42!", req, pic, png, error)) << error;
        int w, h;
        const auto ink = ink_of_png(png, w, h);
        ASSERT_EQ(w, pic.width);
        ASSERT_EQ(h, pic.height);
        for (const Segment& s : pic.strokes) {
            for (const auto& [x, y] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}}) {
                // Besides checking the margin, these keep the casts to size_t below from being
                // given a negative number.
                ASSERT_GE(x, req.margin - 1e-3);
                ASSERT_GE(y, req.margin - 1e-3);
                EXPECT_TRUE(
                    ink[static_cast<size_t>(std::floor(y))][static_cast<size_t>(std::floor(x))])
                    << x << "," << y;
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!ink[static_cast<size_t>(y)][static_cast<size_t>(x)]) continue;
                double best = 1e9;
                for (const Segment& s : pic.strokes) {
                    // Distance from the pixel's centre to the nearest point of the stroke. For a
                    // stroke from (10, 20) to (14, 20) and pixel (12, 20), the centre is (12.5,
                    // 20.5), t = 2.5 / 4 = 0.625 and the distance is 0.5.
                    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
                    const double px = x + 0.5, py = y + 0.5;
                    // The clamp keeps the nearest point between the ends, so ink beyond an end is
                    // measured from that end. A dot has length zero and would divide by it, so its
                    // start is used.
                    const double t =
                        len2 > 0
                            ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / len2, 0.0, 1.0)
                            : 0;
                    best = std::min(best, std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy)));
                }
                EXPECT_LE(best, 1.2) << "pixel " << x << "," << y << " lies off every stroke";
            }
        }
    }
}

TEST(pictures, the_sheet_has_every_glyph_in_its_cell) {
    const Words font = default_font();
    kit::StrokeMachine m(font);
    kit::Sheet sheet;
    std::string error;
    ASSERT_TRUE(kit::lay_out_sheet(m, {3, "t"}, sheet, error)) << error;
    ASSERT_EQ(sheet.cells.size(), 128u);
    ASSERT_EQ(sheet.labels.size(), 128u);
    // Labels are the codes in hexadecimal without a prefix.
    EXPECT_EQ(sheet.labels[0x41].text, "41");
    size_t strokes = 0;
    for (int c = 0; c < kit::GLYPHS; ++c)
        strokes += kit::glyph_strokes(font, c).size();
    EXPECT_EQ(sheet.glyphs.strokes.size(), strokes);
    // Each stroke inside the cell of its glyph, glyphs in code order.
    size_t k = 0;
    // k runs on over all glyphs and relies on the strokes being stored in code order. It ends at
    // the total already checked, so it stays within the list.
    for (int c = 0; c < kit::GLYPHS; ++c) {
        const auto& cell = sheet.cells[static_cast<size_t>(c)];
        for (size_t s = 0; s < kit::glyph_strokes(font, c).size(); ++s, ++k) {
            const Segment& g = sheet.glyphs.strokes[k];
            for (double x : {g.x0, g.x1})
                EXPECT_TRUE(x > cell.x0 && x < cell.x1) << c;
            // The top 16 pixels of a cell have to stay free of strokes.
            for (double y : {g.y0, g.y1})
                EXPECT_TRUE(y > cell.y0 + 16 && y < cell.y1) << c;
        }
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(kit::draw_sheet_png(m, {3, "t"}, sheet, png, error)) << error;
    // A sheet that comes out too large is refused at layout, before anything is drawn.
    EXPECT_FALSE(kit::lay_out_sheet(m, {100, ""}, sheet, error));
}

TEST(pictures, text_too_large_for_any_screen_is_refused_but_lays_out_for_svg) {
    kit::StrokeMachine m(default_font());
    kit::TextRequest req;
    // Eight characters of 8 x 20 pixels are 1280 wide, before the margins are added.
    req.style.width = req.style.height = 20;
    kit::Picture pic;
    std::string error;
    // The layout itself has no size limit, so the same request can still be written as SVG; only
    // drawing it on a screen fails.
    ASSERT_TRUE(kit::lay_out_text(m, "too wide", req, pic, error)) << error;
    std::vector<uint8_t> png;
    EXPECT_FALSE(kit::draw_text_png(m, "too wide", req, pic, png, error));
    EXPECT_NE(error.find("larger than the largest screen"), std::string::npos) << error;
    // Blanks have no strokes, and a picture without any is refused.
    EXPECT_FALSE(kit::lay_out_text(m, "   ", req, pic, error));
}

// ---------------------------------------------------------------------------
// Plot
// ---------------------------------------------------------------------------

TEST(plot, pages_by_name_and_size) {
    struct Case {
        const char* name;
        bool ok;
        kit::Page page;
    };
    // The turned form swaps width and height and goes with a named page only, not with a size in
    // numbers. A zero side is refused, and so is nan, which C's number parsers accept although it
    // is no length.
    const Case cases[] = {{"a4", true, {210, 297}},
                          {"a4-landscape", true, {297, 210}},
                          {"a3", true, {297, 420}},
                          {"100x50.5", true, {100, 50.5}},
                          {"100x", false, {}},
                          {"x50", false, {}},
                          {"0x10", false, {}},
                          {"a4x", false, {}},
                          {"10x10-landscape", false, {}},
                          {"nanxnan", false, {}}};
    for (const Case& c : cases) {
        kit::Page p;
        EXPECT_EQ(kit::parse_page(c.name, p), c.ok) << c.name;
        // The page is compared only on success; nothing is promised about it after a refusal.
        if (c.ok) {
            EXPECT_EQ(p, c.page) << c.name;
        }
    }
}

TEST(plot, text_is_laid_out_in_millimetres_from_the_top_left_margin) {
    const Words font = default_font();  // cap height 5, rows 0..7
    kit::StrokeMachine m(font);
    kit::Layout layout;
    layout.height = 5;  // 1 mm a grid unit
    std::vector<Segment> got;
    std::string error;
    ASSERT_TRUE(kit::lay_out_plot(m, font, "Ab\nc", layout, got, error)) << error;
    // Character i of line l: grid (x, y) at page x = 10 + 8 i + x, page y =
    // 10 + 10 l + 7 - y, machine y = 297 - page y.
    std::vector<Segment> want;
    const std::vector<std::string> lines = {"Ab", "c"};
    // The expected strokes are built from the font alone. Machine y grows upwards: row 2 on the
    // first line is at 297 - (10 + 7 - 2) = 282 and on the second, 10 mm lower, at 272.
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t i = 0; i < lines[l].size(); ++i)
            for (const Stroke& s : kit::glyph_strokes(font, lines[l][i])) {
                auto x = [&](int v) { return 10.0 + 8 * i + v; };
                auto y = [&](int v) { return 297 - (10.0 + 10 * l + 7 - v); };
                want.push_back({x(s.a.x), y(s.a.y), x(s.b.x), y(s.b.y)});
            }
    // Compared as sets without direction, because the order and sense of drawing are left to the
    // later ordering step.
    EXPECT_EQ(undirected(got, 1e-6), undirected(want, 1e-6));
}

TEST(plot, the_page_check_refuses_text_outside_the_margins) {
    const Words font = default_font();
    kit::StrokeMachine m(font);
    kit::Layout layout;
    layout.height = 5;
    std::vector<Segment> got;
    std::string error;
    // Characters 8 mm apart from x = 10 mm; the last M's right edge must stay
    // within 200 mm.
    int right = 0;
    for (const Stroke& s : kit::glyph_strokes(font, 'M'))
        right = std::max({right, s.a.x, s.b.x});
    // The n-th M starts at 8 (n - 1) and ends right mm further, which must not pass 190. If right
    // were 6, 184 / 8 + 1 = 24 would fit, with the last edge at exactly 190.
    const size_t fit = static_cast<size_t>((190 - right) / 8 + 1);
    EXPECT_TRUE(kit::lay_out_plot(m, font, std::string(fit, 'M'), layout, got, error)) << error;
    EXPECT_FALSE(kit::lay_out_plot(m, font, std::string(fit + 1, 'M'), layout, got, error));
    EXPECT_NE(error.find("190.0 x 277.0 mm"), std::string::npos) << error;
    layout.wrap = 190;  // the same text fits when lines break
    // With the space this is 25 characters, too wide for one line at 8 mm each. Each half of 12
    // fits, so the text passes only by breaking at the space.
    EXPECT_TRUE(kit::lay_out_plot(m, font, std::string(12, 'M') + " " + std::string(12, 'M'),
                                  layout, got, error))
        << error;
    layout.wrap = 0;
    std::string tall;
    // 30 lines at 10 mm need about 300 mm, more than the 277 between the margins of 297 mm paper.
    for (int i = 0; i < 30; ++i)
        tall += "M\n";
    EXPECT_FALSE(kit::lay_out_plot(m, font, tall, layout, got, error));
}

// The plain greedy search the grid search stands for.
std::vector<kit::PenPath> greedy_reference(const std::vector<Segment>& strokes,
                                           kit::MachinePoint home) {
    // Tries both ends of each unused stroke every time, which is quadratic but simple enough to
    // serve as the measure for paths_optimised.
    std::vector<bool> used(strokes.size());
    std::vector<kit::PenPath> paths;
    kit::MachinePoint pen = home;
    for (size_t n = 0; n < strokes.size(); ++n) {
        double best = 1e300;
        size_t pick = 0;
        bool reverse = false;
        for (size_t i = 0; i < strokes.size(); ++i) {
            if (used[i]) continue;
            const double d0 = std::hypot(strokes[i].x0 - pen.x, strokes[i].y0 - pen.y);
            const double d1 = std::hypot(strokes[i].x1 - pen.x, strokes[i].y1 - pen.y);
            // The strict comparison settles ties: the earlier stroke wins, and on one stroke its
            // start wins over its end. An optimised search has to break ties the same way to give
            // the same paths.
            if (d0 < best) best = d0, pick = i, reverse = false;
            if (d1 < best) best = d1, pick = i, reverse = true;
        }
        used[pick] = true;
        const Segment& s = strokes[pick];
        const kit::MachinePoint from =
            reverse ? kit::MachinePoint{s.x1, s.y1} : kit::MachinePoint{s.x0, s.y0};
        const kit::MachinePoint to =
            reverse ? kit::MachinePoint{s.x0, s.y0} : kit::MachinePoint{s.x1, s.y1};
        // A stroke that starts where the pen stands extends the current path. Otherwise the pen
        // has to lift and a new path begins.
        if (paths.empty() ||
            std::hypot(paths.back().back().x - from.x, paths.back().back().y - from.y) > 1e-6)
            paths.push_back({from});
        paths.back().push_back(to);
        pen = to;
    }
    return paths;
}

TEST(plot, the_short_order_is_the_greedy_order_and_draws_every_stroke) {
    // A fixed seed, so each run sees the same strokes and a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coord(0, 200);
    for (int round = 0; round < 5; ++round) {
        std::vector<Segment> strokes;
        for (int i = 0; i < 300; ++i) {
            const double x = coord(random), y = coord(random);
            // Strokes at most 5 long each way on a field of 200, so the nearest end is seldom on
            // the stroke just drawn and the search is put to use.
            strokes.push_back({x, y, x + coord(random) / 40, y + coord(random) / 40});
        }
        // The start moves from x = 0 to 200 over the five rounds, below the field, so the first
        // choice differs between them.
        const kit::MachinePoint home{round * 50.0, -10};
        const auto got = kit::paths_optimised(strokes, home);
        const auto want = greedy_reference(strokes, home);
        ASSERT_EQ(got.size(), want.size());
        for (size_t p = 0; p < got.size(); ++p) {
            ASSERT_EQ(got[p].size(), want[p].size());
            for (size_t k = 0; k < got[p].size(); ++k) {
                // Exact comparison is right here: both sides copy end points from the input and do
                // no arithmetic on them.
                EXPECT_EQ(got[p][k].x, want[p][k].x);
                EXPECT_EQ(got[p][k].y, want[p][k].y);
            }
        }
    }
}

TEST(plot, ordering_keeps_the_strokes_and_saves_travel_on_text) {
    const Words font = default_font();
    kit::StrokeMachine m(font);
    kit::Layout layout;
    layout.height = 4;
    std::vector<Segment> strokes;
    std::string error;
    ASSERT_TRUE(kit::lay_out_plot(m, font, "The quick brown fox\njumps over the lazy dog", layout,
                                  strokes, error))
        << error;
    const auto naive = kit::paths_in_order(strokes);
    const auto better = kit::paths_optimised(strokes, {0, 0});
    std::vector<Segment> drawn;
    // A path of n points is n - 1 strokes, so splitting it gives back the single strokes to
    // compare with the input.
    for (const auto& p : better)
        for (size_t i = 1; i < p.size(); ++i)
            drawn.push_back({p[i - 1].x, p[i - 1].y, p[i].x, p[i].y});
    EXPECT_EQ(undirected(drawn, 1e-6), undirected(strokes, 1e-6));
    const kit::Travel a = kit::travel_of(naive, {0, 0}), b = kit::travel_of(better, {0, 0});
    EXPECT_NEAR(a.pen_down, b.pen_down, 1e-6);
    // The legs from and to home are taken off, since they depend on where the page lies and would
    // blur the comparison. The travel between strokes has to fall by more than 30 per cent.
    EXPECT_LT(b.pen_up - b.home_legs, 0.7 * (a.pen_up - a.home_legs));
    EXPECT_LT(b.lifts, a.lifts);
}

TEST(plot, hpgl_and_gcode_are_written_in_their_units) {
    const std::vector<kit::PenPath> paths = {{{10, 20}, {15, 5}, {20.0126, 20}},
                                             {{12, 14}, {18, 14}}};
    const std::string hpgl = kit::hpgl_of(paths, {2, 10});
    // HPGL counts 40 units a millimetre in whole numbers: 10 mm is 400, and 20.0126 mm is 800.504,
    // rounded to 801. The options {2, 10} come out as SP2 and VS10.
    EXPECT_EQ(hpgl,
              "IN;\nSP2;\nVS10;\nPA;\nPU400,800;\nPD600,200,801,800;\nPU480,560;\nPD720,560;\n"
              "PU;\nSP0;\n");
    kit::GcodeOptions o;
    const std::string g = kit::gcode_of(paths, o, "t");
    // Coordinates have three decimals at most, so 20.0126 becomes 20.013. The drawing feed is
    // given on the first move after the pen goes down and holds for the next, as feeds stay in
    // force in G-code.
    EXPECT_EQ(g,
              "(t)\nG21 G90\nG0 Z5\nG0 X10 Y20\nG1 Z0 F500\nG1 X15 Y5 F1500\nG1 X20.013 Y20\n"
              "G0 Z5\nG0 X12 Y14\nG1 Z0 F500\nG1 X18 Y14 F1500\nG0 Z5\nG0 X0 Y0\nM2\n");
    o.lift = kit::GcodeOptions::Lift::servo;
    o.up = 90;
    o.down = 30;
    o.dwell = 0.25;
    // Chooses the unit of the dwell: 0.25 s is written as P250 in milliseconds and as P0.25 in
    // seconds.
    o.dwell_ms = true;
    const std::string s = kit::gcode_of({{{1, 1}, {2, 2}}}, o, "s");
    EXPECT_NE(s.find("M280 P0 S30\nG4 P250\nG1 X2 Y2 F1500\nM280 P0 S90\nG4 P250\n"),
              std::string::npos)
        << s;
    // Works on the same options, so the dwell of 0.25 is still set. A raised value of 0 is written
    // as M5, which stops the spindle, and not as M3 S0.
    o.lift = kit::GcodeOptions::Lift::spindle;
    o.up = 0;
    o.down = 800;
    o.dwell_ms = false;
    const std::string p = kit::gcode_of({{{1, 1}, {2, 2}}}, o, "p");
    EXPECT_NE(p.find("M3 S800\nG4 P0.25\nG1 X2 Y2 F1500\nM5\n"), std::string::npos) << p;
}

}  // namespace
