// The packed 256-colour driver's internals: the bank register, the cursor
// that walks video memory offset and bank together, and the span kernel that
// fills, lines and the block routines share.
//
// Video memory is one linear array of bytes, pixel (x, y) at
// y x bytes_per_line + x, seen through the 64 KB window at video_seg; the
// bank register (sequencer 0Eh in the new register set begin_draw enables)
// chooses which 64 KB of it the window shows.
#pragma once
#include <cstdint>

#include "graphics/core/batches.h"
#include "graphics/core/internal.h"
#include "platform/vga_ports.h"

namespace packed {

namespace port = pc::vga_port;
namespace gc = pc::vga_gc;
namespace seq = pc::vga_seq;

// Graphics controller 06h: graphics with the 64 KB map at A0000h (drawing),
// or the 128 KB map A0000h-BFFFFh (the BIOS default).
constexpr uint8_t MAP_64K = gc::GRAPHICS | gc::MAP_A0000_64K;
constexpr uint8_t MAP_128K = gc::GRAPHICS | gc::MAP_A0000_128K;

// Largest pixel count of an ImageBuffer: 65,536 bytes less the 5-byte header.
constexpr uint32_t IMAGE_HEADER_BYTES = 5;
constexpr uint32_t MAX_IMAGE_PIXELS = 65536 - IMAGE_HEADER_BYTES;

// The byte the bank register is written with for `bank`. The register
// decodes only four bits, so a bank number computed from off-screen
// coordinates still names video memory.
using pc::vga_bank::register_value;

// The separate dos calls a run of the machine (dos::packed_run) stands for,
// behind the run's own three names, so that one routine can draw either way:
// through a run, or one call at a time where a run gains nothing (the
// write_ops other than replace, which the run's fast case does not take).
struct Calls {
    [[gnu::always_inline]] void seq_write(uint8_t index, uint8_t value) {
        dos::outpw(port::SEQ_INDEX, static_cast<uint16_t>((value << 8) | index));
    }
    [[gnu::always_inline]] uint8_t exchange(uint16_t seg, uint16_t off, uint8_t value) {
        return dos::xchgb(seg, off, value);
    }
    [[gnu::always_inline]] void store(uint16_t seg, uint16_t off, uint8_t value, uint32_t n) {
        dos::rep_stosb(seg, off, value, n);
    }
};

// Maps `bank` into the window: one 16-bit write of index 0Eh and its data
// to 3C4h. Assumes the new sequencer register set (begin_draw).
template <class Run>
[[gnu::always_inline]] inline void select_bank(Run& run, uint8_t bank) {
    run.seq_write(seq::MODE_CONTROL_1, register_value(bank));
}
void select_bank(uint8_t bank);

// A position in video memory: offset in the window at video_seg and the
// number of the bank mapped there. Invariant: `bank` is the bank last
// written to the bank register, so every step that carries past FFFFh or
// borrows below 0 selects the new bank before the next access.
struct Cursor {
    uint16_t offset;
    uint8_t bank;

    // One pixel (byte) to the right.
    template <class Run>
    [[gnu::always_inline]] void step_right(Run& run) {
        if (++offset == 0) select_bank(run, ++bank);
    }
    // `bytes` forward (positive) or backward (negative), switching banks on
    // carry or borrow.
    template <class Run>
    [[gnu::always_inline]] void advance(Run& run, int32_t bytes) {
        const int32_t to = static_cast<int32_t>(offset) + bytes;
        offset = static_cast<uint16_t>(to);
        const uint8_t next = static_cast<uint8_t>(bank + (to >> 16));
        if (next != bank) {
            bank = next;
            select_bank(run, bank);
        }
    }
    void step_right() {
        Calls calls;
        step_right(calls);
    }
    void advance(int32_t bytes) {
        Calls calls;
        advance(calls, bytes);
    }
};

// Pixel (x, y)'s offset and bank as packed_pixel_address computes them, with
// nothing selected; `line_bytes` is bytes_per_line.
[[gnu::always_inline]] inline Cursor locate(int16_t x, int16_t y, uint16_t line_bytes) {
    const int32_t product = int32_t{y} * static_cast<int16_t>(line_bytes);
    const uint32_t linear = static_cast<uint32_t>(product) + static_cast<uint16_t>(x);
    return Cursor{static_cast<uint16_t>(linear), static_cast<uint8_t>(linear >> 16)};
}

// pixel_address as a cursor (the bank is selected).
template <class Run>
[[gnu::always_inline]] inline Cursor cursor_at(Run& run, int16_t x, int16_t y,
                                               uint16_t line_bytes) {
    const Cursor c = locate(x, y, line_bytes);
    select_bank(run, c.bank);
    return c;
}
Cursor cursor_at(int16_t x, int16_t y);

// What a drawing routine reads of GraphState, read once before its run: a
// store into video memory may, as far as the compiler knows, alias it.
struct Pen {
    uint16_t seg;
    uint8_t colour;
    bool replace;  // write_op is replace
};

// store_run for a run that reaches the last byte of its bank.
template <class Run>
void store_run_across(Run& run, const Pen& pen, Cursor& at, uint32_t n);

// n bytes of colour rightwards from `at` by block stores (solid replace
// only), selecting each bank the run carries into exactly where the walk
// would; leaves `at` as draw_span does. A run that ends before the bank's
// last byte, the common case, is one block store in line.
template <class Run>
[[gnu::always_inline]] inline void store_run(Run& run, const Pen& pen, Cursor& at, uint32_t n) {
    if (n >= 0x10000u - at.offset) [[unlikely]] {
        store_run_across(run, pen, at, n);
        return;
    }
    if (n != 0) run.store(pen.seg, at.offset, pen.colour, n);
    at.offset = static_cast<uint16_t>(at.offset + n);
}

// Draws n pixels rightwards from `at` in pen.colour where the (rotating)
// mask has a 1 bit: bit 7 for the first pixel, again bit 7 for the ninth.
// Leaves `at` one past the last pixel, in the bank that byte lies in.
// Assumes the graphics controller as begin_draw left it. A solid span under
// replace is stored with store_run, other spans a pixel store per 1 bit.
template <class Run>
[[gnu::always_inline]] inline void draw_span(Run& run, const Pen& pen, Cursor& at, uint32_t n,
                                             uint8_t mask) {
    if (mask == 0xFF && pen.replace) {
        store_run(run, pen, at, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const bool bit = (mask & 0x80) != 0;
        mask = static_cast<uint8_t>((mask << 1) | (mask >> 7));
        if (bit) run.exchange(pen.seg, at.offset, pen.colour);
        at.step_right(run);
    }
}
// The same through the separate calls, with GraphState's pen.
void draw_span(Cursor& at, uint32_t n, uint8_t mask, uint8_t colour);

// How a drawing slot reaches the adapter: through runs of the machine (the
// slots of the driver table), or through the separate dos calls those runs
// stand for (the same routine; what the slots fall back on under the
// write_ops a run has no fast case for).
enum class Via { run, calls };

// Makes body's accesses through a run (Via::run, when `worth_a_run`) or
// through Calls. A run's start and end cost more than they save on a single
// access: a pixel, or a span that is one block store, takes the separate
// calls (measured: 94 instructions a put_pixel by the calls, 137 by a run).
template <Via V, class Body>
[[gnu::always_inline]] inline void access(bool worth_a_run, Body&& body) {
    if constexpr (V == Via::run) {
        if (worth_a_run) {
            dos::packed_run(body);
            return;
        }
    }
    Calls calls;
    body(calls);
}

void put_pixel(int16_t x, int16_t y);
template <Via V>
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
template <Via V>
void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
template <Via V>
void draw_char(int16_t code, int16_t x, int16_t y);
// draw_char for each byte of text (DriverBatches::draw_chars).
void draw_chars(const char* text, size_t count, int16_t x, int16_t y, uint16_t dx, uint16_t dy);
// Batches (graphics/core/batches.h) of put_pixel and fill_rect<Via::run>.
void put_pixels(const PixelPoint* points, uint16_t count);
void fill_spans(const SpanRow* spans, uint16_t count);

// The other slot routines (the DriverTable packed_driver holds them).
void begin_draw();
void end_draw();
uint8_t get_pixel(int16_t x, int16_t y);
int16_t scan_border(int16_t x, int16_t y, uint16_t border_colour);
void get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* buffer);
void put_image(int16_t x, int16_t y, const uint8_t* buffer);
// One routine for both block copies: top row first and left to right
// (copy_block), or bottom row first and right to left (copy_block_reverse).
enum class Direction { forward, backward };
template <Direction D>
void copy_block(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x, int16_t dest_y);

}  // namespace packed
