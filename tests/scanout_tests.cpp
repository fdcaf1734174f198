// Scan-out: the picture computed from video memory and the adapter's
// registers (start address, offset, panning, line compare, attribute
// controller, DAC, screen off), and the mouse arrow drawn over it.
#include <gtest/gtest.h>

#include <random>

#include "hosts/headless/headless.h"
#include "platform/scanout.h"
#include "platform/vga.h"
#include "platform/vga_modes.h"

namespace {

using pc::Frame;
using pc::Vga;
namespace port = pc::vga_port;

// DAC entry i gets a colour that tells i apart: red = i & 3Fh, green = i >> 2,
// blue = 3Fh - (i & 3Fh).
uint32_t distinct_rgba(uint8_t i) {
    auto widen = [](uint32_t v) { return (v << 2) | (v >> 4); };
    return 0xFF000000u | (widen(i & 0x3Fu) << 16) | (widen(i >> 2u) << 8) |
           widen(0x3Fu - (i & 0x3Fu));
}

void load_distinct_dac(Vga& vga) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        vga.write_dac(v, pc::Rgb{static_cast<uint8_t>(v & 0x3F), static_cast<uint8_t>(v >> 2),
                                 static_cast<uint8_t>(0x3F - (v & 0x3F))});
    }
}

// Planar 640 x 480 with palette register i = i and the distinct DAC.
Vga planar_vga() {
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    for (uint8_t i = 0; i < 16; ++i)
        vga.write_attr(i, i);
    load_distinct_dac(vga);
    return vga;
}

void write_crtc(Vga& vga, uint8_t index, uint8_t value) {
    vga.port_write(port::CRTC_INDEX, index);
    vga.port_write(port::CRTC_DATA, value);
}

void set_start(Vga& vga, uint16_t start) {
    write_crtc(vga, pc::vga_crtc::START_HIGH, static_cast<uint8_t>(start >> 8));
    write_crtc(vga, pc::vga_crtc::START_LOW, static_cast<uint8_t>(start));
}

void set_line_compare(Vga& vga, uint16_t line) {
    write_crtc(vga, pc::vga_crtc::LINE_COMPARE, static_cast<uint8_t>(line));
    const uint8_t overflow = vga.crtc(pc::vga_crtc::OVERFLOW);
    write_crtc(vga, pc::vga_crtc::OVERFLOW,
               static_cast<uint8_t>((overflow & ~0x10) | ((line >> 4) & 0x10)));
    const uint8_t max_scan = vga.crtc(pc::vga_crtc::MAX_SCAN_LINE);
    write_crtc(vga, pc::vga_crtc::MAX_SCAN_LINE,
               static_cast<uint8_t>((max_scan & ~0x40) | ((line >> 3) & 0x40)));
}

// Sets a 4-bit value for pixel x of the planar byte row starting at `row`.
void put_planar_pixel(Vga& vga, uint32_t row, int x, uint8_t value) {
    const uint32_t offset = row + static_cast<uint32_t>(x) / 8;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    for (int p = 0; p < 4; ++p) {
        const uint8_t old = vga.plane_byte(p, offset);
        vga.set_plane_byte(p, offset,
                           static_cast<uint8_t>((value >> p) & 1 ? old | bit : old & ~bit));
    }
}

// Compares every pixel against `expected(x, y)`; on a mismatch saves the
// picture for a person to look at and reports the first bad pixel.
template <typename Expected>
void expect_frame(const Frame& frame, const char* name, Expected expected) {
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t want = expected(x, y);
            const uint32_t got = frame.pixels[size_t(y) * frame.width + x];
            if (got != want) {
                const std::string path = headless::save_test_picture(frame, name);
                ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is " << std::hex << got
                              << ", expected " << want << "; picture in " << path;
                return;
            }
        }
    }
}

// A test pattern: the row at plane offset `row` gets value (x + tag) mod 16 at
// pixels 8 <= x < 64, so rows and their origins can be told apart. The first
// byte stays 0: panning shows it at the end of the line above.
void tag_row(Vga& vga, uint32_t row, uint8_t tag) {
    for (int x = 8; x < 64; ++x)
        put_planar_pixel(vga, row, x, static_cast<uint8_t>((x + tag) & 15));
}

uint32_t tagged(int x, uint8_t tag) {
    return x >= 8 && x < 64 ? distinct_rgba(static_cast<uint8_t>((x + tag) & 15))
                            : distinct_rgba(0);
}

TEST(scanout_planar, pixel_bits_planes_and_frame_size) {
    Vga vga = planar_vga();
    // Byte 0 of line 0: plane p holds bit p of the pixel values 1, 2, 4, 8.
    const uint8_t planes[4] = {0x80, 0x40, 0x20, 0x10};
    for (int p = 0; p < 4; ++p)
        vga.set_plane_byte(p, 0, planes[p]);
    vga.set_plane_byte(0, 80 + 79, 0x01);  // last pixel of line 1: value 1
    Frame frame;
    pc::scan_out(vga, frame);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    expect_frame(frame, "scanout_planar_bits", [](int x, int y) {
        if (y == 0 && x < 4) return distinct_rgba(static_cast<uint8_t>(1 << x));
        if (y == 1 && x == 639) return distinct_rgba(1);
        return distinct_rgba(0);
    });
}

TEST(scanout_planar, start_address_offset_and_panning) {
    struct Case {
        const char* name;
        uint16_t start;
        uint8_t offset;  // words per line
        uint8_t pan;
    };
    constexpr Case cases[] = {
        {"scanout_start_0", 0, 40, 0},
        {"scanout_start_161_pan_5", 161, 40, 5},
        {"scanout_wide_lines_pan_7", 3, 80, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vga vga = planar_vga();
        set_start(vga, c.start);
        write_crtc(vga, pc::vga_crtc::OFFSET, c.offset);
        vga.port_read(port::INPUT_STATUS_1, 0);
        vga.port_write(port::ATTR_INDEX, 0x33);
        vga.port_write(port::ATTR_INDEX, c.pan);
        // Rows 0, 1 and 479 of the display, tagged with their number.
        const uint32_t bytes_per_line = 2u * c.offset;
        for (uint32_t y : {0u, 1u, 479u})
            tag_row(vga, c.start + y * bytes_per_line, static_cast<uint8_t>(y));
        Frame frame;
        pc::scan_out(vga, frame);
        expect_frame(frame, c.name, [&](int x, int y) {
            const int source = x + c.pan;  // pixel of the tagged row shown at x
            if (y == 0 || y == 1 || y == 479) return tagged(source, static_cast<uint8_t>(y));
            return distinct_rgba(0);
        });
    }
}

TEST(scanout_planar, line_compare_splits_to_address_zero) {
    for (bool unpanned_below : {false, true}) {
        SCOPED_TRACE(unpanned_below);
        Vga vga = planar_vga();
        set_start(vga, 8000);
        set_line_compare(vga, 299);  // scan line 300 shows address 0
        vga.port_read(port::INPUT_STATUS_1, 0);
        vga.port_write(port::ATTR_INDEX, 0x33);
        vga.port_write(port::ATTR_INDEX, 3);
        if (unpanned_below) vga.write_attr(pc::vga_attr::MODE_CONTROL, 0x21);
        tag_row(vga, 8000 + 299 * 80, 7);  // last line above the split
        tag_row(vga, 0, 1);                // first line below
        tag_row(vga, 80, 2);
        Frame frame;
        pc::scan_out(vga, frame);
        const int pan_below = unpanned_below ? 0 : 3;
        expect_frame(frame, "scanout_split", [&](int x, int y) {
            if (y == 299) return tagged(x + 3, 7);
            if (y == 300) return tagged(x + pan_below, 1);
            if (y == 301) return tagged(x + pan_below, 2);
            return distinct_rgba(0);
        });
    }
}

TEST(scanout_planar, line_compare_above_512_uses_bit_9) {
    Vga vga;
    pc::bios::program_mode(vga, 0x5F);
    for (uint8_t i = 0; i < 16; ++i)
        vga.write_attr(i, i);
    load_distinct_dac(vga);
    set_start(vga, 128);  // line 0 of the display is memory line 1
    set_line_compare(vga, 600);
    tag_row(vga, 0, 5);
    tag_row(vga, 128 * 601, 9);  // where line 600 would come from without the split
    Frame frame;
    pc::scan_out(vga, frame);
    ASSERT_EQ(frame.width, 1024);
    expect_frame(frame, "scanout_split_1024", [](int x, int y) {
        if (y == 601) return tagged(x, 5);
        if (y == 600) return tagged(x, 9);
        return distinct_rgba(0);
    });
}

TEST(scanout_planar, attribute_path_to_dac) {
    struct Case {
        const char* name;
        uint8_t plane_enable, mode_control, colour_select, pel_mask, palette_15;
        uint8_t dac_index;  // shown for pixel value 15
    };
    constexpr Case cases[] = {
        {"identity", 0x0F, 0x01, 0x00, 0xFF, 0x0F, 0x0F},
        {"palette_register", 0x0F, 0x01, 0x00, 0xFF, 0x3A, 0x3A},
        {"plane_enable", 0x05, 0x01, 0x00, 0xFF, 0x0F, 0x05},
        {"colour_select_bits_7_6", 0x0F, 0x01, 0x0C, 0xFF, 0x3A, 0xFA},
        {"colour_select_bits_5_4", 0x0F, 0x81, 0x0E, 0xFF, 0x3A, 0xEA},
        {"pel_mask", 0x0F, 0x01, 0x00, 0x33, 0x3A, 0x32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vga vga = planar_vga();
        // Palette register 5 is needed by the plane enable case.
        vga.write_attr(0x0F, c.palette_15);
        vga.write_attr(pc::vga_attr::PLANE_ENABLE, c.plane_enable);
        vga.write_attr(pc::vga_attr::MODE_CONTROL, c.mode_control);
        vga.write_attr(pc::vga_attr::COLOUR_SELECT, c.colour_select);
        vga.port_write(port::DAC_MASK, c.pel_mask);
        for (int p = 0; p < 4; ++p)
            vga.set_plane_byte(p, 0, 0x80);
        Frame frame;
        pc::scan_out(vga, frame);
        EXPECT_EQ(frame.pixels[0], distinct_rgba(c.dac_index));
    }
}

TEST(scanout_planar, dac_widens_six_bits_to_eight) {
    Vga vga = planar_vga();
    vga.write_dac(0, pc::Rgb{0x3F, 0x20, 0x01});
    Frame frame;
    pc::scan_out(vga, frame);
    EXPECT_EQ(frame.pixels[0], 0xFFFF8204u);
}

TEST(scanout_planar, screen_off_and_palette_access_blank_the_picture) {
    Vga vga = planar_vga();
    for (int p = 0; p < 4; ++p)
        vga.set_plane_byte(p, 0, 0xFF);
    vga.write_attr(pc::vga_attr::OVERSCAN, 0x21);
    Frame frame;
    vga.write_seq(pc::vga_seq::CLOCKING, 0x21);
    pc::scan_out(vga, frame);
    expect_frame(frame, "scanout_screen_off", [](int, int) { return 0xFF000000u; });

    vga.write_seq(pc::vga_seq::CLOCKING, 0x01);
    vga.port_read(port::INPUT_STATUS_1, 0);
    vga.port_write(port::ATTR_INDEX, 0x00);  // PAS clear: the processor owns the palette
    pc::scan_out(vga, frame);
    expect_frame(frame, "scanout_pas_clear", [](int, int) { return distinct_rgba(0x21); });

    vga.port_write(port::ATTR_INDEX, 0x00);  // data for register 00h
    vga.port_write(port::ATTR_INDEX, 0x20);  // PAS set again
    pc::scan_out(vga, frame);
    EXPECT_EQ(frame.pixels[0], distinct_rgba(0x0F));
}

TEST(scanout_planar, fastest_and_portable_paths_agree) {
    std::mt19937 rng(31);
    constexpr uint8_t modes[] = {0x12, 0x10, 0x5B, 0x5F};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Vga vga;
        pc::bios::program_mode(vga, modes[round % 4]);
        for (uint32_t a = 0; a < Vga::PLANE_SIZE; ++a)
            vga.set_plane_byte(static_cast<int>(rng() % 4), a, static_cast<uint8_t>(rng()));
        for (uint8_t i = 0; i < 16; ++i)
            vga.write_attr(i, static_cast<uint8_t>(rng()));
        load_distinct_dac(vga);
        vga.write_attr(pc::vga_attr::PLANE_ENABLE, static_cast<uint8_t>(rng()));
        vga.write_attr(pc::vga_attr::COLOUR_SELECT, static_cast<uint8_t>(rng()));
        vga.write_attr(pc::vga_attr::MODE_CONTROL, static_cast<uint8_t>(rng() % 2 ? 0x81 : 0x21));
        vga.write_attr(pc::vga_attr::PANNING, static_cast<uint8_t>(rng() % 8));
        set_start(vga, static_cast<uint16_t>(rng()));
        set_line_compare(vga, static_cast<uint16_t>(rng() % 1024));
        Frame fastest, portable;
        pc::scan_out(vga, fastest, pc::ScanPath::fastest);
        pc::scan_out(vga, portable, pc::ScanPath::portable);
        ASSERT_EQ(fastest.pixels.size(), portable.pixels.size());
        expect_frame(fastest, "scanout_paths",
                     [&](int x, int y) { return portable.pixels[size_t(y) * portable.width + x]; });
    }
}

TEST(scanout_chain4, start_offset_and_double_scanned_line_compare) {
    Vga vga;
    pc::bios::program_mode(vga, 0x13);
    load_distinct_dac(vga);
    // Byte a of mode 13h holds (a mod 251), so every line shows where it
    // came from; the standard VGA keeps byte a in plane a & 3 at offset a & ~3.
    for (uint32_t a = 0; a < 0x10000; ++a)
        vga.set_plane_byte(a & 3, a & ~3u, static_cast<uint8_t>(a % 251));
    set_start(vga, 20);  // 80 bytes in
    // Compare at scan line 100: scan line 101 restarts at 0, so frame row 50
    // (scan lines 100 and 101) shows memory row 50 and row 51 shows row 0 of
    // memory, twice scanned from scan line 101 on.
    set_line_compare(vga, 100);
    Frame frame;
    pc::scan_out(vga, frame);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    expect_frame(frame, "scanout_chain4", [](int x, int y) {
        const uint32_t a = y <= 50 ? 80 + uint32_t(y) * 320 + x : uint32_t(y - 51) * 320 + x;
        return distinct_rgba(static_cast<uint8_t>(a % 251));
    });
    // Odd compare: the split falls on a row boundary.
    set_line_compare(vga, 199);
    pc::scan_out(vga, frame);
    expect_frame(frame, "scanout_chain4_199", [](int x, int y) {
        const uint32_t a = y < 100 ? 80 + uint32_t(y) * 320 + x : uint32_t(y - 100) * 320 + x;
        return distinct_rgba(static_cast<uint8_t>(a % 251));
    });
}

// The CRTC's addressing decides which plane offset its memory address
// counter n reads, whatever the processor's layout: n << 2 in doubleword
// mode (14h bit 6), n << 1 in word mode (17h bit 6 clear), n in byte mode.
// Pixel x of row y comes from counter start + y x 2 x offset + x / 4, plane
// x mod 4.
TEST(scanout_chain4, address_counter_follows_doubleword_word_and_byte_mode) {
    struct Case {
        const char* name;
        uint8_t underline, mode_control;  // CRTC 14h, 17h
        unsigned shift;
    };
    constexpr Case cases[] = {
        {"doubleword", 0x40, 0xA3, 2},
        {"doubleword_over_byte_mode", 0x40, 0xE3, 2},
        {"word", 0x00, 0xA3, 1},
        {"byte", 0x00, 0xE3, 0},
    };
    for (const uint8_t mode : {0x13, 0x5C}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << std::hex << int(mode));
            Vga vga;
            pc::bios::program_mode(vga, mode);
            load_distinct_dac(vga);
            for (uint32_t o = 0; o < Vga::PLANE_SIZE; ++o)
                for (int p = 0; p < 4; ++p)
                    vga.set_plane_byte(p, o, static_cast<uint8_t>((o * 4 + p) % 253));
            write_crtc(vga, pc::vga_crtc::UNDERLINE, c.underline);
            write_crtc(vga, pc::vga_crtc::MODE_CONTROL, c.mode_control);
            set_start(vga, 7);
            const uint32_t offset = vga.crtc(pc::vga_crtc::OFFSET);
            Frame frame;
            pc::scan_out(vga, frame);
            expect_frame(frame, c.name, [&](int x, int y) {
                const uint32_t n = 7 + uint32_t(y) * 2 * offset + uint32_t(x) / 4;
                const uint32_t o = (n << c.shift) % Vga::PLANE_SIZE;
                return distinct_rgba(static_cast<uint8_t>((o * 4 + uint32_t(x) % 4) % 253));
            });
        }
    }
}

// Mode 13h unchained (chain-4 off, byte mode, as programs do for four
// pages): a planar write of plane p at offset o shows as pixel 4o + p.
TEST(scanout_chain4, unchained_mode_13h_shows_planar_writes_four_pixels_a_byte) {
    Vga vga;
    pc::bios::program_mode(vga, 0x13);
    load_distinct_dac(vga);
    vga.write_seq(pc::vga_seq::MEMORY_MODE, 0x06);
    write_crtc(vga, pc::vga_crtc::UNDERLINE, 0x00);
    write_crtc(vga, pc::vga_crtc::MODE_CONTROL, 0xE3);
    for (uint8_t p = 0; p < 4; ++p) {
        vga.write_seq(pc::vga_seq::MAP_MASK, static_cast<uint8_t>(1 << p));
        for (uint32_t o = 0; o < 80 * 200; ++o)
            vga.mem_write(o, static_cast<uint8_t>((o * 4 + p) % 251));
    }
    Frame frame;
    pc::scan_out(vga, frame);
    expect_frame(frame, "scanout_unchained", [](int x, int y) {
        return distinct_rgba(static_cast<uint8_t>((uint32_t(y) * 320 + x) % 251));
    });
}

TEST(scanout_chain4, bank_memory_beyond_256k_scans_out) {
    // 640 x 480 x 256: line 479 ends at byte 307199, beyond the first 256 KB.
    Vga vga;
    pc::bios::program_mode(vga, 0x5D);
    load_distinct_dac(vga);
    vga.set_plane_byte(307199 & 3, 307199 >> 2, 0x77);
    Frame frame;
    pc::scan_out(vga, frame);
    EXPECT_EQ(frame.pixels[size_t(479) * 640 + 639], distinct_rgba(0x77));
    EXPECT_EQ(frame.pixels[size_t(479) * 640 + 638], distinct_rgba(0));
}

TEST(scanout_text, gives_an_empty_frame) {
    Vga vga;
    Frame frame;
    frame.width = 3;
    frame.pixels.resize(3);
    pc::scan_out(vga, frame);
    EXPECT_EQ(frame.width, 0);
    EXPECT_EQ(frame.height, 0);
    EXPECT_TRUE(frame.pixels.empty());
}

TEST(scanout_cursor, arrow_masks_and_clipping) {
    Vga vga = planar_vga();
    vga.write_dac(0, pc::Rgb{0, 0, 0});
    vga.write_dac(15, pc::Rgb{0x3F, 0x3F, 0x3F});
    // A screen of colour 2 everywhere.
    for (uint32_t a = 0; a < 80 * 480; ++a)
        vga.set_plane_byte(1, a, 0xFF);
    Frame frame;
    pc::scan_out(vga, frame);
    const uint32_t screen = distinct_rgba(2);
    pc::draw_mouse_cursor(vga, frame, 100, 50);
    auto at = [&](int x, int y) { return frame.pixels[size_t(y) * 640 + x]; };
    EXPECT_EQ(at(100, 50), 0xFF000000u) << "tip: screen mask 0, cursor 0";
    EXPECT_EQ(at(101, 51), 0xFFFFFFFFu) << "white inside the arrow";
    EXPECT_EQ(at(102, 50), screen) << "screen shows through";
    EXPECT_EQ(at(101, 62), 0xFF000000u) << "black edge of the tail";
    EXPECT_EQ(at(102, 62), screen) << "gap beside the tail";
    EXPECT_EQ(at(99, 50), screen) << "nothing left of the tip";
    EXPECT_EQ(at(116, 50), screen) << "nothing right of 16 pixels";
    EXPECT_EQ(at(100, 66), screen) << "nothing below 16 rows";
    // Partly and wholly off the frame: clipped, no write outside.
    pc::draw_mouse_cursor(vga, frame, 630, 470);
    EXPECT_EQ(at(631, 471), 0xFFFFFFFFu);
    pc::draw_mouse_cursor(vga, frame, -8, -8);
    pc::draw_mouse_cursor(vga, frame, 5000, -5000);
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu) << "row 8, column 8 of the arrow";
    EXPECT_EQ(at(8, 0), screen) << "column 16 is beyond the arrow";
}

}  // namespace
