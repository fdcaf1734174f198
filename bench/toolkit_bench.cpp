// The stroke-font toolkit at scale: every Hershey font Debian ships
// (hershey-fonts-data, 32 files) read and fitted onto the FNT grid in one
// run, the same for the LibreCAD fonts (librecad-data), and 100,000
// characters of text rendered to an SVG document. Run in build/bin (for
// sdflt.fnt).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/files.h"
#include "tools/font.h"
#include "tools/grid_fit.h"
#include "tools/jhf.h"
#include "tools/lff.h"
#include "tools/pictures.h"
#include "tools/plot.h"
#include "tools/svg.h"

namespace {

namespace fs = std::filesystem;

// Lists the files directly in dir whose extension matches exactly, dot and case included. With ec
// passed, a missing directory gives an empty list instead of an exception, and the caller reports
// that.
std::vector<std::string> font_files(const char* dir, const char* extension) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == extension) out.push_back(e.path().string());
    // Directory order is unspecified; sorting makes every run convert the files in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

// Reading the files is part of converting them.
void convert_all(benchmark::State& state, const char* dir, const char* extension, bool jhf) {
    // Only the listing happens before timing. An empty list would leave nothing to measure, so it
    // is reported as an error.
    const std::vector<std::string> files = font_files(dir, extension);
    if (files.empty()) {
        state.SkipWithError("no fonts: install hershey-fonts-data and librecad-data");
        return;
    }
    size_t glyphs = 0;
    for (auto _ : state) {
        // Reset on every pass, so that the counter shows the glyphs of one pass and does not grow
        // with the number of iterations.
        glyphs = 0;
        for (const std::string& f : files) {
            std::string text, error;
            kit::SourceFont source;
            if (!kit::read_input(f, text, error)) state.SkipWithError(error.c_str());
            // The two formats differ only in how they are parsed; both end up as a SourceFont, and
            // the fitting below is common to them.
            if (jhf) {
                std::vector<kit::JhfGlyph> g;
                if (!kit::parse_jhf(text, g, error)) state.SkipWithError(error.c_str());
                source = kit::jhf_source(g, kit::JhfMap::order);
            } else {
                kit::LffFont lff;
                if (!kit::parse_lff(text, lff, error)) state.SkipWithError(error.c_str());
                // lff is not used again after this, so its source can be moved out instead of
                // copied.
                source = std::move(lff.source);
            }
            kit::Words font;
            kit::ImportReport report;
            if (!kit::fit_to_grid(source, {}, font, report, error))
                state.SkipWithError(error.c_str());
            glyphs += static_cast<size_t>(report.glyphs);
            benchmark::DoNotOptimize(font);
        }
    }
    // Plain values rather than rates: they tell how much work one pass covers, and are shown
    // beside its time.
    state.counters["fonts"] = static_cast<double>(files.size());
    state.counters["glyphs"] = static_cast<double>(glyphs);
}

void BM_ImportAllHersheyFonts(benchmark::State& state) {
    // The last argument chooses the parser and must agree with the extension, as nothing in
    // convert_all checks one against the other.
    convert_all(state, "/usr/share/hershey-fonts", ".jhf", true);
}
BENCHMARK(BM_ImportAllHersheyFonts)->Unit(benchmark::kMillisecond);

void BM_ImportAllLibreCadFonts(benchmark::State& state) {
    convert_all(state, "/usr/share/librecad/fonts", ".lff", false);
}
BENCHMARK(BM_ImportAllLibreCadFonts)->Unit(benchmark::kMillisecond);

// 100,000 printable characters in one line, traced through the library's
// stroke text and written as one SVG document.
void BM_Render100kCharactersToSvg(benchmark::State& state) {
    kit::Words font;
    std::string error;
    // The path is relative, so the result depends on the working directory. Reading the font and
    // building the text and the machine all come before the timed loop.
    if (!kit::read_fnt("sdflt.fnt", font, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The text repeats codes 33 to 126, 1063 full rounds and 78 characters more. It contains no
    // space or line break, so it stays one line with a glyph in every place.
    std::string text(100000, ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(33 + i % 94);
    kit::StrokeMachine m(font);
    size_t bytes = 0;
    for (auto _ : state) {
        // A new picture for each pass, so that no strokes are carried over and each document holds
        // the text once.
        kit::Picture picture;
        kit::TextRequest request;
        // The benchmark's argument is the text angle, 0 or 30 as registered below.
        request.style.angle = static_cast<float>(state.range(0));
        if (!kit::lay_out_text(m, text, request, picture, error))
            state.SkipWithError(error.c_str());
        kit::SvgPage page;
        // The page takes its size from the picture, so the layout has to be finished first.
        page.width = picture.width;
        page.height = picture.height;
        const std::string svg = kit::svg_document(page, picture.strokes);
        // Kept outside the loop for the counter; each pass overwrites it, so the last document's
        // size is reported.
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    // This kind of counter is multiplied by the iteration count and divided by the time, so it is
    // given the characters of one pass, not of the whole run.
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(text.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["svg_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Render100kCharactersToSvg)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

// Ordering the strokes of a page of text for the plotter.
void BM_PlotOrderOnePage(benchmark::State& state) {
    kit::Words font;
    std::string error;
    if (!kit::read_fnt("sdflt.fnt", font, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string text;
    for (int line = 0; line < 60; ++line) {
        for (int i = 0; i < 55; ++i)
            text += static_cast<char>(33 + (line * 7 + i) % 94);
        text += '\n';
    }
    kit::StrokeMachine m(font);
    kit::Layout layout;
    layout.height = 2;
    layout.margin = 5;
    std::vector<kit::Segment> strokes;
    // The layout is done once, before timing, so that the loop measures the ordering alone, on the
    // same strokes each time.
    if (!kit::lay_out_plot(m, font, text, layout, strokes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const auto paths = kit::paths_optimised(strokes, {0, 0});
        benchmark::DoNotOptimize(paths.data());
    }
    // The size of the input, for relating the time of a pass to the number of strokes it had to
    // order.
    state.counters["strokes"] = static_cast<double>(strokes.size());
}
BENCHMARK(BM_PlotOrderOnePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
