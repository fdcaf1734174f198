// Screen-to-screen block copies of the planar driver, through the latches.
#include "graphics/planar/planar.h"

namespace planar {

namespace {
// Whole bytes of each row: x0 and x1 are taken to their bytes.
uint16_t row_bytes(int16_t x0, int16_t x1) {
    return static_cast<uint16_t>((static_cast<uint16_t>(x1) >> 3) -
                                 (static_cast<uint16_t>(x0) >> 3) + 1);
}
// Rows y0..y1 (ordered), as many as video memory holds rows of n bytes.
uint32_t block_rows(int16_t y0, int16_t y1, uint16_t n) {
    return rows_within_memory(static_cast<uint32_t>(int32_t{y1} - y0 + 1), n, PLANE_BYTES);
}
}  // namespace

// Write mode 1: each write stores the four latches the read of the source
// byte loaded, 8 pixels of all planes per byte moved. Top row first, left to
// right. Not clipped; a block with more bytes than video memory holds keeps
// its top rows. Leaves the begin_draw state.
void copy_block(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x, int16_t dest_y) {
    order_rect6(x0, y0, x1, y1);
    gc_write(GC_MODE, MODE_WRITE_1);
    const uint16_t n = row_bytes(x0, x1);
    const uint16_t step = GraphState.bytes_per_line;
    VideoPtr src = video_ptr(GraphState.driver.pixel_address(x0, y0));
    VideoPtr dst = video_ptr(GraphState.driver.pixel_address(dest_x, dest_y));
    for (uint32_t rows = block_rows(y0, y1, n); rows > 0; --rows) {
        dos::rep_movsb(dst.segment, dst.offset, src.segment, src.offset, n);
        step_down(src, step);
        step_down(dst, step);
    }
    begin_draw();
}

// The same bytes from the bottom-right corner: bottom row first, right to
// left, so a block moved down or right over itself stays whole. The block is
// cut as copy_block cuts it.
void copy_block_reverse(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x,
                        int16_t dest_y) {
    order_rect6(x0, y0, x1, y1);
    gc_write(GC_MODE, MODE_WRITE_1);
    const uint16_t n = row_bytes(x0, x1);
    const uint32_t rows = block_rows(y0, y1, n);
    y1 = static_cast<int16_t>(y0 + rows - 1);
    const uint16_t step = GraphState.bytes_per_line;
    const auto dest_x1 = static_cast<int16_t>(dest_x + x1 - x0);
    const auto dest_y1 = static_cast<int16_t>(dest_y + y1 - y0);
    VideoPtr src = video_ptr(GraphState.driver.pixel_address(x1, y1));
    VideoPtr dst = video_ptr(GraphState.driver.pixel_address(dest_x1, dest_y1));
    for (uint32_t left = rows; left > 0; --left) {
        dos::rep_movsb_down(dst.segment, dst.offset, src.segment, src.offset, n);
        step_up(src, step);
        step_up(dst, step);
    }
    begin_draw();
}

}  // namespace planar
