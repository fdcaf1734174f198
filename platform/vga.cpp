// The VGA adapter: register files, decoding, the string-operation fast paths
// and input status 1. The per-byte paths are inline in vga.h.
#include "platform/vga.h"

#include <algorithm>
#include <cstring>

namespace pc {

using vga_pipeline::expand_nibble;
using vga_pipeline::replicate;

namespace {

// Trident 8900-family chip version, answered by a read of sequencer 0Bh.
constexpr uint8_t CHIP_VERSION = 0x04;

constexpr std::array<uint8_t, 16> EGA_PALETTE = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Memory map of graphics controller 06h bits 2-3: window offset and length.
struct MapWindow {
    uint32_t base, size;
};
constexpr MapWindow MEMORY_MAPS[4] = {
    {0x00000, 0x20000}, {0x00000, 0x10000}, {0x10000, 0x08000}, {0x18000, 0x08000}};

}  // namespace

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
    for (int i = 0; i < 16; ++i)
        attr_[i] = EGA_PALETTE[i];
    set_display(DisplayFormat{});
    dirty_ = true;
}

// --- Registers ---

vga_pipeline::WriteRegisters Vga::write_registers() const {
    return vga_pipeline::WriteRegisters{
        static_cast<uint8_t>(gc_[vga_gc::MODE] & 3),
        static_cast<uint8_t>(gc_[vga_gc::ROTATE] & 7),
        static_cast<vga_pipeline::Alu>((gc_[vga_gc::ROTATE] >> 3) & 3),
        static_cast<uint8_t>(gc_[vga_gc::SET_RESET] & 0x0F),
        static_cast<uint8_t>(gc_[vga_gc::ENABLE_SET_RESET] & 0x0F),
        gc(vga_gc::BIT_MASK)};
}

void Vga::decode_write() {
    const vga_pipeline::WriteState old = write_;
    write_ = vga_pipeline::decode_write(write_registers(), write_);
    // Routines set the same mode and function again at every call, and the
    // table depends only on these four.
    if (set_reset_words_ready_ && old.fixed_select == write_.fixed_select &&
        old.alu_a == write_.alu_a && old.alu_b == write_.alu_b && old.alu_c == write_.alu_c)
        return;
    for (uint8_t value = 0; value < set_reset_fixed_.size(); ++value) {
        vga_pipeline::WriteState w = write_;
        vga_pipeline::set_set_reset(w, value);
        set_reset_fixed_[value] = w.fixed;
        set_reset_k_[value] = w.free_k;
        set_reset_nb_[value] = w.free_nb;
    }
    set_reset_words_ready_ = true;
}

void Vga::decode_gc(uint8_t index) {
    const uint8_t v = gc_[index];
    switch (index) {
        case vga_gc::SET_RESET:
        case vga_gc::ENABLE_SET_RESET:
        case vga_gc::ROTATE:
            decode_write();
            refresh_paths();
            break;
        case vga_gc::COLOUR_COMPARE:
            compare32_ = expand_nibble(v & 0x0F);
            break;
        case vga_gc::READ_MAP:
            read_shift_ = static_cast<uint8_t>(8 * (v & 3));
            break;
        case vga_gc::MODE:
            decode_write();
            read_mode1_ = (v & 0x08) != 0;
            refresh_paths();
            break;
        case vga_gc::MISC: {
            const MapWindow& map = MEMORY_MAPS[(v >> 2) & 3];
            map_base_ = map.base;
            map_size_ = map.size;
            refresh_paths();
            break;
        }
        case vga_gc::DONT_CARE:
            dont_care32_ = expand_nibble(v & 0x0F);
            break;
        case vga_gc::BIT_MASK:
            vga_pipeline::set_bit_mask(write_, v);
            break;
        default:
            break;
    }
}

void Vga::write_seq_slow(uint8_t index, uint8_t value) {
    if (index == vga_seq::VERSION) {
        // A write to the version register selects the old register set.
        new_set_ = false;
        seq_[index] = value;
        return;
    }
    if (new_set_ && index == vga_seq::MODE_CONTROL_2) {
        new_0d_ = value;
        return;
    }
    if (new_set_ && index == vga_seq::MODE_CONTROL_1) {
        select_bank(value);
        return;
    }
    seq_[index] = value;
    switch (index) {
        case vga_seq::CLOCKING:
            dirty_ = true;
            break;
        case vga_seq::MAP_MASK:
            map_mask_ = value & 0x0F;
            vga_pipeline::set_map_mask(write_, map_mask_);
            refresh_paths();
            break;
        case vga_seq::MEMORY_MODE:
            settle_latch();  // deferred latches exist only in chain-4
            chain4_ = (value & vga_seq::CHAIN4) != 0;
            refresh_paths();
            dirty_ = true;
            break;
        default:
            break;
    }
}

uint8_t Vga::seq(uint8_t index) const {
    return index == vga_seq::VERSION ? CHIP_VERSION : seq_[index];
}

uint8_t Vga::read_seq_port() {
    const uint8_t index = seq_index_;
    if (index == vga_seq::VERSION) {
        // Reading the version register selects the new register set.
        new_set_ = true;
        return CHIP_VERSION;
    }
    if (new_set_ && index == vga_seq::MODE_CONTROL_2) return new_0d_;
    if (new_set_ && index == vga_seq::MODE_CONTROL_1) return new_0e_;
    return seq_[index];
}

void Vga::write_crtc(uint8_t index, uint8_t value) {
    crtc_[index] = value;
    dirty_ = true;
}

void Vga::write_attr(uint8_t index, uint8_t value) {
    index &= 0x1F;
    // The palette registers hold 6 bits; the others keep all 8.
    attr_[index] = index < 0x10 ? (value & 0x3F) : value;
    dirty_ = true;
}

void Vga::write_dac(uint8_t index, Rgb value) {
    dac_[index] = Rgb{static_cast<uint8_t>(value.r & 0x3F), static_cast<uint8_t>(value.g & 0x3F),
                      static_cast<uint8_t>(value.b & 0x3F)};
    dirty_ = true;
}

// --- Ports ---

void Vga::write_port_slow(uint16_t port, uint8_t value) {
    switch (port) {
        case vga_port::ATTR_INDEX:
            if (attr_data_next_) {
                write_attr(attr_address_ & 0x1F, value);
            } else {
                // PAS turning on or off changes the picture.
                attr_address_ = value & 0x3F;
                dirty_ = true;
            }
            attr_data_next_ = !attr_data_next_;
            return;
        case vga_port::MISC_WRITE:
            misc_ = value;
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
            dac_pending_[dac_write_phase_] = value & 0x3F;
            if (++dac_write_phase_ == 3) {
                write_dac(dac_write_index_, Rgb{dac_pending_[0], dac_pending_[1], dac_pending_[2]});
                ++dac_write_index_;
                dac_write_phase_ = 0;
            }
            return;
        case vga_port::CRTC_INDEX:
            crtc_index_ = value;
            return;
        case vga_port::CRTC_DATA:
            write_crtc(crtc_index_, value);
            return;
        case vga_port::INPUT_STATUS_1:  // feature control when written
            feature_ = value;
            return;
        default:
            return;  // not decoded
    }
}

uint8_t Vga::port_read(uint16_t port, uint64_t now_ns) {
    switch (port) {
        case vga_port::ATTR_INDEX:
            return attr_address_;
        case vga_port::ATTR_READ:
            return attr_[attr_address_ & 0x1F];
        case vga_port::MISC_WRITE:  // input status 0
            return 0x00;
        case vga_port::SEQ_INDEX:
            return seq_index_;
        case vga_port::SEQ_DATA:
            return read_seq_port();
        case vga_port::DAC_MASK:
            return pel_mask_;
        case vga_port::DAC_READ_INDEX:  // DAC state: 03h after a read index, 00h after a write
                                        // index
            return dac_reading_ ? 0x03 : 0x00;
        case vga_port::DAC_WRITE_INDEX:
            return dac_write_index_;
        case vga_port::DAC_DATA: {
            const Rgb c = dac_[dac_read_index_];
            const uint8_t v = dac_read_phase_ == 0 ? c.r : dac_read_phase_ == 1 ? c.g : c.b;
            if (++dac_read_phase_ == 3) {
                dac_read_phase_ = 0;
                ++dac_read_index_;
            }
            return v;
        }
        case 0x3CA:  // feature control read
            return feature_;
        case vga_port::MISC_READ:
            return misc_;
        case vga_port::GC_INDEX:
            return gc_index_;
        case vga_port::GC_DATA:
            return gc(gc_index_);
        case vga_port::CRTC_INDEX:
            return crtc_index_;
        case vga_port::CRTC_DATA:
            return crtc_[crtc_index_];
        case vga_port::INPUT_STATUS_1:
            attr_data_next_ = false;
            return input_status_1(now_ns);
        default:
            return 0xFF;
    }
}

// --- Timing ---

// Frames are VGA-like: each scan line is 4/5 active and 1/5 horizontal
// blanking; after the last visible scan line come ten lines of blanking, two
// lines of vertical retrace, then blanking to the end of the frame. Totals are
// those of the common monitor timings (449 lines at 70 Hz, 525 for 480 lines,
// 628 for 600, 806 for 768).
Vga::Timing Vga::timing(const DisplayFormat& display) {
    const uint32_t visible = display.scan_lines ? display.scan_lines : 400;
    uint32_t total;
    if (visible <= 400) {
        total = 449;
    } else if (visible <= 480) {
        total = 525;
    } else if (visible <= 600) {
        total = 628;
    } else if (visible <= 768) {
        total = 806;
    } else {
        total = visible + visible / 20 + 16;
    }
    return Timing{total, visible, visible + 10, 2};
}

uint8_t Vga::input_status_1(uint64_t now_ns) const {
    constexpr uint8_t DISPLAY_INACTIVE = 0x01, VERTICAL_RETRACE = 0x08;
    const uint64_t hz = display_.frame_hz ? display_.frame_hz : 70;
    const uint64_t frame_ns = 1'000'000'000ull / hz;
    const Timing t = timing(display_);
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
    const bool text = display.format == PixelFormat::text;
    const bool chain4 = display.format == PixelFormat::chain4_256;
    const uint32_t scan_lines = display.scan_lines ? display.scan_lines : 400;
    const uint32_t height = display.height ? display.height : scan_lines;
    const uint32_t row_scans = text ? 16 : std::max<uint32_t>(1, scan_lines / height);

    std::array<uint8_t, 16> palette;
    std::copy(attr_.begin(), attr_.begin() + 16, palette.begin());
    seq_.fill(0);
    gc_.fill(0);
    crtc_.fill(0);
    attr_.fill(0);
    std::copy(palette.begin(), palette.end(), attr_.begin());

    // Sequencer: 8-dot clock (9 in text), all planes, chain-4 for 256 colours.
    seq_[0x00] = 0x03;
    seq_[vga_seq::CLOCKING] = text ? 0x00 : 0x01;
    seq_[vga_seq::MAP_MASK] = text ? 0x03 : 0x0F;
    seq_[vga_seq::MEMORY_MODE] = text ? 0x02 : chain4 ? 0x0E : 0x06;
    new_set_ = false;
    new_0d_ = 0;
    select_bank(BANK_INVERT);  // bank 0

    // Graphics controller: write mode 0, replace, all bits; map A0000h 64 KB,
    // or 128 KB when a plane holds more than 64 KB of the picture.
    const uint32_t plane_bytes = uint32_t{display.width} / 8 * scan_lines / row_scans;
    gc_[vga_gc::MODE] = text ? 0x10 : chain4 ? 0x40 : 0x00;
    gc_[vga_gc::MISC] = text ? 0x0E : (!chain4 && plane_bytes > 0x10000) ? 0x01 : 0x05;
    gc_[vga_gc::DONT_CARE] = text ? 0x00 : 0x0F;
    gc_[vga_gc::BIT_MASK] = 0xFF;

    // CRTC: start 0, offset for the line width, line compare 3FFh, timings
    // consistent with Timing above.
    const Timing t = timing(display);
    const uint32_t vt = t.total_lines - 2, vde = scan_lines - 1, vrs = t.retrace_start;
    const uint32_t vbs = scan_lines + 7, lc = 0x3FF;
    auto bit = [](uint32_t v, int n, int to) { return static_cast<uint8_t>(((v >> n) & 1) << to); };
    crtc_[0x06] = static_cast<uint8_t>(vt);
    crtc_[vga_crtc::OVERFLOW] = bit(vt, 8, 0) | bit(vde, 8, 1) | bit(vrs, 8, 2) | bit(vbs, 8, 3) |
                                bit(lc, 8, 4) | bit(vt, 9, 5) | bit(vde, 9, 6) | bit(vrs, 9, 7);
    crtc_[vga_crtc::MAX_SCAN_LINE] =
        bit(lc, 9, 6) | bit(vbs, 9, 5) | static_cast<uint8_t>((row_scans - 1) & 0x1F);
    crtc_[0x10] = static_cast<uint8_t>(vrs);
    crtc_[0x11] = static_cast<uint8_t>((vrs + t.retrace_lines) & 0x0F);
    crtc_[0x12] = static_cast<uint8_t>(vde);
    crtc_[vga_crtc::OFFSET] = static_cast<uint8_t>(text     ? display.width / 18
                                                   : chain4 ? display.width / 8
                                                            : display.width / 16);
    crtc_[0x14] = chain4 ? 0x40 : 0x00;
    crtc_[0x15] = static_cast<uint8_t>(vbs);
    crtc_[0x16] = static_cast<uint8_t>(t.total_lines - 1);
    crtc_[0x17] = chain4 ? 0xA3 : 0xE3;
    crtc_[vga_crtc::LINE_COMPARE] = 0xFF;

    // Attribute controller: graphics mode control, all planes, no panning.
    attr_[vga_attr::MODE_CONTROL] = text ? 0x0C : chain4 ? 0x41 : 0x01;
    attr_[vga_attr::PLANE_ENABLE] = 0x0F;
    attr_[vga_attr::PANNING] = text ? 0x08 : 0x00;
    attr_address_ = vga_attr::PAS;
    attr_data_next_ = false;
    pel_mask_ = 0xFF;

    for (int i = 0; i <= vga_gc::BIT_MASK; ++i)
        decode_gc(static_cast<uint8_t>(i));
    map_mask_ = seq_[vga_seq::MAP_MASK] & 0x0F;
    vga_pipeline::set_map_mask(write_, map_mask_);
    settle_latch();
    chain4_ = (seq_[vga_seq::MEMORY_MODE] & vga_seq::CHAIN4) != 0;
    refresh_paths();
    seq_index_ = gc_index_ = crtc_index_ = 0;
    dirty_ = true;
}

void Vga::clear_memory() {
    settle_latch();
    std::fill(mem_.begin(), mem_.end(), 0u);
    dirty_ = true;
}

// --- Memory for tests and hosts ---

uint8_t Vga::plane_byte(int plane, uint32_t offset) const {
    return static_cast<uint8_t>(mem_[offset & (PLANE_SIZE - 1)] >> (8 * (plane & 3)));
}

void Vga::set_plane_byte(int plane, uint32_t offset, uint8_t value) {
    settle_latch();
    const unsigned shift = 8 * (plane & 3);
    uint32_t& word = mem_[offset & (PLANE_SIZE - 1)];
    word = (word & ~(0xFFu << shift)) | (uint32_t{value} << shift);
    dirty_ = true;
}

// --- String operations ---

bool Vga::contiguous(uint32_t offset, uint32_t count, bool backward, uint32_t& address) const {
    if (count == 0) return false;
    // Lowest window offset of the run, as 64-bit so nothing wraps.
    const int64_t low = backward ? int64_t{offset} - (count - 1) : int64_t{offset};
    const int64_t in_map = low - map_base_;
    if (in_map < 0 || in_map + count > map_size_) return false;
    const uint64_t first = static_cast<uint64_t>(in_map) + bank_base_;
    const uint64_t limit = chain4_ ? CHAIN4_SIZE : PLANE_SIZE;
    if (first + count > limit) return false;
    address = static_cast<uint32_t>(backward ? first + count - 1 : first);
    return true;
}

void Vga::fill_general(uint32_t offset, uint8_t value, uint32_t count) {
    // A store never reads, so the latches, and with them the four plane bytes
    // the pipeline produces, are the same for every byte of the run.
    const uint32_t result = vga_pipeline::write_result(write_, value, latch_);
    const uint32_t in_map = offset - map_base_;
    if (chain4_ && count != 0 && in_map < map_size_ && count <= map_size_ - in_map &&
        in_map + bank_base_ <= CHAIN4_SIZE - count && map_mask_ == 0x0F &&
        result == replicate(static_cast<uint8_t>(result))) {
        // The packed driver's spans: one byte value over linear bytes.
        dirty_ = true;
        std::memset(linear() + in_map + bank_base_, static_cast<uint8_t>(result), count);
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
    const uint64_t begin = std::max<uint64_t>(offset, map_base_);
    const uint64_t end =
        std::min<uint64_t>(uint64_t{offset} + count, uint64_t{map_base_} + map_size_);
    if (begin >= end) return;
    const uint32_t limit = chain4_ ? CHAIN4_SIZE : PLANE_SIZE;
    uint32_t a = (static_cast<uint32_t>(begin) - map_base_ + bank_base_) & (limit - 1);
    count = static_cast<uint32_t>(end - begin);
    while (count > 0) {
        // Up to the wrap of video memory.
        const uint32_t n = std::min(count, limit - a);
        dirty_ = true;
        if (chain4_) {
            uint8_t* bytes = linear() + a;
            if (map_mask_ == 0x0F && result == replicate(static_cast<uint8_t>(result))) {
                std::memset(bytes, static_cast<uint8_t>(result), n);
            } else {
                for (uint32_t i = 0; i < n; ++i) {
                    const unsigned plane = (a + i) & 3;
                    if ((map_mask_ >> plane) & 1)
                        bytes[i] = static_cast<uint8_t>(result >> (8 * plane));
                }
            }
        } else {
            uint32_t* words = mem_.data() + a;
            const uint32_t keep = ~write_.map_mask32;
            if (keep == 0) {
                fill_words_any(words, n, result);
            } else {
                const uint32_t set = result & write_.map_mask32;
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
    if (write_.cpu_free) {
        // word = word ^ ((free_k ^ (word & free_nb)) & store_mask32)
        //      = constant ^ (word & keep_mask)
        const uint32_t constant = write_.free_k & write_.store_mask32;
        const uint32_t keep_mask = ~(write_.free_nb & write_.store_mask32);
        if (keep_mask == 0) {
            // Set/reset replacing every bit of every enabled plane: a fill.
            fill_words_any(words, count, constant);
        } else if (keep_mask == ~0u) {
            if (constant != 0) {  // XOR; 0 changes nothing
                for (uint32_t i = 0; i < count; ++i)
                    words[i] ^= constant;
            }
        } else {
            for (uint32_t i = 0; i < count; ++i)
                words[i] = constant ^ (words[i] & keep_mask);
        }
    } else {
        self_move_general(words, count);
    }
    latch_ = final_latch;
}

// The processor byte matters: each word through the whole pipeline.
void Vga::self_move_general(uint32_t* words, uint32_t count) const {
    const vga_pipeline::WriteState w = write_;  // a local the stores cannot alias
    const bool mode1 = read_mode1_;
    const uint32_t compare = compare32_, dont_care = dont_care32_;
    const unsigned shift = read_shift_;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t latch = words[i];
        const uint8_t v = mode1 ? vga_pipeline::colour_compare(latch, compare, dont_care)
                                : static_cast<uint8_t>(latch >> shift);
        words[i] = vga_pipeline::write_back(w, v, latch);
    }
}

void Vga::copy_general(uint32_t dst, uint32_t src, uint32_t count, bool backward) {
    settle_latch();
    uint32_t d, s;
    if (!contiguous(dst, count, backward, d) || !contiguous(src, count, backward, s)) {
        copy_bytes(dst, src, count, backward);
        return;
    }
    dirty_ = true;
    const int step = backward ? -1 : 1;
    if (!chain4_ && d == s) {
        // A move onto itself: the drawing idiom for a run under one bit mask.
        const uint32_t low = backward ? d - (count - 1) : d;
        self_move_planar(low, count, backward ? low : d + (count - 1));
        return;
    }
    // Bytes written before they are read make a byte loop differ from a block
    // move: forward when dst lies inside (src, src + count), backward likewise.
    const bool overlapping = backward ? (d < s && d + count > s) : (d > s && d < s + count);
    const vga_pipeline::WriteState w = write_;  // a local the stores cannot alias
    const bool mode1 = read_mode1_;
    const uint32_t compare = compare32_, dont_care = dont_care32_;
    uint32_t latch = latch_;

    if (chain4_) {
        uint8_t* bytes = linear();
        const vga_pipeline::WriteRegisters r = write_registers();
        const bool plain = r.mode == 0 && r.rotate == 0 && r.alu == vga_pipeline::Alu::replace &&
                           r.enable_sr == 0 && r.bit_mask == 0xFF && map_mask_ == 0x0F && !mode1;
        if (plain && !overlapping && count > 1) {
            // All but the last byte as a block; the last one through the byte
            // path so the latches end as the byte loop leaves them.
            const uint32_t n = count - 1;
            if (backward) {
                std::memmove(bytes + d - n + 1, bytes + s - n + 1, n);
            } else {
                std::memmove(bytes + d, bytes + s, n);
            }
            const uint32_t last = n * static_cast<uint32_t>(step);
            mem_write(dst + last, mem_read(src + last));
            return;
        }
        const uint8_t map_mask = map_mask_;
        for (uint32_t i = 0; i < count; ++i, d += step, s += step) {
            latch = mem_[s >> 2];
            const uint8_t v = mode1 ? vga_pipeline::colour_compare(latch, compare, dont_care)
                                    : static_cast<uint8_t>(latch >> (8 * (s & 3)));
            const unsigned plane = d & 3;
            if ((map_mask >> plane) & 1)
                bytes[d] =
                    static_cast<uint8_t>(vga_pipeline::write_result(w, v, latch) >> (8 * plane));
        }
        latch_ = latch;
        return;
    }

    uint32_t* words = mem_.data();
    if ((gc_[vga_gc::MODE] & 3) == 1 && w.map_mask32 == ~0u && !overlapping && count > 1) {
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
    const unsigned shift = read_shift_;
    for (uint32_t i = 0; i < count; ++i, d += step, s += step) {
        latch = words[s];
        const uint8_t v = mode1 ? vga_pipeline::colour_compare(latch, compare, dont_care)
                                : static_cast<uint8_t>(latch >> shift);
        words[d] = vga_pipeline::merge_planes(words[d], vga_pipeline::write_result(w, v, latch),
                                              w.map_mask32);
    }
    latch_ = latch;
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
    const Quad compare = {compare32_, compare32_, compare32_, compare32_};
    const Quad dont_care = {dont_care32_, dont_care32_, dont_care32_, dont_care32_};
    const uint32_t shift = read_shift_;
    const bool mode1 = read_mode1_;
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
    settle_latch();
    uint32_t a;
    if (!contiguous(offset, count, false, a)) return scan_bytes(offset, value, count, until_equal);
    if (chain4_ && !read_mode1_) {
        const uint8_t* bytes = linear() + a;
        uint32_t i = 0;
        if (until_equal) {
            const void* hit = std::memchr(bytes, value, count);
            i = hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - bytes) : count;
        } else {
            while (i < count && bytes[i] == value)
                ++i;
        }
        latch_ = mem_[(a + std::min(i, count - 1)) >> 2];
        return i;
    }
    // Locals the loop cannot alias; the latches end as the last read left them.
    const uint32_t* words = mem_.data();
    const uint32_t compare = compare32_, dont_care = dont_care32_;
    uint32_t i = 0;
    if (chain4_) {
        for (; i < count; ++i) {
            const uint8_t v = vga_pipeline::colour_compare(words[(a + i) >> 2], compare, dont_care);
            if ((v == value) == until_equal) break;
        }
        latch_ = words[(a + std::min(i, count - 1)) >> 2];
        return i;
    }
    const bool mode1 = read_mode1_;
    const unsigned shift = read_shift_;
    i = scan_planar_quads(words + a, value, count, until_equal);
    for (; i < count; ++i) {
        const uint32_t latch = words[a + i];
        const uint8_t v = mode1 ? vga_pipeline::colour_compare(latch, compare, dont_care)
                                : static_cast<uint8_t>(latch >> shift);
        if ((v == value) == until_equal) break;
    }
    latch_ = words[a + std::min(i, count - 1)];
    return i;
}

}  // namespace pc
