// Which part of the virtual screen the adapter shows: the logical line width,
// the display start with pixel panning, smooth scrolling and the split line.
//
// All register work goes straight to the CRTC and attribute controller. On
// entry and exit the attribute controller's flip-flop is in its index state
// (every read of input status 1 puts it there) and the CRTC index register
// holds no value anyone relies on.
#include "graphics/core/display.h"
#include "graphics/core/internal.h"
#include "platform/vga_ports.h"

namespace {

namespace port = pc::vga_port;
namespace crtc = pc::vga_crtc;
namespace attr = pc::vga_attr;

constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t BDA_COLUMNS = 0x4A;    // byte written: screen columns
constexpr uint16_t BDA_PAGE_SIZE = 0x4C;  // word: bytes per display page
constexpr uint16_t BDA_CRTC_PORT = 0x63;  // word: 3D4h on a colour adapter
constexpr uint16_t BDA_ROWS = 0x84;       // byte: rows - 1

// The panning register's index with the palette address source set, so the
// display keeps showing the palette while the index is loaded.
constexpr uint8_t ATTR_PANNING_SHOWN = attr::PANNING | attr::PAS;

bool in_retrace() {
    return (dos::inp(port::INPUT_STATUS_1) & pc::vga_status::VERTICAL_RETRACE) != 0;
}
void wait_retrace_start() {
    while (!in_retrace()) {
    }
}
void wait_retrace_end() {
    while (in_retrace()) {
    }
}

void write_crtc(uint16_t crtc_port, uint8_t index, uint8_t value) {
    dos::outpw(crtc_port, static_cast<uint16_t>(index | (value << 8)));
}

// Reads a CRTC register, replaces the bits under mask by those of bits, writes it back.
void modify_crtc(uint8_t index, uint8_t mask, uint8_t bits) {
    dos::outp(port::CRTC_INDEX, index);
    const uint8_t old = dos::inp(port::CRTC_DATA);
    dos::outp(port::CRTC_DATA, static_cast<uint8_t>((old & ~mask) | (bits & mask)));
}

// Logical line width in bytes per plane (8 pixels a byte), 16-colour modes
// other than the 1024-wide one. The BIOS column cell holds one byte and the
// line must hold at least one byte, so widths 0 and above 255 are refused.
// An odd width is kept for drawing while the CRTC, which counts words, shows
// lines of width - 1 bytes: what the hardware does with those values.
void planar_line_width(uint16_t width) {
    if (width == 0 || width > 0xFF) return;

    GraphState.bytes_per_line = width;
    dos::pokeb(BIOS_DATA, BDA_COLUMNS, static_cast<uint8_t>(width));

    // Bands of 8 lines that fit in one plane.
    const int32_t band_bytes = static_cast<int32_t>(width) * 8;
    const int32_t rows = static_cast<int32_t>(GraphState.plane_size) / band_bytes;
    dos::pokeb(BIOS_DATA, BDA_ROWS, static_cast<uint8_t>(rows - 1));
    dos::pokew(BIOS_DATA, BDA_PAGE_SIZE, static_cast<uint16_t>(width * rows));

    // Narrow lines give more than 32,767 of them; pixel coordinates are signed
    // 16-bit, so the virtual screen ends at the last one they can name.
    const int32_t last_line = rows * 8 - 1;
    GraphState.virtual_max_y = static_cast<int16_t>(last_line > INT16_MAX ? INT16_MAX : last_line);
    GraphState.virtual_max_x = static_cast<int16_t>(band_bytes - 1);

    const uint16_t crtc_port = dos::peekw(BIOS_DATA, BDA_CRTC_PORT);
    const uint8_t columns = dos::peekb(BIOS_DATA, BDA_COLUMNS);
    write_crtc(crtc_port, crtc::OFFSET, static_cast<uint8_t>(columns >> 1));  // words

    planar_driver.begin_draw();
}

// The modes whose line width is fixed.
void fixed_line_width(uint16_t) {}

// 16 colours: 8 pixels a byte, the part of x below 8 by panning. Floor
// division keeps address x 8 + pan equal to x for negative x too.
DisplayStart planar_start(int16_t x, int16_t y) {
    return {static_cast<uint16_t>(y * GraphState.bytes_per_line + (x >> 3)),
            static_cast<uint8_t>(x & 7)};
}

// Chain-4: the address counts doublewords of 4 pixels.
DisplayStart packed_start(int16_t x, int16_t y) {
    return {static_cast<uint16_t>(y * ((GraphState.max_x + 1) / 4) + x), 0};
}

const DisplayServices* display_services = &planar_display;

}  // namespace

const DisplayServices planar_display = {.set_line_width = planar_line_width, .start = planar_start};
const DisplayServices wide_planar_display = {.set_line_width = fixed_line_width,
                                             .start = planar_start};
const DisplayServices packed_display = {.set_line_width = fixed_line_width, .start = packed_start};

void install_display_services(const DisplayServices& services) {
    display_services = &services;
}

// No change in the packed modes and in ModeType 6 (their tables do nothing).
void set_line_width(uint16_t width) {
    display_services->set_line_width(width);
}

// Programs the CRTC start address and the pixel panning from start_x and
// start_y. The address is written just after a retrace ends, so it takes
// effect at the next frame; the panning, which the adapter applies at once,
// follows at the start of the next retrace, so both change together.
// Interrupts are off from the address write until the panning is written
// (up to one frame). The 16-bit address wraps as the CRTC's does.
void set_display_start() {
    const DisplayStart start = display_services->start(GraphState.start_x, GraphState.start_y);

    wait_retrace_start();
    wait_retrace_end();
    dos::disable();
    write_crtc(port::CRTC_INDEX, crtc::START_HIGH, static_cast<uint8_t>(start.address >> 8));
    write_crtc(port::CRTC_INDEX, crtc::START_LOW, static_cast<uint8_t>(start.address));
    // The last read of input status also leaves the attribute flip-flop at index.
    wait_retrace_start();
    write_crtc(port::CRTC_INDEX, crtc::PRESET_ROW_SCAN, 0);
    dos::outp(port::ATTR_INDEX, ATTR_PANNING_SHOWN);
    dos::outp(port::ATTR_INDEX, start.pan);
    dos::enable();
}

void set_start(int16_t x, int16_t y) {
    GraphState.start_x = x;
    GraphState.start_y = y;
    set_display_start();
}

// Moves the display start by up to count pixels, one pixel per frame, and
// stops at the edge of the virtual screen. A start outside it (set_start
// allows any) stops only at exactly 0 or when the count is used up.
void scroll_screen(uint16_t count, uint16_t direction) {
    if (direction > 3) return;
    int16_t& coord = direction < 2 ? GraphState.start_x : GraphState.start_y;
    const bool forward = direction == 0 || direction == 2;
    const int limit = direction < 2 ? GraphState.virtual_max_x - GraphState.max_x
                                    : GraphState.virtual_max_y - GraphState.max_y;
    for (uint32_t step = 1; step <= count; ++step) {
        if (forward ? coord >= limit : coord == 0) return;
        coord = static_cast<int16_t>(coord + (forward ? 1 : -1));
        set_display_start();
    }
}

// Scan lines after `line` show video memory from address 0, unpanned. The
// line counts the adapter's scan lines (doubled in 200-line modes); its low
// 10 bits are written as given, and 3FFh puts the split below the screen.
void set_split_line(uint16_t line) {
    wait_retrace_end();
    wait_retrace_start();
    dos::disable();
    write_crtc(port::CRTC_INDEX, crtc::LINE_COMPARE, static_cast<uint8_t>(line));
    modify_crtc(crtc::OVERFLOW, crtc::LINE_COMPARE_BIT_8, (line >> 8 & 1) ? 0xFF : 0x00);
    modify_crtc(crtc::MAX_SCAN_LINE, crtc::LINE_COMPARE_BIT_9, (line >> 9 & 1) ? 0xFF : 0x00);
    dos::enable();

    dos::Registers in, out;
    in.ax = 0x1007;
    in.bx = attr::MODE_CONTROL;
    dos::int86(0x10, in, out);
    const uint8_t mode_control = pc::hi(out.bx) | attr::PAN_ABOVE_SPLIT_ONLY;
    in = {};
    in.ax = 0x1000;
    in.bx = pc::word(mode_control, attr::MODE_CONTROL);
    dos::int86(0x10, in, out);
}
