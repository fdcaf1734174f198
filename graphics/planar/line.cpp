// Lines of the planar driver: vertical, horizontal (a span), and Bresenham
// for the rest, drawn in colour under line_style.
#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "graphics/planar/planar.h"

namespace planar {

namespace {

inline uint8_t rotate_left(uint8_t v) {
    return static_cast<uint8_t>((v << 1) | (v >> 7));
}

template <bool Down>
inline void step_row(VideoPtr& p, uint16_t bytes) {
    if constexpr (Down) {
        step_down(p, bytes);
    } else {
        step_up(p, bytes);
    }
}

// Bresenham's runs, for drawing a run of pixels at a time. Pixel i
// (0..major) of a line lies floor((2 minor i + major) / (2 major)) minor
// steps from its first pixel, as the per-pixel decision d >= 0 (d starting at
// 2 minor - major) puts it. Minor step k then comes before pixel
// s(k) = ceil(major (2k + 1) / (2 minor)): the first run holds
// ceil(major / (2 minor)) pixels, those between q = major / minor or q + 1,
// the last 1 + major / (2 minor). One division, then additions only.
// 1 <= minor <= major.
class Runs {
  public:
    Runs(int major, int minor)
        : q_(major / minor), two_minor_(2 * minor), rest_(2 * (major - q_ * minor)) {
        const int half = q_ / 2;  // major / (2 minor)
        length_ = half + (major != half * two_minor_ ? 1 : 0);
        e_ = length_ * two_minor_ - major;
    }
    int length() const { return length_; }
    // The last run: 1 + major / (2 minor) pixels.
    int last() const { return 1 + q_ / 2; }
    // To the run after this one (not the last: that is last()).
    // In arithmetic, not jumps: which runs are longer is as good as random.
    void next() {
        // e = 2 minor s(k) - major (2k + 1), in [0, 2 minor).
        e_ -= rest_;
        const int longer = e_ >> 31;  // all ones when the run is one longer
        length_ = q_ - longer;
        e_ += longer & two_minor_;
    }

  private:
    int q_, two_minor_, rest_;
    int length_, e_;
};

// Where a line's drawing writes go. A pen is at a byte; write(mask) makes
// the drawing write of its pixels under `mask` (none for 0), draw(mask) the
// same for a mask known not to be 0, forward(n) moves the pen n bytes right,
// row<Down>(bytes) a row down or up.
//
// RunPen: the run's separate accesses, switching windows where a row step
// crosses 64 KB.
template <class Run>
struct RunPen {
    Run& run;
    VideoPtr p;
    BitMask bit_mask;

    [[gnu::always_inline]] void write(uint8_t mask) { bit_mask.write(run, p, mask); }
    [[gnu::always_inline]] void draw(uint8_t mask) { write(mask); }
    [[gnu::always_inline]] void forward(unsigned n) {
        p.offset = static_cast<uint16_t>(p.offset + n);
    }
    template <bool Down>
    [[gnu::always_inline]] void row(uint16_t bytes) {
        step_row<Down>(p, bytes);
    }
};

// StretchPen: a line whose bytes all lie in one segment between two offsets,
// drawn through the run's mask_exchanges over them (the same accesses).
template <class Exchanges>
struct StretchPen {
    Exchanges& x;
    unsigned offset;

    [[gnu::always_inline]] void write(uint8_t mask) {
        if (mask != 0) draw(mask);
    }
    [[gnu::always_inline]] void draw(uint8_t mask) {
        x.mask_exchange(static_cast<uint16_t>(offset), mask);
    }
    [[gnu::always_inline]] void forward(unsigned n) { offset += n; }
    template <bool Down>
    [[gnu::always_inline]] void row(uint16_t bytes) {
        offset = Down ? offset + bytes : offset - bytes;
    }
};

// FROM[i]: the bits of a byte from pixel i (0..8) on.
constexpr uint8_t FROM[9] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};
// PIXEL[i]: the bit of pixel i (0..7).
constexpr uint8_t PIXEL[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// |dy| <= dx: x advances every pixel, drawn a row's run at a time: a write
// for each byte of the run, in order of x, its mask ANDed with the style byte
// (pixel x is drawn when style bit 7 - (x mod 8) is 1), then the row step.
// The writes are those a decision per pixel would make, one pass of the loop
// each, so that its jumps follow bytes and rows rather than every pixel's
// decision (which mispredicts often for random slopes). A solid line's
// masks are never empty.
template <bool Down, bool Solid, class Pen>
[[gnu::always_inline]] inline void shallow_line(Pen pen, unsigned x, int major, int minor,
                                                uint8_t style, uint16_t step) {
    Runs runs(major, minor);
    const unsigned last = static_cast<unsigned>(runs.last());
    int rows = minor;  // row steps to come
    // Bits from the first of the pen's byte: x the run's first pixel, end the
    // one after its last.
    unsigned end = x + static_cast<unsigned>(runs.length());
    for (;;) {
        const unsigned stop = std::min(end, 8u);
        const auto mask = static_cast<uint8_t>(FROM[x] ^ FROM[stop]);  // x < stop
        if constexpr (Solid) {
            pen.draw(mask);
        } else {
            pen.write(mask & style);
        }
        if (end > 8) {  // the run goes on in the next byte
            end -= 8;
            x = 0;
            pen.forward(1);
            continue;
        }
        if (rows == 0) break;
        --rows;
        pen.forward(stop >> 3);
        x = stop & 7;
        pen.template row<Down>(step);
        runs.next();
        end = x + (rows == 0 ? last : static_cast<unsigned>(runs.length()));
    }
}

// |dy| > dx: a row step every pixel, one write each. The style byte turns
// left one bit before each pixel and is ANDed with the pixel mask. The
// decision is taken without a jump (random slopes would mispredict it).
template <bool Down, bool Solid, class Pen>
[[gnu::always_inline]] inline uint8_t steep_line(Pen pen, unsigned bit, int major, int minor,
                                                 uint8_t style, uint16_t step) {
    const int straight = 2 * minor;
    const int diagonal = 2 * (minor - major);
    int d = 2 * minor - major;
    for (int rows = major;; --rows) {  // row steps to come
        if constexpr (Solid) {
            pen.draw(PIXEL[bit]);
        } else {
            style = rotate_left(style);
            pen.write(style & PIXEL[bit]);
        }
        if (rows == 0) break;
        const int stays = d >> 31;  // all ones when x stays
        d += diagonal + (stays & (straight - diagonal));
        bit += static_cast<unsigned>(1 + stays);
        pen.forward(bit >> 3);
        bit &= 7;
        pen.template row<Down>(step);
    }
    return style;
}

// A sloped line from pen's byte, bit its first pixel's. A solid style
// turns into itself.
template <bool Solid, class Pen>
[[gnu::always_inline]] inline uint8_t sloped_line_in(Pen pen, unsigned bit, int dx, int dy,
                                                     uint8_t style, uint16_t step) {
    const int ady = std::abs(dy);
    if (ady <= dx) {  // dy != 0: a horizontal line took its span above
        if (dy > 0) {
            shallow_line<true, Solid>(pen, bit, dx, ady, style, step);
        } else {
            shallow_line<false, Solid>(pen, bit, dx, ady, style, step);
        }
        return style;
    }
    if (dy > 0) return steep_line<true, Solid>(pen, bit, ady, dx, style, step);
    return steep_line<false, Solid>(pen, bit, ady, dx, style, step);
}
template <class Pen>
[[gnu::always_inline]] inline uint8_t sloped_line(Pen pen, unsigned bit, int dx, int dy,
                                                  uint8_t style, uint16_t step) {
    if (style == 0xFF) return sloped_line_in<true>(pen, bit, dx, dy, style, step);
    return sloped_line_in<false>(pen, bit, dx, dy, style, step);
}

// A sloped line through a run's mask_exchanges, a function of its own: the
// loop has the registers to itself. The exchanges' state goes in and comes
// back by value.
template <class Exchanges>
struct Stretch {
    Exchanges exchanges;
    uint8_t style;
};
template <class Exchanges>
[[gnu::noinline]] Stretch<Exchanges> stretch_line(Exchanges x, unsigned offset, unsigned bit,
                                                  int dx, int dy, uint8_t style, uint16_t step) {
    style = sloped_line(StretchPen<Exchanges>{x, offset}, bit, dx, dy, style, step);
    return {x, style};
}

// Top to bottom with one mask; pixel i from the top is drawn when style bit
// 7 - (i mod 8) is 1.
template <class Run>
[[gnu::always_inline]] inline uint8_t vertical_line(Run& run, const PixelAddress& a, int32_t count,
                                                    uint8_t style, uint16_t step) {
    VideoPtr p = video_ptr(a);
    run.gc_data(a.mask);
    for (; count > 0; --count) {
        const bool draw = (style & 0x80) != 0;
        style = rotate_left(style);
        if (draw) latch_write(run, p);
        step_down(p, step);
    }
    return style;
}

// The row's accesses one dos call at a time, where the machine does not take
// them as one (the port trace on, a row at a window's edge): out of line, so
// that the row's common case keeps its registers.
[[gnu::noinline, gnu::cold]] void span_by_calls(const Span& span, uint8_t pattern) {
    DirectCalls calls;
    span_write(calls, span, pattern);
}

// x1 < x2: one span, the pattern the line style.
template <class A>
[[gnu::always_inline]] inline void horizontal_line(int16_t x1, int16_t y, int16_t x2) {
    const uint8_t style = GraphState.line_style;
    const uint8_t colour = GraphState.colour;
    const Span span = span_setup<A>(x1, y, x2);
    // A few accesses: the dos calls themselves, the row as one where the
    // machine takes it so (a run's set-up costs as much as it saves).
    DirectCalls calls;
    calls.gc_write(gc::SET_RESET, colour);
    calls.gc_index(gc::BIT_MASK);
    if (!dos::try_planar_row(span.at.segment, span.at.offset, span_row(span, style)))
        span_by_calls(span, style);
    GraphState.style_bits = style;
}

// Any line: clipped, then drawn by its kind, as one run of the machine.
template <class A>
[[gnu::noinline, gnu::flatten]] void general_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (line_clipped(x1, y1, x2, y2)) return;
    if (y1 == y2 && x1 != x2) {
        horizontal_line<A>(x1, y1, x2);
        return;
    }
    const uint8_t colour = GraphState.colour;
    const uint16_t step = GraphState.bytes_per_line;
    uint8_t style = GraphState.line_style;
    const int dx = x2 - x1;  // >= 0: point 1 is the left end
    const int dy = y2 - y1;
    const int ady = std::abs(dy);
    // The upper end of a vertical line, else point 1.
    const PixelAddress a = A::pixel_address(x1, dx == 0 && dy < 0 ? y2 : y1);
    // The bytes the line's pixels lie in, as offsets in a's segment without
    // their 16-bit wrap: the rows first, last or between, the row's bytes
    // from a's to the right end's. Inside the segment, no row step crosses
    // into the other window.
    const int32_t rows = int32_t{ady} * step;
    const int32_t first = dy > 0 ? a.offset : a.offset - rows;
    const int32_t last = (dy > 0 ? a.offset + rows : a.offset) + ((a.bit + dx) >> 3);
    dos::planar_run([&](auto& run) __attribute__((always_inline)) {
        run.gc_write(gc::SET_RESET, colour);
        run.gc_index(gc::BIT_MASK);
        if (dx == 0) {
            style = vertical_line(run, a, ady + 1, style, step);
        } else if (first >= 0 && last <= 0xFFFF) {
            run.mask_exchanges(
                a.segment, static_cast<uint16_t>(first),
                static_cast<uint16_t>(last), [&](auto& x) __attribute__((always_inline)) {
                    auto drawn = stretch_line(x, a.offset, a.bit, dx, dy, style, step);
                    x = drawn.exchanges;
                    style = drawn.style;
                });
        } else {
            style =
                sloped_line(RunPen<std::remove_reference_t<decltype(run)>>{run, video_ptr(a), {}},
                            a.bit, dx, dy, style, step);
        }
    });
    GraphState.style_bits = style;
}

}  // namespace

// A horizontal line wholly inside the clip box (the common case of fills and
// outlines) goes straight to its span; the rest, and a line in one pixel,
// takes general_line. With the ends ordered, left >= x0 and right <= x1 of
// the box put both inside.
template <class A>
[[gnu::flatten]] void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (y1 == y2 && x1 != x2) {
        const int16_t left = x1 < x2 ? x1 : x2;
        const int16_t right = x1 < x2 ? x2 : x1;
        if (GraphState.clip_enabled == 0 || rect_in_clip_box(left, y1, right, y1)) {
            horizontal_line<A>(left, y1, right);
            return;
        }
    }
    general_line<A>(x1, y1, x2, y2);
}

template void draw_line<RowAddressing>(int16_t, int16_t, int16_t, int16_t);
template void draw_line<WideAddressing>(int16_t, int16_t, int16_t, int16_t);

}  // namespace planar
