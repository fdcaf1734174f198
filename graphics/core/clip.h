// The point clip in line, for the drivers' per-pixel paths: clip_point is
// this test behind a call.
#pragma once
#include <cstdint>
#include <utility>

#include "graphics/core/graphics.h"

// True when (x, y) lies outside ClipRect and clipping is on.
[[gnu::always_inline]] inline bool point_clipped(int16_t x, int16_t y) {
    if (GraphState.clip_enabled == 0) return false;
    // Unsigned: a negative coordinate lies beyond any non-negative edge.
    const auto u = [](int16_t v) { return static_cast<uint16_t>(v); };
    return u(x) < u(GraphState.clip_x0) || u(x) > u(GraphState.clip_x1) ||
           u(y) < u(GraphState.clip_y0) || u(y) > u(GraphState.clip_y1);
}

// clip_line with the common case in line: clipping off, or both ends inside
// ClipRect, leaves the ends as they are, ordered by x. False: something to draw.
[[gnu::always_inline]] inline bool line_clipped(int16_t& x1, int16_t& y1, int16_t& x2,
                                                int16_t& y2) {
    const bool inside =
        GraphState.clip_enabled == 0 ||
        (x1 >= GraphState.clip_x0 && x1 <= GraphState.clip_x1 && x2 >= GraphState.clip_x0 &&
         x2 <= GraphState.clip_x1 && y1 >= GraphState.clip_y0 && y1 <= GraphState.clip_y1 &&
         y2 >= GraphState.clip_y0 && y2 <= GraphState.clip_y1);
    if (!inside) return clip_line(x1, y1, x2, y2);
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    return false;
}

// clip_rect in line, for the drivers' fill_rect.
[[gnu::always_inline]] inline bool rect_clipped(int16_t& x0, int16_t& y0, int16_t& x1,
                                                int16_t& y1) {
    // The corners come ordered by x as clip_line leaves them; a rectangle
    // whose first corner then lies below its second has no rows.
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 < y0) return true;
    if (GraphState.clip_enabled == 0) return false;
    if (x1 < GraphState.clip_x0 || x0 > GraphState.clip_x1 || y1 < GraphState.clip_y0 ||
        y0 > GraphState.clip_y1) {
        return true;
    }
    if (x0 < GraphState.clip_x0) x0 = GraphState.clip_x0;
    if (y0 < GraphState.clip_y0) y0 = GraphState.clip_y0;
    if (x1 > GraphState.clip_x1) x1 = GraphState.clip_x1;
    if (y1 > GraphState.clip_y1) y1 = GraphState.clip_y1;
    return false;
}
