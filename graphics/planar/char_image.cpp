// Bitmap characters and images of the planar driver.
#include <algorithm>
#include <bit>
#include <utility>

#include "graphics/core/batches.h"
#include "graphics/planar/planar.h"

namespace planar {

namespace {

// A glyph row of one byte at horizontal scale 1: its bits land in the byte
// of the first pixel (shifted right by the pixel's bit) and the next one.
// The same writes, in the same order, as the general bit walk below makes.
template <class Run>
[[gnu::always_inline]] inline void char_row_unscaled(Run& run, BitMask& bit_mask, VideoPtr p,
                                                     unsigned shift, uint8_t glyph) {
    bit_mask.write(run, p, static_cast<uint8_t>(glyph >> shift));
    if (shift != 0) {
        p.offset = static_cast<uint16_t>(p.offset + 1);
        bit_mask.write(run, p, static_cast<uint8_t>(glyph << (8 - shift)));
    }
}

// Any horizontal scale: each glyph bit becomes hscale pixels from `mask` on,
// the first `width` of them drawn, a write whenever a byte is complete and
// one for the last, partial byte.
template <class Run>
[[gnu::always_inline]] inline void char_row_scaled(Run& run, BitMask& bit_mask, VideoPtr p,
                                                   uint8_t mask, uint8_t hscale, uint8_t glyph,
                                                   uint32_t width) {
    uint8_t bits = 0;
    for (uint8_t bit = 0x80; bit != 0 && width != 0; bit >>= 1) {
        for (uint8_t k = 0; k < hscale && width != 0; ++k, --width) {
            if (glyph & bit) bits |= mask;
            mask >>= 1;
            if (mask == 0) {
                bit_mask.write(run, p, bits);
                bits = 0;
                mask = 0x80;
                p.offset = static_cast<uint16_t>(p.offset + 1);
            }
        }
    }
    bit_mask.write(run, p, bits);
}

// What draw_char reads of GraphState, read once for a batch of characters.
struct CharPen {
    uint8_t colour, hscale, vscale;
    uint16_t step;  // bytes_per_line

    static CharPen now() {
        return {GraphState.text_colour, GraphState.text_hscale, GraphState.text_vscale,
                GraphState.bytes_per_line};
    }
};

// The glyph's rows where they lie, each read as the walk reaches it.
struct FarGlyph {
    dos::FarPtr at;
    [[gnu::always_inline]] uint8_t operator[](uint16_t row) const {
        return dos::peekb(at.segment, static_cast<uint16_t>(at.offset + row));
    }
};

// The rows of a glyph at scale 1, its bits left of the clip (`columns`) when
// CUT; bits right of it are not drawn. Rows that all start before the end of
// the window (text on the screen of every ModeType but 6) step without the
// test for its end.
template <bool CUT, class Run, class Glyph>
[[gnu::always_inline]] inline void unscaled_rows(Run& run, BitMask& bit_mask, VideoPtr row,
                                                 Glyph glyph, uint32_t lines, unsigned shift,
                                                 uint8_t columns, uint16_t step) {
    const auto n = static_cast<uint16_t>(lines);  // at most char_height
    if (n == 0) return;
    const auto draw = [&](uint16_t r) __attribute__((always_inline)) {
        uint8_t bits = glyph[r];
        if constexpr (CUT) bits &= columns;
        if (bits != 0) char_row_unscaled(run, bit_mask, row, shift, bits);
    };
    if (row.offset + uint32_t{n - 1u} * step <= 0xFFFF) {
        for (uint16_t r = 0; r < n; ++r) {
            draw(r);
            row.offset = static_cast<uint16_t>(row.offset + step);
        }
        return;
    }
    for (uint16_t r = 0; r < n; ++r) {
        draw(r);
        step_down(row, step);
    }
}

// Each 1 bit of the glyph becomes a pen.hscale x pen.vscale block of
// pen.colour under write_op, of each of its first `lines` scan lines the
// first `width` pixels (char_setup's clip), its corner at `pixel`. The pixels
// of one byte are written at once.
template <class Run, class Glyph>
[[gnu::always_inline]] inline void glyph_writes(Run& run, const PixelAddress& pixel, uint32_t lines,
                                                uint32_t width, Glyph glyph, const CharPen& pen) {
    run.gc_write(gc::SET_RESET, pen.colour);
    run.gc_index(gc::BIT_MASK);
    const uint8_t hscale = pen.hscale;
    const uint8_t vscale = pen.vscale;
    const uint16_t step = pen.step;
    const auto shift = static_cast<unsigned>(std::countl_zero(pixel.mask));  // 0..7
    // At scale 1 across, the glyph bits left of the clipped columns (width
    // is at most 8 there).
    const auto columns = static_cast<uint8_t>(0xFF00u >> std::min<uint32_t>(width, 8));
    BitMask bit_mask;
    VideoPtr row = video_ptr(pixel);
    if (hscale == 1 && vscale == 1) {
        // The common text case, in a loop of its own (fewer live values);
        // a glyph that is not cut at the right needs no mask.
        if (columns == 0xFF) {
            unscaled_rows<false>(run, bit_mask, row, glyph, lines, shift, 0xFF, step);
        } else {
            unscaled_rows<true>(run, bit_mask, row, glyph, lines, shift, columns, step);
        }
        return;
    }
    for (uint16_t r = 0; lines != 0; ++r) {
        const uint8_t bits = glyph[r];
        for (uint8_t repeat = 0; repeat < vscale && lines != 0; ++repeat, --lines) {
            if (bits != 0) {
                if (hscale == 1) {
                    char_row_unscaled(run, bit_mask, row, shift, bits & columns);
                } else {
                    char_row_scaled(run, bit_mask, row, pixel.mask, hscale, bits, width);
                }
            }
            step_down(row, step);
        }
    }
}

}  // namespace

// A glyph is a few dozen accesses, read from the font between them: the dos
// calls themselves, no run.
void draw_char(int16_t code, int16_t x, int16_t y) {
    CharSetup c;
    if (char_setup(code, x, y, c)) return;
    DirectCalls calls;
    glyph_writes(calls, c.pixel, c.lines, c.width, FarGlyph{c.glyph}, CharPen::now());
}

// One run for the whole batch, the glyphs read before it. A font that cannot
// be read ahead is drawn a character at a time.
template <class A>
void draw_chars(const char* text, size_t count, int16_t x, int16_t y, uint16_t dx, uint16_t dy) {
    if (count == 0) return;
    GlyphCopies glyphs;
    if (!glyphs.read(text, count)) {
        for (size_t i = 0; i < count; ++i) {
            draw_char(static_cast<signed char>(text[i]), x, y);
            x = static_cast<int16_t>(x + dx);
            y = static_cast<int16_t>(y + dy);
        }
        return;
    }
    const CharClip clip;
    const CharPen pen = CharPen::now();
    dos::planar_run([&](auto& run) __attribute__((always_inline)) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t lines, width;
            if (!clip.cut(x, y, lines, width)) {
                glyph_writes(run, A::pixel_address(x, y), lines, width,
                             glyphs[static_cast<uint8_t>(text[i])], pen);
            }
            x = static_cast<int16_t>(x + dx);
            y = static_cast<int16_t>(y + dy);
        }
    });
}

template void draw_chars<RowAddressing>(const char*, size_t, int16_t, int16_t, uint16_t, uint16_t);
template void draw_chars<WideAddressing>(const char*, size_t, int16_t, int16_t, uint16_t, uint16_t);

namespace {
constexpr uint32_t IMAGE_HEADER = 5;         // height (word), row_bytes (word), last_mask
constexpr uint32_t MAX_IMAGE_ROWS = 0xFFFF;  // what the height word can hold
}  // namespace

// Plane 3 first, rows top to bottom; every image row starts at bit 7 of its
// first byte. Leaves read map select at plane 0.
template <class A>
void get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* buffer) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    const uint32_t width = static_cast<uint32_t>(int32_t{x1} - x0 + 1);  // pixels
    const uint16_t row_bytes = static_cast<uint16_t>((width - 1) / 8 + 1);
    // No more rows than the height word and video memory hold: the header
    // says how many were taken.
    const uint32_t height = rows_within_memory(
        std::min<uint32_t>(static_cast<uint32_t>(int32_t{y1} - y0 + 1), MAX_IMAGE_ROWS), row_bytes,
        PLANE_BYTES);
    const uint8_t last_mask = static_cast<uint8_t>(0xFF << (7 - ((width - 1) & 7)));
    buffer[0] = static_cast<uint8_t>(height);
    buffer[1] = static_cast<uint8_t>(height >> 8);
    buffer[2] = static_cast<uint8_t>(row_bytes);
    buffer[3] = static_cast<uint8_t>(row_bytes >> 8);
    buffer[4] = last_mask;

    const unsigned s = static_cast<uint16_t>(x0) & 7;
    const uint16_t step = GraphState.bytes_per_line;
    const VideoPtr corner = video_ptr(A::pixel_address(x0, y0));
    uint8_t* out = buffer + IMAGE_HEADER;
    for (int plane = 3; plane >= 0; --plane) {
        gc_write(gc::READ_MAP, static_cast<uint8_t>(plane));
        VideoPtr row = corner;
        for (uint32_t r = 0; r < height; ++r) {
            // Byte b of the image is the word at b (byte b low, b + 1 high)
            // turned left by s.
            uint8_t low = dos::peekb(row.segment, row.offset);
            for (uint16_t b = 0; b < row_bytes; ++b) {
                const uint8_t high =
                    dos::peekb(row.segment, static_cast<uint16_t>(row.offset + b + 1));
                *out++ = static_cast<uint8_t>((low << s) | (high >> (8 - s)));
                low = high;
            }
            out[-1] &= last_mask;
            step_down(row, step);
        }
    }
}

// Combines the image with the screen by write_op, plane by plane. Read mode 1
// with colour don't care 00h makes every read yield FFh while it loads the
// latches, so a read-AND-write stores the image byte itself; the bit mask
// covers exactly the image's pixels. Leaves map mask 0Fh, colour don't care
// 00h and the begin_draw state.
template <class A>
void put_image(int16_t x, int16_t y, const uint8_t* buffer) {
    const uint16_t row_bytes = static_cast<uint16_t>(buffer[2] | (buffer[3] << 8));
    // A header claiming more than video memory holds (get_image never writes
    // one) is cut to the rows that fit: the buffer is read no further than
    // the largest image.
    const uint32_t height =
        rows_within_memory(buffer[0] | (uint32_t{buffer[1]} << 8), row_bytes, PLANE_BYTES);
    const uint8_t last_mask = buffer[4];

    end_draw();
    gc_write(gc::MODE, gc::READ_MODE_1);
    gc_write(gc::BIT_MASK, 0xFF);
    gc_write(gc::DONT_CARE, 0x00);
    gc_write(gc::ROTATE, GraphState.write_op);  // function select

    const unsigned s = static_cast<uint16_t>(x) & 7;
    // Masks of the row's first byte, its last image byte and the byte after,
    // which takes the last s pixels.
    const uint8_t first_mask = static_cast<uint8_t>(0xFF >> s);
    const uint8_t end_mask = static_cast<uint8_t>(((0xFF << (8 - s)) & 0xFF) | (last_mask >> s));
    const uint8_t single_mask = static_cast<uint8_t>(last_mask >> s);
    const uint8_t spill_mask = static_cast<uint8_t>((last_mask << (8 - s)) & 0xFF);
    const uint16_t step = GraphState.bytes_per_line;
    const VideoPtr corner = video_ptr(A::pixel_address(x, y));
    const size_t plane_bytes = size_t{height} * row_bytes;
    const auto and_write = [](VideoPtr p, uint16_t b, uint8_t value) {
        const uint16_t off = static_cast<uint16_t>(p.offset + b);
        const uint8_t screen = dos::peekb(p.segment, off);  // FFh, loads the latches
        dos::pokeb(p.segment, off, screen & value);
    };
    select_bit_mask();
    int current_mask = -1;
    const auto bit_mask = [&current_mask](uint8_t m) {
        if (m != current_mask) {
            set_bit_mask(m);
            current_mask = m;
        }
    };

    for (int plane = 3; plane >= 0; --plane) {
        seq_write(pc::vga_seq::MAP_MASK, static_cast<uint8_t>(1 << plane));
        const uint8_t* src = buffer + IMAGE_HEADER + size_t(3 - plane) * plane_bytes;
        VideoPtr row = corner;
        for (uint32_t r = 0; r < height && row_bytes != 0; ++r, src += row_bytes) {
            uint8_t carry = 0;  // the image bits shifted out of the previous byte
            for (uint16_t b = 0; b < row_bytes; ++b) {
                const uint8_t image = src[b];
                const uint8_t value = static_cast<uint8_t>((image >> s) | carry);
                carry = static_cast<uint8_t>((image << (8 - s)) & 0xFF);
                const bool last = b + 1 == row_bytes;
                bit_mask(row_bytes == 1 ? single_mask
                         : b == 0       ? first_mask
                         : last         ? end_mask
                                        : 0xFF);
                and_write(row, b, value);
            }
            if (spill_mask != 0) {
                bit_mask(spill_mask);
                and_write(row, row_bytes, carry);
            }
            step_down(row, step);
        }
    }
    seq_write(pc::vga_seq::MAP_MASK, ALL_PLANES);
    begin_draw();
}

template void get_image<RowAddressing>(int16_t, int16_t, int16_t, int16_t, uint8_t*);
template void get_image<WideAddressing>(int16_t, int16_t, int16_t, int16_t, uint8_t*);
template void put_image<RowAddressing>(int16_t, int16_t, const uint8_t*);
template void put_image<WideAddressing>(int16_t, int16_t, const uint8_t*);

}  // namespace planar
