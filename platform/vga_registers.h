// The register blocks a mode set programs, each field named after its
// register and placed at its index, and the bits each register holds. The
// register map itself (ports, indices, bits) is vga_ports.h.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/vga_ports.h"

namespace pc {

// The blocks a mode set programs, in index order: field i of a block is
// register i, so a block is programmed by walking its bytes. A register a
// table does not name is 0.

struct SequencerBlock {  // 3C4h 00h-04h
    uint8_t reset = 0, clocking_mode = 0, map_mask = 0, character_map_select = 0, memory_mode = 0;
};

struct CrtcBlock {  // 3D4h 00h-18h
    uint8_t horizontal_total = 0, horizontal_display_end = 0;
    uint8_t start_horizontal_blanking = 0, end_horizontal_blanking = 0;
    uint8_t start_horizontal_retrace = 0, end_horizontal_retrace = 0;
    uint8_t vertical_total = 0, overflow = 0, preset_row_scan = 0, max_scan_line = 0;
    uint8_t cursor_start = 0, cursor_end = 0, start_address_high = 0, start_address_low = 0;
    uint8_t cursor_location_high = 0, cursor_location_low = 0;
    uint8_t vertical_retrace_start = 0, vertical_retrace_end = 0, vertical_display_end = 0;
    uint8_t offset = 0, underline_location = 0;
    uint8_t start_vertical_blanking = 0, end_vertical_blanking = 0;
    uint8_t mode_control = 0, line_compare = 0;
};

struct GraphicsBlock {  // 3CEh 00h-08h
    uint8_t set_reset = 0, enable_set_reset = 0, colour_compare = 0, data_rotate = 0,
            read_map_select = 0;
    uint8_t mode = 0, miscellaneous = 0, colour_dont_care = 0, bit_mask = 0;
};

struct AttributeBlock {  // 3C0h 10h-14h; the palette registers are the colour tables'
    uint8_t mode_control = 0, overscan = 0, colour_plane_enable = 0, horizontal_pixel_panning = 0;
    uint8_t colour_select = 0;
};

// Every register value of one mode.
struct ModeRegisters {
    uint8_t misc = 0;  // miscellaneous output, 3C2h
    SequencerBlock seq;
    uint8_t mode_control_2 = 0;  // new-set sequencer 0Dh
    CrtcBlock crtc;
    GraphicsBlock gc;
    AttributeBlock attr;
};

static_assert(sizeof(SequencerBlock) == vga_seq::MEMORY_MODE + 1);
static_assert(offsetof(SequencerBlock, map_mask) == vga_seq::MAP_MASK);
static_assert(sizeof(CrtcBlock) == vga_crtc::LINE_COMPARE + 1);
static_assert(offsetof(CrtcBlock, overflow) == vga_crtc::OVERFLOW);
static_assert(offsetof(CrtcBlock, max_scan_line) == vga_crtc::MAX_SCAN_LINE);
static_assert(offsetof(CrtcBlock, start_address_high) == vga_crtc::START_HIGH);
static_assert(offsetof(CrtcBlock, vertical_retrace_end) == vga_crtc::VERTICAL_RETRACE_END);
static_assert(offsetof(CrtcBlock, offset) == vga_crtc::OFFSET);
static_assert(offsetof(CrtcBlock, mode_control) == vga_crtc::MODE_CONTROL);
static_assert(sizeof(GraphicsBlock) == vga_gc::BIT_MASK + 1);
static_assert(offsetof(GraphicsBlock, mode) == vga_gc::MODE);
static_assert(offsetof(GraphicsBlock, miscellaneous) == vga_gc::MISC);
static_assert(sizeof(AttributeBlock) == vga_attr::COLOUR_SELECT - vga_attr::MODE_CONTROL + 1);

// The bits a register holds; the others read back 0. Sequencer 00h-04h and
// graphics controller 00h-08h have undefined bits; the card's further
// indices keep all eight.
inline constexpr std::array<uint8_t, 5> SEQ_BITS = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};
inline constexpr std::array<uint8_t, 9> GC_BITS = {0x0F, 0x0F, 0x0F, 0x1F, 0x03,
                                                   0x7B, 0x0F, 0x0F, 0xFF};
// Attribute 10h-14h (the palette registers hold six bits).
inline constexpr std::array<uint8_t, 5> ATTR_BITS = {0xEF, 0xFF, 0x3F, 0x0F, 0x0F};
// The index registers: the sequencer and the graphics controller decode four
// bits (the card's sequencer reaches 0Fh), the attribute controller five and
// the palette address source bit.
constexpr uint8_t SEQ_INDEX_BITS = 0x0F, GC_INDEX_BITS = 0x0F, ATTR_ADDRESS_BITS = 0x3F;

}  // namespace pc
