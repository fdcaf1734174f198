// The VGA adapter with a Trident-style bank register: registers, four planes,
// latches, the write and read pipelines, memory map decoding and the DAC.
//
// Public interface used by the machine, the BIOS, the scan-out, the hosts and
// the tests. The processor reaches it only through Machine (ports and the
// A0000h-BFFFFh window); the BIOS may also use the register setters below,
// which behave exactly like the corresponding port writes.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace pc {

// Register indices and ports, named once.
namespace vga_port {
constexpr uint16_t ATTR_INDEX = 0x3C0;  // address/data flip-flop
constexpr uint16_t ATTR_READ = 0x3C1;
constexpr uint16_t MISC_WRITE = 0x3C2;
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t DAC_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t MISC_READ = 0x3CC;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
}  // namespace vga_port

// How the adapter turns memory into pixels; chosen by the BIOS mode set.
enum class PixelFormat : uint8_t { text, planar16, chain4_256 };

struct DisplayFormat {
    PixelFormat format = PixelFormat::text;
    uint16_t width = 720;       // visible pixels per line
    uint16_t height = 400;      // visible lines (pixels)
    uint16_t scan_lines = 400;  // adapter scan lines (the line compare counts these)
    uint16_t frame_hz = 70;     // 60 for 480, 600 and 768 lines, else 70
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;  // 6-bit DAC values, 0..63
};

class Vga {
public:
    static constexpr uint32_t PLANE_SIZE = 256 * 1024;  // bytes per plane
    static constexpr uint32_t WINDOW_BASE = 0xA0000;    // linear start of the decoded range
    static constexpr uint32_t WINDOW_SIZE = 0x20000;    // A0000h-BFFFFh

    Vga();

    // --- Processor side. `offset` is linear address - A0000h, 0..1FFFFh. ---
    uint8_t mem_read(uint32_t offset);
    void mem_write(uint32_t offset, uint8_t value);
    // String instructions over the window (rep stosb, rep movsb forward or
    // backward, repe/repne scasb). Each byte behaves exactly as mem_read /
    // mem_write would, in order; fast paths must give the same memory, latches
    // and results. Offsets advance (or retreat) by one per byte.
    void mem_fill(uint32_t offset, uint8_t value, uint32_t count);
    void mem_copy(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    // Index of the first byte (from offset, forward) that equals `value`
    // (until_equal) or differs from it (!until_equal); count if none.
    uint32_t mem_scan(uint32_t offset, uint8_t value, uint32_t count, bool until_equal);

    // Ports 3C0h-3DFh. `now_ns` is the machine clock, read only for 3DAh.
    uint8_t port_read(uint16_t port, uint64_t now_ns);
    void port_write(uint16_t port, uint8_t value);

    // --- BIOS side ---
    // Programs every register to the defaults of a mode, selects bank 0 and
    // the old sequencer register set, optionally clears video memory to 0.
    void set_display(const DisplayFormat& display);
    const DisplayFormat& display() const;
    void clear_memory();
    uint8_t seq(uint8_t index) const;  // as read through 3C5h (old register set)
    void write_seq(uint8_t index, uint8_t value);
    uint8_t gc(uint8_t index) const;
    void write_gc(uint8_t index, uint8_t value);
    uint8_t crtc(uint8_t index) const;
    void write_crtc(uint8_t index, uint8_t value);
    uint8_t attr(uint8_t index) const;  // 00h-14h
    void write_attr(uint8_t index, uint8_t value);
    Rgb dac(uint8_t index) const;
    void write_dac(uint8_t index, Rgb value);
    uint8_t bank() const;        // selected 64 KB bank number
    bool new_seq_set() const;    // true after a read of sequencer index 0Bh
    bool palette_enabled() const;  // attribute address bit 5 (PAS)

    // --- Memory, for the scan-out, hosts and tests ---
    // Word i holds byte i of planes 0..3 in its bytes 0..3 (little-endian),
    // so in chain-4 the words read as one linear array of bytes.
    const uint32_t* planes() const;
    uint8_t plane_byte(int plane, uint32_t offset) const;
    void set_plane_byte(int plane, uint32_t offset, uint8_t value);
    uint32_t latches() const;  // latch p in bits 8p..8p+7

    // Set by any change to memory or to registers that affect the picture;
    // a host clears it once it has presented a frame.
    bool dirty() const;
    void clear_dirty();

private:
    // Decoded register state, memory and latches: see vga.cpp.
};

}  // namespace pc
