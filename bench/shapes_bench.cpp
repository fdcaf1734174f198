// Ellipses, polygon fills and seed fills through the planar driver
// (ModeType 1), the packed driver (ModeType 4) and a host baseline: the same
// library routines with DriverTable slots that draw into a host 8-bit buffer
// by the plainest loops. The baseline is the cost of the shape algorithms
// themselves; each driver's figure over it is what reaching the emulated
// adapter adds. After the run the ratios of each workload are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

// The host buffer has this many bytes per row, and the workloads pick their coordinates inside it.
// The host routines clip through the library, which is given no buffer size, so the library's clip
// rectangle must fit within WIDTH x HEIGHT.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int ELLIPSES = 10000;
constexpr int POLYGONS = 2000;
constexpr int POLYGON_VERTICES = 10;
constexpr int SEED_FILLS = 1000;
// Serves both as the drawing colour that select sets and as the border that seed_fill stops at, so
// it must differ from the fill colour, 9.
constexpr uint8_t BORDER = 15;

// --- Host baseline: one byte per pixel ---------------------------------------

std::vector<uint8_t>& host() {
    // Built zeroed on the first call, 307,200 bytes, and never resized, so pointers into it stay
    // valid for the whole run.
    static std::vector<uint8_t> buffer(WIDTH * HEIGHT);
    return buffer;
}

void host_put_pixel(int16_t x, int16_t y) {
    // True means the point is rejected; the store below has no bounds check of its own.
    if (clip_point(x, y)) return;
    host()[y * WIDTH + x] = GraphState.colour;
}

// Solid line_style only: the workloads draw only the seed fill's outline.
void host_draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The loop steps x only to the right, so it needs x1 <= x2 from here on, with both ends inside
    // the buffer.
    if (clip_line(x1, y1, x2, y2)) return;
    // dy is held as minus the height, so one error term serves both axes. From (0,0) to (4,2), dx
    // is 4, dy is -2 and e starts at 2; the pixels are (0,0), (1,1), (2,1), (3,2) and (4,2).
    const int dx = x2 - x1, dy = y2 > y1 ? y1 - y2 : y2 - y1, sy = y1 < y2 ? 1 : -1;
    int x = x1, y = y1, e = dx + dy;
    for (;;) {
        host()[y * WIDTH + x] = GraphState.colour;
        // Tested after the store and before the step, so both end pixels are drawn and a line of
        // one point still gives one pixel.
        if (x == x2 && y == y2) break;
        // Taken once for both tests: the x step changes e, and the y test must still see the old
        // value for diagonal steps to come out right.
        const int e2 = 2 * e;
        if (e2 >= dy) {
            e += dy;
            ++x;
        }
        if (e2 <= dx) {
            e += dx;
            y += sy;
        }
    }
}

// Solid pattern only: the workloads fill with the default FillPattern.
void host_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (clip_rect(x0, y0, x1, y1)) return;
    for (int y = y0; y <= y1; ++y) {
        // Both corners belong to the rectangle, hence the + 1: columns 10 to 12 are three bytes.
        std::memset(&host()[y * WIDTH + x0], GraphState.fill_colour, x1 - x0 + 1);
    }
}

// Does no clipping, so the caller must pass a point inside the buffer.
uint8_t host_get_pixel(int16_t x, int16_t y) {
    return host()[y * WIDTH + x];
}

// Returns the first column at or right of x that holds colour, or x itself if it matches there.
// The result is capped at clip_x1: without a hit found is 640, which becomes clip_x1, as does a
// hit beyond it. A border at clip_x1 and no border at all therefore give the same answer. memchr
// compares only the low eight bits of colour.
int16_t host_scan_border(int16_t x, int16_t y, uint16_t colour) {
    const uint8_t* row = &host()[y * WIDTH];
    const void* hit = std::memchr(row + x, colour, WIDTH - x);
    const int found = hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - row) : WIDTH;
    return static_cast<int16_t>(found < GraphState.clip_x1 ? found : GraphState.clip_x1);
}

// --- Screens -----------------------------------------------------------------

enum class Target { host, planar, packed };

// One machine shared by all the benchmarks here, built on the first call. It is held by pointer
// and not deleted, so no destructor runs for it when the program's statics are torn down.
headless::HeadlessPC& machine() {
    static headless::HeadlessPC* pc = new headless::HeadlessPC();
    return *pc;
}

// Makes `target` the screen the library draws on, cleared, with a solid fill.
void select(Target target) {
    // Called for its effect: the first call builds the machine before graphics_init runs.
    machine();
    // The host target also starts from mode type 1 and then replaces five driver slots. The other
    // slots stay as graphics_init left them, among them begin_draw, which is called below for
    // every target.
    graphics_init(target == Target::packed ? 4 : 1, 1);
    if (target == Target::host) {
        GraphState.driver.put_pixel = host_put_pixel;
        GraphState.driver.draw_line = host_draw_line;
        GraphState.driver.fill_rect = host_fill_rect;
        GraphState.driver.get_pixel = host_get_pixel;
        GraphState.driver.scan_border = host_scan_border;
        // The buffer is shared by the host benchmarks, and ellipses are drawn in BORDER; pixels
        // left from them would stop a later seed fill early.
        std::memset(host().data(), 0, host().size());
    } else {
        clear_screen();
    }
    GraphState.write_op = WRITE_REPLACE;
    GraphState.driver.begin_draw();
    GraphState.colour = BORDER;
    GraphState.fill_colour = 9;
    GraphState.pattern_row = 0;
    // All bits set is the solid pattern. host_fill_rect ignores the pattern, so the drivers must
    // be given a solid one to do comparable work.
    std::memset(GraphState.fill_pattern, 0xFF, sizeof GraphState.fill_pattern);
}

// --- Fixed-seed workloads ---------------------------------------------------

struct Ellipse {
    int16_t cx, cy, rx, ry;
};

// Made once and shared by the three targets, so that a ratio compares the same shapes. Centres lie
// anywhere on the screen and radii go up to 100, so many ellipses cross an edge and clipping is
// part of the work.
const std::vector<Ellipse>& ellipses() {
    static const std::vector<Ellipse> list = [] {
        std::mt19937 rng(2024);
        std::uniform_int_distribution<int> xs(0, WIDTH - 1), ys(0, HEIGHT - 1), rs(1, 100);
        std::vector<Ellipse> v(ELLIPSES);
        for (Ellipse& e : v) {
            // A braced list is evaluated from left to right, which fixes the order in which the
            // four numbers are taken from rng.
            e = {static_cast<int16_t>(xs(rng)), static_cast<int16_t>(ys(rng)),
                 static_cast<int16_t>(rs(rng)), static_cast<int16_t>(rs(rng))};
        }
        return v;
    }();
    return list;
}

struct Polygons {
    std::vector<int16_t> xs, ys;  // POLYGON_VERTICES per polygon
};

const Polygons& polygons() {
    static const Polygons list = [] {
        std::mt19937 rng(4711);
        std::uniform_int_distribution<int> xs(0, WIDTH - 1), ys(0, HEIGHT - 1);
        Polygons p;
        // Both vectors get 20,000 entries; polygon i owns entries 10 * i to 10 * i + 9. The
        // vertices are independent random points, so the edges of a polygon may cross each other.
        for (int i = 0; i < POLYGONS * POLYGON_VERTICES; ++i) {
            p.xs.push_back(static_cast<int16_t>(xs(rng)));
            p.ys.push_back(static_cast<int16_t>(ys(rng)));
        }
        return p;
    }();
    return list;
}

void run_ellipses(benchmark::State& state, Target target) {
    // Screen setup stays outside the timed loop.
    select(target);
    for (auto _ : state) {
        for (const Ellipse& e : ellipses())
            draw_ellipse(e.cx, e.cy, e.rx, e.ry);
        // Makes the buffer's address visible to the optimiser. The adapter targets make the same
        // call, though they draw elsewhere, so the loops match.
        benchmark::DoNotOptimize(host().data());
    }
    state.SetItemsProcessed(state.iterations() * ELLIPSES);
}

void run_polygons(benchmark::State& state, Target target) {
    select(target);
    const Polygons& p = polygons();
    for (auto _ : state) {
        for (int i = 0; i < POLYGONS; ++i) {
            // Passes pointers to the polygon's first x and y: polygon 3 starts at entry 30 of each
            // vector.
            fill_polygon(POLYGON_VERTICES, &p.xs[i * POLYGON_VERTICES],
                         &p.ys[i * POLYGON_VERTICES]);
        }
        benchmark::DoNotOptimize(host().data());
    }
    state.SetItemsProcessed(state.iterations() * POLYGONS);
}

// A 300 x 300 outline, filled again and again from its centre.
void run_seed_fills(benchmark::State& state, Target target) {
    select(target);
    // Columns 170 to 469 and rows 90 to 389, both ends included, give the 300 x 300 outline, in
    // the BORDER colour left by select. It is drawn once, before timing, and serves all the fills.
    draw_rectangle(170, 90, 469, 389);
    for (auto _ : state) {
        for (int i = 0; i < SEED_FILLS; ++i)
            seed_fill(320, 240, BORDER);
        benchmark::DoNotOptimize(host().data());
    }
    state.SetItemsProcessed(state.iterations() * SEED_FILLS);
}

void host_ellipses(benchmark::State& s) {
    run_ellipses(s, Target::host);
}
void planar_ellipses(benchmark::State& s) {
    run_ellipses(s, Target::planar);
}
void packed_ellipses(benchmark::State& s) {
    run_ellipses(s, Target::packed);
}
void host_polygons(benchmark::State& s) {
    run_polygons(s, Target::host);
}
void planar_polygons(benchmark::State& s) {
    run_polygons(s, Target::planar);
}
void packed_polygons(benchmark::State& s) {
    run_polygons(s, Target::packed);
}
void host_seed_fills(benchmark::State& s) {
    run_seed_fills(s, Target::host);
}
void planar_seed_fills(benchmark::State& s) {
    run_seed_fills(s, Target::planar);
}
void packed_seed_fills(benchmark::State& s) {
    run_seed_fills(s, Target::packed);
}

// The registered name is the function's name, and print_ratios builds the same names from driver
// and workload. A renamed function, or an Arg that adds a suffix to the name, makes its ratio line
// vanish without a message.
BENCHMARK(host_ellipses)->Unit(benchmark::kMillisecond);
BENCHMARK(planar_ellipses)->Unit(benchmark::kMillisecond);
BENCHMARK(packed_ellipses)->Unit(benchmark::kMillisecond);
BENCHMARK(host_polygons)->Unit(benchmark::kMillisecond);
BENCHMARK(planar_polygons)->Unit(benchmark::kMillisecond);
BENCHMARK(packed_polygons)->Unit(benchmark::kMillisecond);
BENCHMARK(host_seed_fills)->Unit(benchmark::kMillisecond);
BENCHMARK(planar_seed_fills)->Unit(benchmark::kMillisecond);
BENCHMARK(packed_seed_fills)->Unit(benchmark::kMillisecond);

void print_ratios(const RunTimesReporter& reporter) {
    std::printf("\ndriver / host 8-bit buffer (CPU time, same run):\n");
    for (const char* workload : {"ellipses", "polygons", "seed_fills"}) {
        for (const char* driver : {"planar", "packed"}) {
            double ratio;
            // ratio leaves its result unset when it returns false, as when a filter skipped one of
            // the pair, so the value is read only on success. With 30 ms for planar and 10 ms for
            // host it prints 3.00x.
            if (RunTimesReporter::ratio(reporter.cpu, std::string(driver) + "_" + workload,
                                        std::string("host_") + workload, ratio))
                std::printf("  %-12s %-7s %8.2fx\n", workload, driver, ratio);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RunTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter's maps fill while the benchmarks run, so this has to come after them.
    print_ratios(reporter);
    benchmark::Shutdown();
    return 0;
}
