// The register programming of a mode set, the one place the mode tables
// reach the adapter.
#include "platform/vga_modes.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace pc::bios {

namespace {
// A register block as the bytes of its registers, in index order. (By
// memcpy: the web build's standard library has no std::bit_cast.)
template <typename Block>
std::array<uint8_t, sizeof(Block)> block_bytes(const Block& block) {
    static_assert(std::is_trivially_copyable_v<Block>);
    std::array<uint8_t, sizeof(Block)> bytes;
    std::memcpy(bytes.data(), &block, sizeof block);
    return bytes;
}
constexpr uint8_t SEQ_HELD_IN_RESET = 0x01;  // synchronous reset while the clocking changes
}  // namespace

void program_mode(Vga& vga, const ModeInfo& mode) {
    const ModeRegisters& r = *mode.registers;
    vga.set_display(mode.display());

    vga.write_seq(vga_seq::RESET, SEQ_HELD_IN_RESET);
    vga.port_write(vga_port::MISC_WRITE, r.misc);
    const auto seq = block_bytes(r.seq);
    for (uint8_t i = vga_seq::CLOCKING; i < seq.size(); ++i)
        vga.write_seq(i, seq[i]);
    vga.write_seq(vga_seq::RESET, r.seq.reset);

    // The card's registers: in the new set, the chain-4 layout and bank 0;
    // then back to the old set.
    vga.port_write(vga_port::SEQ_INDEX, vga_seq::VERSION);
    (void)vga.port_read(vga_port::SEQ_DATA, 0);
    vga.write_seq(vga_seq::MODE_CONTROL_2, r.mode_control_2);
    vga.write_seq(vga_seq::MODE_CONTROL_1, vga_bank::register_value(0));
    vga.write_seq(vga_seq::VERSION, 0x00);

    // 00h-07h may be write protected by the last mode: lift the protection
    // first, and let the table's CR11 set it again.
    vga.write_crtc(vga_crtc::VERTICAL_RETRACE_END,
                   r.crtc.vertical_retrace_end & ~vga_crtc::WRITE_PROTECT);
    const auto crtc = block_bytes(r.crtc);
    for (uint8_t i = 0; i < crtc.size(); ++i)
        vga.write_crtc(i, crtc[i]);

    const auto gc = block_bytes(r.gc);
    for (uint8_t i = 0; i < gc.size(); ++i)
        vga.write_gc(i, gc[i]);

    const auto attr = block_bytes(r.attr);
    for (uint8_t i = 0; i < attr.size(); ++i)
        vga.write_attr(static_cast<uint8_t>(vga_attr::MODE_CONTROL + i), attr[i]);
    vga.port_write(vga_port::DAC_MASK, 0xFF);
}

void program_mode(Vga& vga, uint8_t mode) {
    if (const ModeInfo* m = find_mode(mode)) program_mode(vga, *m);
}

}  // namespace pc::bios
