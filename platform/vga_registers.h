// The adapter's register map: ports, register indices, the bits more than one
// place needs, and the register blocks a mode set programs, each field named
// after its register and placed at its index.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

namespace vga_port {
constexpr uint16_t ATTR_INDEX = 0x3C0;  // address/data flip-flop
constexpr uint16_t ATTR_READ = 0x3C1;
constexpr uint16_t MISC_WRITE = 0x3C2;  // input status 0 when read
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t DAC_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;  // DAC state when read
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t FEATURE_READ = 0x3CA;
constexpr uint16_t MISC_READ = 0x3CC;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;  // feature control when written
}  // namespace vga_port

namespace vga_seq {
constexpr uint8_t RESET = 0x00, CLOCKING = 0x01, MAP_MASK = 0x02, CHARACTER_MAP = 0x03;
constexpr uint8_t MEMORY_MODE = 0x04;
// The card's extension: reading VERSION selects the new register set, where
// MODE_CONTROL_2 and MODE_CONTROL_1 (the bank register) live; writing it
// selects the old set again.
constexpr uint8_t VERSION = 0x0B, MODE_CONTROL_2 = 0x0D, MODE_CONTROL_1 = 0x0E;
constexpr uint8_t SCREEN_OFF = 0x20;  // 01h bit 5
constexpr uint8_t CHAIN4 = 0x08;      // 04h bit 3
// New-set 0Dh bit 4, this adapter's switch between the two chain-4 layouts:
// set, byte a of chain-4 memory sits at offset a >> 2 of plane a & 3 (one
// linear array of up to 1 MB, the card's own 256-colour modes); clear, at
// offset a & ~3 (the standard VGA's). Standard VGA programs never reach it.
constexpr uint8_t LINEAR_CHAIN4 = 0x10;
}  // namespace vga_seq

namespace vga_gc {
constexpr uint8_t SET_RESET = 0x00, ENABLE_SET_RESET = 0x01, COLOUR_COMPARE = 0x02;
constexpr uint8_t ROTATE = 0x03, READ_MAP = 0x04, MODE = 0x05, MISC = 0x06;
constexpr uint8_t DONT_CARE = 0x07, BIT_MASK = 0x08;
constexpr uint8_t READ_MODE_1 = 0x08;  // 05h bit 3
constexpr uint8_t WRITE_MODE = 0x03;   // 05h bits 0-1
}  // namespace vga_gc

namespace vga_crtc {
constexpr uint8_t HORIZONTAL_TOTAL = 0x00, HORIZONTAL_DISPLAY_END = 0x01;
constexpr uint8_t VERTICAL_TOTAL = 0x06, OVERFLOW = 0x07, PRESET_ROW_SCAN = 0x08;
constexpr uint8_t MAX_SCAN_LINE = 0x09, CURSOR_START = 0x0A, CURSOR_END = 0x0B;
constexpr uint8_t START_HIGH = 0x0C, START_LOW = 0x0D;
constexpr uint8_t VERTICAL_RETRACE_START = 0x10, VERTICAL_RETRACE_END = 0x11;
constexpr uint8_t VERTICAL_DISPLAY_END = 0x12, OFFSET = 0x13, UNDERLINE = 0x14;
constexpr uint8_t MODE_CONTROL = 0x17, LINE_COMPARE = 0x18;
constexpr uint8_t WRITE_PROTECT = 0x80;       // 11h bit 7: 00h-07h read only
constexpr uint8_t LINE_COMPARE_BIT_8 = 0x10;  // 07h bit 4, writable under the protect
constexpr uint8_t DOUBLEWORD = 0x40;          // 14h bit 6
constexpr uint8_t BYTE_MODE = 0x40;           // 17h bit 6 (clear: word mode)
}  // namespace vga_crtc

namespace vga_attr {
constexpr uint8_t MODE_CONTROL = 0x10, OVERSCAN = 0x11, PLANE_ENABLE = 0x12;
constexpr uint8_t PANNING = 0x13, COLOUR_SELECT = 0x14;
constexpr uint8_t PAS = 0x20;  // address bit 5
}  // namespace vga_attr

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
