// Drawing in world coordinates and the points of elliptical arcs.
#include <cmath>

#include "graphics/core/internal.h"

// An open polyline in world reals. Each point is mapped anew for every
// segment that uses it (an interior point twice, to the same pixel).
uint16_t draw_polyline_world(uint16_t count, const float* xs, const float* ys) {
    if (count == 0) return 0;
    const DriverTable& d = GraphState.driver;
    if (count == 1) {
        d.put_pixel(world_to_screen_x(xs[0]), world_to_screen_y(ys[0]));
        return 1;
    }
    for (uint16_t i = 0; i + 1 < count; ++i) {
        d.draw_line(world_to_screen_x(xs[i]), world_to_screen_y(ys[i]),
                    world_to_screen_x(xs[i + 1]), world_to_screen_y(ys[i + 1]));
    }
    return count;
}

namespace {
// Every value the arc stores is rounded to single precision; the arithmetic
// that produces it runs in double.
float single(double v) {
    return static_cast<float>(v);
}
}  // namespace

// n points of the arc (cx + rx cos t, cy + ry sin t) from t = start to
// t = end degrees, by the two-term recurrence X(k) = m X(k-1) - X(k-2) with
// m = 2 - dt^2 standing for 2 cos dt, started with one first-order step. The
// points drift off the ellipse along the arc; these drifting values are the
// result, so the rounding of every stored value is part of it.
uint16_t ellipse_arc_points(float cx, float cy, float rx, float ry, float start, float end,
                            float* xs, float* ys, uint16_t n) {
    if (start == end) return 0;
    if (n < 2) return 0;
    if (rx == 0.0f || ry == 0.0f) {
        xs[0] = single(static_cast<double>(cx) - rx);
        ys[0] = single(static_cast<double>(cy) - ry);
        xs[1] = single(static_cast<double>(cx) + rx);
        ys[1] = single(static_cast<double>(cy) + ry);
        return 2;
    }

    const double to_rad = GraphState.deg_to_rad;
    const float dt = single((static_cast<double>(end) - start) * to_rad / (n - 1));
    // The cosine takes the unrounded product, the sine the stored one.
    const double product = static_cast<double>(start) * to_rad;
    const float t0 = single(product);

    float x_prev = single(rx * std::cos(product));
    float y_prev = single(ry * std::sin(static_cast<double>(t0)));
    xs[0] = single(static_cast<double>(x_prev) + cx);
    ys[0] = single(static_cast<double>(y_prev) + cy);

    float x_cur = single(x_prev - static_cast<double>(rx) / ry * dt * y_prev);
    float y_cur = single(y_prev + static_cast<double>(ry) / rx * dt * x_prev);
    xs[1] = single(static_cast<double>(x_cur) + cx);
    ys[1] = single(static_cast<double>(y_cur) + cy);

    const float m = single(2.0 - static_cast<double>(dt) * dt);
    for (uint16_t k = 2; k < n; ++k) {
        const float x_next = single(static_cast<double>(m) * x_cur - x_prev);
        const float y_next = single(static_cast<double>(m) * y_cur - y_prev);
        x_prev = x_cur;
        y_prev = y_cur;
        x_cur = x_next;
        y_cur = y_next;
        xs[k] = single(static_cast<double>(cx) + x_cur);
        ys[k] = single(static_cast<double>(cy) + y_cur);
    }
    return n;
}
