// The VGA adapter with a Trident-style bank register: the register file,
// the memory decode derived from it, four planes, the latches, the write and
// read pipelines and the DAC.
//
// Port writes change the register file (and the bank) and nothing else; the
// memory paths read only the decoded state, which decode_memory derives from
// the register file and which every register change that feeds it refreshes.
// The processor reaches the adapter only through Machine (ports and the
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
#include "platform/vga_registers.h"

namespace pc {

namespace vga_memory {
constexpr uint32_t PLANE_SIZE = 256 * 1024;       // bytes per plane
constexpr uint32_t CHAIN4_SIZE = 4 * PLANE_SIZE;  // bytes of the four planes together
constexpr uint32_t WINDOW_BASE = 0xA0000;         // linear start of the decoded range
constexpr uint32_t WINDOW_SIZE = 0x20000;         // A0000h-BFFFFh
constexpr uint32_t BANK_SIZE = vga_bank::SIZE;
}  // namespace vga_memory

// How the monitor is driven; chosen by the BIOS mode set.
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

// Everything port writes change, as stored (each register holds its defined
// bits), except the DAC.
struct VgaRegisters {
    uint8_t misc = 0, feature = 0;
    uint8_t seq_index = 0, gc_index = 0, crtc_index = 0;
    std::array<uint8_t, 16> seq{};  // the old register set
    std::array<uint8_t, 16> gc{};
    std::array<uint8_t, 256> crtc{};
    std::array<uint8_t, 32> attr{};
    uint8_t attr_address = vga_attr::PAS;  // index bits 0-4, PAS bit 5
    bool attr_data_next = false;           // flip-flop: false = next 3C0h write is the address
    bool new_set = false;                  // the card's new sequencer register set selected
    uint8_t mode_control_2 = 0;            // new-set 0Dh
    uint8_t bank_select = vga_bank::register_value(0);  // new-set 0Eh as written

    constexpr uint8_t bank() const { return vga_bank::bank_of(bank_select); }
    constexpr bool operator==(const VgaRegisters&) const = default;
};

// Where processor bytes land in the planes.
enum class Layout : uint8_t {
    planar,              // chain-4 off: the memory address is the offset in every plane
    chain4_interleaved,  // byte a in plane a & 3 at offset a & ~3 (the standard VGA's)
    chain4_linear,       // byte a in plane a & 3 at offset a >> 2 (one array of 1 MB)
};

// What a read returns (it always loads the four latches).
enum class ReadKind : uint8_t {
    selected_plane,   // read mode 0, planar: the latch of read map select
    addressed_plane,  // read mode 0, chain-4: the byte addressed
    colour_compare,   // read mode 1
};

// The bounds the per-byte paths compare a window offset (from the map's
// start) against, one compare each: below a bound its case applies and, where
// the bound stops at the bank's wrap round video memory, the byte is at a
// fixed distance from `word` or `byte`.
struct FastBounds {
    uint32_t base = vga_memory::WINDOW_BASE;  // linear address of the map's first byte
    uint32_t planar = 0;                      // planar: the map's size (else 0)
    uint32_t planar_run = 0;                  // planar, up to the wrap
    uint32_t plain_read = 0;                  // planar read mode 0, up to the wrap
    uint32_t draw = 0;         // also a write that ignores the processor byte: the drawing exchange
    uint32_t write_draw = 0;   // planar, the byte ignored, every plane enabled: a store alone
    uint32_t chain4_draw = 0;  // linear chain-4, read mode 0, the byte itself stored, to the wrap
    uint32_t word = 0;         // planar: the plane word at the bank's start
    uint32_t byte = 0;         // linear chain-4: the byte at the bank's start
    // The same four bounds before the wrap is taken off: a new bank needs
    // only these.
    uint32_t plain_read_map = 0, draw_map = 0, write_draw_map = 0, chain4_draw_map = 0;

    constexpr bool operator==(const FastBounds&) const = default;
};

// Everything the memory paths use, derived from the register file alone. A
// plain value: a kernel may copy it into locals.
struct MemoryDecode {
    uint32_t map_base = 0, map_size = 0;  // window offset and length of the map (GC 06h)
    uint32_t bank_base = 0;               // bank x 64 KB
    Layout layout = Layout::planar;
    ReadKind read = ReadKind::selected_plane;
    uint8_t read_shift = 0;  // 8 x read map select
    uint8_t map_mask = 0;    // sequencer 02h bits 0-3
    // Memory addresses before they wrap round video memory: a plane's bytes
    // (planar, interleaved chain-4) or all four planes' (linear chain-4).
    uint32_t space = vga_memory::PLANE_SIZE;
    // Chain-4 byte index of memory address a, in the planes as one array of
    // bytes (plane word a' >> 2, plane a' & 3): (a & wrap) + 3 x (a & spread).
    uint32_t chain4_wrap = 0, chain4_spread = 0;
    uint32_t compare32 = 0, dont_care32 = 0;  // colour compare and don't care, expanded
    vga_pipeline::WriteState write;
    FastBounds fast;

    constexpr bool operator==(const MemoryDecode&) const = default;
};

// The decode of a register file: the one definition of the state above.
MemoryDecode decode_memory(const VgaRegisters& registers);

// The part of `d.fast` that depends on the bank, for the current layout only
// (the other layout's stays 0): all a new bank needs.
[[gnu::always_inline]] inline void refresh_bank_bounds(MemoryDecode& d) {
    using namespace vga_memory;
    FastBounds& f = d.fast;
    if (d.layout == Layout::planar) {
        const uint32_t bank_word = d.bank_base & (PLANE_SIZE - 1);
        f.plain_read = std::min(f.plain_read_map, PLANE_SIZE - bank_word);
        f.draw = std::min(f.draw_map, PLANE_SIZE - bank_word);
        f.planar_run = std::min(f.planar, PLANE_SIZE - bank_word);
        f.write_draw = std::min(f.write_draw_map, PLANE_SIZE - bank_word);
        f.word = bank_word;
    } else {
        // Linear chain-4's figures (the interleaved layout has no such path).
        const uint32_t bank_byte = d.bank_base & (CHAIN4_SIZE - 1);
        f.chain4_draw = std::min(f.chain4_draw_map, CHAIN4_SIZE - bank_byte);
        f.byte = bank_byte;
    }
}

// All of `d.fast`, from the rest of `d`.
[[gnu::always_inline]] inline void refresh_fast_bounds(MemoryDecode& d) {
    using namespace vga_memory;
    FastBounds& f = d.fast;
    const vga_pipeline::WriteState& w = d.write;
    const bool plain_read = d.read != ReadKind::colour_compare;
    f.base = WINDOW_BASE + d.map_base;
    f.planar = d.layout == Layout::planar ? d.map_size : 0;
    f.plain_read_map = plain_read ? f.planar : 0;
    f.draw_map = w.cpu_free ? f.plain_read_map : 0;
    f.write_draw_map = w.cpu_free && w.map_mask32 == ~0u ? f.planar : 0;
    f.chain4_draw_map =
        d.layout == Layout::chain4_linear && plain_read && w.plain_replace ? d.map_size : 0;
    f.plain_read = f.draw = f.planar_run = f.write_draw = f.word = 0;
    f.chain4_draw = f.byte = 0;
    refresh_bank_bounds(d);
}

// Byte index, in the planes as one array of bytes, of chain-4 memory address a.
[[gnu::always_inline]] constexpr uint32_t chain4_index(const MemoryDecode& d, uint32_t a) {
    return (a & d.chain4_wrap) + 3 * (a & d.chain4_spread);
}

// What a read returns in `layout` with graphics controller 05h = `mode`.
constexpr ReadKind read_kind(Layout layout, uint8_t mode) {
    if (mode & vga_gc::READ_MODE_1) return ReadKind::colour_compare;
    return layout == Layout::planar ? ReadKind::selected_plane : ReadKind::addressed_plane;
}

// The four latches, one plane word (latch p in bits 8p..8p+7).
//
// A chain-4 read in read mode 0 loads them lazily: it reads only its own
// byte, so that it never waits on a byte store into the same word (a wider
// load across a just-stored byte gets no store forwarding and stalls), and
// keeps where it read and what. The word is then taken from memory when the
// latches are used, with that byte put back as read: right only while no
// other store has changed the word. Hence:
//   - value() settles a lazy load first: the latches cannot be used unsettled;
//   - an access that stores into video memory without first calling value()
//     or load() calls before_store() (or before_store_run() for the bytes it
//     covers) before its first store;
//   - an exchange that stores back into the byte it has just read needs
//     neither: the byte put back is its value as read;
//   - lazy loads belong to chain-4: leave_chain4() settles them when the
//     layout turns planar, and planar paths use load_planar() and
//     planar_value().
class Latches {
  public:
    [[gnu::always_inline]] void load(uint32_t word) {
        word_ = word;
        lazy_ = false;
    }
    // A load from planar memory. No lazy load is ever pending while the
    // layout is planar (the adapter calls leave_chain4() whenever its layout
    // turns planar), so the word alone is stored.
    [[gnu::always_inline]] void load_planar(uint32_t word) { word_ = word; }
    [[gnu::always_inline]] uint32_t planar_value() const { return word_; }
    [[gnu::always_inline]] void leave_chain4(const uint32_t* planes) { settle(planes); }
    // Byte `index` of the planes (plane word index >> 2, plane index & 3),
    // which held `byte` when read.
    [[gnu::always_inline]] void load_byte(uint32_t index, uint8_t byte) {
        lazy_ = true;
        at_ = index;
        byte_ = byte;
    }
    [[gnu::always_inline]] uint32_t value(const uint32_t* planes) {
        settle(planes);
        return word_;
    }
    // The value without settling (memory not changed since the load).
    uint32_t peek(const uint32_t* planes) const { return lazy_ ? from(planes) : word_; }
    [[gnu::always_inline]] void before_store(const uint32_t* planes) { settle(planes); }
    // Before a store of the plane bytes [first, first + count) (byte indices).
    [[gnu::always_inline]] void before_store_run(const uint32_t* planes, uint32_t first,
                                                 uint32_t count) {
        // A test of the indices, not a load of the word, which may wait on
        // a store just made into it.
        if (lazy_ && (at_ | 3) >= first && (at_ & ~3u) < first + count) settle(planes);
    }

  private:
    [[gnu::always_inline]] uint32_t from(const uint32_t* planes) const {
        const unsigned shift = 8 * (at_ & 3);
        return (planes[at_ >> 2] & ~(0xFFu << shift)) | (uint32_t{byte_} << shift);
    }
    [[gnu::always_inline]] void settle(const uint32_t* planes) {
        if (lazy_) [[unlikely]] {
            word_ = from(planes);
            lazy_ = false;
        }
    }

    uint32_t word_ = 0;
    bool lazy_ = false;  // load_byte's load, the word still in memory
    uint8_t byte_ = 0;
    uint32_t at_ = 0;
};

// One row of planar drawing writes under the bit mask (Machine::try_planar_row):
// the left byte exchanged, the middle bytes moved onto themselves, the right
// byte exchanged, each part under its own bit mask and each optional.
struct PlanarRow {
    bool left = false;
    uint8_t left_mask = 0;
    uint32_t middle = 0;  // bytes
    uint8_t middle_mask = 0;
    bool right = false;
    uint8_t right_mask = 0;

    constexpr uint32_t bytes() const { return (left ? 1u : 0u) + middle + (right ? 1u : 0u); }
};

class Vga {
  public:
    static constexpr uint32_t PLANE_SIZE = vga_memory::PLANE_SIZE;
    static constexpr uint32_t WINDOW_BASE = vga_memory::WINDOW_BASE;
    static constexpr uint32_t WINDOW_SIZE = vga_memory::WINDOW_SIZE;

    // Memory cleared, every register 0 until a mode set programs them.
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
    // the packed driver's (a linear chain-4 exchange storing the byte
    // itself). False, with nothing done, where no such case applies.
    bool fast_read(uint32_t linear_address, uint8_t& value);
    bool fast_exchange(uint32_t linear_address, uint8_t value, uint8_t& old);
    // rep stosb of `count` bytes from a linear address where mem_fill would
    // store them straight (linear chain-4, the byte itself into every plane
    // and bit, before the bank's wrap): the packed driver's solid rows.
    bool fast_fill(uint32_t linear_address, uint8_t value, uint32_t count);
    // rep movsb of `count` planar bytes onto themselves from a linear
    // address (the planar driver's span middles), as word operations.
    bool fast_self_move(uint32_t linear_address, uint32_t count);
    // A planar row (PlanarRow) from a linear address, each of its bytes a
    // drawing exchange inside the map and before the bank's wrap, with the
    // bit mask index selected: as its bit mask writes, exchanges and
    // self-move would, decoded once. False, with nothing done, elsewhere.
    bool fast_planar_row(uint32_t linear_address, const PlanarRow& row);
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
    // What the monitor is driven at (geometry and frame rate, for the
    // scan-out and the hosts); the registers are programmed apart.
    void set_display(const DisplayFormat& display);
    const DisplayFormat& display() const;
    void clear_memory();
    uint8_t seq(uint8_t index) const;  // as read through 3C5h (old register set)
    void write_seq(uint8_t index, uint8_t value);
    uint8_t gc(uint8_t index) const;
    void write_gc(uint8_t index, uint8_t value);
    uint8_t crtc(uint8_t index) const;
    void write_crtc(uint8_t index, uint8_t value);  // CR11 bit 7 protects 00h-07h
    uint8_t attr(uint8_t index) const;              // 00h-1Fh
    void write_attr(uint8_t index, uint8_t value);
    Rgb dac(uint8_t index) const;
    void write_dac(uint8_t index, Rgb value);
    uint8_t bank() const;          // selected 64 KB bank number
    bool new_seq_set() const;      // true after a read of sequencer index 0Bh
    bool palette_enabled() const;  // attribute address bit 5 (PAS)
    uint8_t pel_mask() const;      // DAC pel mask (3C6h), ANDed with every DAC index

    // --- Runs of drawing accesses (the machine's planar and packed runs) ---
    //
    // The adapter's fields that one kind of drawing access reads and changes,
    // copied out by begin_*() so that a run of such accesses keeps them in
    // registers from one access to the next, and copied back by end(); in
    // between nothing else may reach the adapter. Each access of the state
    // does exactly what the port write or memory access it is named after
    // does, or, where its fast case does not apply, returns false having
    // changed nothing: the run then ends the state, makes the access the
    // ordinary way and begins the state again.
    struct PlanarDraw;
    struct PackedDraw;
    PlanarDraw begin_planar();
    void end(const PlanarDraw& d);
    PackedDraw begin_packed();
    void end(const PackedDraw& d);

    // --- State, for the scan-out, hosts and tests ---
    const VgaRegisters& registers() const;
    const MemoryDecode& decoded() const;
    // Word i holds byte i of planes 0..3 in its bytes 0..3 (little-endian).
    const uint32_t* planes() const;
    uint8_t plane_byte(int plane, uint32_t offset) const;
    void set_plane_byte(int plane, uint32_t offset, uint8_t value);
    // Byte `address` of chain-4 memory, in the layout the registers choose
    // for chain-4 (whether chain-4 is on or not).
    uint8_t chain4_byte(uint32_t address) const;
    void set_chain4_byte(uint32_t address, uint8_t value);
    uint32_t latches() const;  // latch p in bits 8p..8p+7

    // Set by any change to memory or to registers that affect the picture;
    // a host clears it once it has presented a frame.
    bool dirty() const;
    void clear_dirty();

    // Scan-line timing behind input status 1, from the CRTC's vertical
    // registers.
    struct Timing {
        uint32_t total_lines;    // scan lines per frame, blanking included
        uint32_t visible_lines;  // scan lines shown, from the top of the frame
        uint32_t retrace_start;  // first scan line of vertical retrace
        uint32_t retrace_lines;  // length of vertical retrace in scan lines
    };
    Timing timing() const;

  private:
    static_assert(std::endian::native == std::endian::little,
                  "plane words double as chain-4 bytes only on a little-endian host");

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(mem_.data()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(mem_.data()); }

    // The whole decode, after a change to a register that feeds it beyond
    // what a shortcut below covers.
    void decode_all();
    void write_seq_slow(uint8_t index, uint8_t value);
    void write_gc_slow(uint8_t index, uint8_t value);
    uint8_t read_seq_port();
    void write_port_slow(uint16_t port, uint8_t value);
    uint8_t read_dac_data();
    void write_dac_data(uint8_t value);
    uint8_t input_status_1(uint64_t now_ns) const;

    // Byte loops, the reference the fast paths of the string operations match.
    void copy_bytes(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    void copy_general(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    void copy_chain4(uint32_t d, uint32_t s, uint32_t dst, uint32_t src, uint32_t count,
                     bool backward, bool overlapping);
    void copy_planar(uint32_t d, uint32_t s, uint32_t dst, uint32_t src, uint32_t count,
                     bool backward, bool overlapping);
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
    // Drawing writes of `count` plane words in place, each word = k ^ (word
    // & nb): a fill where nb keeps no bit, nothing where it keeps every bit
    // and k is 0 (XOR with 0).
    [[gnu::always_inline]] static void write_back_words(uint32_t* words, uint32_t count, uint32_t k,
                                                        uint32_t nb) {
        if (nb == 0) {
            fill_words_any(words, count, k);  // every bit of every plane replaced
        } else if (nb == ~0u) {
            if (k != 0) {
                for (uint32_t i = 0; i < count; ++i)
                    words[i] ^= k;
            }
        } else {
            for (uint32_t i = 0; i < count; ++i)
                words[i] = k ^ (words[i] & nb);
        }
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
    // wrap round video memory; false otherwise.
    bool contiguous(uint32_t offset, uint32_t count, bool backward, uint32_t& address) const;

    // Shortcuts for the registers a drawing routine changes per pixel or per
    // primitive: each refreshes only the decoded fields that register feeds,
    // and a test holds them equal to decode_memory after any sequence.
    [[gnu::always_inline]] void select_bank(uint8_t value) {
        regs_.bank_select = value;
        decoded_.bank_base = regs_.bank() * vga_memory::BANK_SIZE;
        refresh_bank_bounds(decoded_);
    }
    [[gnu::always_inline]] void set_map_mask(uint8_t value) {
        regs_.seq[vga_seq::MAP_MASK] = value & 0x0F;
        decoded_.map_mask = value & 0x0F;
        vga_pipeline::set_map_mask(decoded_.write, decoded_.map_mask);
        refresh_fast_bounds(decoded_);
    }

    // What set_set_reset makes of each set/reset value under the current
    // write mode, enable set/reset and function, so that a set/reset write
    // (per primitive, and per pixel in put_pixel) only copies three words.
    // One array per word: copied from one table, the two adjacent words
    // would be moved through a vector register, and the exchange that
    // follows would wait on getting them out again.
    struct SetResetWords {
        std::array<uint32_t, 16> fixed{}, k{}, nb{};
        // The fields of the write state they were made for.
        uint32_t fixed_select = 0, alu_a = 0, alu_b = 0, alu_c = 0;
        bool ready = false;
    };
    void refresh_set_reset_words();

    VgaRegisters regs_;
    MemoryDecode decoded_;
    SetResetWords set_reset_;
    std::vector<uint32_t> mem_;  // PLANE_SIZE plane words
    Latches latches_;

    std::array<Rgb, 256> dac_{};
    uint8_t pel_mask_ = 0xFF;
    uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
    uint8_t dac_write_phase_ = 0, dac_read_phase_ = 0;  // 0 red, 1 green, 2 blue
    uint8_t dac_pending_[3] = {};
    bool dac_reading_ = false;

    DisplayFormat display_;
    bool dirty_ = true;
};

// --- Runs of drawing accesses ---

// The planar drawing state: graphics controller index writes and writes to
// the bit mask and set/reset, exchanges in the drawing state (read mode 0,
// every plane taking set/reset or its latch) and runs of bytes moved onto
// themselves.
struct Vga::PlanarDraw {
    static constexpr uint32_t NO_WINDOW = ~0u;

    uint32_t* words;  // plane words from the bank's start
    uint32_t base;    // linear address of the memory map's first byte
    // Offsets from `base` below this are drawing exchanges and self-moves
    // inside the map and before the bank's wrap; 0 outside the drawing state.
    uint32_t draw;
    // The last segment whose whole 64 KB lay below `draw` (or NO_WINDOW), and
    // the plane word of its offset 0: its accesses need no bound test.
    uint32_t window;
    uint32_t* window_words;
    // The write state: set/reset decoded, those words under the map mask,
    // and what a write back takes under the current bit mask:
    // word = k ^ (latch & nb).
    uint32_t fixed, free_k, free_nb, mode_map_mask;
    uint32_t free_k_planes, free_nb_planes;
    uint32_t k, nb;
    const SetResetWords* set_reset_words;
    uint8_t read_shift;
    uint8_t gc_index, bit_mask, set_reset;  // registers as stored
    // An access has loaded the latches (planar: the word alone, in `latch`)
    // and written video memory.
    bool wrote;
    uint32_t latch;

    [[gnu::always_inline]] void set_bit_mask(uint8_t value) {
        bit_mask = value;
        const uint32_t mask = vga_pipeline::replicate(value);
        k = free_k_planes & mask;
        nb = ~(free_nb_planes & mask);
    }
    [[gnu::always_inline]] void set_set_reset(uint8_t value) {
        const unsigned colour = value & 0x0F;
        set_reset = static_cast<uint8_t>(colour);
        fixed = set_reset_words->fixed[colour];
        free_k = set_reset_words->k[colour];
        free_nb = set_reset_words->nb[colour];
        free_k_planes = free_k & mode_map_mask;
        free_nb_planes = free_nb & mode_map_mask;
        set_bit_mask(bit_mask);
    }
    // A write to the graphics controller's index port (3CEh).
    [[gnu::always_inline]] void gc_select(uint8_t index) { gc_index = index & GC_INDEX_BITS; }
    // A write to its data port (3CFh).
    [[gnu::always_inline]] bool gc_data(uint8_t value) {
        if (gc_index == vga_gc::BIT_MASK) [[likely]] {
            set_bit_mask(value);
            return true;
        }
        if (gc_index != vga_gc::SET_RESET) return false;
        set_set_reset(value);
        return true;
    }
    // A 16-bit write to its index port (3CEh): index, then data.
    [[gnu::always_inline]] bool gc_write(uint8_t index, uint8_t value) {
        index &= GC_INDEX_BITS;
        if (index != vga_gc::BIT_MASK && index != vga_gc::SET_RESET) return false;
        gc_index = index;
        return gc_data(value);
    }
    // The plane word of seg:off when the fast case takes `count` bytes from
    // it (count <= 10000h - off), else nullptr; for a segment other than the
    // window's.
    [[gnu::always_inline]] uint32_t* open_window(uint16_t seg, uint16_t off, uint32_t count) {
        const uint32_t a = (uint32_t{seg} << 4) - base;  // huge below the map
        if (draw >= 0x10000 && a <= draw - 0x10000) {
            window = seg;
            window_words = words + a;
            return window_words + off;
        }
        // The segment's window is not wholly inside: the bytes themselves.
        // No mask to 20 bits: a sum past 1 MB lies far above the map.
        const uint32_t at = a + off;
        if (at >= draw || count - 1 >= draw - at) return nullptr;
        return words + at;
    }
    // The plane word of seg:0 when the segment's whole 64 KB lies below
    // `draw` (so that no offset can reach past it), else nullptr; the window
    // is left as it was.
    [[gnu::always_inline]] uint32_t* whole_segment(uint16_t seg) const {
        const uint32_t a = (uint32_t{seg} << 4) - base;  // huge below the map
        if (draw < 0x10000 || a > draw - 0x10000) return nullptr;
        return words + a;
    }
    template <bool REPLACE>
    class MaskExchanges;
    // xchg of the byte at seg:off (a read that loads the latches, then a
    // write the processor byte of which does not matter); the byte read.
    [[gnu::always_inline]] bool exchange(uint16_t seg, uint16_t off, uint8_t& old) {
        uint32_t* word;
        if (seg == window) [[likely]] {
            word = window_words + off;
        } else {
            word = open_window(seg, off, 1);
            if (word == nullptr) return false;
        }
        latch = *word;
        *word = k ^ (latch & nb);
        wrote = true;
        old = static_cast<uint8_t>(latch >> read_shift);
        return true;
    }
    // rep movsb of `count` bytes (1 <= count <= 10000h - off) from seg:off
    // onto themselves: each word read and written back, the last one read
    // last.
    [[gnu::always_inline]] bool self_move(uint16_t seg, uint16_t off, uint32_t count) {
        uint32_t* run;
        if (seg == window) [[likely]] {
            run = window_words + off;
        } else {
            run = open_window(seg, off, count);
            if (run == nullptr) return false;
        }
        latch = run[count - 1];
        wrote = true;
        write_back_words(run, count, k, nb);
        return true;
    }
};

// Drawing exchanges in a segment wholly inside the window
// (PlanarDraw::whole_segment), each under a bit mask of its own that is
// stored before it, with the bit mask index selected: the state they use in
// the caller's registers, handed back to the drawing state at the end.
// REPLACE: every enabled bit under the mask takes set/reset's (write_op
// replace, every plane from set/reset), which needs the one word.
template <bool REPLACE>
class Vga::PlanarDraw::MaskExchanges {
  public:
    MaskExchanges(const PlanarDraw& d, uint32_t* words)
        : words_(words), k_planes_(d.free_k_planes), nb_planes_(d.free_nb_planes) {}
    // The bit mask stored, then the exchange of the byte at offset `off` of
    // the segment.
    [[gnu::always_inline]] void mask_exchange(uint16_t off, uint8_t mask) {
        const uint32_t m = vga_pipeline::replicate(mask);
        uint32_t* word = words_ + off;
        latch_ = *word;
        if constexpr (REPLACE) {
            *word = latch_ ^ ((latch_ ^ k_planes_) & m);  // k under m, the latch elsewhere
        } else {
            *word = (k_planes_ & m) ^ (latch_ & ~(nb_planes_ & m));
        }
        mask_ = mask;
    }
    // The last bit mask and latches into `d`.
    [[gnu::always_inline]] void end(PlanarDraw& d) const {
        if (mask_ < 0) return;  // no exchange
        d.set_bit_mask(static_cast<uint8_t>(mask_));
        d.latch = latch_;
        d.wrote = true;
    }

  private:
    uint32_t* words_;  // of offset 0
    uint32_t k_planes_, nb_planes_;
    uint32_t latch_ = 0;
    int mask_ = -1;
};

inline Vga::PlanarDraw Vga::begin_planar() {
    const FastBounds& f = decoded_.fast;
    const vga_pipeline::WriteState& w = decoded_.write;
    PlanarDraw d;
    d.words = mem_.data() + f.word;
    d.base = f.base;
    d.draw = f.draw;
    d.window = PlanarDraw::NO_WINDOW;
    d.window_words = nullptr;
    d.fixed = w.fixed;
    d.free_k = w.free_k;
    d.free_nb = w.free_nb;
    d.mode_map_mask = w.mode_map_mask32;
    d.free_k_planes = w.free_k & w.mode_map_mask32;
    d.free_nb_planes = w.free_nb & w.mode_map_mask32;
    d.k = w.free_k & w.store_mask32;
    d.nb = ~(w.free_nb & w.store_mask32);
    d.set_reset_words = &set_reset_;
    d.read_shift = decoded_.read_shift;
    d.gc_index = regs_.gc_index;
    d.bit_mask = regs_.gc[vga_gc::BIT_MASK];
    d.set_reset = regs_.gc[vga_gc::SET_RESET];
    d.wrote = false;
    d.latch = 0;
    return d;
}

inline void Vga::end(const PlanarDraw& d) {
    regs_.gc_index = d.gc_index;
    regs_.gc[vga_gc::BIT_MASK] = d.bit_mask;
    regs_.gc[vga_gc::SET_RESET] = d.set_reset;
    vga_pipeline::WriteState& w = decoded_.write;
    w.bit_mask32 = vga_pipeline::replicate(d.bit_mask);
    w.store_mask32 = w.bit_mask32 & d.mode_map_mask;
    w.fixed = d.fixed;
    w.free_k = d.free_k;
    w.free_nb = d.free_nb;
    if (d.wrote) {
        // The fast accesses are planar, where no lazy load is ever pending.
        latches_.load_planar(d.latch);
        dirty_ = true;
    }
}

// The packed drawing state: bank selections through the card's bank
// register, exchanges and block stores of linear chain-4 memory storing the
// byte itself (read mode 0, replace, every plane and bit).
struct Vga::PackedDraw {
    static constexpr uint32_t NO_WINDOW = ~0u;

    uint8_t* bytes;  // video memory as one array of bytes
    uint32_t base;   // linear address of the memory map's first byte
    // Offsets from `base` below this store the byte itself inside the map,
    // before the bank's wrap; 0 outside that state.
    uint32_t draw;
    uint32_t draw_map;  // the same before the bank is taken off
    uint32_t byte;      // byte index of the bank's start
    // The last segment whose whole 64 KB lay below `draw` (or NO_WINDOW), and
    // the byte index of its offset 0: its accesses need no bound test.
    uint32_t window;
    uint32_t window_byte;
    uint8_t seq_index, bank_select;  // registers as stored
    bool new_set;
    bool dirty;
    Latches latches;

    // A 16-bit write to the sequencer's index port (3C4h): the bank register.
    [[gnu::always_inline]] bool seq_write(uint8_t index, uint8_t value) {
        index &= SEQ_INDEX_BITS;
        if (!new_set || index != vga_seq::MODE_CONTROL_1) return false;
        seq_index = index;
        bank_select = value;
        byte = (vga_bank::bank_of(value) * vga_bank::SIZE) & (vga_memory::CHAIN4_SIZE - 1);
        draw = std::min(draw_map, vga_memory::CHAIN4_SIZE - byte);
        window = NO_WINDOW;
        return true;
    }
    // The byte index of seg:off when the fast case takes `count` bytes from
    // it (count <= 10000h - off); false when it does not.
    [[gnu::always_inline]] bool index_of(uint16_t seg, uint16_t off, uint32_t count,
                                         uint32_t& index) {
        if (seg == window) [[likely]] {
            index = window_byte + off;
            return true;
        }
        const uint32_t a = (uint32_t{seg} << 4) - base;  // huge below the map
        if (draw >= 0x10000 && a <= draw - 0x10000) {
            window = seg;
            window_byte = byte + a;
            index = window_byte + off;
            return true;
        }
        // No mask to 20 bits: a sum past 1 MB lies far above the map.
        const uint32_t at = a + off;
        if (at >= draw || count - 1 >= draw - at) return false;
        index = byte + at;
        return true;
    }
    // xchg of the byte at seg:off with `value`; the byte read.
    [[gnu::always_inline]] bool exchange(uint16_t seg, uint16_t off, uint8_t value, uint8_t& old) {
        uint32_t index;
        if (!index_of(seg, off, 1, index)) return false;
        old = bytes[index];
        latches.load_byte(index, old);
        bytes[index] = value;
        dirty = true;
        return true;
    }
    // rep stosb of `count` bytes (1 <= count <= 10000h - off) of `value`
    // from seg:off on.
    [[gnu::always_inline]] bool store(uint16_t seg, uint16_t off, uint8_t value, uint32_t count) {
        uint32_t first;
        if (!index_of(seg, off, count, first)) return false;
        // A store does not read: lazy latches stay right unless the run
        // writes into their word.
        latches.before_store_run(reinterpret_cast<const uint32_t*>(bytes), first, count);
        std::memset(bytes + first, value, count);
        dirty = true;
        return true;
    }
};

inline Vga::PackedDraw Vga::begin_packed() {
    const FastBounds& f = decoded_.fast;
    const bool whole = decoded_.write.store_mask32 == ~0u;  // every plane and bit written
    PackedDraw d;
    d.bytes = bytes();
    d.base = f.base;
    d.draw_map = whole ? f.chain4_draw_map : 0;
    d.draw = whole ? f.chain4_draw : 0;
    d.byte = f.byte;
    d.window = PackedDraw::NO_WINDOW;
    d.window_byte = 0;
    d.seq_index = regs_.seq_index;
    d.bank_select = regs_.bank_select;
    d.new_set = regs_.new_set;
    d.dirty = false;
    d.latches = latches_;
    return d;
}

inline void Vga::end(const PackedDraw& d) {
    regs_.seq_index = d.seq_index;
    if (d.bank_select != regs_.bank_select) select_bank(d.bank_select);
    latches_ = d.latches;
    if (d.dirty) dirty_ = true;
}

// --- Hot paths, called per byte by the machine ---

[[gnu::always_inline]] inline bool Vga::fast_read(uint32_t linear_address, uint8_t& value) {
    const FastBounds& f = decoded_.fast;
    const uint32_t a = linear_address - f.base;
    if (a >= f.plain_read) return false;
    const uint32_t word = mem_[f.word + a];
    latches_.load_planar(word);
    value = static_cast<uint8_t>(word >> decoded_.read_shift);
    return true;
}

[[gnu::always_inline]] inline bool Vga::fast_exchange(uint32_t linear_address, uint8_t value,
                                                      uint8_t& old) {
    const FastBounds& f = decoded_.fast;
    const uint32_t a = linear_address - f.base;
    if (a >= f.draw) {
        if (a >= f.chain4_draw || decoded_.write.store_mask32 != ~0u) return false;
        dirty_ = true;
        uint8_t& byte = bytes()[f.byte + a];
        old = byte;
        latches_.load_byte(f.byte + a, old);
        byte = value;
        return true;
    }
    dirty_ = true;
    uint32_t& word = mem_[f.word + a];
    const uint32_t latch = word;
    latches_.load_planar(latch);
    word = vga_pipeline::write_back_free(decoded_.write, latch);
    old = static_cast<uint8_t>(latch >> decoded_.read_shift);
    return true;
}

[[gnu::always_inline]] inline bool Vga::fast_fill(uint32_t linear_address, uint8_t value,
                                                  uint32_t count) {
    const FastBounds& f = decoded_.fast;
    const uint32_t a = linear_address - f.base;
    // The bound also asks for read mode 0, which a store does not need; the
    // rare fill in read mode 1 takes mem_fill. count - 1 wraps for 0.
    if (a >= f.chain4_draw || count - 1 >= f.chain4_draw - a || decoded_.write.store_mask32 != ~0u)
        return false;
    const uint32_t first = f.byte + a;
    latches_.before_store_run(mem_.data(), first, count);
    dirty_ = true;
    std::memset(bytes() + first, value, count);
    return true;
}

[[gnu::always_inline]] inline bool Vga::fast_self_move(uint32_t linear_address, uint32_t count) {
    const FastBounds& f = decoded_.fast;
    const uint32_t a = linear_address - f.base;
    // count - 1 wraps for 0, which the general path takes.
    if (a >= f.planar_run || count - 1 >= f.planar_run - a) return false;
    dirty_ = true;
    const uint32_t first = f.word + a;
    const uint32_t last = first + count - 1;
    const vga_pipeline::WriteState& w = decoded_.write;
    if (w.cpu_free && (w.free_nb & w.store_mask32) == ~0u) {
        // Set/reset replacing every bit of every plane: a fill of one word.
        latches_.load_planar(mem_[last]);
        fill_words_any(mem_.data() + first, count, w.free_k);
        return true;
    }
    self_move_planar(first, count, last);
    return true;
}

[[gnu::always_inline]] inline bool Vga::fast_planar_row(uint32_t linear_address,
                                                        const PlanarRow& row) {
    const FastBounds& f = decoded_.fast;
    const uint32_t a = linear_address - f.base;
    const uint32_t count = row.bytes();
    // count - 1 wraps for 0, which the separate calls take (they make no
    // access).
    if (regs_.gc_index != vga_gc::BIT_MASK || a >= f.draw || count - 1 >= f.draw - a) return false;
    // Each part's write back, word = k ^ (latch & nb), under its bit mask;
    // the set/reset words under the mode and map masks are the same for all.
    vga_pipeline::WriteState& w = decoded_.write;
    const uint32_t k_planes = w.free_k & w.mode_map_mask32;
    const uint32_t nb_planes = w.free_nb & w.mode_map_mask32;
    uint32_t* word = mem_.data() + f.word + a;
    uint32_t latch = 0;
    uint8_t mask = 0;
    if (row.left) {
        mask = row.left_mask;
        const uint32_t m = vga_pipeline::replicate(mask);
        latch = *word;
        *word++ = (k_planes & m) ^ (latch & ~(nb_planes & m));
    }
    if (row.middle != 0) {
        mask = row.middle_mask;
        const uint32_t m = vga_pipeline::replicate(mask);
        const uint32_t k = k_planes & m, nb = ~(nb_planes & m);
        latch = word[row.middle - 1];
        write_back_words(word, row.middle, k, nb);
        word += row.middle;
    }
    if (row.right) {
        mask = row.right_mask;
        const uint32_t m = vga_pipeline::replicate(mask);
        latch = *word;
        *word = (k_planes & m) ^ (latch & ~(nb_planes & m));
    }
    // The register and the decoded state as the last bit mask write left them.
    regs_.gc[vga_gc::BIT_MASK] = mask;
    vga_pipeline::set_bit_mask(w, mask);
    latches_.load_planar(latch);
    dirty_ = true;
    return true;
}

[[gnu::always_inline]] inline uint8_t Vga::mem_read(uint32_t offset) {
    uint8_t value;
    if (fast_read(WINDOW_BASE + offset, value)) [[likely]]
        return value;
    const MemoryDecode& d = decoded_;
    uint32_t a = offset - d.map_base;
    if (a >= d.map_size) return 0xFF;
    a += d.bank_base;
    uint32_t latch;
    if (d.layout != Layout::planar) {
        const uint32_t b = chain4_index(d, a);
        if (d.read == ReadKind::addressed_plane) {
            const uint8_t byte = bytes()[b];
            latches_.load_byte(b, byte);
            return byte;
        }
        latch = mem_[b >> 2];
    } else {
        latch = mem_[a & (PLANE_SIZE - 1)];
        if (d.read == ReadKind::selected_plane) {
            latches_.load_planar(latch);
            return static_cast<uint8_t>(latch >> d.read_shift);
        }
    }
    latches_.load(latch);
    return vga_pipeline::colour_compare(latch, d.compare32, d.dont_care32);
}

[[gnu::always_inline]] inline uint8_t Vga::mem_exchange(uint32_t offset, uint8_t value) {
    uint8_t old;
    if (fast_exchange(WINDOW_BASE + offset, value, old)) [[likely]]
        return old;
    const MemoryDecode& d = decoded_;
    uint32_t a = offset - d.map_base;
    if (a < d.fast.planar) {  // planar, inside the map
        dirty_ = true;
        uint32_t& word = mem_[(a + d.bank_base) & (PLANE_SIZE - 1)];
        const uint32_t latch = word;
        latches_.load_planar(latch);
        old = d.read == ReadKind::colour_compare
                  ? vga_pipeline::colour_compare(latch, d.compare32, d.dont_care32)
                  : static_cast<uint8_t>(latch >> d.read_shift);
        word = vga_pipeline::write_back(d.write, value, latch);
        return old;
    }
    if (a >= d.map_size) return 0xFF;
    // Inside the map and not planar: chain-4.
    const uint32_t b = chain4_index(d, a + d.bank_base);
    dirty_ = true;
    const unsigned shift = 8 * (b & 3);
    const bool enabled = (d.map_mask >> (b & 3)) & 1;
    if (d.read == ReadKind::addressed_plane) {
        // Only this byte's plane is written, and a plane's result depends
        // only on that plane's latch: the byte alone will do.
        uint8_t& byte = bytes()[b];
        old = byte;
        latches_.load_byte(b, old);
        if (enabled) {
            byte = static_cast<uint8_t>(
                vga_pipeline::write_result(d.write, value, uint32_t{old} << shift) >> shift);
        }
        return old;
    }
    const uint32_t latch = mem_[b >> 2];
    latches_.load(latch);
    old = vga_pipeline::colour_compare(latch, d.compare32, d.dont_care32);
    if (enabled)
        bytes()[b] =
            static_cast<uint8_t>(vga_pipeline::write_result(d.write, value, latch) >> shift);
    return old;
}

[[gnu::always_inline]] inline void Vga::mem_write(uint32_t offset, uint8_t value) {
    const MemoryDecode& d = decoded_;
    uint32_t a = offset - d.map_base;
    if (a < d.fast.write_draw) [[likely]] {
        dirty_ = true;
        mem_[d.fast.word + a] = vga_pipeline::write_back_free(d.write, latches_.planar_value());
        return;
    }
    if (a < d.fast.planar) {  // planar, inside the map
        dirty_ = true;
        const uint32_t result = vga_pipeline::write_result(d.write, value, latches_.planar_value());
        uint32_t& word = mem_[(a + d.bank_base) & (PLANE_SIZE - 1)];
        // Every plane enabled (the drawing state): the old word does not
        // matter, so the store waits on the latches alone.
        word = d.write.map_mask32 == ~0u
                   ? result
                   : vga_pipeline::merge_planes(word, result, d.write.map_mask32);
        return;
    }
    if (a >= d.map_size) return;
    // Inside the map and not planar: chain-4.
    const uint32_t b = chain4_index(d, a + d.bank_base);
    if (!dirty_) dirty_ = true;  // a load, not a store, per byte
    const uint32_t latch = latches_.value(mem_.data());
    const unsigned plane = b & 3;
    if (!((d.map_mask >> plane) & 1)) return;
    bytes()[b] =
        static_cast<uint8_t>(vga_pipeline::write_result(d.write, value, latch) >> (8 * plane));
}

// A linear chain-4 store of the byte itself into every plane under the full
// bit mask, wholly inside the map: the packed driver's spans, a memset.
[[gnu::always_inline]] inline void Vga::mem_fill(uint32_t offset, uint8_t value, uint32_t count) {
    const MemoryDecode& d = decoded_;
    const uint32_t a = offset - d.map_base;
    if (d.layout == Layout::chain4_linear && d.write.plain_replace && d.write.bit_mask32 == ~0u &&
        d.map_mask == 0x0F && count != 0 && a < d.map_size && count <= d.map_size - a &&
        a + d.bank_base <= d.space - count) {
        const uint32_t first = a + d.bank_base;
        // A store does not read: lazy latches stay right unless the run
        // writes into their word.
        latches_.before_store_run(mem_.data(), first, count);
        dirty_ = true;
        std::memset(bytes() + first, value, count);
        return;
    }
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
    // update only their own decoded fields; the rest take the whole decode.
    MemoryDecode& d = decoded_;
    if (index == vga_gc::BIT_MASK) [[likely]] {
        regs_.gc[index] = value;
        vga_pipeline::set_bit_mask(d.write, value);
        return;
    }
    switch (index) {
        case vga_gc::SET_RESET: {
            const unsigned colour = value & 0x0F;
            regs_.gc[index] = static_cast<uint8_t>(colour);
            d.write.fixed = set_reset_.fixed[colour];
            d.write.free_k = set_reset_.k[colour];
            d.write.free_nb = set_reset_.nb[colour];
            return;
        }
        case vga_gc::READ_MAP:
            regs_.gc[index] = value & 0x03;
            d.read_shift = static_cast<uint8_t>(8 * (value & 0x03));
            return;
        case vga_gc::COLOUR_COMPARE:
            regs_.gc[index] = value & 0x0F;
            d.compare32 = vga_pipeline::NIBBLE_PLANES[value & 0x0F];
            return;
        case vga_gc::DONT_CARE:
            regs_.gc[index] = value & 0x0F;
            d.dont_care32 = vga_pipeline::NIBBLE_PLANES[value & 0x0F];
            return;
        case vga_gc::MODE:
            value &= GC_BITS[vga_gc::MODE];
            if (((regs_.gc[index] ^ value) & vga_gc::WRITE_MODE) == 0) {
                // Same write mode: only the read mode may change.
                regs_.gc[index] = value;
                d.read = read_kind(d.layout, value);
                refresh_fast_bounds(d);
                return;
            }
            break;
        default:
            break;
    }
    write_gc_slow(index, value);
}

[[gnu::always_inline]] inline void Vga::write_seq(uint8_t index, uint8_t value) {
    if (regs_.new_set && index == vga_seq::MODE_CONTROL_1) {
        select_bank(value);
        return;
    }
    if (index == vga_seq::MAP_MASK) {
        set_map_mask(value);
        return;
    }
    write_seq_slow(index, value);
}

[[gnu::always_inline]] inline void Vga::port_write(uint16_t port, uint8_t value) {
    switch (port) {
        case vga_port::SEQ_INDEX:
            regs_.seq_index = value & SEQ_INDEX_BITS;
            return;
        case vga_port::SEQ_DATA:
            write_seq(regs_.seq_index, value);
            return;
        case vga_port::GC_INDEX:
            regs_.gc_index = value & GC_INDEX_BITS;
            return;
        case vga_port::GC_DATA:
            write_gc(regs_.gc_index, value);
            return;
        default:
            write_port_slow(port, value);
    }
}

inline const DisplayFormat& Vga::display() const {
    return display_;
}
inline uint8_t Vga::gc(uint8_t index) const {
    return regs_.gc[index & GC_INDEX_BITS];
}
inline uint8_t Vga::crtc(uint8_t index) const {
    return regs_.crtc[index];
}
inline uint8_t Vga::attr(uint8_t index) const {
    return regs_.attr[index & 0x1F];
}
inline Rgb Vga::dac(uint8_t index) const {
    return dac_[index];
}
inline uint8_t Vga::bank() const {
    return regs_.bank();
}
inline bool Vga::new_seq_set() const {
    return regs_.new_set;
}
inline bool Vga::palette_enabled() const {
    return regs_.attr_address & vga_attr::PAS;
}
inline uint8_t Vga::pel_mask() const {
    return pel_mask_;
}
inline const VgaRegisters& Vga::registers() const {
    return regs_;
}
inline const MemoryDecode& Vga::decoded() const {
    return decoded_;
}
inline const uint32_t* Vga::planes() const {
    return mem_.data();
}
inline uint32_t Vga::latches() const {
    return latches_.peek(mem_.data());
}
inline bool Vga::dirty() const {
    return dirty_;
}
inline void Vga::clear_dirty() {
    dirty_ = false;
}

}  // namespace pc
