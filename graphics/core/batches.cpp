// The installed batches and the checked calls of them.
#include "graphics/core/batches.h"

#include <algorithm>

#include "graphics/core/internal.h"

namespace {
constexpr DriverBatches no_batches = {};
}  // namespace

const DriverBatches* driver_batches = &no_batches;

void install_driver_batches(const DriverBatches& batches) {
    driver_batches = &batches;
}

bool fill_spans_batched() {
    const DriverBatches& b = *driver_batches;
    return b.fill_spans != nullptr && GraphState.driver.fill_rect == b.fill_rect;
}

bool put_pixels_batched() {
    const DriverBatches& b = *driver_batches;
    return b.put_pixels != nullptr && GraphState.driver.put_pixel == b.put_pixel;
}

void fill_spans(const SpanRow* spans, uint16_t count) {
    if (fill_spans_batched()) {
        driver_batches->fill_spans(spans, count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        const SpanRow& s = spans[i];
        GraphState.pattern_row = s.pattern_row;
        GraphState.driver.fill_rect(s.x0, s.y, s.x1, s.y);
    }
}

void put_pixels(const PixelPoint* points, uint16_t count) {
    if (put_pixels_batched()) {
        driver_batches->put_pixels(points, count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        GraphState.driver.put_pixel(points[i].x, points[i].y);
}

bool draw_chars(const char* text, size_t count, int16_t x, int16_t y, uint16_t dx, uint16_t dy) {
    const DriverBatches& b = *driver_batches;
    const DriverTable& d = GraphState.driver;
    if (b.draw_chars == nullptr || d.draw_char != b.draw_char || d.pixel_address != b.pixel_address)
        return false;
    b.draw_chars(text, count, x, y, dx, dy);
    return true;
}

namespace {
// Where a read is more than a read of the stored byte.
constexpr uint32_t VIDEO_WINDOW = 0xA0000, VIDEO_WINDOW_BYTES = 0x20000;
constexpr uint32_t TICK_COUNT = 0x46C, TICK_COUNT_BYTES = 4;

// The n bytes from seg:off, off + n <= 10000h, read nothing but memory.
bool plain(uint16_t seg, uint16_t off, uint32_t n) {
    if (n == 0) return true;
    const uint32_t first = dos::linear(seg, off);
    const uint32_t end = first + n;  // past 1 MB the addresses wrap to 0: not taken
    const auto apart = [&](uint32_t base, uint32_t size) {
        return end <= base || first >= base + size;
    };
    return end <= 0x100000 && apart(VIDEO_WINDOW, VIDEO_WINDOW_BYTES) &&
           apart(TICK_COUNT, TICK_COUNT_BYTES);
}
}  // namespace

bool GlyphCopies::read(const char* text, size_t count) {
    const uint16_t height = GraphState.char_height;
    if (height > MAX_HEIGHT) return false;
    height_ = height;
    const dos::FarPtr font = GraphState.font_ptr;
    // The n bytes from offset `at` of the font's segment, the offset wrapping.
    const auto plain_rows = [&](uint16_t at, uint32_t n) {
        const uint32_t before_wrap = std::min<uint32_t>(n, 0x10000u - at);
        return plain(font.segment, at, before_wrap) && plain(font.segment, 0, n - before_wrap);
    };
    // A string of more than a few characters takes the whole font in one
    // copy: by callgrind about 550 instructions for a 16-line font (a 4 KB
    // copy, some 8 bytes an instruction), against about 130 for each glyph
    // copied alone.
    if (count * 4 >= height && plain_rows(font.offset, 256u * height)) {
        dos::copy_from_far(rows_, font.segment, font.offset, 256u * height);
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        const auto code = static_cast<uint8_t>(text[i]);
        uint64_t& word = read_[code >> 6];
        const uint64_t bit = uint64_t{1} << (code & 63);
        if ((word & bit) != 0) continue;
        // char_setup's glyph address; its rows wrap in the font's segment.
        const auto at = static_cast<uint16_t>(font.offset + code * height);
        if (!plain_rows(at, height)) return false;
        dos::copy_from_far(rows_ + code * height, font.segment, at, height);
        word |= bit;
    }
    return true;
}

SpanRow SpanBatch::buffer[SpanBatch::SIZE];

void SpanBatch::flush() {
    const uint8_t row = GraphState.pattern_row;
    fill_spans(buffer, static_cast<uint16_t>(count_));
    GraphState.pattern_row = row;
    count_ = 0;
}

PixelPoint PixelBatch::buffer[PixelBatch::SIZE];

void PixelBatch::flush() {
    put_pixels(buffer, static_cast<uint16_t>(count_));
    count_ = 0;
}
