// The fixed-seed workloads of peers_bench, generated once.
#include <algorithm>
#include <random>

#include "bench/peers.h"

namespace peers {

namespace {

// One generator per workload, so adding a workload never moves another's data.
std::mt19937 generator(uint32_t seed) {
    return std::mt19937(seed);
}

// Both bounds are inclusive, which is why callers pass WIDTH - 1 and HEIGHT - 1. low must not
// exceed high. The standard fixes mt19937's output but not how uniform_int_distribution maps it,
// so another standard library may give other figures from the same seed.
int16_t pick(std::mt19937& rng, int low, int high) {
    return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(rng));
}

// Within a block the order of the pick calls decides the data: adding, removing or reordering one
// shifts the values drawn after it.
Data make_data() {
    Data d;
    {
        auto rng = generator(101);
        d.lines.resize(100000);
        for (Line& l : d.lines) {
            l.x1 = pick(rng, 0, WIDTH - 1);
            l.y1 = pick(rng, 0, HEIGHT - 1);
            l.x2 = pick(rng, 0, WIDTH - 1);
            l.y2 = pick(rng, 0, HEIGHT - 1);
        }
    }
    {
        auto rng = generator(202);
        d.hlines.resize(100000);
        for (Line& l : d.hlines) {
            int16_t a = pick(rng, 0, WIDTH - 1), b = pick(rng, 0, WIDTH - 1);
            // Keeps x1 <= x2: picks of 500 and 20 are stored as 20..500.
            if (b < a) std::swap(a, b);
            l.x1 = a;
            l.x2 = b;
            // One draw serves both ends, so the line is exactly horizontal.
            l.y1 = l.y2 = pick(rng, 0, HEIGHT - 1);
        }
    }
    {
        auto rng = generator(303);
        d.rects.resize(10000);
        for (Line& r : d.rects) {
            int16_t x1 = pick(rng, 0, WIDTH - 1), x2 = pick(rng, 0, WIDTH - 1);
            int16_t y1 = pick(rng, 0, HEIGHT - 1), y2 = pick(rng, 0, HEIGHT - 1);
            // A Line here holds opposite corners, smaller coordinates first: x picks 300 and 40
            // with y picks 10 and 200 give {40, 10, 300, 200}. The braces rely on the member order
            // x1, y1, x2, y2.
            r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        }
    }
    {
        auto rng = generator(404);
        d.ellipses.resize(10000);
        for (Ellipse& e : d.ellipses) {
            // The centre is on the screen but the outline need not be: cx = 10 with rx = 100 spans
            // -90..110, so drawing code has to clip.
            e.cx = pick(rng, 0, WIDTH - 1);
            e.cy = pick(rng, 0, HEIGHT - 1);
            e.rx = pick(rng, 1, 100);
            e.ry = pick(rng, 1, 100);
        }
    }
    {
        auto rng = generator(505);
        // Vertices lie end to end, polygon p starting at p * POLYGON_VERTICES. The cast makes the
        // product a size_t.
        const size_t n = static_cast<size_t>(d.polygon_count) * POLYGON_VERTICES;
        for (size_t i = 0; i < n; ++i) {
            // The same vertices are stored in two layouts, separate x and y arrays and interleaved
            // pairs, where vertex i sits at 2 * i and 2 * i + 1. Change both together or peers
            // would draw different polygons.
            d.poly_x.push_back(pick(rng, 0, WIDTH - 1));
            d.poly_y.push_back(pick(rng, 0, HEIGHT - 1));
            d.poly_xy.push_back(d.poly_x.back());
            d.poly_xy.push_back(d.poly_y.back());
        }
    }
    {
        // Printable ASCII, different on every line.
        constexpr int CHARS = 100000;
        for (int line = 0; d.text_chars < CHARS; ++line) {
            // The last line is cut short so the total ends at exactly CHARS: with 30 characters
            // left and a longer TEXT_LINE_CHARS, n is 30.
            const int n = std::min(TEXT_LINE_CHARS, CHARS - d.text_chars);
            std::string s(static_cast<size_t>(n), ' ');
            for (int i = 0; i < n; ++i)
                s[static_cast<size_t>(i)] = static_cast<char>(33 + (line + i) % 94);
            d.text.push_back(s);
            d.text_chars += n;
        }
    }
    {
        auto rng = generator(606);
        d.pixels.resize(1000000);
        for (Point& p : d.pixels) {
            p.x = pick(rng, 0, WIDTH - 1);
            p.y = pick(rng, 0, HEIGHT - 1);
        }
    }
    return d;
}

}  // namespace

// The first call pays for generating the workloads; later calls return the same object, so
// references into it stay valid until static destruction.
const Data& data() {
    static const Data d = make_data();
    return d;
}

// Without a default case, a compiler that checks enum switches can report an enumerator that has
// no name here.
const char* workload_name(Workload w) {
    switch (w) {
        case Workload::lines:
            return "lines";
        case Workload::hlines:
            return "hlines";
        case Workload::rects:
            return "rects";
        case Workload::full_fills:
            return "full_fills";
        case Workload::ellipses:
            return "ellipses";
        case Workload::polygons:
            return "polygons";
        case Workload::seed_fills:
            return "seed_fills";
        case Workload::chars:
            return "chars";
        case Workload::pixels:
            return "pixels";
    }
    return "?";
}

// Counts single figures, and for text the characters rather than the lines. It goes through
// data(), so it may trigger the generation.
int64_t operations(Workload w) {
    const Data& d = data();
    switch (w) {
        case Workload::lines:
            return static_cast<int64_t>(d.lines.size());
        case Workload::hlines:
            return static_cast<int64_t>(d.hlines.size());
        case Workload::rects:
            return static_cast<int64_t>(d.rects.size());
        case Workload::full_fills:
            return d.full_fills;
        case Workload::ellipses:
            return static_cast<int64_t>(d.ellipses.size());
        case Workload::polygons:
            return d.polygon_count;
        case Workload::seed_fills:
            return d.seed_fills;
        case Workload::chars:
            return d.text_chars;
        case Workload::pixels:
            return static_cast<int64_t>(d.pixels.size());
    }
    return 0;
}

}  // namespace peers
