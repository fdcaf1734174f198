// The video BIOS's mode table and default colour tables: data, shared by the
// BIOS services and their tests.
#pragma once
#include <array>
#include <cstdint>

#include "platform/vga.h"

namespace pc::bios {

// Graphics controller 06h memory map field (bits 2-3).
enum class MemoryMap : uint8_t {
    a0000_128k = 0,  // A0000h-BFFFFh
    a0000_64k = 1,   // A0000h-AFFFFh
    b0000_32k = 2,   // B0000h-B7FFFh
    b8000_32k = 3,   // B8000h-BFFFFh
};

// One BIOS mode. Everything else a mode set programs is derived from these.
struct ModeInfo {
    uint8_t mode;
    PixelFormat format;
    uint16_t width, height;  // visible pixels (text: the dot matrix of the screen)
    uint16_t scan_lines;     // adapter scan lines per frame (mode 13h doubles its 200 lines)
    uint8_t columns, rows;   // character cells of the screen
    uint8_t char_height;     // scan lines per character (BIOS data 0085h)
    MemoryMap memory_map;

    constexpr bool graphics() const { return format != PixelFormat::text; }
    // 60 Hz for the 480, 600 and 768 line modes, else 70 Hz.
    constexpr uint16_t frame_hz() const {
        return (scan_lines == 480 || scan_lines == 600 || scan_lines == 768) ? 60 : 70;
    }
    // Bytes of one displayed line as the processor sees it: per plane in the
    // 16-colour modes, one byte a pixel in chain-4, character and attribute in text.
    constexpr uint32_t line_bytes() const {
        switch (format) {
            case PixelFormat::planar16:
                return width / 8u;
            case PixelFormat::chain4_256:
                return width;
            case PixelFormat::text:
                return columns * 2u;
        }
        return 0;
    }
    // CRTC 13h: line width in units of 2 bytes (planar), 8 bytes (chain-4) or
    // 2 characters (text).
    constexpr uint8_t crtc_offset() const {
        switch (format) {
            case PixelFormat::planar16:
                return static_cast<uint8_t>(line_bytes() / 2u);
            case PixelFormat::chain4_256:
                return static_cast<uint8_t>(width / 8u);
            case PixelFormat::text:
                return static_cast<uint8_t>(columns / 2u);
        }
        return 0;
    }
    // BIOS data 004Ch: bytes of one screen page, rounded up to 4 KB in text and
    // 8 KB in the 16-colour modes; a size of 64 KB or more saturates at FFFFh.
    constexpr uint16_t page_size() const {
        const uint32_t bytes = line_bytes() * (format == PixelFormat::text ? rows : height);
        const uint32_t unit = format == PixelFormat::text       ? 0x1000u
                              : format == PixelFormat::planar16 ? 0x2000u
                                                                : 1u;
        const uint32_t rounded = (bytes + unit - 1) / unit * unit;
        return static_cast<uint16_t>(rounded > 0xFFFF ? 0xFFFF : rounded);
    }
    constexpr DisplayFormat display() const {
        return DisplayFormat{format, width, height, scan_lines, frame_hz()};
    }
};

inline constexpr std::array<ModeInfo, 8> MODES = {{
    {0x03, PixelFormat::text, 720, 400, 400, 80, 25, 16, MemoryMap::b8000_32k},
    {0x10, PixelFormat::planar16, 640, 350, 350, 80, 25, 14, MemoryMap::a0000_64k},
    {0x12, PixelFormat::planar16, 640, 480, 480, 80, 30, 16, MemoryMap::a0000_64k},
    {0x13, PixelFormat::chain4_256, 320, 200, 400, 40, 25, 8, MemoryMap::a0000_64k},
    {0x5B, PixelFormat::planar16, 800, 600, 600, 100, 37, 16, MemoryMap::a0000_64k},
    {0x5C, PixelFormat::chain4_256, 640, 400, 400, 80, 25, 16, MemoryMap::a0000_64k},
    {0x5D, PixelFormat::chain4_256, 640, 480, 480, 80, 30, 16, MemoryMap::a0000_64k},
    {0x5F, PixelFormat::planar16, 1024, 768, 768, 128, 48, 16, MemoryMap::a0000_128k},
}};

// The mode's entry, or nullptr for a mode the BIOS does not know (bit 7 ignored).
constexpr const ModeInfo* find_mode(uint8_t mode) {
    for (const ModeInfo& m : MODES) {
        if (m.mode == (mode & 0x7F)) return &m;
    }
    return nullptr;
}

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

}  // namespace pc::bios
