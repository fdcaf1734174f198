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

// Maps `bank` into the window: one 16-bit write of index 0Eh and its data
// to 3C4h. Assumes the new sequencer register set (begin_draw).
void select_bank(uint8_t bank);

// A position in video memory: offset in the window at video_seg and the
// number of the bank mapped there. Invariant: `bank` is the bank last
// written to the bank register, so every step that carries past FFFFh or
// borrows below 0 selects the new bank before the next access.
struct Cursor {
    uint16_t offset;
    uint8_t bank;

    // One pixel (byte) to the right.
    void step_right() {
        if (++offset == 0) select_bank(++bank);
    }
    // `bytes` forward (positive) or backward (negative), switching banks on
    // carry or borrow.
    void advance(int32_t bytes) {
        const int32_t to = static_cast<int32_t>(offset) + bytes;
        offset = static_cast<uint16_t>(to);
        const uint8_t next = static_cast<uint8_t>(bank + (to >> 16));
        if (next != bank) {
            bank = next;
            select_bank(bank);
        }
    }
};

// pixel_address as a cursor (the bank is selected).
Cursor cursor_at(int16_t x, int16_t y);

// Draws n pixels rightwards from `at` in colour where the (rotating) mask has
// a 1 bit: bit 7 for the first pixel, again bit 7 for the ninth. Leaves `at`
// one past the last pixel, in the bank that byte lies in. Assumes the
// graphics controller as begin_draw left it. A solid span under replace is
// stored with store_run, other spans a pixel store per 1 bit.
void draw_span(Cursor& at, uint32_t n, uint8_t mask, uint8_t colour);

// store_run for a run that reaches the last byte of its bank.
void store_run_across(Cursor& at, uint32_t n, uint8_t colour);

// n bytes of colour rightwards from `at` by block stores (solid replace
// only), selecting each bank the run carries into exactly where the walk
// would; leaves `at` as draw_span does. A run that ends before the bank's
// last byte, the common case, is one block store in line.
[[gnu::always_inline]] inline void store_run(Cursor& at, uint32_t n, uint8_t colour) {
    if (n >= 0x10000u - at.offset) {
        store_run_across(at, n, colour);
        return;
    }
    if (n != 0) dos::rep_stosb(GraphState.video_seg, at.offset, colour, n);
    at.offset = static_cast<uint16_t>(at.offset + n);
}

// The slot routines (the DriverTable packed_driver holds them).
void put_pixel(int16_t x, int16_t y);
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void begin_draw();
void end_draw();
uint8_t get_pixel(int16_t x, int16_t y);
void fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
int16_t scan_border(int16_t x, int16_t y, uint16_t border_colour);
void draw_char(int16_t code, int16_t x, int16_t y);
void get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* buffer);
void put_image(int16_t x, int16_t y, const uint8_t* buffer);
// One routine for both block copies: top row first and left to right
// (copy_block), or bottom row first and right to left (copy_block_reverse).
enum class Direction { forward, backward };
template <Direction D>
void copy_block(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x, int16_t dest_y);

}  // namespace packed
