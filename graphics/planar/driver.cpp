// The planar driver's two DriverTables, one per addressing variant: rows in
// the first window (ModeTypes 0, 1 and 5) and the 1024-wide rows across two
// windows (ModeType 6). graphics_init installs one of them whole.
#include "graphics/core/batches.h"
#include "graphics/planar/planar.h"

namespace {

// A selects the instantiations at compile time, so the entries carry no run-time test for the row
// layout. The pixel_address argument must use the same A: the compiler accepts either wrapper, and
// a mismatch would give callers addresses of the other layout.
template <class A>
constexpr DriverTable table(PixelAddress (*pixel_address)(int16_t, int16_t)) {
    using planar::Direction;
    // Designated initialisers must keep the field order of DriverTable. begin_draw, end_draw and
    // draw_char are not templates, so both tables share them.
    return {
        .pixel_address = pixel_address,
        .put_pixel = planar::put_pixel<A>,
        .draw_line = planar::draw_line<A>,
        .begin_draw = planar::begin_draw,
        .end_draw = planar::end_draw,
        .copy_block = planar::copy_block<A, Direction::forward>,
        .copy_block_reverse = planar::copy_block<A, Direction::backward>,
        .get_pixel = planar::get_pixel<A>,
        .fill_rect = planar::fill_rect<A>,
        .scan_border = planar::scan_border<A>,
        .draw_char = planar::draw_char,
        .get_image = planar::get_image<A>,
        .put_image = planar::put_image<A>,
    };
}

// Takes the same put_pixel, fill_rect and draw_char as table() for a given A, so single calls
// through either structure run the same code.
template <class A>
constexpr DriverBatches batches(PixelAddress (*pixel_address)(int16_t, int16_t)) {
    return {
        .fill_rect = planar::fill_rect<A>,
        .fill_spans = planar::fill_spans<A>,
        .pixel_address = pixel_address,
        .draw_char = planar::draw_char,
        .draw_chars = planar::draw_chars<A>,
        .put_pixel = planar::put_pixel<A>,
        .put_pixels = planar::put_pixels<A>,
    };
}

}  // namespace

PixelAddress planar_pixel_address(int16_t x, int16_t y) {
    return planar::RowAddressing::pixel_address(x, y);
}

PixelAddress planar_pixel_address_1024(int16_t x, int16_t y) {
    return planar::WideAddressing::pixel_address(x, y);
}

// The templates are defined in other source files, so another addressing type also needs explicit
// instantiations there, or linking fails.
const DriverTable planar_driver = table<planar::RowAddressing>(planar_pixel_address);
const DriverTable planar_driver_1024 = table<planar::WideAddressing>(planar_pixel_address_1024);

// Pairs with planar_driver, as planar_batches_1024 does with planar_driver_1024: each pair shares
// one addressing type.
const DriverBatches planar_batches = batches<planar::RowAddressing>(planar_pixel_address);
const DriverBatches planar_batches_1024 =
    batches<planar::WideAddressing>(planar_pixel_address_1024);
