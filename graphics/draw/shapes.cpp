// Outline shapes: rectangles, open polylines and axis-parallel ellipses.
//
// They compute no video addresses: every pixel goes through the draw_line or
// put_pixel slot (or the driver's batch standing for put_pixel), so the
// driver of the current mode applies colour, write_op, line_style and
// ClipRect, and the shapes work unchanged in every ModeType.
#include "graphics/core/batches.h"
#include "graphics/core/internal.h"

// Four separate edges, each a complete draw_line (clipped, both ends drawn,
// line_style restarted), so each corner is plotted twice.
void draw_rectangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    order_rect4(x0, y0, x1, y1);
    const DriverTable& d = GraphState.driver;
    d.draw_line(x0, y0, x0, y1);  // left
    d.draw_line(x0, y0, x1, y0);  // top
    d.draw_line(x1, y1, x1, y0);  // right
    d.draw_line(x1, y1, x0, y1);  // bottom
}

// An open polyline: the last point is not joined to the first, and every
// interior point is plotted by both of its segments.
uint16_t draw_polyline(uint16_t count, const int16_t* xs, const int16_t* ys) {
    if (count == 0) return 0;
    const DriverTable& d = GraphState.driver;
    if (count == 1) {
        d.put_pixel(xs[0], ys[0]);
        return 1;
    }
    for (uint16_t i = 0; i + 1 < count; ++i)
        d.draw_line(xs[i], ys[i], xs[i + 1], ys[i + 1]);
    return count;
}

namespace {

// One step of the outline: the ellipse_style bit that rotates out of bit 7
// decides whether the step's mirror images are plotted. Images on an axis are
// plotted once, so no pixel of the outline is plotted twice. The pixels go
// to the driver in batches (PixelBatch) while the put_pixel slot holds the
// driver's own routine.
[[gnu::always_inline]] inline void plot_step(PixelBatch& out, int16_t cx, int16_t cy, int16_t x,
                                             int16_t y) {
    const uint8_t bits = GraphState.style_bits;
    GraphState.style_bits = static_cast<uint8_t>((bits << 1) | (bits >> 7));
    if ((bits & 0x80) == 0) return;
    const auto px = static_cast<int16_t>(cx + x);
    const auto mx = static_cast<int16_t>(cx - x);
    const auto py = static_cast<int16_t>(cy + y);
    const auto my = static_cast<int16_t>(cy - y);
    if (x != 0) {
        out.add(px, py);
        out.add(mx, py);
        if (y != 0) {
            out.add(px, my);
            out.add(mx, my);
        }
    } else {
        out.add(cx, py);
        if (y != 0) out.add(cx, my);
    }
}

}  // namespace

// Integer midpoint ellipse through one quadrant, x running outward from 0 and
// y from ry down to 0. The decision values are held in 64 bits: for radii
// where 2|rx||ry|(|rx| + |ry|) < 2^31 every value is the one a 32-bit
// register would hold, so the steps are the same; beyond that range the 32-bit
// values would wrap, the 64-bit ones cannot (|rx|, |ry| <= 32768 keep every
// term below 2^48).
void draw_ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry) {
    GraphState.style_bits = GraphState.ellipse_style;
    PixelBatch out;

    const int64_t a2 = static_cast<int64_t>(rx) * rx;
    const int64_t b2 = static_cast<int64_t>(ry) * ry;
    const int64_t two_a2 = 2 * a2;
    const int64_t two_b2 = 2 * b2;

    int16_t x = 0;
    int16_t y = ry;
    int64_t px = 0;
    int64_t py = two_a2 * ry;
    // >> on a negative signed value is an arithmetic shift (C++20).
    int64_t p = (a2 >> 2) + b2 - a2 * ry;

    // Region 1: the outline is shallower than 45 degrees; x steps every time.
    while (px - py < 0) {
        plot_step(out, cx, cy, x, y);
        if (p >= 0) {
            --y;
            py -= two_a2;
            p -= py;
        }
        px += two_b2;
        p += px + b2;
        ++x;
    }

    const int64_t t = a2 - b2;
    p += (t + (t >> 1) - px - py) >> 1;

    // Region 2: steeper than 45 degrees; y steps every time.
    while (y >= 0) {
        plot_step(out, cx, cy, x, y);
        if (p < 0) {
            ++x;
            px += two_b2;
            p += px;
        }
        py -= two_a2;
        p -= py - a2;
        --y;
    }
}
