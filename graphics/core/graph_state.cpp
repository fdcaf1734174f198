// The library's one global record with its start-up values.
#include <bit>

#include "graphics/core/graphics.h"

// Gives drawing state a usable shape before any mode is set: the geometry matches ModeType 1, and
// graphics_init later overwrites it along with the clip edges and driver table. Until then the
// inclusive clip edges, all 0 with clipping on, admit just pixel (0, 0). The empty driver table
// matters too, because graphics_close tests end_draw for null. A delay_count of 0 means
// calibrate_delay, which stores at least 1, has not finished.
GraphStateRecord GraphState = {
    .plane_size = 65535,
    .text_vscale = 1,
    .text_hscale = 1,
    .text_colour = 15,
    .char_height = 0,
    .font_ptr = {0, 0},
    .text_hadvance = 0,
    .text_vadvance = 0,
    .video_seg = 0xA000,
    .video_seg2 = 0xB000,
    .max_x = 639,
    .max_y = 479,
    .virtual_max_x = 639,
    .virtual_max_y = 817,
    .start_x = 0,
    .start_y = 0,
    .clip_x0 = 0,
    .clip_y0 = 0,
    .clip_x1 = 0,
    .clip_y1 = 0,
    .clip_enabled = 1,
    .write_op = WRITE_REPLACE,
    .bytes_per_line = 80,
    .colour = 7,
    // The 16 standard palette registers, then the overscan colour.
    .default_palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                        0x3C, 0x3D, 0x3E, 0x3F, 0x00},
    .fill_colour = 8,
    .fill_aux = 0,
    .pattern_row = 0,
    .fill_pattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    .line_style = 0xFF,
    .ellipse_style = 0xFF,
    .style_bits = 0,
    .packed_mode = 0,
    .work = {},
    // The single-precision value nearest to 0.017453.
    .deg_to_rad = std::bit_cast<float>(uint32_t{0x3C8EF998}),
    .world = {},
    .driver = {},
    .delay_count = 0,
};
