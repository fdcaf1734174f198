// The planar driver in ModeType 1 against a plain 8-bit host buffer drawn by
// the simplest loop on the same work: random lines, horizontal lines, random
// fill_rects, full-screen clears and single pixels. Each benchmark reports
// pixels per second; the table at the end gives library / host ratios from
// the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int VIRTUAL_HEIGHT = 818;  // rows clear_screen covers

// A fixed-seed generator, so both sides draw the same figures.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed) {}
    // Returns 0..n - 1; n must be positive, since zero would divide by zero. The state wraps
    // modulo 2^32, and the shift drops the low 8 bits, which repeat soonest in such a generator.
    // With seed 1 the state becomes 1015568748, shifted 3967065, and modulo 640 that is 345, the
    // first x0 of random_lines.
    int below(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    }
};

// Either a line's two end points or a rectangle's two corners; both ends belong to the figure.
struct Figure {
    int16_t x0, y0, x1, y1;
};

// Braced initialisers are evaluated left to right, so the draws go to x0, y0, x1, y1 in that order
// whatever the compiler.
std::vector<Figure> random_lines(int n) {
    Random r(1);
    std::vector<Figure> out(n);
    for (Figure& f : out) {
        f = {static_cast<int16_t>(r.below(WIDTH)), static_cast<int16_t>(r.below(HEIGHT)),
             static_cast<int16_t>(r.below(WIDTH)), static_cast<int16_t>(r.below(HEIGHT))};
    }
    return out;
}

// The ends stay unordered, so x0 may exceed x1. HostBuffer::hline swaps them itself, and draw_line
// receives them as they are.
std::vector<Figure> random_hlines(int n) {
    Random r(2);
    std::vector<Figure> out(n);
    for (Figure& f : out) {
        const auto y = static_cast<int16_t>(r.below(HEIGHT));
        f = {static_cast<int16_t>(r.below(WIDTH)), y, static_cast<int16_t>(r.below(WIDTH)), y};
    }
    return out;
}

// Corners ordered, as fill_rect's callers pass them.
std::vector<Figure> random_rects(int n) {
    Random r(3);
    std::vector<Figure> out(n);
    for (Figure& f : out) {
        int x0 = r.below(WIDTH), x1 = r.below(WIDTH), y0 = r.below(HEIGHT), y1 = r.below(HEIGHT);
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        f = {static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
             static_cast<int16_t>(y1)};
    }
    return out;
}

// A line has one pixel per step along its longer axis plus the starting one: (10, 10) to (14, 12)
// counts max(4, 2) + 1 = 5. HostBuffer::line plots the same number.
int64_t line_pixels(const std::vector<Figure>& lines) {
    int64_t n = 0;
    for (const Figure& f : lines)
        n += std::max(std::abs(f.x1 - f.x0), std::abs(f.y1 - f.y0)) + 1;
    return n;
}

// Corners are inclusive, so 0..639 by 0..479 counts 640 * 480 = 307200. Needs ordered corners,
// otherwise the factors go wrong.
int64_t rect_pixels(const std::vector<Figure>& rects) {
    int64_t n = 0;
    for (const Figure& f : rects)
        n += int64_t{f.x1 - f.x0 + 1} * (f.y1 - f.y0 + 1);
    return n;
}

// Built during static initialisation, before main, so generating the figures costs no measured
// time.
const std::vector<Figure> lines = random_lines(100'000);
const std::vector<Figure> hlines = random_hlines(100'000);
const std::vector<Figure> rects = random_rects(10'000);
constexpr int CLEARS = 1'000;
constexpr int PIXELS = 100'000;

// --- The host baseline: one byte per pixel, the simplest loops ---

struct HostBuffer {
    // 640 * 818 = 523520 bytes. The rows from 480 on are there for clear(), which has to cover as
    // much as clear_screen.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t{WIDTH} * VIRTUAL_HEIGHT);
    // Drops points outside the visible 640 x 480. hline and rect have no such test and rely on
    // coordinates in range.
    void put(int x, int y, uint8_t c) {
        if (x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT) bytes[size_t(y) * WIDTH + x] = c;
    }
    // Bresenham's algorithm for all directions, both ends included. dy is kept negative so one
    // error term serves both axes. From (0, 0) to (3, 1) err starts at 3 - 1 = 2 and the pixels
    // are (0, 0), (1, 0), (2, 1), (3, 1).
    void line(int x0, int y0, int x1, int y1, uint8_t c) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            put(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            // Taken once, before err changes, so both tests judge the same position and a single
            // pass can step diagonally.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void hline(int x0, int x1, int y, uint8_t c) {
        if (x1 < x0) std::swap(x0, x1);
        for (int x = x0; x <= x1; ++x)
            bytes[size_t(y) * WIDTH + x] = c;
    }
    // Draws nothing if the corners are not ordered; random_rects orders them.
    void rect(const Figure& f, uint8_t c) {
        for (int y = f.y0; y <= f.y1; ++y) {
            for (int x = f.x0; x <= f.x1; ++x)
                bytes[size_t(y) * WIDTH + x] = c;
        }
    }
    void clear() {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = 0;
    }
};

// The counter gets the pixels of all iterations, and kIsRate has the library divide them by the
// measured time. RatioReporter looks it up by the name "pixels", so the two strings must agree.
void set_rate(benchmark::State& state, int64_t pixels_per_pass) {
    state.counters["pixels"] = benchmark::Counter(
        static_cast<double>(pixels_per_pass) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

// --- The library in ModeType 1 on the emulated VGA ---

struct Planar {
    // As a member it is constructed before the constructor body, so the emulated machine exists
    // when graphics_init runs, and it lives as long as the Planar.
    headless::HeadlessPC pc;
    Planar() {
        graphics_init(1, 0);
        // GraphState is global, so these fields are set again for each benchmark. 14 and 9 are
        // also the values the host loops write for lines and rectangles.
        GraphState.colour = 14;
        GraphState.fill_colour = 9;
        GraphState.write_op = WRITE_REPLACE;
        // Called once per Planar, outside the timed loops, so its cost is not part of the rates.
        GraphState.driver.begin_draw();
    }
};

void planar_lines(benchmark::State& state) {
    Planar p;
    for (auto _ : state) {
        for (const Figure& f : lines)
            GraphState.driver.draw_line(f.x0, f.y0, f.x1, f.y1);
    }
    set_rate(state, line_pixels(lines));
}

void host_lines(benchmark::State& state) {
    HostBuffer b;
    for (auto _ : state) {
        for (const Figure& f : lines)
            b.line(f.x0, f.y0, f.x1, f.y1, 14);
        // Marks the buffer as used, so the compiler cannot drop stores that nothing reads.
        benchmark::DoNotOptimize(b.bytes.data());
    }
    set_rate(state, line_pixels(lines));
}

// Uses the general draw_line with y0 == y1, while the host side has a dedicated horizontal loop.
// The driver's handling of horizontal lines is therefore part of the measurement.
void planar_hlines(benchmark::State& state) {
    Planar p;
    for (auto _ : state) {
        for (const Figure& f : hlines)
            GraphState.driver.draw_line(f.x0, f.y0, f.x1, f.y1);
    }
    set_rate(state, line_pixels(hlines));
}

void host_hlines(benchmark::State& state) {
    HostBuffer b;
    for (auto _ : state) {
        for (const Figure& f : hlines)
            b.hline(f.x0, f.x1, f.y0, 14);
        benchmark::DoNotOptimize(b.bytes.data());
    }
    set_rate(state, line_pixels(hlines));
}

void planar_fill_rects(benchmark::State& state) {
    Planar p;
    for (auto _ : state) {
        for (const Figure& f : rects)
            GraphState.driver.fill_rect(f.x0, f.y0, f.x1, f.y1);
    }
    set_rate(state, rect_pixels(rects));
}

void host_fill_rects(benchmark::State& state) {
    HostBuffer b;
    for (auto _ : state) {
        for (const Figure& f : rects)
            b.rect(f, 9);
        benchmark::DoNotOptimize(b.bytes.data());
    }
    set_rate(state, rect_pixels(rects));
}

void planar_clear_screen(benchmark::State& state) {
    Planar p;
    for (auto _ : state) {
        for (int i = 0; i < CLEARS; ++i)
            clear_screen();
    }
    // Counts the full 818 rows: 1000 clears of 523520 pixels make 523520000 per pass. The host
    // version must use the same product for the ratio to mean anything.
    set_rate(state, int64_t{CLEARS} * WIDTH * VIRTUAL_HEIGHT);
}

void host_clear_screen(benchmark::State& state) {
    HostBuffer b;
    for (auto _ : state) {
        for (int i = 0; i < CLEARS; ++i) {
            b.clear();
            // Inside the inner loop, unlike in the other host benchmarks: consecutive clears write
            // the same zeros, and without this the compiler could merge them.
            benchmark::DoNotOptimize(b.bytes.data());
        }
    }
    set_rate(state, int64_t{CLEARS} * WIDTH * VIRTUAL_HEIGHT);
}

// Points may repeat; a repeated point is drawn and counted again, which is why the rate uses
// PIXELS directly.
std::vector<std::pair<int16_t, int16_t>> random_points() {
    Random r(4);
    std::vector<std::pair<int16_t, int16_t>> out(PIXELS);
    for (auto& p : out) {
        p = {static_cast<int16_t>(r.below(WIDTH)), static_cast<int16_t>(r.below(HEIGHT))};
    }
    return out;
}
const std::vector<std::pair<int16_t, int16_t>> points = random_points();

void planar_put_pixels(benchmark::State& state) {
    Planar p;
    for (auto _ : state) {
        for (const auto& [x, y] : points)
            GraphState.driver.put_pixel(x, y);
    }
    set_rate(state, PIXELS);
}

void host_put_pixels(benchmark::State& state) {
    HostBuffer b;
    for (auto _ : state) {
        for (const auto& [x, y] : points)
            b.put(x, y, 14);
        benchmark::DoNotOptimize(b.bytes.data());
    }
    set_rate(state, PIXELS);
}

// Library benchmark first, its host counterpart second. The strings must equal the function names
// given to BENCHMARK, and the first must start with the seven characters "planar_", which Finalize
// cuts off.
const char* const pairs[][2] = {
    {"planar_lines", "host_lines"},           {"planar_hlines", "host_hlines"},
    {"planar_fill_rects", "host_fill_rects"}, {"planar_clear_screen", "host_clear_screen"},
    {"planar_put_pixels", "host_put_pixels"},
};

// The console output as usual, plus the pixel rates kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // The counter has already been turned into a per-second value when it arrives here. A later
    // run of the same name replaces the earlier rate. The base class call is what prints the usual
    // console lines.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("pixels");
            if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %14s %14s %8s\n", "work", "library Mpx/s", "host Mpx/s", "ratio");
        for (const auto& pair : pairs) {
            const auto lib = rates_.find(pair[0]);
            const auto host = rates_.find(pair[1]);
            // A pair is left out when a filter skipped one of its halves, or when a zero host rate
            // would make the division meaningless.
            if (lib == rates_.end() || host == rates_.end() || host->second == 0) continue;
            // Rates are shown in millions, and a ratio above 1 means the library is faster: 200
            // against 400 Mpx/s prints 0.500.
            std::printf("%-22s %14.1f %14.1f %8.3f\n", pair[0] + 7, lib->second / 1e6,
                        host->second / 1e6, lib->second / host->second);
        }
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

// The unit affects just the printed times; the pixel rates stay per second.
BENCHMARK(planar_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(host_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(planar_hlines)->Unit(benchmark::kMillisecond);
BENCHMARK(host_hlines)->Unit(benchmark::kMillisecond);
BENCHMARK(planar_fill_rects)->Unit(benchmark::kMillisecond);
BENCHMARK(host_fill_rects)->Unit(benchmark::kMillisecond);
BENCHMARK(planar_clear_screen)->Unit(benchmark::kMillisecond);
BENCHMARK(host_clear_screen)->Unit(benchmark::kMillisecond);
BENCHMARK(planar_put_pixels)->Unit(benchmark::kMillisecond);
BENCHMARK(host_put_pixels)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains is a mistyped
    // option and ends the program with status 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    // Passing a reporter replaces the default console one, so RatioReporter has to print the
    // ordinary results as well as the table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
