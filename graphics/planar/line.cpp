// Lines of the planar driver: vertical, horizontal (a span), and Bresenham
// for the rest, drawn in colour under line_style.
#include <cstdlib>
#include <utility>

#include "graphics/planar/planar.h"

namespace planar {

namespace {

inline uint8_t rotate_left(uint8_t v) {
    return static_cast<uint8_t>((v << 1) | (v >> 7));
}
inline uint8_t rotate_right(uint8_t v) {
    return static_cast<uint8_t>((v >> 1) | (v << 7));
}

template <bool Down>
inline void step_row(VideoPtr& p, uint16_t bytes) {
    if constexpr (Down) {
        step_down(p, bytes);
    } else {
        step_up(p, bytes);
    }
}

// |dy| <= dx: x advances every pixel. The pixels of one byte and row are
// collected and written at once, ANDed with the style byte, so pixel x is
// drawn when style bit 7 - (x mod 8) is 1.
template <bool Down>
void shallow_line(VideoPtr p, uint8_t mask, int major, int minor, uint8_t style) {
    const uint16_t step = GraphState.bytes_per_line;
    const int straight = 2 * minor;
    const int diagonal = 2 * (minor - major);
    int d = 2 * minor - major;
    BitMask bit_mask;
    uint8_t bits = 0;
    for (int i = 0; i < major; ++i) {
        bits |= mask;
        mask >>= 1;
        const bool new_row = d >= 0;
        d += new_row ? diagonal : straight;
        if (mask == 0 || new_row) {
            bit_mask.write(p, bits & style);
            bits = 0;
        }
        if (mask == 0) {
            mask = 0x80;
            p.offset = static_cast<uint16_t>(p.offset + 1);
        }
        if (new_row) step_row<Down>(p, step);
    }
    bits |= mask;
    bit_mask.write(p, bits & style);
}

// |dy| > dx: a row step every pixel, one write each. The style byte turns
// left one bit before each pixel and is ANDed with the pixel mask.
template <bool Down>
uint8_t steep_line(VideoPtr p, uint8_t mask, int major, int minor, uint8_t style) {
    const uint16_t step = GraphState.bytes_per_line;
    const int straight = 2 * minor;
    const int diagonal = 2 * (minor - major);
    int d = 2 * minor - major;
    BitMask bit_mask;
    for (int i = 0;; ++i) {
        style = rotate_left(style);
        bit_mask.write(p, style & mask);
        if (i == major) break;
        if (d >= 0) {
            d += diagonal;
            mask = rotate_right(mask);
            if (mask == 0x80) p.offset = static_cast<uint16_t>(p.offset + 1);
        } else {
            d += straight;
        }
        step_row<Down>(p, step);
    }
    return style;
}

// Top to bottom with one mask; pixel i from the top is drawn when style bit
// 7 - (i mod 8) is 1.
uint8_t vertical_line(int16_t x, int16_t top, int32_t count, uint8_t style) {
    const PixelAddress a = pixel_address(x, top);
    VideoPtr p = video_ptr(a);
    const uint16_t step = GraphState.bytes_per_line;
    set_bit_mask(a.mask);
    for (; count > 0; --count) {
        const bool draw = (style & 0x80) != 0;
        style = rotate_left(style);
        if (draw) latch_write(p);
        step_down(p, step);
    }
    return style;
}

// x1 < x2: one span, the pattern the line style. GraphState is read before
// the first port write: every store into the adapter may alias it, so a read
// after one is a reload.
[[gnu::always_inline]] inline void horizontal_line(int16_t x1, int16_t y, int16_t x2) {
    const uint8_t style = GraphState.line_style;
    const uint8_t colour = GraphState.colour;
    const Span span = span_setup(x1, y, x2);
    gc_write(GC_SET_RESET, colour);
    select_bit_mask();
    span_write(span, style);
    GraphState.style_bits = style;
}

// Any line: clipped, then drawn by its kind.
[[gnu::noinline]] void general_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (line_clipped(x1, y1, x2, y2)) return;
    if (y1 == y2 && x1 != x2) {
        horizontal_line(x1, y1, x2);
        return;
    }
    gc_write(GC_SET_RESET, GraphState.colour);
    select_bit_mask();
    uint8_t style = GraphState.line_style;
    const int dx = x2 - x1;  // >= 0: point 1 is the left end
    const int dy = y2 - y1;
    const int ady = std::abs(dy);
    if (dx == 0) {
        style = vertical_line(x1, dy < 0 ? y2 : y1, ady + 1, style);
    } else {  // dy != 0: a horizontal line took its span above
        const PixelAddress a = pixel_address(x1, y1);
        const VideoPtr p = video_ptr(a);
        if (ady <= dx) {
            if (dy > 0) {
                shallow_line<true>(p, a.mask, dx, ady, style);
            } else {
                shallow_line<false>(p, a.mask, dx, ady, style);
            }
        } else if (dy > 0) {
            style = steep_line<true>(p, a.mask, ady, dx, style);
        } else {
            style = steep_line<false>(p, a.mask, ady, dx, style);
        }
    }
    GraphState.style_bits = style;
}

}  // namespace

// A horizontal line wholly inside ClipRect (the common case of fills and
// outlines) goes straight to its span; the rest, and a line in one pixel,
// takes general_line. With the ends ordered, left >= clip_x0 and right <=
// clip_x1 put both inside.
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (y1 == y2 && x1 != x2) {
        const int16_t left = x1 < x2 ? x1 : x2;
        const int16_t right = x1 < x2 ? x2 : x1;
        if (GraphState.clip_enabled == 0 ||
            (y1 >= GraphState.clip_y0 && y1 <= GraphState.clip_y1 && left >= GraphState.clip_x0 &&
             right <= GraphState.clip_x1)) {
            horizontal_line(left, y1, right);
            return;
        }
    }
    general_line(x1, y1, x2, y2);
}

}  // namespace planar
