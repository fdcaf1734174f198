// The planar driver's DriverTable, installed by graphics_init for ModeTypes
// 0, 1, 5 and 6 (set_mode then chooses the pixel_address variant).
#include "graphics/planar/planar.h"

const DriverTable planar_driver = {
    .pixel_address = planar_pixel_address,
    .put_pixel = planar::put_pixel,
    .draw_line = planar::draw_line,
    .begin_draw = planar::begin_draw,
    .end_draw = planar::end_draw,
    .copy_block = planar::copy_block,
    .copy_block_reverse = planar::copy_block_reverse,
    .get_pixel = planar::get_pixel,
    .fill_rect = planar::fill_rect,
    .scan_border = planar::scan_border,
    .draw_char = planar::draw_char,
    .get_image = planar::get_image,
    .put_image = planar::put_image,
};
