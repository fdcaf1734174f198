// Adapter set-up and single pixels of the planar driver.
#include "graphics/planar/planar.h"

namespace planar {

void begin_draw() {
    gc_write(gc::ROTATE, GraphState.write_op);  // function select
    gc_write(gc::MODE, gc::WRITE_MODE_0);
    gc_write(gc::ENABLE_SET_RESET, ALL_PLANES);
}

// The BIOS defaults for text output and mode changes.
void end_draw() {
    gc_write(gc::ENABLE_SET_RESET, 0x00);
    gc_write(gc::ROTATE, WRITE_REPLACE);
    gc_write(gc::BIT_MASK, 0xFF);
}

namespace {
// The bit mask, set/reset, and a drawing write of the pixel's byte.
template <class Run>
[[gnu::always_inline]] inline void pixel(Run& run, const PixelAddress& a, uint8_t colour) {
    run.gc_write(gc::BIT_MASK, a.mask);
    run.gc_write(gc::SET_RESET, colour);
    latch_write(run, video_ptr(a));
}
}  // namespace

// Three accesses: the dos calls themselves (a run's set-up costs more).
template <class A>
void put_pixel(int16_t x, int16_t y) {
    if (point_clipped(x, y)) return;
    DirectCalls calls;
    pixel(calls, A::pixel_address(x, y), GraphState.colour);
}

// Each point as put_pixel draws it, all in one run, with what put_pixel reads
// of GraphState read once before it.
template <class A>
[[gnu::flatten]] void put_pixels(const PixelPoint* points, uint16_t count) {
    if (count == 0) return;
    const BatchClip clip;
    const uint8_t colour = GraphState.colour;
    const A addressing = A::current();
    dos::planar_run([&](auto& run) __attribute__((always_inline)) {
        for (const PixelPoint* p = points; p != points + count; ++p) {
            if (clip.point_clipped(p->x, p->y)) continue;
            pixel(run, addressing.address(p->x, p->y), colour);
        }
    });
}

namespace {
// Planes 3 down to 0 give the colour's bits from the top; read map select is
// left at plane 0. Written out plane by plane, each read's bit goes straight
// to its place in the colour, so no read waits on the bits of the one before.
[[gnu::always_inline]] inline uint8_t read_colour(VideoPtr p, uint8_t mask) {
    const auto plane_bit = [&](uint8_t plane) -> unsigned {
        gc_write(gc::READ_MAP, plane);
        return (dos::peekb(p.segment, p.offset) & mask) != 0 ? 1u << plane : 0u;
    };
    unsigned colour = plane_bit(3);
    colour |= plane_bit(2);
    colour |= plane_bit(1);
    colour |= plane_bit(0);
    return static_cast<uint8_t>(colour);
}
}  // namespace

template <class A>
uint8_t get_pixel(int16_t x, int16_t y) {
    const PixelAddress a = A::pixel_address(x, y);
    return read_colour(video_ptr(a), a.mask);
}

template void put_pixel<RowAddressing>(int16_t, int16_t);
template void put_pixel<WideAddressing>(int16_t, int16_t);
template void put_pixels<RowAddressing>(const PixelPoint*, uint16_t);
template void put_pixels<WideAddressing>(const PixelPoint*, uint16_t);
template uint8_t get_pixel<RowAddressing>(int16_t, int16_t);
template uint8_t get_pixel<WideAddressing>(int16_t, int16_t);

}  // namespace planar
