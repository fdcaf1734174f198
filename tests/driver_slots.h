// The routines a DriverTable holds, as addresses, for comparing tables.
#pragma once
#include <vector>

#include "graphics/core/internal.h"

// The twelve public slots, in table order (pixel_address, private to the
// drivers, left out).
inline std::vector<const void*> public_slots(const DriverTable& t) {
    return {reinterpret_cast<const void*>(t.put_pixel),
            reinterpret_cast<const void*>(t.draw_line),
            reinterpret_cast<const void*>(t.begin_draw),
            reinterpret_cast<const void*>(t.end_draw),
            reinterpret_cast<const void*>(t.copy_block),
            reinterpret_cast<const void*>(t.copy_block_reverse),
            reinterpret_cast<const void*>(t.get_pixel),
            reinterpret_cast<const void*>(t.fill_rect),
            reinterpret_cast<const void*>(t.scan_border),
            reinterpret_cast<const void*>(t.draw_char),
            reinterpret_cast<const void*>(t.get_image),
            reinterpret_cast<const void*>(t.put_image)};
}
