// The display services that differ by mode: how the logical line width is
// set and how a virtual-screen position becomes the CRTC start address and
// the pixel panning. One constant table per kind of mode; graphics_init
// installs its ModeType's, so that no routine asks which mode it runs in.
#pragma once
#include <cstdint>

// What shows (x, y) of the virtual screen at the display's top-left corner.
struct DisplayStart {
    uint16_t address;  // CRTC 0Ch/0Dh
    uint8_t pan;       // attribute 13h, pixels
};

struct DisplayServices {
    // set_line_width's work in the modes where the line width can change;
    // nothing in the others.
    void (*set_line_width)(uint16_t width);
    DisplayStart (*start)(int16_t x, int16_t y);
};

// ModeTypes 0, 1 and 5: 16 colours, the line width free.
extern const DisplayServices planar_display;
// ModeType 6: 16 colours, 128 bytes a line, fixed.
extern const DisplayServices wide_planar_display;
// ModeTypes 2, 3 and 4: 256 colours, the line width fixed.
extern const DisplayServices packed_display;

// The set in use: planar_display until graphics_init installs its ModeType's
// (GraphState starts with ModeType 1's geometry).
void install_display_services(const DisplayServices& services);
