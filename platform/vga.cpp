// The VGA adapter: the register file and its decode, the string-operation
// fast paths and input status 1. The per-byte paths are inline in vga.h.
#include "platform/vga.h"

#include <algorithm>
#include <cstring>

namespace pc {

using vga_pipeline::expand_nibble;
using vga_pipeline::replicate;
using namespace vga_memory;

namespace {

// Trident 8900-family chip version, answered by a read of sequencer 0Bh.
constexpr uint8_t CHIP_VERSION = 0x04;

// Memory map of graphics controller 06h bits 2-3: window offset and length.
struct MapWindow {
    uint32_t base, size;
};
constexpr MapWindow MEMORY_MAPS[4] = {
    {0x00000, 0x20000}, {0x00000, 0x10000}, {0x10000, 0x08000}, {0x18000, 0x08000}};

// The two masks of chain4_index for a layout: linear, byte a is byte index a
// (wrapping at 1 MB); interleaved, its offset in the plane is a & ~3, so the
// byte index is 4 x (a & ~3) + (a & 3) (wrapping at the plane's size).
struct Chain4Masks {
    uint32_t wrap, spread;
};
constexpr Chain4Masks chain4_masks(bool linear) {
    return linear ? Chain4Masks{CHAIN4_SIZE - 1, 0}
                  : Chain4Masks{PLANE_SIZE - 1, (PLANE_SIZE - 1) & ~3u};
}

}  // namespace

// --- The decode ---

MemoryDecode decode_memory(const VgaRegisters& r) {
    MemoryDecode d;
    const MapWindow& map = MEMORY_MAPS[(r.gc[vga_gc::MISC] >> 2) & 3];
    d.map_base = map.base;
    d.map_size = map.size;
    d.bank_base = r.bank() * BANK_SIZE;
    const bool chain4 = (r.seq[vga_seq::MEMORY_MODE] & vga_seq::CHAIN4) != 0;
    const bool linear = (r.mode_control_2 & vga_seq::LINEAR_CHAIN4) != 0;
    d.layout = !chain4  ? Layout::planar
               : linear ? Layout::chain4_linear
                        : Layout::chain4_interleaved;
    d.read = read_kind(d.layout, r.gc[vga_gc::MODE]);
    d.read_shift = static_cast<uint8_t>(8 * (r.gc[vga_gc::READ_MAP] & 3));
    d.map_mask = r.seq[vga_seq::MAP_MASK] & 0x0F;
    d.space = d.layout == Layout::chain4_linear ? CHAIN4_SIZE : PLANE_SIZE;
    if (chain4) {
        const Chain4Masks masks = chain4_masks(linear);
        d.chain4_wrap = masks.wrap;
        d.chain4_spread = masks.spread;
    }
    d.compare32 = expand_nibble(r.gc[vga_gc::COLOUR_COMPARE] & 0x0F);
    d.dont_care32 = expand_nibble(r.gc[vga_gc::DONT_CARE] & 0x0F);
    const uint8_t rotate = r.gc[vga_gc::ROTATE];
    d.write = vga_pipeline::decode_write(vga_pipeline::WriteRegisters{
        static_cast<uint8_t>(r.gc[vga_gc::MODE] & vga_gc::WRITE_MODE),
        static_cast<uint8_t>(rotate & 7), static_cast<vga_pipeline::Alu>((rotate >> 3) & 3),
        static_cast<uint8_t>(r.gc[vga_gc::SET_RESET] & 0x0F),
        static_cast<uint8_t>(r.gc[vga_gc::ENABLE_SET_RESET] & 0x0F), r.gc[vga_gc::BIT_MASK]});
    vga_pipeline::set_map_mask(d.write, d.map_mask);
    refresh_fast_bounds(d);
    return d;
}

void Vga::decode_all() {
    decoded_ = decode_memory(regs_);
    if (decoded_.layout == Layout::planar) latches_.leave_chain4(mem_.data());
    refresh_set_reset_words();
}

void Vga::refresh_set_reset_words() {
    const vga_pipeline::WriteState& w = decoded_.write;
    // Routines set the same mode and function again at every call, and the
    // tables depend only on these four.
    SetResetWords& t = set_reset_;
    if (t.ready && t.fixed_select == w.fixed_select && t.alu_a == w.alu_a && t.alu_b == w.alu_b &&
        t.alu_c == w.alu_c)
        return;
    for (uint8_t value = 0; value < t.fixed.size(); ++value) {
        vga_pipeline::WriteState with = w;
        vga_pipeline::set_set_reset(with, value);
        t.fixed[value] = with.fixed;
        t.k[value] = with.free_k;
        t.nb[value] = with.free_nb;
    }
    t.fixed_select = w.fixed_select;
    t.alu_a = w.alu_a;
    t.alu_b = w.alu_b;
    t.alu_c = w.alu_c;
    t.ready = true;
}

// A long run: memset when every byte of the word is the same, else the
// 16-byte store loop of fill_words_short (the word loop is not widened at -O2).
void Vga::fill_words(uint32_t* words, uint32_t count, uint32_t value) {
    if (value == replicate(static_cast<uint8_t>(value))) {
        std::memset(words, static_cast<uint8_t>(value), size_t{count} * sizeof(uint32_t));
        return;
    }
    fill_words_short(words, count, value);
}

Vga::Vga() : mem_(PLANE_SIZE, 0) {
    decode_all();
}

// --- Registers ---

void Vga::write_gc_slow(uint8_t index, uint8_t value) {
    index &= GC_INDEX_BITS;
    if (index < GC_BITS.size()) value &= GC_BITS[index];
    regs_.gc[index] = value;
    // The card's further indices feed nothing.
    if (index <= vga_gc::BIT_MASK) decode_all();
}

void Vga::write_seq_slow(uint8_t index, uint8_t value) {
    index &= SEQ_INDEX_BITS;
    if (index == vga_seq::VERSION) {
        // A write to the version register selects the old register set.
        regs_.new_set = false;
        regs_.seq[index] = value;
        return;
    }
    if (regs_.new_set && index == vga_seq::MODE_CONTROL_2) {
        regs_.mode_control_2 = value;
        decode_all();
        return;
    }
    if (regs_.new_set && index == vga_seq::MODE_CONTROL_1) {
        select_bank(value);
        return;
    }
    if (index == vga_seq::MAP_MASK) {
        set_map_mask(value);
        return;
    }
    regs_.seq[index] = index < SEQ_BITS.size() ? value & SEQ_BITS[index] : value;
    if (index == vga_seq::CLOCKING) dirty_ = true;
    if (index == vga_seq::MEMORY_MODE) {
        decode_all();
        dirty_ = true;
    }
}

uint8_t Vga::seq(uint8_t index) const {
    index &= SEQ_INDEX_BITS;
    return index == vga_seq::VERSION ? CHIP_VERSION : regs_.seq[index];
}

uint8_t Vga::read_seq_port() {
    const uint8_t index = regs_.seq_index;
    if (index == vga_seq::VERSION) {
        // Reading the version register selects the new register set.
        regs_.new_set = true;
        return CHIP_VERSION;
    }
    if (regs_.new_set && index == vga_seq::MODE_CONTROL_2) return regs_.mode_control_2;
    if (regs_.new_set && index == vga_seq::MODE_CONTROL_1) return regs_.bank_select;
    return regs_.seq[index];
}

void Vga::write_crtc(uint8_t index, uint8_t value) {
    using namespace vga_crtc;
    if (index <= OVERFLOW && (regs_.crtc[VERTICAL_RETRACE_END] & WRITE_PROTECT)) {
        // Protected: of 00h-07h only the line compare's bit 8 takes a write.
        if (index != OVERFLOW) return;
        value = static_cast<uint8_t>((regs_.crtc[OVERFLOW] & ~LINE_COMPARE_BIT_8) |
                                     (value & LINE_COMPARE_BIT_8));
    }
    regs_.crtc[index] = value;
    dirty_ = true;
}

void Vga::write_attr(uint8_t index, uint8_t value) {
    index &= 0x1F;
    if (index < vga_attr::MODE_CONTROL) {
        value &= 0x3F;  // the palette registers hold six bits
    } else if (index <= vga_attr::COLOUR_SELECT) {
        value &= ATTR_BITS[index - vga_attr::MODE_CONTROL];
    }
    regs_.attr[index] = value;
    dirty_ = true;
}

void Vga::write_dac(uint8_t index, Rgb value) {
    dac_[index] = Rgb{static_cast<uint8_t>(value.r & 0x3F), static_cast<uint8_t>(value.g & 0x3F),
                      static_cast<uint8_t>(value.b & 0x3F)};
    dirty_ = true;
}

// --- Ports ---

void Vga::write_dac_data(uint8_t value) {
    dac_pending_[dac_write_phase_] = value & 0x3F;
    if (++dac_write_phase_ == 3) {
        write_dac(dac_write_index_, Rgb{dac_pending_[0], dac_pending_[1], dac_pending_[2]});
        ++dac_write_index_;
        dac_write_phase_ = 0;
    }
}

uint8_t Vga::read_dac_data() {
    const Rgb c = dac_[dac_read_index_];
    const uint8_t v = dac_read_phase_ == 0 ? c.r : dac_read_phase_ == 1 ? c.g : c.b;
    if (++dac_read_phase_ == 3) {
        dac_read_phase_ = 0;
        ++dac_read_index_;
    }
    return v;
}

void Vga::write_port_slow(uint16_t port, uint8_t value) {
    switch (port) {
        case vga_port::ATTR_INDEX:
            if (regs_.attr_data_next) {
                write_attr(regs_.attr_address & 0x1F, value);
            } else {
                // PAS turning on or off changes the picture.
                regs_.attr_address = value & ATTR_ADDRESS_BITS;
                dirty_ = true;
            }
            regs_.attr_data_next = !regs_.attr_data_next;
            return;
        case vga_port::MISC_WRITE:
            regs_.misc = value;
            return;
        case vga_port::DAC_MASK:
            pel_mask_ = value;
            dirty_ = true;
            return;
        case vga_port::DAC_READ_INDEX:
            dac_read_index_ = value;
            dac_read_phase_ = 0;
            dac_reading_ = true;
            return;
        case vga_port::DAC_WRITE_INDEX:
            dac_write_index_ = value;
            dac_write_phase_ = 0;
            dac_reading_ = false;
            return;
        case vga_port::DAC_DATA:
            write_dac_data(value);
            return;
        case vga_port::CRTC_INDEX:
            regs_.crtc_index = value;
            return;
        case vga_port::CRTC_DATA:
            write_crtc(regs_.crtc_index, value);
            return;
        case vga_port::INPUT_STATUS_1:  // feature control when written
            regs_.feature = value;
            return;
        default:
            return;  // not decoded
    }
}

uint8_t Vga::port_read(uint16_t port, uint64_t now_ns) {
    switch (port) {
        case vga_port::ATTR_INDEX:
            return regs_.attr_address;
        case vga_port::ATTR_READ:
            return regs_.attr[regs_.attr_address & 0x1F];
        case vga_port::MISC_WRITE:  // input status 0
            return 0x00;
        case vga_port::SEQ_INDEX:
            return regs_.seq_index;
        case vga_port::SEQ_DATA:
            return read_seq_port();
        case vga_port::DAC_MASK:
            return pel_mask_;
        case vga_port::DAC_READ_INDEX:  // DAC state: 03h after a read index, 00h after a write
            return dac_reading_ ? 0x03 : 0x00;
        case vga_port::DAC_WRITE_INDEX:
            // One address register serves both directions; after a read
            // index the DAC has fetched that entry and moved on to the next.
            return dac_reading_ ? static_cast<uint8_t>(dac_read_index_ + 1) : dac_write_index_;
        case vga_port::DAC_DATA:
            return read_dac_data();
        case vga_port::FEATURE_READ:
            return regs_.feature;
        case vga_port::MISC_READ:
            return regs_.misc;
        case vga_port::GC_INDEX:
            return regs_.gc_index;
        case vga_port::GC_DATA:
            return regs_.gc[regs_.gc_index];
        case vga_port::CRTC_INDEX:
            return regs_.crtc_index;
        case vga_port::CRTC_DATA:
            return regs_.crtc[regs_.crtc_index];
        case vga_port::INPUT_STATUS_1:
            regs_.attr_data_next = false;
            return input_status_1(now_ns);
        default:
            return 0xFF;
    }
}

// --- Timing ---

// The vertical counts are the CRTC's, with their bits 8 and 9 in the
// overflow register; retrace ends when the line's low four bits reach those
// of CR11. Each scan line is 4/5 active and 1/5 horizontal blanking.
Vga::Timing Vga::timing() const {
    using namespace vga_crtc;
    const std::array<uint8_t, 256>& c = regs_.crtc;
    const uint32_t overflow = c[OVERFLOW];
    auto high = [overflow](int bit_8, int bit_9) {
        return (((overflow >> bit_8) & 1u) << 8) | (((overflow >> bit_9) & 1u) << 9);
    };
    const uint32_t total = c[VERTICAL_TOTAL] + high(0, 5) + 2;
    const uint32_t visible = c[VERTICAL_DISPLAY_END] + high(1, 6) + 1;
    const uint32_t retrace = c[VERTICAL_RETRACE_START] + high(2, 7);
    const uint32_t lines = (c[VERTICAL_RETRACE_END] - retrace) & 0x0F;
    return Timing{total, visible, retrace, lines != 0 ? lines : 16};
}

uint8_t Vga::input_status_1(uint64_t now_ns) const {
    using vga_status::DISPLAY_INACTIVE, vga_status::VERTICAL_RETRACE;
    const uint64_t hz = display_.frame_hz ? display_.frame_hz : 70;
    const uint64_t frame_ns = 1'000'000'000ull / hz;
    const Timing t = timing();
    const uint64_t scaled = (now_ns % frame_ns) * t.total_lines;  // line x frame_ns + position
    const uint64_t line = scaled / frame_ns;
    const uint64_t in_line = scaled % frame_ns;  // 0..frame_ns-1 across one line
    uint8_t status = 0;
    if (line >= t.visible_lines || in_line * 5 >= frame_ns * 4) status |= DISPLAY_INACTIVE;
    if (line >= t.retrace_start && line < t.retrace_start + t.retrace_lines)
        status |= VERTICAL_RETRACE;
    return status;
}

// --- Mode set ---

void Vga::set_display(const DisplayFormat& display) {
    display_ = display;
    dirty_ = true;
}

void Vga::clear_memory() {
    latches_.before_store(mem_.data());
    std::fill(mem_.begin(), mem_.end(), 0u);
    dirty_ = true;
}

// --- Memory for tests and hosts ---

uint8_t Vga::plane_byte(int plane, uint32_t offset) const {
    return static_cast<uint8_t>(mem_[offset & (PLANE_SIZE - 1)] >> (8 * (plane & 3)));
}

void Vga::set_plane_byte(int plane, uint32_t offset, uint8_t value) {
    latches_.before_store(mem_.data());
    const unsigned shift = 8 * (plane & 3);
    uint32_t& word = mem_[offset & (PLANE_SIZE - 1)];
    word = (word & ~(0xFFu << shift)) | (uint32_t{value} << shift);
    dirty_ = true;
}

namespace {
uint32_t chain4_byte_index(const VgaRegisters& r, uint32_t address) {
    const Chain4Masks m = chain4_masks((r.mode_control_2 & vga_seq::LINEAR_CHAIN4) != 0);
    return (address & m.wrap) + 3 * (address & m.spread);
}
}  // namespace

uint8_t Vga::chain4_byte(uint32_t address) const {
    return bytes()[chain4_byte_index(regs_, address)];
}

void Vga::set_chain4_byte(uint32_t address, uint8_t value) {
    latches_.before_store(mem_.data());
    bytes()[chain4_byte_index(regs_, address)] = value;
    dirty_ = true;
}

// --- String operations ---

bool Vga::contiguous(uint32_t offset, uint32_t count, bool backward, uint32_t& address) const {
    if (count == 0) return false;
    const MemoryDecode& d = decoded_;
    // Lowest window offset of the run, as 64-bit so nothing wraps.
    const int64_t low = backward ? int64_t{offset} - (count - 1) : int64_t{offset};
    const int64_t in_map = low - d.map_base;
    if (in_map < 0 || in_map + count > d.map_size) return false;
    const uint64_t first = static_cast<uint64_t>(in_map) + d.bank_base;
    if (first + count > d.space) return false;
    address = static_cast<uint32_t>(backward ? first + count - 1 : first);
    return true;
}

void Vga::fill_general(uint32_t offset, uint8_t value, uint32_t count) {
    const MemoryDecode& d = decoded_;
    // A store never reads, so the latches, and with them the four plane bytes
    // the pipeline produces, are the same for every byte of the run.
    const uint32_t result = vga_pipeline::write_result(d.write, value, latches_.value(mem_.data()));
    const bool uniform = d.map_mask == 0x0F && result == replicate(static_cast<uint8_t>(result));
    const uint32_t in_map = offset - d.map_base;
    if (d.layout == Layout::chain4_linear && uniform && count != 0 && in_map < d.map_size &&
        count <= d.map_size - in_map && in_map + d.bank_base <= d.space - count) {
        // The packed driver's spans: one byte value over linear bytes.
        dirty_ = true;
        std::memset(bytes() + in_map + d.bank_base, static_cast<uint8_t>(result), count);
        return;
    }
    if (uint64_t{offset} + count > 0x100000000ull) {
        // Offsets wrap like the 32-bit counter of the byte loop.
        const uint32_t first = 0u - offset;
        fill_general(offset, value, first);
        fill_general(0, value, count - first);
        return;
    }
    // Only the part of the run inside the memory map is decoded.
    const uint64_t begin = std::max<uint64_t>(offset, d.map_base);
    const uint64_t end =
        std::min<uint64_t>(uint64_t{offset} + count, uint64_t{d.map_base} + d.map_size);
    if (begin >= end) return;
    uint32_t a = (static_cast<uint32_t>(begin) - d.map_base + d.bank_base) & (d.space - 1);
    count = static_cast<uint32_t>(end - begin);
    while (count > 0) {
        // Up to the wrap of video memory.
        const uint32_t n = std::min(count, d.space - a);
        dirty_ = true;
        if (d.layout == Layout::chain4_linear && uniform) {
            std::memset(bytes() + a, static_cast<uint8_t>(result), n);
        } else if (d.layout == Layout::chain4_interleaved && uniform) {
            // Addresses 4k to 4k + 3 are the four bytes of plane word 4k: a
            // word store for each group the run covers whole.
            uint8_t* const all = bytes();
            uint32_t i = 0;
            for (; i < n && ((a + i) & 3) != 0; ++i)
                all[chain4_index(d, a + i)] = static_cast<uint8_t>(result);
            for (; i + 4 <= n; i += 4)
                mem_[a + i] = result;
            for (; i < n; ++i)
                all[chain4_index(d, a + i)] = static_cast<uint8_t>(result);
        } else if (d.layout != Layout::planar) {
            uint8_t* const all = bytes();
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t b = chain4_index(d, a + i);
                const unsigned plane = b & 3;
                if ((d.map_mask >> plane) & 1) all[b] = static_cast<uint8_t>(result >> (8 * plane));
            }
        } else {
            uint32_t* words = mem_.data() + a;
            const uint32_t keep = ~d.write.map_mask32;
            if (keep == 0) {
                fill_words_any(words, n, result);
            } else {
                const uint32_t set = result & d.write.map_mask32;
                for (uint32_t i = 0; i < n; ++i)
                    words[i] = (words[i] & keep) | set;
            }
        }
        a = 0;
        count -= n;
    }
}

void Vga::copy_bytes(uint32_t dst, uint32_t src, uint32_t count, bool backward) {
    const uint32_t step = backward ? ~0u : 1u;
    for (uint32_t i = 0; i < count; ++i, dst += step, src += step)
        mem_write(dst, mem_read(src));
}

// Each word of [low, low + count) read (loading the latches) and written back
// in planar memory: a word's result depends only on that word, so order does
// not matter and the latches end as the last byte's read left them.
void Vga::self_move_planar(uint32_t low, uint32_t count, uint32_t last) {
    uint32_t* const words = mem_.data() + low;
    const uint32_t final_latch = mem_[last];
    const vga_pipeline::WriteState& w = decoded_.write;
    if (w.cpu_free) {
        // word = word ^ ((free_k ^ (word & free_nb)) & store_mask32)
        //      = k ^ (word & nb)
        write_back_words(words, count, w.free_k & w.store_mask32, ~(w.free_nb & w.store_mask32));
    } else {
        self_move_general(words, count);
    }
    latches_.load_planar(final_latch);
}

// The processor byte matters: each word through the whole pipeline.
void Vga::self_move_general(uint32_t* words, uint32_t count) const {
    const MemoryDecode d = decoded_;  // a local the stores cannot alias
    const bool compare = d.read == ReadKind::colour_compare;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t latch = words[i];
        const uint8_t v = compare ? vga_pipeline::colour_compare(latch, d.compare32, d.dont_care32)
                                  : static_cast<uint8_t>(latch >> d.read_shift);
        words[i] = vga_pipeline::write_back(d.write, v, latch);
    }
}

void Vga::copy_general(uint32_t dst, uint32_t src, uint32_t count, bool backward) {
    latches_.before_store(mem_.data());
    uint32_t d, s;
    if (!contiguous(dst, count, backward, d) || !contiguous(src, count, backward, s)) {
        copy_bytes(dst, src, count, backward);
        return;
    }
    dirty_ = true;
    if (decoded_.layout == Layout::planar && d == s) {
        // A move onto itself: the drawing idiom for a run under one bit mask.
        const uint32_t low = backward ? d - (count - 1) : d;
        self_move_planar(low, count, backward ? low : d + (count - 1));
        return;
    }
    // Bytes written before they are read make a byte loop differ from a block
    // move: forward when dst lies inside (src, src + count), backward likewise.
    const bool overlapping = backward ? (d < s && d + count > s) : (d > s && d < s + count);
    if (decoded_.layout == Layout::planar) {
        copy_planar(d, s, dst, src, count, backward, overlapping);
    } else {
        copy_chain4(d, s, dst, src, count, backward, overlapping);
    }
}

// Memory addresses d and s (window offsets dst and src), the run decoded and
// within video memory.
void Vga::copy_chain4(uint32_t d, uint32_t s, uint32_t dst, uint32_t src, uint32_t count,
                      bool backward, bool overlapping) {
    const MemoryDecode dec = decoded_;  // a local the stores cannot alias
    const vga_pipeline::WriteState& w = dec.write;
    uint8_t* const all = bytes();
    const int step = backward ? -1 : 1;
    const bool plain =
        w.plain_replace && w.store_mask32 == ~0u && dec.read == ReadKind::addressed_plane;
    if (plain && dec.layout == Layout::chain4_linear && !overlapping && count > 1) {
        // All but the last byte as a block; the last one through the byte
        // path so the latches end as the byte loop leaves them.
        const uint32_t n = count - 1;
        if (backward) {
            std::memmove(all + d - n + 1, all + s - n + 1, n);
        } else {
            std::memmove(all + d, all + s, n);
        }
        const uint32_t last = n * static_cast<uint32_t>(step);
        mem_write(dst + last, mem_read(src + last));
        return;
    }
    const bool compare = dec.read == ReadKind::colour_compare;
    uint32_t latch = latches_.value(mem_.data());
    for (uint32_t i = 0; i < count; ++i, d += step, s += step) {
        const uint32_t from = chain4_index(dec, s), to = chain4_index(dec, d);
        latch = mem_[from >> 2];
        const uint8_t v = compare
                              ? vga_pipeline::colour_compare(latch, dec.compare32, dec.dont_care32)
                              : static_cast<uint8_t>(latch >> (8 * (from & 3)));
        const unsigned plane = to & 3;
        if ((dec.map_mask >> plane) & 1)
            all[to] = static_cast<uint8_t>(vga_pipeline::write_result(w, v, latch) >> (8 * plane));
    }
    latches_.load(latch);
}

void Vga::copy_planar(uint32_t d, uint32_t s, uint32_t dst, uint32_t src, uint32_t count,
                      bool backward, bool overlapping) {
    const MemoryDecode dec = decoded_;  // a local the stores cannot alias
    const vga_pipeline::WriteState& w = dec.write;
    uint32_t* words = mem_.data();
    const int step = backward ? -1 : 1;
    if (w.writes_latches() && w.map_mask32 == ~0u && !overlapping && count > 1) {
        // Write mode 1 with every plane enabled: a plain move of plane words.
        const uint32_t n = count - 1;
        if (backward) {
            std::memmove(words + d - n + 1, words + s - n + 1, n * sizeof(uint32_t));
        } else {
            std::memmove(words + d, words + s, n * sizeof(uint32_t));
        }
        const uint32_t last = n * static_cast<uint32_t>(step);
        mem_write(dst + last, mem_read(src + last));
        return;
    }
    const bool compare = dec.read == ReadKind::colour_compare;
    uint32_t latch = latches_.value(mem_.data());
    for (uint32_t i = 0; i < count; ++i, d += step, s += step) {
        latch = words[s];
        const uint8_t v = compare
                              ? vga_pipeline::colour_compare(latch, dec.compare32, dec.dont_care32)
                              : static_cast<uint8_t>(latch >> dec.read_shift);
        words[d] = vga_pipeline::merge_planes(words[d], vga_pipeline::write_result(w, v, latch),
                                              w.map_mask32);
    }
    latches_.load_planar(latch);
}

uint32_t Vga::scan_bytes(uint32_t offset, uint8_t value, uint32_t count, bool until_equal) {
    for (uint32_t i = 0; i < count; ++i) {
        if ((mem_read(offset + i) == value) == until_equal) return i;
    }
    return count;
}

// Four plane words at a time: each word's byte as a read would return it,
// in every lane at once (a border scan runs through tens of bytes). Returns
// how many words from `words` are known not to stop the scan, a multiple of
// four; the caller goes on word by word from there.
uint32_t Vga::scan_planar_quads(const uint32_t* words, uint8_t value, uint32_t count,
                                bool until_equal) const {
    using Quad = uint32_t __attribute__((vector_size(16)));
    const MemoryDecode& d = decoded_;
    const Quad compare = {d.compare32, d.compare32, d.compare32, d.compare32};
    const Quad dont_care = {d.dont_care32, d.dont_care32, d.dont_care32, d.dont_care32};
    const uint32_t shift = d.read_shift;
    const bool mode1 = d.read == ReadKind::colour_compare;
    // Read mode 1 gives the complement of the OR of the differing bits.
    const uint32_t target = mode1 ? static_cast<uint8_t>(~value) : value;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Quad w;
        std::memcpy(&w, words + i, sizeof w);
        Quad byte;
        if (mode1) {
            Quad x = (w ^ compare) & dont_care;
            x |= x >> 8;
            x |= x >> 16;
            byte = x & 0xFF;
        } else {
            byte = (w >> shift) & 0xFF;
        }
        const auto stop = until_equal ? byte == target : byte != target;
        uint64_t halves[2];
        std::memcpy(halves, &stop, sizeof halves);
        if ((halves[0] | halves[1]) != 0) break;
    }
    return i;
}

uint32_t Vga::mem_scan(uint32_t offset, uint8_t value, uint32_t count, bool until_equal) {
    uint32_t a;
    if (!contiguous(offset, count, false, a)) return scan_bytes(offset, value, count, until_equal);
    // Locals the loops cannot alias; the latches end as the last read left them.
    const MemoryDecode d = decoded_;
    const uint32_t* words = mem_.data();
    const bool compare = d.read == ReadKind::colour_compare;
    uint32_t i = 0;
    if (d.layout == Layout::chain4_linear && !compare) {
        const uint8_t* all = bytes() + a;
        if (until_equal) {
            const void* hit = std::memchr(all, value, count);
            i = hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - all) : count;
        } else {
            while (i < count && all[i] == value)
                ++i;
        }
        latches_.load(words[(a + std::min(i, count - 1)) >> 2]);
        return i;
    }
    if (d.layout != Layout::planar) {
        const uint8_t* all = bytes();
        for (; i < count; ++i) {
            const uint32_t b = chain4_index(d, a + i);
            const uint8_t v =
                compare ? vga_pipeline::colour_compare(words[b >> 2], d.compare32, d.dont_care32)
                        : all[b];
            if ((v == value) == until_equal) break;
        }
        latches_.load(words[chain4_index(d, a + std::min(i, count - 1)) >> 2]);
        return i;
    }
    i = scan_planar_quads(words + a, value, count, until_equal);
    for (; i < count; ++i) {
        const uint32_t latch = words[a + i];
        const uint8_t v = compare ? vga_pipeline::colour_compare(latch, d.compare32, d.dont_care32)
                                  : static_cast<uint8_t>(latch >> d.read_shift);
        if ((v == value) == until_equal) break;
    }
    latches_.load_planar(words[a + std::min(i, count - 1)]);
    return i;
}

}  // namespace pc
