#include "hosts/common/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hosts {

namespace {
// floor(position) within 0..size - 1, clamped before the conversion so that
// no position, however far off, overflows it.
int clamp_to(double position, int size) {
    if (!(position >= 0.0)) return 0;  // also NaN
    return static_cast<int>(std::min(std::floor(position), size - 1.0));
}
}  // namespace

Rect fit_4_3(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Rect r;
    if (static_cast<int64_t>(width) * 3 >= static_cast<int64_t>(height) * 4) {
        r.h = height;  // bars left and right
        r.w = static_cast<int>(static_cast<int64_t>(height) * 4 / 3);
    } else {
        r.w = width;  // bars above and below
        r.h = static_cast<int>(static_cast<int64_t>(width) * 3 / 4);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

ModePixel device_to_pixel(double device_x, double device_y, int drawable_w, int drawable_h,
                          int mode_w, int mode_h) {
    if (mode_w <= 0 || mode_h <= 0) return {};
    const Rect r = fit_4_3(drawable_w, drawable_h);
    if (r.w <= 0 || r.h <= 0) return {};
    // Nearest-neighbour scaling shows pixel floor(u) at picture position u.
    const double u = (device_x - r.x) * mode_w / r.w;
    const double v = (device_y - r.y) * mode_h / r.h;
    ModePixel p;
    p.inside = u >= 0.0 && u < mode_w && v >= 0.0 && v < mode_h;
    p.x = clamp_to(u, mode_w);
    p.y = clamp_to(v, mode_h);
    return p;
}

}  // namespace hosts
