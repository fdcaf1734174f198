// The packed 256-colour driver (ModeTypes 2, 3, 4): addressing and bank
// switching, begin_draw / end_draw, pixels, lines, pattern fills and the
// border scan. Characters, images and block copies are in packed_blocks.cpp.
//
// Stores of single pixels are exchanges (read, then write) so that the
// graphics controller combines the new value with the latched old one by
// write_op; block stores, which do not read, are used only under replace.
#include <algorithm>
#include <cstdlib>

#include "graphics/core/batches.h"
#include "graphics/core/clip.h"
#include "graphics/packed/packed.h"

namespace packed {

namespace {

// Rotates the pattern left by one bit; true when the bit that left bit 7 was 1.
inline bool next_pattern_bit(uint8_t& pattern) {
    const bool bit = (pattern & 0x80) != 0;
    pattern = static_cast<uint8_t>((pattern << 1) | (pattern >> 7));
    return bit;
}

inline uint8_t rotate_left(uint8_t v, unsigned n) {
    n &= 7;
    return n == 0 ? v : static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

// The pen of lines and pixels (colour) or of fills (fill_colour).
Pen line_pen() {
    return Pen{GraphState.video_seg, GraphState.colour, GraphState.write_op == WRITE_REPLACE};
}

}  // namespace

void select_bank(uint8_t bank) {
    Calls calls;
    select_bank(calls, bank);
}

Cursor cursor_at(int16_t x, int16_t y) {
    const PixelAddress p = packed_pixel_address(x, y);
    return Cursor{p.offset, p.bank};
}

// store_run (packed.h) past the end of its bank. Solid replace: one block
// store per bank the run touches, also where the run crosses a bank edge
// (there the byte-by-byte walk would take a pixel store per byte).
// Invariant: the result is the walk's in everything the slots can observe.
//  - Port writes: the next bank is selected right after the store that ends
//    on the last byte of a bank, before any byte of the next bank is touched,
//    which is where the walk's carry selects it; a run ending on that byte
//    leaves the next bank selected, as the walk's step after its last pixel.
//  - Memory: under replace a stored byte is the colour whatever the latches
//    hold, so a block store leaves the bytes pixel stores would.
//  - Latches: they keep what the last read loaded instead of the run's last
//    byte; no routine depends on that, since every write that combines with
//    the latches (AND, OR, XOR) is an exchange that reloads them first.
template <class Run>
void store_run_across(Run& run, const Pen& pen, Cursor& at, uint32_t n) {
    for (;;) {
        const uint32_t room = 0x10000u - at.offset;  // bytes left in this bank
        if (n < room) {
            if (n != 0) run.store(pen.seg, at.offset, pen.colour, n);
            at.offset = static_cast<uint16_t>(at.offset + n);
            return;
        }
        run.store(pen.seg, at.offset, pen.colour, room);
        n -= room;
        at.offset = 0;
        select_bank(run, ++at.bank);
    }
}

void draw_span(Cursor& at, uint32_t n, uint8_t mask, uint8_t colour) {
    Calls calls;
    Pen pen = line_pen();
    pen.colour = colour;
    draw_span(calls, pen, at, n, mask);
}

// Leaves the graphics controller with function select = write_op and the
// 64 KB map at A0000h, and the sequencer in the register set where 0Eh is
// the bank register.
void begin_draw() {
    dos::outp(port::SEQ_INDEX, seq::VERSION);
    (void)dos::inp(port::SEQ_DATA);
    dos::outpw(port::GC_INDEX, static_cast<uint16_t>((GraphState.write_op << 8) | gc::ROTATE));
    dos::outpw(port::GC_INDEX, static_cast<uint16_t>((MAP_64K << 8) | gc::MISC));
}

// Back to the BIOS defaults: 128 KB map, replace.
void end_draw() {
    dos::outpw(port::GC_INDEX, static_cast<uint16_t>((MAP_128K << 8) | gc::MISC));
    dos::outpw(port::GC_INDEX, static_cast<uint16_t>((WRITE_REPLACE << 8) | gc::ROTATE));
}

// The pixel routines are flattened: the far-memory and port calls they make
// per pixel are compiled into them rather than called. put_pixel keeps only
// the offset across the bank selection, which may still call into the
// adapter (the colour and segment are read after it): one saved register.
[[gnu::flatten]] void put_pixel(int16_t x, int16_t y) {
    if (point_clipped(x, y)) return;  // clip_point, in line
    const uint16_t offset = cursor_at(x, y).offset;
    dos::xchgb(GraphState.video_seg, offset, GraphState.colour);
}

// Each point as put_pixel draws it. Under replace they share one run, with
// what put_pixel reads of GraphState read once before it; under the other
// write_ops the run's exchanges would each take its slow path, so they are
// put_pixel's separate calls.
[[gnu::flatten]] void put_pixels(const PixelPoint* points, uint16_t count) {
    if (count == 0) return;
    if (GraphState.write_op != WRITE_REPLACE) {
        for (const PixelPoint* p = points; p != points + count; ++p)
            put_pixel(p->x, p->y);
        return;
    }
    const BatchClip clip;
    const uint16_t seg = GraphState.video_seg;
    const uint16_t line_bytes = GraphState.bytes_per_line;
    const uint8_t colour = GraphState.colour;
    dos::packed_run([&](auto& run) __attribute__((always_inline)) {
        for (const PixelPoint* p = points; p != points + count; ++p) {
            if (clip.point_clipped(p->x, p->y)) continue;
            run.exchange(seg, cursor_at(run, p->x, p->y, line_bytes).offset, colour);
        }
    });
}

// The drawing routines below are flattened too, so that the run and what it
// calls are compiled into them and the adapter's state stays in registers.
// Under write_ops other than replace a run would take its slow path on every
// exchange, so they make the separate calls instead: the whole routine, at
// its entry (with the calls compiled in beside the run, the run's own loops
// take about 5 % more instructions, by callgrind, for lines and characters).
[[gnu::flatten]] uint8_t get_pixel(int16_t x, int16_t y) {
    return dos::peekb(GraphState.video_seg, cursor_at(x, y).offset);
}

// Lines: each pixel takes its major step and, where the error term says
// so, its minor step, in that order. Every step is an addition to the
// offset, and one that carries or borrows selects the bank it lands in
// before the next access.
namespace {

// A sloped line: major + 1 pixels, major >= minor >= 1, and the two steps
// in bytes (1 and +-bytes_per_line, in the order of the axes). Bresenham's
// error term e starts at 2 minor - major; a pixel with e >= 0 is followed
// by a minor step, e then growing by 2 minor - 2 major, else by 2 minor.
struct Slope {
    int32_t major;
    int32_t minor;
    int32_t major_step;
    int32_t minor_step;
};

// Pixel by pixel, without a branch on the error term: when both steps keep
// the offset inside the bank they are made as one addition, which selects
// nothing, as the two steps would not.
template <bool SOLID, class Run>
[[gnu::always_inline]] inline void draw_stepped(Run& run, const Pen& pen, Cursor at, const Slope& s,
                                                uint8_t& style) {
    const uint16_t seg = pen.seg;
    const uint8_t colour = pen.colour;
    const int32_t straight = 2 * s.minor;
    const int32_t diagonal = 2 * s.minor - 2 * s.major;
    const int32_t major_step = s.major_step;
    const int32_t minor_step = s.minor_step;
    int32_t e = 2 * s.minor - s.major;
    for (int32_t n = s.major + 1; n > 0; --n) {
        if (SOLID || next_pattern_bit(style)) run.exchange(seg, at.offset, colour);
        const int32_t straight_step = e >> 31;  // all ones when e < 0
        const int32_t first = int32_t{at.offset} + major_step;
        const int32_t both = first + (minor_step & ~straight_step);
        if (static_cast<uint32_t>(first) <= 0xFFFF && static_cast<uint32_t>(both) <= 0xFFFF)
            [[likely]] {
            at.offset = static_cast<uint16_t>(both);
        } else {
            at.advance(run, major_step);
            if (straight_step == 0) at.advance(run, minor_step);
        }
        e += diagonal + (straight_step & (straight - diagonal));
    }
}

// Solid replace lines whose pixels lie in runs of at least this many along
// each row are drawn a run at a time, each run a span (store_run); shorter
// runs are cheaper pixel by pixel.
constexpr int32_t MIN_ROW_RUN = 3;

// A row-major line (major_step 1), run by run. A run ends on the first
// pixel with e >= 0; with r that e (0 <= r < 2 minor) and 2 major =
// q x 2 minor + rem, the next run has q + 1 pixels when r < rem and q
// otherwise, and ends on r - rem, plus 2 minor when that is negative.
template <class Run>
[[gnu::always_inline]] inline void draw_row_runs(Run& run, const Pen& pen, Cursor at,
                                                 const Slope& s) {
    const int32_t two_minor = 2 * s.minor;
    const int32_t q = s.major / s.minor;
    const int32_t rem = 2 * (s.major % s.minor);
    // The first run: the pixels while e < 0, then the one reaching e >= 0.
    const int32_t first_straight = (s.major - 1) / two_minor;
    int32_t r = two_minor - s.major + first_straight * two_minor;
    int32_t length = first_straight + 1;
    int32_t left = s.major + 1;  // pixels
    for (;;) {
        store_run(run, pen, at, static_cast<uint32_t>(std::min(length, left)));
        // A run cut short by the end of the line ends on e < 0: no minor step.
        if (length > left) return;
        at.advance(run, s.minor_step);
        left -= length;
        if (left == 0) return;
        const int32_t t = r - rem;
        const int32_t longer = t >> 31;  // all ones when r < rem
        length = q - longer;
        r = t + (longer & two_minor);
    }
}

// n pixels down from `at`, each followed by a step of `step` bytes. Steps
// that all stay inside the bank (they move one way, so the last says so)
// move only the offset.
template <bool SOLID, class Run>
[[gnu::always_inline]] inline void draw_column(Run& run, const Pen& pen, Cursor at, int32_t n,
                                               int32_t step, uint8_t& style) {
    const uint16_t seg = pen.seg;
    const uint8_t colour = pen.colour;
    if (static_cast<uint64_t>(int64_t{at.offset} + int64_t{n} * step) <= 0xFFFF) {
        uint16_t offset = at.offset;
        for (; n > 0; --n) {
            if (SOLID || next_pattern_bit(style)) run.exchange(seg, offset, colour);
            offset = static_cast<uint16_t>(offset + step);
        }
        return;
    }
    for (; n > 0; --n) {
        if (SOLID || next_pattern_bit(style)) run.exchange(seg, at.offset, colour);
        at.advance(run, step);
    }
}

// Any line: clipped, then drawn by its kind.
template <Via V>
[[gnu::noinline, gnu::flatten]] void any_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (V == Via::run && GraphState.write_op != WRITE_REPLACE) {
        any_line<Via::calls>(x1, y1, x2, y2);
        return;
    }
    if (line_clipped(x1, y1, x2, y2)) return;  // clip_line, its common case in line
    const Pen pen = line_pen();
    uint8_t style = GraphState.line_style;
    // A solid style needs no rotation (FFh rotated is FFh) and stores every pixel.
    const bool solid = style == 0xFF;
    const uint16_t line_bytes = GraphState.bytes_per_line;
    // 32-bit differences: with clipping off the ends may be 65,535 apart.
    const int32_t dx = int32_t{x2} - x1;
    int32_t dy = int32_t{y2} - y1;

    // A solid horizontal line is one block store (two at a bank edge).
    access<V>(
        dy != 0 || !solid, [&](auto& run) __attribute__((always_inline)) {
            if (dx == 0) {  // vertical: from the upper end down
                const Cursor at = cursor_at(run, x1, std::min(y1, y2), line_bytes);
                const int32_t n = std::abs(dy) + 1;
                if (solid) {
                    draw_column<true>(run, pen, at, n, line_bytes, style);
                } else {
                    draw_column<false>(run, pen, at, n, line_bytes, style);
                }
            } else if (dy == 0) {
                Cursor at = cursor_at(run, x1, y1, line_bytes);
                draw_span(run, pen, at, static_cast<uint32_t>(dx) + 1, style);
            } else {
                int32_t row_step = line_bytes;
                if (dy < 0) {
                    dy = -dy;
                    row_step = -row_step;
                }
                const bool y_major = dy > dx;
                const Slope slope{
                    .major = y_major ? dy : dx,
                    .minor = y_major ? dx : dy,
                    .major_step = y_major ? row_step : 1,
                    .minor_step = y_major ? 1 : row_step,
                };
                const Cursor at = cursor_at(run, x1, y1, line_bytes);
                if (!solid) {
                    draw_stepped<false>(run, pen, at, slope, style);
                } else if (!y_major && slope.major / slope.minor >= MIN_ROW_RUN && pen.replace) {
                    draw_row_runs(run, pen, at, slope);
                } else {
                    draw_stepped<true>(run, pen, at, slope, style);
                }
            }
        });
    GraphState.style_bits = style;
}

}  // namespace

// A solid horizontal line under replace wholly inside the clip box (the
// common case of outlines) is a block store or two, made from here without
// the set-up any_line's other kinds need; the rest, and a line in one pixel
// (an exchange), takes any_line. With the ends ordered, left >= x0 and
// right <= x1 of the box put both inside.
template <Via V>
[[gnu::flatten]] void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (y1 == y2 && x1 != x2 && GraphState.line_style == 0xFF &&
        GraphState.write_op == WRITE_REPLACE) {
        const int16_t left = std::min(x1, x2);
        const int16_t right = std::max(x1, x2);
        if (GraphState.clip_enabled == 0 || rect_in_clip_box(left, y1, right, y1)) {
            // First, so that the store can end the routine.
            GraphState.style_bits = 0xFF;
            Calls calls;
            Cursor at = cursor_at(calls, left, y1, GraphState.bytes_per_line);
            store_run(calls, line_pen(), at, static_cast<uint32_t>(int32_t{right} - left) + 1);
            return;
        }
    }
    any_line<V>(x1, y1, x2, y2);
}

namespace {

// What fill_rect reads of GraphState beyond the clip.
struct Fill {
    Pen pen;
    uint16_t line_bytes;
    bool solid;  // replace with a solid pattern: every row a store
    uint8_t pattern[8];

    static Fill current() {
        Fill f{{GraphState.video_seg, GraphState.fill_colour, GraphState.write_op == WRITE_REPLACE},
               GraphState.bytes_per_line,
               false,
               {}};
        std::copy(GraphState.fill_pattern, GraphState.fill_pattern + 8, f.pattern);
        static constexpr uint8_t SOLID[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        f.solid = f.pen.replace && std::equal(f.pattern, f.pattern + 8, SOLID);
        return f;
    }
};

// `rows` rows of `width` pixels from (x0, y0), each a store; the cursor ends
// a row below the last, as the row walk leaves it.
template <class Run>
[[gnu::always_inline]] inline void solid_rows(Run& run, const Fill& f, int16_t x0, int16_t y0,
                                              uint32_t width, uint32_t rows) {
    const int32_t row_advance = int32_t{f.line_bytes} - static_cast<int32_t>(width);
    Cursor at = cursor_at(run, x0, y0, f.line_bytes);
    if (row_advance == 0) {
        // Whole rows: one run of video memory, stored bank by bank.
        store_run(run, f.pen, at, width * rows);
        return;
    }
    for (uint32_t row = 0; row < rows; ++row) {
        store_run(run, f.pen, at, width);
        at.advance(run, row_advance);
    }
}

// The same rows under the pattern from row r on, tied to the screen.
template <class Run>
[[gnu::always_inline]] inline void pattern_rows(Run& run, const Fill& f, int16_t x0, int16_t y0,
                                                uint32_t width, uint32_t rows, unsigned r) {
    const int32_t row_advance = int32_t{f.line_bytes} - static_cast<int32_t>(width);
    const unsigned align = static_cast<uint16_t>(x0) & 7;  // screen-aligned pattern
    Cursor at = cursor_at(run, x0, y0, f.line_bytes);
    for (uint32_t row = 0; row < rows; ++row) {
        draw_span(run, f.pen, at, width, rotate_left(f.pattern[r], align));
        r = (r + 1) & 7;  // the pattern has 8 rows
        at.advance(run, row_advance);
    }
}

// Pixels of a row from x0 to x1 (ordered).
inline uint32_t row_width(int16_t x0, int16_t x1) {
    return static_cast<uint32_t>(int32_t{x1} - x0 + 1);
}

}  // namespace

// Clipped to the exact intersection with the clip (clip_rect); corners whose
// y order is reversed once x is ordered give no rows. With clipping off, a
// rectangle with more pixels than video memory has bytes keeps its top rows.
// Each row is a span; a solid pattern under replace makes every row a store.
template <Via V>
[[gnu::flatten]] void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (V == Via::run && GraphState.write_op != WRITE_REPLACE) {
        fill_rect<Via::calls>(x0, y0, x1, y1);
        return;
    }
    if (rect_clipped(x0, y0, x1, y1)) return;
    const uint32_t width = row_width(x0, x1);
    const uint32_t rows =
        rows_within_memory(static_cast<uint32_t>(int32_t{y1} - y0 + 1), width, VIDEO_MEMORY_BYTES);
    const Fill f = Fill::current();
    if (f.solid) {
        // One row (a polygon's or ellipse's span) is one block store.
        access<V>(
            rows > 1, [&](auto& run) __attribute__((always_inline)) {
                solid_rows(run, f, x0, y0, width, rows);
            });
        return;
    }
    const unsigned r = GraphState.pattern_row & 7;
    access<V>(
        true, [&](auto& run)
                  __attribute__((always_inline)) { pattern_rows(run, f, x0, y0, width, rows, r); });
}

// Each span as fill_rect(x0, y, x1, y) under its pattern row draws it. Under
// replace they share one run, with what fill_rect reads of GraphState read
// once before it; the other write_ops take fill_rect's separate calls.
void fill_spans(const SpanRow* spans, uint16_t count) {
    if (count == 0) return;
    if (GraphState.write_op != WRITE_REPLACE) {
        for (const SpanRow* s = spans; s != spans + count; ++s) {
            GraphState.pattern_row = s->pattern_row;
            fill_rect<Via::calls>(s->x0, s->y, s->x1, s->y);
        }
        return;
    }
    const BatchClip clip;
    const Fill f = Fill::current();
    dos::packed_run([&](auto& run) __attribute__((always_inline)) {
        for (const SpanRow* s = spans; s != spans + count; ++s) {
            int16_t x0 = s->x0, x1 = s->x1;
            const int16_t y0 = s->y;
            if (clip.row_clipped(x0, y0, x1)) continue;
            // One row is within video memory whatever its width.
            if (f.solid) {
                solid_rows(run, f, x0, y0, row_width(x0, x1), 1);
            } else {
                pattern_rows(run, f, x0, y0, row_width(x0, x1), 1, s->pattern_row & 7u);
            }
        }
    });
    GraphState.pattern_row = spans[count - 1].pattern_row;
}

template void draw_line<Via::run>(int16_t, int16_t, int16_t, int16_t);
template void draw_line<Via::calls>(int16_t, int16_t, int16_t, int16_t);
template void fill_rect<Via::run>(int16_t, int16_t, int16_t, int16_t);
template void fill_rect<Via::calls>(int16_t, int16_t, int16_t, int16_t);

// Starts left of the row begin at x = 0; a start at or past the row end finds
// no border pixel (the row end, capped at clip_x1).
int16_t scan_border(int16_t x, int16_t y, uint16_t border_colour) {
    const int32_t row_end = GraphState.bytes_per_line;  // pixels per row
    const int32_t start = std::max<int32_t>(x, 0);
    int32_t found = row_end;
    if (start < row_end) {
        Cursor at = cursor_at(static_cast<int16_t>(start), y);
        const uint8_t al = static_cast<uint8_t>(border_colour);
        uint32_t left = static_cast<uint32_t>(row_end - start);
        uint32_t scanned = 0;
        while (left > 0) {
            const uint32_t chunk = std::min<uint32_t>(left, 0x10000u - at.offset);
            const uint32_t i = dos::scan_until_equal(GraphState.video_seg, at.offset, al, chunk);
            if (i < chunk) {
                found = start + static_cast<int32_t>(scanned + i);
                break;
            }
            scanned += chunk;
            left -= chunk;
            at.advance(static_cast<int32_t>(chunk));
        }
    }
    return static_cast<int16_t>(std::min<int32_t>(found, GraphState.clip_x1));
}

}  // namespace packed

// linear = y x bytes_per_line (signed 16 x 16 product) + x taken unsigned,
// the carry going into the high word; bank = bits 16-23. Selects the bank on
// every call and does not test the coordinates.
PixelAddress packed_pixel_address(int16_t x, int16_t y) {
    const int32_t product = int32_t{y} * static_cast<int16_t>(GraphState.bytes_per_line);
    const uint32_t linear = static_cast<uint32_t>(product) + static_cast<uint16_t>(x);
    PixelAddress p{};
    p.segment = GraphState.video_seg;
    p.offset = static_cast<uint16_t>(linear);
    p.bank = static_cast<uint8_t>(linear >> 16);
    packed::select_bank(p.bank);
    return p;
}

const DriverTable packed_driver = {
    .pixel_address = packed_pixel_address,
    .put_pixel = packed::put_pixel,
    .draw_line = packed::draw_line<packed::Via::run>,
    .begin_draw = packed::begin_draw,
    .end_draw = packed::end_draw,
    .copy_block = packed::copy_block<packed::Direction::forward>,
    .copy_block_reverse = packed::copy_block<packed::Direction::backward>,
    .get_pixel = packed::get_pixel,
    .fill_rect = packed::fill_rect<packed::Via::run>,
    .scan_border = packed::scan_border,
    .draw_char = packed::draw_char<packed::Via::run>,
    .get_image = packed::get_image,
    .put_image = packed::put_image,
};

const DriverBatches packed_batches = {
    .fill_rect = packed::fill_rect<packed::Via::run>,
    .fill_spans = packed::fill_spans,
    .pixel_address = packed_pixel_address,
    .draw_char = packed::draw_char<packed::Via::run>,
    .draw_chars = packed::draw_chars,
    .put_pixel = packed::put_pixel,
    .put_pixels = packed::put_pixels,
};
