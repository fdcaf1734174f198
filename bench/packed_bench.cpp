// The packed driver in ModeType 4 (640 x 480 x 256, banked) against the same
// work drawn into a host 8-bit buffer by the plainest loops. After the run
// the ratio of each driver workload to its host twin is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "graphics/core/internal.h"
#include "graphics/packed/packed.h"
#include "hosts/headless/headless.h"

namespace {

// Pairs of benchmarks do the same work twice, once through the packed driver and once through
// plain loops over a byte vector, and main ends by printing the time ratio of each pair. The
// halves of a pair are linked by name alone: print_ratios swaps the prefix packed_ for host_, so
// renaming one half loses its line. The machine, the shape list and the host buffer are function
// statics made on first use and then shared, so no picture is cleared between workloads. The slots
// take their colour from GraphState, which has to be set before the call.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int COUNT = 1024;  // shapes per pass of a workload

// The machine in ModeType 4, made once for the whole run.
headless::HeadlessPC& machine() {
    // The lambda runs on the first call alone, so graphics_init is not repeated for later
    // benchmarks. The PC is held by a pointer that is never deleted, so no destructor runs for it
    // at exit.
    static headless::HeadlessPC* pc = [] {
        auto* p = new headless::HeadlessPC();
        graphics_init(4, 0);
        GraphState.write_op = WRITE_REPLACE;
        // Called once, after write_op is set. The workloads change nothing but colours afterwards
        // and draw without calling it again.
        GraphState.driver.begin_draw();
        return p;
    }();
    return *pc;
}

// The two points are in no order: x0 may exceed x1 and y0 may exceed y1. Horizontal lines ignore
// y1, and the pixel workloads use the first point alone.
struct Shape {
    int16_t x0, y0, x1, y1;
    uint8_t colour;
};

// The same random shapes for driver and host (fixed seed).
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> list = [] {
        std::mt19937 rng(12345);
        // Both bounds are inclusive, so points stay within 0..639 and 0..479. The host loops index
        // the buffer without clipping and depend on that.
        std::uniform_int_distribution<int> xs(0, WIDTH - 1), ys(0, HEIGHT - 1), cs(1, 255);
        std::vector<Shape> v(COUNT);
        for (Shape& s : v) {
            // A braced list is evaluated left to right, so the generator is drawn from in a fixed
            // order. As plain function arguments the order would be open and the shapes could
            // differ between compilers.
            s = {static_cast<int16_t>(xs(rng)), static_cast<int16_t>(ys(rng)),
                 static_cast<int16_t>(xs(rng)), static_cast<int16_t>(ys(rng)),
                 static_cast<uint8_t>(cs(rng))};
        }
        return v;
    }();
    return list;
}

// --- Host baseline: one byte per pixel, the simplest loops ---

std::vector<uint8_t>& host() {
    // 640 * 480 = 307,200 bytes, zeroed once. The longest host span ends at 256 + 60,000 = 60,256,
    // well inside.
    static std::vector<uint8_t> buffer(WIDTH * HEIGHT);
    return buffer;
}

// Bresenham's line with one error term for all directions; dy is held negative. From (0,0) to
// (3,1): dx = 3, dy = -1, e = 2, and the pixels are (0,0), (1,0), (2,1), (3,1).
void host_line(int x0, int y0, int x1, int y1, uint8_t c) {
    uint8_t* b = host().data();
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int e = dx + dy;
    for (;;) {
        b[y0 * WIDTH + x0] = c;
        // Tested after the store, so both ends are drawn and a line of zero length still gives one
        // pixel.
        if (x0 == x1 && y0 == y1) break;
        // Taken before either step changes e, so both tests judge the same value. When both hold,
        // the step is diagonal.
        const int e2 = 2 * e;
        if (e2 >= dy) {
            e += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            e += dx;
            y0 += sy;
        }
    }
}

void host_fill(int x0, int y0, int x1, int y1, uint8_t c) {
    // Shapes come with unordered corners, and the inclusive loops below would draw nothing if the
    // ends were reversed.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    uint8_t* b = host().data();
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            b[y * WIDTH + x] = c;
    }
}

// --- Workloads, driver and host side by side ---

void packed_random_lines(benchmark::State& state) {
    // Called outside the timed loop, so the first use does not charge the set-up of the machine to
    // the benchmark.
    machine();
    for (auto _ : state) {
        for (const Shape& s : shapes()) {
            GraphState.colour = s.colour;
            GraphState.driver.draw_line(s.x0, s.y0, s.x1, s.y1);
        }
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
void host_random_lines(benchmark::State& state) {
    for (auto _ : state) {
        for (const Shape& s : shapes())
            host_line(s.x0, s.y0, s.x1, s.y1, s.colour);
        // Lets the buffer's address escape, so the compiler has to keep the stores.
        benchmark::DoNotOptimize(host().data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void packed_horizontal_lines(benchmark::State& state) {
    machine();
    for (auto _ : state) {
        for (const Shape& s : shapes()) {
            GraphState.colour = s.colour;
            // y0 serves for both ends, which makes the line horizontal; it may run right to left.
            // The host twin is host_fill with a height of one row.
            GraphState.driver.draw_line(s.x0, s.y0, s.x1, s.y0);
        }
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
void host_horizontal_lines(benchmark::State& state) {
    for (auto _ : state) {
        for (const Shape& s : shapes())
            host_fill(s.x0, s.y0, s.x1, s.y0, s.colour);
        benchmark::DoNotOptimize(host().data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void packed_fill_rects(benchmark::State& state) {
    machine();
    for (auto _ : state) {
        for (const Shape& s : shapes()) {
            GraphState.fill_colour = s.colour;
            GraphState.driver.fill_rect(s.x0, std::min(s.y0, s.y1), s.x1, std::max(s.y0, s.y1));
        }
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
void host_fill_rects(benchmark::State& state) {
    for (auto _ : state) {
        for (const Shape& s : shapes())
            host_fill(s.x0, s.y0, s.x1, s.y1, s.colour);
        benchmark::DoNotOptimize(host().data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void packed_full_screen_fills(benchmark::State& state) {
    machine();
    uint8_t c = 0;
    for (auto _ : state) {
        // The colour changes with each pass, so a fill never repeats the bytes already there;
        // after 255 it wraps to 0.
        GraphState.fill_colour = ++c;
        GraphState.driver.fill_rect(0, 0, WIDTH - 1, HEIGHT - 1);
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}
void host_full_screen_fills(benchmark::State& state) {
    uint8_t c = 0;
    for (auto _ : state) {
        host_fill(0, 0, WIDTH - 1, HEIGHT - 1, ++c);
        benchmark::DoNotOptimize(host().data());
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}

void packed_put_pixels(benchmark::State& state) {
    machine();
    for (auto _ : state) {
        for (const Shape& s : shapes()) {
            GraphState.colour = s.colour;
            GraphState.driver.put_pixel(s.x0, s.y0);
        }
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
void host_put_pixels(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t* b = host().data();
        for (const Shape& s : shapes())
            b[s.y0 * WIDTH + s.x0] = s.colour;
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

// One solid replace span of a whole row inside bank 0: the block-store path
// of draw_span against memset of the same bytes.
void packed_block_span(benchmark::State& state) {
    machine();
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    uint8_t c = 0;
    for (auto _ : state) {
        // Made afresh for each pass, so every span starts at offset 256. The longest, 60,000
        // bytes, ends at 60,256, below the 65,536 of a bank.
        packed::Cursor at{0x0100, 0};
        packed::draw_span(at, n, 0xFF, ++c);
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(state.iterations() * n);
}
void host_block_span(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    uint8_t c = 0;
    for (auto _ : state) {
        std::memset(host().data() + 0x100, ++c, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}

BENCHMARK(packed_random_lines);
BENCHMARK(host_random_lines);
BENCHMARK(packed_horizontal_lines);
BENCHMARK(host_horizontal_lines);
BENCHMARK(packed_fill_rects);
BENCHMARK(host_fill_rects);
BENCHMARK(packed_full_screen_fills);
BENCHMARK(host_full_screen_fills);
BENCHMARK(packed_put_pixels);
BENCHMARK(host_put_pixels);
BENCHMARK(packed_block_span)->Arg(640)->Arg(4096)->Arg(60000);
BENCHMARK(host_block_span)->Arg(640)->Arg(4096)->Arg(60000);

void print_ratios(const RunTimesReporter& reporter) {
    std::printf("\npacked driver / host 8-bit buffer (CPU time, same run):\n");
    for (const auto& [name, t] : reporter.cpu) {
        // Finding the prefix at position 0 is a starts-with test; it passes over the host entries,
        // which are looked up as twins below.
        if (name.rfind("packed_", 0) != 0) continue;
        double ratio;
        // The rest of the name is kept whole: packed_put_pixels looks for host_put_pixels. A pair
        // with one half filtered out of the run prints no line.
        if (RunTimesReporter::ratio(reporter.cpu, name, "host_" + name.substr(7), ratio))
            std::printf("  %-28s %8.2fx\n", name.substr(7).c_str(), ratio);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows by now, so whatever is left is a mistyped one and
    // ends the program before any timing.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RunTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter);
    benchmark::Shutdown();
    return 0;
}
