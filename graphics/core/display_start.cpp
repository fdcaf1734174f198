// Which part of the virtual screen the adapter shows: the logical line width,
// the display start with pixel panning, smooth scrolling and the split line.
//
// All register work goes straight to the CRTC and attribute controller. On
// entry and exit the attribute controller's flip-flop is in its index state
// (every read of input status 1 puts it there) and the CRTC index register
// holds no value anyone relies on.
#include "graphics/core/internal.h"

namespace {

constexpr uint16_t BIOS_DATA = 0x40;
constexpr uint16_t BDA_COLUMNS = 0x4A;    // byte written: screen columns
constexpr uint16_t BDA_PAGE_SIZE = 0x4C;  // word: bytes per display page
constexpr uint16_t BDA_CRTC_PORT = 0x63;  // word: 3D4h on a colour adapter
constexpr uint16_t BDA_ROWS = 0x84;       // byte: rows - 1

constexpr uint16_t CRTC = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint16_t ATTR = 0x3C0;

constexpr uint8_t CRTC_OVERFLOW = 0x07;  // bit 4: line compare bit 8
constexpr uint8_t CRTC_PRESET_ROW = 0x08;
constexpr uint8_t CRTC_MAX_SCAN = 0x09;  // bit 6: line compare bit 9
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_OFFSET = 0x13;  // line width in words
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;

constexpr uint8_t STATUS_RETRACE = 0x08;
// Index 13h (horizontal pixel panning) with bit 5 set so the display keeps
// showing the palette while the index is loaded.
constexpr uint8_t ATTR_PANNING_SHOWN = 0x33;
constexpr uint8_t ATTR_MODE_CONTROL = 0x10;
constexpr uint8_t MODE_PAN_ABOVE_SPLIT_ONLY = 0x20;

bool in_retrace() {
    return (dos::inp(INPUT_STATUS) & STATUS_RETRACE) != 0;
}
void wait_retrace_start() {
    while (!in_retrace()) {
    }
}
void wait_retrace_end() {
    while (in_retrace()) {
    }
}

void write_crtc(uint16_t port, uint8_t index, uint8_t value) {
    dos::outpw(port, static_cast<uint16_t>(index | (value << 8)));
}

// Reads a CRTC register, replaces the bits under mask by those of bits, writes it back.
void modify_crtc(uint8_t index, uint8_t mask, uint8_t bits) {
    dos::outp(CRTC, index);
    const uint8_t old = dos::inp(CRTC_DATA);
    dos::outp(CRTC_DATA, static_cast<uint8_t>((old & ~mask) | (bits & mask)));
}

}  // namespace

// Logical line width in bytes per plane (8 pixels a byte), 16-colour modes
// other than the 1024-wide one. The BIOS column cell holds one byte and the
// line must hold at least one byte, so widths 0 and above 255 are refused.
// An odd width is kept for drawing while the CRTC, which counts words, shows
// lines of width - 1 bytes: what the hardware does with those values.
void set_line_width(uint16_t width) {
    if (GraphState.packed_mode == 1 || GraphState.max_x == 1023) return;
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

    const uint16_t crtc = dos::peekw(BIOS_DATA, BDA_CRTC_PORT);
    const uint8_t columns = dos::peekb(BIOS_DATA, BDA_COLUMNS);
    write_crtc(crtc, CRTC_OFFSET, static_cast<uint8_t>(columns >> 1));

    planar_driver.begin_draw();
}

// Programs the CRTC start address and the pixel panning from start_x and
// start_y. The address is written just after a retrace ends, so it takes
// effect at the next frame; the panning, which the adapter applies at once,
// follows at the start of the next retrace, so both change together.
// Interrupts are off from the address write until the panning is written
// (up to one frame). The 16-bit address wraps as the CRTC's does.
void set_display_start() {
    const int16_t x = GraphState.start_x;
    const int16_t y = GraphState.start_y;
    uint16_t address;
    uint8_t pan;
    if (GraphState.packed_mode == 0) {
        // Floor division keeps address x 8 + pan equal to x for negative x too.
        pan = static_cast<uint8_t>(x & 7);
        address = static_cast<uint16_t>(y * GraphState.bytes_per_line + (x >> 3));
    } else {
        // Chain-4: the address counts doublewords of 4 pixels.
        pan = 0;
        address = static_cast<uint16_t>(y * ((GraphState.max_x + 1) / 4) + x);
    }

    wait_retrace_start();
    wait_retrace_end();
    dos::disable();
    write_crtc(CRTC, CRTC_START_HIGH, static_cast<uint8_t>(address >> 8));
    write_crtc(CRTC, CRTC_START_LOW, static_cast<uint8_t>(address));
    // The last read of input status also leaves the attribute flip-flop at index.
    wait_retrace_start();
    write_crtc(CRTC, CRTC_PRESET_ROW, 0);
    dos::outp(ATTR, ATTR_PANNING_SHOWN);
    dos::outp(ATTR, pan);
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
    write_crtc(CRTC, CRTC_LINE_COMPARE, static_cast<uint8_t>(line));
    modify_crtc(CRTC_OVERFLOW, 0x10, static_cast<uint8_t>((line >> 8 & 1) << 4));
    modify_crtc(CRTC_MAX_SCAN, 0x40, static_cast<uint8_t>((line >> 9 & 1) << 6));
    dos::enable();

    dos::Registers in, out;
    in.ax = 0x1007;
    in.bx = ATTR_MODE_CONTROL;
    dos::int86(0x10, in, out);
    const uint8_t mode_control = pc::hi(out.bx) | MODE_PAN_ABOVE_SPLIT_ONLY;
    in = {};
    in.ax = 0x1000;
    in.bx = pc::word(mode_control, ATTR_MODE_CONTROL);
    dos::int86(0x10, in, out);
}
