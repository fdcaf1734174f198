// Scan-out: walks the adapter's scan lines as the CRTC does (start address,
// offset, row scan counter, line compare) and turns memory into RGBA through
// the attribute controller and the DAC.
#include "platform/scanout.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SCANOUT_HAS_SSSE3_PATH 1
#endif

namespace pc {

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t BLACK = OPAQUE;

// Entry b spreads a plane byte over four pixel pairs: byte k of the entry
// holds bit 7 - 2k of b (pixel 2k) in bit 0 and bit 6 - 2k (pixel 2k + 1) in
// bit 4. Four planes shifted by their number and ORed give, in byte k, the
// two 4-bit pixel values of pair k.
constexpr std::array<uint32_t, 256> make_pair_spread() {
    std::array<uint32_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            if (b & (0x80 >> (2 * k))) v |= 1u << (8 * k);
            if (b & (0x40 >> (2 * k))) v |= 1u << (8 * k + 4);
        }
        table[b] = v;
    }
    return table;
}
constexpr std::array<uint32_t, 256> PAIR_SPREAD = make_pair_spread();

#ifdef SCANOUT_HAS_SSSE3_PATH
// Byte i of entry b is bit 7 - i of b: one plane byte as eight pixel bits,
// leftmost pixel in the lowest byte.
constexpr std::array<uint64_t, 256> make_bit_spread() {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            if (b & (0x80 >> i)) v |= uint64_t{1} << (8 * i);
        }
        table[b] = v;
    }
    return table;
}
constexpr std::array<uint64_t, 256> BIT_SPREAD = make_bit_spread();
#endif

// 6-bit DAC component to 8 bits, full scale to full scale.
constexpr uint32_t widen(uint8_t v) {
    return static_cast<uint32_t>((v << 2) | (v >> 4));
}

uint32_t dac_rgba(const Vga& vga, uint8_t index) {
    const Rgb c = vga.dac(index & vga.pel_mask());
    return OPAQUE | (widen(c.r) << 16) | (widen(c.g) << 8) | widen(c.b);
}

// DAC index of a 4-bit pixel value: colour plane enable, palette register,
// colour select (bits 7-6 always; bits 5-4 when mode control bit 7 is set).
uint8_t attribute_index(const Vga& vga, uint8_t value) {
    const uint8_t v = value & vga.attr(vga_attr::PLANE_ENABLE) & 0x0F;
    const uint8_t palette = vga.attr(v) & 0x3F;
    const uint8_t select = vga.attr(vga_attr::COLOUR_SELECT);
    uint8_t index = (vga.attr(vga_attr::MODE_CONTROL) & 0x80)
                        ? static_cast<uint8_t>((palette & 0x0F) | ((select & 0x03) << 4))
                        : palette;
    return static_cast<uint8_t>(index | ((select & 0x0C) << 4));
}

// The colour a pixel value shows in the current format.
uint32_t value_rgba(const Vga& vga, uint8_t value) {
    if (vga.display().format == PixelFormat::planar16)
        return dac_rgba(vga, attribute_index(vga, value));
    return dac_rgba(vga, value);
}

// The 16 colours of the 4-bit pixel values, in the forms the row loops use.
struct Colours16 {
    std::array<uint64_t, 256> pairs;  // two pixels, first in the low nibble and low word
    alignas(16) uint8_t blue[16], green[16], red[16];  // channels, for byte shuffles
};

Colours16 make_colours16(const uint32_t (&rgba)[16]) {
    Colours16 c{};
    for (int i = 0; i < 256; ++i)
        c.pairs[i] = rgba[i & 15] | (uint64_t{rgba[i >> 4]} << 32);
    for (int v = 0; v < 16; ++v) {
        c.blue[v] = static_cast<uint8_t>(rgba[v]);
        c.green[v] = static_cast<uint8_t>(rgba[v] >> 8);
        c.red[v] = static_cast<uint8_t>(rgba[v] >> 16);
    }
    return c;
}

// Eight pixels per plane word: spread the four plane bytes into four pixel
// pairs, look each pair up as one 64-bit store.
void planar_row_scalar(const uint32_t* planes, uint32_t address, uint32_t bytes,
                       const Colours16& colours, uint32_t* out) {
    for (uint32_t j = 0; j < bytes; ++j) {
        const uint32_t w = planes[(address + j) & (Vga::PLANE_SIZE - 1)];
        const uint32_t quad = PAIR_SPREAD[w & 0xFF] | (PAIR_SPREAD[(w >> 8) & 0xFF] << 1) |
                              (PAIR_SPREAD[(w >> 16) & 0xFF] << 2) | (PAIR_SPREAD[w >> 24] << 3);
        for (int k = 0; k < 4; ++k) {
            const uint64_t two = colours.pairs[(quad >> (8 * k)) & 0xFF];
            std::memcpy(out + 2 * k, &two, sizeof two);
        }
        out += 8;
    }
}

#ifdef SCANOUT_HAS_SSSE3_PATH
// Sixteen pixels per step: their 4-bit values as bytes (bit spread of two
// plane words), then one byte shuffle per colour channel looks up all
// sixteen at once, and unpacking interleaves B, G, R, A into pixels.
__attribute__((target("ssse3"))) void planar_row_ssse3(const uint32_t* planes, uint32_t address,
                                                       uint32_t bytes, const Colours16& colours,
                                                       uint32_t* out) {
    auto values = [&](uint32_t j) {
        const uint32_t w = planes[(address + j) & (Vga::PLANE_SIZE - 1)];
        return BIT_SPREAD[w & 0xFF] | (BIT_SPREAD[(w >> 8) & 0xFF] << 1) |
               (BIT_SPREAD[(w >> 16) & 0xFF] << 2) | (BIT_SPREAD[w >> 24] << 3);
    };
    const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(colours.blue));
    const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(colours.green));
    const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(colours.red));
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
    uint32_t j = 0;
    for (; j + 2 <= bytes; j += 2) {
        const __m128i v = _mm_set_epi64x(static_cast<long long>(values(j + 1)),
                                         static_cast<long long>(values(j)));
        const __m128i b = _mm_shuffle_epi8(blue, v);
        const __m128i g = _mm_shuffle_epi8(green, v);
        const __m128i r = _mm_shuffle_epi8(red, v);
        const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
        const __m128i ra_lo = _mm_unpacklo_epi8(r, alpha), ra_hi = _mm_unpackhi_epi8(r, alpha);
        auto* dst = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
        _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
        out += 16;
    }
    if (j < bytes) planar_row_scalar(planes, address + j, bytes - j, colours, out);
}
#endif

// `bytes` plane bytes from `address` (wrapping in the plane) as 8 x bytes pixels.
void planar_row(const uint32_t* planes, uint32_t address, uint32_t bytes, const Colours16& colours,
                [[maybe_unused]] ScanPath path, uint32_t* out) {
#ifdef SCANOUT_HAS_SSSE3_PATH
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && path == ScanPath::fastest) {
        planar_row_ssse3(planes, address, bytes, colours, out);
        return;
    }
#endif
    planar_row_scalar(planes, address, bytes, colours, out);
}

// 256 colours: pixel i of the row is byte address + i of the CRTC's linear
// sequence, in which the memory address counter n fetches the four planes'
// bytes at plane offset n << shift (n = byte >> 2), each a DAC index in
// plane order. Shift 0 (byte mode) makes that the planes' bytes as one
// array; shift 2 (doubleword mode, mode 13h) uses one plane offset in four.
void chain4_row(const uint8_t* bytes, uint32_t address, uint32_t width, unsigned shift,
                const std::array<uint32_t, 256>& colours, uint32_t* out) {
    constexpr uint32_t mask = 4 * Vga::PLANE_SIZE - 1;
    if (shift == 0) {
        if (address + width <= mask) {
            const uint8_t* src = bytes + address;
            for (uint32_t x = 0; x < width; ++x)
                out[x] = colours[src[x]];
            return;
        }
        for (uint32_t x = 0; x < width; ++x)
            out[x] = colours[bytes[(address + x) & mask]];
        return;
    }
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t at = address + x;
        const uint32_t word = ((at >> 2) << shift) & (Vga::PLANE_SIZE - 1);
        out[x] = colours[bytes[word * 4 + (at & 3)]];
    }
}

}  // namespace

void scan_out(const Vga& vga, Frame& frame) {
    scan_out(vga, frame, ScanPath::fastest);
}

void scan_out(const Vga& vga, Frame& frame, ScanPath path) {
    const DisplayFormat& display = vga.display();
    if (display.format == PixelFormat::text || display.width == 0 || display.height == 0) {
        frame.width = frame.height = 0;
        frame.pixels.clear();
        return;
    }
    const uint32_t width = display.width, height = display.height;
    frame.width = display.width;
    frame.height = display.height;
    frame.pixels.resize(size_t{width} * height);
    uint32_t* pixels = frame.pixels.data();

    if (vga.seq(vga_seq::CLOCKING) & vga_seq::SCREEN_OFF) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), BLACK);
        return;
    }
    if (!vga.palette_enabled()) {
        // While the processor owns the palette the screen shows the overscan colour.
        std::fill(frame.pixels.begin(), frame.pixels.end(),
                  dac_rgba(vga, vga.attr(vga_attr::OVERSCAN)));
        return;
    }

    const bool planar = display.format == PixelFormat::planar16;
    const uint32_t start =
        (uint32_t{vga.crtc(vga_crtc::START_HIGH)} << 8) | vga.crtc(vga_crtc::START_LOW);
    const uint32_t offset = vga.crtc(vga_crtc::OFFSET);
    const uint8_t overflow = vga.crtc(vga_crtc::OVERFLOW);
    const uint8_t max_scan_reg = vga.crtc(vga_crtc::MAX_SCAN_LINE);
    const uint32_t line_compare = vga.crtc(vga_crtc::LINE_COMPARE) | (((overflow >> 4) & 1u) << 8) |
                                  (((max_scan_reg >> 6) & 1u) << 9);
    const uint32_t max_scan = max_scan_reg & 0x1F;
    const uint8_t pan_reg = vga.attr(vga_attr::PANNING);
    // Pixels of panning: 0-7 in the 16-colour modes, half steps in 256 colours.
    const uint32_t pan = planar ? (pan_reg & 7u) : ((pan_reg & 7u) >> 1);
    const bool split_unpanned = (vga.attr(vga_attr::MODE_CONTROL) & 0x20) != 0;
    // Plane offset of memory address counter n: n << 2 in doubleword mode,
    // n << 1 in word mode, n in byte mode.
    const unsigned address_shift = (vga.crtc(vga_crtc::UNDERLINE) & vga_crtc::DOUBLEWORD)     ? 2
                                   : (vga.crtc(vga_crtc::MODE_CONTROL) & vga_crtc::BYTE_MODE) ? 0
                                                                                              : 1;

    // Adapter scan lines per frame row (mode 13h: two).
    const uint32_t scan_lines = std::max<uint32_t>(display.scan_lines, height);
    const uint32_t row_scans = std::max<uint32_t>(1, scan_lines / height);

    Colours16 colours16{};
    std::array<uint32_t, 256> colours256{};
    if (planar) {
        uint32_t rgba[16];
        for (int v = 0; v < 16; ++v)
            rgba[v] = dac_rgba(vga, attribute_index(vga, static_cast<uint8_t>(v)));
        colours16 = make_colours16(rgba);
    } else {
        for (int i = 0; i < 256; ++i)
            colours256[i] = dac_rgba(vga, static_cast<uint8_t>(i));
    }
    // A panned or ragged planar row is built here, then copied from the pan.
    std::vector<uint32_t> row_buffer;
    const bool whole_bytes = width % 8 == 0;

    // Row address: in plane bytes (planar) or in chain4_row's sequence of bytes (256 colours).
    const uint32_t step = planar ? offset * 2 : offset * 8;
    uint32_t address = planar ? start : start * 4;
    uint32_t row_scan = vga.crtc(vga_crtc::PRESET_ROW_SCAN) & 0x1F;
    bool split = false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(vga.planes());
    for (uint32_t line = 0; line < scan_lines; ++line) {
        if (line % row_scans == 0 && line / row_scans < height) {
            uint32_t* out = pixels + size_t{line / row_scans} * width;
            const uint32_t shift = split && split_unpanned ? 0 : pan;
            if (!planar) {
                chain4_row(bytes, address + shift, width, address_shift, colours256, out);
            } else if (shift == 0 && whole_bytes) {
                planar_row(vga.planes(), address, width / 8, colours16, path, out);
            } else {
                const uint32_t n = (width + shift + 7) / 8;
                row_buffer.resize(size_t{n} * 8);
                planar_row(vga.planes(), address, n, colours16, path, row_buffer.data());
                std::memcpy(out, row_buffer.data() + shift, width * sizeof(uint32_t));
            }
        }
        if (line == line_compare) {
            address = 0;
            row_scan = 0;
            split = true;
        } else if (row_scan == max_scan) {
            row_scan = 0;
            address += step;
        } else {
            row_scan = (row_scan + 1) & 0x1F;
        }
    }
}

void draw_mouse_cursor(const Vga& vga, Frame& frame, int x, int y) {
    static constexpr uint16_t SCREEN_MASK[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                                 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x00FF,
                                                 0x30FF, 0xF87F, 0xF87F, 0xFCFF};
    static constexpr uint16_t CURSOR_MASK[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                                 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                                 0x0600, 0x0300, 0x0300, 0x0000};
    if (frame.pixels.size() < size_t{frame.width} * frame.height) return;  // not a frame
    // On pixel values the driver ANDs with the screen mask and XORs with the
    // cursor mask; on colours that is colour 0 where the screen is masked out
    // and an XOR with the colour of value 0Fh.
    const uint32_t background = value_rgba(vga, 0x00);
    const uint32_t invert = value_rgba(vga, 0x0F) & 0x00FFFFFFu;
    for (int r = 0; r < 16; ++r) {
        const int py = y + r;
        if (py < 0 || py >= frame.height) continue;
        uint32_t* row = frame.pixels.data() + size_t(py) * frame.width;
        for (int c = 0; c < 16; ++c) {
            const int px = x + c;
            if (px < 0 || px >= frame.width) continue;
            const uint16_t bit = static_cast<uint16_t>(0x8000 >> c);
            uint32_t p = (SCREEN_MASK[r] & bit) ? row[px] : background;
            if (CURSOR_MASK[r] & bit) p ^= invert;
            row[px] = p;
        }
    }
}

}  // namespace pc
