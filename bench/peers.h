// The side-by-side workloads of peers_bench: the fixed-seed data every
// contender draws (generated once, before any timing) and the interface each
// peer library implements in its own translation unit, so that the peers'
// headers (which define names such as line, font and ellipse) never meet the
// library's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peers {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int FRAME_BYTES = WIDTH * HEIGHT;  // 307,200: one byte a pixel

// The seed fill's region: a rectangle outline drawn once before timing, the
// seed at its centre. The interior is 298 x 298 pixels.
constexpr int SEED_X0 = 170, SEED_Y0 = 90, SEED_X1 = 469, SEED_Y1 = 389;
constexpr int SEED_X = 320, SEED_Y = 240;
constexpr uint8_t BORDER_COLOUR = 15;
// Fills alternate between these two colours, so every fill repaints the whole
// interior and no contender needs the interior reset between fills.
constexpr uint8_t SEED_COLOUR_A = 9, SEED_COLOUR_B = 10;

// Colour of operation i of a workload: 1..15 in turn (palette indices, the
// same for every contender).
inline uint8_t colour_of(size_t i) {
    return static_cast<uint8_t>(1 + i % 15);
}

enum class Workload : uint8_t {
    lines,       // (a)
    hlines,      // (b)
    rects,       // (c)
    full_fills,  // (d)
    ellipses,    // (e)
    polygons,    // (f)
    seed_fills,  // (g)
    chars,       // (h)
    pixels,      // (i)
};
constexpr Workload ALL_WORKLOADS[] = {
    Workload::lines,      Workload::hlines,   Workload::rects,
    Workload::full_fills, Workload::ellipses, Workload::polygons,
    Workload::seed_fills, Workload::chars,    Workload::pixels,
};
const char* workload_name(Workload w);

struct Line {
    int16_t x1, y1, x2, y2;
};
struct Ellipse {
    int16_t cx, cy, rx, ry;
};
struct Point {
    int16_t x, y;
};

constexpr int POLYGON_VERTICES = 10;
constexpr int TEXT_LINE_CHARS = 78;  // 624 pixels of 8-pixel cells from x = 4
constexpr int TEXT_ROWS = 29;        // rows 16 pixels apart: y = 0..448

// Everything the contenders draw, in drawing order.
struct Data {
    std::vector<Line> lines;        // 100,000, ends anywhere on the screen
    std::vector<Line> hlines;       // 100,000, y1 == y2, x1 <= x2
    std::vector<Line> rects;        // 10,000 corners, x1 <= x2, y1 <= y2
    int full_fills = 1000;          // fill_rect / rectfill of the whole screen
    std::vector<Ellipse> ellipses;  // 10,000, radii 1..100
    // 2,000 polygons of POLYGON_VERTICES, vertex k of polygon i at
    // [i * POLYGON_VERTICES + k]: parallel arrays, and interleaved x, y ints.
    std::vector<int16_t> poly_x, poly_y;
    std::vector<int> poly_xy;
    int polygon_count = 2000;
    int seed_fills = 1000;
    // Strings of at most TEXT_LINE_CHARS printable characters, 100,000 in all;
    // string j starts at (4, 16 * (j % TEXT_ROWS)).
    std::vector<std::string> text;
    int text_chars = 0;
    std::vector<Point> pixels;  // 1,000,000
};
const Data& data();

inline int text_x(size_t) {
    return 4;
}
inline int text_y(size_t j) {
    return 16 * static_cast<int>(j % TEXT_ROWS);
}

// Operations per timed batch (one benchmark iteration draws all of them).
int64_t operations(Workload w);

// A peer library drawing into a 640 x 480 off-screen picture.
class Peer {
  public:
    virtual ~Peer() = default;
    virtual const char* name() const = 0;
    // Human-readable picture format ("8-bit memory BITMAP", ...).
    virtual std::string surface() const = 0;
    // False when the peer cannot draw this workload (no such routine).
    virtual bool supports(Workload w) const = 0;
    // Clears the picture and draws what the workload needs before timing
    // (the seed fill's outline).
    virtual void prepare(Workload w) = 0;
    // One batch: every operation of the workload, finished (queued commands
    // flushed) on return.
    virtual void run(Workload w) = 0;
    // Palette index of a pixel of the picture (for the agreement check).
    virtual uint8_t pixel(int x, int y) = 0;
};

// nullptr with *why set when the peer cannot start.
std::unique_ptr<Peer> make_allegro(std::string* why);
std::unique_ptr<Peer> make_sdl2_gfx(std::string* why);

}  // namespace peers
