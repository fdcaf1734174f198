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

// `rows` rows of a column under one mask, written once before the first row
// (as the row walk of fill_column writes it when every row's mask agrees).
[[gnu::always_inline]] inline void uniform_column(VideoPtr row, int32_t rows, const Column& c,
                                                  uint8_t pattern) {
    const uint8_t mask = c.edge_mask & pattern;
    if (mask == 0) return;
    set_bit_mask(mask);
    const uint16_t step = GraphState.bytes_per_line;
    if (c.count == 1) {
        for (; rows > 0; --rows) {
            latch_write({row.segment, static_cast<uint16_t>(row.offset + c.skip)});
            step_down(row, step);
        }
        return;
    }
    // Whole rows inside one window follow each other in memory, so one string
    // move covers them all, byte for byte the same reads and writes in the
    // same order as row by row.
    if (c.skip == 0 && c.count == step &&
        uint32_t{row.offset} + uint32_t(rows) * step <= 0x10000u) {
        dos::rep_movsb(row.segment, row.offset, row.segment, row.offset, uint32_t(rows) * step);
        return;
    }
    for (; rows > 0; --rows) {
        const uint16_t at = static_cast<uint16_t>(row.offset + c.skip);
        dos::rep_movsb(row.segment, at, row.segment, at, c.count);
        step_down(row, step);
    }
}

// Any pattern: each row's mask is the edge mask and its pattern row, written
// only when it changes; rows whose mask is 0 are skipped.
void fill_column(VideoPtr row, int32_t rows, unsigned pattern_row, const Column& c) {
    const uint16_t step = GraphState.bytes_per_line;
    const uint8_t* pattern = GraphState.fill_pattern;
    int current = -1;  // the bit mask last written
    for (; rows > 0; --rows, pattern_row = (pattern_row + 1) & 7) {
        const uint8_t mask = c.edge_mask & pattern[pattern_row];
        if (mask != 0) {
            if (mask != current) {
                set_bit_mask(mask);
                current = mask;
            }
            const uint16_t at = static_cast<uint16_t>(row.offset + c.skip);
            if (c.count == 1) {
                latch_write({row.segment, at});
            } else {
                dos::rep_movsb(row.segment, at, row.segment, at, c.count);
            }
        }
        step_down(row, step);
    }
}

}  // namespace

// Rows take FillPattern rows from pattern_row on, cycling through the eight;
// pixel x of a row takes bit 7 - (x mod 8), so the pattern is tied to the
// screen, not to the rectangle. Every byte is written once, exactly as
// span_write would write it; the rectangle is walked a column at a time (left
// edge bytes, middle runs, right edge bytes) so that a pattern whose rows
// agree costs one bit mask write per column instead of three per row. An edge
// whose mask is FFh takes the middle's mask anyway and joins its run.
void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (rect_clipped(x0, y0, x1, y1)) return;
    const Span span = span_setup(x0, y0, x1);
    gc_write(GC_SET_RESET, GraphState.fill_colour);
    select_bit_mask();
    const int32_t rows = int32_t{y1} - y0 + 1;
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
    const uint8_t* pattern = GraphState.fill_pattern;
    if (uniform_pattern(pattern)) {
        for (int i = 0; i < n; ++i)
            uniform_column(span.at, rows, columns[i], pattern[0]);
        return;
    }
    const unsigned first_row = GraphState.pattern_row & 7u;
    for (int i = 0; i < n; ++i)
        fill_column(span.at, rows, first_row, columns[i]);
}

}  // namespace planar
