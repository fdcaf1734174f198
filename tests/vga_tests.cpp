// The emulated VGA: write and read pipelines, memory map, chain-4, the bank
// register, the attribute flip-flop, the DAC, input status 1 and the string
// operations' fast paths against plain byte loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/vga.h"
#include "platform/vga_modes.h"
#include "platform/vga_pipeline.h"

namespace {

using pc::Vga;
namespace port = pc::vga_port;

void out_gc(Vga& vga, uint8_t index, uint8_t value) {
    vga.port_write(port::GC_INDEX, index);
    vga.port_write(port::GC_DATA, value);
}

void out_seq(Vga& vga, uint8_t index, uint8_t value) {
    vga.port_write(port::SEQ_INDEX, index);
    vga.port_write(port::SEQ_DATA, value);
}

uint8_t in_seq(Vga& vga, uint8_t index) {
    vga.port_write(port::SEQ_INDEX, index);
    return vga.port_read(port::SEQ_DATA, 0);
}

void set_planes(Vga& vga, uint32_t offset, const uint8_t (&bytes)[4]) {
    for (int p = 0; p < 4; ++p)
        vga.set_plane_byte(p, offset, bytes[p]);
}

uint32_t word(const uint8_t (&bytes)[4]) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
}

// --- Pipeline functions in isolation ---

static_assert(pc::vga_pipeline::rotate_right(0x81, 1) == 0xC0);
static_assert(pc::vga_pipeline::rotate_right(0x5A, 4) == 0xA5);
static_assert(pc::vga_pipeline::rotate_right(0x5A, 0) == 0x5A);
static_assert(pc::vga_pipeline::expand_nibble(0x05) == 0x00FF00FFu);
static_assert(pc::vga_pipeline::expand_nibble(0x0A) == 0xFF00FF00u);
static_assert(pc::vga_pipeline::merge_planes(0x44332211u, 0x5A5A5A5Au, 0x00FFFF00u) == 0x445A5A11u);

// The decoded straight-line write equals the step-by-step pipeline for every
// mode, function, rotation, set/reset and enable set/reset.
TEST(vga_pipeline, decoded_write_equals_reference_for_all_registers) {
    using namespace pc::vga_pipeline;
    std::mt19937 rng(42);
    int mismatches = 0;
    for (uint8_t mode = 0; mode < 4; ++mode)
        for (uint8_t alu = 0; alu < 4; ++alu)
            for (uint8_t rotate = 0; rotate < 8; ++rotate)
                for (uint8_t sr = 0; sr < 16; ++sr)
                    for (uint8_t esr = 0; esr < 16; ++esr)
                        for (int sample = 0; sample < 3; ++sample) {
                            const WriteRegisters r{mode, rotate, static_cast<Alu>(alu),
                                                   sr,   esr,    static_cast<uint8_t>(rng())};
                            const uint8_t cpu = static_cast<uint8_t>(rng());
                            const uint32_t latch = static_cast<uint32_t>(rng());
                            const uint32_t want = reference_write(r, cpu, latch);
                            const uint32_t got = write_result(decode_write(r), cpu, latch);
                            if (got != want && ++mismatches <= 5)
                                ADD_FAILURE()
                                    << "mode " << int(mode) << " alu " << int(alu) << " rotate "
                                    << int(rotate) << " sr " << int(sr) << " esr " << int(esr)
                                    << ": " << std::hex << got << " != " << want;
                        }
    EXPECT_EQ(mismatches, 0);
}

// --- The decode of the register file ---

// decode_memory as a table of register combinations: map, bank, layout,
// read kind and the bounds of the per-byte cases, worked out by hand.
TEST(vga_decode, register_combinations) {
    using pc::Layout;
    using pc::ReadKind;
    struct Registers {  // sequencer 04h, 02h; graphics 05h, 06h, 01h, 03h; new-set 0Dh; bank
        uint8_t memory_mode, map_mask, mode, misc, enable_sr, rotate, mode_control_2, bank;
    };
    struct Decode {
        uint32_t map_base, map_size, bank_base;
        Layout layout;
        ReadKind read;
        uint32_t space;
    };
    struct Bounds {
        uint32_t planar, plain_read, draw, write_draw, chain4_draw, word, byte;
    };
    struct Case {
        const char* name;
        Registers in;
        Decode want;
        Bounds fast;
    };
    constexpr uint32_t K64 = 0x10000, K256 = 0x40000, M1 = 0x100000;
    constexpr Layout PLANAR = Layout::planar, INTERLEAVED = Layout::chain4_interleaved,
                     LINEAR = Layout::chain4_linear;
    constexpr ReadKind SELECTED = ReadKind::selected_plane, ADDRESSED = ReadKind::addressed_plane,
                       COMPARE = ReadKind::colour_compare;
    constexpr Case cases[] = {
        {"planar_drawing",
         {0x06, 0x0F, 0x00, 0x05, 0x0F, 0x00, 0x00, 0},
         {0, K64, 0, PLANAR, SELECTED, K256},
         {K64, K64, K64, K64, 0, 0, 0}},
        {"planar_processor_byte",
         {0x06, 0x0F, 0x00, 0x05, 0x00, 0x00, 0x00, 0},
         {0, K64, 0, PLANAR, SELECTED, K256},
         {K64, K64, 0, 0, 0, 0, 0}},
        {"planar_read_mode_1",
         {0x06, 0x0F, 0x08, 0x05, 0x0F, 0x00, 0x00, 0},
         {0, K64, 0, PLANAR, COMPARE, K256},
         {K64, 0, 0, K64, 0, 0, 0}},
        {"planar_some_planes",
         {0x06, 0x07, 0x00, 0x05, 0x0F, 0x18, 0x00, 0},
         {0, K64, 0, PLANAR, SELECTED, K256},
         {K64, K64, K64, 0, 0, 0, 0}},
        {"planar_write_mode_1",
         {0x06, 0x0F, 0x01, 0x05, 0x00, 0x00, 0x00, 0},
         {0, K64, 0, PLANAR, SELECTED, K256},
         {K64, K64, K64, K64, 0, 0, 0}},
        {"planar_128k_bank_3_up_to_the_wrap",
         {0x06, 0x0F, 0x00, 0x01, 0x0F, 0x00, 0x00, 3},
         {0, 0x20000, 0x30000, PLANAR, SELECTED, K256},
         {0x20000, K64, K64, K64, 0, 0x30000, 0}},
        {"planar_b0000",
         {0x06, 0x0F, 0x00, 0x09, 0x0F, 0x00, 0x00, 0},
         {K64, 0x8000, 0, PLANAR, SELECTED, K256},
         {0x8000, 0x8000, 0x8000, 0x8000, 0, 0, 0}},
        {"planar_despite_the_linear_bit",
         {0x06, 0x0F, 0x00, 0x05, 0x0F, 0x00, 0x10, 0},
         {0, K64, 0, PLANAR, SELECTED, K256},
         {K64, K64, K64, K64, 0, 0, 0}},
        {"interleaved",
         {0x0E, 0x0F, 0x40, 0x05, 0x00, 0x00, 0x00, 1},
         {0, K64, K64, INTERLEAVED, ADDRESSED, K256},
         {0, 0, 0, 0, 0, 0, K64}},
        {"linear_replace",
         {0x0E, 0x0F, 0x40, 0x05, 0x00, 0x00, 0x10, 0},
         {0, K64, 0, LINEAR, ADDRESSED, M1},
         {0, 0, 0, 0, K64, 0, 0}},
        {"linear_bank_4",
         {0x0E, 0x0F, 0x40, 0x05, 0x00, 0x00, 0x10, 4},
         {0, K64, K256, LINEAR, ADDRESSED, M1},
         {0, 0, 0, 0, K64, 0, K256}},
        {"linear_128k_bank_15_up_to_the_wrap",
         {0x0E, 0x0F, 0x40, 0x01, 0x00, 0x00, 0x10, 15},
         {0, 0x20000, 0xF0000, LINEAR, ADDRESSED, M1},
         {0, 0, 0, 0, K64, 0, 0xF0000}},
        {"linear_xor",
         {0x0E, 0x0F, 0x40, 0x05, 0x00, 0x18, 0x10, 0},
         {0, K64, 0, LINEAR, ADDRESSED, M1},
         {0, 0, 0, 0, 0, 0, 0}},
        {"linear_read_mode_1",
         {0x0E, 0x0F, 0x48, 0x05, 0x00, 0x00, 0x10, 0},
         {0, K64, 0, LINEAR, COMPARE, M1},
         {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::VgaRegisters r;
        r.seq[pc::vga_seq::MEMORY_MODE] = c.in.memory_mode;
        r.seq[pc::vga_seq::MAP_MASK] = c.in.map_mask;
        r.gc[pc::vga_gc::MODE] = c.in.mode;
        r.gc[pc::vga_gc::MISC] = c.in.misc;
        r.gc[pc::vga_gc::ENABLE_SET_RESET] = c.in.enable_sr;
        r.gc[pc::vga_gc::ROTATE] = c.in.rotate;
        r.gc[pc::vga_gc::BIT_MASK] = 0xFF;
        r.mode_control_2 = c.in.mode_control_2;
        r.bank_select = c.in.bank ^ 0x02;
        const pc::MemoryDecode d = pc::decode_memory(r);
        EXPECT_EQ(d.map_base, c.want.map_base);
        EXPECT_EQ(d.map_size, c.want.map_size);
        EXPECT_EQ(d.bank_base, c.want.bank_base);
        EXPECT_EQ(d.layout, c.want.layout);
        EXPECT_EQ(d.read, c.want.read);
        EXPECT_EQ(d.space, c.want.space);
        EXPECT_EQ(d.map_mask, c.in.map_mask);
        EXPECT_EQ(d.fast.base, 0xA0000 + c.want.map_base);
        EXPECT_EQ(d.fast.planar, c.fast.planar);
        EXPECT_EQ(d.fast.plain_read, c.fast.plain_read);
        EXPECT_EQ(d.fast.draw, c.fast.draw);
        EXPECT_EQ(d.fast.write_draw, c.fast.write_draw);
        EXPECT_EQ(d.fast.chain4_draw, c.fast.chain4_draw);
        EXPECT_EQ(d.fast.word, c.fast.word);
        EXPECT_EQ(d.fast.byte, c.fast.byte);
        // Where chain-4 puts address 12345h (and 40005h, past 256 KB).
        if (c.want.layout == INTERLEAVED) {
            EXPECT_EQ(pc::chain4_index(d, 0x12345), 4 * 0x12344u + 1);
            EXPECT_EQ(pc::chain4_index(d, 0x40005), 4 * 0x4u + 1);
        } else if (c.want.layout == LINEAR) {
            EXPECT_EQ(pc::chain4_index(d, 0x12345), 0x12345u);
            EXPECT_EQ(pc::chain4_index(d, 0x40005), 0x40005u);
        }
    }
}

// The per-register shortcuts (bit mask, set/reset, read map, compare, don't
// care, the read mode, map mask, bank) leave the decoded state exactly as
// the whole decode of the register file gives it, after any sequence of
// port writes, whatever the registers the others left.
TEST(vga_decode, shortcuts_equal_the_whole_decode_after_random_port_writes) {
    std::mt19937 rng(2024);
    constexpr uint8_t modes[] = {0x03, 0x12, 0x13, 0x5D, 0x5F};
    int mismatches = 0;
    for (int round = 0; round < 40; ++round) {
        Vga vga;
        pc::bios::program_mode(vga, modes[round % 5]);
        for (int step = 0; step < 400; ++step) {
            const uint8_t value = static_cast<uint8_t>(rng());
            switch (rng() % 10) {
                case 0:
                case 1:  // mostly the per-pixel and per-primitive registers
                    out_gc(vga, rng() % 2 ? pc::vga_gc::BIT_MASK : pc::vga_gc::SET_RESET, value);
                    break;
                case 2:
                    out_gc(vga, static_cast<uint8_t>(rng() % 16), value);
                    break;
                case 3:  // the same write mode with another read mode, or another
                    out_gc(vga, pc::vga_gc::MODE,
                           static_cast<uint8_t>((vga.gc(pc::vga_gc::MODE) & 3) | (value & 0x08)));
                    break;
                case 4:
                    out_seq(vga, pc::vga_seq::MAP_MASK, value);
                    break;
                case 5:  // bank, or the new set's mode control 2
                    in_seq(vga, pc::vga_seq::VERSION);
                    out_seq(vga,
                            rng() % 4 ? pc::vga_seq::MODE_CONTROL_1 : pc::vga_seq::MODE_CONTROL_2,
                            value);
                    if (rng() % 2) out_seq(vga, pc::vga_seq::VERSION, 0);
                    break;
                case 6:
                    out_seq(vga, pc::vga_seq::MEMORY_MODE, value);
                    break;
                case 7:
                    out_seq(vga, static_cast<uint8_t>(rng() % 16), value);
                    break;
                case 8:  // the old set's 0Eh, which is no bank register
                    out_seq(vga, pc::vga_seq::VERSION, 0);
                    out_seq(vga, pc::vga_seq::MODE_CONTROL_1, value);
                    break;
                default:
                    vga.port_write(static_cast<uint16_t>(0x3C0 + rng() % 32), value);
                    break;
            }
            if (!(vga.decoded() == pc::decode_memory(vga.registers())) && ++mismatches <= 5)
                ADD_FAILURE() << "round " << round << ", step " << step;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The latches type: a lazy chain-4 load settles when used, and a store
// announced before it is made no longer changes what the latches hold.
TEST(vga_latches, a_lazy_load_is_the_word_as_read_until_a_store_is_announced) {
    uint32_t planes[4] = {0x13121110, 0x17161514, 0x1B1A1918, 0x1F1E1D1C};
    auto byte_at = [&](uint32_t index) -> uint8_t& {
        return reinterpret_cast<uint8_t*>(planes)[index];
    };
    pc::Latches latches;
    latches.load_byte(5, byte_at(5));  // the read of byte 5 (word 1, plane 1)
    byte_at(5) = 0xAA;                 // the exchange's store into the byte read
    EXPECT_EQ(latches.peek(planes), 0x17161514u);
    // A run that misses word 1 leaves the load lazy; one over it settles it.
    latches.before_store_run(planes, 8, 4);
    byte_at(8) = 0x77;
    latches.before_store_run(planes, 0, 4);
    byte_at(3) = 0x77;
    EXPECT_EQ(latches.peek(planes), 0x17161514u);
    latches.before_store_run(planes, 6, 1);
    byte_at(6) = 0x55;
    EXPECT_EQ(latches.value(planes), 0x17161514u);
    // A settled value stays as it is; load() replaces it.
    planes[1] = 0;
    EXPECT_EQ(latches.value(planes), 0x17161514u);
    latches.load(0x01020304);
    EXPECT_EQ(latches.peek(planes), 0x01020304u);
    // before_store settles whatever it covers.
    latches.load_byte(2, byte_at(2));
    latches.before_store(planes);
    planes[0] = 0;
    EXPECT_EQ(latches.value(planes), 0x77121110u);
}

// A lazy chain-4 load is settled when the layout turns planar: the planar
// paths that follow load only the word, and the latches are theirs.
TEST(vga_latches, leaving_chain4_settles_a_lazy_load) {
    for (const uint8_t mode : {0x13, 0x5D}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(mode));
        Vga vga;
        pc::bios::program_mode(vga, mode);
        for (int p = 0; p < 4; ++p)
            vga.set_plane_byte(p, 0x40, static_cast<uint8_t>(0xA0 + p));
        for (uint32_t a = 0; a < 8; ++a)
            vga.mem_write(a, static_cast<uint8_t>(0x10 + a));
        EXPECT_EQ(vga.mem_read(5), 0x15);  // lazy
        out_seq(vga, pc::vga_seq::MEMORY_MODE, 0x06);
        uint8_t value = 0;
        ASSERT_TRUE(vga.fast_read(Vga::WINDOW_BASE + 0x40, value));
        EXPECT_EQ(vga.latches(), 0xA3A2A1A0u);
        vga.mem_exchange(0x40, 0x00);
        EXPECT_EQ(vga.latches(), 0xA3A2A1A0u);
        // And in write mode 1 the planar store takes those latches.
        out_gc(vga, pc::vga_gc::MODE, 0x01);
        vga.mem_write(0x41, 0x00);
        EXPECT_EQ(vga.planes()[0x41], 0xA3A2A1A0u);
    }
}

// --- Write pipeline, through the ports and the window ---

struct WriteCase {
    const char* name;
    uint8_t mode, rotate_function, set_reset, enable_sr, bit_mask, map_mask, cpu;
    uint8_t expected[4];
};

// Latches {F0, CC, AA, 0F}; destination before the write {11, 22, 33, 44}.
constexpr uint8_t LATCH[4] = {0xF0, 0xCC, 0xAA, 0x0F};
constexpr uint8_t DEST[4] = {0x11, 0x22, 0x33, 0x44};

constexpr WriteCase WRITE_CASES[] = {
    {"mode0_replace", 0, 0x00, 0, 0, 0xFF, 0x0F, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"mode0_and", 0, 0x08, 0, 0, 0xFF, 0x0F, 0x5A, {0x50, 0x48, 0x0A, 0x0A}},
    {"mode0_or", 0, 0x10, 0, 0, 0xFF, 0x0F, 0x5A, {0xFA, 0xDE, 0xFA, 0x5F}},
    {"mode0_xor", 0, 0x18, 0, 0, 0xFF, 0x0F, 0x5A, {0xAA, 0x96, 0xF0, 0x55}},
    {"mode0_bit_mask_keeps_latch", 0, 0x00, 0, 0, 0x0F, 0x0F, 0x5A, {0xFA, 0xCA, 0xAA, 0x0A}},
    {"mode0_rotate", 0, 0x04, 0, 0, 0xFF, 0x0F, 0x5A, {0xA5, 0xA5, 0xA5, 0xA5}},
    {"mode0_set_reset_where_enabled",
     0,
     0x00,
     0x01,
     0x05,
     0xFF,
     0x0F,
     0x5A,
     {0xFF, 0x5A, 0x00, 0x5A}},
    {"mode0_xor_set_reset_bit_mask",
     0,
     0x18,
     0x0F,
     0x0F,
     0x81,
     0x0F,
     0x00,
     {0x71, 0x4D, 0x2B, 0x8E}},
    {"mode0_map_mask", 0, 0x00, 0, 0, 0xFF, 0x06, 0x5A, {0x11, 0x5A, 0x5A, 0x44}},
    {"mode1_writes_latches", 1, 0x18, 0x0F, 0x0F, 0x00, 0x0F, 0x00, {0xF0, 0xCC, 0xAA, 0x0F}},
    {"mode1_map_mask", 1, 0x00, 0, 0, 0xFF, 0x09, 0x00, {0xF0, 0x22, 0x33, 0x0F}},
    {"mode2_colour_bits_bit_mask", 2, 0x00, 0, 0, 0x3C, 0x0F, 0x09, {0xFC, 0xC0, 0x82, 0x3F}},
    {"mode2_xor", 2, 0x18, 0, 0, 0xFF, 0x0F, 0x03, {0x0F, 0x33, 0xAA, 0x0F}},
    {"mode2_ignores_set_reset", 2, 0x00, 0x0F, 0x0F, 0xFF, 0x0F, 0x00, {0x00, 0x00, 0x00, 0x00}},
    {"mode3_mask_from_cpu_and_bit_mask",
     3,
     0x00,
     0x05,
     0,
     0xF0,
     0x0F,
     0x3C,
     {0xF0, 0xCC, 0xBA, 0x0F}},
    {"mode3_rotate_or", 3, 0x12, 0x02, 0, 0xFF, 0x0F, 0xF0, {0xF0, 0xFC, 0xAA, 0x0F}},
    {"mode3_map_mask", 3, 0x00, 0x0F, 0, 0xFF, 0x01, 0xFF, {0xFF, 0x22, 0x33, 0x44}},
};

TEST(vga_write, pipeline_per_mode_function_and_mask) {
    for (const WriteCase& c : WRITE_CASES) {
        SCOPED_TRACE(c.name);
        Vga vga;
        pc::bios::program_mode(vga, 0x12);
        set_planes(vga, 0x100, LATCH);
        set_planes(vga, 0x200, DEST);
        out_gc(vga, pc::vga_gc::READ_MAP, 2);
        EXPECT_EQ(vga.mem_read(0x100), 0xAA);  // plane 2, and the latches load
        EXPECT_EQ(vga.latches(), word(LATCH));
        out_gc(vga, pc::vga_gc::MODE, c.mode);
        out_gc(vga, pc::vga_gc::ROTATE, c.rotate_function);
        out_gc(vga, pc::vga_gc::SET_RESET, c.set_reset);
        out_gc(vga, pc::vga_gc::ENABLE_SET_RESET, c.enable_sr);
        out_gc(vga, pc::vga_gc::BIT_MASK, c.bit_mask);
        out_seq(vga, pc::vga_seq::MAP_MASK, c.map_mask);
        vga.mem_write(0x200, c.cpu);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(vga.plane_byte(p, 0x200), c.expected[p]) << "plane " << p;
        EXPECT_EQ(vga.latches(), word(LATCH)) << "a write leaves the latches";
    }
}

// --- Reads ---

TEST(vga_read, mode0_returns_read_map_plane) {
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    set_planes(vga, 0x1234, LATCH);
    for (uint8_t p = 0; p < 4; ++p) {
        out_gc(vga, pc::vga_gc::READ_MAP, p);
        EXPECT_EQ(vga.mem_read(0x1234), LATCH[p]);
    }
}

TEST(vga_read, mode1_colour_compare_with_dont_care) {
    struct Case {
        uint8_t compare, dont_care, expected;
    };
    // Planes {F0, CC, AA, 0F}.
    constexpr Case cases[] = {
        {0x00, 0x01, 0x0F},  // plane 0 clear
        {0x03, 0x03, 0xC0},  // planes 0 and 1 set
        {0x05, 0x0F, 0x20},  // 1,0,1,0 exactly
        {0x0F, 0x08, 0x0F},  // plane 3 set
        {0x00, 0x0F, 0x00},  // no bit clear in every plane
        {0x0A, 0x00, 0xFF},  // nothing cared about
        {0x05, 0xF0, 0xFF},  // don't care bits above 3 are not planes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "compare " << int(c.compare) << " dont care " << int(c.dont_care));
        Vga vga;
        pc::bios::program_mode(vga, 0x12);
        set_planes(vga, 0x40, LATCH);
        out_gc(vga, pc::vga_gc::MODE, 0x08);
        out_gc(vga, pc::vga_gc::COLOUR_COMPARE, c.compare);
        out_gc(vga, pc::vga_gc::DONT_CARE, c.dont_care);
        EXPECT_EQ(vga.mem_read(0x40), c.expected);
        EXPECT_EQ(vga.latches(), word(LATCH));
    }
}

// --- Memory map, chain-4, banks ---

TEST(vga_memory_map, decodes_window_and_reads_ff_outside) {
    struct Case {
        uint8_t misc;
        uint32_t offset;
        int64_t address;  // plane offset, or -1 when not decoded
    };
    constexpr Case cases[] = {
        {0x00, 0x00000, 0x00000}, {0x00, 0x1FFFF, 0x1FFFF}, {0x04, 0x0FFFF, 0x0FFFF},
        {0x04, 0x10000, -1},      {0x08, 0x0FFFF, -1},      {0x08, 0x10000, 0x00000},
        {0x08, 0x17FFF, 0x07FFF}, {0x08, 0x18000, -1},      {0x0C, 0x17FFF, -1},
        {0x0C, 0x18000, 0x00000}, {0x0C, 0x1FFFF, 0x07FFF}, {0x0C, 0x20000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "GC 06h " << int(c.misc) << " offset " << c.offset);
        Vga vga;
        pc::bios::program_mode(vga, 0x12);
        out_gc(vga, pc::vga_gc::MISC, c.misc | 0x01);
        vga.mem_write(c.offset, 0x77);
        if (c.address < 0) {
            EXPECT_EQ(vga.mem_read(c.offset), 0xFF);
            for (uint32_t a : {0x00000u, 0x07FFFu, 0x0FFFFu, 0x10000u, 0x17FFFu, 0x1FFFFu})
                EXPECT_EQ(vga.plane_byte(0, a), 0) << "write landed at " << a;
        } else {
            EXPECT_EQ(vga.mem_read(c.offset), 0x77);
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(vga.plane_byte(p, static_cast<uint32_t>(c.address)), 0x77);
        }
    }
}

// One adapter through chain-4, read mode and memory map changes: every
// access takes the decode the registers select at that moment.
// One adapter through chain-4, read mode and memory map changes: every
// access takes the decode the registers select at that moment.
TEST(vga_memory_map, accesses_follow_chain4_read_mode_and_map_changes) {
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    constexpr uint8_t planes[4] = {0x0F, 0x3C, 0x00, 0x81};
    set_planes(vga, 0x20, planes);
    const uint8_t all_clear = static_cast<uint8_t>(~(0x0F | 0x3C | 0x81));
    EXPECT_EQ(vga.mem_read(0x20), 0x0F);
    // Read mode 1 (write mode unchanged): colour compare 0 against every plane.
    out_gc(vga, pc::vga_gc::DONT_CARE, 0x0F);
    out_gc(vga, pc::vga_gc::MODE, 0x08);
    EXPECT_EQ(vga.mem_read(0x20), all_clear);
    EXPECT_EQ(vga.mem_exchange(0x20, 0x00), all_clear);  // a replace of 00h
    EXPECT_EQ(vga.planes()[0x20], 0u);
    out_gc(vga, pc::vga_gc::MODE, 0x00);
    vga.mem_write(0x20, 0x5A);
    EXPECT_EQ(vga.mem_read(0x20), 0x5A);
    EXPECT_EQ(vga.planes()[0x20], 0x5A5A5A5Au);
    // Chain-4: the address picks plane and byte (offset 20h holds 20h-23h).
    out_seq(vga, pc::vga_seq::MEMORY_MODE, vga.seq(pc::vga_seq::MEMORY_MODE) | 0x08);
    vga.mem_write(0x21, 0x99);
    EXPECT_EQ(vga.plane_byte(1, 0x20), 0x99);
    EXPECT_EQ(vga.planes()[0x20], 0x5A5A995Au);
    EXPECT_EQ(vga.mem_read(0x22), 0x5A);
    EXPECT_EQ(vga.mem_exchange(0x23, 0x11), 0x5A);
    EXPECT_EQ(vga.planes()[0x20], 0x115A995Au);
    out_seq(vga, pc::vga_seq::MEMORY_MODE, vga.seq(pc::vga_seq::MEMORY_MODE) & ~0x08);
    EXPECT_EQ(vga.mem_read(0x20), 0x5A);
    // A 32 KB map at B0000h: offset 20h is outside, 10020h is plane byte 20h.
    out_gc(vga, pc::vga_gc::MISC, 0x08 | 0x01);
    EXPECT_EQ(vga.mem_read(0x20), 0xFF);
    EXPECT_EQ(vga.mem_exchange(0x20, 0x00), 0xFF);
    vga.mem_write(0x20, 0x00);
    EXPECT_EQ(vga.planes()[0x20], 0x115A995Au);
    EXPECT_EQ(vga.mem_read(0x10020), 0x5A);
    vga.mem_write(0x10020, 0x00);
    EXPECT_EQ(vga.planes()[0x20], 0u);
}

// Where chain-4 byte a lives, from the rule: plane a & 3 at offset a & ~3
// in the standard VGA's mode 13h, at offset a >> 2 in the card's own modes.
struct Place {
    int plane;
    uint32_t offset;
};
Place chain4_place(uint8_t mode, uint32_t a) {
    if (mode == 0x13) return {static_cast<int>(a & 3), (a - a % 4) % Vga::PLANE_SIZE};
    return {static_cast<int>(a & 3), (a / 4) % Vga::PLANE_SIZE};
}
uint8_t chain4_at(const Vga& vga, uint8_t mode, uint32_t a) {
    const Place p = chain4_place(mode, a);
    return vga.plane_byte(p.plane, p.offset);
}
constexpr uint8_t CHAIN4_MODES[] = {0x13, 0x5C, 0x5D};

// What a program reads back after chain-4 stores: the plane and offset of
// each byte in both layouts, the addressed byte whatever read map select
// says, and only the addressed plane written, and that only where the map
// mask enables it.
TEST(vga_chain4, address_selects_plane_and_offset_in_each_layout) {
    for (const uint8_t mode : CHAIN4_MODES) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(mode));
        Vga vga;
        pc::bios::program_mode(vga, mode);
        constexpr uint32_t addresses[] = {0, 1, 2, 3, 4, 5, 7, 8, 0x1235, 0xFFFE, 0xFFFF};
        for (const uint32_t a : addresses)
            vga.mem_write(a, static_cast<uint8_t>(0x10 + a));
        for (const uint32_t a : addresses) {
            EXPECT_EQ(chain4_at(vga, mode, a), static_cast<uint8_t>(0x10 + a)) << a;
            EXPECT_EQ(vga.chain4_byte(a), static_cast<uint8_t>(0x10 + a)) << a;
        }
        out_gc(vga, pc::vga_gc::READ_MAP, 3);
        EXPECT_EQ(vga.mem_read(5), 0x15);
        const Place five = chain4_place(mode, 5);
        EXPECT_EQ(vga.latches(), vga.planes()[five.offset]);
        // Map mask: only planes enabled there, and only the addressed one.
        out_seq(vga, pc::vga_seq::MAP_MASK, 0x01);
        for (uint32_t a = 0; a < 8; ++a)
            vga.mem_write(a, 0xEE);
        for (uint32_t a = 0; a < 8; ++a) {
            const uint8_t before = (a == 6) ? 0x00 : static_cast<uint8_t>(0x10 + a);
            EXPECT_EQ(chain4_at(vga, mode, a), (a & 3) == 0 ? 0xEE : before) << a;
        }
        // Nothing else in the planes changed: every other word is still 0.
        uint32_t written = 0;
        for (uint32_t w = 0; w < Vga::PLANE_SIZE; ++w)
            written += vga.planes()[w] != 0;
        std::vector<uint32_t> words;
        for (const uint32_t a : addresses)
            words.push_back(chain4_place(mode, a).offset);
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        EXPECT_EQ(written, words.size());
    }
}

// A program that draws in mode 13h and then turns chain-4 off (to go on
// unchained) finds each byte a in plane a & 3 at offset a & ~3.
TEST(vga_chain4, mode_13h_bytes_stay_where_unchained_reads_find_them) {
    Vga vga;
    pc::bios::program_mode(vga, 0x13);
    for (uint32_t a = 0; a < 64000; ++a)
        vga.mem_write(a, static_cast<uint8_t>(a * 7 + a / 320));
    out_seq(vga, pc::vga_seq::MEMORY_MODE, 0x06);
    for (const uint32_t a : {0u, 1u, 2u, 3u, 321u, 31999u, 63998u, 63999u}) {
        out_gc(vga, pc::vga_gc::READ_MAP, static_cast<uint8_t>(a & 3));
        EXPECT_EQ(vga.mem_read(a & ~3u), static_cast<uint8_t>(a * 7 + a / 320)) << a;
    }
    // Offsets between those a chain-4 store reaches are untouched.
    for (const uint32_t o : {1u, 2u, 3u, 0x7D01u, 0xF9FFu})
        EXPECT_EQ(vga.planes()[o], 0u) << o;
}

// The latches of a chain-4 read are the whole plane word as it was read,
// even when the same word is written afterwards, by the exchange itself or
// by others.
TEST(vga_chain4, latches_are_the_word_as_read) {
    for (const uint8_t mode : CHAIN4_MODES) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(mode));
        Vga vga;
        pc::bios::program_mode(vga, mode);
        for (uint32_t a = 0; a < 12; ++a)
            vga.mem_write(a, static_cast<uint8_t>(0x10 + a));
        auto word_of = [&](uint32_t a) { return vga.planes()[chain4_place(mode, a).offset]; };
        EXPECT_EQ(vga.mem_exchange(5, 0xAA), 0x15);
        EXPECT_EQ(chain4_at(vga, mode, 5), 0xAA);
        EXPECT_EQ(vga.latches(), 0x17161514u);
        vga.mem_fill(4, 0x55, 4);  // the whole word, not through the latches
        EXPECT_EQ(word_of(4), 0x55555555u);
        EXPECT_EQ(vga.latches(), 0x17161514u);
        // Write mode 1 stores the latch of the addressed plane.
        out_gc(vga, pc::vga_gc::MODE, 0x01);
        vga.mem_write(6, 0x00);
        vga.mem_write(9, 0x00);
        EXPECT_EQ(chain4_at(vga, mode, 6), 0x16);
        EXPECT_EQ(chain4_at(vga, mode, 9), 0x15);
        // A read of a byte of another plane, then the XOR of write mode 0 there.
        out_gc(vga, pc::vga_gc::MODE, 0x00);
        out_gc(vga, pc::vga_gc::ROTATE, 0x18);
        EXPECT_EQ(vga.mem_read(0), 0x10);
        vga.mem_write(3, 0x0F);  // plane 3 with latch 3 = byte 3 as read: 13h
        EXPECT_EQ(chain4_at(vga, mode, 3), 0x1C);
        EXPECT_EQ(vga.mem_exchange(2, 0xFF), 0x12);
        EXPECT_EQ(chain4_at(vga, mode, 2), 0xED);
        EXPECT_EQ(vga.latches(), 0x1C121110u);
    }
}

// A block store next to, or over one byte of, the word whose latches are
// held: they stay those of the word as read.
TEST(vga_chain4, block_stores_keep_the_latches_as_read) {
    struct Case {
        uint32_t first, count;
    };
    for (const uint8_t mode : CHAIN4_MODES) {
        for (const Case c :
             {Case{0, 4}, Case{8, 4}, Case{7, 1}, Case{3, 2}, Case{0, 16}, Case{4, 1}}) {
            SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(mode) << ": " << c.first
                                            << " + " << c.count);
            Vga vga;
            pc::bios::program_mode(vga, mode);
            for (uint32_t a = 0; a < 16; ++a)
                vga.mem_write(a, static_cast<uint8_t>(0x10 + a));
            EXPECT_EQ(vga.mem_exchange(5, 0xAA), 0x15);
            vga.mem_fill(c.first, 0x55, c.count);
            EXPECT_EQ(vga.latches(), 0x17161514u);
            out_gc(vga, pc::vga_gc::MODE, 0x01);  // write mode 1 stores the latches
            vga.mem_write(0x41, 0x00);
            EXPECT_EQ(chain4_at(vga, mode, 0x41), 0x15);
        }
    }
}

TEST(vga_bank, old_and_new_register_sets) {
    Vga vga;
    pc::bios::program_mode(vga, 0x13);
    EXPECT_FALSE(vga.new_seq_set());
    // Old set: 0Eh is an ordinary register.
    out_seq(vga, 0x0E, 0x03);
    EXPECT_EQ(vga.bank(), 0);
    EXPECT_EQ(in_seq(vga, 0x0E), 0x03);
    // Reading 0Bh switches to the new set, where 0Eh selects the bank.
    in_seq(vga, 0x0B);
    EXPECT_TRUE(vga.new_seq_set());
    constexpr uint8_t values[] = {0x02, 0x03, 0x00, 0x01, 0x06, 0x0D};
    constexpr uint8_t banks[] = {0, 1, 2, 3, 4, 15};
    for (int i = 0; i < 6; ++i) {
        out_seq(vga, 0x0E, values[i]);
        EXPECT_EQ(vga.bank(), banks[i]);
        EXPECT_EQ(in_seq(vga, 0x0E), values[i]);
    }
    EXPECT_EQ(vga.seq(0x0E), 0x03) << "the old register kept its value";
    // Writing 0Bh returns to the old set; the bank stays selected.
    out_seq(vga, 0x0B, 0x00);
    EXPECT_FALSE(vga.new_seq_set());
    out_seq(vga, 0x0E, 0x02);
    EXPECT_EQ(vga.bank(), 15);
    // A mode set returns to bank 0 and the old set.
    in_seq(vga, 0x0B);
    out_seq(vga, 0x0E, 0x01);
    pc::bios::program_mode(vga, 0x13);
    EXPECT_EQ(vga.bank(), 0);
    EXPECT_FALSE(vga.new_seq_set());
}

// The bank adds 64 KB steps to the memory address: the card's modes reach
// 1 MB of linear bytes (and wrap there), mode 13h's layout the 256 KB that
// its plane offsets name.
TEST(vga_bank, chain4_window_addresses_banked_memory) {
    for (const uint8_t mode : {0x13, 0x5D}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(mode));
        Vga vga;
        pc::bios::program_mode(vga, mode);
        in_seq(vga, 0x0B);
        out_seq(vga, 0x0E, 0x06);  // bank 4
        vga.mem_write(0xAFFF, 0x5C);
        EXPECT_EQ(chain4_at(vga, mode, 4 * 0x10000 + 0xAFFF), 0x5C);
        EXPECT_EQ(vga.mem_read(0xAFFF), 0x5C);
        out_seq(vga, 0x0E, 0x02);  // bank 0
        EXPECT_EQ(vga.mem_read(0xAFFF), mode == 0x13 ? 0x5C : 0x00) << "256 KB wrap";
        // Bank 15 with the 128 KB map reaches past 1 MB and wraps inside video memory.
        out_gc(vga, pc::vga_gc::MISC, 0x01);
        out_seq(vga, 0x0E, 0x0F ^ 0x02);
        vga.mem_write(0x1FFFF, 0x99);
        EXPECT_EQ(chain4_at(vga, mode, 15 * 0x10000 + 0x1FFFF), 0x99);
    }
}

TEST(vga_bank, planar_address_wraps_at_plane_size) {
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    in_seq(vga, 0x0B);
    out_seq(vga, 0x0E, 0x01);  // bank 3: 30000h
    vga.mem_write(0xFFFF, 0x42);
    EXPECT_EQ(vga.plane_byte(1, 0x3FFFF), 0x42);
    out_seq(vga, 0x0E, 0x06);  // bank 4: 40000h wraps to 0
    vga.mem_write(0x0010, 0x24);
    EXPECT_EQ(vga.plane_byte(3, 0x00010), 0x24);
    // The drawing exchange and the plain read across the wrap of a 128 KB
    // map in bank 3: by linear address only up to the wrap, by window offset
    // on both sides of it.
    out_seq(vga, 0x0E, 0x01);
    out_gc(vga, pc::vga_gc::MISC, 0x01);  // 128 KB at A0000h
    out_gc(vga, pc::vga_gc::SET_RESET, 0x05);
    out_gc(vga, pc::vga_gc::ENABLE_SET_RESET, 0x0F);
    EXPECT_EQ(vga.mem_read(0x0FFFF), 0x42);  // plane 0 of word 3FFFFh
    EXPECT_EQ(vga.mem_exchange(0x10010, 0x00), 0x24);
    EXPECT_EQ(vga.planes()[0x10], 0x00FF00FFu);
    uint8_t old = 0, value = 0;
    EXPECT_FALSE(vga.fast_exchange(0xA0000 + 0x10011, 0x00, old));
    EXPECT_FALSE(vga.fast_read(0xA0000 + 0x10011, value));
    ASSERT_TRUE(vga.fast_exchange(0xA0000 + 0x0FFFE, 0x00, old));
    EXPECT_EQ(vga.planes()[0x3FFFE], 0x00FF00FFu);
    vga.set_plane_byte(0, 0x3FFFD, 0x5A);
    ASSERT_TRUE(vga.fast_read(0xA0000 + 0x0FFFD, value));
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(vga.latches(), 0x0000005Au);
    EXPECT_FALSE(vga.fast_read(0xA0000 + 0x20000, value));  // past the map
}

// --- Registers through the ports ---

TEST(vga_attribute, flip_flop_and_reset_by_input_status_read) {
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    vga.port_read(port::INPUT_STATUS_1, 0);
    vga.port_write(port::ATTR_INDEX, 0x33);  // index 13h, PAS
    vga.port_write(port::ATTR_INDEX, 0x05);  // data
    EXPECT_EQ(vga.attr(0x13), 0x05);
    EXPECT_TRUE(vga.palette_enabled());
    EXPECT_EQ(vga.port_read(port::ATTR_INDEX, 0), 0x33);
    EXPECT_EQ(vga.port_read(port::ATTR_READ, 0), 0x05);
    // Leave the flip-flop in the data state, then reset it.
    vga.port_write(port::ATTR_INDEX, 0x30);  // address 10h
    vga.port_read(port::INPUT_STATUS_1, 0);
    vga.port_write(port::ATTR_INDEX, 0x32);  // address again: 12h
    vga.port_write(port::ATTR_INDEX, 0x07);
    EXPECT_EQ(vga.attr(0x12), 0x07);
    EXPECT_EQ(vga.attr(0x10), 0x01) << "mode control untouched";
    // PAS clear blanks the palette.
    vga.port_write(port::ATTR_INDEX, 0x10);
    EXPECT_FALSE(vga.palette_enabled());
    vga.port_write(port::ATTR_INDEX, 0x41);
    EXPECT_EQ(vga.attr(0x10), 0x41);
}

TEST(vga_dac, write_and_read_triples_advance_the_index) {
    Vga vga;
    vga.port_write(port::DAC_WRITE_INDEX, 0xFF);
    for (uint8_t v : {0x01, 0x02, 0xFF, 0x04, 0x05, 0x06})
        vga.port_write(port::DAC_DATA, v);
    EXPECT_EQ(vga.dac(0xFF).r, 0x01);
    EXPECT_EQ(vga.dac(0xFF).b, 0x3F) << "6 bits kept";
    EXPECT_EQ(vga.dac(0x00).g, 0x05) << "index wraps to 0";
    EXPECT_EQ(vga.port_read(port::DAC_WRITE_INDEX, 0), 0x01);
    vga.port_write(port::DAC_READ_INDEX, 0xFF);
    EXPECT_EQ(vga.port_read(port::DAC_READ_INDEX, 0), 0x03);
    uint8_t got[6];
    for (uint8_t& g : got)
        g = vga.port_read(port::DAC_DATA, 0);
    const uint8_t expected[6] = {0x01, 0x02, 0x3F, 0x04, 0x05, 0x06};
    EXPECT_EQ(0, std::memcmp(got, expected, 6));
    vga.port_write(port::DAC_MASK, 0x0F);
    EXPECT_EQ(vga.port_read(port::DAC_MASK, 0), 0x0F);
    EXPECT_EQ(vga.pel_mask(), 0x0F);
}

TEST(vga_registers, unknown_indices_store_and_unknown_ports_read_ff) {
    Vga vga;
    out_seq(vga, 0x47, 0x9A);
    EXPECT_EQ(in_seq(vga, 0x47), 0x9A);
    out_gc(vga, 0x0F, 0x3C);
    vga.port_write(port::GC_INDEX, 0x0F);
    EXPECT_EQ(vga.port_read(port::GC_DATA, 0), 0x3C);
    vga.port_write(port::CRTC_INDEX, 0x3E);
    vga.port_write(port::CRTC_DATA, 0xA7);
    EXPECT_EQ(vga.port_read(port::CRTC_DATA, 0), 0xA7);
    EXPECT_EQ(vga.crtc(0x3E), 0xA7);
    vga.port_write(port::ATTR_INDEX, 0x3F);  // index 1Fh
    vga.port_write(port::ATTR_INDEX, 0xC3);
    EXPECT_EQ(vga.attr(0x1F), 0xC3);
    vga.port_write(0x3D0, 0x12);
    EXPECT_EQ(vga.port_read(0x3D0, 0), 0xFF);
    EXPECT_EQ(vga.port_read(0x3DF, 0), 0xFF);
}

// Each register keeps only the bits it has; the others read back 0. The
// card's registers beyond the standard indices keep all eight.
TEST(vga_registers, undefined_bits_read_back_0) {
    struct Case {
        const char* name;
        uint16_t index_port;  // 0 for the attribute controller
        uint8_t index, written, read;
    };
    constexpr Case cases[] = {
        {"gc_set_reset", port::GC_INDEX, 0x00, 0xFF, 0x0F},
        {"gc_enable_set_reset", port::GC_INDEX, 0x01, 0xFF, 0x0F},
        {"gc_colour_compare", port::GC_INDEX, 0x02, 0xFF, 0x0F},
        {"gc_rotate", port::GC_INDEX, 0x03, 0xFF, 0x1F},
        {"gc_read_map", port::GC_INDEX, 0x04, 0xFF, 0x03},
        {"gc_mode", port::GC_INDEX, 0x05, 0xFF, 0x7B},
        {"gc_misc", port::GC_INDEX, 0x06, 0xFF, 0x0F},
        {"gc_dont_care", port::GC_INDEX, 0x07, 0xFF, 0x0F},
        {"gc_bit_mask", port::GC_INDEX, 0x08, 0xFF, 0xFF},
        {"gc_card_index", port::GC_INDEX, 0x0F, 0xFF, 0xFF},
        {"seq_reset", port::SEQ_INDEX, 0x00, 0xFF, 0x03},
        {"seq_clocking", port::SEQ_INDEX, 0x01, 0xFF, 0x3D},
        {"seq_map_mask", port::SEQ_INDEX, 0x02, 0xFF, 0x0F},
        {"seq_character_map", port::SEQ_INDEX, 0x03, 0xFF, 0x3F},
        {"seq_memory_mode", port::SEQ_INDEX, 0x04, 0xFF, 0x0E},
        {"seq_card_index", port::SEQ_INDEX, 0x07, 0xFF, 0xFF},
        {"attr_palette", 0, 0x05, 0xFF, 0x3F},
        {"attr_mode_control", 0, 0x10, 0xFF, 0xEF},
        {"attr_overscan", 0, 0x11, 0xFF, 0xFF},
        {"attr_plane_enable", 0, 0x12, 0xFF, 0x3F},
        {"attr_panning", 0, 0x13, 0xFF, 0x0F},
        {"attr_colour_select", 0, 0x14, 0xFF, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vga vga;
        if (c.index_port == 0) {
            vga.port_read(port::INPUT_STATUS_1, 0);
            vga.port_write(port::ATTR_INDEX, c.index);
            vga.port_write(port::ATTR_INDEX, c.written);
            EXPECT_EQ(vga.port_read(port::ATTR_READ, 0), c.read);
            continue;
        }
        vga.port_write(c.index_port, c.index);
        vga.port_write(c.index_port + 1, c.written);
        EXPECT_EQ(vga.port_read(c.index_port + 1, 0), c.read);
    }
    // The index registers: four bits for the sequencer (its indices reach
    // 0Fh) and the graphics controller, the attribute index with PAS.
    Vga vga;
    vga.port_write(port::GC_INDEX, 0x45);
    EXPECT_EQ(vga.port_read(port::GC_INDEX, 0), 0x05);
    vga.port_write(port::SEQ_INDEX, 0xE2);
    EXPECT_EQ(vga.port_read(port::SEQ_INDEX, 0), 0x02);
    vga.port_read(port::INPUT_STATUS_1, 0);
    vga.port_write(port::ATTR_INDEX, 0xF3);
    EXPECT_EQ(vga.port_read(port::ATTR_INDEX, 0), 0x33);
}

// One address register serves both directions: after a read index the DAC
// has fetched that entry and points at the next, so 3C8h reads index + 1.
TEST(vga_dac, write_index_port_reads_the_shared_address_register) {
    Vga vga;
    vga.port_write(port::DAC_WRITE_INDEX, 0x20);
    EXPECT_EQ(vga.port_read(port::DAC_WRITE_INDEX, 0), 0x20);
    for (int i = 0; i < 3; ++i)
        vga.port_write(port::DAC_DATA, 0x01);
    EXPECT_EQ(vga.port_read(port::DAC_WRITE_INDEX, 0), 0x21);
    vga.port_write(port::DAC_READ_INDEX, 0x10);
    EXPECT_EQ(vga.port_read(port::DAC_READ_INDEX, 0), 0x03);
    EXPECT_EQ(vga.port_read(port::DAC_WRITE_INDEX, 0), 0x11);
    for (int i = 0; i < 3; ++i)
        vga.port_read(port::DAC_DATA, 0);
    EXPECT_EQ(vga.port_read(port::DAC_WRITE_INDEX, 0), 0x12);
    vga.port_write(port::DAC_READ_INDEX, 0xFF);
    EXPECT_EQ(vga.port_read(port::DAC_WRITE_INDEX, 0), 0x00) << "wraps";
    vga.port_write(port::DAC_WRITE_INDEX, 0x40);
    EXPECT_EQ(vga.port_read(port::DAC_READ_INDEX, 0), 0x00);
    EXPECT_EQ(vga.port_read(port::DAC_WRITE_INDEX, 0), 0x40);
}

TEST(vga_registers, mode_set_defaults) {
    Vga vga;
    out_gc(vga, pc::vga_gc::BIT_MASK, 0x01);
    out_seq(vga, pc::vga_seq::MAP_MASK, 0x02);
    pc::bios::program_mode(vga, 0x12);
    EXPECT_EQ(vga.seq(pc::vga_seq::MAP_MASK), 0x0F);
    EXPECT_EQ(vga.seq(pc::vga_seq::MEMORY_MODE) & pc::vga_seq::CHAIN4, 0);
    EXPECT_EQ(vga.gc(pc::vga_gc::BIT_MASK), 0xFF);
    EXPECT_EQ(vga.gc(pc::vga_gc::MODE), 0x00);
    EXPECT_EQ(vga.gc(pc::vga_gc::MISC), 0x05);
    EXPECT_EQ(vga.crtc(pc::vga_crtc::OFFSET), 40);
    EXPECT_EQ(vga.crtc(pc::vga_crtc::LINE_COMPARE), 0xFF);
    EXPECT_NE(vga.crtc(pc::vga_crtc::OVERFLOW) & 0x10, 0);
    EXPECT_NE(vga.crtc(pc::vga_crtc::MAX_SCAN_LINE) & 0x40, 0);
    EXPECT_EQ(vga.crtc(pc::vga_crtc::MAX_SCAN_LINE) & 0x1F, 0);
    EXPECT_EQ(vga.attr(pc::vga_attr::MODE_CONTROL), 0x01);
    vga.mem_write(0, 0xFF);
    EXPECT_EQ(vga.planes()[0], 0xFFFFFFFFu) << "bit mask and map mask took effect";

    pc::bios::program_mode(vga, 0x13);
    EXPECT_NE(vga.seq(pc::vga_seq::MEMORY_MODE) & pc::vga_seq::CHAIN4, 0);
    EXPECT_EQ(vga.crtc(pc::vga_crtc::OFFSET), 40);
    EXPECT_EQ(vga.crtc(pc::vga_crtc::MAX_SCAN_LINE) & 0x1F, 1) << "double scan";
    EXPECT_EQ(vga.attr(pc::vga_attr::MODE_CONTROL), 0x41);

    pc::bios::program_mode(vga, 0x5F);
    EXPECT_EQ(vga.gc(pc::vga_gc::MISC), 0x01) << "128 KB map for 96 KB planes";
    EXPECT_EQ(vga.crtc(pc::vga_crtc::OFFSET), 64);
}

TEST(vga_registers, dirty_after_memory_and_picture_changes) {
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    vga.clear_dirty();
    vga.mem_read(0);
    out_gc(vga, pc::vga_gc::BIT_MASK, 0x0F);
    EXPECT_FALSE(vga.dirty());
    vga.mem_write(0, 1);
    EXPECT_TRUE(vga.dirty());
    vga.clear_dirty();
    vga.port_write(port::CRTC_INDEX, pc::vga_crtc::START_LOW);
    vga.port_write(port::CRTC_DATA, 1);
    EXPECT_TRUE(vga.dirty());
    vga.clear_dirty();
    vga.port_write(port::DAC_WRITE_INDEX, 3);
    for (int i = 0; i < 3; ++i)
        vga.port_write(port::DAC_DATA, 9);
    EXPECT_TRUE(vga.dirty());
}

// --- Input status 1 ---

// The frame follows the CRTC's vertical registers: total, display end,
// retrace start and end, as each mode's table programs them.
TEST(vga_input_status, retrace_and_blanking_follow_the_crtc_and_the_clock) {
    struct Case {
        uint8_t mode;
        uint64_t frame_hz, total, visible, retrace_start, retrace_lines;
    };
    constexpr Case cases[] = {
        {0x03, 70, 449, 400, 412, 2}, {0x10, 70, 449, 350, 387, 2}, {0x12, 60, 525, 480, 490, 2},
        {0x13, 70, 449, 400, 412, 2}, {0x5B, 60, 628, 600, 601, 4}, {0x5F, 60, 806, 768, 771, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode));
        Vga vga;
        pc::bios::program_mode(vga, c.mode);
        const Vga::Timing t = vga.timing();
        EXPECT_EQ(t.total_lines, c.total);
        EXPECT_EQ(t.visible_lines, c.visible);
        EXPECT_EQ(t.retrace_start, c.retrace_start);
        EXPECT_EQ(t.retrace_lines, c.retrace_lines);
        const uint64_t frame_ns = 1'000'000'000ull / c.frame_hz;
        auto at_line = [&](uint64_t line, uint64_t tenth) {  // tenths into the line
            return (line * 10 + tenth) * frame_ns / (c.total * 10) + 1;
        };
        auto status = [&](uint64_t t) { return vga.port_read(port::INPUT_STATUS_1, t) & 0x09; };
        const uint64_t retrace_end = c.retrace_start + c.retrace_lines;
        EXPECT_EQ(status(at_line(0, 1)), 0x00);
        EXPECT_EQ(status(at_line(100, 3)), 0x00);
        EXPECT_EQ(status(at_line(100, 9)), 0x01) << "horizontal blanking";
        EXPECT_EQ(status(at_line(c.visible - 1, 3)), 0x00);
        EXPECT_EQ(status(at_line(c.visible, 1)), 0x01) << "vertical blanking";
        EXPECT_EQ(status(at_line(c.retrace_start - 1, 5)), 0x01);
        EXPECT_EQ(status(at_line(c.retrace_start, 1)), 0x09);
        EXPECT_EQ(status(at_line(retrace_end - 1, 8)), 0x09);
        EXPECT_EQ(status(at_line(retrace_end, 1)), 0x01);
        EXPECT_EQ(status(7 * frame_ns + at_line(c.retrace_start, 5)), 0x09) << "every frame";
        // One frame holds exactly one retrace of its lines.
        uint64_t retrace_ns = 0;
        const uint64_t probe = 2000;
        for (uint64_t t = 0; t < frame_ns; t += probe)
            retrace_ns += status(t) & 0x08 ? probe : 0;
        EXPECT_NEAR(double(retrace_ns), double(c.retrace_lines) * frame_ns / c.total, 2.0 * probe);
    }
}

// --- String operations against byte loops ---

// Random adapter state: memory, write and read registers, map and bank.
void randomise(Vga& vga, std::mt19937& rng) {
    auto byte = [&] { return static_cast<uint8_t>(rng()); };
    // Planar, interleaved chain-4 and linear chain-4 memory.
    constexpr uint8_t modes[] = {0x12, 0x13, 0x5D};
    pc::bios::program_mode(vga, modes[rng() % 3]);
    for (uint32_t i = 0; i < 0x8000; ++i) {
        const uint32_t offset = rng() % Vga::PLANE_SIZE;
        vga.set_plane_byte(static_cast<int>(rng() % 4), offset, byte());
    }
    // A third each: random write and read registers, the defaults of a mode
    // set (plain stores and copies), block copies in write mode 1.
    switch (rng() % 3) {
        case 0:
            out_gc(vga, pc::vga_gc::MODE,
                   static_cast<uint8_t>((rng() % 4) | (rng() % 2 ? 0x08 : 0)));
            out_gc(vga, pc::vga_gc::ROTATE, byte() & 0x1F);
            out_gc(vga, pc::vga_gc::SET_RESET, byte());
            out_gc(vga, pc::vga_gc::ENABLE_SET_RESET, rng() % 2 ? byte() : 0);
            out_gc(vga, pc::vga_gc::BIT_MASK, rng() % 2 ? byte() : 0xFF);
            out_gc(vga, pc::vga_gc::COLOUR_COMPARE, byte());
            out_gc(vga, pc::vga_gc::DONT_CARE, byte());
            out_gc(vga, pc::vga_gc::READ_MAP, byte());
            out_seq(vga, pc::vga_seq::MAP_MASK, rng() % 2 ? byte() : 0x0F);
            break;
        case 1:
            break;
        default:
            out_gc(vga, pc::vga_gc::MODE, 0x01);
            break;
    }
    // Mostly the 64 KB and 128 KB maps at A0000h.
    const uint8_t maps[] = {0x05, 0x05, 0x01, 0x09, 0x0D};
    out_gc(vga, pc::vga_gc::MISC, maps[rng() % 5]);
    in_seq(vga, 0x0B);
    out_seq(vga, 0x0E, static_cast<uint8_t>((rng() % 16) ^ 0x02));
    vga.mem_read(rng() % 0x20000);  // some latches
}

// Mostly inside the memory map, sometimes near its edges or outside it.
uint32_t random_offset(const Vga& vga, std::mt19937& rng) {
    constexpr uint32_t bases[] = {0x00000, 0x00000, 0x10000, 0x18000};
    constexpr uint32_t sizes[] = {0x20000, 0x10000, 0x08000, 0x08000};
    const int map = (vga.gc(pc::vga_gc::MISC) >> 2) & 3;
    switch (rng() % 5) {
        case 0:
            return bases[map] + sizes[map] - rng() % 64;
        case 1:
            return bases[map] + rng() % 64 - 32;
        case 2:
            return static_cast<uint32_t>(rng() % 0x20000);
        default:
            return bases[map] + rng() % sizes[map];
    }
}

uint32_t random_count(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0:
            return rng() % 8;
        case 1:
            return rng() % 0x14000;
        default:
            return rng() % 2048;
    }
}

void expect_same_state(const Vga& fast, const Vga& slow) {
    EXPECT_EQ(0, std::memcmp(fast.planes(), slow.planes(), Vga::PLANE_SIZE * 4));
    EXPECT_EQ(fast.latches(), slow.latches());
}

TEST(vga_string_ops, fill_equals_byte_loop) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        Vga fast;
        randomise(fast, rng);
        Vga slow = fast;
        const uint32_t offset = random_offset(fast, rng), count = random_count(rng);
        const uint8_t value = static_cast<uint8_t>(rng());
        fast.mem_fill(offset, value, count);
        for (uint32_t i = 0; i < count; ++i)
            slow.mem_write(offset + i, value);
        expect_same_state(fast, slow);
        if (testing::Test::HasFailure()) break;
    }
}

TEST(vga_string_ops, copy_equals_byte_loop_forward_and_backward_with_overlap) {
    std::mt19937 rng(5678);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Vga fast;
        randomise(fast, rng);
        Vga slow = fast;
        const bool backward = rng() % 2;
        const uint32_t count = rng() % 3 ? rng() % 4096 : random_count(rng);
        const uint32_t src = random_offset(fast, rng);
        // Often overlapping by a few bytes either way.
        const uint32_t dst = rng() % 2 ? src + (rng() % 9) - 4 : random_offset(fast, rng);
        fast.mem_copy(dst, src, count, backward);
        const uint32_t step = backward ? ~0u : 1u;
        for (uint32_t i = 0, d = dst, s = src; i < count; ++i, d += step, s += step)
            slow.mem_write(d, slow.mem_read(s));
        expect_same_state(fast, slow);
        if (testing::Test::HasFailure()) break;
    }
}

// xchg with video memory, decoded once, against a read and a write.
TEST(vga_exchange, equals_read_then_write) {
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Vga fast;
        randomise(fast, rng);
        Vga slow = fast;
        for (int i = 0; i < 64; ++i) {
            const uint32_t offset = random_offset(fast, rng);
            const uint8_t value = static_cast<uint8_t>(rng());
            const uint8_t got = fast.mem_exchange(offset, value);
            const uint8_t want = slow.mem_read(offset);
            slow.mem_write(offset, value);
            ASSERT_EQ(got, want) << "offset " << offset;
        }
        expect_same_state(fast, slow);
        if (testing::Test::HasFailure()) break;
    }
}

// rep movsb of a run onto itself, the drawing idiom for spans and fills, in
// the register states the drivers use and a few they do not: the fast forms
// (a fill, a word XOR, an AND/OR mix) must match the byte loop, latches too.
TEST(vga_string_ops, self_move_equals_byte_loop_in_drawing_states) {
    struct State {
        const char* name;
        uint8_t mode, function, set_reset, enable_sr, bit_mask, map_mask;
    };
    constexpr State STATES[] = {
        {"set_reset_replace_full_mask", 0x00, 0x00, 0x09, 0x0F, 0xFF, 0x0F},
        {"set_reset_xor", 0x00, 0x18, 0x0E, 0x0F, 0xFF, 0x0F},
        {"set_reset_and_partial_mask", 0x00, 0x08, 0x05, 0x0F, 0x3C, 0x0F},
        {"set_reset_or_map_mask", 0x00, 0x10, 0x0A, 0x0F, 0xFF, 0x05},
        {"set_reset_replace_colour_0", 0x00, 0x00, 0x00, 0x0F, 0xFF, 0x0F},
        {"partial_enable_rotate", 0x00, 0x03, 0x06, 0x05, 0xF0, 0x0F},
        {"read_mode_1_and", 0x08, 0x08, 0x00, 0x00, 0xFF, 0x0F},
        {"write_mode_1", 0x01, 0x00, 0x00, 0x00, 0xFF, 0x0B},
        {"write_mode_2_xor", 0x02, 0x18, 0x00, 0x00, 0x81, 0x0F},
        {"write_mode_3", 0x03, 0x00, 0x0C, 0x00, 0xFF, 0x0F},
    };
    std::mt19937 rng(31);
    for (const State& st : STATES) {
        for (const bool backward : {false, true}) {
            SCOPED_TRACE(st.name);
            SCOPED_TRACE(backward ? "backward" : "forward");
            Vga fast;
            pc::bios::program_mode(fast, 0x12);
            for (uint32_t i = 0; i < 0x800; ++i)
                fast.set_plane_byte(static_cast<int>(i % 4), i / 4, static_cast<uint8_t>(rng()));
            out_gc(fast, pc::vga_gc::MODE, st.mode);
            out_gc(fast, pc::vga_gc::ROTATE, st.function);
            out_gc(fast, pc::vga_gc::SET_RESET, st.set_reset);
            out_gc(fast, pc::vga_gc::ENABLE_SET_RESET, st.enable_sr);
            out_gc(fast, pc::vga_gc::COLOUR_COMPARE, 0x05);
            out_gc(fast, pc::vga_gc::DONT_CARE, 0x07);
            out_gc(fast, pc::vga_gc::BIT_MASK, st.bit_mask);
            out_seq(fast, pc::vga_seq::MAP_MASK, st.map_mask);
            fast.mem_read(0x1F0);  // latches from elsewhere
            Vga slow = fast;
            const uint32_t at = backward ? 0x1A0 : 0x10, count = 0x191;
            fast.mem_copy(at, at, count, backward);
            for (uint32_t i = 0, a = at; i < count; ++i, a += backward ? ~0u : 1u)
                slow.mem_write(a, slow.mem_read(a));
            expect_same_state(fast, slow);
        }
    }
}

// A move onto itself under set/reset replacing every bit (the drivers' solid
// span middle) is a fill of plane words, in size classes of fixed store
// sequences, a loop, or memset from 256 words: for every run length to past
// that and each 16-byte alignment, exactly the run's words change, the words
// either side keep theirs, and the latches hold the last word as it was.
TEST(vga_string_ops, solid_self_move_fills_exactly_its_run) {
    constexpr uint32_t GUARD = 64;               // words checked on each side of the run
    for (const uint8_t colour : {0x05, 0x0F}) {  // planes differing; all FFh (memset)
        SCOPED_TRACE(colour);
        Vga vga;
        pc::bios::program_mode(vga, 0x12);
        out_gc(vga, pc::vga_gc::SET_RESET, colour);
        out_gc(vga, pc::vga_gc::ENABLE_SET_RESET, 0x0F);
        const uint32_t fill = pc::vga_pipeline::expand_nibble(colour);
        // Differs from the fill in every word, and from word to word.
        auto background = [fill](uint32_t w) { return fill ^ (0x01030507u * (w % 251 + 1)); };
        int mismatches = 0;
        for (uint32_t count = 0; count <= 300; ++count) {
            for (uint32_t align = 0; align < 8; ++align) {
                const uint32_t first = 0x1000 + align;
                for (uint32_t w = first - GUARD; w < first + count + GUARD; ++w)
                    for (int p = 0; p < 4; ++p)
                        vga.set_plane_byte(p, w, static_cast<uint8_t>(background(w) >> (8 * p)));
                vga.mem_read(0x100);  // latches from elsewhere
                const uint32_t latches = count == 0 ? vga.latches() : background(first + count - 1);
                // A run of 0 bytes is left to the general path, which does nothing.
                EXPECT_EQ(vga.fast_self_move(Vga::WINDOW_BASE + first, count), count != 0)
                    << "count " << count;
                EXPECT_EQ(vga.latches(), latches) << "count " << count;
                for (uint32_t w = first - GUARD; w < first + count + GUARD; ++w) {
                    const bool in_run = w >= first && w < first + count;
                    const uint32_t want = in_run ? fill : background(w);
                    if (vga.planes()[w] != want && ++mismatches <= 5)
                        ADD_FAILURE()
                            << "count " << count << " align " << align << " word " << int(w - first)
                            << ": " << std::hex << vga.planes()[w] << " != " << want;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A border scan in read mode 1 stops at the first byte where some pixel has
// the compare colour, whichever plane tells it apart; in read mode 0 at the
// first byte of the selected plane that differs.
TEST(vga_string_ops, planar_scan_stops_at_the_first_differing_plane_byte) {
    for (const uint32_t stop : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 36u, 39u, 40u}) {
        for (int plane = 0; plane < 4; ++plane) {
            SCOPED_TRACE(testing::Message() << "stop " << stop << ", plane " << plane);
            Vga vga;
            pc::bios::program_mode(vga, 0x12);
            const uint32_t start = 0x123;
            // Colour 0Ch everywhere except one pixel of byte `stop`, whose
            // plane `plane` is flipped.
            for (uint32_t i = 0; i < 48; ++i) {
                for (int p = 0; p < 4; ++p)
                    vga.set_plane_byte(p, start + i, p >= 2 ? 0xFF : 0x00);
            }
            if (stop < 40) {
                vga.set_plane_byte(plane, start + stop, vga.plane_byte(plane, start + stop) ^ 0x10);
            }
            // Read mode 1 against colour 0Ch: every byte is FFh but `stop`.
            out_gc(vga, pc::vga_gc::COLOUR_COMPARE, 0x0C);
            out_gc(vga, pc::vga_gc::DONT_CARE, 0x0F);
            out_gc(vga, pc::vga_gc::MODE, 0x08);
            EXPECT_EQ(vga.mem_scan(start, 0xFF, 40, false), std::min(stop, 40u));
            EXPECT_EQ(vga.mem_scan(start, 0xEF, 40, true), std::min(stop, 40u));
            // Read mode 0, the flipped plane selected.
            out_gc(vga, pc::vga_gc::MODE, 0x00);
            out_gc(vga, pc::vga_gc::READ_MAP, static_cast<uint8_t>(plane));
            const uint8_t run = plane >= 2 ? 0xFF : 0x00;
            EXPECT_EQ(vga.mem_scan(start, run, 40, false), std::min(stop, 40u));
            EXPECT_EQ(vga.latches(), vga.planes()[start + std::min(stop, 39u)]);
        }
    }
}

TEST(vga_string_ops, scan_equals_byte_loop) {
    std::mt19937 rng(9012);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Vga fast;
        randomise(fast, rng);
        const uint32_t offset = random_offset(fast, rng), count = random_count(rng);
        // A run of one value with a differing byte somewhere, so both
        // directions of the scan stop inside the run as often as not.
        const uint8_t value = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
        if (rng() % 2) {
            fast.mem_fill(offset, value, count);
            if (count) fast.mem_write(offset + rng() % count, static_cast<uint8_t>(value + 1));
        }
        Vga slow = fast;
        const bool until_equal = rng() % 2;
        const uint32_t got = fast.mem_scan(offset, value, count, until_equal);
        uint32_t want = count;
        for (uint32_t i = 0; i < count; ++i) {
            if ((slow.mem_read(offset + i) == value) == until_equal) {
                want = i;
                break;
            }
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(fast.latches(), slow.latches());
        if (testing::Test::HasFailure()) break;
    }
}

// The per-pixel paths by linear address do what a read and a write of the
// byte do, and decline (doing nothing) wherever they do not apply.
TEST(vga_fast_paths, equal_read_and_write_of_the_byte) {
    std::mt19937 rng(3456);
    int fast_exchanges = 0, fast_reads = 0, fast_moves = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Vga fast;
        randomise(fast, rng);
        if (rng() % 2) {  // the drivers' drawing states
            out_gc(fast, pc::vga_gc::MODE, 0x00);
            out_gc(fast, pc::vga_gc::ENABLE_SET_RESET, fast.seq(4) & 0x08 ? 0x00 : 0x0F);
            out_gc(fast, pc::vga_gc::ROTATE, static_cast<uint8_t>(rng() % 2 ? 0 : rng() & 0x18));
        }
        Vga slow = fast;
        for (int i = 0; i < 64; ++i) {
            const uint32_t offset = random_offset(fast, rng);
            const uint32_t linear = Vga::WINDOW_BASE + offset;
            const uint8_t value = static_cast<uint8_t>(rng());
            if (rng() % 4 == 0) {
                out_gc(fast, pc::vga_gc::BIT_MASK, rng() % 2 ? 0xFF : value);
                out_gc(slow, pc::vga_gc::BIT_MASK, fast.gc(pc::vga_gc::BIT_MASK));
            }
            if (rng() % 8 == 0) {  // another bank (the new register set is selected)
                const auto bank = static_cast<uint8_t>(rng() % 16);
                out_seq(fast, 0x0E, bank);
                out_seq(slow, 0x0E, bank);
            }
            uint8_t got = 0;
            if (rng() % 4 == 0) {  // a short run moved onto itself
                const uint32_t count = rng() % 100;
                if (fast.fast_self_move(linear, count)) {
                    ++fast_moves;
                } else {
                    EXPECT_EQ(fast.latches(), slow.latches());  // nothing done
                    fast.mem_copy(offset, offset, count, false);
                }
                for (uint32_t k = 0; k < count; ++k)
                    slow.mem_write(offset + k, slow.mem_read(offset + k));
            } else if (rng() % 2) {
                if (fast.fast_exchange(linear, value, got)) {
                    ++fast_exchanges;
                } else {
                    EXPECT_EQ(fast.latches(), slow.latches());  // nothing done
                    got = fast.mem_exchange(offset, value);
                }
                const uint8_t want = slow.mem_read(offset);
                slow.mem_write(offset, value);
                EXPECT_EQ(got, want);
            } else {
                if (fast.fast_read(linear, got)) {
                    ++fast_reads;
                } else {
                    got = fast.mem_read(offset);
                }
                EXPECT_EQ(got, slow.mem_read(offset));
            }
            EXPECT_EQ(fast.latches(), slow.latches());
        }
        expect_same_state(fast, slow);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(fast_exchanges, 1000);  // the paths under test were taken
    EXPECT_GT(fast_reads, 1000);
    EXPECT_GT(fast_moves, 100);
}

// The straight fill by linear address stores what the byte loop of writes
// does (memory, latches lazy or not, dirty), and declines, doing nothing,
// wherever it does not apply: other layouts, masks, functions, read mode 1,
// the map's end and the bank's wrap round video memory.
TEST(vga_fast_paths, fill_equals_byte_loop_where_taken) {
    std::mt19937 rng(7890);
    int taken = 0, declined = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Vga fast;
        randomise(fast, rng);
        for (int i = 0; i < 4; ++i) {
            const uint32_t offset = random_offset(fast, rng), count = random_count(rng);
            // Now and then the latches loaded (lazily, in chain-4) from a
            // byte the fill covers, or from just beside it.
            if (rng() % 3 == 0) fast.mem_read(offset + (count != 0 ? rng() % (count + 4) : 0) - 2);
            fast.clear_dirty();
            const Vga before = fast;
            Vga slow = fast;
            const uint8_t value = static_cast<uint8_t>(rng());
            if (fast.fast_fill(Vga::WINDOW_BASE + offset, value, count)) {
                ++taken;
            } else {
                ++declined;
                expect_same_state(fast, before);  // nothing done
                EXPECT_FALSE(fast.dirty());
                fast.mem_fill(offset, value, count);
            }
            for (uint32_t k = 0; k < count; ++k)
                slow.mem_write(offset + k, value);
            expect_same_state(fast, slow);
            EXPECT_EQ(fast.dirty(), slow.dirty());
            EXPECT_TRUE(fast.decoded() == slow.decoded());
        }
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(taken, 40);  // both ways were taken
    EXPECT_GT(declined, 400);
}

}  // namespace

// The decoded write state follows every register whatever the order they are
// programmed in: an access after any sequence of changes to the mode,
// set/reset, enable set/reset, function, bit mask and map mask stores what
// the reference pipeline gives for the registers as they stand. Every kind of
// access that reads the write state, each with fast paths of its own: a
// write, an exchange, a fill and a move onto itself.
TEST(vga_write, any_register_order_matches_reference) {
    using namespace pc::vga_pipeline;
    std::mt19937 rng(9);
    Vga vga;
    pc::bios::program_mode(vga, 0x12);
    int mismatches = 0;
    int accesses[4] = {};
    for (int step = 0; step < 8000; ++step) {
        const uint8_t value = static_cast<uint8_t>(rng());
        switch (rng() % 6) {
            case 0:
                out_gc(vga, pc::vga_gc::MODE, value & 0x03);
                break;
            case 1:
                out_gc(vga, pc::vga_gc::SET_RESET, value & 0x0F);
                break;
            // Mostly every plane from set/reset: the drawing state.
            case 2:
                out_gc(vga, pc::vga_gc::ENABLE_SET_RESET, value & 1 ? 0x0F : value & 0x0F);
                break;
            case 3:
                out_gc(vga, pc::vga_gc::ROTATE, value & 0x1F);
                break;
            case 4:
                out_gc(vga, pc::vga_gc::BIT_MASK, value);
                break;
            default:
                out_seq(vga, pc::vga_seq::MAP_MASK, value & 1 ? 0x0F : value & 0x0F);
                break;
        }
        const uint32_t offset = rng() % 0x100, count = 1 + rng() % 8;
        const uint32_t latch = static_cast<uint32_t>(rng());
        uint32_t old[8];
        for (int p = 0; p < 4; ++p)
            vga.set_plane_byte(p, 0x1000, static_cast<uint8_t>(latch >> (8 * p)));
        for (uint32_t i = 0; i < count; ++i) {
            old[i] = static_cast<uint32_t>(rng());
            for (int p = 0; p < 4; ++p)
                vga.set_plane_byte(p, offset + i, static_cast<uint8_t>(old[i] >> (8 * p)));
        }
        vga.mem_read(0x1000);
        const uint8_t cpu = static_cast<uint8_t>(rng());
        const int access = static_cast<int>(rng() % 4);
        ++accesses[access];
        uint32_t n = 1;
        switch (access) {
            case 0:
                vga.mem_write(offset, cpu);
                break;
            case 1:
                if (vga.mem_exchange(offset, cpu) != static_cast<uint8_t>(old[0]) &&
                    ++mismatches <= 5)
                    ADD_FAILURE() << "step " << step << ": the exchange's byte read";
                break;
            case 2:
                vga.mem_fill(offset, cpu, n = count);
                break;
            default:
                vga.mem_copy(offset, offset, n = count, false);
                break;
        }
        const WriteRegisters r{vga.gc(pc::vga_gc::MODE),
                               static_cast<uint8_t>(vga.gc(pc::vga_gc::ROTATE) & 7),
                               static_cast<Alu>((vga.gc(pc::vga_gc::ROTATE) >> 3) & 3),
                               vga.gc(pc::vga_gc::SET_RESET),
                               vga.gc(pc::vga_gc::ENABLE_SET_RESET),
                               vga.gc(pc::vga_gc::BIT_MASK)};
        const uint32_t map_mask32 = expand_nibble(vga.seq(pc::vga_seq::MAP_MASK) & 0x0F);
        for (uint32_t i = 0; i < n; ++i) {
            // A write and a fill combine with the latches the read before
            // them loaded; an exchange and a move read their own byte first,
            // and a move writes back what it read (plane 0).
            const uint32_t with = access == 1 || access == 3 ? old[i] : latch;
            const uint8_t byte = access == 3 ? static_cast<uint8_t>(old[i]) : cpu;
            const uint32_t want = merge_planes(old[i], reference_write(r, byte, with), map_mask32);
            const uint32_t got = vga.planes()[offset + i];
            if (got != want && ++mismatches <= 5)
                ADD_FAILURE() << "step " << step << ", access " << access << ", byte " << i << ": "
                              << std::hex << got << " != " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (int count : accesses)
        EXPECT_GT(count, 1000);
}
