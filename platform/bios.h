// The video BIOS's data: its modes (vga_modes.h), default colour tables and
// character sets, shared by the BIOS services and their tests.
#pragma once
#include <array>
#include <cstdint>

#include "platform/vga.h"
#include "platform/vga_modes.h"

namespace pc::bios {

// Attribute controller palette registers 00h-0Fh of the 16-colour modes.
inline constexpr std::array<uint8_t, 16> EGA_PALETTE = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// DAC register i of the 16-colour modes: the EGA's 6-bit rgbRGB colour.
constexpr Rgb ega_colour(uint8_t i) {
    auto level = [i](int high_bit, int low_bit) {
        return static_cast<uint8_t>(((i >> high_bit) & 1) * 0x2A + ((i >> low_bit) & 1) * 0x15);
    };
    if (i >= 0x40) return Rgb{};
    return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

// The 256-colour modes' default DAC: 16 colours, a grey ramp, nine hue wheels
// of 24 entries, black.
std::array<Rgb, 256> default_dac_256();
std::array<Rgb, 256> default_dac_16();

// Where the BIOS keeps its character sets (in the ROM segment): vector 43h
// points at the one of the mode's character height after a mode set.
constexpr uint16_t ROM_SEGMENT = 0xF000;
constexpr uint16_t ROM_FONT_8X8 = 0xFA6E;
constexpr uint16_t ROM_FONT_8X14 = 0xC000;
constexpr uint16_t ROM_FONT_8X16 = 0xD000;
// An IRET: where the vectors without a handler of their own point.
constexpr uint16_t ROM_IRET = 0xFF53;

// The keyboard's shift flags in the BIOS data area (offset in segment 0040h).
constexpr uint16_t BDA_SHIFT_FLAGS = 0x17;

}  // namespace pc::bios
