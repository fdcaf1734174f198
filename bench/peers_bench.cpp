// The library against the peer libraries a programmer would pick for retro
// graphics on Linux, side by side in one run: ModeType 1 (planar) and
// ModeType 4 (packed) on the headless emulated PC, Allegro 4 into an 8-bit
// memory BITMAP and SDL2_gfx into a software surface. Every contender draws
// the same fixed-seed workloads (peers_data.cpp) in the same colours.
//
// Per benchmark: time_per_op, pixels_per_s, and for our contenders
// vs_faster_peer = faster peer's time / ours (>= 1.0: we are faster). After
// the run a summary table gives the same from the CPU times of the run, plus
// how far each picture agrees with Allegro's (pixels with the same palette
// index), so a contender that skips work shows.
//
// Run it in the folder with the default fonts (the build tree's bin/).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/peers.h"
#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

using peers::Peer;
using peers::Workload;

// Times the same workloads for every contender and prints a table that compares them. main
// collects the peers that start, adds two Ours objects, counts the pixels of a batch, registers a
// benchmark for each supported pair, compares the pictures, and only then runs the timings. The
// globals contenders, pixels_per_batch, measured and agreement carry results between these steps,
// so their order matters. "workload/contender" is the key throughout: benchmark name, map key and
// --profile argument. Both Ours objects draw on one machine through one GraphState, so prepare has
// to come before run whenever the contender changes.
double cpu_seconds() {
    timespec t{};
    // This clock counts the whole process, threads a library may start included, and stands still
    // while the process sleeps.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// --- Our library on the headless PC -----------------------------------------

headless::HeadlessPC& machine() {
    // One PC serves both mode types; prepare switches it over. It is never deleted, so it stays
    // usable until the process ends.
    static headless::HeadlessPC* pc = new headless::HeadlessPC();
    return *pc;
}

// Pixels drawn through the driver slots, for the shapes whose pixel count
// only the drawing knows (ellipse outlines, polygon spans).
int64_t counted_pixels = 0;
// Stands in for the driver's put_pixel slot, so the signature has to match. It draws nothing; a
// point that clip_point reports as clipped is not counted.
void counting_put_pixel(int16_t x, int16_t y) {
    if (!clip_point(x, y)) ++counted_pixels;
}
void counting_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    // Both ends are inclusive: columns 0..9 and rows 0..1 count 10 * 2 = 20. The first factor is
    // widened so that the product is 64-bit.
    if (!clip_rect(x0, y0, x1, y1)) counted_pixels += int64_t{x1 - x0 + 1} * (y1 - y0 + 1);
}

// Holds nothing but its mode type; the settings and the picture belong to the shared machine. Two
// objects therefore cannot keep a picture each: what pixel reads belongs to the last prepare and
// run of either one.
class Ours final : public Peer {
  public:
    explicit Ours(uint8_t mode_type) : mode_type_(mode_type) {}

    const char* name() const override { return mode_type_ == 1 ? "ours_mt1" : "ours_mt4"; }
    std::string surface() const override {
        return mode_type_ == 1 ? "ModeType 1 (640 x 480 x 16, planar), headless emulated VGA"
                               : "ModeType 4 (640 x 480 x 256, packed), headless emulated SVGA";
    }
    bool supports(Workload) const override { return true; }

    // graphics_init clears the screen; then replace, solid fills, text
    // rightward at scale 1.
    void prepare(Workload w) override {
        machine();
        // A return of 0 means failure. prepare has no way to report it, and timing an
        // uninitialised mode would be meaningless, so the program ends here.
        if (graphics_init(mode_type_, 0) == 0) {
            std::fprintf(stderr, "graphics_init(%u, 0) failed: run in the folder with the fonts\n",
                         mode_type_);
            std::exit(1);
        }
        GraphState.write_op = WRITE_REPLACE;
        // run calls the driver slots directly, so begin_draw is called here, once write_op is set,
        // and not before each shape.
        GraphState.driver.begin_draw();
        GraphState.line_style = 0xFF;
        GraphState.ellipse_style = 0xFF;
        GraphState.pattern_row = 0;
        std::memset(GraphState.fill_pattern, 0xFF, sizeof GraphState.fill_pattern);
        text_direction = 1;
        set_text_scale(1, 1);
        if (w == Workload::seed_fills) {
            GraphState.colour = peers::BORDER_COLOUR;
            // Drawn after the styles are set, so the outline is solid and closed; a gap would let
            // the fill out.
            draw_rectangle(peers::SEED_X0, peers::SEED_Y0, peers::SEED_X1, peers::SEED_Y1);
        }
    }

    void run(Workload w) override {
        const peers::Data& d = peers::data();
        switch (w) {
            case Workload::lines: {
                // The slot is read once, before the loop. Anyone replacing slots, as count_pixels
                // does, has to do so before calling run.
                void (*const draw_line)(int16_t, int16_t, int16_t, int16_t) =
                    GraphState.driver.draw_line;
                for (size_t i = 0; i < d.lines.size(); ++i) {
                    const peers::Line& l = d.lines[i];
                    GraphState.colour = peers::colour_of(i);
                    draw_line(l.x1, l.y1, l.x2, l.y2);
                }
                break;
            }
            case Workload::hlines: {
                void (*const draw_line)(int16_t, int16_t, int16_t, int16_t) =
                    GraphState.driver.draw_line;
                for (size_t i = 0; i < d.hlines.size(); ++i) {
                    const peers::Line& l = d.hlines[i];
                    GraphState.colour = peers::colour_of(i);
                    // The same slot as for sloping lines: there is no separate horizontal call
                    // here, unlike in the Allegro peer.
                    draw_line(l.x1, l.y1, l.x2, l.y2);
                }
                break;
            }
            case Workload::rects: {
                void (*const fill_rect)(int16_t, int16_t, int16_t, int16_t) =
                    GraphState.driver.fill_rect;
                for (size_t i = 0; i < d.rects.size(); ++i) {
                    const peers::Line& r = d.rects[i];
                    GraphState.fill_colour = peers::colour_of(i);
                    fill_rect(r.x1, r.y1, r.x2, r.y2);
                }
                break;
            }
            case Workload::full_fills:
                for (int i = 0; i < d.full_fills; ++i) {
                    GraphState.fill_colour = peers::colour_of(static_cast<size_t>(i));
                    GraphState.driver.fill_rect(0, 0, peers::WIDTH - 1, peers::HEIGHT - 1);
                }
                break;
            case Workload::ellipses:
                for (size_t i = 0; i < d.ellipses.size(); ++i) {
                    const peers::Ellipse& e = d.ellipses[i];
                    GraphState.colour = peers::colour_of(i);
                    // A library routine above the driver table. It reaches the screen through the
                    // slots, which is what lets count_pixels count its pixels.
                    draw_ellipse(e.cx, e.cy, e.rx, e.ry);
                }
                break;
            case Workload::polygons:
                for (int i = 0; i < d.polygon_count; ++i) {
                    // The x and y arrays are parallel, so a polygon spans 10 entries in each:
                    // polygon 3 starts at 30.
                    const size_t at = static_cast<size_t>(i) * peers::POLYGON_VERTICES;
                    GraphState.fill_colour = peers::colour_of(static_cast<size_t>(i));
                    fill_polygon(peers::POLYGON_VERTICES, &d.poly_x[at], &d.poly_y[at]);
                }
                break;
            case Workload::seed_fills:
                for (int i = 0; i < d.seed_fills; ++i) {
                    GraphState.fill_colour = i % 2 ? peers::SEED_COLOUR_B : peers::SEED_COLOUR_A;
                    // This fill is given the border's colour, where Allegro's goes by the colour
                    // under the seed. Inside a closed outline holding one colour both cover the
                    // same pixels.
                    seed_fill(peers::SEED_X, peers::SEED_Y, peers::BORDER_COLOUR);
                }
                break;
            case Workload::chars:
                for (size_t j = 0; j < d.text.size(); ++j) {
                    GraphState.text_colour = peers::colour_of(j);
                    // Set anew for every string, as each starts on a row of its own: string 30
                    // goes to row 30 % 29 = 1, at y = 16.
                    set_text_position(static_cast<int16_t>(peers::text_x(j)),
                                      static_cast<int16_t>(peers::text_y(j)));
                    put_text(d.text[j].c_str());
                }
                break;
            case Workload::pixels: {
                void (*const put_pixel)(int16_t, int16_t) = GraphState.driver.put_pixel;
                for (size_t i = 0; i < d.pixels.size(); ++i) {
                    GraphState.colour = peers::colour_of(i);
                    put_pixel(d.pixels[i].x, d.pixels[i].y);
                }
                break;
            }
        }
    }

    uint8_t pixel(int x, int y) override {
        return GraphState.driver.get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }

    // The pixels a batch of ellipses or polygons draws, counted once through
    // counting driver slots.
    int64_t count_pixels(Workload w) {
        // Has to come before the slots are replaced: its graphics_init sets up the driver for the
        // mode.
        prepare(w);
        // A copy of the whole table, put back below so that later drawing reaches the screen
        // again.
        const DriverTable saved = GraphState.driver;
        GraphState.driver.put_pixel = counting_put_pixel;
        GraphState.driver.fill_rect = counting_fill_rect;
        // Reset here, so the result covers this one workload and not the calls before it.
        counted_pixels = 0;
        run(w);
        GraphState.driver = saved;
        return counted_pixels;
    }

  private:
    uint8_t mode_type_;
};

// --- Contenders and figures -------------------------------------------------

struct Contender {
    // Owns the peer. The registered benchmarks keep plain pointers to it, so the list may not be
    // cleared before they have run.
    std::unique_ptr<Peer> peer;
    bool ours;
};
std::vector<Contender> contenders;
// Filled by compute_pixel_counts for every workload but chars, which batch_pixels works out
// itself. The lookup there uses [], so a workload missing here would count as 0 pixels without any
// error.
std::map<Workload, int64_t> pixels_per_batch;

// Pixels one batch draws (nominal: the shape's pixels, overdraw included).
// Characters are cells: 8 x 16 for us, 8 x 8 for the peers' fonts.
int64_t batch_pixels(Workload w, bool ours) {
    if (w == Workload::chars) return int64_t{peers::data().text_chars} * (ours ? 128 : 64);
    return pixels_per_batch[w];
}

// Has to run before the benchmarks, whose counters read these figures. Peers and both mode types
// share one count per workload, so their pixel rates differ by time alone.
void compute_pixel_counts(Ours& ours) {
    const peers::Data& d = peers::data();
    int64_t lines = 0, hlines = 0, rects = 0;
    // A line has as many pixels as its longer axis has steps, plus one: from (0,0) to (10,4) it is
    // 11.
    for (const peers::Line& l : d.lines)
        lines += std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1;
    for (const peers::Line& l : d.hlines)
        hlines += l.x2 - l.x1 + 1;
    for (const peers::Line& r : d.rects)
        rects += int64_t{r.x2 - r.x1 + 1} * (r.y2 - r.y1 + 1);
    pixels_per_batch[Workload::lines] = lines;
    pixels_per_batch[Workload::hlines] = hlines;
    pixels_per_batch[Workload::rects] = rects;
    pixels_per_batch[Workload::full_fills] = int64_t{d.full_fills} * peers::FRAME_BYTES;
    // These two draw a full batch on the machine with the counting slots in place, so they leave
    // it in the mode of the object passed in.
    pixels_per_batch[Workload::ellipses] = ours.count_pixels(Workload::ellipses);
    pixels_per_batch[Workload::polygons] = ours.count_pixels(Workload::polygons);
    // The borders are left out on both sides: 469 - 170 - 1 = 298 columns and 298 rows, 88,804
    // pixels a fill.
    pixels_per_batch[Workload::seed_fills] = int64_t{d.seed_fills} *
                                             (peers::SEED_X1 - peers::SEED_X0 - 1) *
                                             (peers::SEED_Y1 - peers::SEED_Y0 - 1);
    pixels_per_batch[Workload::pixels] = static_cast<int64_t>(d.pixels.size());
}

// CPU seconds per batch, by "workload/contender", measured around the loop
// (the counters need the peers' figure before the reporter has it).
std::map<std::string, double> measured;

void set_counters(benchmark::State& state, Workload w, bool ours, double seconds) {
    const int64_t ops = peers::operations(w);
    state.SetItemsProcessed(state.iterations() * ops);
    // The invariant rate multiplies by the iterations and divides by the time; the inversion turns
    // operations per second into seconds per operation. A batch of 100,000 lines in 0.05 s gives
    // 2,000,000 a second, so 500 ns each.
    state.counters["time_per_op"] =
        benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.counters["pixels_per_s"] = benchmark::Counter(
        static_cast<double>(batch_pixels(w, ours)), benchmark::Counter::kIsIterationInvariantRate);
    const double per_batch = seconds / static_cast<double>(state.iterations());
    const std::string key = std::string(peers::workload_name(w)) + "/";
    if (!ours) return;
    double best = 0;
    for (const Contender& c : contenders) {
        if (c.ours) continue;
        const auto t = measured.find(key + c.peer->name());
        // best == 0 means no figure yet. A peer has none when it lacks the workload or was
        // filtered out of the run.
        if (t != measured.end() && (best == 0 || t->second < best)) best = t->second;
    }
    // Without a peer's figure the counter is left off. A peer at 2 ms a batch against our 1 ms
    // gives 2.0.
    if (best > 0) state.counters["vs_faster_peer"] = best / per_batch;
}

// prepare runs once, outside the timing, so batches after the first draw over the picture of the
// one before. Google Benchmark may call this several times while it looks for an iteration count;
// each call overwrites the entry in measured, and the last one stays.
void run_contender(benchmark::State& state, Peer* peer, Workload w, bool ours) {
    peer->prepare(w);
    const double start = cpu_seconds();
    for (auto _ : state) {
        peer->run(w);
        benchmark::ClobberMemory();
    }
    const double seconds = cpu_seconds() - start;
    measured[std::string(peers::workload_name(w)) + "/" + peer->name()] =
        seconds / static_cast<double>(state.iterations());
    set_counters(state, w, ours, seconds);
}

// The physical limit: one byte a pixel written by the host's memset.
void memset_frame(benchmark::State& state) {
    static std::vector<uint8_t> frame(peers::FRAME_BYTES);
    int value = 0;
    for (auto _ : state) {
        // The value changes with each pass and is masked to a byte, so the frame is rewritten with
        // new contents.
        std::memset(frame.data(), ++value & 0xFF, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["time_per_op"] = benchmark::Counter(
        1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["pixels_per_s"] =
        benchmark::Counter(peers::FRAME_BYTES, benchmark::Counter::kIsIterationInvariantRate);
}

// --- Picture agreement ------------------------------------------------------

// Share of pixels, in percent, where each contender's picture after one batch
// has the palette index of Allegro's.
std::map<std::string, double> agreement;

void check_agreement() {
    Peer* reference = nullptr;
    for (const Contender& c : contenders) {
        if (std::string(c.peer->name()) == "allegro4") reference = c.peer.get();
    }
    // Without Allegro there is nothing to compare with: agreement stays empty and the table's last
    // column blank.
    if (reference == nullptr) return;
    std::vector<uint8_t> want(peers::FRAME_BYTES);
    for (Workload w : peers::ALL_WORKLOADS) {
        // The reference picture is copied out once per workload and then serves all the other
        // contenders.
        reference->prepare(w);
        reference->run(w);
        for (int y = 0; y < peers::HEIGHT; ++y)
            for (int x = 0; x < peers::WIDTH; ++x)
                want[static_cast<size_t>(y * peers::WIDTH + x)] = reference->pixel(x, y);
        for (const Contender& c : contenders) {
            if (c.peer.get() == reference || !c.peer->supports(w)) continue;
            // Each contender is prepared, run and read back before the next one starts; the two
            // Ours objects would otherwise overwrite each other's picture.
            c.peer->prepare(w);
            c.peer->run(w);
            int64_t same = 0;
            for (int y = 0; y < peers::HEIGHT; ++y)
                for (int x = 0; x < peers::WIDTH; ++x)
                    same += c.peer->pixel(x, y) == want[static_cast<size_t>(y * peers::WIDTH + x)];
            // With 3,072 of the 307,200 pixels differing, the share is 99.0.
            agreement[std::string(peers::workload_name(w)) + "/" + c.peer->name()] =
                100.0 * static_cast<double>(same) / peers::FRAME_BYTES;
        }
    }
}

// --- Summary ----------------------------------------------------------------

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colour codes are used only on a terminal, so output sent to a file stays plain text.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // Single runs, or with --benchmark_repetitions the fastest of each: load
    // on a shared machine only adds time.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Repetitions also report aggregates such as the mean and median; taken as runs, they
            // would enter the minimum.
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            // The adjusted time is per iteration, in the benchmark's own unit; dividing by the
            // units in a second gives seconds: 250 ms / 1000 = 0.25.
            const double seconds =
                r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            // emplace leaves an existing entry alone and returns its position, so a repeated run
            // only lowers the time already stored.
            const auto [at, added] = cpu_.emplace(r.run_name.str(), seconds);
            if (!added) at->second = std::min(at->second, seconds);
        }
    }

    // Call it after the benchmarks have run, as it reads what ReportRuns gathered. Pairs that did
    // not run are skipped.
    void print_summary() const {
        std::printf(
            "\nSummary (CPU time of this run, minima where repeated;\n"
            "ratio = faster peer's time / ours, >= 1.0: we are faster;\n"
            "agree = pixels equal to Allegro's picture)\n\n");
        std::printf("%-11s %-9s %12s %10s %8s %7s\n", "workload", "contender", "time/op",
                    "Mpixel/s", "ratio", "agree");
        for (Workload w : peers::ALL_WORKLOADS) {
            const std::string name = peers::workload_name(w);
            const double ops = static_cast<double>(peers::operations(w));
            // Found in a pass of its own, because the ratio of any row needs the fastest peer
            // first.
            double best_peer = 0;
            for (const Contender& c : contenders) {
                const auto t = cpu_.find(name + "/" + c.peer->name());
                if (!c.ours && t != cpu_.end() && (best_peer == 0 || t->second < best_peer))
                    best_peer = t->second;
            }
            for (const Contender& c : contenders) {
                const std::string key = name + "/" + c.peer->name();
                const auto t = cpu_.find(key);
                if (t == cpu_.end()) continue;
                const double per_op = t->second / ops;
                // For full_fills a batch is 1000 * 307,200 pixels; in 0.1 s that makes 3072.0
                // Mpixel/s.
                const double mpix = static_cast<double>(batch_pixels(w, c.ours)) / t->second * 1e-6;
                char ratio[16] = "";
                if (c.ours && best_peer > 0)
                    std::snprintf(ratio, sizeof ratio, "%.2f", best_peer / t->second);
                char agree[16] = "";
                const auto a = agreement.find(key);
                if (a != agreement.end()) std::snprintf(agree, sizeof agree, "%.1f%%", a->second);
                std::printf("%-11s %-9s %12s %10.1f %8s %7s\n", name.c_str(), c.peer->name(),
                            duration(per_op).c_str(), mpix, ratio, agree);
            }
        }
        const auto m = cpu_.find("memset_frame");
        if (m != cpu_.end()) {
            std::printf("%-11s %-9s %12s %10.1f\n", "memset", "host", duration(m->second).c_str(),
                        peers::FRAME_BYTES / m->second * 1e-6);
        }
    }

  private:
    // Picks the unit by size, so that fast and slow operations stay readable in one column:
    // 0.0000025 s prints as 2.500 us.
    static std::string duration(double seconds) {
        char s[32];
        if (seconds >= 1e-3) {
            std::snprintf(s, sizeof s, "%.3f ms", seconds * 1e3);
        } else if (seconds >= 1e-6) {
            std::snprintf(s, sizeof s, "%.3f us", seconds * 1e6);
        } else {
            std::snprintf(s, sizeof s, "%.1f ns", seconds * 1e9);
        }
        return s;
    }
    std::map<std::string, double> cpu_;
};

}  // namespace

// After Google Benchmark's own flags: --no_agreement skips the picture
// check; --profile WORKLOAD/CONTENDER draws one batch of that pair untimed
// and ends (for a profiler).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool agreement_check = true;
    std::string profile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Google Benchmark's own flags are already gone from argv. --profile as the last argument,
        // with no value behind it, is refused as unknown.
        if (arg == "--no_agreement") {
            agreement_check = false;
        } else if (arg == "--profile" && i + 1 < argc) {
            profile = argv[++i];
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
            return 2;
        }
    }
    std::string why;
    std::vector<std::unique_ptr<Peer>> found_peers;
    // A peer that cannot start is reported and left out; the run goes on with the others.
    if (auto a = peers::make_allegro(&why)) {
        found_peers.push_back(std::move(a));
    } else {
        std::fprintf(stderr, "Allegro 4 left out: %s\n", why.c_str());
    }
    if (auto s = peers::make_sdl2_gfx(&why)) {
        found_peers.push_back(std::move(s));
    } else {
        std::fprintf(stderr, "SDL2_gfx left out: %s\n", why.c_str());
    }
    for (auto& p : found_peers)
        contenders.push_back({std::move(p), false});
    auto mt1 = std::make_unique<Ours>(1);
    // Stays valid after the move below: the pointer changes hands, the object does not move.
    Ours& counter = *mt1;
    contenders.push_back({std::move(mt1), true});
    contenders.push_back({std::make_unique<Ours>(4), true});

    // The result is dropped: the call makes sure the data exists before anything is timed or
    // profiled.
    peers::data();
    if (!profile.empty()) {
        for (const Contender& c : contenders) {
            for (Workload w : peers::ALL_WORKLOADS) {
                // The same text as the benchmark's name, so a name copied from the report works as
                // the argument.
                if (profile != std::string(peers::workload_name(w)) + "/" + c.peer->name())
                    continue;
                c.peer->prepare(w);
                c.peer->run(w);
                // Frees the peers before the return from main starts the exit handlers, as at the
                // end of a full run.
                contenders.clear();
                return 0;
            }
        }
        std::fprintf(stderr, "no such workload/contender: %s\n", profile.c_str());
        return 2;
    }
    compute_pixel_counts(counter);
    for (const Contender& c : contenders)
        benchmark::AddCustomContext("surface." + std::string(c.peer->name()), c.peer->surface());
#ifdef PEERS_COMPILER
    benchmark::AddCustomContext("compiler", PEERS_COMPILER);
#endif

    // Peers first in each workload, so that our counters can compare.
    for (Workload w : peers::ALL_WORKLOADS) {
        // Benchmarks run in the order they are registered, and contenders holds the peers ahead of
        // ours.
        for (const Contender& c : contenders) {
            if (!c.peer->supports(w)) continue;
            const std::string name = std::string(peers::workload_name(w)) + "/" + c.peer->name();
            Peer* peer = c.peer.get();
            const bool ours = c.ours;
            // Captured by value, since the lambda runs long after this loop has ended.
            benchmark::RegisterBenchmark(name.c_str(), [peer, w, ours](benchmark::State& state) {
                run_contender(state, peer, w, ours);
            })->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("memset_frame", memset_frame)->Unit(benchmark::kMicrosecond);

    // Done before the timings because the shares go into the context, which is printed at the head
    // of the report.
    if (agreement_check) check_agreement();
    for (const auto& [key, percent] : agreement) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", percent);
        benchmark::AddCustomContext("agree." + key, text);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The table reads contenders as well as the stored times, so it has to be printed before the
    // list is cleared.
    reporter.print_summary();
    std::fflush(stdout);
    benchmark::Shutdown();
    // Before the exit handlers: Allegro's own one frees what its bitmap needs.
    contenders.clear();
    return 0;
}
