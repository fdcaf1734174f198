// The graphics library's interface.
//
// A plain procedural library in the shape its callers expect: one global
// record, GraphState, whose public fields callers store directly (colour,
// write_op, fill_colour, text_colour, ...), and one table of driver routines,
// GraphState.driver, chosen once per mode by graphics_init so that no drawing
// routine tests the mode. After storing write_op, call
// GraphState.driver.begin_draw().
//
// Coordinates are signed 16-bit pixels of the virtual screen, x to the right,
// y downward, (0, 0) at the top-left of video memory. World coordinates are
// single-precision reals with y upward under the window graphics_init sets.
//
// This header needs nothing of the emulated machine. A program that writes
// ports and memory itself includes platform/dos.h as well.
#pragma once
#include <cstdint>

#include "graphics/text/fnt_format.h"
#include "platform/dos_common.h"

// ---------------------------------------------------------------------------
// Shared types
// ---------------------------------------------------------------------------

// The value of the VGA data rotate / function select register.
enum WriteOp : uint8_t {
    WRITE_REPLACE = 0x00,
    WRITE_AND = 0x08,
    WRITE_OR = 0x10,
    WRITE_XOR = 0x18,
};

// Four signed edges, all inclusive (the record get_clip fills).
struct ClipRect {
    int16_t x0, y0, x1, y1;
};

// Where a pixel lives in video memory: the drivers' own business
// (graphics/core/internal.h).
struct PixelAddress;

// The thirteen driver slots, in table order. pixel_address is private to the
// drivers; the other twelve are public. Each driver variant is one constant
// table, installed whole by graphics_init; no slot may be called before.
struct DriverTable {
    PixelAddress (*pixel_address)(int16_t x, int16_t y);
    void (*put_pixel)(int16_t x, int16_t y);
    void (*draw_line)(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void (*begin_draw)();
    void (*end_draw)();
    void (*copy_block)(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x,
                       int16_t dest_y);
    void (*copy_block_reverse)(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dest_x,
                               int16_t dest_y);
    uint8_t (*get_pixel)(int16_t x, int16_t y);
    void (*fill_rect)(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
    int16_t (*scan_border)(int16_t x, int16_t y, uint16_t border_colour);
    void (*draw_char)(int16_t code, int16_t x, int16_t y);
    void (*get_image)(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t* buffer);
    void (*put_image)(int16_t x, int16_t y, const uint8_t* buffer);
};

// The world-to-screen mapping kept by set_window.
struct WorldWindow {
    float scale_x, scale_y;
    float world_x0, world_y0;
    float world_x1, world_y1;
    float origin_x, origin_y;
};

// The library's one global record; fields in declaration order.
struct GraphStateRecord {
    uint32_t plane_size;  // bytes per plane that set_line_width divides into lines
    uint8_t text_vscale;
    uint8_t text_hscale;
    uint8_t text_colour;
    uint16_t char_height;  // scan lines (bytes) per bitmap glyph
    dos::FarPtr font_ptr;  // the bitmap glyph table (segment, then offset)
    uint16_t text_hadvance;
    uint16_t text_vadvance;
    uint16_t video_seg;   // first 64 KB video window
    uint16_t video_seg2;  // window once an address passes the first 64 KB
    int16_t max_x;
    int16_t max_y;
    int16_t virtual_max_x;
    int16_t virtual_max_y;
    int16_t start_x;
    int16_t start_y;
    int16_t clip_x0, clip_y0, clip_x1, clip_y1;  // ClipRect, inclusive
    uint8_t clip_enabled;
    uint8_t write_op;         // a WriteOp
    uint16_t bytes_per_line;  // per plane in the planar modes
    uint8_t colour;
    uint8_t default_palette[17];
    uint8_t fill_colour;
    uint8_t fill_aux;
    uint8_t pattern_row;      // FillPattern row for the first row of each fill_rect
    uint8_t fill_pattern[8];  // the FillPattern: a byte per row, bit 7 leftmost
    uint8_t line_style;
    uint8_t ellipse_style;
    uint8_t style_bits;
    uint8_t packed_mode;
    uint16_t driver_work[6];  // loop state of the drivers: no meaning between calls
    float deg_to_rad;
    WorldWindow world;
    DriverTable driver;
    uint32_t delay_count;  // calibration-loop passes per BIOS timer tick
};

extern GraphStateRecord GraphState;

// ---------------------------------------------------------------------------
// Graphics state, clipping and fill settings
// ---------------------------------------------------------------------------

// The adapter's memory: four planes of 256 KB, seen as one linear 1 MB (16
// banks of 64 KB) in the 256-colour modes. No drawing call writes more than
// this, whatever its coordinates.
constexpr uint32_t VIDEO_MEMORY_BYTES = 0x100000;

// With clipping on, drawing touches only pixels that lie both inside ClipRect
// and on the virtual screen (0..virtual_max_x, 0..virtual_max_y), and a
// ClipRect that shares no pixel with the screen (inverted, or off it) clips
// everything away. ClipRect itself keeps the edges as stored.

void clear_screen();
// Note the order: bottom, right, top, left.
void set_clip(int16_t y1, int16_t x1, int16_t y0, int16_t x0);
void get_clip(ClipRect* rect);
void set_fill(uint8_t fill_colour, uint8_t fill_aux, uint8_t pattern_row, const uint8_t* pattern);
void get_fill(uint8_t* fill_colour, uint8_t* fill_aux, uint8_t* pattern_row, uint8_t* pattern);

// ---------------------------------------------------------------------------
// Mode set-up and restore
// ---------------------------------------------------------------------------

// ModeType 0..6: 10h, 12h, 13h, 5Ch, 5Dh, 5Bh, 5Fh. Returns the BIOS set-mode
// answer (18 for ModeType 1), 0 when a default font fails to load or the
// ModeType is above 6.
uint16_t graphics_init(uint8_t mode_type, uint8_t keep_screen);
uint16_t graphics_close();
uint16_t get_video_mode();
void screen_off();
void screen_on();

// ---------------------------------------------------------------------------
// Display start, panning and split screen
// ---------------------------------------------------------------------------

void set_line_width(uint16_t width);
void set_start(int16_t x, int16_t y);
// direction 0: start_x up, 1: start_x down, 2: start_y up, 3: start_y down.
void scroll_screen(uint16_t count, uint16_t direction);
void set_split_line(uint16_t line);

// ---------------------------------------------------------------------------
// Palette and DAC
// ---------------------------------------------------------------------------

struct RGBTriple {
    uint8_t red, green, blue;  // 0..63 each
};

void set_palette_register(uint8_t reg, uint8_t value);
uint8_t get_palette_register(uint8_t reg);
void set_all_palette_registers(const uint8_t* table17);
void get_all_palette_registers(uint8_t* buffer17);
void set_dac_register(const RGBTriple* rgb, uint16_t reg);
void get_dac_register(uint8_t* buffer3, uint16_t reg);
void set_dac_block(uint16_t first, uint16_t count, const RGBTriple* table);
void get_dac_block(uint16_t first, uint16_t count, RGBTriple* buffer);
void select_colour_page(uint8_t page);
void sum_to_grey(uint16_t first, uint16_t count);
uint16_t set_default_palette_loading(uint8_t disable);

// ---------------------------------------------------------------------------
// Memory-block files
// ---------------------------------------------------------------------------

// 1 on success, 0 on failure (with a message drawn by put_text).
int write_block(const char* name, const void* data, uint16_t size);
int read_block(const char* name, void* buffer, uint16_t size);

// ---------------------------------------------------------------------------
// Outline shapes and world coordinates
// ---------------------------------------------------------------------------

void draw_rectangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
uint16_t draw_polyline(uint16_t count, const int16_t* xs, const int16_t* ys);
void draw_ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry);

void set_window(float x0, float y0, float x1, float y1);
// The window mapping of one world coordinate to a screen pixel (truncated
// toward zero, low 16 bits).
int16_t world_to_screen_x(float wx);
int16_t world_to_screen_y(float wy);
uint16_t draw_polyline_world(uint16_t count, const float* xs, const float* ys);
uint16_t ellipse_arc_points(float cx, float cy, float rx, float ry, float start, float end,
                            float* xs, float* ys, uint16_t n);

// ---------------------------------------------------------------------------
// Area fills
// ---------------------------------------------------------------------------

// A polygon with more non-horizontal edges than this is not drawn.
constexpr int MAX_POLYGON_EDGES = 400;
void fill_polygon(uint16_t count, const int16_t* xs, const int16_t* ys);
void fill_polygon_world(uint16_t count, const float* xs, const float* ys);

// A region whose boundary needs more points than this is not filled.
constexpr int MAX_BOUNDARY_POINTS = 3000;
void seed_fill(int16_t x, int16_t y, uint16_t border_colour);

// ---------------------------------------------------------------------------
// Bitmap text
// ---------------------------------------------------------------------------

// The library's 10,240-byte font area in conventional memory: the stroke
// font in its first 6,144 bytes, the bitmap font in the remaining 4,096.
constexpr uint16_t FONT_BUFFER_SIZE = 10240;
constexpr uint16_t STROKE_FONT_BYTES = FNT_FILE_BYTES;
dos::FarPtr font_buffer();

extern int16_t text_x, text_y;   // cursor: top-left of the next character
extern uint16_t text_direction;  // 0 left, 1 right, 2 up, 3 down (shared with stroke text)

// 0 installed, 1 cannot open, 2 read failed before the end of the file.
int load_bitmap_font(const char* name, uint16_t height);
void set_text_position(int16_t x, int16_t y);
void set_text_scale(uint8_t hscale, uint8_t vscale);
void put_text(const char* s);
void rotate_font(int16_t angle);

// ---------------------------------------------------------------------------
// Transformation matrices (points are row vectors: x' = x m0 + y m3 + m6)
// ---------------------------------------------------------------------------

struct Matrix3 {
    float m[9];
};
void matrix_identity(Matrix3* m);
void matrix_translation(float tx, float ty, Matrix3* m);
void matrix_scaling(float sx, float sy, float cx, float cy, Matrix3* m);
void matrix_rotation(float degrees, float cx, float cy, Matrix3* m);
void matrix_flip_y(Matrix3* m);
void matrix_flip_x(Matrix3* m);
void matrix_shear_x(float k, Matrix3* m);
void matrix_shear_y(float k, Matrix3* m);
void matrix_multiply(const Matrix3* a, Matrix3* b);  // b = b x a
void transform_points(uint16_t n, float* xs, float* ys, const Matrix3* m);
void points_centre(uint16_t n, const float* xs, const float* ys, float* out_x, float* out_y);

// ---------------------------------------------------------------------------
// Stroke text
// ---------------------------------------------------------------------------

extern float stroke_advance_x, stroke_advance_y;
extern float stroke_angle;
extern Matrix3 glyph_matrix;
extern Matrix3 position_matrix;
extern float stroke_x, stroke_y;
extern float char_x, char_y;
extern uint8_t stroke_colour;

int load_stroke_font(const char* name);
void set_stroke_size(float width, float height);
void set_stroke_angle(float degrees);
void set_stroke_position(float x, float y);
void put_stroke_text(const char* s);
void draw_stroke_glyph(uint8_t code);
// For programs that send stroke text elsewhere than the screen (vector files,
// plotters): walks `s` exactly as put_stroke_text does, moving the text
// position the same way, but instead of drawing hands each stroke to `sink`:
// its points B and A (xs[0], ys[0] and xs[1], ys[1]) as offsets from the
// character origin (origin_x, origin_y), all in world units. The world point
// is offset + origin, formed in double precision as the window mapping does.
using StrokeSink = void (*)(void* context, const float* xs, const float* ys, float origin_x,
                            float origin_y);
void trace_stroke_text(const char* s, StrokeSink sink, void* context);
// The strokes draw_stroke_glyph(code) would draw, with (char_x, char_y) as
// the origin.
void trace_stroke_glyph(uint8_t code, StrokeSink sink, void* context);

// ---------------------------------------------------------------------------
// Speaker tones and delays
// ---------------------------------------------------------------------------

void play_tone(uint16_t frequency, uint16_t duration);
void delay_units(uint16_t n);
