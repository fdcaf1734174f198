// The video BIOS (INT 10h): mode set, cursor, teletype, palette, DAC and the
// graphics character set.
#include "platform/bios.h"

#include <algorithm>

#include "platform/machine.h"

namespace pc {

namespace {

using namespace vga_port;

// BIOS data area offsets (segment 0040h).
constexpr uint16_t BDA_MODE = 0x49;
constexpr uint16_t BDA_COLUMNS = 0x4A;
constexpr uint16_t BDA_PAGE_SIZE = 0x4C;
constexpr uint16_t BDA_PAGE_START = 0x4E;
constexpr uint16_t BDA_CURSOR = 0x50;  // 8 pages x (column, row)
constexpr uint16_t BDA_ACTIVE_PAGE = 0x62;
constexpr uint16_t BDA_CRTC_PORT = 0x63;
constexpr uint16_t BDA_ROWS_MINUS_1 = 0x84;
constexpr uint16_t BDA_CHAR_HEIGHT = 0x85;
constexpr uint16_t BDA_VIDEO_CONTROL = 0x87;  // bit 7: memory kept at the last mode set
constexpr uint16_t BDA_VGA_FLAGS = 0x89;      // bit 3: default palette loading off
constexpr uint8_t NO_DEFAULT_PALETTE = 0x08;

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
            r.cx = 0x0607;
            return;
        }
        case 0x0E:
            teletype(lo(r.ax), lo(r.bx));
            return;
        case 0x0F:
            r.ax = word(static_cast<uint8_t>(bda16(BDA_COLUMNS)), mode_);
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
                case 0x10:  // EGA information: colour, 256 KB
                    r.bx = 0x0003;
                    r.cx = 0x0000;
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
    const bool keep_memory = (requested & 0x80) != 0;
    const bios::ModeInfo* info = bios::find_mode(requested);
    if (info == nullptr ||
        (info->graphics() && host_ != nullptr && !host_->open_display(*this, info->mode))) {
        set_hi(r.ax, AH_UNSUPPORTED);
        return;
    }
    const bios::ModeInfo& m = *info;

    vga_.set_display(m.display());
    if (!keep_memory) vga_.clear_memory();

    // Sequencer: display on, all planes, chain-4 for the 256-colour modes.
    vga_.write_seq(0x01, m.graphics() ? 0x01 : 0x00);
    vga_.write_seq(0x02, m.graphics() ? 0x0F : 0x03);
    vga_.write_seq(0x04, m.format == PixelFormat::chain4_256 ? 0x0E : m.graphics() ? 0x06 : 0x02);
    // Graphics controller: write mode 0, read mode 0, no set/reset, replace,
    // all bits; the memory map of the mode.
    vga_.write_gc(0x00, 0x00);
    vga_.write_gc(0x01, 0x00);
    vga_.write_gc(0x02, 0x00);
    vga_.write_gc(0x03, 0x00);
    vga_.write_gc(0x04, 0x00);
    vga_.write_gc(0x05, m.format == PixelFormat::chain4_256 ? 0x40 : m.graphics() ? 0x00 : 0x10);
    vga_.write_gc(0x06, static_cast<uint8_t>((static_cast<uint8_t>(m.memory_map) << 2) |
                                             (m.graphics() ? 0x01 : 0x02)));
    vga_.write_gc(0x07, m.graphics() ? 0x0F : 0x00);
    vga_.write_gc(0x08, 0xFF);
    // CRTC: start 0, the line width, line compare 3FFh, preset row scan 0.
    vga_.write_crtc(0x0C, 0x00);
    vga_.write_crtc(0x0D, 0x00);
    vga_.write_crtc(0x13, m.crtc_offset());
    vga_.write_crtc(0x18, 0xFF);
    vga_.write_crtc(0x07, vga_.crtc(0x07) | 0x10);
    vga_.write_crtc(0x09, vga_.crtc(0x09) | 0x40);
    vga_.write_crtc(0x08, 0x00);
    // Attribute controller: mode control, overscan, planes, panning, colour select.
    vga_.write_attr(0x10, m.format == PixelFormat::chain4_256 ? 0x41 : m.graphics() ? 0x01 : 0x0C);
    vga_.write_attr(0x11, 0x00);
    vga_.write_attr(0x12, 0x0F);
    vga_.write_attr(0x13, m.graphics() ? 0x00 : 0x08);
    vga_.write_attr(0x14, 0x00);
    vga_.port_write(DAC_MASK, 0xFF);
    if ((bda8(BDA_VGA_FLAGS) & NO_DEFAULT_PALETTE) == 0) write_palette_defaults(m.format);
    // Leave the attribute controller in its address state with the palette on.
    vga_.port_read(INPUT_STATUS_1, 0);
    vga_.port_write(ATTR_INDEX, ATTR_PAS);

    // BIOS data area.
    mode_ = m.mode;
    set_bda8(BDA_MODE, m.mode);
    set_bda16(BDA_COLUMNS, m.columns);
    set_bda16(BDA_PAGE_SIZE, m.page_size());
    set_bda16(BDA_PAGE_START, 0);
    for (int i = 0; i < 16; ++i)
        set_bda8(static_cast<uint16_t>(BDA_CURSOR + i), 0);
    set_bda8(BDA_ACTIVE_PAGE, 0);
    set_bda16(BDA_CRTC_PORT, CRTC_INDEX);
    set_bda8(BDA_ROWS_MINUS_1, static_cast<uint8_t>(m.rows - 1));
    set_bda16(BDA_CHAR_HEIGHT, m.char_height);
    set_bda8(BDA_VIDEO_CONTROL,
             static_cast<uint8_t>((bda8(BDA_VIDEO_CONTROL) & 0x7F) | (keep_memory ? 0x80 : 0)));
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
    const int rows = bda8(BDA_ROWS_MINUS_1) + 1;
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
            ++row;
            break;
        default:
            draw_char(ch, column, row, colour);
            if (++column >= columns) {
                column = 0;
                ++row;
            }
            break;
    }
    if (row >= rows) {
        scroll_up();
        row = rows - 1;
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
            const int plane = static_cast<int>(at & 3);
            const uint8_t old = vga_.plane_byte(plane, at >> 2);
            const uint8_t value =
                xor_mode ? static_cast<uint8_t>(old ^ (on ? colour & 0x7F : 0)) : (on ? colour : 0);
            vga_.set_plane_byte(plane, at >> 2, value);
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
        return chain4 ? vga_.plane_byte(static_cast<int>(a & 3), a >> 2) : vga_.plane_byte(p, a);
    };
    auto put = [&](int p, uint32_t a, uint8_t v) {
        if (chain4) {
            vga_.set_plane_byte(static_cast<int>(a & 3), a >> 2, v);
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
