// Where the clip is applied: the box every clipping routine cuts to, and the
// point, line and rectangle clips in line for the drivers' per-pixel paths
// (clip_point, clip_line and clip_rect are these tests behind a call).
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>

#include "graphics/core/internal.h"

// ClipRect cut to the virtual screen: what drawing with clipping on may
// touch. ClipRect keeps what the caller stored (get_clip returns it); the box
// is derived on every use, since callers store the edges directly. When the
// two share no pixel (an inverted ClipRect, or one off the screen) the box is
// empty, x0 > x1 or y0 > y1, and every test against it fails. Its edges are
// never negative, so a negative coordinate lies outside it.
[[gnu::always_inline]] inline ClipRect clip_box() {
    const GraphStateRecord& g = GraphState;
    return {std::max<int16_t>(g.clip_x0, 0), std::max<int16_t>(g.clip_y0, 0),
            std::min(g.clip_x1, g.virtual_max_x), std::min(g.clip_y1, g.virtual_max_y)};
}

[[gnu::always_inline]] inline bool box_empty(const ClipRect& c) {
    return c.x0 > c.x1 || c.y0 > c.y1;
}

// True when (x, y) lies in the clip box, tested without forming it: on the
// virtual screen (taken unsigned, a negative coordinate is larger than any
// edge of it) and inside ClipRect. An empty box holds no point.
[[gnu::always_inline]] inline bool in_clip_box(int16_t x, int16_t y) {
    const GraphStateRecord& g = GraphState;
    const auto u = [](int16_t v) { return static_cast<uint16_t>(v); };
    return u(x) <= u(g.virtual_max_x) && u(y) <= u(g.virtual_max_y) && x >= g.clip_x0 &&
           x <= g.clip_x1 && y >= g.clip_y0 && y <= g.clip_y1;
}

// in_clip_box for every pixel of the rectangle (x0, y0) - (x1, y1), its
// corners ordered: its first and last rows and columns.
[[gnu::always_inline]] inline bool rect_in_clip_box(int16_t x0, int16_t y0, int16_t x1,
                                                    int16_t y1) {
    const GraphStateRecord& g = GraphState;
    const auto u = [](int16_t v) { return static_cast<uint16_t>(v); };
    return u(y0) <= u(g.virtual_max_y) && u(y1) <= u(g.virtual_max_y) && y0 >= g.clip_y0 &&
           y1 <= g.clip_y1 && u(x0) <= u(g.virtual_max_x) && u(x1) <= u(g.virtual_max_x) &&
           x0 >= g.clip_x0 && x1 <= g.clip_x1;
}

// True when (x, y) lies outside the clip box and clipping is on.
[[gnu::always_inline]] inline bool point_clipped(int16_t x, int16_t y) {
    return GraphState.clip_enabled != 0 && !in_clip_box(x, y);
}

// clip_line with the common case in line: clipping off, or both ends inside
// the clip box, leaves the ends as they are, ordered by x. False: something
// to draw.
[[gnu::always_inline]] inline bool line_clipped(int16_t& x1, int16_t& y1, int16_t& x2,
                                                int16_t& y2) {
    const bool inside =
        GraphState.clip_enabled == 0 || (in_clip_box(x1, y1) && in_clip_box(x2, y2));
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
    // Wholly inside, the common case: nothing to cut.
    if (rect_in_clip_box(x0, y0, x1, y1)) return false;
    const ClipRect c = clip_box();
    // An empty box fails one of these whatever the rectangle.
    if (x1 < c.x0 || x0 > c.x1 || y1 < c.y0 || y0 > c.y1 || box_empty(c)) return true;
    x0 = std::max(x0, c.x0);
    y0 = std::max(y0, c.y0);
    x1 = std::min(x1, c.x1);
    y1 = std::min(y1, c.y1);
    return false;
}

// The clip of a batch: point_clipped and the one-row rect_clipped, with the
// box formed once for the whole batch as two ranges. On a virtual screen
// with edges >= 0 (every ModeType's) a point is in the box exactly when
// in_clip_box holds; a program's own negative edges take the tests above
// (GraphState does not change during a batch). Clipping off is the range of
// every coordinate, an empty box one that holds none.
class BatchClip {
  public:
    BatchClip()
        : general_(GraphState.clip_enabled != 0 &&
                   (GraphState.virtual_max_x < 0 || GraphState.virtual_max_y < 0)) {
        const ClipRect b = GraphState.clip_enabled != 0
                               ? clip_box()
                               : ClipRect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
        if (box_empty(b)) {
            // Below every coordinate's distance from it: nothing passes.
            x_lo_ = y_lo_ = 0x10000;
            x_hi_ = y_hi_ = 0x10000;
        } else {
            x_lo_ = b.x0;
            x_hi_ = b.x1;
            y_lo_ = b.y0;
            y_hi_ = b.y1;
        }
        x_span_ = static_cast<uint32_t>(x_hi_ - x_lo_);
        y_span_ = static_cast<uint32_t>(y_hi_ - y_lo_);
    }

    [[gnu::always_inline]] bool point_clipped(int16_t x, int16_t y) const {
        if (general_) [[unlikely]]
            return ::point_clipped(x, y);
        return !within(x, x_lo_, x_span_) || !within(y, y_lo_, y_span_);
    }

    // rect_clipped for the one-row rectangle (x0, y) - (x1, y).
    [[gnu::always_inline]] bool row_clipped(int16_t& x0, int16_t y, int16_t& x1) const {
        if (general_) [[unlikely]] {
            int16_t y0 = y, y1 = y;
            return ::rect_clipped(x0, y0, x1, y1);
        }
        if (x1 < x0) std::swap(x0, x1);
        if (!within(y, y_lo_, y_span_) || x1 < x_lo_ || x0 > x_hi_) return true;
        x0 = static_cast<int16_t>(std::max<int32_t>(x0, x_lo_));
        x1 = static_cast<int16_t>(std::min<int32_t>(x1, x_hi_));
        return false;
    }

  private:
    // lo <= v <= lo + span.
    [[gnu::always_inline]] static bool within(int16_t v, int32_t lo, uint32_t span) {
        return static_cast<uint32_t>(v - lo) <= span;
    }

    bool general_;
    int32_t x_lo_, x_hi_, y_lo_, y_hi_;
    uint32_t x_span_, y_span_;
};

// The most rows of `row_bytes` bytes each that one call writes: `rows`, or as
// many whole rows as `memory_bytes` (what video memory holds, per plane in the
// planar modes) has room for, at least one. Drawing within the virtual screen
// never comes near it; with clipping off, or in the routines that do not
// clip, it keeps a call with wild corners from writing the same memory over
// and over for minutes.
[[gnu::always_inline]] inline uint32_t rows_within_memory(uint32_t rows, uint32_t row_bytes,
                                                          uint32_t memory_bytes) {
    if (row_bytes == 0) return rows;
    return std::min(rows, std::max<uint32_t>(1, memory_bytes / row_bytes));
}

// The clip of draw_char, read once for a run of characters (what char_setup
// applies to each): the corner must lie in the clip box, and of the
// text_hscale x text_vscale glyph only the scan lines and pixels up to the
// box's bottom and right edges are drawn. With clipping off nothing is cut,
// except that a character (a caller's own font of any height, at any scale)
// never covers more pixels than video memory has bytes.
class CharClip {
  public:
    CharClip() : clipping_(GraphState.clip_enabled != 0), box_(clip_box()) {
        const GraphStateRecord& g = GraphState;
        lines_ = uint32_t{g.char_height} * g.text_vscale;
        width_ = 8u * g.text_hscale;
        if (!clipping_) lines_ = rows_within_memory(lines_, width_, VIDEO_MEMORY_BYTES);
    }
    // True when the character at (x, y) is rejected; else the scan lines and
    // the pixels across of each that are drawn.
    [[gnu::always_inline]] bool cut(int16_t x, int16_t y, uint32_t& lines, uint32_t& width) const {
        if (!clipping_) {
            lines = lines_;
            width = width_;
            return false;
        }
        if (corner_.point_clipped(x, y)) return true;
        // The corner lies inside, so the box is not empty.
        lines = std::min<uint32_t>(lines_, static_cast<uint32_t>(box_.y1 - y + 1));
        width = std::min<uint32_t>(width_, static_cast<uint32_t>(box_.x1 - x + 1));
        return false;
    }

  private:
    uint32_t lines_, width_;  // the whole glyph
    bool clipping_;
    BatchClip corner_;
    ClipRect box_;
};
