// What only the library's own code uses: the drivers' pixel addresses and
// clip routines, the mode set and the delay calibration behind
// graphics_init, the fills' work records and the font loaders' steps. Not
// installed; programs use graphics/core/graphics.h.
//
// The library calls the machine through platform/dos_inline.h, so that the
// drivers' port and memory accesses are compiled in line.
#pragma once
#include <cstdint>

#include "graphics/core/graphics.h"
#include "platform/dos_inline.h"

// ---------------------------------------------------------------------------
// Driver table and clipping
// ---------------------------------------------------------------------------

// Where a pixel lives in video memory, as the two drivers' pixel_address
// variants report it. Planar: segment, offset, mask = 80h >> (x mod 8),
// bit = x mod 8. Packed: offset in the window at video_seg and the 64 KB
// bank, already selected in the bank register.
struct PixelAddress {
    uint16_t segment;
    uint16_t offset;
    uint8_t mask;
    uint8_t bit;
    uint8_t bank;
};

// The clip routines cut to ClipRect and the virtual screen (graphics.h).
//
// True when (x, y) lies outside the clip and clipping is on.
bool clip_point(int16_t x, int16_t y);
// Cohen-Sutherland clip in place; true when the line is rejected. On
// acceptance point 1 is the left end.
bool clip_line(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
// The clip of fill_rect: orders the corners by x (as clip_line does), rejects
// a rectangle whose first corner then lies below its second, and clips to the
// exact intersection with the clip. True when nothing is left to fill.
bool clip_rect(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1);
void order_rect4(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1);
void order_rect6(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1);

// What char_setup hands the draw_char routines.
struct CharSetup {
    dos::FarPtr glyph;   // first byte of the glyph
    PixelAddress pixel;  // video position of the corner
    uint16_t rows;       // char_height
    // What is drawn of the text_hscale x text_vscale glyph: its first `lines`
    // scan lines, of each its first `width` pixels (the rest is clipped).
    uint32_t lines;
    uint32_t width;
};
// True when the character is rejected (its corner lies outside the clip).
bool char_setup(int16_t code, int16_t x, int16_t y, CharSetup& out);

// ---------------------------------------------------------------------------
// Mode set-up and display start
// ---------------------------------------------------------------------------

uint16_t set_mode(uint8_t mode_type, uint8_t bios_mode, uint8_t keep_screen);
void calibrate_delay();

// The driver tables graphics_init installs, each whole, and the
// pixel_address variant each holds.
extern const DriverTable planar_driver;       // ModeTypes 0, 1, 5
extern const DriverTable planar_driver_1024;  // ModeType 6
extern const DriverTable packed_driver;       // ModeTypes 2, 3, 4
// Their batches (graphics/core/batches.h), one set beside each table.
struct DriverBatches;
extern const DriverBatches planar_batches;
extern const DriverBatches planar_batches_1024;
extern const DriverBatches packed_batches;
PixelAddress planar_pixel_address(int16_t x, int16_t y);
PixelAddress planar_pixel_address_1024(int16_t x, int16_t y);
PixelAddress packed_pixel_address(int16_t x, int16_t y);

void set_display_start();

// ---------------------------------------------------------------------------
// Area fills
// ---------------------------------------------------------------------------

// One entry of the polygon fill's edge table.
struct PolygonEdge {
    int16_t y_start;
    float x;
    int16_t lines_left;
    float dx_per_line;
};

// One point of the seed fill's boundary list.
constexpr uint8_t RUN_POINT = 1;
constexpr uint8_t SPAN_POINT = 2;
struct BoundaryPoint {
    int16_t x;
    int16_t y;
    uint8_t kind;
};

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void install_bios_font(dos::FarPtr font, uint16_t height);
void read_bios_font();
void rotate_font_quarter();
int read_stroke_font(const char* name);

// ---------------------------------------------------------------------------
// Speaker tones and delays
// ---------------------------------------------------------------------------

constexpr uint32_t DELAY_DIVISOR = 44;
constexpr uint32_t PIT_CLOCK = 1193280;
