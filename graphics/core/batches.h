// Batches of slot calls: one call of the driver for a run of what would be
// one DriverTable slot call each, so that the driver can hand the whole
// batch's port writes and memory accesses to one run of the machine.
//
// A batch routine does exactly what the calls of the slot routine it stands
// for would do, one per item, in order. It stands for the driver's own
// routine only: a program may store its own routine in a slot, and then
// that routine is called per item. The library's shapes, fills and text
// reach the batches through the calls below, which check.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/core/graphics.h"

// fill_rect(x0, y, x1, y) with GraphState.pattern_row = pattern_row.
struct SpanRow {
    int16_t x0, x1, y;
    uint8_t pattern_row;
};

// put_pixel(x, y).
struct PixelPoint {
    int16_t x, y;
};

struct DriverBatches {
    // Each batch beside the slot routine it stands for; a null batch is
    // made of the slot calls.
    void (*fill_rect)(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
    void (*fill_spans)(const SpanRow* spans, uint16_t count);
    // draw_chars stands for draw_char, which finds each character's corner
    // through pixel_address: both slots must hold these routines.
    PixelAddress (*pixel_address)(int16_t x, int16_t y);
    void (*draw_char)(int16_t code, int16_t x, int16_t y);
    void (*draw_chars)(const char* text, size_t count, int16_t x, int16_t y, uint16_t dx,
                       uint16_t dy);
    void (*put_pixel)(int16_t x, int16_t y);
    void (*put_pixels)(const PixelPoint* points, uint16_t count);
};

// The set of the ModeType graphics_init installed: no batches until then.
extern const DriverBatches* driver_batches;
void install_driver_batches(const DriverBatches& batches);

// The spans in order; GraphState.pattern_row is left as the last span set it.
void fill_spans(const SpanRow* spans, uint16_t count);
// The points in order.
void put_pixels(const PixelPoint* points, uint16_t count);

// draw_char(text[i], x + i dx, y + i dy) for each i < count, the byte widened
// with its sign and the positions in 16-bit arithmetic, wrapping as the
// machine word does: the cells put_text's cursor moves through. True when the
// batch drew them; false, having drawn nothing, when draw_char or
// pixel_address holds a program's own routine, whose calls the caller then
// makes (they may move the cursor or change the slots between characters).
bool draw_chars(const char* text, size_t count, int16_t x, int16_t y, uint16_t dx, uint16_t dy);

// The glyphs of the installed font that a batch of characters draws, read
// before the batch's run: inside it the program reaches the machine only
// through the run. A read of plain memory changes nothing, so reading a
// glyph earlier than draw_char would leaves the machine as draw_char does.
// A glyph with a byte in the adapter's window (whose reads load the latches)
// or in the BIOS tick count (whose reads consult the clock) is not read.
class GlyphCopies {
  public:
    static constexpr uint16_t MAX_HEIGHT = 32;  // scan lines (bytes) a glyph

    // Reads the glyphs of text[0 .. count); false when char_height is above
    // MAX_HEIGHT or one of them lies where a read is not plain.
    bool read(const char* text, size_t count);
    // The rows of the glyph draw_char takes for `code`.
    const uint8_t* operator[](uint8_t code) const { return rows_ + code * height_; }

  private:
    uint32_t height_ = 0;
    uint64_t read_[4] = {};  // a bit for each glyph already read
    uint8_t rows_[256 * MAX_HEIGHT];
};

// True while the batch stands for the slot's routine.
bool fill_spans_batched();
bool put_pixels_batched();

// The spans of a fill, drawn as fill_rect(x0, y, x1, y) calls of the slot
// under GraphState.pattern_row as it stands at each add. While the slot
// holds the driver's own routine they are collected, each with its pattern
// row, and handed to the batch when the buffer is full and at the end (the
// destructor); GraphState.pattern_row stays where the caller has taken it.
// Otherwise each is a slot call at its add, so that a program's own routine
// is called when it would be without batches. One fill at a time: the
// buffer is shared.
class SpanBatch {
  public:
    SpanBatch() : fill_rect_(GraphState.driver.fill_rect), batched_(fill_spans_batched()) {}
    ~SpanBatch() {
        if (count_ != 0) flush();
    }
    SpanBatch(const SpanBatch&) = delete;
    SpanBatch& operator=(const SpanBatch&) = delete;

    [[gnu::always_inline]] void add(int16_t x0, int16_t x1, int16_t y) {
        if (!batched_) {
            fill_rect_(x0, y, x1, y);
            return;
        }
        buffer[count_++] = {x0, x1, y, GraphState.pattern_row};
        if (count_ == SIZE) flush();
    }

  private:
    static constexpr uint32_t SIZE = 256;
    static SpanRow buffer[SIZE];
    void flush();

    void (*const fill_rect_)(int16_t, int16_t, int16_t, int16_t);
    const bool batched_;
    uint32_t count_ = 0;  // 32 bits: the buffer's 16-bit stores cannot alias it
};

// The same for put_pixel calls, the points handed to put_pixels.
class PixelBatch {
  public:
    PixelBatch() : put_pixel_(GraphState.driver.put_pixel), batched_(put_pixels_batched()) {}
    ~PixelBatch() {
        if (count_ != 0) flush();
    }
    PixelBatch(const PixelBatch&) = delete;
    PixelBatch& operator=(const PixelBatch&) = delete;

    [[gnu::always_inline]] void add(int16_t x, int16_t y) {
        if (!batched_) {
            put_pixel_(x, y);
            return;
        }
        buffer[count_++] = {x, y};
        if (count_ == SIZE) flush();
    }

  private:
    static constexpr uint32_t SIZE = 256;
    static PixelPoint buffer[SIZE];
    void flush();

    void (*const put_pixel_)(int16_t, int16_t);
    const bool batched_;
    uint32_t count_ = 0;  // 32 bits: the buffer's 16-bit stores cannot alias it
};
