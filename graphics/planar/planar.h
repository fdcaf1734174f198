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

#include "graphics/core/batches.h"
#include "graphics/core/clip.h"
#include "graphics/core/internal.h"
#include "platform/vga_ports.h"

namespace planar {

namespace port = pc::vga_port;
namespace gc = pc::vga_gc;
using pc::ALL_PLANES;

// Video memory of one plane: a byte address holds 8 pixels of each plane.
constexpr uint32_t PLANE_BYTES = VIDEO_MEMORY_BYTES / 4;

[[gnu::always_inline]] inline void gc_write(uint8_t index, uint8_t value) {
    dos::outpw(port::GC_INDEX, static_cast<uint16_t>((value << 8) | index));
}
[[gnu::always_inline]] inline void seq_write(uint8_t index, uint8_t value) {
    dos::outpw(port::SEQ_INDEX, static_cast<uint16_t>((value << 8) | index));
}
// Leaves index 08h selected, so each new mask costs one data write.
[[gnu::always_inline]] inline void select_bit_mask() {
    dos::outp(port::GC_INDEX, gc::BIT_MASK);
}
[[gnu::always_inline]] inline void set_bit_mask(uint8_t mask) {
    dos::outp(port::GC_DATA, mask);
}

// A byte of video memory, segment:offset.
struct VideoPtr {
    uint16_t segment;
    uint16_t offset;
};

// The drawing routines make their port writes and memory accesses through a
// run of the machine (dos::planar_run): `run` below is one, and each of its
// calls is the dos call it is named after. A routine whose work is a few
// accesses (a pixel, a character) gains nothing from a run's set-up and takes
// the dos calls themselves, through DirectCalls.
struct DirectCalls {
    [[gnu::always_inline]] void gc_write(uint8_t index, uint8_t value) {
        planar::gc_write(index, value);
    }
    [[gnu::always_inline]] void gc_index(uint8_t index) { dos::outp(port::GC_INDEX, index); }
    [[gnu::always_inline]] void gc_data(uint8_t value) { dos::outp(port::GC_DATA, value); }
    [[gnu::always_inline]] void gc_data_changed(uint8_t value, int last) {
        if (value != last) gc_data(value);
    }
    [[gnu::always_inline]] uint8_t exchange(uint16_t seg, uint16_t off) {
        return dos::xchgb(seg, off, 0);
    }
    [[gnu::always_inline]] void self_move(uint16_t seg, uint16_t off, uint32_t count) {
        dos::rep_movsb(seg, off, seg, off, count);
    }
};

// A drawing write of one byte (see the adapter state above).
template <class Run>
[[gnu::always_inline]] inline void latch_write(Run& run, VideoPtr p) {
    run.exchange(p.segment, p.offset);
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
    template <class Run>
    [[gnu::always_inline]] void write(Run& run, VideoPtr p, uint8_t mask) {
        if (mask == 0) return;
        run.gc_data_changed(mask, current_);
        current_ = mask;
        latch_write(run, p);
    }

  private:
    int current_ = -1;
};

// The two ways the planar modes lay rows out in the video windows, each a
// variant of the driver: the routines that address pixels are templates over
// it, and each of the driver's two tables holds one instance of them.
//
// pixel_address gives the byte of (x, y), mask = 80h >> (x mod 8) and
// bit = x mod 8; the row offset keeps the low 16 bits of its product.
namespace detail {
[[gnu::always_inline]] inline PixelAddress address_in_row(uint16_t segment, uint16_t row_offset,
                                                          int16_t x) {
    const auto ux = static_cast<uint16_t>(x);
    const auto bit = static_cast<uint8_t>(ux & 7);
    return {segment, static_cast<uint16_t>(row_offset + (ux >> 3)),
            static_cast<uint8_t>(0x80 >> bit), bit, 0};
}
}  // namespace detail

// Each takes what it reads of GraphState once (current) and addresses pixels
// from that: a batch keeps it across its run.
//
// ModeTypes 0, 1 and 5: rows of bytes_per_line bytes, all in the first window.
struct RowAddressing {
    uint16_t segment;
    uint16_t bytes_per_line;

    [[gnu::always_inline]] static RowAddressing current() {
        return {GraphState.video_seg, GraphState.bytes_per_line};
    }
    [[gnu::always_inline]] PixelAddress address(int16_t x, int16_t y) const {
        const auto row = static_cast<uint16_t>(int32_t{y} * bytes_per_line);
        return detail::address_in_row(segment, row, x);
    }
    [[gnu::always_inline]] static PixelAddress pixel_address(int16_t x, int16_t y) {
        return current().address(x, y);
    }
};

// ModeType 6: rows of 128 bytes, rows 512 and below in the second window.
struct WideAddressing {
    uint16_t segment;
    uint16_t segment2;

    [[gnu::always_inline]] static WideAddressing current() {
        return {GraphState.video_seg, GraphState.video_seg2};
    }
    [[gnu::always_inline]] PixelAddress address(int16_t x, int16_t y) const {
        return detail::address_in_row(y >= 512 ? segment2 : segment, static_cast<uint16_t>(y * 128),
                                      x);
    }
    [[gnu::always_inline]] static PixelAddress pixel_address(int16_t x, int16_t y) {
        return current().address(x, y);
    }
};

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
template <class Addressing>
[[gnu::always_inline]] inline Span span_setup(const Addressing& addressing, int16_t x0, int16_t y,
                                              int16_t x1) {
    const PixelAddress a = addressing.address(x0, y);
    const uint16_t first = static_cast<uint16_t>(x0) >> 3;
    const uint16_t last = static_cast<uint16_t>(x1) >> 3;
    return {video_ptr(a), static_cast<uint8_t>(0xFF >> (x0 & 7)),
            static_cast<uint8_t>(0xFF << (7 - (x1 & 7))), static_cast<uint16_t>(last - first)};
}
template <class Addressing>
[[gnu::always_inline]] inline Span span_setup(int16_t x0, int16_t y, int16_t x1) {
    return span_setup(Addressing::current(), x0, y, x1);
}
// The writes of one row, each edge mask ANDed with the pattern byte, as a
// dos::try_planar_row from the span's first byte.
//
// The middle bytes share one mask, so they are set once and moved onto
// themselves with one string move: each byte is read (loading the latches)
// and written back through the bit mask. An edge whose mask equals the
// middle's joins the move: the same bytes read and written in the same
// order under the same mask, one bit mask write fewer. A span in one byte
// is its left edge alone, under both masks.
[[gnu::always_inline]] inline pc::PlanarRow span_row(const Span& span, uint8_t pattern) {
    pc::PlanarRow row;
    if (span.n == 0) {
        row.left = true;
        row.left_mask = span.left_mask & span.right_mask & pattern;
        return row;
    }
    const uint8_t left = span.left_mask & pattern;
    const uint8_t right = span.right_mask & pattern;
    row.left = left != pattern;
    row.left_mask = left;
    row.right = right != pattern;
    row.right_mask = right;
    // The span's n + 1 bytes less the edges taken apart.
    row.middle = span.n + 1u - (row.left ? 1u : 0u) - (row.right ? 1u : 0u);
    row.middle_mask = pattern;
    return row;
}

// Writes one row (span_row). Expects the bit mask index (08h) selected and
// set/reset holding the colour; leaves the bit mask with an undefined value.
// In line: a horizontal line is this and little else.
template <class Run>
[[gnu::always_inline]] inline void span_write(Run& run, const Span& span, uint8_t pattern) {
    const pc::PlanarRow row = span_row(span, pattern);
    VideoPtr at = span.at;
    if (row.left) {
        run.gc_data(row.left_mask);
        latch_write(run, at);
        at.offset = static_cast<uint16_t>(at.offset + 1);
    }
    if (row.middle != 0) {
        run.gc_data(row.middle_mask);
        run.self_move(at.segment, at.offset, row.middle);
        at.offset = static_cast<uint16_t>(at.offset + row.middle);
    }
    if (row.right) {
        run.gc_data(row.right_mask);
        latch_write(run, at);
    }
}

// The public routines of the DriverTable. Those that address pixels come in
// the two addressing variants (the tables in driver.cpp hold each set).
template <class Addressing>
void put_pixel(int16_t x, int16_t y);
template <class Addressing>
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void begin_draw();
void end_draw();
// One routine for both block copies: top row first and left to right
// (copy_block), or bottom row first and right to left (copy_block_reverse).
enum class Direction { forward, backward };
template <class Addressing, Direction D>
void copy_block(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x, int16_t dest_y);
template <class Addressing>
uint8_t get_pixel(int16_t x, int16_t y);
template <class Addressing>
void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// Batches (graphics/core/batches.h) of put_pixel and fill_rect.
template <class Addressing>
void put_pixels(const PixelPoint* points, uint16_t count);
template <class Addressing>
void fill_spans(const SpanRow* spans, uint16_t count);
template <class Addressing>
int16_t scan_border(int16_t x, int16_t y, uint16_t border_colour);
void draw_char(int16_t code, int16_t x, int16_t y);
// draw_char for each byte of text (DriverBatches::draw_chars).
template <class Addressing>
void draw_chars(const char* text, size_t count, int16_t x, int16_t y, uint16_t dx, uint16_t dy);
template <class Addressing>
void get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* buffer);
template <class Addressing>
void put_image(int16_t x, int16_t y, const uint8_t* buffer);

}  // namespace planar
