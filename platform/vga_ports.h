// The adapter's register map as a program sees it: the ports, the register
// indices, the bits more than one place needs, and the bank register's
// encoding. No other dependency, so that the library's drivers and programs
// that write the ports themselves take these facts from here.
#pragma once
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

// A nibble with a bit for each of the four planes: map mask, enable
// set/reset, colour don't care.
constexpr uint8_t ALL_PLANES = 0x0F;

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

// The bank register (new-set sequencer 0Eh): 16 banks of 64 KB span the 1 MB
// of video memory, and the register holds the bank number with bit 1
// inverted (bank 0 is written 02h, bank 1 03h, bank 2 00h, bank 4 06h).
namespace vga_bank {
constexpr uint32_t SIZE = 0x10000;  // bytes
constexpr uint8_t INVERT = 0x02;
constexpr uint8_t BITS = 0x0F;  // the register decodes four bits
// The value that selects `bank`; any bank number names one of the 16.
constexpr uint8_t register_value(uint8_t bank) {
    return static_cast<uint8_t>((bank ^ INVERT) & BITS);
}
// The bank a register value selects.
constexpr uint8_t bank_of(uint8_t value) {
    return static_cast<uint8_t>((value ^ INVERT) & BITS);
}
}  // namespace vga_bank

namespace vga_gc {
constexpr uint8_t SET_RESET = 0x00, ENABLE_SET_RESET = 0x01, COLOUR_COMPARE = 0x02;
constexpr uint8_t ROTATE = 0x03, READ_MAP = 0x04, MODE = 0x05, MISC = 0x06;
constexpr uint8_t DONT_CARE = 0x07, BIT_MASK = 0x08;
// 05h: the write mode in bits 0-1, read mode 1 in bit 3.
constexpr uint8_t WRITE_MODE = 0x03;
constexpr uint8_t WRITE_MODE_0 = 0x00;  // the processor byte, set/reset, the logic unit
constexpr uint8_t WRITE_MODE_1 = 0x01;  // each write stores the four latches
constexpr uint8_t READ_MODE_1 = 0x08;   // reads compare against colour compare
// 06h: bit 0 graphics (not text), bits 2-3 the memory map.
constexpr uint8_t GRAPHICS = 0x01;
constexpr uint8_t MAP_A0000_128K = 0x00, MAP_A0000_64K = 0x04;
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
constexpr uint8_t LINE_COMPARE_BIT_9 = 0x40;  // 09h bit 6
constexpr uint8_t DOUBLEWORD = 0x40;          // 14h bit 6
constexpr uint8_t BYTE_MODE = 0x40;           // 17h bit 6 (clear: word mode)
}  // namespace vga_crtc

namespace vga_attr {
constexpr uint8_t MODE_CONTROL = 0x10, OVERSCAN = 0x11, PLANE_ENABLE = 0x12;
constexpr uint8_t PANNING = 0x13, COLOUR_SELECT = 0x14;
constexpr uint8_t PAS = 0x20;                   // address bit 5: the display shows the palette
constexpr uint8_t PAN_ABOVE_SPLIT_ONLY = 0x20;  // 10h bit 5
}  // namespace vga_attr

// Input status 1 (3DAh), as read.
namespace vga_status {
constexpr uint8_t DISPLAY_INACTIVE = 0x01;  // horizontal or vertical blanking
constexpr uint8_t VERTICAL_RETRACE = 0x08;
}  // namespace vga_status

}  // namespace pc
