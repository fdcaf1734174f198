// Seed fill by contour tracing.
//
// Instead of flooding pixel by pixel, the fill walks round the border outline
// with an 8-neighbour chain code and notes the pixels at which the outline
// crosses each line. Sorted by (y, x), consecutive noted pixels of a line
// bound its spans. Each span is searched once for border pixels inside it (an
// island), whose outline is traced the same way and splits the spans round
// it. Finally every span is filled with one fill_rect. The screen is read only
// along the outlines (get_pixel) and along the spans (scan_border).
//
// Pixels on or outside the edges of the clip box (ClipRect cut to the virtual
// screen) count as border without being read; only pixels strictly inside it
// are read, and only they can be filled. The outlines therefore never leave
// the screen, and their points sort by x as unsigned words correctly.
#include <algorithm>

#include "graphics/core/batches.h"
#include "graphics/core/clip.h"
#include "graphics/core/internal.h"

namespace {

// Chain code: 0 E, 1 NE, 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE (y grows downward).
constexpr int8_t step_x[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int8_t step_y[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// last_dir before the first move of a trace; find_move when nothing counts as border
constexpr uint8_t NO_MOVE = 8;

// Module state, set up afresh by every call.
BoundaryPoint points[MAX_BOUNDARY_POINTS];
uint16_t point_count;
uint16_t resume_index;  // where find_island continues in the sorted list
uint16_t border;
// Set when the list ran out of room or a trace did not close: the outlines are
// then incomplete, no span can be trusted, and nothing is filled.
bool abandoned;

bool going_down(uint8_t d) {
    return d >= 5 && d <= 7;
}
bool going_up(uint8_t d) {
    return d >= 1 && d <= 3;
}

void append(int16_t x, int16_t y, uint8_t kind) {
    if (point_count == MAX_BOUNDARY_POINTS) {
        abandoned = true;
        return;
    }
    points[point_count++] = {x, y, kind};
}

void mark_last_run() {
    if (point_count > 0) points[point_count - 1].kind = RUN_POINT;
}

// The tracer's registers. They live in the trace's own frame rather than in
// module storage: the trace calls get_pixel through the driver table for
// every neighbour it tries, and state the callee cannot reach stays in
// registers across those calls.
struct Tracer {
    int16_t x, y;  // the current pixel
    uint8_t search_dir, last_dir, prev_dir;
};

// The integers first .. first + count - 1, tested with one unsigned compare.
struct Range {
    int32_t first;
    uint32_t count;

    static Range between(int32_t first, int32_t last) {
        return {first, static_cast<uint32_t>(std::max(0, last - first + 1))};
    }
    bool contains(int32_t v) const { return static_cast<uint32_t>(v - first) < count; }
};

// The pixels that are read: strictly inside the clip box (first..last in x
// and in y; empty ranges when there are none).
struct Inner {
    int32_t x_first, x_last, y_first, y_last;

    static Inner current() {
        const ClipRect c = clip_box();
        return {c.x0 + 1, c.x1 - 1, c.y0 + 1, c.y1 - 1};
    }
};

// "Counts as border" for the trace, with the inner pixels, the border colour
// and the driver's get_pixel taken once per trace (no slot changes them).
// Pixels that are not inner count without being read.
struct BorderTest {
    Range inner_x, inner_y;  // the inner pixels
    Range core_x, core_y;    // with every neighbour inner
    uint16_t colour;
    uint8_t (*get_pixel)(int16_t x, int16_t y);

    static BorderTest current() {
        const Inner in = Inner::current();
        return {Range::between(in.x_first, in.x_last),
                Range::between(in.y_first, in.y_last),
                Range::between(in.x_first + 1, in.x_last - 1),
                Range::between(in.y_first + 1, in.y_last - 1),
                border,
                GraphState.driver.get_pixel};
    }
    bool operator()(int16_t x, int16_t y) const {
        if (!inner_x.contains(x) || !inner_y.contains(y)) return true;
        return get_pixel(x, y) == colour;
    }
};

// The move from (x, y): the first of seven directions from search_dir - 1
// upward (search_dir - 2 is never tried) whose neighbour counts as border, or
// NO_MOVE when none does. Away from the edges of ClipRect, which is nearly
// everywhere, the neighbours are read without testing each against it: the
// loop round get_pixel then holds little enough to stay in registers.
uint8_t find_move(const BorderTest& is_border, int16_t x, int16_t y, uint8_t search_dir) {
    auto d = static_cast<uint8_t>((search_dir + 7) & 7);
    if (is_border.core_x.contains(x) && is_border.core_y.contains(y)) {
        const auto get_pixel = is_border.get_pixel;
        const uint16_t colour = is_border.colour;
        for (int tries = 0; tries < 7; ++tries, d = static_cast<uint8_t>((d + 1) & 7)) {
            const auto nx = static_cast<int16_t>(x + step_x[d]);
            const auto ny = static_cast<int16_t>(y + step_y[d]);
            if (get_pixel(nx, ny) == colour) return d;
        }
        return NO_MOVE;
    }
    for (int tries = 0; tries < 7; ++tries, d = static_cast<uint8_t>((d + 1) & 7)) {
        if (is_border(static_cast<int16_t>(x + step_x[d]), static_cast<int16_t>(y + step_y[d])))
            return d;
    }
    return NO_MOVE;
}

// Notes the pixel the tracer leaves by a move in direction d: once where the
// outline crosses a line, twice where it turns between going down and going
// up, not at all inside a horizontal run, whose ends are marked RUN_POINT so
// that a run opens no span.
void note_move(Tracer& t, uint8_t d) {
    const uint8_t l = t.last_dir;
    if (d == l) {
        if (l == 0) {
            mark_last_run();
        } else if (l != 4) {
            append(t.x, t.y, SPAN_POINT);
        }
    } else {
        if (l == 4) {
            if (t.prev_dir == 5) mark_last_run();
            append(t.x, t.y, RUN_POINT);
        } else if (l == 0) {
            mark_last_run();
            append(t.x, t.y, d == 7 ? RUN_POINT : SPAN_POINT);
        } else {
            append(t.x, t.y, SPAN_POINT);
            if ((going_down(l) && going_up(d)) || (going_up(l) && going_down(d))) {
                append(t.x, t.y, SPAN_POINT);
            }
        }
        t.prev_dir = l;
    }
    t.last_dir = d;
}

// Moves a closed trace can make: its state after a move is the pixel and the
// (even) search direction, and it stays within one pixel of the inner pixels,
// so a trace that has not come back within 4 moves per pixel of them grown by
// two on every side is circling a loop that misses its start pixel.
uint64_t max_trace_steps() {
    const Inner in = Inner::current();
    const int64_t w = std::max<int64_t>(0, int64_t{in.x_last} - in.x_first + 1);
    const int64_t h = std::max<int64_t>(0, int64_t{in.y_last} - in.y_first + 1);
    return static_cast<uint64_t>(4 * (w + 4) * (h + 4));
}

// Follows the outline through (x0, y0) with the region on the right-hand side
// of the direction of travel, until the trace steps back onto (x0, y0).
void trace_contour(int16_t x0, int16_t y0) {
    const BorderTest is_border = BorderTest::current();
    Tracer t{x0, y0, 6, NO_MOVE, 2};
    const uint64_t limit = max_trace_steps();
    for (uint64_t steps = 0;; ++steps) {
        if (abandoned) return;
        if (steps == limit) {
            abandoned = true;
            return;
        }
        const uint8_t d = find_move(is_border, t.x, t.y, t.search_dir);
        if (d == NO_MOVE) {  // a lone border pixel: noted twice, it bounds nothing
            append(t.x, t.y, SPAN_POINT);
            append(t.x, t.y, SPAN_POINT);
            return;
        }
        note_move(t, d);
        t.x = static_cast<int16_t>(t.x + step_x[d]);
        t.y = static_cast<int16_t>(t.y + step_y[d]);
        t.search_dir = static_cast<uint8_t>(d & ~1u);
        if (t.x == x0 && t.y == y0) break;
    }
    if (going_up(t.last_dir)) append(x0, y0, SPAN_POINT);
}

// The sort key (y signed, x as an unsigned word, kind) as one number. Equal
// keys are identical points, so the order of the sorted list does not depend
// on the sorting method.
uint64_t sort_key(const BoundaryPoint& p) {
    return (static_cast<uint64_t>(static_cast<uint16_t>(p.y) ^ 0x8000u) << 24) |
           (static_cast<uint64_t>(static_cast<uint16_t>(p.x)) << 8) | p.kind;
}

// The key without y: x as an unsigned word, then kind.
uint32_t row_key(const BoundaryPoint& p) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(p.x)) << 8) | p.kind;
}

// Sorts points[from, to) by sort_key. A trace is connected, so it notes at
// least one point on every line it spans and only a few on most: the points
// are distributed by line (a counting sort) and then ordered within each
// line. A list spread over more lines than the table holds (which a single
// trace cannot be) goes through a comparison sort. Either way the result is
// the one order of the keys.
void sort_points(uint16_t from, uint16_t to) {
    const uint32_t n = to - from;
    if (n < 2) return;
    BoundaryPoint* const list = points + from;
    int32_t y_min = list[0].y, y_max = list[0].y;
    for (uint32_t i = 1; i < n; ++i) {
        y_min = std::min<int32_t>(y_min, list[i].y);
        y_max = std::max<int32_t>(y_max, list[i].y);
    }
    constexpr uint32_t MAX_LINES = 4 * MAX_BOUNDARY_POINTS;
    const auto lines = static_cast<uint32_t>(y_max - y_min + 1);
    if (lines > MAX_LINES) {
        std::sort(list, list + n, [](const BoundaryPoint& a, const BoundaryPoint& b) {
            return sort_key(a) < sort_key(b);
        });
        return;
    }
    static uint16_t line_start[MAX_LINES + 1];
    static BoundaryPoint sorted[MAX_BOUNDARY_POINTS];
    std::fill(line_start, line_start + lines + 1, uint16_t{0});
    for (uint32_t i = 0; i < n; ++i)
        ++line_start[list[i].y - y_min + 1];
    for (uint32_t l = 1; l <= lines; ++l)
        line_start[l] = static_cast<uint16_t>(line_start[l] + line_start[l - 1]);
    // line_start[l] is now the first slot of line l; filling moves it to the
    // first slot of line l + 1.
    for (uint32_t i = 0; i < n; ++i)
        sorted[line_start[list[i].y - y_min]++] = list[i];
    uint32_t begin = 0;
    for (uint32_t l = 0; l < lines; ++l) {
        const uint32_t end = line_start[l];
        if (end - begin > 16) {
            std::sort(sorted + begin, sorted + end,
                      [](const BoundaryPoint& a, const BoundaryPoint& b) {
                          return row_key(a) < row_key(b);
                      });
        } else {
            for (uint32_t i = begin + 1; i < end; ++i) {
                const BoundaryPoint p = sorted[i];
                const uint32_t key = row_key(p);
                uint32_t j = i;
                for (; j > begin && row_key(sorted[j - 1]) > key; --j)
                    sorted[j] = sorted[j - 1];
                sorted[j] = p;
            }
        }
        begin = end;
    }
    std::copy(sorted, sorted + n, list);
}

// The pairing rule shared by the island search and the filling: from index
// i, the next pair (i, i + 1) that has pixels between its points, or
// point_count when there is none. A RUN_POINT and a point without a partner
// on its line are passed over alone, an adjacent pair as a pair.
uint16_t next_span(uint16_t i) {
    while (i < point_count) {
        const BoundaryPoint& a = points[i];
        if (a.kind == RUN_POINT || i + 1 == point_count || points[i + 1].y != a.y) {
            ++i;
            continue;
        }
        if (points[i + 1].x <= a.x + 1) {
            i = static_cast<uint16_t>(i + 2);
            continue;
        }
        return i;
    }
    return point_count;
}

// Looks for a border pixel strictly between the points of a span, from
// resume_index on. Found: (x, y) is where the island's trace starts and
// resume_index is the span's first point. Not found: resume_index is
// point_count.
bool find_island(int16_t& x, int16_t& y) {
    const ClipRect c = clip_box();
    for (uint16_t i = next_span(resume_index); i < point_count;
         i = next_span(static_cast<uint16_t>(i + 2))) {
        const BoundaryPoint& a = points[i];
        const BoundaryPoint& b = points[i + 1];
        // A span on a line outside the clip box holds no pixel that can be read.
        if (a.y < c.y0 || a.y > c.y1) continue;
        const auto from = static_cast<int16_t>(std::max<int>(a.x + 1, c.x0));
        const int16_t s = GraphState.driver.scan_border(from, a.y, border);
        if (s < b.x) {
            x = s;
            y = a.y;
            resume_index = i;
            return true;
        }
    }
    resume_index = point_count;
    return false;
}

// Fills every span strictly between its two points, top line first. The
// first line that gets a span uses the pattern_row current at the call, each
// further line that gets one the next row.
void fill_boundary_spans() {
    SpanBatch spans;
    bool filled = false;
    int16_t filled_line = 0;
    for (uint16_t i = next_span(0); i < point_count; i = next_span(static_cast<uint16_t>(i + 2))) {
        const BoundaryPoint& a = points[i];
        const BoundaryPoint& b = points[i + 1];
        if (filled && a.y != filled_line) {
            GraphState.pattern_row = static_cast<uint8_t>((GraphState.pattern_row + 1) & 7);
        }
        spans.add(static_cast<int16_t>(a.x + 1), static_cast<int16_t>(b.x - 1), a.y);
        filled = true;
        filled_line = a.y;
    }
}

}  // namespace

// Fills the region round (x, y) bounded by pixels of border_colour (and by
// the edges of the clip box). A seed outside the box has no region and fills
// nothing; so does a fill whose outlines need more than
// MAX_BOUNDARY_POINTS points, or whose trace never closes: nothing is drawn
// and pattern_row is left as it was.
void seed_fill(int16_t x, int16_t y, uint16_t border_colour) {
    border = border_colour;
    point_count = 0;
    resume_index = 0;
    abandoned = false;
    const ClipRect c = clip_box();
    if (x < c.x0 || x > c.x1 || y < c.y0 || y > c.y1) return;

    // The scan stops at clip_x1, which may lie past the screen: the trace
    // starts on the box's edge at the latest.
    int16_t start_x = std::min(GraphState.driver.scan_border(x, y, border), c.x1);
    int16_t start_y = y;
    do {
        trace_contour(start_x, start_y);
        if (abandoned) return;
        sort_points(resume_index, point_count);
    } while (find_island(start_x, start_y));
    fill_boundary_spans();
}
