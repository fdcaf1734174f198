// Planar addressing, adapter set-up and single pixels.
#include "graphics/planar/planar.h"

using namespace planar;

namespace {
PixelAddress make_address(uint16_t segment, uint16_t row_offset, int16_t x) {
    const uint16_t ux = static_cast<uint16_t>(x);
    const uint8_t bit = static_cast<uint8_t>(ux & 7);
    return {segment, static_cast<uint16_t>(row_offset + (ux >> 3)),
            static_cast<uint8_t>(0x80 >> bit), bit, 0};
}
}  // namespace

// ModeTypes 0, 1 and 5: every row lies in the first window.
PixelAddress planar_pixel_address(int16_t x, int16_t y) {
    const int32_t row = int32_t{y} * GraphState.bytes_per_line;
    return make_address(GraphState.video_seg, static_cast<uint16_t>(row), x);
}

// ModeType 6: 128 bytes a row, rows 512 and below in the second window.
PixelAddress planar_pixel_address_1024(int16_t x, int16_t y) {
    const uint16_t segment = y >= 512 ? GraphState.video_seg2 : GraphState.video_seg;
    return make_address(segment, static_cast<uint16_t>(y * 128), x);
}

namespace planar {

void begin_draw() {
    gc_write(GC_FUNCTION, GraphState.write_op);
    gc_write(GC_MODE, MODE_WRITE_0);
    gc_write(GC_ENABLE_SET_RESET, ALL_PLANES);
}

// The BIOS defaults for text output and mode changes.
void end_draw() {
    gc_write(GC_ENABLE_SET_RESET, 0x00);
    gc_write(GC_FUNCTION, 0x00);
    gc_write(GC_BIT_MASK, 0xFF);
}

namespace {
[[gnu::always_inline]] inline void plot(const PixelAddress& a) {
    gc_write(GC_BIT_MASK, a.mask);
    gc_write(GC_SET_RESET, GraphState.colour);
    latch_write(video_ptr(a));
}
// The other addressing variant, out of line: the common path then makes no
// call and needs no saved registers.
[[gnu::noinline]] void put_pixel_addressed(int16_t x, int16_t y) {
    plot(GraphState.driver.pixel_address(x, y));
}
}  // namespace

void put_pixel(int16_t x, int16_t y) {
    if (point_clipped(x, y)) return;
    if (GraphState.driver.pixel_address != planar_pixel_address) {
        put_pixel_addressed(x, y);
        return;
    }
    plot(pixel_address(x, y));
}

namespace {
// Planes 3 down to 0 give the colour's bits from the top; read map select is
// left at plane 0. Written out plane by plane, each read's bit goes straight
// to its place in the colour, so no read waits on the bits of the one before.
[[gnu::always_inline]] inline uint8_t read_colour(VideoPtr p, uint8_t mask) {
    const auto plane_bit = [&](uint8_t plane) -> unsigned {
        gc_write(GC_READ_MAP, plane);
        return (dos::peekb(p.segment, p.offset) & mask) != 0 ? 1u << plane : 0u;
    };
    unsigned colour = plane_bit(3);
    colour |= plane_bit(2);
    colour |= plane_bit(1);
    colour |= plane_bit(0);
    return static_cast<uint8_t>(colour);
}

// get_pixel through the driver's pixel_address (ModeType 6), out of line so
// that the common path carries none of its frame.
[[gnu::noinline]] uint8_t get_pixel_addressed(int16_t x, int16_t y) {
    const PixelAddress a = GraphState.driver.pixel_address(x, y);
    return read_colour(video_ptr(a), a.mask);
}
}  // namespace

uint8_t get_pixel(int16_t x, int16_t y) {
    if (GraphState.driver.pixel_address != planar_pixel_address) return get_pixel_addressed(x, y);
    // The row variant in line, as scalars (no PixelAddress to unpack).
    const auto ux = static_cast<uint16_t>(x);
    const auto row = static_cast<uint16_t>(int32_t{y} * GraphState.bytes_per_line);
    return read_colour({GraphState.video_seg, static_cast<uint16_t>(row + (ux >> 3))},
                       static_cast<uint8_t>(0x80 >> (ux & 7)));
}

}  // namespace planar
