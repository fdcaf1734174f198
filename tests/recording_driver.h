// A fake DriverTable for unit tests of the outline shapes and the fills.
//
// It records every drawing-slot call (with the pattern_row current at the
// call) and paints into a host pixel array with the slot contracts of the
// real drivers (ClipRect, write_op, FillPattern aligned to screen x mod 8), so
// a test can check both the exact calls a routine makes and the picture they
// give, without an emulated adapter. While it lives it owns GraphState: the
// constructor saves the record and installs the fake slots, the destructor
// puts the saved record back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/core/internal.h"

namespace fake {

struct SlotCall {
    enum class Kind : uint8_t { put_pixel, draw_line, fill_rect };
    Kind kind;
    int16_t a, b, c, d;   // x, y (put_pixel); x1, y1, x2, y2 (draw_line); x0, y0, x1, y1
    uint8_t pattern_row;  // GraphState.pattern_row when the call was made
    bool operator==(const SlotCall&) const = default;
};

// One scan_border call and its answer.
struct ScanCall {
    int16_t x, y;
    uint16_t colour;
    int16_t result;
    bool operator==(const ScanCall&) const = default;
};

inline SlotCall pixel_call(int16_t x, int16_t y) {
    return {SlotCall::Kind::put_pixel, x, y, 0, 0, 0};
}
inline SlotCall line_call(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return {SlotCall::Kind::draw_line, x1, y1, x2, y2, 0};
}

inline std::string describe(const SlotCall& c) {
    static const char* const names[] = {"put_pixel", "draw_line", "fill_rect"};
    return std::string(names[static_cast<int>(c.kind)]) + "(" + std::to_string(c.a) + ", " +
           std::to_string(c.b) + ", " + std::to_string(c.c) + ", " + std::to_string(c.d) +
           ") row " + std::to_string(c.pattern_row);
}

class RecordingDriver {
  public:
    // A width x height screen of colour 0, ClipRect covering it, write_op
    // replace, colour 15, fill_colour 9, solid FillPattern, pattern_row 0.
    RecordingDriver(int width, int height) : width_(width), height_(height) {
        saved_ = GraphState;
        pixels_.assign(static_cast<size_t>(width) * height, 0);
        active() = this;
        GraphState.driver = {};
        GraphState.driver.put_pixel = &put_pixel_slot;
        GraphState.driver.draw_line = &draw_line_slot;
        GraphState.driver.get_pixel = &get_pixel_slot;
        GraphState.driver.fill_rect = &fill_rect_slot;
        GraphState.driver.scan_border = &scan_border_slot;
        GraphState.max_x = GraphState.virtual_max_x = static_cast<int16_t>(width - 1);
        GraphState.max_y = GraphState.virtual_max_y = static_cast<int16_t>(height - 1);
        GraphState.clip_x0 = 0;
        GraphState.clip_y0 = 0;
        GraphState.clip_x1 = static_cast<int16_t>(width - 1);
        GraphState.clip_y1 = static_cast<int16_t>(height - 1);
        GraphState.clip_enabled = 1;
        GraphState.write_op = WRITE_REPLACE;
        GraphState.colour = 15;
        GraphState.fill_colour = 9;
        GraphState.pattern_row = 0;
        for (uint8_t& row : GraphState.fill_pattern)
            row = 0xFF;
        GraphState.line_style = 0xFF;
        GraphState.ellipse_style = 0xFF;
    }
    ~RecordingDriver() {
        GraphState = saved_;
        active() = nullptr;
    }
    RecordingDriver(const RecordingDriver&) = delete;
    RecordingDriver& operator=(const RecordingDriver&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool on_screen(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    uint8_t pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void set_pixel(int x, int y, uint8_t c) { pixels_[static_cast<size_t>(y) * width_ + x] = c; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    std::vector<SlotCall> calls;        // put_pixel, draw_line and fill_rect, in order
    int get_pixel_reads = 0;            // get_pixel calls
    int reads_not_strictly_inside = 0;  // get_pixel calls on or outside ClipRect's edges
    std::vector<ScanCall> scans;        // scan_border calls, in order

    std::vector<SlotCall> calls_of(SlotCall::Kind kind) const {
        std::vector<SlotCall> out;
        for (const SlotCall& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    void forget_calls() {
        calls.clear();
        scans.clear();
        get_pixel_reads = 0;
        reads_not_strictly_inside = 0;
    }

  private:
    static RecordingDriver*& active() {
        static RecordingDriver* driver = nullptr;
        return driver;
    }

    static bool clipped(int x, int y) {
        if (GraphState.clip_enabled == 0) return false;
        return x < GraphState.clip_x0 || x > GraphState.clip_x1 || y < GraphState.clip_y0 ||
               y > GraphState.clip_y1;
    }
    void combine(int x, int y, uint8_t c) {
        if (clipped(x, y) || !on_screen(x, y)) return;
        uint8_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
        switch (GraphState.write_op) {
            case WRITE_AND:
                p &= c;
                break;
            case WRITE_OR:
                p |= c;
                break;
            case WRITE_XOR:
                p ^= c;
                break;
            default:
                p = c;
                break;
        }
    }

    static void put_pixel_slot(int16_t x, int16_t y) {
        RecordingDriver& d = *active();
        d.calls.push_back({SlotCall::Kind::put_pixel, x, y, 0, 0, GraphState.pattern_row});
        d.combine(x, y, GraphState.colour);
    }
    // A plain Bresenham line with both ends (line_style solid); tests of lines
    // themselves belong to the drivers.
    static void draw_line_slot(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        RecordingDriver& d = *active();
        d.calls.push_back({SlotCall::Kind::draw_line, x1, y1, x2, y2, GraphState.pattern_row});
        int x = x1, y = y1;
        const int dx = x2 > x1 ? x2 - x1 : x1 - x2, sx = x1 < x2 ? 1 : -1;
        const int dy = y2 > y1 ? y1 - y2 : y2 - y1, sy = y1 < y2 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            d.combine(x, y, GraphState.colour);
            if (x == x2 && y == y2) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    static uint8_t get_pixel_slot(int16_t x, int16_t y) {
        RecordingDriver& d = *active();
        ++d.get_pixel_reads;
        if (!(x > GraphState.clip_x0 && x < GraphState.clip_x1 && y > GraphState.clip_y0 &&
              y < GraphState.clip_y1)) {
            ++d.reads_not_strictly_inside;
        }
        return d.on_screen(x, y) ? d.pixel(x, y) : 0;
    }
    static void fill_rect_slot(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
        RecordingDriver& d = *active();
        d.calls.push_back({SlotCall::Kind::fill_rect, x0, y0, x1, y1, GraphState.pattern_row});
        const int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t row = GraphState.fill_pattern[(GraphState.pattern_row + (y - y0)) & 7];
            for (int x = left; x <= right; ++x) {
                if (row & (0x80 >> (x & 7))) d.combine(x, y, GraphState.fill_colour);
            }
        }
    }
    static int16_t scan_border_slot(int16_t x, int16_t y, uint16_t colour) {
        RecordingDriver& d = *active();
        int result = d.width_;
        for (int xi = x; xi < d.width_; ++xi) {
            if (d.on_screen(xi, y) && d.pixel(xi, y) == colour) {
                result = xi;
                break;
            }
        }
        if (result > GraphState.clip_x1) result = GraphState.clip_x1;
        d.scans.push_back({x, y, colour, static_cast<int16_t>(result)});
        return static_cast<int16_t>(result);
    }

    int width_, height_;
    std::vector<uint8_t> pixels_;
    GraphStateRecord saved_;
};

}  // namespace fake
