/*
 * Parses the command line of the strokefont tool and runs its commands, from inspecting a font to
 * plotting text. strokefont_main finds the command in the table built by commands(); run_command
 * sorts the remaining arguments into an Args, checks them against that table entry and calls its
 * run function. The run functions check option values, load the font or text, pass it through the
 * layout and conversion modules and hand the result to a writer. Failures come back as a false
 * result with a message, which fail turns into status 1 and usage_error into status 2.
 */
#include "tools/commands.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "tools/files.h"
#include "tools/fnt_commands.h"
#include "tools/font.h"
#include "tools/jhf.h"
#include "tools/lff.h"
#include "tools/pictures.h"
#include "tools/plot.h"
#include "tools/svg.h"

namespace kit {

namespace {

// --- The command line -------------------------------------------------------

struct Option {
    const char* name;   // without the leading "--"
    // This pointer also steers the parser: run_command files an option with a value under
    // Args::values and one without under Args::flags.
    const char* value;  // what the value is, for the help; nullptr for a flag
    const char* help;
};

// The parsed command line as run_command leaves it. By the time a run function sees it, the option
// names are known ones and the number of positional arguments fits the table, but the values are
// still unchecked text.
struct Args {
    std::string program;  // "strokefont render", for messages
    std::vector<std::string> positional;
    // A repeated option overwrites its earlier value here: after --size 2 --size 3 the entry is
    // "3".
    std::map<std::string, std::string> values;
    // Keeps the values of repeated options in the order given; --allow needs this, as its lists
    // add up.
    std::map<std::string, std::vector<std::string>> all_values;
    std::set<std::string> flags;
    bool has(const std::string& n) const { return values.count(n) != 0 || flags.count(n) != 0; }
    // The fallback stands in for an absent option. An option given with an empty value, as in
    // --name=, yields the empty string instead.
    std::string get(const std::string& n, const std::string& fallback = {}) const {
        const auto it = values.find(n);
        return it == values.end() ? fallback : it->second;
    }
};

// One row of the command table. The parser, the help and the dispatch read the same row, so an
// option added there is accepted and listed at once, but has no effect until the run function asks
// for it.
struct Command {
    const char* name;
    const char* usage;    // after "strokefont NAME"
    const char* summary;  // one line
    const char* details;  // paragraphs for --help
    std::vector<Option> options;
    // Limits for the positional arguments alone; options and their values do not count. The run
    // functions index positional up to min_args without a check of their own.
    size_t min_args, max_args;
    // Returns the exit status of the process: 0, 1 or 2.
    int (*run)(const Args&);
};

// A failure with a message: status 1.
int fail(const Args& a, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", a.program.c_str(), message.c_str());
    return 1;
}

// A command line that cannot be run: status 2.
int usage_error(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), message.c_str(),
                 program.c_str());
    return 2;
}

// A real number: plain decimal notation, finite, within lo .. hi.
bool parse_real(const std::string& s, double lo, double hi, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is skipped by hand.
    if (b != e && *b == '+') ++b;
    const auto [end, ec] = std::from_chars(b, e, out);
    // Requiring end == e refuses trailing text such as "12mm", and isfinite refuses "inf" and
    // "nan", which from_chars reads. On an out-of-range number out has already been overwritten,
    // so callers must not use it after false.
    return !s.empty() && ec == std::errc() && end == e && std::isfinite(out) && out >= lo &&
           out <= hi;
}

// Reads option `name` as a real in lo .. hi into `out` (kept when absent).
bool real_option(const Args& a, const char* name, double lo, double hi, double& out,
                 std::string& error) {
    // Absence counts as success and leaves out alone, so callers load it with the default first.
    if (a.values.count(name) == 0) return true;
    if (parse_real(a.get(name), lo, hi, out)) return true;
    error = "--" + std::string(name) + " must be a number from " + number(lo) + " to " +
            number(hi) + ", not \"" + xml_text(a.get(name)) + "\"";
    return false;
}

bool ends_with(const std::string& s, const std::string& tail) {
    // The length test comes first because the subtraction is unsigned: with a shorter s it would
    // wrap to a huge position and compare would throw. Case matters, so "A.PNG" does not end in
    // ".png".
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// --format, else the output's extension.
std::string format_of(const Args& a, std::initializer_list<const char*> known) {
    // An explicit format is returned unchecked, so callers compare the result with the names they
    // support. That also catches the empty result for an output without a known extension, such as
    // "-".
    if (a.has("format")) return a.get("format");
    const std::string out = a.get("output");
    for (const char* k : known) {
        // The dot is part of the match, so a file called "mypng" does not pass as a PNG.
        if (ends_with(out, std::string(".") + k)) return k;
    }
    return {};
}

const char* const PICTURE_FORMATS =
    "the output must be a .png or .svg file (or give --format png|svg)";

// A font: an FNT file, or its text form when the name ends in ".txt".
bool load_font(const std::string& path, Words& font, std::string& error) {
    if (!ends_with(path, ".txt")) return read_fnt(path, font, error);
    std::string text;
    if (!read_input(path, text, error)) return false;
    if (!fnt_text::words_from_text(text, font, error)) {
        // The text parser is given no path, so its message gets the file name here.
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string stem_of(const std::string& path) {
    const std::string s = std::filesystem::path(path).stem().string();
    // "fonts/small.fnt" gives "small". A path ending in a slash has an empty stem, and the fixed
    // name then keeps the caller from ending up without one.
    return s.empty() ? "strokefont" : s;
}

// --- compile, decompile -----------------------------------------------------

int run_compile(const Args& a) {
    // Both positions exist because the table asks for exactly two arguments; the status of
    // compile_text becomes the exit status.
    return compile_text(a.program, a.positional[0], a.positional[1]);
}

int run_decompile(const Args& a) {
    return decompile_fnt(a.program, a.positional[0], a.positional[1]);
}

// --- info, check ------------------------------------------------------------

const char* const PROBLEM_KINDS[] = {"size",      "off-grid", "deleted", "end-marker",
                                     "duplicate", "hidden",   "empty"};

// Shared body of info and check. Both drop the problems named by --allow and print the rest; info
// adds the statistics and returns 0 once the font is read, while check turns remaining problems
// into status 1.
int run_info_or_check(const Args& a, bool check) {
    Words words;
    size_t bytes = 0;
    std::string error;
    if (!read_fnt_any(a.positional[0], words, bytes, error)) return fail(a, error);
    const Analysis an = analyse(words, bytes);
    std::set<std::string> allowed;
    for (const std::string& list :
         a.all_values.count("allow") ? a.all_values.at("allow") : std::vector<std::string>{}) {
        size_t from = 0;
        // Splits at commas. For "size,empty" the pieces start at 0 and 5, then from becomes 11,
        // past the length 10, and the loop ends. The <= lets an empty list or a trailing comma
        // produce an empty piece, which is refused as an unknown kind.
        while (from <= list.size()) {
            size_t to = list.find(',', from);
            if (to == std::string::npos) to = list.size();
            const std::string kind = list.substr(from, to - from);
            bool known = false;
            for (const char* k : PROBLEM_KINDS)
                known = known || kind == k;
            // A misspelt kind stops the command, since ignoring it would leave the user wondering
            // why the problem is still reported.
            if (!known)
                return usage_error(a.program,
                                   "--allow: no problem is called \"" + xml_text(kind) + "\"");
            allowed.insert(kind);
            from = to + 1;
        }
    }
    // Holds pointers into an.problems, which stay valid because an is const and outlives this
    // vector.
    std::vector<const Problem*> problems;
    for (const Problem& p : an.problems)
        if (allowed.count(p.kind) == 0) problems.push_back(&p);
    if (!check) {
        const Metrics& m = an.metrics;
        std::printf("%s: %zu bytes\n", a.positional[0].c_str(), bytes);
        // A negative most_strokes_glyph means that there is no such glyph, and a dash is printed
        // in place of a name.
        std::printf("glyphs with strokes: %d of 128, %d strokes, at most %d (%s)\n",
                    an.glyphs_with_strokes, an.strokes, an.most_strokes,
                    an.most_strokes_glyph >= 0 ? glyph_name(an.most_strokes_glyph).c_str() : "-");
        std::printf("strokes per glyph:");
        // The index is a number of strokes, and SLOTS itself is included because a glyph can fill
        // its last slot. Counts that no glyph has are left out.
        for (int n = 0; n <= SLOTS; ++n) {
            if (an.glyphs_by_strokes[static_cast<size_t>(n)] > 0) {
                std::printf(" %d:%d", n, an.glyphs_by_strokes[static_cast<size_t>(n)]);
            }
        }
        std::printf("  (strokes:glyphs)\n");
        // Without ink there are no bounds to print. The largest grid coordinate is 7, so a maximum
        // of 8 already earns the remark.
        if (m.any_ink) {
            std::printf("cell bounds: x %d..%d, y %d..%d%s\n", m.min_x, m.max_x, m.min_y, m.max_y,
                        m.max_x > 7 || m.max_y > 7 ? " (beyond the 8 x 8 grid)" : "");
        }
        std::printf("baseline guess: y = %d; cap height %d, x-height %d\n", m.baseline,
                    m.cap_height, m.x_height);
        std::printf("empty printable glyphs: %zu", an.empty_printable.size());
        for (int c : an.empty_printable)
            std::printf(" %d", c);
        std::printf("\n");
    }
    for (const Problem* p : problems)
        std::printf("%s: %s\n", p->kind.c_str(), p->text.c_str());
    if (check) {
        if (problems.empty())
            std::printf("%s: no problems\n", a.positional[0].c_str());
        else
            std::printf("%s: %zu problems\n", a.positional[0].c_str(), problems.size());
        // Status 1 lets a script stop on problems. An unreadable font gives the same status
        // through fail.
        return problems.empty() ? 0 : 1;
    }
    if (problems.empty()) std::printf("no problems\n");
    return 0;
}

// The table stores plain function pointers taking an Args, so info and check each need a wrapper
// that fixes the flag.
int run_info(const Args& a) {
    return run_info_or_check(a, false);
}
int run_check(const Args& a) {
    return run_info_or_check(a, true);
}

// --- render, sheet ----------------------------------------------------------

bool text_style(const Args& a, TextStyle& style, std::string& error) {
    if (a.has("size")) {
        const std::string s = a.get("size");
        const size_t comma = s.find(',');
        double w, h;
        // Without a comma, substr(0, npos) is the whole text, and the second test parses it again:
        // "2" gives 2 by 2, "2,3" gives 2 by 3. "2," is refused, because its second half is empty.
        if (!parse_real(s.substr(0, comma), 0.01, 1000, w) ||
            !parse_real(comma == std::string::npos ? s.substr(0, comma) : s.substr(comma + 1), 0.01,
                        1000, h)) {
            error = "--size must be W or W,H, each from 0.01 to 1000, not \"" + xml_text(s) + "\"";
            return false;
        }
        style.width = static_cast<float>(w);
        style.height = static_cast<float>(h);
    }
    // Angle 0 is the default here, and it replaces whatever the style held. The direction below is
    // different: without the option it keeps the value from TextStyle.
    double angle = 0;
    if (!real_option(a, "angle", -36000, 36000, angle, error)) return false;
    style.angle = static_cast<float>(angle);
    // Translates the words into the numbers that style.direction takes. The lookup with find keeps
    // an unknown word from being added or read as 0, which means left.
    const std::map<std::string, uint16_t> directions = {
        {"left", 0}, {"right", 1}, {"up", 2}, {"down", 3}};
    if (a.has("direction")) {
        const auto it = directions.find(a.get("direction"));
        if (it == directions.end()) {
            error = "--direction must be right, left, up or down";
            return false;
        }
        style.direction = it->second;
    }
    return true;
}

// The SVG page for pixels or millimetres.
bool svg_page(const Args& a, int width, int height, SvgPage& page, std::string& error) {
    // Fills the page for a drawing measured in pixels. The unit has to be settled first, because
    // it selects the default scale and stroke width.
    page.width = width;
    page.height = height;
    page.unit = a.get("unit", "px");
    if (page.unit != "px" && page.unit != "mm") {
        error = "--unit must be px or mm";
        return false;
    }
    // At the millimetre default a drawing 100 pixels wide measures 25 mm. Both defaults must be in
    // place before the real_option calls, which leave them alone when the options are absent.
    page.scale = page.unit == "mm" ? 0.25 : 1;
    page.stroke_width = page.unit == "mm" ? 0.3 : 1;
    if (!real_option(a, "scale", 1e-4, 1e4, page.scale, error)) return false;
    return real_option(a, "stroke-width", 1e-4, 1e4, page.stroke_width, error);
}

int run_render(const Args& a) {
    std::string error;
    const std::string format = format_of(a, {"png", "svg"});
    // The format is settled before the font is read, so a bad output name is reported as a wrong
    // command line without touching a file.
    if (format != "png" && format != "svg") return usage_error(a.program, PICTURE_FORMATS);
    TextRequest request;
    if (!text_style(a, request.style, error)) return usage_error(a.program, error);
    // real_option writes doubles, so the integer settings are copied out, checked and cast back.
    // Starting from the request's own values keeps its defaults for absent options.
    double margin = request.margin, colour = request.colour;
    if (!real_option(a, "margin", 0, 1000, margin, error) ||
        !real_option(a, "colour", 1, 15, colour, error)) {
        return usage_error(a.program, error);
    }
    // real_option accepts fractions, and the casts below would cut them off silently: --colour 7.5
    // would become 7.
    if (margin != std::floor(margin) || colour != std::floor(colour)) {
        return usage_error(a.program, "--margin and --colour are whole numbers");
    }
    // The ranges checked above, 0..1000 and 1..15, guarantee that the values fit the narrower
    // types.
    request.margin = static_cast<int>(margin);
    request.colour = static_cast<uint8_t>(colour);
    Words font;
    if (!load_font(a.positional[0], font, error)) return fail(a, error);
    const std::string& text = a.positional[1];
    StrokeMachine m(font);
    Picture picture;
    // The layout comes before the choice of format, since both branches need its picture: the PNG
    // is drawn from it, and the SVG takes its size and strokes.
    if (!lay_out_text(m, text, request, picture, error)) return fail(a, error);
    std::string data;
    if (format == "png") {
        std::vector<uint8_t> png;
        if (!draw_text_png(m, text, request, picture, png, error)) return fail(a, error);
        // The string serves as a byte buffer. Copying by iterators keeps zero bytes, where a C
        // string would end at the first one.
        data.assign(png.begin(), png.end());
    } else {
        SvgPage page;
        // The options for unit, scale and stroke width are read on this branch alone, so a PNG
        // ignores them. The page needs the laid-out size, which is why a wrong value shows up this
        // late.
        if (!svg_page(a, picture.width, picture.height, page, error)) {
            return usage_error(a.program, error);
        }
        page.title = text;
        data = svg_document(page, picture.strokes);
    }
    // The complete output is held in memory by now, so a failure in layout or drawing cannot leave
    // a partly written file.
    if (!write_output(a.get("output"), data, error)) return fail(a, error);
    return 0;
}

int run_sheet(const Args& a) {
    std::string error;
    const std::string format = format_of(a, {"png", "svg"});
    if (format != "png" && format != "svg") return usage_error(a.program, PICTURE_FORMATS);
    SheetRequest request;
    double size = request.size;
    if (!real_option(a, "size", 0.25, 16, size, error)) return usage_error(a.program, error);
    request.size = static_cast<float>(size);
    // The default title keeps the extension: "fonts/small.fnt" gives "small.fnt", unlike stem_of.
    request.title = a.get("title", std::filesystem::path(a.positional[0]).filename().string());
    Words font;
    if (!load_font(a.positional[0], font, error)) return fail(a, error);
    StrokeMachine m(font);
    Sheet sheet;
    // As in run_render, one layout feeds both formats, so the PNG and the SVG are built from the
    // same sheet.
    if (!lay_out_sheet(m, request, sheet, error)) return fail(a, error);
    std::string data;
    if (format == "png") {
        std::vector<uint8_t> png;
        if (!draw_sheet_png(m, request, sheet, png, error)) return fail(a, error);
        data.assign(png.begin(), png.end());
    } else {
        data = sheet_svg(sheet, request.title);
    }
    if (!write_output(a.get("output"), data, error)) return fail(a, error);
    return 0;
}

// --- export, import ---------------------------------------------------------

int run_export(const Args& a) {
    // There is no default format: without --to the string is empty and fails the test below.
    const std::string to = a.get("to");
    if (to != "svgfont" && to != "jhf" && to != "lff") {
        return usage_error(a.program, "--to must be svgfont, jhf or lff");
    }
    std::string error;
    double wrap = 0;
    if (!real_option(a, "wrap", 0, 1000, wrap, error)) return usage_error(a.program, error);
    // 0 is the default and stands for no wrapping. Other values must be whole and at least 10, so
    // 9 and 72.5 are both refused. The check applies to all three formats, though jhf alone uses
    // the value.
    if (wrap != 0 && (wrap < 10 || wrap != std::floor(wrap))) {
        return usage_error(a.program, "--wrap must be a whole number of columns, 10 or more");
    }
    Words font;
    if (!load_font(a.positional[0], font, error)) return fail(a, error);
    const std::string name = a.get("name", stem_of(a.positional[0]));
    std::string data;
    // Remarks from the JHF export; the other two formats leave the list empty.
    std::vector<std::string> notes;
    if (to == "svgfont") {
        SvgFontOptions o;
        o.name = name;
        // The option is negative and the field positive, hence the negation: without the flag the
        // symbols are included.
        o.control_symbols = !a.has("no-symbols");
        data = svg_font(font, o);
    } else if (to == "jhf") {
        JhfExport o;
        o.all_codes = a.has("all-codes");
        o.wrap = static_cast<int>(wrap);
        data = jhf_from_font(font, o, notes);
    } else {
        LffExport o;
        o.name = name;
        o.control_symbols = !a.has("no-symbols");
        data = lff_from_font(font, o);
    }
    if (!write_output(a.get("output"), data, error)) return fail(a, error);
    // The notes follow a successful write and go to stderr, so they do not mix with font data sent
    // to standard output.
    for (const std::string& n : notes)
        std::fprintf(stderr, "%s: %s\n", a.program.c_str(), n.c_str());
    return 0;
}

int run_import(const Args& a) {
    const std::string& in = a.positional[0];
    std::string from = a.get("from");
    // --from wins over the file name. A name with neither extension leaves the string empty, and
    // the next test then asks for the option.
    if (from.empty()) from = ends_with(in, ".jhf") ? "jhf" : ends_with(in, ".lff") ? "lff" : "";
    if (from != "jhf" && from != "lff") {
        return usage_error(a.program, "--from must be jhf or lff");
    }
    FitOptions fit;
    std::string error;
    const std::string how = a.get("fit", "cap");
    if (how != "cap" && how != "box") return usage_error(a.program, "--fit must be cap or box");
    fit.fit = how == "cap" ? FitOptions::Fit::cap : FitOptions::Fit::box;
    // Both start from the defaults of FitOptions, pass through real_option as doubles and are cast
    // back once they are known to be whole, so 2.5 is refused, not cut to 2.
    double baseline = fit.baseline, cap = fit.cap_rows;
    if (!real_option(a, "baseline", 0, 7, baseline, error) ||
        !real_option(a, "cap-height", 1, 7, cap, error)) {
        return usage_error(a.program, error);
    }
    if (baseline != std::floor(baseline) || cap != std::floor(cap)) {
        return usage_error(a.program, "--baseline and --cap-height are whole grid rows");
    }
    fit.baseline = static_cast<int>(baseline);
    fit.cap_rows = static_cast<int>(cap);
    const std::string map = a.get("map", "order");
    if (map != "order" && map != "number") {
        return usage_error(a.program, "--map must be order or number");
    }
    std::string text;
    // Option values are checked before this point, so a wrong command line ends with status 2
    // before any input is read. What fails from here on is status 1.
    if (!read_input(in, text, error)) return fail(a, error);
    SourceFont source;
    if (from == "jhf") {
        std::vector<JhfGlyph> glyphs;
        if (!parse_jhf(text, glyphs, error)) return fail(a, in + ": " + error);
        // --map matters for JHF records alone; the LFF branch ignores it, although a wrong word is
        // refused for both.
        source = jhf_source(glyphs, map == "order" ? JhfMap::order : JhfMap::number);
    } else {
        LffFont lff;
        if (!parse_lff(text, lff, error)) return fail(a, in + ": " + error);
        // The glyphs are moved out to avoid a copy; lff is not used again and goes out of scope.
        source = std::move(lff.source);
    }
    Words font;
    ImportReport report;
    // Both formats have become a SourceFont by now, so a single fitting step serves them and
    // records the losses in report.
    if (!fit_to_grid(source, fit, font, report, error)) return fail(a, in + ": " + error);
    if (!write_fnt(a.get("output"), font, error)) return fail(a, error);
    // The report goes to stderr, after the font has been written, so it describes a conversion
    // that succeeded.
    std::fprintf(stderr, "%s\n", report.summary(stem_of(in)).c_str());
    if (a.has("verbose")) {
        for (const GlyphLoss& l : report.losses) {
            // The strings made inside this call live until it returns, which is what makes passing
            // their c_str() valid. Moving them into pointers set beforehand would leave those
            // dangling.
            std::fprintf(stderr, "  %-16s %3d points -> %2d strokes, deviation %.2f%s%s\n",
                         glyph_name(l.code).c_str(), l.points_in, l.strokes, l.deviation,
                         l.strokes_dropped
                             ? (", " + std::to_string(l.strokes_dropped) + " dropped").c_str()
                             : "",
                         l.points_clamped ? ", clipped" : "");
        }
    }
    return 0;
}

// --- plot -------------------------------------------------------------------

int run_plot(const Args& a) {
    const std::string to = a.get("to");
    if (to != "hpgl" && to != "gcode") return usage_error(a.program, "--to must be hpgl or gcode");
    std::string error;
    Layout layout;
    // The chain stops at the first bad value, so error holds the message for that one. The values
    // go straight into layout, whose initial contents are the defaults.
    if (!real_option(a, "height", 0.1, 1000, layout.height, error) ||
        !real_option(a, "spacing", -100, 1000, layout.spacing, error) ||
        !real_option(a, "line-spacing", 0.1, 100, layout.line_spacing, error) ||
        !real_option(a, "wrap", 0, 100000, layout.wrap, error) ||
        !real_option(a, "margin", 0, 10000, layout.margin, error)) {
        return usage_error(a.program, error);
    }
    if (a.has("page") && !parse_page(a.get("page"), layout.page)) {
        return usage_error(a.program,
                           "--page must be a5, a4, a3, letter (each may end in "
                           "\"-landscape\") or WxH in millimetres");
    }
    const std::string origin = a.get("origin", "lower-left");
    if (origin != "lower-left" && origin != "centre") {
        return usage_error(a.program, "--origin must be lower-left or centre");
    }
    layout.centre_origin = origin == "centre";
    const std::string order = a.get("order", "short");
    if (order != "short" && order != "as-drawn") {
        return usage_error(a.program, "--order must be short or as-drawn");
    }
    HpglOptions hpgl;
    GcodeOptions gcode;
    double pen = hpgl.pen;
    // Two kinds of failure meet here. For --pen 2.5 real_option succeeds and error stays empty, so
    // the message about whole numbers is used; a pen out of range or a bad velocity brings its own
    // text.
    if (!real_option(a, "pen", 1, 255, pen, error) || pen != std::floor(pen) ||
        !real_option(a, "velocity", 0, 1000, hpgl.velocity, error)) {
        return usage_error(a.program,
                           error.empty() ? "--pen must be a whole number 1..255" : error);
    }
    hpgl.pen = static_cast<int>(pen);
    // The lift method sets the defaults for up, down and dwell, so it has to come before those
    // options are read.
    const std::string lift = a.get("lift", "z");
    if (lift == "z") {
        gcode.lift = GcodeOptions::Lift::z;
    } else if (lift == "spindle") {
        // A spindle lift starts from 0 for up and 1000 for down, with a wait of 0.15 s after pen
        // moves.
        gcode.lift = GcodeOptions::Lift::spindle, gcode.up = 0, gcode.down = 1000,
        gcode.dwell = 0.15;
    } else if (lift == "servo") {
        gcode.lift = GcodeOptions::Lift::servo, gcode.up = 90, gcode.down = 30, gcode.dwell = 0.15;
    } else {
        return usage_error(a.program, "--lift must be z, spindle or servo");
    }
    // Explicit values now replace the defaults of the chosen lift: --lift servo --up 80 ends with
    // up 80 and down 30. Read any earlier, they would be overwritten.
    if (!real_option(a, "up", -1000, 100000, gcode.up, error) ||
        !real_option(a, "down", -1000, 100000, gcode.down, error) ||
        !real_option(a, "feed", 1, 1e6, gcode.feed, error) ||
        !real_option(a, "plunge", 1, 1e6, gcode.plunge, error) ||
        !real_option(a, "dwell", 0, 60, gcode.dwell, error)) {
        return usage_error(a.program, error);
    }
    gcode.dwell_ms = a.has("dwell-ms");
    Words font;
    if (!load_font(a.positional[0], font, error)) return fail(a, error);
    std::string text;
    if (a.has("text-file")) {
        // The table allows one or two arguments because the text may come from a file. That leaves
        // two cases for this function to refuse: text from both sources, and text from neither.
        if (a.positional.size() > 1)
            return usage_error(a.program, "give TEXT or --text-file, not both");
        // The limit is 16 * 2^20 = 16777216 bytes.
        if (!read_input(a.get("text-file"), text, error, size_t{16} << 20)) return fail(a, error);
    } else if (a.positional.size() > 1) {
        text = a.positional[1];
    } else {
        return usage_error(a.program, "no TEXT (nor --text-file) to plot");
    }
    StrokeMachine m(font);
    std::vector<Segment> strokes;
    if (!lay_out_plot(m, font, text, layout, strokes, error)) return fail(a, error);
    // The point where the pen's journey starts and ends, used both for ordering the strokes and
    // for measuring the travel.
    const MachinePoint home{0, 0};
    // The order as drawn is built in either case, since the report at the end compares against it
    // even when the optimised order is written.
    const std::vector<PenPath> naive = paths_in_order(strokes);
    const std::vector<PenPath> paths = order == "short" ? paths_optimised(strokes, home) : naive;
    const Travel before = travel_of(naive, home), after = travel_of(paths, home);
    std::string data;
    if (to == "hpgl") {
        data = hpgl_of(paths, hpgl);
    } else {
        char comment[128];
        // snprintf cuts a long font name to fit the 128 bytes, terminator included, so the comment
        // can be shortened but not overrun the buffer.
        std::snprintf(comment, sizeof comment, "strokefont plot, %s, %.1f mm high, %zu strokes",
                      xml_text(stem_of(a.positional[0])).c_str(), layout.height, strokes.size());
        std::string safe = comment;
        // Parentheses delimit a comment in G-code. A closing one in the font name would end the
        // comment early and leave the rest to be read as commands.
        for (char& c : safe)
            if (c == '(' || c == ')') c = '_';
        data = gcode_of(paths, gcode, safe);
    }
    if (!write_output(a.get("output"), data, error)) return fail(a, error);
    if (!a.has("quiet")) {
        // The legs from (0, 0) and back are reported separately, so they are taken out of both
        // sums. If travel between strokes falls from 200 mm to 50 mm, the saving printed is 100 *
        // (1 - 50 / 200) = 75%. With no travel to begin with, as for a single stroke, the guard
        // prints 0 and avoids a division by zero.
        const double was = before.pen_up - before.home_legs, now = after.pen_up - after.home_legs;
        std::fprintf(stderr,
                     "%zu strokes, pen down %.1f mm; pen-up travel between strokes %.1f mm in %d "
                     "lifts as drawn, %.1f mm in %d lifts in this order (%.0f%% less); %.1f mm "
                     "from (0, 0) and back\n",
                     strokes.size(), after.pen_down, was, before.lifts, now, after.lifts,
                     was > 0 ? 100 * (1 - now / was) : 0.0, after.home_legs);
    }
    return 0;
}

// --- The commands -----------------------------------------------------------

const Option OUTPUT{"output", "FILE", "where to write (-o FILE; \"-\" for standard output)"};
// Shared by render and sheet, the two commands that pass their arguments to format_of.
const Option FORMAT{"format", "png|svg", "the output's kind, when its name does not end in it"};

// Built on the first call and kept for the life of the program, so references to its rows stay
// valid. The order here is the order in the overview. Names must be unique, since lookup takes the
// first match, and the option name "output" has a special role: listing it makes -o compulsory for
// the command.
const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"info",
         "FONT",
         "glyphs, strokes, bounds, metrics and problems of an FNT font",
         "Reads any file as the editor would (a short one leaves the glyphs it does not reach "
         "empty) and says what it holds: glyphs with strokes, strokes per glyph, the bounds of "
         "all strokes, a guess of the baseline, cap height and x-height, printable glyphs "
         "without strokes, and the problems that \"check\" reports.",
         {{"allow", "KIND,...", "do not list these problems (see check)"}},
         1,
         1,
         run_info},
        {"check",
         "FONT",
         "exit status 1 when an FNT font has problems, for scripts and CI",
         "Problems: size (the file is not 6144 bytes), off-grid (coordinates beyond 0..7), "
         "deleted (the editor's deleted-slot marker stored as a stroke), end-marker (a word the "
         "editor reads as the end of the glyph), duplicate (a stroke given twice), hidden "
         "(strokes after an empty slot, never drawn) and empty (a printable character 33..126 "
         "without strokes). Prints one line per problem and exits with status 1 when there "
         "are any not allowed.",
         {{"allow", "KIND,...", "accept these problems (may be repeated)"}},
         1,
         1,
         run_check},
        {"render",
         "FONT TEXT -o OUT.png|OUT.svg",
         "draw text as the library's stroke text does",
         "The PNG is drawn by the graphics library on the emulated machine, exactly the "
         "picture a program would show (colour on black, at most 1024 x 768 pixels). The SVG "
         "holds the same strokes as open single-line paths (no fills), in pixels (1 world unit "
         "a pixel, strokes through the pixel centres) or in millimetres. TEXT is drawn byte by "
         "byte as put_stroke_text draws it: a line feed is glyph 10, bytes from 128 draw "
         "nothing but take their place. FONT is an FNT file or its text form (.txt).",
         {OUTPUT,
          FORMAT,
          {"size", "W[,H]", "as set_stroke_size: 1 is the design size (8 pixels a character)"},
          {"angle", "DEG", "as set_stroke_angle, counter-clockwise"},
          {"direction", "right|left|up|down", "where each character goes after the last"},
          {"margin", "PX", "space round the strokes (default 4)"},
          {"colour", "1..15", "the PNG's stroke colour in the 16-colour palette (default 7)"},
          {"unit", "px|mm", "the SVG's unit (default px)"},
          {"scale", "N", "SVG units per pixel (default 1 px, 0.25 mm)"},
          {"stroke-width", "N", "in SVG units (default 1 px, 0.3 mm)"}},
         2,
         2,
         run_render},
        {"sheet",
         "FONT -o OUT.png|OUT.svg",
         "all 128 glyphs with their codes",
         "The glyphs in 16 columns, each under its code in hexadecimal, drawn by the library "
         "(PNG) or as single-line paths (SVG).",
         {OUTPUT,
          FORMAT,
          {"size", "N", "stroke size of the glyphs (default 3)"},
          {"title", "TEXT", "the line above the table (default the font's file name)"}},
         1,
         1,
         run_sheet},
        {"export",
         "FONT --to svgfont|jhf|lff -o OUT",
         "write the font in another format",
         "svgfont: an SVG font of single-line glyphs for the single-line text tools of vector "
         "editors (1000 units per em, each 8 x 8 cell one em wide, glyphs named by code point). "
         "jhf: a Hershey font, codes 32..127 one record each (4 Hershey units a grid unit, "
         "baseline at +9); \"import\" reads it back to the same strokes. lff: a LibreCAD font "
         "(cap height 9). Codes 1..31 and 127 carry the symbols of code page 437 in svgfont "
         "and lff.",
         {OUTPUT,
          {"to", "svgfont|jhf|lff", "the format"},
          {"name", "NAME", "the font's name (default the file's)"},
          {"all-codes", nullptr, "jhf: all 128 codes, each record numbered by its code"},
          {"wrap", "COLUMNS", "jhf: hard-wrap records, as the original distribution does (72)"},
          {"no-symbols", nullptr, "svgfont, lff: leave out codes 1..31 and 127"}},
         1,
         1,
         run_export},
        {"import",
         "IN.jhf|IN.lff -o FONT.fnt",
         "make an FNT font of a Hershey or LibreCAD font",
         "Maps the glyphs onto the 8 x 8 grid: scaled so that H stands from the baseline row "
         "(2) up the cap height (5 rows), centred on column 3.5, rounded to grid points, "
         "with points that rounding made repeated or collinear merged and at most 24 strokes "
         "(the longest) kept. Prints how many glyphs lost detail and by how much: the "
         "deviation is the farthest any point of the source lies from the strokes it became, "
         "in grid units. JHF records stand for codes 32, 33, ... in their order (Debian's "
         "files number most glyphs alike); LFF glyphs by their code point, arcs as strokes.",
         {OUTPUT,
          {"from", "jhf|lff", "the input's format (default from its name)"},
          {"map", "order|number", "jhf: codes by the records' order or by their numbers"},
          {"fit", "cap|box", "scale by the cap height, or fit the whole font in the grid"},
          {"baseline", "ROW", "grid row of the baseline (default 2)"},
          {"cap-height", "ROWS", "rows from the baseline to the top of H (default 5)"},
          {"verbose", nullptr, "one line per glyph"}},
         1,
         1,
         run_import},
        {"plot",
         "FONT TEXT --to hpgl|gcode -o OUT",
         "text for pen plotters and engravers",
         "Lays the text out in millimetres from the top-left margin of the page, lines broken "
         "at line feeds (and between words with --wrap), each glyph as the stroke text draws "
         "it, and orders the strokes so that the pen travels little: it prints the pen-up "
         "travel against drawing them as they come. The text must fit the page inside its "
         "margins. HPGL: 40 units a millimetre, y upward. G-code: G21 G90, G0 travel, G1 "
         "drawing at the feed rate, the pen lifted on Z (G0 Z up, G1 Z down), by the spindle "
         "output (M3 S) or by a servo (M280).",
         {OUTPUT,
          {"to", "hpgl|gcode", "the format"},
          {"text-file", "FILE", "the text, instead of TEXT"},
          {"height", "MM", "cap height (default 6)"},
          {"spacing", "MM", "extra space between characters (default 0)"},
          {"line-spacing", "CELLS", "line pitch in character heights (default 1.25)"},
          {"wrap", "MM", "break lines between words to keep them this wide"},
          {"page", "SIZE", "a5, a4, a3, letter, with -landscape, or WxH mm (default a4)"},
          {"margin", "MM", "on every side (default 10)"},
          {"origin", "lower-left|centre", "where the machine's (0, 0) is on the page"},
          {"order", "short|as-drawn", "travel-saving order (default) or the font's"},
          {"pen", "N", "hpgl: the pen to select (default 1)"},
          {"velocity", "CM/S", "hpgl: pen speed (VS), default the plotter's"},
          {"lift", "z|spindle|servo", "gcode: how the pen goes up and down (default z)"},
          {"up", "V", "gcode: pen-up Z (5), spindle S (0: M5) or servo angle (90)"},
          {"down", "V", "gcode: pen-down Z (0), spindle S (1000) or servo angle (30)"},
          {"feed", "MM/MIN", "gcode: drawing feed rate (default 1500)"},
          {"plunge", "MM/MIN", "gcode: feed rate lowering the pen on Z (default 500)"},
          {"dwell", "S", "gcode: wait after each pen move (default 0 for z, 0.15 otherwise)"},
          {"dwell-ms", nullptr, "gcode: write the wait in milliseconds (Marlin, Smoothie)"},
          {"quiet", nullptr, "do not print the travel"}},
         1,
         2,
         run_plot},
        {"compile",
         "FONT.txt FONT.fnt",
         "an FNT file from its text form",
         COMPILE_HELP,
         {},
         2,
         2,
         run_compile},
        {"decompile",
         "FONT.fnt FONT.txt",
         "the text form of an FNT file",
         DECOMPILE_HELP,
         {},
         2,
         2,
         run_decompile},
    };
    return list;
}

void print_help(const std::string& program, const Command& c) {
    std::string summary = c.summary;
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which a plain char can hold.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    std::printf("usage: %s %s\n\n%s.\n\n", program.c_str(), c.usage, summary.c_str());
    // The details, wrapped at 78 columns.
    std::string line;
    const std::string details = c.details;
    size_t at = 0;
    while (at < details.size()) {
        // Takes one word at a time. For the last word there is no further space, so the end of the
        // text stands in for it.
        size_t space = details.find(' ', at);
        if (space == std::string::npos) space = details.size();
        const std::string word = details.substr(at, space - at);
        // The 1 counts the joining space: a line of 70 takes a word of 7, giving 78, but a word of
        // 8 starts a new line. A word longer than 78 is printed whole on a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > 78) {
            std::printf("%s\n", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps over the space. After the last word this passes the end of the text and stops the
        // loop.
        at = space + 1;
    }
    // The loop prints a line when the next word overflows it, so the last one is still pending
    // here.
    if (!line.empty()) std::printf("%s\n", line.c_str());
    std::printf("\noptions:\n");
    for (const Option& o : c.options) {
        std::string head = std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
        // -o is the one short form that takes a value, and the parser knows it by name, so the
        // help adds it here rather than from the table.
        if (std::string(o.name) == "output") head.insert(0, "-o, ");
        std::printf("  %-28s %s\n", head.c_str(), o.help);
    }
    std::printf("  %-28s %s\n", "-h, --help", "this help");
}

// The caller chooses the stream: stdout when help was asked for, stderr when the command was
// missing.
void print_overview(std::FILE* out) {
    std::fprintf(
        out,
        "usage: strokefont COMMAND [ARGS...]   (strokefont COMMAND --help for more)\n\n"
        "Inspects, converts, renders and plots 8 x 8 stroke fonts (FNT files).\n\ncommands:\n");
    for (const Command& c : commands())
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\nExit status: 0 done, 1 failed (or check found problems), 2 a wrong "
                 "command line.\nOutputs are replaced only once written in full. "
                 "--version prints the version.\n");
}

// Parses args from index first on, just past the command name, then checks the counts and runs the
// command. Options and positional arguments may be mixed in any order.
int run_command(const std::string& program, const Command& c, const std::vector<std::string>& args,
                size_t first) {
    Args a;
    a.program = program;
    bool options_done = false;
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and counts as positional. Text that begins with
        // a dash, such as "-5", needs "--" before it, after which everything is positional.
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            a.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // Help ends the parsing at once, before the argument counts are checked, so it works
        // without a font or an output.
        if (arg == "-h" || arg == "--help") {
            print_help(program, c);
            return 0;
        }
        std::string name, value;
        bool has_value = false;
        if (arg == "-o") {
            name = "output";
        } else if (arg.compare(0, 2, "--") == 0) {
            name = arg.substr(2);
            // Splits at the first equals sign, so --title=a=b gives the value "a=b". The value is
            // copied out before resize cuts it off the name.
            if (const size_t eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                has_value = true;
            }
        } else {
            return usage_error(program, "unknown option " + xml_text(arg));
        }
        const Option* option = nullptr;
        // Names must match in full; abbreviations are not recognised, and an option of another
        // command is unknown here.
        for (const Option& o : c.options)
            if (name == o.name) option = &o;
        if (option == nullptr) return usage_error(program, "unknown option --" + xml_text(name));
        if (option->value == nullptr) {
            // has_value is tracked apart from the text so that --verbose= is refused too, although
            // its value is empty.
            if (has_value) return usage_error(program, "--" + name + " takes no value");
            a.flags.insert(name);
            continue;
        }
        if (!has_value) {
            if (i + 1 >= args.size()) return usage_error(program, "--" + name + " needs a value");
            // The next argument is taken whatever it starts with, which lets --angle -90 work.
            // Advancing i keeps it from being parsed a second time.
            value = args[++i];
        }
        a.values[name] = value;
        a.all_values[name].push_back(value);
    }
    if (a.positional.size() < c.min_args || a.positional.size() > c.max_args) {
        return usage_error(program, std::string("usage: ") + program + " " + c.usage);
    }
    for (const Option& o : c.options) {
        if (std::string(o.name) == "output" && !a.has("output")) {
            return usage_error(program, "no output: give -o FILE");
        }
    }
    return c.run(a);
}

}  // namespace

// Expects the program name in args[0] and the command in args[1], and returns the exit status.
int strokefont_main(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[1] == "--version") {
        std::printf("strokefont %s\n", STROKEFONT_VERSION);
        return 0;
    }
    // The size test has to come first, since the other comparisons read args[1].
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h" || args[1] == "help") {
        // "help render" prints the same page as "render --help". An unknown name after help falls
        // through to the overview.
        if (args.size() >= 3 && args[1] == "help") {
            for (const Command& c : commands()) {
                if (args[2] == c.name) {
                    print_help(std::string("strokefont ") + c.name, c);
                    return 0;
                }
            }
        }
        print_overview(args.size() < 2 ? stderr : stdout);
        // A bare call counts as a wrong command line, with status 2, whereas asking for help
        // succeeds.
        return args.size() < 2 ? 2 : 0;
    }
    for (const Command& c : commands()) {
        // Messages from the command carry both words, as in "strokefont render: ...", so the hint
        // to try --help can be typed as printed. The 2 skips the program and command names.
        if (args[1] == c.name) return run_command(std::string("strokefont ") + c.name, c, args, 2);
    }
    return usage_error("strokefont", "no command \"" + xml_text(args[1]) + "\"");
}

}  // namespace kit
