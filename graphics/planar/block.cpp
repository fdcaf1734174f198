// Screen-to-screen block copies of the planar driver, through the latches.
#include "graphics/planar/planar.h"

namespace planar {

// Write mode 1: each write stores the four latches the read of the source
// byte loaded, 8 pixels of all planes per byte moved. Whole bytes of each
// row move: x0 and x1 are taken to their bytes. Not clipped; a block with
// more bytes than video memory holds keeps its top rows. Leaves the
// begin_draw state.
//
// Forward: from the top-left byte, rows down, each left to right, so that a
// block moved up or left over itself stays whole. Backward: the same bytes
// from the bottom-right one, rows up, each right to left, for a block moved
// down or right; its destination is the byte of (dest_x + x1 - x0,
// dest_y + y1 - y0).
template <class A, Direction D>
void copy_block(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x, int16_t dest_y) {
    constexpr bool FORWARD = D == Direction::forward;
    order_rect6(x0, y0, x1, y1);
    gc_write(gc::MODE, gc::WRITE_MODE_1);
    const auto n = static_cast<uint16_t>((static_cast<uint16_t>(x1) >> 3) -
                                         (static_cast<uint16_t>(x0) >> 3) + 1);
    const uint32_t rows =
        rows_within_memory(static_cast<uint32_t>(int32_t{y1} - y0 + 1), n, PLANE_BYTES);
    y1 = static_cast<int16_t>(y0 + rows - 1);
    const uint16_t step = GraphState.bytes_per_line;
    VideoPtr src, dst;
    if constexpr (FORWARD) {
        src = video_ptr(A::pixel_address(x0, y0));
        dst = video_ptr(A::pixel_address(dest_x, dest_y));
    } else {
        src = video_ptr(A::pixel_address(x1, y1));
        dst = video_ptr(A::pixel_address(static_cast<int16_t>(dest_x + x1 - x0),
                                         static_cast<int16_t>(dest_y + y1 - y0)));
    }
    for (uint32_t left = rows; left > 0; --left) {
        if constexpr (FORWARD) {
            dos::rep_movsb(dst.segment, dst.offset, src.segment, src.offset, n);
            step_down(src, step);
            step_down(dst, step);
        } else {
            dos::rep_movsb_down(dst.segment, dst.offset, src.segment, src.offset, n);
            step_up(src, step);
            step_up(dst, step);
        }
    }
    begin_draw();
}

template void copy_block<RowAddressing, Direction::forward>(int16_t, int16_t, int16_t, int16_t,
                                                            int16_t, int16_t);
template void copy_block<RowAddressing, Direction::backward>(int16_t, int16_t, int16_t, int16_t,
                                                             int16_t, int16_t);
template void copy_block<WideAddressing, Direction::forward>(int16_t, int16_t, int16_t, int16_t,
                                                             int16_t, int16_t);
template void copy_block<WideAddressing, Direction::backward>(int16_t, int16_t, int16_t, int16_t,
                                                              int16_t, int16_t);

}  // namespace planar
