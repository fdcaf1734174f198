// The video BIOS's modes: every register value of each, as data, and what the
// BIOS records about it. Modes 03h, 10h, 12h and 13h carry the standard VGA
// register tables; the card's own modes (5Bh, 5Ch, 5Dh, 5Fh) keep the
// standard values wherever they apply, docs/adapter.md says what they add.
#pragma once
#include <array>
#include <bit>
#include <cstdint>

#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace pc::bios {

// --- Register tables ---
//
// A table names every register a mode sets to other than 0; those it leaves
// out (the start address, the cursor location, the preset row scan; the
// cursor shape and underline outside text) are 0.

// The blocks shared by modes of one kind.
inline constexpr SequencerBlock SEQ_TEXT = {.reset = 0x03,
                                            .clocking_mode = 0x00,  // 9-dot characters
                                            .map_mask = 0x03,
                                            .character_map_select = 0x00,
                                            .memory_mode = 0x02};
inline constexpr SequencerBlock SEQ_PLANAR = {.reset = 0x03,
                                              .clocking_mode = 0x01,
                                              .map_mask = 0x0F,
                                              .character_map_select = 0x00,
                                              .memory_mode = 0x06};
inline constexpr SequencerBlock SEQ_CHAIN4 = {.reset = 0x03,
                                              .clocking_mode = 0x01,
                                              .map_mask = 0x0F,
                                              .character_map_select = 0x00,
                                              .memory_mode = 0x0E};

constexpr GraphicsBlock gc_block(uint8_t mode, uint8_t miscellaneous, uint8_t dont_care) {
    return {.set_reset = 0x00,
            .enable_set_reset = 0x00,
            .colour_compare = 0x00,
            .data_rotate = 0x00,
            .read_map_select = 0x00,
            .mode = mode,
            .miscellaneous = miscellaneous,
            .colour_dont_care = dont_care,
            .bit_mask = 0xFF};
}
inline constexpr GraphicsBlock GC_TEXT = gc_block(0x10, 0x0E, 0x00);  // odd/even, B8000h 32 KB
inline constexpr GraphicsBlock GC_PLANAR_64K = gc_block(0x00, 0x05, 0x0F);
inline constexpr GraphicsBlock GC_PLANAR_128K = gc_block(0x00, 0x01, 0x0F);
inline constexpr GraphicsBlock GC_CHAIN4 = gc_block(0x40, 0x05, 0x0F);

constexpr AttributeBlock attr_block(uint8_t mode_control, uint8_t panning) {
    return {.mode_control = mode_control,
            .overscan = 0x00,
            .colour_plane_enable = 0x0F,
            .horizontal_pixel_panning = panning,
            .colour_select = 0x00};
}
inline constexpr AttributeBlock ATTR_TEXT = attr_block(0x0C, 0x08);
inline constexpr AttributeBlock ATTR_PLANAR = attr_block(0x01, 0x00);
inline constexpr AttributeBlock ATTR_CHAIN4 = attr_block(0x41, 0x00);

// 80 x 25 text, 720 x 400 at 70 Hz.
inline constexpr ModeRegisters MODE_03H = {
    .misc = 0x67,
    .seq = SEQ_TEXT,
    .mode_control_2 = 0x00,
    .crtc = {.horizontal_total = 0x5F,
             .horizontal_display_end = 0x4F,
             .start_horizontal_blanking = 0x50,
             .end_horizontal_blanking = 0x82,
             .start_horizontal_retrace = 0x55,
             .end_horizontal_retrace = 0x81,
             .vertical_total = 0xBF,
             .overflow = 0x1F,
             .max_scan_line = 0x4F,
             .cursor_start = 0x0D,
             .cursor_end = 0x0E,
             .vertical_retrace_start = 0x9C,
             .vertical_retrace_end = 0x8E,
             .vertical_display_end = 0x8F,
             .offset = 0x28,
             .underline_location = 0x1F,
             .start_vertical_blanking = 0x96,
             .end_vertical_blanking = 0xB9,
             .mode_control = 0xA3,
             .line_compare = 0xFF},
    .gc = GC_TEXT,
    .attr = ATTR_TEXT,
};

// 640 x 350 x 16 at 70 Hz.
inline constexpr ModeRegisters MODE_10H = {
    .misc = 0xA3,
    .seq = SEQ_PLANAR,
    .mode_control_2 = 0x00,
    .crtc = {.horizontal_total = 0x5F,
             .horizontal_display_end = 0x4F,
             .start_horizontal_blanking = 0x50,
             .end_horizontal_blanking = 0x82,
             .start_horizontal_retrace = 0x54,
             .end_horizontal_retrace = 0x80,
             .vertical_total = 0xBF,
             .overflow = 0x1F,
             .max_scan_line = 0x40,
             .vertical_retrace_start = 0x83,
             .vertical_retrace_end = 0x85,
             .vertical_display_end = 0x5D,
             .offset = 0x28,
             .underline_location = 0x0F,
             .start_vertical_blanking = 0x63,
             .end_vertical_blanking = 0xBA,
             .mode_control = 0xE3,
             .line_compare = 0xFF},
    .gc = GC_PLANAR_64K,
    .attr = ATTR_PLANAR,
};

// 640 x 480 x 16 at 60 Hz.
inline constexpr ModeRegisters MODE_12H = {
    .misc = 0xE3,
    .seq = SEQ_PLANAR,
    .mode_control_2 = 0x00,
    .crtc = {.horizontal_total = 0x5F,
             .horizontal_display_end = 0x4F,
             .start_horizontal_blanking = 0x50,
             .end_horizontal_blanking = 0x82,
             .start_horizontal_retrace = 0x54,
             .end_horizontal_retrace = 0x80,
             .vertical_total = 0x0B,
             .overflow = 0x3E,
             .max_scan_line = 0x40,
             .vertical_retrace_start = 0xEA,
             .vertical_retrace_end = 0x8C,
             .vertical_display_end = 0xDF,
             .offset = 0x28,
             .start_vertical_blanking = 0xE7,
             .end_vertical_blanking = 0x04,
             .mode_control = 0xE3,
             .line_compare = 0xFF},
    .gc = GC_PLANAR_64K,
    .attr = ATTR_PLANAR,
};

// 320 x 200 x 256 at 70 Hz: 400 scan lines, each row twice; doubleword
// addressing, so the CRTC scans offsets 4n of each plane.
inline constexpr ModeRegisters MODE_13H = {
    .misc = 0x63,
    .seq = SEQ_CHAIN4,
    .mode_control_2 = 0x00,
    .crtc = {.horizontal_total = 0x5F,
             .horizontal_display_end = 0x4F,
             .start_horizontal_blanking = 0x50,
             .end_horizontal_blanking = 0x82,
             .start_horizontal_retrace = 0x54,
             .end_horizontal_retrace = 0x80,
             .vertical_total = 0xBF,
             .overflow = 0x1F,
             .max_scan_line = 0x41,
             .vertical_retrace_start = 0x9C,
             .vertical_retrace_end = 0x8E,
             .vertical_display_end = 0x8F,
             .offset = 0x28,
             .underline_location = 0x40,
             .start_vertical_blanking = 0x96,
             .end_vertical_blanking = 0xB9,
             .mode_control = 0xA3,
             .line_compare = 0xFF},
    .gc = GC_CHAIN4,
    .attr = ATTR_CHAIN4,
};

// 800 x 600 x 16 at 60 Hz: the common 40 MHz timing (132 x 628 character
// clocks and lines, sync 105-120 and 601-604, both positive).
inline constexpr ModeRegisters MODE_5BH = {
    .misc = 0x2B,
    .seq = SEQ_PLANAR,
    .mode_control_2 = 0x00,
    .crtc = {.horizontal_total = 0x7F,
             .horizontal_display_end = 0x63,
             .start_horizontal_blanking = 0x64,
             .end_horizontal_blanking = 0x83,
             .start_horizontal_retrace = 0x69,
             .end_horizontal_retrace = 0x19,
             .vertical_total = 0x72,
             .overflow = 0xF0,
             .max_scan_line = 0x60,
             .vertical_retrace_start = 0x59,
             .vertical_retrace_end = 0x8D,
             .vertical_display_end = 0x57,
             .offset = 0x32,
             .start_vertical_blanking = 0x58,
             .end_vertical_blanking = 0x72,
             .mode_control = 0xE3,
             .line_compare = 0xFF},
    .gc = GC_PLANAR_64K,
    .attr = ATTR_PLANAR,
};

// The card's 640-wide 256-colour modes: four pixels a character clock as in
// mode 13h, so mode 12h's horizontal timing at twice the clock (200
// character clocks a line); byte addressing over linear chain-4 memory.
constexpr CrtcBlock crtc_640_wide_256(uint8_t vertical_total, uint8_t overflow,
                                      uint8_t retrace_start, uint8_t retrace_end,
                                      uint8_t display_end, uint8_t blanking_start,
                                      uint8_t blanking_end) {
    return {.horizontal_total = 0xC3,
            .horizontal_display_end = 0x9F,
            .start_horizontal_blanking = 0xA0,
            .end_horizontal_blanking = 0x84,
            .start_horizontal_retrace = 0xA8,
            .end_horizontal_retrace = 0x00,
            .vertical_total = vertical_total,
            .overflow = overflow,
            .max_scan_line = 0x40,
            .vertical_retrace_start = retrace_start,
            .vertical_retrace_end = retrace_end,
            .vertical_display_end = display_end,
            .offset = 0x50,
            .start_vertical_blanking = blanking_start,
            .end_vertical_blanking = blanking_end,
            .mode_control = 0xE3,
            .line_compare = 0xFF};
}

// 640 x 400 x 256 at 70 Hz: mode 13h's 400 lines, scanned once.
inline constexpr ModeRegisters MODE_5CH = {
    .misc = 0x6B,
    .seq = SEQ_CHAIN4,
    .mode_control_2 = vga_seq::LINEAR_CHAIN4,
    .crtc = crtc_640_wide_256(0xBF, 0x1F, 0x9C, 0x8E, 0x8F, 0x96, 0xB9),
    .gc = GC_CHAIN4,
    .attr = ATTR_CHAIN4,
};

// 640 x 480 x 256 at 60 Hz: mode 12h's 480 lines.
inline constexpr ModeRegisters MODE_5DH = {
    .misc = 0xEB,
    .seq = SEQ_CHAIN4,
    .mode_control_2 = vga_seq::LINEAR_CHAIN4,
    .crtc = crtc_640_wide_256(0x0B, 0x3E, 0xEA, 0x8C, 0xDF, 0xE7, 0x04),
    .gc = GC_CHAIN4,
    .attr = ATTR_CHAIN4,
};

// 1024 x 768 x 16 at 60 Hz: the common 65 MHz timing (168 x 806, sync
// 131-147 and 771-776, both negative); 96 KB a plane, so the 128 KB map.
inline constexpr ModeRegisters MODE_5FH = {
    .misc = 0xEF,
    .seq = SEQ_PLANAR,
    .mode_control_2 = 0x00,
    .crtc = {.horizontal_total = 0xA3,
             .horizontal_display_end = 0x7F,
             .start_horizontal_blanking = 0x80,
             .end_horizontal_blanking = 0x87,
             .start_horizontal_retrace = 0x83,
             .end_horizontal_retrace = 0x94,
             .vertical_total = 0x24,
             .overflow = 0xFD,
             .max_scan_line = 0x60,
             .vertical_retrace_start = 0x03,
             .vertical_retrace_end = 0x89,
             .vertical_display_end = 0xFF,
             .offset = 0x40,
             .start_vertical_blanking = 0x00,
             .end_vertical_blanking = 0x24,
             .mode_control = 0xE3,
             .line_compare = 0xFF},
    .gc = GC_PLANAR_128K,
    .attr = ATTR_PLANAR,
};

// --- The modes ---

// One BIOS mode: its registers and what the BIOS data area records of it.
struct ModeInfo {
    uint8_t mode;
    PixelFormat format;
    uint16_t width, height;  // visible pixels (text: the dot matrix of the screen)
    uint16_t scan_lines;     // adapter scan lines per frame (mode 13h doubles its 200 lines)
    uint8_t columns, rows;   // character cells of the screen
    uint8_t char_height;     // scan lines per character (BIOS data 0085h)
    uint16_t page_size;      // BIOS data 004Ch, from the BIOS's own table
    // BIOS data 0065h and 0066h: the CGA mode select and colour select
    // values, those of the CGA mode nearest (03h; 04h for 320 pixels across,
    // 06h for 640 and more).
    uint8_t crt_mode_select, cga_palette;
    const ModeRegisters* registers;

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
    constexpr DisplayFormat display() const {
        return DisplayFormat{format, width, height, scan_lines, frame_hz()};
    }
};

constexpr uint8_t CGA_TEXT_80 = 0x29, CGA_GRAPHICS_320 = 0x2A, CGA_GRAPHICS_640 = 0x1E;
constexpr uint8_t CGA_PALETTE = 0x30, CGA_PALETTE_640 = 0x3F;

inline constexpr std::array<ModeInfo, 8> MODES = {{
    {0x03, PixelFormat::text, 720, 400, 400, 80, 25, 16, 0x1000, CGA_TEXT_80, CGA_PALETTE,
     &MODE_03H},
    {0x10, PixelFormat::planar16, 640, 350, 350, 80, 25, 14, 0x8000, CGA_GRAPHICS_640,
     CGA_PALETTE_640, &MODE_10H},
    {0x12, PixelFormat::planar16, 640, 480, 480, 80, 30, 16, 0xA000, CGA_GRAPHICS_640,
     CGA_PALETTE_640, &MODE_12H},
    {0x13, PixelFormat::chain4_256, 320, 200, 400, 40, 25, 8, 0x2000, CGA_GRAPHICS_320, CGA_PALETTE,
     &MODE_13H},
    {0x5B, PixelFormat::planar16, 800, 600, 600, 100, 37, 16, 0xFFFF, CGA_GRAPHICS_640,
     CGA_PALETTE_640, &MODE_5BH},
    {0x5C, PixelFormat::chain4_256, 640, 400, 400, 80, 25, 16, 0xFFFF, CGA_GRAPHICS_640,
     CGA_PALETTE_640, &MODE_5CH},
    {0x5D, PixelFormat::chain4_256, 640, 480, 480, 80, 30, 16, 0xFFFF, CGA_GRAPHICS_640,
     CGA_PALETTE_640, &MODE_5DH},
    {0x5F, PixelFormat::planar16, 1024, 768, 768, 128, 48, 16, 0xFFFF, CGA_GRAPHICS_640,
     CGA_PALETTE_640, &MODE_5FH},
}};

// The mode's entry, or nullptr for a mode the BIOS does not know (bit 7 ignored).
constexpr const ModeInfo* find_mode(uint8_t mode) {
    for (const ModeInfo& m : MODES) {
        if (m.mode == (mode & 0x7F)) return &m;
    }
    return nullptr;
}

// The register file of a mode set: tells the adapter the display format and
// programs every register of `mode`, bank 0 and the old sequencer register
// set included. Leaves video memory, the palette registers 00h-0Fh and the
// DAC colours alone; the pel mask becomes FFh.
void program_mode(Vga& vga, const ModeInfo& mode);
// The same by mode number; a mode the BIOS does not know changes nothing.
void program_mode(Vga& vga, uint8_t mode);

// --- What the tables must agree with ---

// 10-bit vertical counts: the low byte and bits 8 and 9 in the overflow.
constexpr uint32_t vertical_count(const CrtcBlock& c, uint8_t low, int bit_8, int bit_9) {
    return low | (((c.overflow >> bit_8) & 1u) << 8) | (((c.overflow >> bit_9) & 1u) << 9);
}
constexpr uint32_t vertical_total(const CrtcBlock& c) {
    return vertical_count(c, c.vertical_total, 0, 5) + 2;
}
constexpr uint32_t vertical_display_end(const CrtcBlock& c) {
    return vertical_count(c, c.vertical_display_end, 1, 6) + 1;
}
constexpr uint32_t vertical_retrace_start(const CrtcBlock& c) {
    return vertical_count(c, c.vertical_retrace_start, 2, 7);
}
constexpr uint32_t line_compare(const CrtcBlock& c) {
    return c.line_compare | (((c.overflow >> 4) & 1u) << 8) | (((c.max_scan_line >> 6) & 1u) << 9);
}

// A mode's registers against its figures: pixels across from the character
// clocks, lines from the vertical counts and the row scans, the line width
// the CRTC steps, the memory map and chain-4 the format needs.
constexpr bool registers_agree(const ModeInfo& m) {
    const ModeRegisters& r = *m.registers;
    const CrtcBlock& c = r.crtc;
    const bool chain4 = m.format == PixelFormat::chain4_256;
    const uint32_t dots = m.format == PixelFormat::text ? 9 : chain4 ? 4 : 8;
    const uint32_t row_scans = m.graphics() ? m.scan_lines / m.height : m.char_height;
    const uint32_t offset = m.format == PixelFormat::planar16 ? m.width / 16u
                            : chain4                          ? m.width / 8u
                                                              : m.columns / 2u;
    const uint32_t plane_bytes = m.format == PixelFormat::planar16 ? m.width / 8u * m.height : 0;
    const uint8_t map = (r.gc.miscellaneous >> 2) & 3;
    return (c.horizontal_display_end + 1u) * dots == m.width &&
           c.horizontal_total > c.horizontal_display_end &&
           vertical_display_end(c) == m.scan_lines && vertical_total(c) > m.scan_lines &&
           vertical_retrace_start(c) >= m.scan_lines &&
           vertical_retrace_start(c) < vertical_total(c) &&
           (c.max_scan_line & 0x1F) + 1u == row_scans && c.offset == offset &&
           line_compare(c) == 0x3FF && (c.vertical_retrace_end & vga_crtc::WRITE_PROTECT) &&
           ((r.seq.memory_mode & vga_seq::CHAIN4) != 0) == chain4 &&
           (m.graphics() ? map == (plane_bytes > 0x10000 ? 0 : 1) : map == 3);
}
constexpr bool all_registers_agree() {
    for (const ModeInfo& m : MODES) {
        if (!registers_agree(m)) return false;
    }
    return true;
}
static_assert(all_registers_agree(), "a mode's registers contradict its figures");

}  // namespace pc::bios
