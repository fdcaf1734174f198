// Mode set-up and restore: graphics_init for every ModeType, keep_screen,
// graphics_close, the BIOS wrappers and the delay calibration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"
#include "tests/driver_slots.h"

namespace {

namespace fs = std::filesystem;

// Switches the emulated adapter between modes through the graphics library, then compares
// GraphState with the adapter's own registers and video memory. GraphState is a global that
// outlives each machine, so this copy, taken before any test runs, is put back where a test needs
// a known start. graphics_init loads two fonts from the current folder, so the tests that call it
// first make a FontFolder and then a machine. A keep_screen of 0 records the mode that
// graphics_close later returns to; other values leave the recorded mode alone.
const GraphStateRecord pristine = GraphState;

// A folder of its own as the current folder, holding the two default fonts
// (or, to make a font fail, a folder of the font's name: it opens but cannot
// be read).
class FontFolder {
  public:
    enum class Font { present, unreadable };
    FontFolder(Font bitmap, Font stroke) {
        static int serial = 0;
        // The process id and the running number give every instance its own folder, so test
        // processes running side by side do not share one.
        dir_ = fs::temp_directory_path() /
               ("mode_tests-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::create_directories(dir_);
        // 4096 bytes are 256 characters of 16 rows, one byte a row.
        make("v8x16.fnt", bitmap, 4096);
        make("sdflt.fnt", stroke, 6144);
        // The old folder is noted before the change, because the destructor has to return there.
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    // Goes back to the old folder first, so the one being deleted is no longer the current folder.
    // The error_code form keeps a failed removal from throwing out of the destructor.
    ~FontFolder() {
        fs::current_path(old_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

  private:
    void make(const char* name, Font kind, size_t size) {
        if (kind == Font::unreadable) {
            fs::create_directory(dir_ / name);
            return;
        }
        std::ofstream out(dir_ / name, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7));
    }
    fs::path dir_, old_;
};

struct ModeCase {
    uint8_t mode_type;
    uint8_t bios_mode;
    uint16_t bytes_per_line;
    int16_t max_x, max_y, virtual_max_x, virtual_max_y;
    bool packed;
    const DriverTable* table;  // installed whole
};

class graphics_init_mode : public testing::TestWithParam<ModeCase> {};

TEST_P(graphics_init_mode, sets_geometry_driver_clip_window_fonts_and_delay) {
    const ModeCase& c = GetParam();
    FontFolder fonts(FontFolder::Font::present, FontFolder::Font::present);
    headless::HeadlessPC pc;
    // Puts back what earlier tests left in the global, so every value checked below comes from
    // this graphics_init.
    GraphState = pristine;

    EXPECT_EQ(graphics_init(c.mode_type, 0), c.bios_mode);
    EXPECT_EQ(pc.machine().video_mode(), c.bios_mode);
    EXPECT_EQ(GraphState.bytes_per_line, c.bytes_per_line);
    EXPECT_EQ(GraphState.max_x, c.max_x);
    EXPECT_EQ(GraphState.max_y, c.max_y);
    EXPECT_EQ(GraphState.virtual_max_x, c.virtual_max_x);
    EXPECT_EQ(GraphState.virtual_max_y, c.virtual_max_y);
    EXPECT_EQ(GraphState.packed_mode, c.packed ? 1 : 0);
    EXPECT_EQ(GraphState.driver.pixel_address, c.table->pixel_address);
    EXPECT_EQ(public_slots(GraphState.driver), public_slots(*c.table));
    EXPECT_EQ(GraphState.video_seg, 0xA000);
    EXPECT_EQ(GraphState.video_seg2, 0xB000);

    ClipRect clip{};
    get_clip(&clip);
    EXPECT_EQ(clip.x0, 0);
    EXPECT_EQ(clip.y0, 0);
    EXPECT_EQ(clip.x1, c.max_x);
    EXPECT_EQ(clip.y1, c.max_y);
    EXPECT_EQ(GraphState.world.world_x1, c.max_x);
    EXPECT_EQ(GraphState.world.world_y1, c.max_y);
    // The world window starts as the screen with y pointing up: world y 0 falls on the bottom row,
    // 479 for mode type 1.
    EXPECT_EQ(world_to_screen_x(0.0f), 0);
    EXPECT_EQ(world_to_screen_y(0.0f), c.max_y);

    EXPECT_EQ(GraphState.char_height, 16);
    EXPECT_EQ(text_direction, 1);
    EXPECT_EQ(stroke_colour, 7);
    // Calibration comes after both fonts, so a count above 0 also shows that the set-up ran to its
    // end.
    EXPECT_GT(GraphState.delay_count, 0u);
    // These graphics controller registers are checked for the planar modes only: 0Fh in register
    // 01h enables set/reset on all four planes, and 00h in 05h selects write mode 0.
    if (!c.packed) {
        pc::Vga& vga = pc.machine().vga();
        EXPECT_EQ(vga.gc(0x01), 0x0F);  // begin_draw has run
        EXPECT_EQ(vga.gc(0x05), 0x00);
    }
}

// A planar line takes one byte for 8 pixels, 800 / 8 = 100 and 1024 / 8 = 128; a packed line takes
// one byte a pixel. The 1024-wide mode has a driver table of its own.
INSTANTIATE_TEST_SUITE_P(
    mode_types, graphics_init_mode,
    testing::Values(ModeCase{0, 0x10, 80, 639, 349, 639, 817, false, &planar_driver},
                    ModeCase{1, 0x12, 80, 639, 479, 639, 817, false, &planar_driver},
                    ModeCase{2, 0x13, 320, 319, 199, 319, 817, true, &packed_driver},
                    ModeCase{3, 0x5C, 640, 639, 399, 639, 408, true, &packed_driver},
                    ModeCase{4, 0x5D, 640, 639, 479, 639, 817, true, &packed_driver},
                    ModeCase{5, 0x5B, 100, 799, 599, 799, 654, false, &planar_driver},
                    ModeCase{6, 0x5F, 128, 1023, 767, 1023, 1022, false, &planar_driver_1024}),
    [](const testing::TestParamInfo<ModeCase>& info) {
        return "mode_type_" + std::to_string(info.param.mode_type);
    });

TEST(graphics_init, mode_type_above_6_is_refused_before_any_change) {
    FontFolder fonts(FontFolder::Font::present, FontFolder::Font::present);
    headless::HeadlessPC pc;
    GraphState = pristine;
    // No listed mode has this height, so even a write of default geometry before the refusal would
    // show.
    GraphState.max_y = 123;
    std::vector<uint8_t> before(sizeof GraphState);
    std::memcpy(before.data(), &GraphState, sizeof GraphState);
    for (const uint8_t mode_type : {7, 8, 255}) {
        EXPECT_EQ(graphics_init(mode_type, 0), 0);
    }
    // Every byte, padding included: a refused mode type writes nothing at all.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(before.data(), &GraphState, sizeof GraphState), 0);
    EXPECT_EQ(pc.machine().video_mode(), 0x03);
    // The BIOS must not be asked for a mode either: the host has seen no mode set.
    EXPECT_TRUE(pc.host().modes_set().empty());
}

TEST(graphics_init, keep_screen_1_keeps_video_memory_and_the_saved_mode) {
    FontFolder fonts(FontFolder::Font::present, FontFolder::Font::present);
    headless::HeadlessPC pc;
    GraphState = pristine;
    ASSERT_EQ(graphics_init(1, 0), 0x12);  // records text mode 03h
    pc::Vga& vga = pc.machine().vga();
    // A marker in video memory; it survives only if the next mode set does not clear the planes.
    vga.set_plane_byte(2, 1000, 0x5A);
    // 5Fh with bit 7 set (DFh): the BIOS keeps video memory; AL comes back as sent.
    EXPECT_EQ(graphics_init(6, 1), 0xDF);
    EXPECT_EQ(pc.machine().video_mode(), 0x5F);
    EXPECT_EQ(vga.plane_byte(2, 1000), 0x5A);
    // 03h and not 12h: the second graphics_init had keep_screen 1 and so did not record the mode
    // it replaced.
    EXPECT_EQ(graphics_close(), 0x03);
    EXPECT_EQ(pc.machine().video_mode(), 0x03);
}

TEST(graphics_init, keep_screen_2_clears_the_screen_but_keeps_the_saved_mode) {
    FontFolder fonts(FontFolder::Font::present, FontFolder::Font::present);
    headless::HeadlessPC pc;
    GraphState = pristine;
    ASSERT_EQ(graphics_init(1, 0), 0x12);
    pc::Vga& vga = pc.machine().vga();
    vga.set_plane_byte(0, 1000, 0x5A);
    EXPECT_EQ(graphics_init(2, 2), 0x13);  // bit 0 of keep_screen is 0
    // Only bit 0 of keep_screen asks the BIOS to keep video memory, so with 2 the marker is gone.
    EXPECT_EQ(vga.plane_byte(0, 1000), 0x00);
    // Any bit set in keep_screen leaves the recorded mode alone, so closing goes back past 12h to
    // 03h.
    EXPECT_EQ(graphics_close(), 0x03);
    EXPECT_EQ(pc.machine().video_mode(), 0x03);
}

TEST(graphics_init, keep_screen_0_records_the_current_mode) {
    FontFolder fonts(FontFolder::Font::present, FontFolder::Font::present);
    headless::HeadlessPC pc;
    GraphState = pristine;
    ASSERT_EQ(graphics_init(1, 0), 0x12);
    ASSERT_EQ(graphics_init(0, 0), 0x10);  // records 12h
    // The second call replaced the recorded 03h by 12h, so closing returns to a graphics mode.
    EXPECT_EQ(graphics_close(), 0x12);
    EXPECT_EQ(pc.machine().video_mode(), 0x12);
}

TEST(graphics_init, failing_stroke_font_returns_0_after_the_bitmap_font_is_installed) {
    FontFolder fonts(FontFolder::Font::present, FontFolder::Font::unreadable);
    headless::HeadlessPC pc;
    GraphState = pristine;
    // A marker for the calibration, which must not be reached when a font fails.
    GraphState.delay_count = 4321;
    EXPECT_EQ(graphics_init(1, 0), 0);
    // The failure does not undo the mode set: the adapter stays in 12h with the driver installed,
    // and a caller that gets 0 is no longer in text mode.
    EXPECT_EQ(pc.machine().video_mode(), 0x12);
    EXPECT_EQ(GraphState.char_height, 16);
    const dos::FarPtr area = font_buffer();
    EXPECT_EQ(GraphState.font_ptr.segment, area.segment);
    // The buffer holds the stroke font first and the bitmap font right behind it, so the installed
    // font starts STROKE_FONT_BYTES into it.
    EXPECT_EQ(GraphState.font_ptr.offset, area.offset + STROKE_FONT_BYTES);
    EXPECT_EQ(GraphState.delay_count, 4321u);
    EXPECT_EQ(public_slots(GraphState.driver), public_slots(planar_driver));
    EXPECT_EQ(pc.machine().vga().gc(0x01), 0x0F);  // begin_draw has run
}

TEST(graphics_init, failing_bitmap_font_returns_0_before_the_stroke_font) {
    FontFolder fonts(FontFolder::Font::unreadable, FontFolder::Font::present);
    headless::HeadlessPC pc;
    GraphState = pristine;
    // This variable lies outside GraphState, so restoring pristine does not reset it. A complete
    // set-up makes it 7; staying 0 shows that the stroke font was never reached.
    stroke_colour = 0;
    EXPECT_EQ(graphics_init(1, 0), 0);
    EXPECT_EQ(GraphState.char_height, 0);
    EXPECT_EQ(stroke_colour, 0);
    EXPECT_EQ(GraphState.delay_count, 0u);
}

// A mode set leaves every field that describes the adapter describing it:
// the display start is back at (0, 0) as the adapter shows it, the line width
// and the video windows are the mode's. The caller's drawing settings carry
// over (write_op programmed into the adapter again), clipping stays off when
// it was off; ClipRect becomes the screen.
TEST(graphics_init, a_new_mode_describes_the_adapter_and_keeps_the_drawing_settings) {
    struct Change {
        uint8_t from, to, keep_screen;
    };
    // The pairs cover the same mode again, planar to packed and back, and planar to planar, each
    // of the first kinds of keep_screen being used in turn: 0 clears the screen, 1 keeps it.
    const Change changes[] = {{1, 1, 0}, {1, 4, 1}, {4, 6, 1}, {6, 2, 0}, {5, 0, 1}};
    const uint8_t pattern[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    for (const Change& c : changes) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        FontFolder fonts(FontFolder::Font::present, FontFolder::Font::present);
        headless::HeadlessPC pc;
        GraphState = pristine;
        ASSERT_NE(graphics_init(c.from, 0), 0);
        set_line_width(100);  // planar only
        // 43 = 5 * 8 + 3: five whole bytes go into the start address and 3 pixels into the panning
        // register.
        set_start(43, 300);   // panned by 3 in the planar modes
        ASSERT_EQ(GraphState.start_y, 300);
        // Made-up segments, so A000h and B000h below can only come from the new mode set.
        GraphState.video_seg = 0x1234;
        GraphState.video_seg2 = 0x5678;
        GraphState.colour = 5;
        set_fill(6, 7, 3, pattern);
        GraphState.line_style = 0x0F;
        GraphState.ellipse_style = 0xF0;
        // Only the field is set here and the adapter is not told. Finding the value in graphics
        // controller register 03h later shows that graphics_init programmed it.
        GraphState.write_op = WRITE_XOR;
        GraphState.clip_enabled = 0;
        set_clip(20, 30, 10, 5);

        ASSERT_NE(graphics_init(c.to, c.keep_screen), 0);
        const pc::Vga& vga = pc.machine().vga();
        EXPECT_EQ(GraphState.start_x, 0);
        EXPECT_EQ(GraphState.start_y, 0);
        // CRTC registers 0Ch and 0Dh hold the high and low byte of the display start.
        EXPECT_EQ(vga.crtc(0x0C), 0);
        EXPECT_EQ(vga.crtc(0x0D), 0);
        EXPECT_EQ(vga.attr(0x13), 0);  // no panning
        EXPECT_EQ(GraphState.video_seg, 0xA000);
        EXPECT_EQ(GraphState.video_seg2, 0xB000);
        // Indexed by mode type. The line width of 100 set above must not carry over: mode type 1
        // is back at 80.
        const uint16_t line_bytes[] = {80, 80, 320, 640, 640, 100, 128};
        EXPECT_EQ(GraphState.bytes_per_line, line_bytes[c.to]);
        ClipRect clip{};
        get_clip(&clip);
        EXPECT_EQ(clip.x1, GraphState.max_x);
        EXPECT_EQ(clip.y1, GraphState.max_y);

        EXPECT_EQ(GraphState.colour, 5);
        uint8_t colour = 0, aux = 0, row = 0, q[8] = {};
        get_fill(&colour, &aux, &row, q);
        EXPECT_EQ(colour, 6);
        EXPECT_EQ(aux, 7);
        EXPECT_EQ(row, 3);
        // Vectors compare by content, where the bare arrays would compare as pointers.
        EXPECT_EQ(std::vector<uint8_t>(q, q + 8), std::vector<uint8_t>(pattern, pattern + 8));
        EXPECT_EQ(GraphState.line_style, 0x0F);
        EXPECT_EQ(GraphState.ellipse_style, 0xF0);
        EXPECT_EQ(GraphState.write_op, WRITE_XOR);
        EXPECT_EQ(vga.gc(0x03), WRITE_XOR);
        EXPECT_EQ(GraphState.clip_enabled, 0);
    }
}

// The table graphics_init installed stays whole, pixel_address included.
TEST(graphics_close, calls_end_draw_and_restores_mode_type_0_geometry) {
    // One mode type for each driver table: planar, packed and the 1024-wide planar one.
    for (const uint8_t mode_type : {1, 3, 6}) {
        FontFolder fonts(FontFolder::Font::present, FontFolder::Font::present);
        headless::HeadlessPC pc;
        GraphState = pristine;
        ASSERT_NE(graphics_init(mode_type, 0), 0);
        // Noted before closing, because the geometry goes back to mode type 0 while the driver
        // must stay the one installed.
        const std::vector<const void*> slots = public_slots(GraphState.driver);
        const auto pixel_address = GraphState.driver.pixel_address;
        // Set-up writes are cleared away, so entry 0 of the trace is the first write that
        // graphics_close makes.
        pc.machine().clear_port_trace();
        pc.machine().trace_ports(true);
        EXPECT_EQ(graphics_close(), 0x03);
        EXPECT_EQ(pc.machine().video_mode(), 0x03);
        EXPECT_EQ(GraphState.max_x, 639);
        EXPECT_EQ(GraphState.max_y, 349);
        EXPECT_EQ(GraphState.virtual_max_y, 817);
        EXPECT_EQ(GraphState.bytes_per_line, 80);
        EXPECT_EQ(GraphState.driver.pixel_address, pixel_address);
        EXPECT_EQ(public_slots(GraphState.driver), slots);
        // Mode type 3 is packed, and the three writes below belong to the planar end_draw.
        if (mode_type != 3) {
            // The planar end_draw comes before the mode set.
            const std::vector<pc::PortWrite>& t = pc.machine().port_trace();
            ASSERT_GE(t.size(), 3u);
            // In each 16-bit write the low byte is the register index and the high byte its data:
            // register 01h = 00h turns set/reset off, 03h = 00h selects plain replacement, and 08h
            // = FFh opens the bit mask for all eight pixels.
            EXPECT_EQ(t[0].value, 0x0001);
            EXPECT_EQ(t[1].value, 0x0003);
            EXPECT_EQ(t[2].value, 0xFF08);
        }
    }
}

TEST(graphics_close, restores_the_text_mode_even_without_a_driver) {
    headless::HeadlessPC pc;
    GraphState = pristine;  // no DriverTable yet
    // The last argument 0 records text mode 03h, so graphics_close has a mode to return to
    // although graphics_init never ran.
    set_mode(1, 0x12, 0);
    EXPECT_EQ(graphics_close(), 0x03);
    EXPECT_EQ(pc.machine().video_mode(), 0x03);
}

// set_mode writes the geometry and leaves the DriverTable as it is.
TEST(set_mode, writes_the_geometry_even_when_the_bios_refuses_the_mode) {
    headless::HeadlessPC pc;
    GraphState = pristine;
    GraphState.driver = planar_driver_1024;
    // Mode type 5 picks the geometry and 77h goes to the BIOS. The geometry is written whatever
    // the answer, so GraphState describes 800 pixels while the adapter stays in text mode; the
    // caller has to look at the high byte.
    const uint16_t answer = set_mode(5, 0x77, 0);
    EXPECT_EQ(answer >> 8, 0x82);  // mode not supported
    EXPECT_EQ(answer & 0xFF, 0x77);
    EXPECT_EQ(GraphState.max_x, 799);
    EXPECT_EQ(GraphState.bytes_per_line, 100);
    EXPECT_EQ(pc.machine().video_mode(), 0x03);

    set_mode(9, 0x12, 0);  // no table entry: the defaults
    EXPECT_EQ(GraphState.max_x, 639);
    EXPECT_EQ(GraphState.max_y, 479);
    EXPECT_EQ(GraphState.virtual_max_y, 817);
    EXPECT_EQ(GraphState.bytes_per_line, 80);
    // Neither set_mode call touches the driver, even where the geometry no longer belongs to it.
    EXPECT_EQ(GraphState.driver.pixel_address, planar_pixel_address_1024);
    EXPECT_EQ(public_slots(GraphState.driver), public_slots(planar_driver_1024));
}

TEST(get_video_mode, returns_the_mode_in_the_low_byte) {
    headless::HeadlessPC pc;
    // The whole result is compared, so the 50h columns that BIOS call 0Fh returns in AH must not
    // come through.
    EXPECT_EQ(get_video_mode(), 0x03);
    set_mode(1, 0x12, 0);
    EXPECT_EQ(get_video_mode(), 0x12);
}

TEST(screen_off, turns_the_display_off_and_screen_on_back_on) {
    headless::HeadlessPC pc;
    set_mode(1, 0x12, 0);
    pc::Vga& vga = pc.machine().vga();
    screen_off();
    // Bit 5 of sequencer register 01h blanks the display while it is set.
    EXPECT_NE(vga.seq(0x01) & 0x20, 0);
    screen_on();
    EXPECT_EQ(vga.seq(0x01) & 0x20, 0);
}

// One pass of the loop reads the tick cell once, and the virtual clock moves
// on by a fixed step per read, so the count is the tick length in steps.
TEST(calibrate_delay, counts_one_tick_cell_read_per_pass) {
    // The tick counter divides 1,193,180 Hz by 65,536.
    const double tick_ns = 65536.0 / 1193180.0 * 1e9;  // about 54.9 ms
    for (const uint64_t step : {1000u, 4000u}) {
        headless::Options options;
        options.clock_step_ns = step;
        headless::HeadlessPC pc(options);
        // A count left by an earlier test could pass the check, so it is cleared first.
        GraphState.delay_count = 0;
        calibrate_delay();
        // A step of 1000 ns gives about 54,925 passes and 4000 ns about 13,731. The 2 % allowed
        // below covers the passes lost or gained at the edges of the tick.
        const double expected = tick_ns / static_cast<double>(step);
        EXPECT_NEAR(GraphState.delay_count, expected, expected * 0.02) << "step " << step;
    }
}

}  // namespace
