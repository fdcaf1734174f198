// Internals of the 16-colour planar driver (ModeTypes 0, 1, 5, 6): register
// access, video addresses with the 64 KB window switch, and the span helpers
// that fills, horizontal lines and the driver's other routines share.
//
// Adapter state on entry to every drawing routine, as begin_draw leaves it:
// graphics controller 01h (enable set/reset) = 0Fh, 03h = write_op, 05h =
// 00h (write mode 0, read mode 0), sequencer 02h (map mask) = 0Fh. Every
// plane then takes its bit from set/reset, so a drawing write is a read of
// the byte (loading the latches with the old pixels) and a write back; the
// bit mask picks the pixels that receive set/reset combined by write_op.
#pragma once
#include <cstdint>

#include "graphics/core/clip.h"
#include "graphics/core/internal.h"

namespace planar {

constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;

// Graphics controller registers.
enum Gc : uint8_t {
    GC_SET_RESET = 0x00,
    GC_ENABLE_SET_RESET = 0x01,
    GC_COLOUR_COMPARE = 0x02,
    GC_FUNCTION = 0x03,
    GC_READ_MAP = 0x04,
    GC_MODE = 0x05,
    GC_DONT_CARE = 0x07,
    GC_BIT_MASK = 0x08,
};
constexpr uint8_t SEQ_MAP_MASK = 0x02;

constexpr uint8_t MODE_WRITE_0 = 0x00;
constexpr uint8_t MODE_WRITE_1 = 0x01;  // each write stores the four latches
constexpr uint8_t MODE_READ_1 = 0x08;   // reads compare against colour compare
constexpr uint8_t ALL_PLANES = 0x0F;
// Video memory of one plane: a byte address holds 8 pixels of each plane.
constexpr uint32_t PLANE_BYTES = VIDEO_MEMORY_BYTES / 4;

[[gnu::always_inline]] inline void gc_write(uint8_t index, uint8_t value) {
    dos::outpw(GC_INDEX, static_cast<uint16_t>((value << 8) | index));
}
[[gnu::always_inline]] inline void seq_write(uint8_t index, uint8_t value) {
    dos::outpw(SEQ_INDEX, static_cast<uint16_t>((value << 8) | index));
}
// Leaves index 08h selected, so each new mask costs one data write.
[[gnu::always_inline]] inline void select_bit_mask() {
    dos::outp(GC_INDEX, GC_BIT_MASK);
}
[[gnu::always_inline]] inline void set_bit_mask(uint8_t mask) {
    dos::outp(GC_DATA, mask);
}

// A byte of video memory, segment:offset.
struct VideoPtr {
    uint16_t segment;
    uint16_t offset;
};

// A drawing write of one byte (see the adapter state above).
[[gnu::always_inline]] inline void latch_write(VideoPtr p) {
    dos::xchgb(p.segment, p.offset, 0);
}

// One row down: past FFFFh the address continues in the second window.
[[gnu::always_inline]] inline void step_down(VideoPtr& p, uint16_t bytes) {
    const uint16_t next = static_cast<uint16_t>(p.offset + bytes);
    if (next < p.offset) p.segment = GraphState.video_seg2;
    p.offset = next;
}
// One row up: below 0 the address continues in the first window.
[[gnu::always_inline]] inline void step_up(VideoPtr& p, uint16_t bytes) {
    if (p.offset < bytes) p.segment = GraphState.video_seg;
    p.offset = static_cast<uint16_t>(p.offset - bytes);
}

// Drawing writes under a changing bit mask: a repeated mask costs no port
// write, and an empty one no memory access. Index 08h must be selected.
class BitMask {
  public:
    [[gnu::always_inline]] void write(VideoPtr p, uint8_t mask) {
        if (mask == 0) return;
        if (mask != current_) {
            set_bit_mask(mask);
            current_ = mask;
        }
        latch_write(p);
    }

  private:
    int current_ = -1;
};

// GraphState.driver.pixel_address, with the ModeType 0, 1 and 5 variant
// (every row in the first window) computed in line.
[[gnu::always_inline]] inline PixelAddress pixel_address(int16_t x, int16_t y) {
    if (GraphState.driver.pixel_address != planar_pixel_address) [[unlikely]]
        return GraphState.driver.pixel_address(x, y);
    const auto ux = static_cast<uint16_t>(x);
    const auto bit = static_cast<uint8_t>(ux & 7);
    const auto row = static_cast<uint16_t>(int32_t{y} * GraphState.bytes_per_line);
    return {GraphState.video_seg, static_cast<uint16_t>(row + (ux >> 3)),
            static_cast<uint8_t>(0x80 >> bit), bit, 0};
}

[[gnu::always_inline]] inline VideoPtr video_ptr(const PixelAddress& a) {
    return {a.segment, a.offset};
}

// One row of a span: the first byte takes left_mask, the n - 1 bytes between
// take FFh, the last byte right_mask; a span in one byte (n = 0) takes both.
struct Span {
    VideoPtr at;  // byte of the first pixel
    uint8_t left_mask;
    uint8_t right_mask;
    uint16_t n;  // bytes after the first
};

// The span from (x0, y) to (x1, y), x0 <= x1, both in pixels.
[[gnu::always_inline]] inline Span span_setup(int16_t x0, int16_t y, int16_t x1) {
    const PixelAddress a = pixel_address(x0, y);
    const uint16_t first = static_cast<uint16_t>(x0) >> 3;
    const uint16_t last = static_cast<uint16_t>(x1) >> 3;
    return {video_ptr(a), static_cast<uint8_t>(0xFF >> (x0 & 7)),
            static_cast<uint8_t>(0xFF << (7 - (x1 & 7))), static_cast<uint16_t>(last - first)};
}
// Writes one row, each edge mask ANDed with the pattern byte. Expects the
// bit mask index (08h) selected and set/reset holding the colour; leaves the
// bit mask with an undefined value.
//
// The middle bytes share one mask, so they are set once and moved onto
// themselves with one string move: each byte is read (loading the latches)
// and written back through the bit mask. An edge whose mask equals the
// middle's joins the move: the same bytes read and written in the same
// order under the same mask, one bit mask write fewer. In line: a
// horizontal line is this and little else.
[[gnu::always_inline]] inline void span_write(const Span& span, uint8_t pattern) {
    const VideoPtr first = span.at;
    if (span.n == 0) {
        set_bit_mask(span.left_mask & span.right_mask & pattern);
        latch_write(first);
        return;
    }
    const uint8_t left = span.left_mask & pattern;
    const uint8_t right = span.right_mask & pattern;
    uint16_t start = first.offset;  // first byte of the move
    uint32_t count = span.n - 1u;   // bytes in the move
    if (left != pattern) {
        set_bit_mask(left);
        latch_write(first);
        start = static_cast<uint16_t>(start + 1);
    } else {
        ++count;
    }
    const bool right_joins = right == pattern;
    if (right_joins) ++count;
    if (count != 0) {
        set_bit_mask(pattern);
        dos::rep_movsb(first.segment, start, first.segment, start, count);
    }
    if (!right_joins) {
        set_bit_mask(right);
        latch_write({first.segment, static_cast<uint16_t>(first.offset + span.n)});
    }
}

// The public routines of the DriverTable.
void put_pixel(int16_t x, int16_t y);
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void begin_draw();
void end_draw();
void copy_block(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x, int16_t dest_y);
void copy_block_reverse(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x,
                        int16_t dest_y);
uint8_t get_pixel(int16_t x, int16_t y);
void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
int16_t scan_border(int16_t x, int16_t y, uint16_t border_colour);
void draw_char(int16_t code, int16_t x, int16_t y);
void get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* buffer);
void put_image(int16_t x, int16_t y, const uint8_t* buffer);

}  // namespace planar
