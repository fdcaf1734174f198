// Palette, overscan and DAC services through the video BIOS, and what the
// scan-out shows after them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

// Sets a fresh emulated PC to a display mode, changes its palette or DAC registers through the
// graphics services, and checks the result in the VGA's registers or in the rendered picture. Each
// test builds its own Screen first: pc is constructed before the constructor body runs
// graphics_init, and the services take no machine argument. Writes made directly through vga()
// bypass the services, so a test can exercise one direction alone.
struct Screen {
    headless::HeadlessPC pc;
    explicit Screen(uint8_t mode_type = 1) { graphics_init(mode_type, 0); }
    pc::Vga& vga() { return pc.machine().vga(); }
    // Colour value v (0..15) in every plane byte of the top-left 8 x 8 cell.
    void paint_cell(uint8_t v) {
        // Each plane byte holds one bit for eight pixels, and a row is 80 bytes, so byte row * 80
        // covers columns 0 to 7. With v = 5, planes 0 and 2 get 0xFF and planes 1 and 3 get 0.
        for (int row = 0; row < 8; ++row) {
            for (int p = 0; p < 4; ++p)
                vga().set_plane_byte(p, row * 80, (v >> p & 1) ? 0xFF : 0);
        }
    }
    uint32_t pixel(int x, int y) {
        // A new frame is rendered on every call, so a register change shows without repainting. x
        // and y are not range-checked and must lie inside the frame.
        const pc::Frame f = pc.frame();
        return f.pixels[static_cast<size_t>(y) * f.width + x];
    }
};

// 8-bit RGBA of a 6-bit DAC colour, as the scan-out widens it.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b) {
    // Copying the top two bits into the low end makes full scale reach 255: 0x3F becomes 0xFF, and
    // 0x2A becomes 0xAA.
    auto w = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return 0xFF000000u | w(r) << 16 | w(g) << 8 | w(b);
}

TEST(palette_register, set_then_get_round_trips) {
    Screen s;
    for (const uint8_t reg : {0, 1, 9, 15}) {
        set_palette_register(reg, 0x3F);
        EXPECT_EQ(get_palette_register(reg), 0x3F) << int(reg);
        EXPECT_EQ(s.vga().attr(reg), 0x3F) << int(reg);
        // A second value, different from 0x3F, proves that an earlier setting is replaced;
        // register 15 gets 0x1F.
        set_palette_register(reg, static_cast<uint8_t>(reg + 0x10));
        EXPECT_EQ(get_palette_register(reg), reg + 0x10) << int(reg);
    }
}

TEST(palette_register, reaches_the_other_attribute_registers) {
    Screen s;
    set_palette_register(0x11, 0x05);  // overscan
    EXPECT_EQ(s.vga().attr(0x11), 0x05);
    EXPECT_EQ(get_palette_register(0x10), 0x01);  // mode control of mode 12h
    // Bit 5 of the attribute controller's index connects the display to the palette. Register
    // access must leave it set, or the screen goes blank.
    EXPECT_TRUE(s.vga().palette_enabled());
}

TEST(palette_register, a_change_recolours_what_is_on_the_screen) {
    Screen s;
    s.paint_cell(1);
    EXPECT_EQ(s.pixel(3, 3), rgba(0, 0, 0x2A));  // EGA blue
    set_palette_register(1, 0x3F);
    EXPECT_EQ(s.pixel(3, 3), rgba(0x3F, 0x3F, 0x3F));
    EXPECT_EQ(s.pixel(8, 0), rgba(0, 0, 0));  // colour 0 outside the cell unchanged
}

TEST(all_palette_registers, default_palette_restores_the_standard_mapping_and_overscan_0) {
    Screen s;
    // The BIOS's own default maps colour 6 to 14h (brown); default_palette to 06h.
    EXPECT_EQ(s.vga().attr(6), 0x14);
    // Overscan and register 3 are moved off their defaults first, so the table load has to
    // overwrite both.
    set_palette_register(0x11, 0x09);
    set_palette_register(3, 0x20);
    set_all_palette_registers(GraphState.default_palette);
    const uint8_t want[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x38,
                              0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.vga().attr(i), want[i]) << i;
    // The table's 17th entry goes to overscan, register 11h, and not to mode control at 10h.
    EXPECT_EQ(s.vga().attr(0x11), 0x00);
    EXPECT_TRUE(s.vga().palette_enabled());
}

TEST(all_palette_registers, get_fills_exactly_17_bytes) {
    Screen s;
    uint8_t table[17];
    for (int i = 0; i < 17; ++i)
        table[i] = static_cast<uint8_t>(0x3F - i);
    set_all_palette_registers(table);
    std::array<uint8_t, 19> buffer;
    // 0xEE exceeds any six-bit table value, so the guard bytes on either side reveal a write
    // outside the 17.
    buffer.fill(0xEE);
    get_all_palette_registers(buffer.data() + 1);
    EXPECT_EQ(buffer[0], 0xEE);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(buffer[i + 1], table[i]) << i;
    EXPECT_EQ(buffer[18], 0xEE);
}

TEST(dac_register, get_fills_exactly_3_bytes_red_first) {
    Screen s;
    // The DAC is loaded directly, so only the read service is under test.
    s.vga().write_dac(5, pc::Rgb{0x01, 0x02, 0x03});
    uint8_t buffer[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    get_dac_register(buffer + 1, 5);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_EQ(buffer[2], 0x02);
    EXPECT_EQ(buffer[3], 0x03);
    EXPECT_EQ(buffer[4], 0xEE);
}

TEST(dac_register, set_loads_red_green_blue_and_recolours_the_screen) {
    Screen s;
    s.paint_cell(15);  // palette register 15 points at DAC 3Fh
    const RGBTriple orange = {0x3F, 0x20, 0x00};
    set_dac_register(&orange, 0x3F);
    const pc::Rgb d = s.vga().dac(0x3F);
    EXPECT_EQ(d.r, 0x3F);
    EXPECT_EQ(d.g, 0x20);
    EXPECT_EQ(d.b, 0x00);
    // Row 7 is the last painted row. Green 0x20 widens to 0x82, so the expected pixel is
    // 0xFFFF8200.
    EXPECT_EQ(s.pixel(0, 7), rgba(0x3F, 0x20, 0x00));
    uint8_t back[3];
    get_dac_register(back, 0x3F);
    EXPECT_EQ(back[0], 0x3F);
    EXPECT_EQ(back[1], 0x20);
    EXPECT_EQ(back[2], 0x00);
}

TEST(dac_block, all_256_registers_round_trip) {
    Screen s;
    std::array<RGBTriple, 256> table;
    for (int i = 0; i < 256; ++i) {
        // The three components follow different patterns, so swapped channels show: register 51
        // gets 51, 37, 12.
        table[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i * 7) & 63),
                    static_cast<uint8_t>(63 - (i & 63))};
    }
    set_dac_block(0, 256, table.data());
    // Steps of 51 sample both ends, 0 and 255.
    for (int i = 0; i < 256; i += 51) {
        EXPECT_EQ(s.vga().dac(static_cast<uint8_t>(i)).g, table[i].green) << i;
    }
    std::array<RGBTriple, 256> back{};
    get_dac_block(0, 256, back.data());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(back[i].red, table[i].red) << i;
        EXPECT_EQ(back[i].green, table[i].green) << i;
        EXPECT_EQ(back[i].blue, table[i].blue) << i;
    }
}

TEST(dac_block, a_block_stops_at_register_255) {
    Screen s;
    // Registers 0 and 1 are where entries 2 and 3 would land if the index wrapped past 255.
    const pc::Rgb zero = s.vga().dac(0), one = s.vga().dac(1);
    const RGBTriple table[4] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    set_dac_block(254, 4, table);
    EXPECT_EQ(s.vga().dac(254).r, 1);
    EXPECT_EQ(s.vga().dac(255).r, 2);
    EXPECT_EQ(s.vga().dac(0).r, zero.r);
    EXPECT_EQ(s.vga().dac(1).b, one.b);

    // Reading: only the registers that exist land in the buffer.
    std::array<RGBTriple, 10> buffer;
    buffer.fill({0x77, 0x77, 0x77});
    get_dac_block(250, 10, buffer.data());
    // Entry 4 is register 250 + 4 = 254. Entries 6 to 9 would be registers 256 to 259, so they
    // keep the filler, which no six-bit value can equal.
    EXPECT_EQ(buffer[4].red, 1);
    EXPECT_EQ(buffer[5].red, 2);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(buffer[i].red, 0x77) << i;

    buffer.fill({0x77, 0x77, 0x77});
    // A start of 256 is already past the end, so nothing is stored; wrapping would deliver
    // register 0.
    get_dac_block(256, 4, buffer.data());
    EXPECT_EQ(buffer[0].red, 0x77);
}

TEST(dac_block, cycling_a_block_recolours_the_screen_each_time) {
    Screen s(2);  // 256 colours: a byte is a DAC index
    // The first four pixels lie in planes 0 to 3 at the same offset, giving them DAC indexes 100
    // to 103.
    for (int i = 0; i < 4; ++i)
        s.vga().set_plane_byte(i, 0, static_cast<uint8_t>(100 + i));
    RGBTriple ramp[4] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 0}};
    for (int turn = 0; turn < 4; ++turn) {
        set_dac_block(100, 4, ramp);
        for (int x = 0; x < 4; ++x) {
            const RGBTriple& c = ramp[x];
            EXPECT_EQ(s.pixel(x, 0), rgba(c.red, c.green, c.blue)) << turn << " " << x;
        }
        // The first colour is saved because the shift overwrites it. Pixel 0 goes red, green,
        // blue, yellow over the four turns while video memory stays the same.
        const RGBTriple first = ramp[0];
        for (int i = 0; i < 3; ++i)
            ramp[i] = ramp[i + 1];
        ramp[3] = first;
    }
}

TEST(colour_page, selects_the_page_in_colour_select) {
    Screen s;
    select_colour_page(2);  // four pages of 64: bits 2-3
    EXPECT_EQ(s.vga().attr(0x14), 0x08);
    // Bit 7 of mode control switches the page size; the OR keeps the other mode bits. Page 2 was
    // shifted to 2 << 2 = 0x08, whereas page 5 is now stored unshifted.
    set_palette_register(0x10, s.vga().attr(0x10) | 0x80);  // sixteen pages of 16
    select_colour_page(5);
    EXPECT_EQ(s.vga().attr(0x14), 0x05);
}

TEST(sum_to_grey, greys_the_given_registers_only) {
    Screen s;
    // Register 4 lies just past the block of three starting at 1, so it catches a count that runs
    // one too far.
    const pc::Rgb untouched = s.vga().dac(4);
    sum_to_grey(1, 3);  // blue, green, cyan of the EGA layout
    for (int i = 1; i <= 3; ++i) {
        const pc::Rgb c = s.vga().dac(static_cast<uint8_t>(i));
        EXPECT_EQ(c.r, c.g) << i;
        EXPECT_EQ(c.g, c.b) << i;
        EXPECT_GT(c.r, 0) << i;
    }
    // Green weighs more than blue.
    EXPECT_GT(s.vga().dac(2).r, s.vga().dac(1).r);
    EXPECT_EQ(s.vga().dac(4).r, untouched.r);
    EXPECT_EQ(s.vga().dac(4).g, untouched.g);
}

TEST(default_palette_loading, off_keeps_the_dac_through_a_mode_set) {
    Screen s;
    // Argument 1 turns loading off and 0 turns it on. The BIOS reports a supported function by
    // returning 0x12 in the low byte, hence the mask.
    EXPECT_EQ(set_default_palette_loading(1) & 0xFF, 0x12);
    const RGBTriple pink = {0x3F, 0x10, 0x30};
    set_dac_register(&pink, 7);
    graphics_init(1, 1);
    EXPECT_EQ(s.vga().dac(7).g, 0x10);

    // Loading must be back on before the next mode set, which then replaces the pink green level
    // 0x10 with 0x2A.
    EXPECT_EQ(set_default_palette_loading(0) & 0xFF, 0x12);
    graphics_init(1, 1);
    EXPECT_EQ(s.vga().dac(7).g, 0x2A);  // EGA light grey again
}

}  // namespace
