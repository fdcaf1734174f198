// Spans and pattern fills of the planar driver.
#include <cstring>

#include "graphics/planar/planar.h"

namespace planar {

namespace {

// One column of a rectangle's rows: `count` bytes from `skip` bytes after the
// row's first byte, all under the same edge mask.
struct Column {
    uint16_t skip;
    uint16_t count;
    uint8_t edge_mask;
};

// The same pattern byte for every row (a solid fill, the common case).
bool uniform_pattern(const uint8_t* pattern) {
    uint64_t rows;
    std::memcpy(&rows, pattern, sizeof rows);
    return rows == pattern[0] * 0x0101010101010101ull;
}

// Calls write(p) for byte `skip` of each of `rows` (>= 1) rows from `row` down.
template <class Write>
[[gnu::always_inline]] inline void walk_rows(VideoPtr row, int32_t rows, uint16_t skip,
                                             uint16_t step, Write write) {
    if (uint64_t{row.offset} + uint64_t(rows - 1) * step + skip <= 0xFFFFu) {
        // Every row in this window (all rows of ModeTypes 0, 1 and 5): the
        // offsets need no window test per row, as step_down's would fail.
        auto at = static_cast<uint16_t>(row.offset + skip);
        for (; rows > 0; --rows, at = static_cast<uint16_t>(at + step))
            write(VideoPtr{row.segment, at});
        return;
    }
    for (; rows > 0; --rows) {
        write(VideoPtr{row.segment, static_cast<uint16_t>(row.offset + skip)});
        step_down(row, step);
    }
}

// `rows` rows of a column under one mask, written once before the first row
// (as the row walk of fill_column writes it when every row's mask agrees).
template <class Run>
[[gnu::always_inline]] inline void uniform_column(Run& run, VideoPtr row, int32_t rows,
                                                  const Column& c, uint8_t pattern, uint16_t step) {
    const uint8_t mask = c.edge_mask & pattern;
    if (mask == 0) return;
    run.gc_data(mask);
    if (c.count == 1) {
        walk_rows(row, rows, c.skip, step, [&run](VideoPtr p) { latch_write(run, p); });
        return;
    }
    // Whole rows inside one window follow each other in memory, so one string
    // move covers them all, byte for byte the same reads and writes in the
    // same order as row by row.
    if (c.skip == 0 && c.count == step &&
        uint32_t{row.offset} + uint32_t(rows) * step <= 0x10000u) {
        run.self_move(row.segment, row.offset, uint32_t(rows) * step);
        return;
    }
    const uint16_t count = c.count;
    walk_rows(row, rows, c.skip, step,
              [&run, count](VideoPtr p) { run.self_move(p.segment, p.offset, count); });
}

// Any pattern: each row's mask is the edge mask and its pattern row, written
// only when it changes; rows whose mask is 0 are skipped.
template <class Run>
[[gnu::always_inline]] inline void fill_column(Run& run, VideoPtr row, int32_t rows,
                                               unsigned pattern_row, const Column& c,
                                               const uint8_t (&pattern)[8], uint16_t step) {
    int current = -1;  // the bit mask last written
    for (; rows > 0; --rows, pattern_row = (pattern_row + 1) & 7) {
        const uint8_t mask = c.edge_mask & pattern[pattern_row];
        if (mask != 0) {
            if (mask != current) {
                run.gc_data(mask);
                current = mask;
            }
            const uint16_t at = static_cast<uint16_t>(row.offset + c.skip);
            if (c.count == 1) {
                latch_write(run, {row.segment, at});
            } else {
                run.self_move(row.segment, at, c.count);
            }
        }
        step_down(row, step);
    }
}

// One byte of a one-row rectangle under edge mask `edge`, as its column
// writes it: nothing when the mask is 0.
template <class Run>
[[gnu::always_inline]] inline void single_byte(Run& run, VideoPtr at, uint8_t edge,
                                               uint8_t pattern) {
    const uint8_t mask = edge & pattern;
    if (mask == 0) return;
    run.gc_data(mask);
    latch_write(run, at);
}

// The column walk of fill_rect for a rectangle of one row, `pattern` its
// pattern byte: the left edge byte unless its mask is FFh, the middle run,
// the right edge byte unless its mask is FFh; an edge of mask FFh joins the
// run. The same port writes and memory accesses, in the same order.
template <class Run>
[[gnu::always_inline]] inline void single_row(Run& run, const Span& span, uint8_t pattern) {
    const VideoPtr first = span.at;
    if (span.n == 0) {
        single_byte(run, first, span.left_mask & span.right_mask, pattern);
        return;
    }
    const bool left = span.left_mask != 0xFF;  // the left edge byte apart
    const bool right = span.right_mask != 0xFF;
    if (left) single_byte(run, first, span.left_mask, pattern);
    const uint16_t start = static_cast<uint16_t>(first.offset + left);
    const uint32_t count = uint32_t{span.n} + 1u - left - right;
    if (count != 0 && pattern != 0) {
        run.gc_data(pattern);
        if (count == 1) {
            latch_write(run, {first.segment, start});
        } else {
            run.self_move(first.segment, start, count);
        }
    }
    if (right)
        single_byte(run, {first.segment, static_cast<uint16_t>(first.offset + span.n)},
                    span.right_mask, pattern);
}

// A rectangle of one row, set/reset first and the bit mask index selected.
template <class Run>
[[gnu::always_inline]] inline void one_row(Run& run, const Span& span, uint8_t colour,
                                           uint8_t pattern) {
    run.gc_write(gc::SET_RESET, colour);
    run.gc_index(gc::BIT_MASK);
    single_row(run, span, pattern);
}

}  // namespace

// Rows take FillPattern rows from pattern_row on, cycling through the eight;
// pixel x of a row takes bit 7 - (x mod 8), so the pattern is tied to the
// screen, not to the rectangle. Every byte is written once, exactly as
// span_write would write it; the rectangle is walked a column at a time (left
// edge bytes, middle runs, right edge bytes) so that a pattern whose rows
// agree costs one bit mask write per column instead of three per row. An edge
// whose mask is FFh takes the middle's mask anyway and joins its run.
//
// A rectangle of one row (each span of a polygon fill) takes the same writes
// straight, without the column walk's set-up; its one pattern byte is the
// same whether or not the pattern's rows agree.
template <class A>
[[gnu::flatten]] void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (rect_clipped(x0, y0, x1, y1)) return;
    const Span span = span_setup<A>(x0, y0, x1);
    // Clipping off lets any corners through: a rectangle with more bytes than
    // video memory holds keeps its top rows.
    const auto rows = static_cast<int32_t>(
        rows_within_memory(static_cast<uint32_t>(int32_t{y1} - y0 + 1), span.n + 1u, PLANE_BYTES));
    const uint8_t colour = GraphState.fill_colour;
    const unsigned first_row = GraphState.pattern_row & 7u;
    const uint16_t step = GraphState.bytes_per_line;
    if (rows == 1) {
        // A few accesses: the dos calls themselves (a run's set-up costs
        // as much as it saves).
        DirectCalls calls;
        one_row(calls, span, colour, GraphState.fill_pattern[first_row]);
        return;
    }
    Column columns[3];
    int n = 0;
    if (span.n == 0) {
        columns[n++] = {0, 1, uint8_t(span.left_mask & span.right_mask)};
    } else {
        const uint16_t left = span.left_mask == 0xFF ? 0 : 1;  // bytes in the left edge column
        const uint16_t right = span.right_mask == 0xFF ? 0 : 1;
        const auto middle = static_cast<uint16_t>(span.n + 1 - left - right);
        if (left != 0) columns[n++] = {0, 1, span.left_mask};
        if (middle != 0) columns[n++] = {left, middle, 0xFF};
        if (right != 0) columns[n++] = {span.n, 1, span.right_mask};
    }
    uint8_t pattern[8];
    std::memcpy(pattern, GraphState.fill_pattern, sizeof pattern);
    const bool uniform = uniform_pattern(pattern);
    dos::planar_run([&](auto& run) __attribute__((always_inline)) {
        run.gc_write(gc::SET_RESET, colour);
        run.gc_index(gc::BIT_MASK);
        for (int i = 0; i < n; ++i) {
            if (uniform) {
                uniform_column(run, span.at, rows, columns[i], pattern[0], step);
            } else {
                fill_column(run, span.at, rows, first_row, columns[i], pattern, step);
            }
        }
    });
}

// Each span as fill_rect(x0, y, x1, y) under its pattern row draws it, all in
// one run. What fill_rect reads of GraphState is read once before the run:
// no span changes it, and the run's stores would make the compiler read it
// again for each span.
template <class A>
[[gnu::flatten]] void fill_spans(const SpanRow* spans, uint16_t count) {
    if (count == 0) return;
    const BatchClip clip;
    const uint8_t colour = GraphState.fill_colour;
    uint8_t pattern[8];
    std::memcpy(pattern, GraphState.fill_pattern, sizeof pattern);
    const A addressing = A::current();
    dos::planar_run([&](auto& run) __attribute__((always_inline)) {
        for (const SpanRow* s = spans; s != spans + count; ++s) {
            int16_t x0 = s->x0, x1 = s->x1;
            const int16_t y0 = s->y;
            if (clip.row_clipped(x0, y0, x1)) continue;
            one_row(run, span_setup(addressing, x0, y0, x1), colour, pattern[s->pattern_row & 7u]);
        }
    });
    GraphState.pattern_row = spans[count - 1].pattern_row;
}

template void fill_rect<RowAddressing>(int16_t, int16_t, int16_t, int16_t);
template void fill_rect<WideAddressing>(int16_t, int16_t, int16_t, int16_t);
template void fill_spans<RowAddressing>(const SpanRow*, uint16_t);
template void fill_spans<WideAddressing>(const SpanRow*, uint16_t);

}  // namespace planar
