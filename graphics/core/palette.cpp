// Palette registers, overscan, DAC registers, colour paging, grey-scale
// summing and default palette loading: each routine is one video BIOS call.
//
// The BIOS reads and fills tables through ES:DX in conventional memory, so a
// caller's table passes through a transfer area there, big enough for all
// 256 DAC registers. Blocks are bounded to the registers that exist (0..255)
// so that neither the BIOS nor the copies run past the area or the caller's
// table.
#include <algorithm>

#include "graphics/core/internal.h"

namespace {

constexpr uint16_t DAC_REGISTERS = 256;
constexpr uint16_t PALETTE_TABLE_BYTES = 17;  // palette 0..15, then overscan
constexpr uint16_t TRANSFER_BYTES = DAC_REGISTERS * sizeof(RGBTriple);
static_assert(sizeof(RGBTriple) == 3, "a DAC block is packed red, green, blue triples");

// Taken once per machine on first use and kept; segment 0 when conventional
// memory is exhausted, and then the table routines do nothing.
struct TransferArea {
    uint32_t attachment = 0;  // dos::attachment() it was taken in
    uint16_t segment = 0;
};
TransferArea area;

uint16_t transfer_segment() {
    if (area.attachment != dos::attachment()) {
        area.attachment = dos::attachment();
        area.segment = dos::allocate_paragraphs((TRANSFER_BYTES + 15) / 16);
    }
    return area.segment;
}

dos::Registers video_bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                          uint16_t es = 0) {
    dos::Registers in, out;
    in.ax = ax;
    in.bx = bx;
    in.cx = cx;
    in.dx = dx;
    in.es = es;
    dos::int86(0x10, in, out);
    return out;
}

// Registers first..first + count - 1 that exist.
uint16_t registers_in_range(uint16_t first, uint16_t count) {
    if (first >= DAC_REGISTERS) return 0;
    return std::min<uint16_t>(count, DAC_REGISTERS - first);
}

}  // namespace

void set_palette_register(uint8_t reg, uint8_t value) {
    video_bios(0x1000, pc::word(value, reg));
}

uint8_t get_palette_register(uint8_t reg) {
    return pc::hi(video_bios(0x1007, reg).bx);
}

void set_all_palette_registers(const uint8_t* table17) {
    const uint16_t seg = transfer_segment();
    if (seg == 0) return;
    dos::copy_to_far(seg, 0, table17, PALETTE_TABLE_BYTES);
    video_bios(0x1002, 0, 0, 0, seg);
}

void get_all_palette_registers(uint8_t* buffer17) {
    const uint16_t seg = transfer_segment();
    if (seg == 0) return;
    video_bios(0x1009, 0, 0, 0, seg);
    dos::copy_from_far(buffer17, seg, 0, PALETTE_TABLE_BYTES);
}

void set_dac_register(const RGBTriple* rgb, uint16_t reg) {
    video_bios(0x1010, reg, pc::word(rgb->green, rgb->blue), pc::word(rgb->red, 0));
}

void get_dac_register(uint8_t* buffer3, uint16_t reg) {
    const dos::Registers out = video_bios(0x1015, reg);
    buffer3[0] = pc::hi(out.dx);
    buffer3[1] = pc::hi(out.cx);
    buffer3[2] = pc::lo(out.cx);
}

void set_dac_block(uint16_t first, uint16_t count, const RGBTriple* table) {
    const uint16_t seg = transfer_segment();
    count = registers_in_range(first, count);
    if (seg == 0 || count == 0) return;
    dos::copy_to_far(seg, 0, table, count * sizeof(RGBTriple));
    video_bios(0x1012, first, count, 0, seg);
}

void get_dac_block(uint16_t first, uint16_t count, RGBTriple* buffer) {
    const uint16_t seg = transfer_segment();
    count = registers_in_range(first, count);
    if (seg == 0 || count == 0) return;
    video_bios(0x1017, first, count, 0, seg);
    dos::copy_from_far(buffer, seg, 0, count * sizeof(RGBTriple));
}

void select_colour_page(uint8_t page) {
    video_bios(0x1013, pc::word(page, 0x01));
}

void sum_to_grey(uint16_t first, uint16_t count) {
    video_bios(0x101B, first, count);
}

uint16_t set_default_palette_loading(uint8_t disable) {
    return video_bios(pc::word(0x12, disable), 0x31).ax;
}
