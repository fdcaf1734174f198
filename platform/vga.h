// The VGA adapter with a Trident-style bank register: registers, four planes,
// latches, the write and read pipelines, memory map decoding and the DAC.
//
// Public interface used by the machine, the BIOS, the scan-out, the hosts and
// the tests. The processor reaches it only through Machine (ports and the
// A0000h-BFFFFh window); the BIOS may also use the register setters below,
// which behave exactly like the corresponding port writes.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/vga_pipeline.h"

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

// Register indices and bits used in more than one place.
namespace vga_seq {
constexpr uint8_t CLOCKING = 0x01, MAP_MASK = 0x02, MEMORY_MODE = 0x04;
constexpr uint8_t VERSION = 0x0B, MODE_CONTROL_2 = 0x0D, MODE_CONTROL_1 = 0x0E;
constexpr uint8_t SCREEN_OFF = 0x20;  // 01h bit 5
constexpr uint8_t CHAIN4 = 0x08;      // 04h bit 3
}  // namespace vga_seq

namespace vga_gc {
constexpr uint8_t SET_RESET = 0x00, ENABLE_SET_RESET = 0x01, COLOUR_COMPARE = 0x02;
constexpr uint8_t ROTATE = 0x03, READ_MAP = 0x04, MODE = 0x05, MISC = 0x06;
constexpr uint8_t DONT_CARE = 0x07, BIT_MASK = 0x08;
}  // namespace vga_gc

namespace vga_crtc {
constexpr uint8_t OVERFLOW = 0x07, PRESET_ROW_SCAN = 0x08, MAX_SCAN_LINE = 0x09;
constexpr uint8_t START_HIGH = 0x0C, START_LOW = 0x0D, OFFSET = 0x13, LINE_COMPARE = 0x18;
}  // namespace vga_crtc

namespace vga_attr {
constexpr uint8_t MODE_CONTROL = 0x10, OVERSCAN = 0x11, PLANE_ENABLE = 0x12;
constexpr uint8_t PANNING = 0x13, COLOUR_SELECT = 0x14;
constexpr uint8_t PAS = 0x20;  // address bit 5
}  // namespace vga_attr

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
    // mem_read then mem_write of the same offset (xchg with memory): the
    // drawing idiom of the planar driver, decoded once.
    uint8_t mem_exchange(uint32_t offset, uint8_t value);
    // The per-pixel cases by linear address, for the machine's hot path: a
    // planar read in read mode 0; the planar driver's drawing write (an
    // exchange with set/reset or the latches in every plane, read mode 0);
    // the packed driver's (a chain-4 exchange storing the byte itself).
    // False, with nothing done, where no such case applies.
    bool fast_read(uint32_t linear_address, uint8_t& value);
    bool fast_exchange(uint32_t linear_address, uint8_t value, uint8_t& old);
    // rep movsb of `count` planar bytes onto themselves from a linear
    // address (the planar driver's span middles), as word operations.
    bool fast_self_move(uint32_t linear_address, uint32_t count);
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
    // the old sequencer register set. Left alone: video memory (clear_memory),
    // the palette registers 00h-0Fh and the DAC, which the BIOS loads itself
    // unless default palette loading is off. The pel mask returns to FFh.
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
    uint8_t bank() const;          // selected 64 KB bank number
    bool new_seq_set() const;      // true after a read of sequencer index 0Bh
    bool palette_enabled() const;  // attribute address bit 5 (PAS)
    uint8_t pel_mask() const;      // DAC pel mask (3C6h), ANDed with every DAC index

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

    // Scan-line timing behind input status 1, derived from the display format.
    struct Timing {
        uint32_t total_lines;    // scan lines per frame, blanking included
        uint32_t visible_lines;  // scan lines shown, from the top of the frame
        uint32_t retrace_start;  // first scan line of vertical retrace
        uint32_t retrace_lines;  // length of vertical retrace in scan lines
    };
    static Timing timing(const DisplayFormat& display);

  private:
    static constexpr uint32_t CHAIN4_SIZE = 4 * PLANE_SIZE;  // linear bytes in chain-4
    static constexpr uint32_t BANK_SIZE = 0x10000;
    static constexpr uint8_t BANK_INVERT = 0x02;  // bank register value = bank XOR 02h
    static constexpr uint8_t BANK_BITS = 0x0F;    // 16 banks of 64 KB span 1 MB
    static_assert(std::endian::native == std::endian::little,
                  "plane words double as chain-4 bytes only on a little-endian host");

    uint8_t* linear() { return reinterpret_cast<uint8_t*>(mem_.data()); }
    const uint8_t* linear() const { return reinterpret_cast<const uint8_t*>(mem_.data()); }

    // Register decoding: each register change refreshes the derived fields
    // below, so the memory paths never decode a register themselves.
    void decode_gc(uint8_t index);
    vga_pipeline::WriteRegisters write_registers() const;
    void write_seq_slow(uint8_t index, uint8_t value);
    uint8_t read_seq_port();
    void write_port_slow(uint16_t port, uint8_t value);
    uint8_t input_status_1(uint64_t now_ns) const;

    // Byte loops, the reference the fast paths of the string operations match.
    void copy_bytes(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    void copy_general(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    void fill_general(uint32_t offset, uint8_t value, uint32_t count);
    // rep movsb of planar memory onto itself: words [low, low + count), the
    // byte at `last` read last.
    void self_move_planar(uint32_t low, uint32_t count, uint32_t last);
    void self_move_general(uint32_t* words, uint32_t count) const;
    // std::fill of plane words, at memset speed.
    [[gnu::always_inline]] static void fill_words_any(uint32_t* words, uint32_t count,
                                                      uint32_t value) {
        if (count >= FILL_LARGE) {
            fill_words(words, count, value);
            return;
        }
        fill_words_short(words, count, value);
    }
    // From here on memset's set-up pays off (words).
    static constexpr uint32_t FILL_LARGE = 256;
    static void fill_words(uint32_t* words, uint32_t count, uint32_t value);
    // Four plane words, one 16-byte store.
    using Quad = uint32_t __attribute__((vector_size(16)));
    // A short run (a span's middle) in line, in 16-byte stores of four words.
    // Spans come in any length, and a store loop mispredicts its exit about
    // once a run of a new length; up to 64 words a run instead takes one of
    // four size classes, (4, 8], (8, 16], (16, 32] and (32, 64], each a fixed
    // sequence of stores, so that only the class is predicted. Longer runs
    // take a loop of eight words a turn, its last two stores ending at the
    // run's end (every overlapped word gets the same value).
    [[gnu::always_inline]] static void fill_words_short(uint32_t* words, uint32_t count,
                                                        uint32_t value) {
        constexpr uint32_t QUAD = 4, PAIR = 8;  // words
        if (count < QUAD) {
            if (count == 0) return;
            // 1 to 3 words: first, middle and last cover them all.
            words[0] = value;
            words[count >> 1] = value;
            words[count - 1] = value;
            return;
        }
        const Quad quad = {value, value, value, value};
        if (count <= 8) return fill_from_both_ends<8>(words, count, quad);
        if (count <= 16) return fill_from_both_ends<16>(words, count, quad);
        if (count <= 32) return fill_from_both_ends<32>(words, count, quad);
        if (count <= 64) return fill_from_both_ends<64>(words, count, quad);
        for (uint32_t i = 0; i + PAIR <= count; i += PAIR) {
            std::memcpy(words + i, &quad, sizeof quad);
            std::memcpy(words + i + QUAD, &quad, sizeof quad);
        }
        std::memcpy(words + count - PAIR, &quad, sizeof quad);
        std::memcpy(words + count - QUAD, &quad, sizeof quad);
    }
    // A run of 4 to N words, more than N/2 when N > 8: N/8 quads from the
    // first word on, then N/8 ending at the last. The halves meet or overlap,
    // and neither reaches past the run. In ascending address order, which
    // rectangles (rows of one length) measured faster than the second half
    // stored from the end down.
    template <uint32_t N>
    [[gnu::always_inline]] static void fill_from_both_ends(uint32_t* words, uint32_t count,
                                                           Quad quad) {
        constexpr uint32_t QUAD = 4, HALF = N / 8;  // words a store, stores a half
        uint32_t* const end = words + count;
#pragma GCC unroll 8  // straight-line stores: no loop branch
        for (uint32_t i = 0; i < HALF; ++i)
            std::memcpy(words + QUAD * i, &quad, sizeof quad);
#pragma GCC unroll 8
        for (uint32_t i = HALF; i > 0; --i)
            std::memcpy(end - QUAD * i, &quad, sizeof quad);
    }
    uint32_t scan_bytes(uint32_t offset, uint8_t value, uint32_t count, bool until_equal);
    uint32_t scan_planar_quads(const uint32_t* words, uint8_t value, uint32_t count,
                               bool until_equal) const;
    // Memory address of a window offset when a run of `count` bytes from it
    // (upwards, or downwards when `backward`) is wholly decoded and does not
    // wrap around video memory; false otherwise.
    bool contiguous(uint32_t offset, uint32_t count, bool backward, uint32_t& address) const;

    std::vector<uint32_t> mem_;  // PLANE_SIZE plane words
    uint32_t latch_ = 0;
    // A chain-4 read takes only its own byte, so that it never waits on a
    // byte store into the same word (a wider load across a just-stored byte
    // does not get the stored value forwarded and stalls). The latches are
    // then held in deferred form: the word holding linear byte latch_at_ as
    // it is now, with that byte put back to latch_byte_, its value when it
    // was read. Valid while no other write has touched memory, so every
    // chain-4 path that writes memory or reads latch_ settles it first;
    // planar paths need not, as leaving chain-4 settles it.
    bool latch_deferred_ = false;
    uint8_t latch_byte_ = 0;
    uint32_t latch_at_ = 0;
    [[gnu::always_inline]] uint32_t deferred_latch() const {
        const unsigned shift = 8 * (latch_at_ & 3);
        return (mem_[latch_at_ >> 2] & ~(0xFFu << shift)) | (uint32_t{latch_byte_} << shift);
    }
    [[gnu::always_inline]] void settle_latch() {
        if (latch_deferred_) [[unlikely]] {
            latch_ = deferred_latch();
            latch_deferred_ = false;
        }
    }
    // For chain-4 paths that load the latches afresh (planar paths never
    // find them deferred: a switch out of chain-4 settles them).
    [[gnu::always_inline]] void drop_deferred_latch() {
        if (latch_deferred_) [[unlikely]]
            latch_deferred_ = false;
    }
    [[gnu::always_inline]] void defer_latch(uint32_t address, uint8_t byte) {
        latch_deferred_ = true;
        latch_at_ = address;
        latch_byte_ = byte;
    }

    // Decoded state used per byte.
    vga_pipeline::WriteState write_;
    // What set_set_reset makes of each set/reset value under the current
    // write mode, enable set/reset and function, so that a set/reset write
    // (per primitive, and per pixel in put_pixel) only copies three words.
    // One array per word: copied from one table, the two adjacent words
    // would be moved through a vector register, and the exchange that
    // follows would wait on getting them out again.
    std::array<uint32_t, 16> set_reset_fixed_{}, set_reset_k_{}, set_reset_nb_{};
    bool set_reset_words_ready_ = false;
    void decode_write();        // write_, and the set/reset tables where they change
    uint32_t map_base_ = 0;     // window offset of the memory map (GC 06h)
    uint32_t map_size_ = 0;     // its length in bytes
    uint32_t bank_base_ = 0;    // bank x 64 KB
    uint32_t compare32_ = 0;    // colour compare expanded
    uint32_t dont_care32_ = 0;  // colour don't care expanded
    uint8_t read_shift_ = 0;    // 8 x read map select
    uint8_t map_mask_ = 0x0F;   // sequencer 02h bits 0-3
    bool chain4_ = false;
    bool read_mode1_ = false;
    // The common cases, each one compare on the map offset: map_size_ when
    // planar (not chain-4), else 0; and when also in read mode 0; and when
    // also every plane takes set/reset or the latches (the drawing write).
    // The last two also end where the bank would wrap round video memory,
    // so that below them a plane word is mem_[fast_word_ + offset in the map].
    uint32_t planar_size_ = 0;
    uint32_t plain_read_size_ = 0;
    uint32_t draw_size_ = 0;
    uint32_t planar_run_size_ = 0;  // planar_size_ up to the wrap alone
    // The packed driver's drawing store: chain-4, read mode 0, the byte
    // itself under replace (still subject to the bit and map masks, checked
    // per store); likewise up to the wrap, from linear byte fast_byte_.
    uint32_t chain4_draw_size_ = 0;
    uint32_t fast_byte_ = 0;
    // A planar store (no read) where set/reset or the latches make every
    // plane's bits and every plane is enabled: the result is the word.
    uint32_t write_draw_size_ = 0;
    uint32_t fast_base_ = WINDOW_BASE;  // linear address of the memory map
    uint32_t fast_word_ = 0;            // the plane word at the bank's start
    // Keeps the fields above following map_base_, map_size_, bank_base_,
    // chain4_, read_mode1_ and the write mode.
    void refresh_paths() {
        planar_size_ = chain4_ ? 0 : map_size_;
        plain_read_map_ = read_mode1_ ? 0 : planar_size_;
        draw_map_ = write_.cpu_free ? plain_read_map_ : 0;
        write_draw_map_ = write_.cpu_free && write_.map_mask32 == ~0u ? planar_size_ : 0;
        chain4_draw_map_ = chain4_ && !read_mode1_ && write_.plain_replace ? map_size_ : 0;
        fast_base_ = WINDOW_BASE + map_base_;
        refresh_planar_bank();
        refresh_chain4_bank();
    }
    // The same for a new bank only (the packed driver selects one per pixel):
    // in chain-4 the planar sizes stay 0 and the other way round, so only
    // the current layout's need the new bank.
    [[gnu::always_inline]] void refresh_bank() {
        if (chain4_) {
            refresh_chain4_bank();
        } else {
            refresh_planar_bank();
        }
    }
    [[gnu::always_inline]] void refresh_planar_bank() {
        const uint32_t bank_word = bank_base_ & (PLANE_SIZE - 1);
        plain_read_size_ = std::min(plain_read_map_, PLANE_SIZE - bank_word);
        draw_size_ = std::min(draw_map_, PLANE_SIZE - bank_word);
        planar_run_size_ = std::min(planar_size_, PLANE_SIZE - bank_word);
        write_draw_size_ = std::min(write_draw_map_, PLANE_SIZE - bank_word);
        fast_word_ = bank_word;
    }
    [[gnu::always_inline]] void refresh_chain4_bank() {
        const uint32_t bank_byte = bank_base_ & (CHAIN4_SIZE - 1);
        chain4_draw_size_ = std::min(chain4_draw_map_, CHAIN4_SIZE - bank_byte);
        fast_byte_ = bank_byte;
    }
    // The fast sizes before the bank's wrap is taken off.
    uint32_t plain_read_map_ = 0, draw_map_ = 0, chain4_draw_map_ = 0, write_draw_map_ = 0;
    [[gnu::always_inline]] void select_bank(uint8_t value) {
        new_0e_ = value;
        bank_ = (value ^ BANK_INVERT) & BANK_BITS;
        bank_base_ = bank_ * BANK_SIZE;
        refresh_bank();
    }

    // Registers as stored; every index keeps what was written to it.
    uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0;
    std::array<uint8_t, 256> seq_{}, gc_{}, crtc_{};
    std::array<uint8_t, 32> attr_{};
    uint8_t attr_address_ = 0x20;  // index bits 0-4, PAS bit 5
    bool attr_data_next_ = false;  // flip-flop: false = next 3C0h write is the address
    bool new_set_ = false;         // Trident new register set selected
    uint8_t new_0d_ = 0, new_0e_ = 0x02;
    uint8_t bank_ = 0;
    uint8_t misc_ = 0, feature_ = 0;

    std::array<Rgb, 256> dac_{};
    uint8_t pel_mask_ = 0xFF;
    uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
    uint8_t dac_write_phase_ = 0, dac_read_phase_ = 0;  // 0 red, 1 green, 2 blue
    uint8_t dac_pending_[3] = {};
    bool dac_reading_ = false;

    DisplayFormat display_;
    bool dirty_ = true;
};

// --- Hot paths, called per byte by the machine ---

[[gnu::always_inline]] inline bool Vga::fast_read(uint32_t linear_address, uint8_t& value) {
    const uint32_t a = linear_address - fast_base_;
    if (a >= plain_read_size_) return false;
    latch_ = mem_[fast_word_ + a];
    value = static_cast<uint8_t>(latch_ >> read_shift_);
    return true;
}

[[gnu::always_inline]] inline bool Vga::fast_exchange(uint32_t linear_address, uint8_t value,
                                                      uint8_t& old) {
    const uint32_t a = linear_address - fast_base_;
    if (a >= draw_size_) {
        if (a >= chain4_draw_size_ || write_.store_mask32 != ~0u) return false;
        dirty_ = true;
        uint8_t& byte = linear()[fast_byte_ + a];
        old = byte;
        defer_latch(fast_byte_ + a, old);
        byte = value;
        return true;
    }
    dirty_ = true;
    uint32_t& word = mem_[fast_word_ + a];
    const uint32_t latch = word;
    latch_ = latch;
    word = vga_pipeline::write_back_free(write_, latch);
    old = static_cast<uint8_t>(latch >> read_shift_);
    return true;
}

[[gnu::always_inline]] inline bool Vga::fast_self_move(uint32_t linear_address, uint32_t count) {
    const uint32_t a = linear_address - fast_base_;
    // count - 1 wraps for 0, which the general path takes.
    if (a >= planar_run_size_ || count - 1 >= planar_run_size_ - a) return false;
    dirty_ = true;
    const uint32_t first = fast_word_ + a;
    const uint32_t last = first + count - 1;
    if (write_.cpu_free && (write_.free_nb & write_.store_mask32) == ~0u) {
        // Set/reset replacing every bit of every plane: a fill of one word.
        latch_ = mem_[last];
        fill_words_any(mem_.data() + first, count, write_.free_k);
        return true;
    }
    self_move_planar(first, count, last);
    return true;
}

[[gnu::always_inline]] inline uint8_t Vga::mem_read(uint32_t offset) {
    uint8_t value;
    if (fast_read(WINDOW_BASE + offset, value)) [[likely]]
        return value;
    uint32_t a = offset - map_base_;
    if (a >= map_size_) return 0xFF;
    a += bank_base_;
    if (chain4_) {
        a &= CHAIN4_SIZE - 1;
        if (!read_mode1_) {
            const uint8_t byte = linear()[a];
            defer_latch(a, byte);
            return byte;
        }
        drop_deferred_latch();
        latch_ = mem_[a >> 2];
    } else {
        latch_ = mem_[a & (PLANE_SIZE - 1)];
        if (!read_mode1_) return static_cast<uint8_t>(latch_ >> read_shift_);
    }
    return vga_pipeline::colour_compare(latch_, compare32_, dont_care32_);
}

[[gnu::always_inline]] inline uint8_t Vga::mem_exchange(uint32_t offset, uint8_t value) {
    uint8_t old;
    if (fast_exchange(WINDOW_BASE + offset, value, old)) [[likely]]
        return old;
    uint32_t a = offset - map_base_;
    if (a < planar_size_) {  // planar, inside the map
        dirty_ = true;
        uint32_t& word = mem_[(a + bank_base_) & (PLANE_SIZE - 1)];
        const uint32_t latch = word;
        latch_ = latch;
        old = read_mode1_ ? vga_pipeline::colour_compare(latch, compare32_, dont_care32_)
                          : static_cast<uint8_t>(latch >> read_shift_);
        word = vga_pipeline::write_back(write_, value, latch);
        return old;
    }
    if (a >= map_size_) return 0xFF;
    // Inside the map and not planar (planar_size_ is the map's size then):
    // chain-4.
    a = (a + bank_base_) & (CHAIN4_SIZE - 1);
    dirty_ = true;
    const unsigned shift = 8 * (a & 3);
    if (!read_mode1_) {
        // Only this byte's plane is written, and a plane's result depends
        // only on that plane's latch: the byte alone will do.
        uint8_t& byte = linear()[a];
        old = byte;
        defer_latch(a, old);
        if ((map_mask_ >> (a & 3)) & 1) {
            byte = static_cast<uint8_t>(
                vga_pipeline::write_result(write_, value, uint32_t{old} << shift) >> shift);
        }
        return old;
    }
    drop_deferred_latch();
    const uint32_t latch = mem_[a >> 2];
    latch_ = latch;
    old = vga_pipeline::colour_compare(latch, compare32_, dont_care32_);
    if ((map_mask_ >> (a & 3)) & 1)
        linear()[a] =
            static_cast<uint8_t>(vga_pipeline::write_result(write_, value, latch) >> shift);
    return old;
}

[[gnu::always_inline]] inline void Vga::mem_write(uint32_t offset, uint8_t value) {
    uint32_t a = offset - map_base_;
    if (a < write_draw_size_) [[likely]] {
        dirty_ = true;
        mem_[fast_word_ + a] = vga_pipeline::write_back_free(write_, latch_);
        return;
    }
    if (a < planar_size_) {  // planar, inside the map
        dirty_ = true;
        uint32_t& word = mem_[(a + bank_base_) & (PLANE_SIZE - 1)];
        const uint32_t result = vga_pipeline::write_result(write_, value, latch_);
        // Every plane enabled (the drawing state): the old word does not
        // matter, so the store waits on the latches alone.
        word = write_.map_mask32 == ~0u
                   ? result
                   : vga_pipeline::merge_planes(word, result, write_.map_mask32);
        return;
    }
    if (a >= map_size_) return;
    // Inside the map and not planar: chain-4.
    a = (a + bank_base_) & (CHAIN4_SIZE - 1);
    if (!dirty_) dirty_ = true;  // a load, not a store, per byte
    settle_latch();
    const unsigned plane = a & 3;
    if (!((map_mask_ >> plane) & 1)) return;
    linear()[a] =
        static_cast<uint8_t>(vga_pipeline::write_result(write_, value, latch_) >> (8 * plane));
}

// A chain-4 store of the byte itself into every plane under the full bit
// mask, wholly inside the map: the packed driver's spans, a memset.
[[gnu::always_inline]] inline void Vga::mem_fill(uint32_t offset, uint8_t value, uint32_t count) {
    const uint32_t a = offset - map_base_;
    if (chain4_ && write_.plain_replace && write_.bit_mask32 == ~0u && map_mask_ == 0x0F &&
        count != 0 && a < map_size_ && count <= map_size_ - a &&
        a + bank_base_ <= CHAIN4_SIZE - count) {
        const uint32_t first = a + bank_base_;
        // A store does not read: deferred latches stay valid unless the run
        // writes into their word (a test, not a load of that word, which may
        // wait on a store just made into it).
        if (latch_deferred_ && (latch_at_ | 3) >= first && (latch_at_ & ~3u) < first + count)
            settle_latch();
        dirty_ = true;
        std::memset(linear() + first, value, count);
        return;
    }
    settle_latch();
    fill_general(offset, value, count);
}

// A forward planar move of a run onto itself wholly inside the map and the
// plane goes straight to its word loop; everything else to copy_general.
[[gnu::always_inline]] inline void Vga::mem_copy(uint32_t dst, uint32_t src, uint32_t count,
                                                 bool backward) {
    if (dst == src && !backward && fast_self_move(WINDOW_BASE + dst, count)) return;
    copy_general(dst, src, count, backward);
}

[[gnu::always_inline]] inline void Vga::write_gc(uint8_t index, uint8_t value) {
    // The registers a drawing routine changes per pixel or per primitive
    // update only their own decoded fields; the rest take a full decode.
    if (index == vga_gc::BIT_MASK) [[likely]] {  // lives only in its decoded form
        vga_pipeline::set_bit_mask(write_, value);
        return;
    }
    switch (index) {
        case vga_gc::SET_RESET: {
            gc_[index] = value;
            const unsigned colour = value & 0x0F;
            write_.fixed = set_reset_fixed_[colour];
            write_.free_k = set_reset_k_[colour];
            write_.free_nb = set_reset_nb_[colour];
            return;
        }
        case vga_gc::READ_MAP:
            gc_[index] = value;
            read_shift_ = static_cast<uint8_t>(8 * (value & 3));
            return;
        case vga_gc::COLOUR_COMPARE:
            gc_[index] = value;
            compare32_ = vga_pipeline::NIBBLE_PLANES[value & 0x0F];
            return;
        case vga_gc::DONT_CARE:
            gc_[index] = value;
            dont_care32_ = vga_pipeline::NIBBLE_PLANES[value & 0x0F];
            return;
        case vga_gc::MODE:
            if (((gc_[index] ^ value) & 3) == 0) {
                // Same write mode: only the read mode may change.
                gc_[index] = value;
                read_mode1_ = (value & 0x08) != 0;
                refresh_paths();
                return;
            }
            break;
        default:
            break;
    }
    gc_[index] = value;
    decode_gc(index);
}

[[gnu::always_inline]] inline void Vga::write_seq(uint8_t index, uint8_t value) {
    if (new_set_ && index == vga_seq::MODE_CONTROL_1) {
        select_bank(value);
        return;
    }
    if (index == vga_seq::MAP_MASK) {
        seq_[index] = value;
        map_mask_ = value & 0x0F;
        vga_pipeline::set_map_mask(write_, map_mask_);
        refresh_paths();
        return;
    }
    write_seq_slow(index, value);
}

[[gnu::always_inline]] inline void Vga::port_write(uint16_t port, uint8_t value) {
    switch (port) {
        case vga_port::SEQ_INDEX:
            seq_index_ = value;
            return;
        case vga_port::SEQ_DATA:
            write_seq(seq_index_, value);
            return;
        case vga_port::GC_INDEX:
            gc_index_ = value;
            return;
        case vga_port::GC_DATA:
            write_gc(gc_index_, value);
            return;
        default:
            write_port_slow(port, value);
    }
}

inline const DisplayFormat& Vga::display() const {
    return display_;
}
inline uint8_t Vga::gc(uint8_t index) const {
    return index == vga_gc::BIT_MASK ? static_cast<uint8_t>(write_.bit_mask32) : gc_[index];
}
inline uint8_t Vga::crtc(uint8_t index) const {
    return crtc_[index];
}
inline uint8_t Vga::attr(uint8_t index) const {
    return attr_[index & 0x1F];
}
inline Rgb Vga::dac(uint8_t index) const {
    return dac_[index];
}
inline uint8_t Vga::bank() const {
    return bank_;
}
inline bool Vga::new_seq_set() const {
    return new_set_;
}
inline bool Vga::palette_enabled() const {
    return attr_address_ & vga_attr::PAS;
}
inline uint8_t Vga::pel_mask() const {
    return pel_mask_;
}
inline const uint32_t* Vga::planes() const {
    return mem_.data();
}
inline uint32_t Vga::latches() const {
    return latch_deferred_ ? deferred_latch() : latch_;
}
inline bool Vga::dirty() const {
    return dirty_;
}
inline void Vga::clear_dirty() {
    dirty_ = false;
}

}  // namespace pc
