// Clipping shared by both drivers: points, lines (Cohen-Sutherland, in
// place), fill rectangles, rectangle ordering and the first step of
// draw_char, all against the clip box (ClipRect cut to the virtual screen).
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "graphics/core/clip.h"
#include "graphics/core/internal.h"

bool clip_point(int16_t x, int16_t y) {
    return point_clipped(x, y);
}

namespace {

enum Outcode : unsigned { LEFT = 1, TOP = 2, RIGHT = 4, BOTTOM = 8 };

unsigned outcode(const ClipRect& c, int16_t x, int16_t y) {
    unsigned code = 0;
    if (x < c.x0) code |= LEFT;
    if (y < c.y0) code |= TOP;
    if (x > c.x1) code |= RIGHT;
    if (y > c.y1) code |= BOTTOM;
    return code;
}

// a + (edge - b) x (c - a) / (d - b), truncated toward zero. The differences
// of two 16-bit values need 17 bits and their product 34, so this is done in
// 64 bits; the result lies between a and c and fits 16 bits again. False
// (nothing to move) when d = b, which the callers' outcodes already exclude.
bool intercept(int16_t& a, int16_t edge, int16_t b, int16_t c, int16_t d) {
    const int64_t divisor = int64_t{d} - b;
    if (divisor == 0) return false;
    a = static_cast<int16_t>(a + int64_t{edge - b} * int64_t{c - a} / divisor);
    return true;
}

}  // namespace

bool clip_line(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    if (GraphState.clip_enabled != 0) {
        const ClipRect c = clip_box();
        // An empty box would leave a point between its edges flagged on both
        // sides: nothing can be drawn, so nothing is moved.
        if (box_empty(c)) return true;
        unsigned code2 = outcode(c, x2, y2);
        unsigned code1 = outcode(c, x1, y1);
        while ((code1 | code2) != 0) {
            if ((code1 & code2) != 0) return true;
            // Point 1 is the one to move; it is outside.
            if (code1 == 0) {
                std::swap(x1, x2);
                std::swap(y1, y2);
                std::swap(code1, code2);
            }
            // Point 2 does not lie beyond the edge that point 1 is moved
            // onto, so the divisor is not 0; the check only guards it.
            if (code1 & LEFT) {
                if (!intercept(y1, c.x0, x1, y2, x2)) return true;
                x1 = c.x0;
            } else if (code1 & TOP) {
                if (!intercept(x1, c.y0, y1, x2, y2)) return true;
                y1 = c.y0;
            } else if (code1 & RIGHT) {
                if (!intercept(y1, c.x1, x1, y2, x2)) return true;
                x1 = c.x1;
            } else {
                if (!intercept(x1, c.y1, y1, x2, y2)) return true;
                y1 = c.y1;
            }
            code1 = outcode(c, x1, y1);
        }
    }
    // Compared as values, not as a 16-bit difference that could overflow.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    return false;
}

bool clip_rect(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1) {
    return rect_clipped(x0, y0, x1, y1);
}

void order_rect4(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
}

void order_rect6(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1) {
    order_rect4(x0, y0, x1, y1);
}

// The glyph is drawn from its corner, so only its right and bottom can pass
// the clip box (CharClip).
bool char_setup(int16_t code, int16_t x, int16_t y, CharSetup& out) {
    if (CharClip().cut(x, y, out.lines, out.width)) return true;
    // An 8-bit by 8-bit product: only the code's low byte selects the glyph.
    const uint16_t glyph_offset = static_cast<uint16_t>(
        static_cast<uint8_t>(code) * static_cast<uint8_t>(GraphState.char_height));
    out.glyph = {GraphState.font_ptr.segment,
                 static_cast<uint16_t>(GraphState.font_ptr.offset + glyph_offset)};
    out.pixel = GraphState.driver.pixel_address(x, y);
    out.rows = GraphState.char_height;
    return false;
}
