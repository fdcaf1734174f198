// The packed driver's characters, images and screen-to-screen block copies.
// They walk video memory with the same offset-and-bank cursor as the pixel
// routines (packed.h) and compute each address once.
#include <algorithm>
#include <array>
#include <bit>

#include "graphics/core/batches.h"
#include "graphics/core/clip.h"
#include "graphics/packed/packed.h"

namespace packed {

namespace {

// One side of a block copy: offset and bank, walked without touching the
// bank register (the copy selects each side's bank just before its access).
struct CopySide {
    uint16_t offset;
    uint8_t bank;

    void move(int32_t bytes) {
        const int32_t to = static_cast<int32_t>(offset) + bytes;
        offset = static_cast<uint16_t>(to);
        bank = static_cast<uint8_t>(bank + (to >> 16));
    }
};

CopySide side_at(int16_t x, int16_t y) {
    const Cursor c = cursor_at(x, y);
    return CopySide{c.offset, c.bank};
}

// The bank register as the copies drive it: index 0Eh is written to 3C4h
// once, and each bank change after that writes only the data port, 3C5h.
class CopyBanks {
  public:
    explicit CopyBanks(uint8_t selected) : selected_(selected) {
        dos::outp(port::SEQ_INDEX, seq::MODE_CONTROL_1);
    }
    void select(uint8_t bank) {
        if (bank == selected_) return;
        selected_ = bank;
        dos::outp(port::SEQ_DATA, register_value(bank));
    }

  private:
    uint8_t selected_;
};

// A copy reads each byte and writes it back elsewhere; the read loads the
// latches from the source's 4-byte group, so under AND, OR or XOR the
// written byte would be combined with a latch that, in chain-4, need not
// even be the source byte. The copy therefore runs with the function select
// at replace and puts write_op back afterwards: a copy is exact under every
// write_op.
class ReplaceWhileCopying {
  public:
    ReplaceWhileCopying() {
        dos::outpw(port::GC_INDEX, static_cast<uint16_t>((WRITE_REPLACE << 8) | gc::ROTATE));
    }
    ~ReplaceWhileCopying() {
        dos::outpw(port::GC_INDEX, static_cast<uint16_t>((GraphState.write_op << 8) | gc::ROTATE));
    }
    ReplaceWhileCopying(const ReplaceWhileCopying&) = delete;
    ReplaceWhileCopying& operator=(const ReplaceWhileCopying&) = delete;
};

// Rows y0..y1 (ordered) of a copy, as many as video memory holds rows of
// `width` bytes: a block with wild corners keeps its top rows.
uint32_t block_rows(int16_t y0, int16_t y1, uint32_t width) {
    return rows_within_memory(static_cast<uint32_t>(int32_t{y1} - y0 + 1), width,
                              VIDEO_MEMORY_BYTES);
}

// Whole rows of `width` bytes an ImageBuffer can hold with `height` rows asked
// for: never more than MAX_IMAGE_PIXELS pixels.
uint32_t image_rows(uint32_t height, uint32_t width) {
    if (width == 0) return 0;
    return std::min(height, MAX_IMAGE_PIXELS / width);
}

}  // namespace

namespace {

// Each byte with its bits in reverse order.
constexpr std::array<uint8_t, 256> REVERSED = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            r |= ((v >> b) & 1u) << (7 - b);
        table[v] = static_cast<uint8_t>(r);
    }
    return table;
}();

// The glyph at setup, each 1 bit a hscale x vscale block of colour, 0 bits
// leaving the screen as it is, of each of its first `lines` scan lines the
// first `width` pixels (char_setup's clip). SCALED false: hscale and vscale
// are 1, known here so that the loops fold away.
template <bool SCALED, class Run, class Glyph>
[[gnu::always_inline]] inline void draw_glyph(Run& run, const CharSetup& setup, Glyph glyph,
                                              const Pen& pen, uint32_t line_bytes, uint8_t hscale,
                                              uint8_t vscale) {
    if constexpr (!SCALED) hscale = vscale = 1;
    const uint32_t width = setup.width;
    const uint16_t seg = pen.seg;
    const uint8_t colour = pen.colour;
    // Glyph columns drawn whole, and the pixels drawn of the one after (when
    // the clip cuts through it); the glyph bits of the columns left of the cut.
    const uint32_t whole = width / hscale;
    const uint32_t part = width % hscale;
    const uint32_t drawn = whole + (part != 0 ? 1 : 0);
    const uint8_t columns = drawn >= 8 ? 0xFF : static_cast<uint8_t>((1u << drawn) - 1);
    // A scan line no step of which carries: no bank is selected and only the
    // offset moves, the pixel stores of the 1 bits left to right. With the
    // bits reversed, bit i is pixel i and the lowest 1 bit is the next pixel.
    const auto store_line = [&](uint16_t line_offset, uint8_t bits) __attribute__((always_inline)) {
        for (unsigned left = REVERSED[bits] & columns; left != 0; left &= left - 1) {
            const int i = std::countr_zero(left);
            const uint32_t n = !SCALED ? 1 : static_cast<uint32_t>(i) == whole ? part : hscale;
            const auto offset = static_cast<uint16_t>(line_offset + i * hscale);
            for (uint32_t h = 0; h < n; ++h)
                run.exchange(seg, static_cast<uint16_t>(offset + h), colour);
        }
    };
    Cursor at{setup.pixel.offset, setup.pixel.bank};
    uint32_t lines = setup.lines;
    // A glyph whose scan lines, and the step after the last one, stay in the
    // bank (text away from a bank edge) walks without the tests for one.
    const uint64_t last_line = at.offset + uint64_t{lines - 1} * line_bytes;
    if (last_line + width <= 0xFFFF && last_line + line_bytes <= 0xFFFF) {
        uint16_t offset = at.offset;
        for (uint16_t row = 0; lines != 0; ++row) {
            const uint8_t bits = glyph[row];
            for (uint8_t line = 0; line < vscale && lines != 0; ++line, --lines) {
                store_line(offset, bits);
                offset = static_cast<uint16_t>(offset + line_bytes);
            }
        }
        return;
    }
    for (uint16_t row = 0; lines != 0; ++row) {
        const uint8_t bits = glyph[row];
        for (uint8_t line = 0; line < vscale && lines != 0; ++line, --lines) {
            const Cursor start = at;
            if (at.offset + width <= 0xFFFF) [[likely]] {
                store_line(at.offset, bits);
            } else {
                uint32_t left = width;
                for (uint8_t mask = 0x80; mask != 0 && left != 0; mask >>= 1) {
                    const uint32_t n = std::min<uint32_t>(hscale, left);
                    left -= n;
                    if ((bits & mask) == 0) {
                        at.advance(run, static_cast<int32_t>(n));
                        continue;
                    }
                    for (uint32_t h = 0; h < n; ++h) {
                        run.exchange(seg, at.offset, colour);
                        at.step_right(run);
                    }
                }
            }
            // The next scan line starts bytes_per_line after this one's start,
            // in the bank that addition lands in; the line itself may already
            // have carried into it.
            const uint32_t next = start.offset + line_bytes;
            const uint8_t bank = static_cast<uint8_t>(start.bank + (next >> 16));
            at.offset = static_cast<uint16_t>(next);
            if (bank != at.bank) {
                at.bank = bank;
                select_bank(run, bank);
            }
        }
    }
}

// The glyph's rows where they lie, read one at a time as the walk reaches them.
struct FarGlyph {
    dos::FarPtr at;
    uint8_t operator[](uint16_t row) const {
        return dos::peekb(at.segment, static_cast<uint16_t>(at.offset + row));
    }
};

// Glyph rows a run's caller reads in advance; taller glyphs, and glyphs in
// the adapter's window (whose reads load the latches), are read between the
// pixel stores by the separate calls.
constexpr uint32_t MAX_GLYPH_ROWS = 32;

// Reads the glyph rows the scan lines of `setup` take into `out`; false when
// they are more than MAX_GLYPH_ROWS or lie in the adapter's window.
bool read_glyph(const CharSetup& setup, uint32_t vscale, uint8_t (&out)[MAX_GLYPH_ROWS]) {
    const uint32_t rows = (setup.lines + vscale - 1) / vscale;
    if (rows > MAX_GLYPH_ROWS) return false;
    for (uint32_t row = 0; row < rows; ++row) {
        const auto offset = static_cast<uint16_t>(setup.glyph.offset + row);
        if (dos::linear(setup.glyph.segment, offset) - 0xA0000u < 0x20000u) return false;
    }
    for (uint32_t row = 0; row < rows; ++row)
        out[row] = dos::peekb(setup.glyph.segment, static_cast<uint16_t>(setup.glyph.offset + row));
    return true;
}

}  // namespace

// Each 1 bit of the glyph becomes a text_hscale x text_vscale block of
// text_colour; 0 bits leave the screen as it is. The corner is clipped, and
// the glyph cut where it passes the clip (char_setup). Text at scale 1 has a
// walk of its own. A run draws the glyph from its rows read beforehand, as
// nothing but the run may reach the machine inside it.
template <Via V>
[[gnu::flatten]] void draw_char(int16_t code, int16_t x, int16_t y) {
    if (V == Via::run && GraphState.write_op != WRITE_REPLACE) {
        draw_char<Via::calls>(code, x, y);
        return;
    }
    CharSetup setup;
    if (char_setup(code, x, y, setup)) return;
    if (setup.width == 0 || setup.lines == 0) return;  // a scale of 0: nothing drawn
    const uint8_t hscale = GraphState.text_hscale;
    const uint8_t vscale = GraphState.text_vscale;
    const Pen pen{GraphState.video_seg, GraphState.text_colour,
                  GraphState.write_op == WRITE_REPLACE};
    const uint32_t line_bytes = GraphState.bytes_per_line;
    uint8_t glyph[MAX_GLYPH_ROWS];
    if (V == Via::calls || !read_glyph(setup, vscale, glyph)) {
        // The separate calls, each glyph row read where its first scan line starts.
        Calls calls;
        const FarGlyph far{setup.glyph};
        if (hscale == 1 && vscale == 1) {
            draw_glyph<false>(calls, setup, far, pen, line_bytes, 1, 1);
        } else {
            draw_glyph<true>(calls, setup, far, pen, line_bytes, hscale, vscale);
        }
        return;
    }
    dos::packed_run([&](auto& run) __attribute__((always_inline)) {
        if (hscale == 1 && vscale == 1) {
            draw_glyph<false>(run, setup, +glyph, pen, line_bytes, 1, 1);
        } else {
            draw_glyph<true>(run, setup, +glyph, pen, line_bytes, hscale, vscale);
        }
    });
}

template void draw_char<Via::run>(int16_t, int16_t, int16_t);
template void draw_char<Via::calls>(int16_t, int16_t, int16_t);

// One run for the whole batch, the glyphs read before it, each character's
// bank selected as pixel_address selects it. Under the other write_ops, or
// with a font that cannot be read ahead, a character at a time.
[[gnu::flatten]] void draw_chars(const char* text, size_t count, int16_t x, int16_t y, uint16_t dx,
                                 uint16_t dy) {
    if (count == 0) return;
    GlyphCopies glyphs;
    if (GraphState.write_op != WRITE_REPLACE || !glyphs.read(text, count)) {
        for (size_t i = 0; i < count; ++i) {
            draw_char<Via::run>(static_cast<signed char>(text[i]), x, y);
            x = static_cast<int16_t>(x + dx);
            y = static_cast<int16_t>(y + dy);
        }
        return;
    }
    const CharClip clip;
    const uint8_t hscale = GraphState.text_hscale;
    const uint8_t vscale = GraphState.text_vscale;
    const Pen pen{GraphState.video_seg, GraphState.text_colour, true};
    const uint16_t line_bytes = GraphState.bytes_per_line;
    dos::packed_run([&](auto& run) __attribute__((always_inline)) {
        for (size_t i = 0; i < count; ++i) {
            CharSetup setup;
            if (!clip.cut(x, y, setup.lines, setup.width)) {
                const Cursor at = cursor_at(run, x, y, line_bytes);
                setup.pixel.offset = at.offset;
                setup.pixel.bank = at.bank;
                const uint8_t* glyph = glyphs[static_cast<uint8_t>(text[i])];
                if (setup.width == 0 || setup.lines == 0) {
                    // a scale of 0: nothing drawn
                } else if (hscale == 1 && vscale == 1) {
                    draw_glyph<false>(run, setup, glyph, pen, line_bytes, 1, 1);
                } else {
                    draw_glyph<true>(run, setup, glyph, pen, line_bytes, hscale, vscale);
                }
            }
            x = static_cast<int16_t>(x + dx);
            y = static_cast<int16_t>(y + dy);
        }
    });
}

// ImageBuffer: height (word), width (word), a 0 byte, then height x width
// colour bytes, rows top first. Only whole rows that keep the buffer within
// 65,536 bytes are taken; the header's height says how many.
void get_image(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* buffer) {
    order_rect6(x0, y0, x1, y1);
    const uint32_t width = static_cast<uint32_t>(int32_t{x1} - x0 + 1);
    const uint32_t rows = image_rows(static_cast<uint32_t>(int32_t{y1} - y0 + 1), width);
    const uint16_t stored_width = static_cast<uint16_t>(std::min<uint32_t>(width, 0xFFFF));
    buffer[0] = static_cast<uint8_t>(rows);
    buffer[1] = static_cast<uint8_t>(rows >> 8);
    buffer[2] = static_cast<uint8_t>(stored_width);
    buffer[3] = static_cast<uint8_t>(stored_width >> 8);
    buffer[4] = 0;
    if (rows == 0) return;
    const uint16_t seg = GraphState.video_seg;
    const int32_t row_advance = int32_t{GraphState.bytes_per_line} - static_cast<int32_t>(width);
    uint8_t* out = buffer + IMAGE_HEADER_BYTES;
    Cursor at = cursor_at(x0, y0);
    for (uint32_t row = 0; row < rows; ++row) {
        if (at.offset + width <= 0xFFFF) {
            dos::copy_from_far(out, seg, at.offset, width);
            at.offset = static_cast<uint16_t>(at.offset + width);
            out += width;
        } else {
            for (uint32_t i = 0; i < width; ++i) {
                *out++ = dos::peekb(seg, at.offset);
                at.step_right();
            }
        }
        at.advance(row_advance);
    }
}

// Puts an image taken by get_image with its top-left pixel at (x, y), through
// write_op. No clipping: a row past the right edge runs on into the next scan
// line. Reads no more than 65,536 bytes of the buffer whatever its header says.
void put_image(int16_t x, int16_t y, const uint8_t* buffer) {
    const uint32_t height = buffer[0] | (uint32_t{buffer[1]} << 8);
    const uint32_t width = buffer[2] | (uint32_t{buffer[3]} << 8);
    const uint32_t rows = image_rows(height, width);
    if (rows == 0) return;
    const uint16_t seg = GraphState.video_seg;
    const bool replace = GraphState.write_op == WRITE_REPLACE;
    const int32_t row_advance = int32_t{GraphState.bytes_per_line} - static_cast<int32_t>(width);
    const uint8_t* in = buffer + IMAGE_HEADER_BYTES;
    Cursor at = cursor_at(x, y);
    for (uint32_t row = 0; row < rows; ++row) {
        if (replace && at.offset + width <= 0xFFFF) {
            dos::copy_to_far(seg, at.offset, in, width);
            at.offset = static_cast<uint16_t>(at.offset + width);
            in += width;
        } else {
            for (uint32_t i = 0; i < width; ++i) {
                dos::xchgb(seg, at.offset, *in++);
                at.step_right();
            }
        }
        at.advance(row_advance);
    }
}

// The block from (x0, y0) to (x1, y1) moved to (dest_x, dest_y), a row at a
// time. Forward: from its top-left byte, rows down, each left to right, for
// a destination above the source or on the same rows to its left. Backward:
// from its bottom-right byte, rows up, each right to left, for one below or
// to the right. Each side walks with its own offset and bank. While the
// bytes of the row still to move, and the step after the last of them, stay
// in one bank on both sides and the banks are equal, they move as one block
// (a plain byte loop there would select no bank and move the same bytes);
// otherwise one byte moves, each side's bank selected just before its
// access, and the test is made again.
template <Direction D>
void copy_block(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x, int16_t dest_y) {
    constexpr bool FORWARD = D == Direction::forward;
    constexpr int32_t STEP = FORWARD ? 1 : -1;
    order_rect6(x0, y0, x1, y1);
    const uint32_t width = static_cast<uint32_t>(int32_t{x1} - x0 + 1);
    const uint32_t rows = block_rows(y0, y1, width);
    y1 = static_cast<int16_t>(y0 + rows - 1);  // the block copy_block would move
    const int32_t row_advance = int32_t{GraphState.bytes_per_line} - static_cast<int32_t>(width);
    const uint16_t seg = GraphState.video_seg;
    CopySide src = FORWARD ? side_at(x0, y0) : side_at(x1, y1);
    CopySide dst = FORWARD ? side_at(dest_x, dest_y)
                           : side_at(static_cast<int16_t>(dest_x + (x1 - x0)),
                                     static_cast<int16_t>(dest_y + (y1 - y0)));
    const ReplaceWhileCopying replace;
    CopyBanks banks(dst.bank);
    // n bytes from each offset on in the direction of the copy, and the step
    // after them, stay in the offset's bank.
    const auto fits = [](uint16_t offset, uint32_t n) {
        return FORWARD ? offset + n <= 0xFFFF : offset >= n;
    };
    for (uint32_t row = 0; row < rows; ++row) {
        uint32_t n = width;  // bytes of this row still to move
        while (n > 0) {
            if (src.bank == dst.bank && fits(src.offset, n) && fits(dst.offset, n)) {
                banks.select(src.bank);
                if constexpr (FORWARD) {
                    dos::rep_movsb(seg, dst.offset, seg, src.offset, n);
                } else {
                    dos::rep_movsb_down(seg, dst.offset, seg, src.offset, n);
                }
                src.offset = static_cast<uint16_t>(src.offset + STEP * static_cast<int32_t>(n));
                dst.offset = static_cast<uint16_t>(dst.offset + STEP * static_cast<int32_t>(n));
                break;
            }
            banks.select(src.bank);
            const uint8_t v = dos::peekb(seg, src.offset);
            banks.select(dst.bank);
            dos::pokeb(seg, dst.offset, v);
            src.move(STEP);
            dst.move(STEP);
            --n;
        }
        src.move(STEP * row_advance);
        dst.move(STEP * row_advance);
    }
}

template void copy_block<Direction::forward>(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);
template void copy_block<Direction::backward>(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);

}  // namespace packed
