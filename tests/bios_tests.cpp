// The video BIOS: mode sets (geometry, registers, BIOS data cells), palette
// and DAC services, the graphics character set and the teletype.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/bios.h"
#include "platform/dos_inline.h"
#include "tests/interrupt_call.h"

namespace {

using pc::Registers;
using pc::Rgb;

struct Pc {
    headless::HeadlessPC pc;
    pc::Machine& m() { return pc.machine(); }
    pc::Vga& vga() { return pc.machine().vga(); }
    uint8_t* ram() { return pc.machine().memory(); }
    uint8_t bda8(uint16_t off) { return ram()[0x400 + off]; }
    uint16_t bda16(uint16_t off) { return static_cast<uint16_t>(bda8(off) | bda8(off + 1) << 8); }
    Registers video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0,
                    uint16_t bp = 0) {
        return interrupt_call(m(), 0x10, ax, bx, cx, dx, es, bp);
    }
};

bool same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// --- The mode table's derived figures ---

struct Geometry {
    uint8_t mode;
    uint16_t frame_hz;
    uint32_t line_bytes;
    uint8_t crtc_offset;
    uint16_t page_size;
    uint8_t gc_misc;  // graphics controller 06h after the set
};

// Mode 13h's page size is the 8 KB of the BIOS's own parameter table, not
// the 64,000 bytes of its screen.
constexpr Geometry GEOMETRY[] = {
    {0x03, 70, 160, 40, 0x1000, 0x0E}, {0x10, 70, 80, 40, 0x8000, 0x05},
    {0x12, 60, 80, 40, 0xA000, 0x05},  {0x13, 70, 320, 40, 0x2000, 0x05},
    {0x5B, 60, 100, 50, 0xFFFF, 0x05}, {0x5C, 70, 640, 80, 0xFFFF, 0x05},
    {0x5D, 60, 640, 80, 0xFFFF, 0x05}, {0x5F, 60, 128, 64, 0xFFFF, 0x01},
};

TEST(mode_table, derived_figures_of_every_mode) {
    ASSERT_EQ(std::size(GEOMETRY), pc::bios::MODES.size());
    for (const Geometry& g : GEOMETRY) {
        const pc::bios::ModeInfo* m = pc::bios::find_mode(g.mode);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->frame_hz(), g.frame_hz) << int(g.mode);
        EXPECT_EQ(m->line_bytes(), g.line_bytes) << int(g.mode);
        EXPECT_EQ(m->registers->crtc.offset, g.crtc_offset) << int(g.mode);
        EXPECT_EQ(m->page_size, g.page_size) << int(g.mode);
        EXPECT_TRUE(pc::bios::registers_agree(*m)) << int(g.mode);
        // A character row of the screen fits the mode's lines.
        if (m->graphics()) {
            EXPECT_LE(m->rows * m->char_height, m->height) << int(g.mode);
        }
    }
    EXPECT_EQ(pc::bios::find_mode(0x92), pc::bios::find_mode(0x12));  // bit 7 is not the mode
    EXPECT_EQ(pc::bios::find_mode(0x11), nullptr);
}

// --- Mode set ---

class mode_set : public testing::TestWithParam<Geometry> {};

TEST_P(mode_set, programs_registers_and_bios_cells) {
    const Geometry& g = GetParam();
    const pc::bios::ModeInfo& info = *pc::bios::find_mode(g.mode);
    Pc p;
    p.video(0x0012);  // from some other mode, with state to undo
    p.m().out16(0x3D4, 0x340C);
    p.m().out16(0x3CE, 0x0F01);
    p.m().out16(0x3CE, 0x1803);
    p.m().out16(0x3CE, 0x1208);
    p.m().out16(0x3C4, 0x0302);
    p.m().out16(0x3C4, 0x0B);
    p.m().in8(0x3C5);            // new register set
    p.m().out16(0x3C4, 0x030E);  // bank 1

    const Registers r = p.video(g.mode);
    EXPECT_EQ(r.ax, g.mode);  // AH 00h, AL as it came
    EXPECT_EQ(p.m().video_mode(), g.mode);
    const pc::DisplayFormat& d = p.vga().display();
    EXPECT_EQ(d.format, info.format);
    EXPECT_EQ(d.width, info.width);
    EXPECT_EQ(d.height, info.height);
    EXPECT_EQ(d.frame_hz, g.frame_hz);

    const bool graphics = info.graphics();
    const bool chain4 = info.format == pc::PixelFormat::chain4_256;
    EXPECT_EQ(p.vga().crtc(0x13), g.crtc_offset);
    EXPECT_EQ(p.vga().crtc(0x0C), 0);
    EXPECT_EQ(p.vga().crtc(0x0D), 0);
    EXPECT_EQ(p.vga().crtc(0x18), 0xFF);
    EXPECT_TRUE(p.vga().crtc(0x07) & 0x10);
    EXPECT_TRUE(p.vga().crtc(0x09) & 0x40);
    EXPECT_EQ(p.vga().crtc(0x08), 0);
    EXPECT_EQ(p.vga().seq(0x02), graphics ? 0x0F : 0x03);
    EXPECT_EQ((p.vga().seq(0x04) & 0x08) != 0, chain4);
    EXPECT_EQ(p.vga().seq(0x01) & 0x20, 0);  // display on
    EXPECT_EQ(p.vga().gc(0x01), 0);
    EXPECT_EQ(p.vga().gc(0x03), 0);
    EXPECT_EQ(p.vga().gc(0x05) & 0x0B, 0);  // write mode 0, read mode 0
    EXPECT_EQ(p.vga().gc(0x06), g.gc_misc);
    EXPECT_EQ(p.vga().gc(0x08), 0xFF);
    EXPECT_EQ(p.vga().bank(), 0);
    EXPECT_FALSE(p.vga().new_seq_set());
    EXPECT_TRUE(p.vga().palette_enabled());
    if (graphics) {
        EXPECT_EQ(p.vga().attr(0x10), chain4 ? 0x41 : 0x01);
        EXPECT_EQ(p.vga().attr(0x12), 0x0F);
        EXPECT_EQ(p.vga().attr(0x13), 0x00);
        EXPECT_EQ(p.vga().attr(0x14), 0x00);
        EXPECT_EQ(p.vga().attr(0x06), chain4 ? 0x06 : 0x14);
    }

    EXPECT_EQ(p.bda8(0x49), g.mode);
    EXPECT_EQ(p.bda16(0x4A), info.columns);
    EXPECT_EQ(p.bda16(0x4C), g.page_size);
    EXPECT_EQ(p.bda16(0x50), 0);  // cursor home
    EXPECT_EQ(p.bda16(0x63), 0x3D4);
    EXPECT_EQ(p.bda8(0x84), info.rows - 1);
    EXPECT_EQ(p.bda16(0x85), info.char_height);
    const Registers q = p.video(0x0F00);
    EXPECT_EQ(q.ax, pc::word(info.columns, g.mode));
    EXPECT_EQ(pc::hi(q.bx), 0);
    ASSERT_FALSE(p.pc.host().modes_set().empty());
    EXPECT_EQ(p.pc.host().modes_set().back(), g.mode);
}

INSTANTIATE_TEST_SUITE_P(bios, mode_set, testing::ValuesIn(GEOMETRY),
                         [](const testing::TestParamInfo<Geometry>& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "mode_%02Xh", info.param.mode);
                             return std::string(name);
                         });

TEST(mode_set, mode_12h_answers_0012h_and_clears_memory_unless_bit_7) {
    Pc p;
    EXPECT_EQ(p.video(0x0012).ax, 0x0012);
    p.vga().set_plane_byte(2, 0x1234, 0x77);
    EXPECT_EQ(p.video(0x0092).ax, 0x0092);  // keep memory
    EXPECT_EQ(p.vga().plane_byte(2, 0x1234), 0x77);
    EXPECT_EQ(p.video(0x0F00).ax & 0xFF, 0x92);
    EXPECT_EQ(p.bda8(0x87) & 0x80, 0x80);  // the BIOS remembers the kept memory
    EXPECT_EQ(p.video(0x0012).ax, 0x0012);
    EXPECT_EQ(p.vga().plane_byte(2, 0x1234), 0x00);
}

// --- What a program reads back after a mode set ---

// Every register of the standard modes as a program reads it through the
// ports, against the IBM VGA's tables: miscellaneous output (3CCh), the
// sequencer, the CRTC, the graphics controller and the attribute
// controller. The set comes after a mode that left the CRTC's 00h-07h
// write protected and other registers changed.
TEST(mode_set, standard_modes_read_back_the_vga_register_tables) {
    struct Table {
        uint8_t mode, misc;
        uint8_t seq[5];
        uint8_t crtc[25];
        uint8_t gc[9];
        uint8_t attr[21];
    };
    constexpr Table tables[] = {
        {0x03,
         0x67,
         {0x03, 0x00, 0x03, 0x00, 0x02},
         {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
          0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
         {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
          0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}},
        {0x10,
         0xA3,
         {0x03, 0x01, 0x0F, 0x00, 0x06},
         {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
         {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
          0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}},
        {0x12,
         0xE3,
         {0x03, 0x01, 0x0F, 0x00, 0x06},
         {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
         {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
          0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}},
        {0x13,
         0x63,
         {0x03, 0x01, 0x0F, 0x00, 0x0E},
         {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
         {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
          0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(t.mode));
        Pc p;
        p.video(0x005F);
        p.m().out16(0x3D4, 0x1200);  // CRTC values the protection must not keep
        p.m().out16(0x3CE, 0x0A05);
        p.m().out16(0x3C4, 0x0702);
        p.video(t.mode);
        pc::Machine& m = p.m();
        EXPECT_EQ(m.in8(0x3CC), t.misc);
        for (uint8_t i = 0; i < 5; ++i) {
            m.out8(0x3C4, i);
            EXPECT_EQ(m.in8(0x3C5), t.seq[i]) << "sequencer " << int(i);
        }
        for (uint8_t i = 0; i < 25; ++i) {
            m.out8(0x3D4, i);
            EXPECT_EQ(m.in8(0x3D5), t.crtc[i]) << "CRTC " << int(i);
        }
        for (uint8_t i = 0; i < 9; ++i) {
            m.out8(0x3CE, i);
            EXPECT_EQ(m.in8(0x3CF), t.gc[i]) << "graphics " << int(i);
        }
        for (uint8_t i = 0; i < 21; ++i) {
            m.in8(0x3DA);
            m.out8(0x3C0, static_cast<uint8_t>(0x20 | i));
            EXPECT_EQ(m.in8(0x3C1), t.attr[i]) << "attribute " << int(i);
        }
    }
}

// The card's modes: the standard values where they apply, their own
// geometry, and the chain-4 layout bit in the new register set's 0Dh.
TEST(mode_set, card_modes_read_back_their_geometry) {
    struct Case {
        uint8_t mode, misc;
        uint8_t horizontal_display_end, vertical_display_end, overflow, max_scan_line, offset;
        uint8_t underline, mode_control, mode_control_2;
    };
    constexpr Case cases[] = {
        {0x5B, 0x2B, 0x63, 0x57, 0xF0, 0x60, 0x32, 0x00, 0xE3, 0x00},
        {0x5C, 0x6B, 0x9F, 0x8F, 0x1F, 0x40, 0x50, 0x00, 0xE3, 0x10},
        {0x5D, 0xEB, 0x9F, 0xDF, 0x3E, 0x40, 0x50, 0x00, 0xE3, 0x10},
        {0x5F, 0xEF, 0x7F, 0xFF, 0xFD, 0x60, 0x40, 0x00, 0xE3, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode));
        Pc p;
        p.video(c.mode);
        pc::Machine& m = p.m();
        auto crtc = [&](uint8_t i) {
            m.out8(0x3D4, i);
            return m.in8(0x3D5);
        };
        EXPECT_EQ(m.in8(0x3CC), c.misc);
        EXPECT_EQ(crtc(0x01), c.horizontal_display_end);
        EXPECT_EQ(crtc(0x12), c.vertical_display_end);
        EXPECT_EQ(crtc(0x07), c.overflow);
        EXPECT_EQ(crtc(0x09), c.max_scan_line);
        EXPECT_EQ(crtc(0x13), c.offset);
        EXPECT_EQ(crtc(0x14), c.underline);
        EXPECT_EQ(crtc(0x17), c.mode_control);
        EXPECT_TRUE(crtc(0x11) & 0x80) << "write protected";
        m.out8(0x3C4, 0x0B);
        m.in8(0x3C5);  // the new register set
        m.out8(0x3C4, 0x0D);
        EXPECT_EQ(m.in8(0x3C5), c.mode_control_2);
        m.out8(0x3C4, 0x0E);
        EXPECT_EQ(m.in8(0x3C5), 0x02) << "bank 0";
    }
}

// CR11 bit 7, which every mode set leaves on, makes 00h-07h read only but
// for the line compare's bit 8 in 07h; with it off they take writes.
TEST(crtc, write_protect_keeps_00h_to_07h_but_the_line_compare_bit) {
    struct Case {
        uint8_t index, value;
        bool protect;
        uint8_t read;  // after the write
    };
    // Mode 12h: 00h 5Fh, 01h 4Fh, 04h 54h, 06h 0Bh, 07h 3Eh, 09h 40h.
    constexpr Case cases[] = {
        {0x00, 0x2D, true, 0x5F},  {0x01, 0x27, true, 0x4F},  {0x04, 0x00, true, 0x54},
        {0x06, 0xFF, true, 0x0B},  {0x07, 0x00, true, 0x2E},  {0x07, 0xFF, true, 0x3E},
        {0x07, 0xC1, true, 0x2E},  {0x09, 0x00, true, 0x00},  {0x13, 0x50, true, 0x50},
        {0x00, 0x2D, false, 0x2D}, {0x06, 0xFF, false, 0xFF}, {0x07, 0x00, false, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "CR" << std::hex << int(c.index) << " = " << int(c.value)
                                        << (c.protect ? ", protected" : ""));
        Pc p;
        p.video(0x0012);
        pc::Machine& m = p.m();
        if (!c.protect) m.out16(0x3D4, 0x0C11);  // 8Ch without bit 7
        m.out16(0x3D4, static_cast<uint16_t>(c.value << 8 | c.index));
        m.out8(0x3D4, c.index);
        EXPECT_EQ(m.in8(0x3D5), c.read);
    }
}

// INT 10h AH=0Fh answers the mode with bit 7 when the last set kept video
// memory, as 0040:0087h bit 7 records it.
TEST(mode_set, current_mode_keeps_bit_7_of_the_last_set) {
    struct Case {
        uint16_t set;
        uint8_t mode;           // AL of AH=0Fh
        uint8_t video_control;  // 0040:0087h
    };
    constexpr Case cases[] = {
        {0x0012, 0x12, 0x60}, {0x0092, 0x92, 0xE0}, {0x0093, 0x93, 0xE0},
        {0x0013, 0x13, 0x60}, {0x00DF, 0xDF, 0xE0}, {0x0003, 0x03, 0x60},
    };
    Pc p;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AX " << std::hex << c.set);
        EXPECT_EQ(p.video(c.set).ax, c.set);
        const Registers r = p.video(0x0F00);
        EXPECT_EQ(pc::lo(r.ax), c.mode);
        EXPECT_EQ(p.bda8(0x49), c.mode & 0x7F);
        EXPECT_EQ(p.bda8(0x87), c.video_control);
    }
    // A set that fails leaves the answer as it was.
    EXPECT_EQ(p.video(0x00D1).ax, 0x82D1);
    EXPECT_EQ(pc::lo(p.video(0x0F00).ax), 0x03);
}

// The BIOS data cells a mode set fills besides the geometry: page size (the
// BIOS's own table: 8 KB for mode 13h), cursor shape, the CGA mode select
// and colour select values, and the EGA/VGA control, switches and flags.
TEST(mode_set, fills_the_bios_data_area_as_the_bios_does) {
    struct Case {
        uint8_t mode;
        uint16_t page_size, cursor_shape;
        uint8_t crt_mode_select, cga_palette;
    };
    constexpr Case cases[] = {
        {0x03, 0x1000, 0x0607, 0x29, 0x30}, {0x10, 0x8000, 0x0607, 0x1E, 0x3F},
        {0x12, 0xA000, 0x0607, 0x1E, 0x3F}, {0x13, 0x2000, 0x0607, 0x2A, 0x30},
        {0x5B, 0xFFFF, 0x0607, 0x1E, 0x3F}, {0x5C, 0xFFFF, 0x0607, 0x1E, 0x3F},
        {0x5D, 0xFFFF, 0x0607, 0x1E, 0x3F}, {0x5F, 0xFFFF, 0x0607, 0x1E, 0x3F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode));
        Pc p;
        p.video(0x0013);
        p.video(c.mode);
        EXPECT_EQ(p.bda16(0x4C), c.page_size);
        EXPECT_EQ(p.bda16(0x60), c.cursor_shape);
        EXPECT_EQ(pc::word(p.bda8(0x61), p.bda8(0x60)), c.cursor_shape) << "end line first";
        EXPECT_EQ(p.video(0x0300).cx, c.cursor_shape);
        EXPECT_EQ(p.bda8(0x65), c.crt_mode_select);
        EXPECT_EQ(p.bda8(0x66), c.cga_palette);
        EXPECT_EQ(p.bda8(0x87), 0x60);                  // 256 KB, cursor emulation, colour
        EXPECT_EQ(p.bda8(0x88), 0x09);                  // the switches of a colour display
        EXPECT_EQ(p.bda8(0x89), 0x11);                  // VGA active, 400-line text
        EXPECT_EQ(p.video(0x1200, 0x0010).cx, 0x0009);  // switches, as EGA information
    }
    // Default palette loading off is one more flag in 0089h, kept by mode sets.
    Pc p;
    p.video(0x1201, 0x0031);
    p.video(0x0012);
    EXPECT_EQ(p.bda8(0x89), 0x19);
}

// A snapshot of everything a failed mode set must leave alone.
struct Snapshot {
    std::vector<uint8_t> regs;
    std::vector<uint8_t> low_memory;
    explicit Snapshot(Pc& p) {
        for (int i = 0; i < 0x20; ++i) {
            regs.push_back(p.vga().seq(static_cast<uint8_t>(i)));
            regs.push_back(p.vga().gc(static_cast<uint8_t>(i)));
            regs.push_back(p.vga().crtc(static_cast<uint8_t>(i)));
        }
        for (int i = 0; i <= 0x14; ++i)
            regs.push_back(p.vga().attr(static_cast<uint8_t>(i)));
        for (int i = 0; i < 256; ++i) {
            const Rgb c = p.vga().dac(static_cast<uint8_t>(i));
            regs.insert(regs.end(), {c.r, c.g, c.b});
        }
        regs.push_back(p.vga().plane_byte(1, 0x100));
        low_memory.assign(p.ram(), p.ram() + 0x600);
    }
    bool operator==(const Snapshot&) const = default;
};

TEST(mode_set, unknown_mode_answers_82h_and_changes_nothing) {
    Pc p;
    p.video(0x0012);
    p.vga().set_plane_byte(1, 0x100, 0x42);
    const Snapshot before(p);
    for (const uint16_t mode : {0x00, 0x07, 0x11, 0x5A, 0x5E, 0x7F, 0xFF}) {
        EXPECT_EQ(p.video(mode).ax, 0x8200 | mode) << mode;
    }
    EXPECT_TRUE(Snapshot(p) == before);
    EXPECT_EQ(p.m().video_mode(), 0x12);
}

// A host without a display for a mode: the set fails as an unknown mode would.
class NoDisplay : public pc::Host {
  public:
    bool open_display(pc::Machine&, uint8_t mode) override { return mode != 0x5F; }
    void mode_changed(pc::Machine&, uint8_t mode) override { changes.push_back(mode); }
    std::vector<uint8_t> changes;
};

TEST(mode_set, a_mode_the_host_cannot_show_fails_with_82h) {
    pc::VirtualClock clock;
    NoDisplay host;
    pc::Machine m(clock, &host);
    Registers r;
    r.ax = 0x005F;
    m.interrupt(0x10, r);
    EXPECT_EQ(r.ax, 0x825F);
    EXPECT_EQ(m.video_mode(), 0x03);
    EXPECT_TRUE(host.changes.empty());
    r.ax = 0x0012;
    m.interrupt(0x10, r);
    EXPECT_EQ(r.ax, 0x0012);
    EXPECT_EQ(host.changes, std::vector<uint8_t>{0x12});
}

// --- Default colours ---

TEST(default_colours, sixteen_colour_modes_get_the_ega_layout) {
    Pc p;
    p.video(0x0010);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.vga().attr(i), pc::bios::EGA_PALETTE[i]);
    EXPECT_TRUE(same(p.vga().dac(0x00), Rgb{0, 0, 0}));
    EXPECT_TRUE(same(p.vga().dac(0x01), Rgb{0, 0, 0x2A}));
    EXPECT_TRUE(same(p.vga().dac(0x14), Rgb{0x2A, 0x15, 0x00}));  // brown
    EXPECT_TRUE(same(p.vga().dac(0x38), Rgb{0x15, 0x15, 0x15}));
    EXPECT_TRUE(same(p.vga().dac(0x3F), Rgb{0x3F, 0x3F, 0x3F}));
    EXPECT_TRUE(same(p.vga().dac(0x40), Rgb{0, 0, 0}));
}

TEST(default_colours, the_256_colour_dac) {
    Pc p;
    p.video(0x0013);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.vga().attr(i), i);
    struct Entry {
        int index;
        Rgb rgb;
    };
    const Entry entries[] = {
        {6, {0x2A, 0x15, 0x00}},   {15, {0x3F, 0x3F, 0x3F}},  {16, {0, 0, 0}},
        {23, {0x18, 0x18, 0x18}},  {31, {0x3F, 0x3F, 0x3F}},  {32, {0x00, 0x00, 0x3F}},
        {33, {0x10, 0x00, 0x3F}},  {36, {0x3F, 0x00, 0x3F}},  {38, {0x3F, 0x00, 0x1F}},
        {40, {0x3F, 0x00, 0x00}},  {44, {0x3F, 0x3F, 0x00}},  {46, {0x1F, 0x3F, 0x00}},
        {48, {0x00, 0x3F, 0x00}},  {52, {0x00, 0x3F, 0x3F}},  {55, {0x00, 0x10, 0x3F}},
        {56, {0x1F, 0x1F, 0x3F}},  {80, {0x2D, 0x2D, 0x3F}},  {104, {0x00, 0x00, 0x1C}},
        {128, {0x0E, 0x0E, 0x1C}}, {152, {0x14, 0x14, 0x1C}}, {176, {0x00, 0x00, 0x10}},
        {200, {0x08, 0x08, 0x10}}, {224, {0x0B, 0x0B, 0x10}}, {247, {0x0B, 0x0C, 0x10}},
        {248, {0, 0, 0}},          {255, {0, 0, 0}},
    };
    for (const Entry& e : entries) {
        const Rgb c = p.vga().dac(static_cast<uint8_t>(e.index));
        EXPECT_TRUE(same(c, e.rgb))
            << "DAC " << e.index << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
}

TEST(default_colours, palette_loading_off_keeps_the_dac) {
    Pc p;
    p.video(0x0012);
    p.video(0x1010, 0x0001, 0x0102, 0x0300);  // DAC 1 = 3, 1, 2
    EXPECT_EQ(p.video(0x1201, 0x0031).ax & 0xFF, 0x12);
    p.video(0x0013);
    EXPECT_TRUE(same(p.vga().dac(1), Rgb{3, 1, 2}));
    EXPECT_EQ(p.video(0x1200, 0x0031).ax & 0xFF, 0x12);
    p.video(0x0013);
    EXPECT_TRUE(same(p.vga().dac(1), Rgb{0, 0, 0x2A}));
}

// --- Palette and DAC services ---

TEST(palette_services, single_registers_and_blocks_round_trip) {
    Pc p;
    p.video(0x0012);
    p.video(0x1000, 0x2A05);
    EXPECT_EQ(p.vga().attr(5), 0x2A);
    EXPECT_EQ(pc::hi(p.video(0x1007, 0x0005).bx), 0x2A);
    EXPECT_TRUE(p.vga().palette_enabled());

    uint8_t regs[17];
    for (int i = 0; i < 17; ++i)
        regs[i] = static_cast<uint8_t>(0x3F - i);
    dos::copy_to_far(0x2000, 0x0010, regs, 17);
    p.video(0x1002, 0, 0, 0x0010, 0x2000);
    EXPECT_EQ(p.vga().attr(0), 0x3F);
    EXPECT_EQ(p.vga().attr(15), 0x30);
    EXPECT_EQ(p.vga().attr(0x11), 0x2F);
    p.video(0x1009, 0, 0, 0x0100, 0x2000);
    EXPECT_EQ(std::memcmp(p.ram() + 0x20100, regs, 17), 0);

    p.video(0x1010, 0x00C8, 0x2A15, 0x3F00);  // DAC C8h = 3F, 2A, 15
    EXPECT_TRUE(same(p.vga().dac(0xC8), Rgb{0x3F, 0x2A, 0x15}));
    const Registers c = p.video(0x1015, 0x00C8);
    EXPECT_EQ(pc::hi(c.dx), 0x3F);
    EXPECT_EQ(c.cx, 0x2A15);

    uint8_t block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    dos::copy_to_far(0x2000, 0x0200, block, 9);
    p.video(0x1012, 0x00FE, 3, 0x0200, 0x2000);  // FEh, FFh, then wraps to 00h
    EXPECT_TRUE(same(p.vga().dac(0xFE), Rgb{1, 2, 3}));
    EXPECT_TRUE(same(p.vga().dac(0xFF), Rgb{4, 5, 6}));
    EXPECT_TRUE(same(p.vga().dac(0x00), Rgb{7, 8, 9}));
    p.video(0x1017, 0x00FE, 3, 0x0300, 0x2000);
    EXPECT_EQ(std::memcmp(p.ram() + 0x20300, block, 9), 0);
}

TEST(palette_services, colour_page_sum_to_grey_and_refresh) {
    Pc p;
    p.video(0x0013);
    p.video(0x1013, 0x0201);  // 4 pages of 64: page 2 in colour select bits 2-3
    EXPECT_EQ(p.vga().attr(0x14), 0x08);
    p.video(0x1013, 0x0100);  // 16 pages of 16
    EXPECT_TRUE(p.vga().attr(0x10) & 0x80);
    p.video(0x1013, 0x0901);
    EXPECT_EQ(p.vga().attr(0x14), 0x09);

    p.video(0x1010, 0x0010, 0x0000, 0x3F00);  // pure red
    p.video(0x1010, 0x0011, 0x3F00, 0x0000);  // pure green
    p.video(0x101B, 0x0010, 2);
    EXPECT_TRUE(same(p.vga().dac(0x10), Rgb{19, 19, 19}));  // 30 % of 63
    EXPECT_TRUE(same(p.vga().dac(0x11), Rgb{37, 37, 37}));  // 59 % of 63

    EXPECT_EQ(p.video(0x1201, 0x0036).ax & 0xFF, 0x12);
    EXPECT_TRUE(p.vga().seq(0x01) & 0x20);
    EXPECT_EQ(p.video(0x1200, 0x0036).ax & 0xFF, 0x12);
    EXPECT_FALSE(p.vga().seq(0x01) & 0x20);
}

TEST(palette_services, buffers_stay_inside_their_segment_and_the_1mb) {
    Pc p;
    p.video(0x0013);
    std::vector<uint8_t> before(p.ram(), p.ram() + pc::MEMORY_SIZE);
    // A read of 65,535 DAC triples into 9000:0000 wraps inside that segment.
    p.video(0x1017, 0x0000, 0xFFFF, 0x0000, 0x9000);
    for (uint32_t a = 0; a < pc::MEMORY_SIZE; ++a) {
        if (a >= 0x90000 && a < 0xA0000) continue;
        ASSERT_EQ(p.ram()[a], before[a]) << std::hex << a;
    }
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(p.vga().plane_byte(plane, 0), 0);
    // FFFF:FFF0 onwards wraps at 1 MB to the bottom of memory, as the 8086 does.
    p.video(0x1009, 0, 0, 0xFFF8, 0xFFFF);
    // FFFF:FFF8 is linear 10FFE8h: 0FFE8h once wrapped.
    EXPECT_EQ(p.ram()[0x0FFE8 + 1], 0x01);  // palette register 1
    EXPECT_EQ(p.ram()[0x0FFE8 + 6], 0x06);  // palette register 6 (mode 13h: identity)
}

// --- Graphics character set and teletype ---

// A font whose glyph c is c in every line, except 'A': a frame.
std::vector<uint8_t> test_font(int height) {
    std::vector<uint8_t> font(256 * static_cast<size_t>(height));
    for (int c = 0; c < 256; ++c) {
        for (int line = 0; line < height; ++line)
            font[c * height + line] = static_cast<uint8_t>(c);
    }
    for (int line = 0; line < height; ++line) {
        font['A' * height + line] = (line == 0 || line == height - 1) ? 0xFF : 0x81;
    }
    return font;
}

// Installs the test font, keeping the mode's rows (BL 00h: rows in DL).
void install_font(Pc& p, int height) {
    const std::vector<uint8_t> font = test_font(height);
    dos::copy_to_far(0x3000, 0x0000, font.data(), font.size());
    p.video(0x1121, 0x0000, static_cast<uint16_t>(height), p.bda8(0x84) + 1u, 0x3000, 0x0000);
}

TEST(font_service, user_graphics_characters_set_vector_43h_and_the_height) {
    Pc p;
    p.video(0x0012);
    p.video(0x1121, 0x0002, 14, 0, 0x1234, 0x5678);
    EXPECT_EQ(dos::peekw(0, 0x10C), 0x5678);
    EXPECT_EQ(dos::peekw(0, 0x10E), 0x1234);
    EXPECT_EQ(p.bda16(0x85), 14);
    EXPECT_EQ(p.bda8(0x84), 24);
    p.video(0x1121, 0x0003, 8, 0, 0x1234, 0x5678);
    EXPECT_EQ(p.bda8(0x84), 42);
    p.video(0x1121, 0x0000, 16, 30, 0x1234, 0x5678);  // DL rows
    EXPECT_EQ(p.bda8(0x84), 29);
}

TEST(font_service, a_mode_set_selects_the_rom_set_of_its_character_height) {
    struct Case {
        uint8_t mode;
        uint16_t offset;
    };
    for (const Case c : {Case{0x10, pc::bios::ROM_FONT_8X14}, Case{0x12, pc::bios::ROM_FONT_8X16},
                         Case{0x13, pc::bios::ROM_FONT_8X8}}) {
        Pc p;
        p.video(c.mode);
        EXPECT_EQ(dos::peekw(0, 0x10C), c.offset);
        EXPECT_EQ(dos::peekw(0, 0x10E), pc::bios::ROM_SEGMENT);
        const Registers info = p.video(0x1130, 0x0100);  // font information: vector 43h
        EXPECT_EQ(info.es, pc::bios::ROM_SEGMENT);
        EXPECT_EQ(info.bp, c.offset);
        EXPECT_EQ(info.cx, p.bda16(0x85));
    }
}

TEST(teletype, the_rom_set_draws_readable_text) {
    Pc p;
    p.video(0x0012);
    p.video(0x0E48, 0x000F);  // 'H': #...# in its first six lines, each line doubled
    const uint8_t expected[16] = {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x7C, 0x7C,
                                  0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x00, 0x00};
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(p.vga().plane_byte(0, line * 80u), expected[line]) << line;
    }
    p.video(0x0E00, 0x000F);  // code 0 is blank
    for (int line = 0; line < 16; ++line)
        EXPECT_EQ(p.vga().plane_byte(0, line * 80u + 1), 0);
}

TEST(teletype, draws_a_glyph_in_mode_12h_and_xors_it_away) {
    Pc p;
    p.video(0x0012);
    install_font(p, 16);
    p.video(0x0200, 0x0000, 0, 0x0203);  // row 2, column 3
    p.video(0x0E41, 0x000E);             // 'A' in yellow (planes 1, 2, 3)
    for (int line = 0; line < 16; ++line) {
        const uint32_t at = (2 * 16 + line) * 80 + 3;
        const uint8_t bits = (line == 0 || line == 15) ? 0xFF : 0x81;
        EXPECT_EQ(p.vga().plane_byte(0, at), 0x00) << line;
        for (int plane = 1; plane < 4; ++plane)
            EXPECT_EQ(p.vga().plane_byte(plane, at), bits);
    }
    EXPECT_EQ(p.bda8(0x50), 4);  // cursor moved one column
    EXPECT_EQ(p.bda8(0x51), 2);
    // The registers and latches the program set up are untouched.
    EXPECT_EQ(p.vga().gc(0x08), 0xFF);
    EXPECT_EQ(p.vga().seq(0x02), 0x0F);

    p.video(0x0200, 0x0000, 0, 0x0203);
    p.video(0x0E41, 0x0086);  // XOR with colour 6 (planes 1, 2)
    const uint32_t at = 2 * 16 * 80 + 3;
    EXPECT_EQ(p.vga().plane_byte(1, at), 0x00);
    EXPECT_EQ(p.vga().plane_byte(2, at), 0x00);
    EXPECT_EQ(p.vga().plane_byte(3, at), 0xFF);
}

TEST(teletype, control_characters_move_the_cursor_and_the_last_line_scrolls) {
    Pc p;
    p.video(0x0012);
    install_font(p, 16);
    auto cursor = [&] { return std::pair<int, int>(p.bda8(0x50), p.bda8(0x51)); };
    p.video(0x0E42, 0x0F);
    p.video(0x0E42, 0x0F);
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
    p.video(0x0E08, 0x0F);  // backspace
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    p.video(0x0E07, 0x0F);  // bell: nothing drawn, nothing moved
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    p.video(0x0E0A, 0x0F);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    p.video(0x0E0D, 0x0F);
    EXPECT_EQ(cursor(), std::make_pair(0, 1));
    // Past the last column: wraps to the next line.
    p.video(0x0200, 0, 0, 0x014F);
    p.video(0x0E41, 0x0F);
    EXPECT_EQ(cursor(), std::make_pair(0, 2));

    // An 'A' on the last row moves up one character row on the line feed.
    p.video(0x0200, 0, 0, 0x1D00);  // row 29
    p.video(0x0E41, 0x0F);
    p.video(0x0E0A, 0x0F);
    EXPECT_EQ(cursor(), std::make_pair(1, 29));
    const uint32_t row28 = 28 * 16 * 80, row29 = 29 * 16 * 80;
    EXPECT_EQ(p.vga().plane_byte(0, row28), 0xFF);
    EXPECT_EQ(p.vga().plane_byte(0, row28 + 80), 0x81);
    EXPECT_EQ(p.vga().plane_byte(0, row29), 0x00);
    EXPECT_EQ(p.vga().plane_byte(0, row29 + 15 * 80), 0x00);
}

TEST(teletype, a_cursor_below_the_last_row_writes_in_place_without_scrolling) {
    // 25 rows of 16 lines leave rows 25-29 of mode 12h below the BIOS's last
    // row; a program may still put the cursor there (an input prompt).
    Pc p;
    p.video(0x0012);
    const std::vector<uint8_t> font = test_font(16);
    dos::copy_to_far(0x3000, 0x0000, font.data(), font.size());
    p.video(0x1121, 0x0002, 16, 0, 0x3000, 0x0000);
    ASSERT_EQ(p.bda8(0x84), 24);
    p.video(0x0200, 0, 0, 0x1B38);  // row 27, column 56
    p.video(0x0E41, 0x0F);
    p.video(0x0E0D, 0x0F);
    p.video(0x0E0A, 0x0F);
    EXPECT_EQ(p.bda8(0x50), 0);
    EXPECT_EQ(p.bda8(0x51), 28);
    const uint32_t at = 27 * 16 * 80 + 56;
    EXPECT_EQ(p.vga().plane_byte(0, at), 0xFF) << "drawn at row 27, not scrolled away";
    EXPECT_EQ(p.vga().plane_byte(0, at + 80), 0x81);
}

// In each chain-4 layout: mode 13h keeps byte a in plane a & 3 at offset
// a & ~3, the card's 640-wide mode at offset a >> 2.
TEST(teletype, draws_bytes_in_the_256_colour_modes) {
    struct Case {
        uint8_t mode;
        uint32_t line_bytes;
        int height;
    };
    for (const Case c : {Case{0x13, 320, 8}, Case{0x5D, 640, 16}}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode));
        Pc p;
        p.video(c.mode);
        install_font(p, c.height);
        p.video(0x0200, 0, 0, 0x0101);  // row 1, column 1
        p.video(0x0E41, 0x002C);
        const uint32_t top = static_cast<uint32_t>(c.height);
        auto pixel = [&](uint32_t x, uint32_t y) {
            const uint32_t a = y * c.line_bytes + x;
            const uint32_t offset = c.mode == 0x13 ? a - a % 4 : a / 4;
            return p.vga().plane_byte(static_cast<int>(a % 4), offset);
        };
        EXPECT_EQ(pixel(8, top), 0x2C);
        EXPECT_EQ(pixel(15, top), 0x2C);
        EXPECT_EQ(pixel(9, top + 1), 0x00);
        EXPECT_EQ(pixel(15, top + 1), 0x2C);
        EXPECT_EQ(pixel(16, top), 0x00);
        EXPECT_EQ(pixel(7, top), 0x00);
    }
}

TEST(teletype, text_mode_output_goes_to_the_console) {
    Pc p;
    for (const char c : std::string("ok\r\n"))
        p.video(static_cast<uint16_t>(0x0E00 | c), 0x07);
    EXPECT_EQ(p.pc.host().console_output(), "ok\r\n");
}

TEST(teletype, echoed_input_is_drawn_on_a_graphics_screen) {
    Pc p;
    p.video(0x0012);
    install_font(p, 16);
    p.m().push_key('A');
    Registers r;
    r.ax = 0x0100;
    p.m().interrupt(0x21, r);
    EXPECT_EQ(r.ax & 0xFF, 'A');
    EXPECT_EQ(p.vga().plane_byte(0, 0), 0xFF);  // echo colour 0Fh: every plane
    EXPECT_EQ(p.vga().plane_byte(3, 80), 0x81);
    EXPECT_EQ(p.bda8(0x50), 1);
    EXPECT_TRUE(p.pc.host().console_output().empty());
}

}  // namespace
