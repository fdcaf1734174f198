// The VGA's processor-side data paths as small pure functions: the write
// pipeline (rotate, set/reset, logic unit, bit mask, plane mask) and the
// colour compare of read mode 1.
//
// A 32-bit "plane word" carries one byte per plane: plane p in bits 8p..8p+7.
// The four latches are one such word, and so is one offset of video memory.
#pragma once
#include <array>
#include <cstdint>

namespace pc::vga_pipeline {

// The memory paths run these per byte, so the ones they use are forced inline.

// Graphics controller 03h bits 3-4.
enum class Alu : uint8_t { replace = 0, and_latch = 1, or_latch = 2, xor_latch = 3 };

// The same byte in every plane.
[[gnu::always_inline]] constexpr uint32_t replicate(uint8_t byte) {
    return byte * 0x01010101u;
}

// Bit p of a nibble becomes byte p as FFh (1) or 00h (0): set/reset, enable
// set/reset, map mask and the processor byte of write mode 2 all take this form.
constexpr uint32_t expand_nibble(uint8_t nibble) {
    uint32_t word = 0;
    for (int p = 0; p < 4; ++p) {
        if (nibble & (1u << p)) word |= 0xFFu << (8 * p);
    }
    return word;
}

// Data rotate (graphics controller 03h bits 0-2): rotate right by `count`.
[[gnu::always_inline]] constexpr uint8_t rotate_right(uint8_t value, unsigned count) {
    count &= 7;
    return static_cast<uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

[[gnu::always_inline]] constexpr uint32_t logic_unit(Alu alu, uint32_t value, uint32_t latch) {
    switch (alu) {
        case Alu::replace:
            return value;
        case Alu::and_latch:
            return value & latch;
        case Alu::or_latch:
            return value | latch;
        case Alu::xor_latch:
            return value ^ latch;
    }
    return value;
}

// Where `mask` has 1 bits the result, elsewhere the latch.
[[gnu::always_inline]] constexpr uint32_t select_bits(uint32_t result, uint32_t latch,
                                                      uint32_t mask) {
    return (result & mask) | (latch & ~mask);
}

// The registers that shape a write, as programmed.
struct WriteRegisters {
    uint8_t mode = 0;         // graphics controller 05h bits 0-1
    uint8_t rotate = 0;       // 03h bits 0-2
    Alu alu = Alu::replace;   // 03h bits 3-4
    uint8_t set_reset = 0;    // 00h bits 0-3
    uint8_t enable_sr = 0;    // 01h bits 0-3
    uint8_t bit_mask = 0xFF;  // 08h
};

// The four plane bytes a write produces before the map mask, step by step as
// the hardware does it. This is the definition; write_result is its fast form.
constexpr uint32_t reference_write(const WriteRegisters& r, uint8_t cpu, uint32_t latch) {
    const uint32_t set_reset32 = expand_nibble(r.set_reset & 0x0F);
    const uint32_t enable_sr32 = expand_nibble(r.enable_sr & 0x0F);
    const uint32_t bit_mask32 = replicate(r.bit_mask);
    switch (r.mode & 3) {
        case 0: {
            uint32_t value = replicate(rotate_right(cpu, r.rotate));
            value = (value & ~enable_sr32) | (set_reset32 & enable_sr32);
            return select_bits(logic_unit(r.alu, value, latch), latch, bit_mask32);
        }
        case 1:
            return latch;
        case 2:
            return select_bits(logic_unit(r.alu, expand_nibble(cpu & 0x0F), latch), latch,
                               bit_mask32);
        default: {
            const uint32_t mask = replicate(rotate_right(cpu, r.rotate)) & bit_mask32;
            return select_bits(logic_unit(r.alu, set_reset32, latch), latch, mask);
        }
    }
}

// The write registers decoded into masks, once per register change, so that a
// write is straight-line code for every mode and function:
//   rotated = the processor byte rotated, in every plane
//   value   = ((rotated & from_rotated) | (nibble & from_nibble)) & keep | fixed
//   result  = (value & A) ^ (latch & (B ^ (value & C)))   (the ALU)
//   mask    = bit_mask32 & mode_mask & (rotated | mask_or)
//   planes  = latch ^ ((result ^ latch) & mask)
// Mode 1 is mode 0 with an empty mask: every bit comes from the latch.
//
// When the processor byte does not matter (cpu_free), value is `fixed` and
// the planes reduce to latch ^ ((free_k ^ (latch & free_nb)) & bit_mask32 &
// mode_mask), with free_k = fixed & A,  free_nb = ~(B ^ (fixed & C)).
// Invariant: fixed, free_k and free_nb always follow set/reset, enable
// set/reset, the mode and the function; store_mask32 follows the bit mask,
// the mode and the map mask. The setters below keep them so for the
// registers that change per primitive (bit mask, set/reset) without a full
// decode.
struct WriteState {
    uint8_t rotate = 0;
    uint32_t from_rotated = ~0u, from_nibble = 0;
    uint32_t keep = ~0u, fixed = 0;
    uint32_t fixed_select = 0;  // the set/reset planes that make up `fixed`
    uint32_t alu_a = ~0u, alu_b = 0, alu_c = 0;
    uint32_t mode_mask = ~0u, mask_or = ~0u;
    uint32_t free_k = 0, free_nb = ~0u;
    bool cpu_free = false;           // value and mask do not depend on the processor byte
    bool plain_replace = false;      // mode 0, no rotation, replace, no set/reset: the byte itself
    uint32_t bit_mask32 = ~0u;       // 08h in every plane; changes per pixel, set on its own
    uint32_t map_mask32 = ~0u;       // sequencer 02h expanded; applied by the caller
    uint32_t mode_map_mask32 = ~0u;  // mode_mask & map_mask32
    uint32_t store_mask32 = ~0u;     // bit_mask32 & mode_map_mask32: the bits a write can change

    constexpr bool operator==(const WriteState&) const = default;
    // Write mode 1: every plane takes its latch.
    constexpr bool writes_latches() const { return mode_mask == 0; }
};

// Byte p is FFh where bit p of the index is set: write mode 2's colour.
constexpr std::array<uint32_t, 16> make_nibble_table() {
    std::array<uint32_t, 16> table{};
    for (int n = 0; n < 16; ++n)
        table[n] = expand_nibble(static_cast<uint8_t>(n));
    return table;
}
inline constexpr std::array<uint32_t, 16> NIBBLE_PLANES = make_nibble_table();

// The cpu_free constants from fixed and the ALU.
[[gnu::always_inline]] constexpr void refresh_free(WriteState& w) {
    w.free_k = w.fixed & w.alu_a;
    w.free_nb = ~(w.alu_b ^ (w.fixed & w.alu_c));
}

// Graphics controller 08h: the only write register that changes per pixel.
[[gnu::always_inline]] constexpr void set_bit_mask(WriteState& w, uint8_t bit_mask) {
    w.bit_mask32 = replicate(bit_mask);
    w.store_mask32 = w.bit_mask32 & w.mode_map_mask32;
}

// Sequencer 02h bits 0-3.
[[gnu::always_inline]] constexpr void set_map_mask(WriteState& w, uint8_t map_mask) {
    w.map_mask32 = expand_nibble(map_mask & 0x0F);
    w.mode_map_mask32 = w.mode_mask & w.map_mask32;
    w.store_mask32 = w.bit_mask32 & w.mode_map_mask32;
}

// Graphics controller 00h: changes per primitive (the drawing colour).
[[gnu::always_inline]] constexpr void set_set_reset(WriteState& w, uint8_t set_reset) {
    w.fixed = NIBBLE_PLANES[set_reset & 0x0F] & w.fixed_select;
    refresh_free(w);
}

constexpr WriteState decode_write(const WriteRegisters& r, WriteState w = {}) {
    const uint32_t set_reset32 = expand_nibble(r.set_reset & 0x0F);
    const uint32_t enable_sr32 = expand_nibble(r.enable_sr & 0x0F);
    const uint8_t mode = r.mode & 3;
    w.rotate = r.rotate & 7;
    w.from_rotated = mode == 2 ? 0 : ~0u;
    w.from_nibble = mode == 2 ? ~0u : 0;
    w.keep = mode == 0 ? ~enable_sr32 : mode == 3 ? 0 : ~0u;
    w.fixed_select = mode == 0 ? enable_sr32 : mode == 3 ? ~0u : 0;
    w.fixed = set_reset32 & w.fixed_select;
    // replace: v; AND: v & l; OR: v ^ l ^ (v & l); XOR: v ^ l.
    const bool a = r.alu != Alu::and_latch;
    const bool b = r.alu == Alu::or_latch || r.alu == Alu::xor_latch;
    const bool c = r.alu == Alu::and_latch || r.alu == Alu::or_latch;
    w.alu_a = a ? ~0u : 0;
    w.alu_b = b ? ~0u : 0;
    w.alu_c = c ? ~0u : 0;
    w.mode_mask = mode == 1 ? 0 : ~0u;
    w.mask_or = mode == 3 ? 0 : ~0u;
    w.mode_map_mask32 = w.mode_mask & w.map_mask32;
    w.cpu_free = mode == 1 || (mode == 0 && (r.enable_sr & 0x0F) == 0x0F);
    w.plain_replace =
        mode == 0 && w.rotate == 0 && r.alu == Alu::replace && (r.enable_sr & 0x0F) == 0;
    refresh_free(w);
    set_bit_mask(w, r.bit_mask);
    return w;
}

// The four plane bytes a write produces, before the map mask.
[[gnu::always_inline]] constexpr uint32_t write_result(const WriteState& w, uint8_t cpu,
                                                       uint32_t latch) {
    if (w.cpu_free) {
        // Mode 0 with set/reset for every plane, or mode 1: the processor
        // byte does not matter, the common case of a pixel write.
        //   latch ^ ((free_k ^ (latch & free_nb)) & m)
        //     = (free_k & m) ^ (latch & ~(free_nb & m))
        // the second form two steps from the latch, the rest computed aside.
        const uint32_t m = w.bit_mask32 & w.mode_mask;
        return (w.free_k & m) ^ (latch & ~(w.free_nb & m));
    }
    const uint32_t rotated = replicate(rotate_right(cpu, w.rotate));
    const uint32_t spread =
        (rotated & w.from_rotated) | (NIBBLE_PLANES[cpu & 0x0F] & w.from_nibble);
    const uint32_t value = (spread & w.keep) | w.fixed;
    const uint32_t mask = w.bit_mask32 & w.mode_mask & (rotated | w.mask_or);
    const uint32_t result = (value & w.alu_a) ^ (latch & (w.alu_b ^ (value & w.alu_c)));
    return latch ^ ((result ^ latch) & mask);
}

// A write back to the word the latches were just loaded from (a read and a
// write of one address, as xchg and a self-move do): the new memory word,
// map mask applied. Equals merge_planes(latch, write_result(...), map_mask32).
// This form for cpu_free: as in write_result, with the map mask folded in.
[[gnu::always_inline]] constexpr uint32_t write_back_free(const WriteState& w, uint32_t latch) {
    return (w.free_k & w.store_mask32) ^ (latch & ~(w.free_nb & w.store_mask32));
}
[[gnu::always_inline]] constexpr uint32_t write_back(const WriteState& w, uint8_t cpu,
                                                     uint32_t latch) {
    if (w.cpu_free) return write_back_free(w, latch);
    return latch ^ ((write_result(w, cpu, latch) ^ latch) & w.map_mask32);
}

// Memory word after the write: only the planes of `plane_mask32` change.
[[gnu::always_inline]] constexpr uint32_t merge_planes(uint32_t old_word, uint32_t result,
                                                       uint32_t plane_mask32) {
    return (old_word & ~plane_mask32) | (result & plane_mask32);
}

// Read mode 1: bit i is 1 when every plane in `dont_care32` has bit i equal to
// that plane's colour compare bit (`compare32`, expanded). No plane cared
// about gives FFh.
[[gnu::always_inline]] constexpr uint8_t colour_compare(uint32_t latch, uint32_t compare32,
                                                        uint32_t dont_care32) {
    const uint32_t diff = (latch ^ compare32) & dont_care32;
    return static_cast<uint8_t>(~(diff | (diff >> 8) | (diff >> 16) | (diff >> 24)));
}

}  // namespace pc::vga_pipeline
