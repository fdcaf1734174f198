// The video BIOS (INT 10h): mode set, cursor, teletype, palette, DAC and the
// graphics character set.
#include "platform/bios.h"

#include <algorithm>

#include "platform/machine.h"

namespace pc {

namespace {

using namespace vga_port;

// BIOS data area offsets (segment 0040h).
constexpr uint16_t BDA_EQUIPMENT = 0x10;
constexpr uint16_t EQUIPMENT_FPU = 0x0002;
constexpr uint16_t EQUIPMENT_COLOUR_80 = 0x0020;  // initial video: 80 x 25 colour
constexpr uint16_t BDA_MEMORY_KB = 0x13;
constexpr uint16_t BDA_MODE = 0x49;
constexpr uint16_t BDA_COLUMNS = 0x4A;
constexpr uint16_t BDA_PAGE_SIZE = 0x4C;
constexpr uint16_t BDA_PAGE_START = 0x4E;
constexpr uint16_t BDA_CURSOR = 0x50;        // 8 pages x (column, row)
constexpr uint16_t BDA_CURSOR_SHAPE = 0x60;  // word: end line, then start line
constexpr uint16_t BDA_ACTIVE_PAGE = 0x62;
constexpr uint16_t BDA_CRTC_PORT = 0x63;
constexpr uint16_t BDA_CRT_MODE_SELECT = 0x65;  // the CGA mode select value of the mode
constexpr uint16_t BDA_CGA_PALETTE = 0x66;      // the CGA colour select value
constexpr uint16_t BDA_ROWS_MINUS_1 = 0x84;
constexpr uint16_t BDA_CHAR_HEIGHT = 0x85;
constexpr uint16_t BDA_VIDEO_CONTROL = 0x87;  // bit 7: memory kept at the last mode set
constexpr uint16_t BDA_SWITCHES = 0x88;       // feature bits (high nibble), switches (low)
constexpr uint16_t BDA_VGA_FLAGS = 0x89;      // bit 3: default palette loading off
constexpr uint8_t KEEP_MEMORY = 0x80;         // mode byte bit 7, and 0087h bit 7
constexpr uint8_t NO_DEFAULT_PALETTE = 0x08;
// Power-on values: 256 KB of video memory, cursor emulation on, a colour
// display (0087h); the switches of a colour display (0088h); VGA active with
// 400-line text (0089h).
constexpr uint8_t VIDEO_CONTROL_256K = 0x60;
constexpr uint8_t SWITCHES_COLOUR = 0x09;
constexpr uint8_t VGA_ACTIVE_400_LINES = 0x11;
// Start line 6, end line 7 of the 8-line cell that cursor emulation scales
// to the character height (the CRTC's 0Dh-0Eh in mode 03h).
constexpr uint16_t CURSOR_SHAPE = 0x0607;

constexpr uint32_t VECTOR_43 = 0x43 * 4;

constexpr uint8_t AH_UNSUPPORTED = 0x82;

// Sequencer 01h bit 5: screen off.
constexpr uint8_t SEQ_SCREEN_OFF = 0x20;
// Attribute address bit 5: the palette drives the display.
constexpr uint8_t ATTR_PAS = 0x20;

constexpr std::array<uint8_t, 16> GREY_RAMP = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                               0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// The nine ramps of the hue wheels: high, medium and low intensity, each at
// high, medium and low saturation.
constexpr uint8_t WHEEL_RAMPS[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};

// One register of a hue wheel: entry 0..23 walks blue, magenta, red, yellow,
// green, cyan and back, four entries a leg, one component moving per leg.
Rgb wheel_entry(const uint8_t (&ramp)[5], int entry) {
    const int leg = entry / 4, step = entry % 4;
    const uint8_t lo = ramp[0], hi = ramp[4], up = ramp[step], down = ramp[4 - step];
    switch (leg) {
        case 0:
            return Rgb{up, lo, hi};  // red up: blue to magenta
        case 1:
            return Rgb{hi, lo, down};  // blue down: magenta to red
        case 2:
            return Rgb{hi, up, lo};  // green up: red to yellow
        case 3:
            return Rgb{down, hi, lo};  // red down: yellow to green
        case 4:
            return Rgb{lo, hi, up};  // blue up: green to cyan
        default:
            return Rgb{lo, down, hi};  // green down: cyan to blue
    }
}

// The BIOS's own character set for 20h-7Fh, 8 x 8, drawn for this machine:
// 5 x 7 glyphs in columns 1-5 (bits 6-2), row 7 for descenders. The taller
// sets are made from it by repeating rows; codes outside 20h-7Fh are blank.
constexpr uint8_t ROM_GLYPHS[96][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 20h space
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x00, 0x10, 0x00},  // 21h !
    {0x28, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 22h "
    {0x28, 0x28, 0x7C, 0x28, 0x7C, 0x28, 0x28, 0x00},  // 23h #
    {0x10, 0x3C, 0x50, 0x38, 0x14, 0x78, 0x10, 0x00},  // 24h $
    {0x60, 0x64, 0x08, 0x10, 0x20, 0x4C, 0x0C, 0x00},  // 25h %
    {0x30, 0x48, 0x50, 0x20, 0x54, 0x48, 0x34, 0x00},  // 26h &
    {0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 27h '
    {0x08, 0x10, 0x20, 0x20, 0x20, 0x10, 0x08, 0x00},  // 28h (
    {0x20, 0x10, 0x08, 0x08, 0x08, 0x10, 0x20, 0x00},  // 29h )
    {0x00, 0x10, 0x54, 0x38, 0x54, 0x10, 0x00, 0x00},  // 2Ah *
    {0x00, 0x10, 0x10, 0x7C, 0x10, 0x10, 0x00, 0x00},  // 2Bh +
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x10, 0x20},  // 2Ch ,
    {0x00, 0x00, 0x00, 0x7C, 0x00, 0x00, 0x00, 0x00},  // 2Dh -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00},  // 2Eh .
    {0x04, 0x08, 0x08, 0x10, 0x20, 0x20, 0x40, 0x00},  // 2Fh /
    {0x38, 0x44, 0x4C, 0x54, 0x64, 0x44, 0x38, 0x00},  // 30h 0
    {0x10, 0x30, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00},  // 31h 1
    {0x38, 0x44, 0x04, 0x18, 0x20, 0x40, 0x7C, 0x00},  // 32h 2
    {0x38, 0x44, 0x04, 0x18, 0x04, 0x44, 0x38, 0x00},  // 33h 3
    {0x08, 0x18, 0x28, 0x48, 0x7C, 0x08, 0x08, 0x00},  // 34h 4
    {0x7C, 0x40, 0x78, 0x04, 0x04, 0x44, 0x38, 0x00},  // 35h 5
    {0x18, 0x20, 0x40, 0x78, 0x44, 0x44, 0x38, 0x00},  // 36h 6
    {0x7C, 0x04, 0x08, 0x10, 0x20, 0x20, 0x20, 0x00},  // 37h 7
    {0x38, 0x44, 0x44, 0x38, 0x44, 0x44, 0x38, 0x00},  // 38h 8
    {0x38, 0x44, 0x44, 0x3C, 0x04, 0x08, 0x30, 0x00},  // 39h 9
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x10, 0x00, 0x00},  // 3Ah :
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x10, 0x10, 0x20},  // 3Bh ;
    {0x08, 0x10, 0x20, 0x40, 0x20, 0x10, 0x08, 0x00},  // 3Ch <
    {0x00, 0x00, 0x7C, 0x00, 0x7C, 0x00, 0x00, 0x00},  // 3Dh =
    {0x20, 0x10, 0x08, 0x04, 0x08, 0x10, 0x20, 0x00},  // 3Eh >
    {0x38, 0x44, 0x04, 0x08, 0x10, 0x00, 0x10, 0x00},  // 3Fh ?
    {0x38, 0x44, 0x5C, 0x54, 0x5C, 0x40, 0x38, 0x00},  // 40h @
    {0x38, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x44, 0x00},  // 41h A
    {0x78, 0x44, 0x44, 0x78, 0x44, 0x44, 0x78, 0x00},  // 42h B
    {0x38, 0x44, 0x40, 0x40, 0x40, 0x44, 0x38, 0x00},  // 43h C
    {0x70, 0x48, 0x44, 0x44, 0x44, 0x48, 0x70, 0x00},  // 44h D
    {0x7C, 0x40, 0x40, 0x78, 0x40, 0x40, 0x7C, 0x00},  // 45h E
    {0x7C, 0x40, 0x40, 0x78, 0x40, 0x40, 0x40, 0x00},  // 46h F
    {0x38, 0x44, 0x40, 0x5C, 0x44, 0x44, 0x3C, 0x00},  // 47h G
    {0x44, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x44, 0x00},  // 48h H
    {0x38, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00},  // 49h I
    {0x1C, 0x08, 0x08, 0x08, 0x08, 0x48, 0x30, 0x00},  // 4Ah J
    {0x44, 0x48, 0x50, 0x60, 0x50, 0x48, 0x44, 0x00},  // 4Bh K
    {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7C, 0x00},  // 4Ch L
    {0x44, 0x6C, 0x54, 0x54, 0x44, 0x44, 0x44, 0x00},  // 4Dh M
    {0x44, 0x44, 0x64, 0x54, 0x4C, 0x44, 0x44, 0x00},  // 4Eh N
    {0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00},  // 4Fh O
    {0x78, 0x44, 0x44, 0x78, 0x40, 0x40, 0x40, 0x00},  // 50h P
    {0x38, 0x44, 0x44, 0x44, 0x54, 0x48, 0x34, 0x00},  // 51h Q
    {0x78, 0x44, 0x44, 0x78, 0x50, 0x48, 0x44, 0x00},  // 52h R
    {0x3C, 0x40, 0x40, 0x38, 0x04, 0x04, 0x78, 0x00},  // 53h S
    {0x7C, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00},  // 54h T
    {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00},  // 55h U
    {0x44, 0x44, 0x44, 0x44, 0x44, 0x28, 0x10, 0x00},  // 56h V
    {0x44, 0x44, 0x44, 0x54, 0x54, 0x54, 0x28, 0x00},  // 57h W
    {0x44, 0x44, 0x28, 0x10, 0x28, 0x44, 0x44, 0x00},  // 58h X
    {0x44, 0x44, 0x28, 0x10, 0x10, 0x10, 0x10, 0x00},  // 59h Y
    {0x7C, 0x04, 0x08, 0x10, 0x20, 0x40, 0x7C, 0x00},  // 5Ah Z
    {0x38, 0x20, 0x20, 0x20, 0x20, 0x20, 0x38, 0x00},  // 5Bh [
    {0x40, 0x20, 0x20, 0x10, 0x08, 0x08, 0x04, 0x00},  // 5Ch backslash
    {0x38, 0x08, 0x08, 0x08, 0x08, 0x08, 0x38, 0x00},  // 5Dh ]
    {0x10, 0x28, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00},  // 5Eh ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C},  // 5Fh _
    {0x20, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 60h `
    {0x00, 0x00, 0x38, 0x04, 0x3C, 0x44, 0x3C, 0x00},  // 61h a
    {0x40, 0x40, 0x78, 0x44, 0x44, 0x44, 0x78, 0x00},  // 62h b
    {0x00, 0x00, 0x38, 0x40, 0x40, 0x44, 0x38, 0x00},  // 63h c
    {0x04, 0x04, 0x3C, 0x44, 0x44, 0x44, 0x3C, 0x00},  // 64h d
    {0x00, 0x00, 0x38, 0x44, 0x7C, 0x40, 0x38, 0x00},  // 65h e
    {0x18, 0x24, 0x20, 0x70, 0x20, 0x20, 0x20, 0x00},  // 66h f
    {0x00, 0x00, 0x3C, 0x44, 0x44, 0x3C, 0x04, 0x38},  // 67h g
    {0x40, 0x40, 0x58, 0x64, 0x44, 0x44, 0x44, 0x00},  // 68h h
    {0x10, 0x00, 0x30, 0x10, 0x10, 0x10, 0x38, 0x00},  // 69h i
    {0x08, 0x00, 0x18, 0x08, 0x08, 0x08, 0x48, 0x30},  // 6Ah j
    {0x40, 0x40, 0x48, 0x50, 0x60, 0x50, 0x48, 0x00},  // 6Bh k
    {0x30, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00},  // 6Ch l
    {0x00, 0x00, 0x68, 0x54, 0x54, 0x54, 0x54, 0x00},  // 6Dh m
    {0x00, 0x00, 0x58, 0x64, 0x44, 0x44, 0x44, 0x00},  // 6Eh n
    {0x00, 0x00, 0x38, 0x44, 0x44, 0x44, 0x38, 0x00},  // 6Fh o
    {0x00, 0x00, 0x78, 0x44, 0x44, 0x78, 0x40, 0x40},  // 70h p
    {0x00, 0x00, 0x3C, 0x44, 0x44, 0x3C, 0x04, 0x04},  // 71h q
    {0x00, 0x00, 0x58, 0x64, 0x40, 0x40, 0x40, 0x00},  // 72h r
    {0x00, 0x00, 0x3C, 0x40, 0x38, 0x04, 0x78, 0x00},  // 73h s
    {0x20, 0x20, 0x70, 0x20, 0x20, 0x24, 0x18, 0x00},  // 74h t
    {0x00, 0x00, 0x44, 0x44, 0x44, 0x4C, 0x34, 0x00},  // 75h u
    {0x00, 0x00, 0x44, 0x44, 0x44, 0x28, 0x10, 0x00},  // 76h v
    {0x00, 0x00, 0x44, 0x44, 0x54, 0x54, 0x28, 0x00},  // 77h w
    {0x00, 0x00, 0x44, 0x28, 0x10, 0x28, 0x44, 0x00},  // 78h x
    {0x00, 0x00, 0x44, 0x44, 0x44, 0x3C, 0x04, 0x38},  // 79h y
    {0x00, 0x00, 0x7C, 0x08, 0x10, 0x20, 0x7C, 0x00},  // 7Ah z
    {0x08, 0x10, 0x10, 0x20, 0x10, 0x10, 0x08, 0x00},  // 7Bh {
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00},  // 7Ch |
    {0x20, 0x10, 0x10, 0x08, 0x10, 0x10, 0x20, 0x00},  // 7Dh }
    {0x00, 0x20, 0x54, 0x08, 0x00, 0x00, 0x00, 0x00},  // 7Eh ~
    {0x00, 0x10, 0x28, 0x44, 0x82, 0x82, 0xFE, 0x00},  // 7Fh house
};

// Grey of equal luminance: 30 % red, 59 % green, 11 % blue, rounded.
uint8_t luminance(Rgb c) {
    return static_cast<uint8_t>((77 * c.r + 151 * c.g + 28 * c.b + 128) >> 8);
}

}  // namespace

namespace bios {

std::array<Rgb, 256> default_dac_16() {
    std::array<Rgb, 256> dac{};
    for (int i = 0; i < 0x40; ++i)
        dac[i] = ega_colour(static_cast<uint8_t>(i));
    return dac;
}

std::array<Rgb, 256> default_dac_256() {
    std::array<Rgb, 256> dac{};
    for (int i = 0; i < 16; ++i)
        dac[i] = ega_colour(EGA_PALETTE[i]);
    for (int i = 0; i < 16; ++i)
        dac[16 + i] = Rgb{GREY_RAMP[i], GREY_RAMP[i], GREY_RAMP[i]};
    for (int w = 0; w < 9; ++w) {
        for (int e = 0; e < 24; ++e)
            dac[32 + w * 24 + e] = wheel_entry(WHEEL_RAMPS[w], e);
    }
    return dac;  // 248-255 stay black
}

}  // namespace bios

// What the BIOS leaves behind at power-on: vectors to an IRET (the services
// this machine answers are reached through Machine::interrupt), its character
// sets, the equipment and memory cells, and text mode 03h.
void Machine::power_on() {
    ram_[bios::ROM_SEGMENT * 16u + bios::ROM_IRET] = 0xCF;
    for (int v = 0; v < 256; ++v)
        set_vector(static_cast<uint8_t>(v), bios::ROM_SEGMENT, bios::ROM_IRET);
    set_vector(0x1F, 0, 0);  // no upper half of the 8 x 8 set
    install_rom_fonts();
    set_bda16(BDA_EQUIPMENT, EQUIPMENT_FPU | EQUIPMENT_COLOUR_80);
    set_bda16(BDA_MEMORY_KB, 640);
    set_bda8(BDA_VIDEO_CONTROL, VIDEO_CONTROL_256K);
    set_bda8(BDA_SWITCHES, SWITCHES_COLOUR);
    set_bda8(BDA_VGA_FLAGS, VGA_ACTIVE_400_LINES);
    Registers r;
    r.ax = 0x0003;
    set_mode(r);
}

// Puts the character sets where vector 43h points after a mode set.
void Machine::install_rom_fonts() {
    const uint32_t rom = bios::ROM_SEGMENT * 16u;
    auto install = [&](uint16_t offset, int height, int characters) {
        for (int c = 0; c < characters; ++c) {
            for (int line = 0; line < height; ++line) {
                const bool drawn = c >= 0x20 && c < 0x80;
                ram_[rom + offset + c * height + line] =
                    drawn ? ROM_GLYPHS[c - 0x20][line * 8 / height] : 0;
            }
        }
    };
    install(bios::ROM_FONT_8X8, 8, 128);  // the upper half is vector 1Fh's, none here
    install(bios::ROM_FONT_8X14, 14, 256);
    install(bios::ROM_FONT_8X16, 16, 256);
}

void Machine::video_bios(Registers& r) {
    switch (hi(r.ax)) {
        case 0x00:
            set_mode(r);
            return;
        case 0x02: {  // set cursor: DH row, DL column, BH page
            const uint16_t cell = static_cast<uint16_t>(BDA_CURSOR + (hi(r.bx) & 7) * 2);
            set_bda8(cell, lo(r.dx));
            set_bda8(cell + 1, hi(r.dx));
            return;
        }
        case 0x03: {  // read cursor: DH row, DL column, CX shape
            const uint16_t cell = static_cast<uint16_t>(BDA_CURSOR + (hi(r.bx) & 7) * 2);
            r.dx = word(bda8(cell + 1), bda8(cell));
            r.cx = bda16(BDA_CURSOR_SHAPE);
            return;
        }
        case 0x0E:
            teletype(lo(r.ax), lo(r.bx));
            return;
        case 0x0F:  // AL the mode, with bit 7 if the last set kept memory
            r.ax = word(static_cast<uint8_t>(bda16(BDA_COLUMNS)),
                        bda8(BDA_MODE) | (bda8(BDA_VIDEO_CONTROL) & KEEP_MEMORY));
            set_hi(r.bx, bda8(BDA_ACTIVE_PAGE));
            return;
        case 0x10:
            palette_service(r);
            return;
        case 0x11:
            font_service(r);
            return;
        case 0x12: {  // alternate select
            switch (lo(r.bx)) {
                case 0x10:  // EGA information: colour, 256 KB; feature bits and switches
                    r.bx = 0x0003;
                    r.cx = word(bda8(BDA_SWITCHES) >> 4, bda8(BDA_SWITCHES) & 0x0F);
                    return;
                case 0x31: {  // default palette loading: AL 0 on, 1 off
                    const uint8_t flags = bda8(BDA_VGA_FLAGS);
                    if (lo(r.ax) == 0) set_bda8(BDA_VGA_FLAGS, flags & ~NO_DEFAULT_PALETTE);
                    if (lo(r.ax) == 1) set_bda8(BDA_VGA_FLAGS, flags | NO_DEFAULT_PALETTE);
                    set_lo(r.ax, 0x12);
                    return;
                }
                case 0x36: {  // video refresh: AL 0 on, 1 off
                    const uint8_t clocking = vga_.seq(0x01);
                    if (lo(r.ax) == 0) vga_.write_seq(0x01, clocking & ~SEQ_SCREEN_OFF);
                    if (lo(r.ax) == 1) vga_.write_seq(0x01, clocking | SEQ_SCREEN_OFF);
                    set_lo(r.ax, 0x12);
                    return;
                }
                default:
                    return;
            }
        }
        case 0x1A:  // display combination: VGA with colour display
            if (lo(r.ax) == 0x00) {
                r.ax = 0x001A;
                r.bx = 0x0008;
            }
            return;
        default:
            return;
    }
}

void Machine::set_mode(Registers& r) {
    const uint8_t requested = lo(r.ax);
    const bool keep_memory = (requested & KEEP_MEMORY) != 0;
    const bios::ModeInfo* info = bios::find_mode(requested);
    if (info == nullptr ||
        (info->graphics() && host_ != nullptr && !host_->open_display(*this, info->mode))) {
        set_hi(r.ax, AH_UNSUPPORTED);
        return;
    }
    const bios::ModeInfo& m = *info;

    bios::program_mode(vga_, m);
    if (!keep_memory) vga_.clear_memory();
    if ((bda8(BDA_VGA_FLAGS) & NO_DEFAULT_PALETTE) == 0) write_palette_defaults(m.format);
    // Leave the attribute controller in its address state with the palette on.
    attr_done();

    // BIOS data area.
    mode_ = m.mode;
    set_bda8(BDA_MODE, m.mode);
    set_bda16(BDA_COLUMNS, m.columns);
    set_bda16(BDA_PAGE_SIZE, m.page_size);
    set_bda16(BDA_PAGE_START, 0);
    for (int i = 0; i < 16; ++i)
        set_bda8(static_cast<uint16_t>(BDA_CURSOR + i), 0);
    set_bda16(BDA_CURSOR_SHAPE, CURSOR_SHAPE);
    set_bda8(BDA_ACTIVE_PAGE, 0);
    set_bda16(BDA_CRTC_PORT, CRTC_INDEX);
    set_bda8(BDA_CRT_MODE_SELECT, m.crt_mode_select);
    set_bda8(BDA_CGA_PALETTE, m.cga_palette);
    set_bda8(BDA_ROWS_MINUS_1, static_cast<uint8_t>(m.rows - 1));
    set_bda16(BDA_CHAR_HEIGHT, m.char_height);
    set_bda8(BDA_VIDEO_CONTROL, static_cast<uint8_t>((bda8(BDA_VIDEO_CONTROL) & ~KEEP_MEMORY) |
                                                     (keep_memory ? KEEP_MEMORY : 0)));
    // The graphics character set of the mode's character height.
    const uint16_t font = m.char_height == 8    ? bios::ROM_FONT_8X8
                          : m.char_height == 14 ? bios::ROM_FONT_8X14
                                                : bios::ROM_FONT_8X16;
    set_vector(0x43, bios::ROM_SEGMENT, font);

    // The mouse driver follows mode sets: its range becomes the new mode's.
    mouse_reset_range();
    mouse_move(mouse_.x, mouse_.y);

    set_hi(r.ax, 0x00);
    if (host_ != nullptr) host_->mode_changed(*this, m.mode);
}

void Machine::set_vector(uint8_t vector, uint16_t segment, uint16_t offset) {
    const uint32_t cell = vector * 4u;
    ram_[cell] = lo(offset);
    ram_[cell + 1] = hi(offset);
    ram_[cell + 2] = lo(segment);
    ram_[cell + 3] = hi(segment);
}

void Machine::write_palette_defaults(PixelFormat format) {
    for (uint8_t i = 0; i < 16; ++i) {
        vga_.write_attr(i, format == PixelFormat::chain4_256 ? i : bios::EGA_PALETTE[i]);
    }
    const std::array<Rgb, 256> dac =
        format == PixelFormat::chain4_256 ? bios::default_dac_256() : bios::default_dac_16();
    for (int i = 0; i < 256; ++i)
        vga_.write_dac(static_cast<uint8_t>(i), dac[i]);
}

// Ends a palette change the way the BIOS does: flip-flop to address, palette on.
void Machine::attr_done() {
    vga_.port_read(INPUT_STATUS_1, 0);
    vga_.port_write(ATTR_INDEX, ATTR_PAS);
}

void Machine::palette_service(Registers& r) {
    switch (lo(r.ax)) {
        case 0x00:  // palette register BL = BH
            if (lo(r.bx) <= 0x14) vga_.write_attr(lo(r.bx), hi(r.bx));
            attr_done();
            return;
        case 0x01:  // overscan = BH
            vga_.write_attr(0x11, hi(r.bx));
            attr_done();
            return;
        case 0x02: {  // 16 palette registers and overscan from ES:DX
            uint8_t regs[17];
            copy_in(r.es, r.dx, regs, 17);
            for (uint8_t i = 0; i < 16; ++i)
                vga_.write_attr(i, regs[i]);
            vga_.write_attr(0x11, regs[16]);
            attr_done();
            return;
        }
        case 0x03: {  // blink/intensity: mode control bit 3
            const uint8_t control = vga_.attr(0x10);
            vga_.write_attr(0x10, lo(r.bx) ? (control | 0x08) : (control & ~0x08));
            attr_done();
            return;
        }
        case 0x07:  // read palette register BL into BH
            if (lo(r.bx) <= 0x14) set_hi(r.bx, vga_.attr(lo(r.bx)));
            return;
        case 0x08:
            set_hi(r.bx, vga_.attr(0x11));
            return;
        case 0x09: {  // 16 palette registers and overscan to ES:DX
            uint8_t regs[17];
            for (uint8_t i = 0; i < 16; ++i)
                regs[i] = vga_.attr(i);
            regs[16] = vga_.attr(0x11);
            copy_out(r.es, r.dx, regs, 17);
            return;
        }
        case 0x10:  // DAC register BX = DH red, CH green, CL blue
            vga_.write_dac(lo(r.bx), Rgb{static_cast<uint8_t>(hi(r.dx) & 0x3F),
                                         static_cast<uint8_t>(hi(r.cx) & 0x3F),
                                         static_cast<uint8_t>(lo(r.cx) & 0x3F)});
            return;
        case 0x12: {  // DAC block: BX first, CX count, ES:DX red, green, blue triples
            uint16_t off = r.dx;
            for (uint32_t i = 0; i < r.cx; ++i) {
                uint8_t rgb[3];
                copy_in(r.es, off, rgb, 3);
                off = static_cast<uint16_t>(off + 3);
                vga_.write_dac(
                    static_cast<uint8_t>(r.bx + i),
                    Rgb{static_cast<uint8_t>(rgb[0] & 0x3F), static_cast<uint8_t>(rgb[1] & 0x3F),
                        static_cast<uint8_t>(rgb[2] & 0x3F)});
            }
            return;
        }
        case 0x13: {  // colour paging: BL 0 select the paging mode BH, BL 1 select page BH
            const uint8_t control = vga_.attr(0x10);
            const bool sixteen_pages = (control & 0x80) != 0;
            if (lo(r.bx) == 0x00) {
                vga_.write_attr(0x10, hi(r.bx) ? (control | 0x80) : (control & ~0x80));
            } else if (lo(r.bx) == 0x01) {
                const uint8_t page = hi(r.bx);
                vga_.write_attr(
                    0x14, sixteen_pages ? (page & 0x0F) : static_cast<uint8_t>((page & 0x03) << 2));
            }
            attr_done();
            return;
        }
        case 0x15: {  // read DAC register BX into DH, CH, CL
            const Rgb c = vga_.dac(lo(r.bx));
            set_hi(r.dx, c.r);
            r.cx = word(c.g, c.b);
            return;
        }
        case 0x17: {  // read a DAC block to ES:DX
            uint16_t off = r.dx;
            for (uint32_t i = 0; i < r.cx; ++i) {
                const Rgb c = vga_.dac(static_cast<uint8_t>(r.bx + i));
                const uint8_t rgb[3] = {c.r, c.g, c.b};
                copy_out(r.es, off, rgb, 3);
                off = static_cast<uint16_t>(off + 3);
            }
            return;
        }
        case 0x1A: {  // read colour page state: BL paging mode, BH page
            const uint8_t control = vga_.attr(0x10), select = vga_.attr(0x14);
            const bool sixteen = (control & 0x80) != 0;
            r.bx = word(sixteen ? (select & 0x0F) : ((select >> 2) & 0x03), sixteen ? 1 : 0);
            return;
        }
        case 0x1B:  // sum to grey: BX first, CX count
            for (uint32_t i = 0; i < r.cx; ++i) {
                const uint8_t index = static_cast<uint8_t>(r.bx + i);
                const uint8_t grey = luminance(vga_.dac(index));
                vga_.write_dac(index, Rgb{grey, grey, grey});
            }
            return;
        default:
            return;
    }
}

void Machine::font_service(Registers& r) {
    // Rows of the graphics character sets: BL 00h DL rows, 01h 14, 02h 25, 03h 43.
    auto set_rows = [&](uint8_t bl, uint8_t dl) {
        static constexpr uint8_t ROWS[4] = {0, 14, 25, 43};
        const uint8_t rows = bl == 0 ? dl : (bl <= 3 ? ROWS[bl] : 25);
        if (rows != 0) set_bda8(BDA_ROWS_MINUS_1, static_cast<uint8_t>(rows - 1));
    };
    switch (lo(r.ax)) {
        case 0x21:  // user graphics characters: ES:BP, CX bytes a character
            set_vector(0x43, r.es, r.bp);
            set_bda16(BDA_CHAR_HEIGHT, r.cx);
            set_rows(lo(r.bx), lo(r.dx));
            return;
        case 0x22:    // ROM 8 x 14
        case 0x23:    // ROM 8 x 8
        case 0x24: {  // ROM 8 x 16
            const uint8_t height = lo(r.ax) == 0x22 ? 14 : lo(r.ax) == 0x23 ? 8 : 16;
            set_vector(0x43, bios::ROM_SEGMENT,
                       height == 14  ? bios::ROM_FONT_8X14
                       : height == 8 ? bios::ROM_FONT_8X8
                                     : bios::ROM_FONT_8X16);
            set_bda16(BDA_CHAR_HEIGHT, height);
            set_rows(lo(r.bx), lo(r.dx));
            return;
        }
        case 0x30: {  // font information: ES:BP of the set BH, CX height, DL rows - 1
            uint16_t seg = bios::ROM_SEGMENT, off = 0;
            switch (hi(r.bx)) {
                case 0x00:
                    seg = word(ram_[0x1F * 4 + 3], ram_[0x1F * 4 + 2]);
                    off = word(ram_[0x1F * 4 + 1], ram_[0x1F * 4]);
                    break;
                case 0x01:
                    seg = word(ram_[VECTOR_43 + 3], ram_[VECTOR_43 + 2]);
                    off = word(ram_[VECTOR_43 + 1], ram_[VECTOR_43]);
                    break;
                case 0x02:
                    off = bios::ROM_FONT_8X14;
                    break;
                case 0x03:
                    off = bios::ROM_FONT_8X8;
                    break;
                case 0x04:
                    off = bios::ROM_FONT_8X8 + 128 * 8;
                    break;
                default:
                    off = bios::ROM_FONT_8X16;
                    break;
            }
            r.es = seg;
            r.bp = off;
            r.cx = bda16(BDA_CHAR_HEIGHT);
            set_lo(r.dx, bda8(BDA_ROWS_MINUS_1));
            return;
        }
        default:
            return;
    }
}

// --- Teletype ---

void Machine::teletype(uint8_t ch, uint8_t colour) {
    const bios::ModeInfo* m = bios::find_mode(mode_);
    if (m == nullptr || !m->graphics()) {
        if (host_ != nullptr) host_->console_write(*this, ch);
        return;
    }
    const uint16_t page = static_cast<uint16_t>(BDA_CURSOR + (bda8(BDA_ACTIVE_PAGE) & 7) * 2);
    int column = bda8(page), row = bda8(page + 1);
    const int columns = std::max<int>(1, bda16(BDA_COLUMNS));
    const int last_row = bda8(BDA_ROWS_MINUS_1);
    // As the BIOS does, the screen scrolls only when a line feed or a wrap
    // leaves the last row; a cursor placed below it writes where it stands.
    auto next_row = [&] {
        if (row == last_row) {
            scroll_up();
        } else if (row < 0xFF) {
            ++row;
        }
    };
    switch (ch) {
        case 0x07:
            return;  // bell: no picture, no cursor movement
        case 0x08:
            if (column > 0) --column;
            break;
        case 0x0D:
            column = 0;
            break;
        case 0x0A:
            next_row();
            break;
        default:
            draw_char(ch, column, row, colour);
            if (++column >= columns) {
                column = 0;
                next_row();
            }
            break;
    }
    set_bda8(page, static_cast<uint8_t>(column));
    set_bda8(page + 1, static_cast<uint8_t>(row));
}

// The glyph goes straight into the planes, as the BIOS's own writes would
// leave them, without disturbing the registers or latches the program set up.
void Machine::draw_char(uint8_t ch, int column, int row, uint8_t colour) {
    const bios::ModeInfo* m = bios::find_mode(mode_);
    const int height = std::min<int>(bda16(BDA_CHAR_HEIGHT), 32);
    const uint32_t columns = bda16(BDA_COLUMNS);
    const uint16_t font_off = word(ram_[VECTOR_43 + 1], ram_[VECTOR_43]);
    const uint16_t font_seg = word(ram_[VECTOR_43 + 3], ram_[VECTOR_43 + 2]);
    uint8_t glyph[32];
    copy_in(font_seg, static_cast<uint16_t>(font_off + ch * height), glyph,
            static_cast<uint32_t>(height));
    const bool xor_mode = (colour & 0x80) != 0;
    const uint32_t top = static_cast<uint32_t>(row * height);
    if (m->format == PixelFormat::planar16) {
        for (int line = 0; line < height; ++line) {
            const uint32_t at = (top + line) * columns + static_cast<uint32_t>(column);
            if (at >= Vga::PLANE_SIZE) return;
            for (int p = 0; p < 4; ++p) {
                const uint8_t bits = ((colour >> p) & 1) ? glyph[line] : 0;
                const uint8_t old = vga_.plane_byte(p, at);
                vga_.set_plane_byte(p, at, xor_mode ? static_cast<uint8_t>(old ^ bits) : bits);
            }
        }
        return;
    }
    // Chain-4: one byte a pixel, line width columns x 8 bytes.
    const uint32_t line_bytes = columns * 8;
    for (int line = 0; line < height; ++line) {
        for (int bit = 0; bit < 8; ++bit) {
            const uint32_t at = (top + line) * line_bytes + static_cast<uint32_t>(column) * 8 + bit;
            if (at >= 4 * Vga::PLANE_SIZE) return;
            const bool on = (glyph[line] >> (7 - bit)) & 1;
            const uint8_t old = vga_.chain4_byte(at);
            const uint8_t value =
                xor_mode ? static_cast<uint8_t>(old ^ (on ? colour & 0x7F : 0)) : (on ? colour : 0);
            vga_.set_chain4_byte(at, value);
        }
    }
}

// Moves the character rows of the screen up by one and clears the last.
void Machine::scroll_up() {
    const bios::ModeInfo* m = bios::find_mode(mode_);
    const uint32_t height = bda16(BDA_CHAR_HEIGHT);
    const uint32_t rows = bda8(BDA_ROWS_MINUS_1) + 1u;
    const uint32_t columns = bda16(BDA_COLUMNS);
    const bool chain4 = m->format == PixelFormat::chain4_256;
    // Bytes of one character row and of the whole screen, in a plane (planar)
    // or in the linear memory (chain-4).
    const uint32_t row_bytes = height * columns * (chain4 ? 8 : 1);
    const uint32_t limit = chain4 ? 4 * Vga::PLANE_SIZE : Vga::PLANE_SIZE;
    const uint32_t screen = std::min(rows * row_bytes, limit);
    auto get = [&](int p, uint32_t a) {
        return chain4 ? vga_.chain4_byte(a) : vga_.plane_byte(p, a);
    };
    auto put = [&](int p, uint32_t a, uint8_t v) {
        if (chain4) {
            vga_.set_chain4_byte(a, v);
        } else {
            vga_.set_plane_byte(p, a, v);
        }
    };
    for (int p = 0; p < (chain4 ? 1 : 4); ++p) {
        for (uint32_t a = 0; a + row_bytes < screen; ++a)
            put(p, a, get(p, a + row_bytes));
        for (uint32_t a = screen > row_bytes ? screen - row_bytes : 0; a < screen; ++a) {
            put(p, a, 0);
        }
    }
}

}  // namespace pc
