// Polygon fill: an edge table sorted by starting scan line and a sweep from
// the polygon's bottom line (largest y) up to its top, filling between pairs
// of crossings (even-odd rule) with one fill_rect per span.
#include <cstdlib>
#include <utility>

#include "graphics/core/batches.h"
#include "graphics/core/internal.h"

namespace {

// Module state, rebuilt by every call (both entry points share it).
PolygonEdge edge_table[MAX_POLYGON_EDGES];  // sorted by y_start, descending
int edge_count;
int16_t prev_x, prev_y;  // the vertex before the current one (screen pixels)
int16_t cur_x, cur_y;    // the vertex being added
int16_t ymin;            // smallest y of all vertices

// A real x crossing to a pixel: truncated toward zero, low 16 bits kept.
int16_t to_pixel(float x) {
    if (!(x > -9.0e18f && x < 9.0e18f)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(x)));
}

// Adds the edge from the previous vertex P to the current vertex V, given the
// y of the next vertex after V that leaves V's line. Where the outline passes
// through V monotonically the edge stops one line short of V, so V's line is
// counted once (by the edge that leaves V), not twice. The caller has checked
// that the table has room and that P and V lie on different lines.
void add_edge(int16_t next_y) {
    // Consecutive vertices lie within 32,767 of each other: the differences
    // are 16-bit words.
    const auto dx = static_cast<int16_t>(cur_x - prev_x);
    const auto dy = static_cast<int16_t>(cur_y - prev_y);
    const float slope = static_cast<float>(static_cast<double>(dx) / dy);
    float x_end = cur_x;
    int16_t y_end = cur_y;
    if (prev_y < cur_y && cur_y < next_y) {
        y_end = static_cast<int16_t>(cur_y - 1);
        x_end = static_cast<float>(static_cast<double>(x_end) - slope);
    } else if (next_y < cur_y && cur_y < prev_y) {
        y_end = static_cast<int16_t>(cur_y + 1);
        x_end = static_cast<float>(static_cast<double>(x_end) + slope);
    }

    PolygonEdge edge;
    edge.y_start = y_end > prev_y ? y_end : prev_y;
    const int span = y_end - prev_y;
    edge.lines_left = static_cast<int16_t>((span < 0 ? -span : span) + 1);
    edge.x = y_end < prev_y ? static_cast<float>(prev_x) : x_end;
    edge.dx_per_line = slope;

    // Insertion step: an earlier edge with the same y_start stays in front.
    int k = edge_count;
    edge_table[k] = edge;
    while (k > 0 && edge_table[k - 1].y_start < edge_table[k].y_start) {
        std::swap(edge_table[k - 1], edge_table[k]);
        --k;
    }
    ++edge_count;
}

// An active edge from its crossing on one line to the next line up.
// True when it has then run out.
[[gnu::always_inline]] inline bool step_up(PolygonEdge& e) {
    e.lines_left = static_cast<int16_t>(e.lines_left - 1);
    e.x -= e.dx_per_line;
    return e.lines_left == 0;
}

// The sweep's counters are locals, so that they live in registers across the
// fill_rect calls instead of being stored and reloaded around each.
//
// With clipping off nothing cuts the spans, and a polygon far larger than the
// screen would write the same video memory over and over for minutes: once
// it has filled as many pixels as video memory has bytes, it fills no more.
//
// The spans go to the driver in batches (SpanBatch) while the fill_rect slot
// holds the driver's own routine.
void sweep() {
    SpanBatch spans;
    const bool clipped = GraphState.clip_enabled != 0;
    int64_t budget = VIDEO_MEMORY_BYTES;  // pixels left to fill with clipping off

    int first_edge = 0;    // first edge of the active range
    int last_edge = 0;     // last edge whose y_start the sweep has reached
    bool ran_out = false;  // an edge of the range ran out on the line before
    // Wider than the 16-bit lines so that a polygon reaching y = -32768 ends.
    for (int y = edge_table[0].y_start; y >= ymin; --y) {
        while (last_edge < edge_count - 1 && edge_table[last_edge + 1].y_start >= y)
            ++last_edge;
        if (ran_out) {
            // The edges that ran out leave the range, the rest keep their
            // order: every edge of the range is then active on this line.
            int kept = last_edge + 1;
            for (int k = last_edge; k >= first_edge; --k) {
                if (edge_table[k].lines_left != 0) edge_table[--kept] = edge_table[k];
            }
            first_edge = kept;
            ran_out = false;
        }

        // Insertion pass by x; the order of the line before is nearly right.
        for (int k = first_edge + 1; k <= last_edge; ++k) {
            for (int j = k; j > first_edge && edge_table[j - 1].x > edge_table[j].x; --j) {
                std::swap(edge_table[j - 1], edge_table[j]);
            }
        }

        // Even-odd spans between consecutive crossings. Each edge then steps
        // to the next line up, once its crossing is read: those of the spans
        // here, the rest (past the last pair) after.
        int k = first_edge;
        for (; k < last_edge; k += 2) {
            PolygonEdge& a = edge_table[k];
            PolygonEdge& b = edge_table[k + 1];
            const int16_t xa = to_pixel(a.x);
            const int16_t xb = to_pixel(b.x);
            ran_out |= step_up(a);
            ran_out |= step_up(b);
            if (!clipped) {
                budget -= std::abs(int32_t{xb} - xa) + 1;
                if (budget < 0) continue;
            }
            spans.add(xa, xb, static_cast<int16_t>(y));
        }
        GraphState.pattern_row = static_cast<uint8_t>((GraphState.pattern_row + 1) & 7);
        if (k == last_edge) ran_out |= step_up(edge_table[k]);
    }
}

// Builds the edge table from the closed outline and sweeps it. vertex(i, x, y)
// delivers vertex i in screen pixels (the world entry point maps it on every
// read). A polygon with more than MAX_POLYGON_EDGES non-horizontal edges is
// refused before anything is drawn; one without edges (count 0, or all
// vertices on one line) has no area and draws nothing. pattern_row advances
// only when the sweep runs.
template <class Vertex>
void fill(uint16_t count, Vertex vertex) {
    if (count == 0) return;
    vertex(count - 1, prev_x, prev_y);
    ymin = prev_y;
    edge_count = 0;
    for (uint16_t i = 0; i < count; ++i) {
        vertex(i, cur_x, cur_y);
        if (cur_y != prev_y) {
            if (edge_count == MAX_POLYGON_EDGES) return;
            // The next line the outline moves to after leaving cur_y, taken
            // round the closed outline: a horizontal run that ends at the last
            // vertex continues at vertex 0.
            int16_t next_y = cur_y;
            for (uint16_t step = 1; step < count; ++step) {
                int16_t x, y;
                vertex(static_cast<uint16_t>((i + step) % count), x, y);
                if (y != cur_y) {
                    next_y = y;
                    break;
                }
            }
            add_edge(next_y);
            prev_y = cur_y;
        }
        if (cur_y < ymin) ymin = cur_y;
        prev_x = cur_x;
    }
    if (edge_count == 0) return;
    sweep();
}

}  // namespace

void fill_polygon(uint16_t count, const int16_t* xs, const int16_t* ys) {
    fill(count, [xs, ys](uint16_t i, int16_t& x, int16_t& y) {
        x = xs[i];
        y = ys[i];
    });
}

void fill_polygon_world(uint16_t count, const float* xs, const float* ys) {
    fill(count, [xs, ys](uint16_t i, int16_t& x, int16_t& y) {
        x = world_to_screen_x(xs[i]);
        y = world_to_screen_y(ys[i]);
    });
}
