// Mode set-up and restore, the BIOS mode and refresh wrappers, and the
// calibration of the busy-wait delay.
#include "graphics/core/batches.h"
#include "graphics/core/display.h"
#include "graphics/core/internal.h"

namespace {

// One ModeType: what set_mode writes into GraphState, and the tables
// graphics_init installs whole for it.
struct ModeGeometry {
    uint8_t bios_mode;
    uint16_t bytes_per_line;  // per plane in the planar modes
    int16_t max_x, max_y;
    int16_t virtual_max_x, virtual_max_y;
    bool packed;  // 256 colours
    const DriverTable* driver;
    const DisplayServices* display;
    const DriverBatches* batches;
};

constexpr ModeGeometry mode_geometry[] = {
    {0x10, 80, 639, 349, 639, 817, false, &planar_driver, &planar_display, &planar_batches},
    {0x12, 80, 639, 479, 639, 817, false, &planar_driver, &planar_display, &planar_batches},
    {0x13, 320, 319, 199, 319, 817, true, &packed_driver, &packed_display, &packed_batches},
    {0x5C, 640, 639, 399, 639, 408, true, &packed_driver, &packed_display, &packed_batches},
    {0x5D, 640, 639, 479, 639, 817, true, &packed_driver, &packed_display, &packed_batches},
    {0x5B, 100, 799, 599, 799, 654, false, &planar_driver, &planar_display, &planar_batches},
    {0x5F, 128, 1023, 767, 1023, 1022, false, &planar_driver_1024, &wide_planar_display,
     &planar_batches_1024},
};
constexpr uint8_t MODE_TYPES = sizeof mode_geometry / sizeof mode_geometry[0];

// The two 64 KB video windows, the same in every ModeType.
constexpr uint16_t VIDEO_SEGMENT = 0xA000;
constexpr uint16_t VIDEO_SEGMENT2 = 0xB000;

// The geometry any value outside the table keeps.
constexpr ModeGeometry default_geometry = {0,   80,    639,     479,     639,
                                           817, false, nullptr, nullptr, nullptr};

// The BIOS mode graphics_close restores; the text mode a program starts in
// until graphics_init records the real one.
uint8_t saved_mode = 0x03;

constexpr uint16_t TICK_SEGMENT = 0x0000;
constexpr uint16_t TICK_LOW_BYTE = 0x046C;  // low byte of the BIOS timer tick count

uint16_t video_bios(uint16_t ax, uint16_t bx = 0) {
    dos::Registers in;
    in.ax = ax;
    in.bx = bx;
    dos::Registers out;
    dos::int86(0x10, in, out);
    return out.ax;
}

}  // namespace

// Every field that describes the adapter describes it after the mode set:
// the geometry, the video windows, and the display start, which the BIOS
// puts back at the top-left corner of video memory. The driver and display
// tables are graphics_init's to choose.
uint16_t set_mode(uint8_t mode_type, uint8_t bios_mode, uint8_t keep_screen) {
    const ModeGeometry& g = mode_type < MODE_TYPES ? mode_geometry[mode_type] : default_geometry;
    GraphState.bytes_per_line = g.bytes_per_line;
    GraphState.max_x = g.max_x;
    GraphState.max_y = g.max_y;
    GraphState.virtual_max_x = g.virtual_max_x;
    GraphState.virtual_max_y = g.virtual_max_y;
    GraphState.video_seg = VIDEO_SEGMENT;
    GraphState.video_seg2 = VIDEO_SEGMENT2;
    GraphState.start_x = 0;
    GraphState.start_y = 0;
    // AH = 00h; bit 7 of AL keeps video memory.
    const uint8_t mode_byte = static_cast<uint8_t>(bios_mode | ((keep_screen & 1) << 7));
    return video_bios(mode_byte);
}

uint16_t graphics_init(uint8_t mode_type, uint8_t keep_screen) {
    if (mode_type >= MODE_TYPES) return 0;
    if (keep_screen == 0) saved_mode = static_cast<uint8_t>(get_video_mode());
    const ModeGeometry& g = mode_geometry[mode_type];
    GraphState.packed_mode = g.packed ? 1 : 0;
    const uint16_t result = set_mode(mode_type, g.bios_mode, keep_screen);

    GraphState.driver = *g.driver;
    install_display_services(*g.display);
    install_driver_batches(*g.batches);
    GraphState.driver.begin_draw();

    GraphState.clip_x0 = 0;
    GraphState.clip_y0 = 0;
    GraphState.clip_x1 = GraphState.max_x;
    GraphState.clip_y1 = GraphState.max_y;
    set_window(0.0f, 0.0f, GraphState.max_x, GraphState.max_y);

    if (load_bitmap_font("v8x16.fnt", 16) != 0) return 0;
    if (load_stroke_font("sdflt.fnt") != 0) return 0;
    calibrate_delay();
    return result;
}

// Safe also when no graphics_init has filled the DriverTable.
uint16_t graphics_close() {
    if (GraphState.driver.end_draw != nullptr) GraphState.driver.end_draw();
    return set_mode(0, saved_mode, 0);
}

uint16_t get_video_mode() {
    return video_bios(0x0F00) & 0x00FF;
}

void screen_off() {
    video_bios(0x1201, 0x0036);
}

void screen_on() {
    video_bios(0x1200, 0x0036);
}

// Counts the passes of a minimal loop (one 32-bit increment, one byte compare
// with memory, one branch) that fit in one BIOS timer tick of about 54.9 ms.
// The tick cell is read through the machine on every pass, so the loop keeps
// its shape.
void calibrate_delay() {
    const uint8_t start = dos::peekb(TICK_SEGMENT, TICK_LOW_BYTE);
    uint8_t tick = start;
    while (tick == start)
        tick = dos::peekb(TICK_SEGMENT, TICK_LOW_BYTE);
    uint32_t count = 0;
    do {
        ++count;
    } while (dos::peekb(TICK_SEGMENT, TICK_LOW_BYTE) == tick);
    GraphState.delay_count = count != 0 ? count : 1;
}
