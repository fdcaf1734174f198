// The border scan of the planar driver (the seed fill's search for the
// right end of a run).
#include <bit>

#include "graphics/planar/planar.h"

namespace planar {

// Read mode 1 with colour compare = border_colour turns each byte read into
// 8 answers "this pixel is the border colour"; empty bytes are skipped with
// one string compare. Leaves colour compare 00h, mode 00h, don't care 0Fh.
template <class A>
int16_t scan_border(int16_t x, int16_t y, uint16_t border_colour) {
    const int32_t row_end = int32_t{GraphState.bytes_per_line} * 8;  // pixels in a row
    int32_t found = row_end;
    // A scan from left of the row starts at its first pixel; from beyond its
    // end, or in a row that is not in video memory, it finds nothing.
    const int16_t from = x < 0 ? 0 : x;
    if (from < row_end && y >= 0 && y <= GraphState.virtual_max_y) {
        const PixelAddress a = A::pixel_address(from, y);
        gc_write(gc::COLOUR_COMPARE, static_cast<uint8_t>(border_colour));
        gc_write(gc::MODE, gc::READ_MODE_1);
        gc_write(gc::DONT_CARE, ALL_PLANES);
        uint16_t byte = static_cast<uint16_t>(from >> 3);
        uint8_t bits = dos::peekb(a.segment, a.offset) & static_cast<uint8_t>(0xFF >> a.bit);
        if (bits == 0) {
            const uint32_t rest = GraphState.bytes_per_line - byte - 1u;
            const uint16_t next = static_cast<uint16_t>(a.offset + 1);
            const uint32_t skipped = dos::scan_while_equal(a.segment, next, 0x00, rest);
            if (skipped < rest) {
                byte = static_cast<uint16_t>(byte + 1 + skipped);
                bits = dos::peekb(a.segment, static_cast<uint16_t>(next + skipped));
            }
        }
        if (bits != 0) found = int32_t{byte} * 8 + std::countl_zero(bits);
        gc_write(gc::COLOUR_COMPARE, 0x00);
        gc_write(gc::MODE, gc::WRITE_MODE_0);
        gc_write(gc::DONT_CARE, ALL_PLANES);
    }
    if (found > GraphState.clip_x1) return GraphState.clip_x1;
    return static_cast<int16_t>(found);
}

template int16_t scan_border<RowAddressing>(int16_t, int16_t, uint16_t);
template int16_t scan_border<WideAddressing>(int16_t, int16_t, uint16_t);

}  // namespace planar
