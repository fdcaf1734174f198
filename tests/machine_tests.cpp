// The emulated machine: address space, ports, the clock-driven cells and
// ports, the timer and speaker, DOS keys and memory, and the dos.h calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/dos_inline.h"
#include "tests/interrupt_call.h"

namespace {

using pc::Registers;

// Drives an emulated PC through its memory, ports, interrupts and virtual clock, and checks what
// comes back. Each test builds its own machine, so memory, port traces, tones and titles start
// fresh; the dos:: functions take no machine argument and are expected to act on the one just
// built. Emulated time moves when a test advances the clock or makes a timed read, so waits and
// tones do not depend on the speed of the host. The block string operations are compared with a
// second machine that does the same work byte by byte.
struct Pc {
    headless::HeadlessPC pc;
    pc::Machine& m() { return pc.machine(); }
    pc::Vga& vga() { return pc.machine().vga(); }
    Registers call(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        return interrupt_call(m(), vector, ax, bx, cx, dx);
    }
    // With AH = 0 the BIOS call sets the mode in AL, and AX is expected back unchanged. A failing
    // ASSERT_EQ leaves only this helper, so the calling test still runs on.
    void set_mode(uint8_t mode) { ASSERT_EQ(call(0x10, mode).ax, mode); }
};

// --- Address space ---

TEST(address_space, linear_addresses_wrap_at_20_bits) {
    Pc p;
    // FFFFh * 16 + 10h is 100000h, one past the 20-bit range; bit 20 drops off and 0 remains.
    EXPECT_EQ(pc::linear_address(0xFFFF, 0x0010), 0x00000u);
    EXPECT_EQ(pc::linear_address(0xFFFF, 0x0020), 0x00010u);
    // FFFF0h + 15h = 100005h wraps to 00005h. The byte is then looked up both in raw memory and as
    // 0000:0005.
    dos::pokeb(0xFFFF, 0x0015, 0x5A);
    EXPECT_EQ(p.m().memory()[0x05], 0x5A);
    EXPECT_EQ(dos::peekb(0x0000, 0x0005), 0x5A);
}

TEST(address_space, video_window_reaches_the_planes_and_unmapped_reads_ff) {
    Pc p;
    p.set_mode(0x12);  // A0000h, 64 KB
    // Right after the mode set one CPU write reaches all four planes, at offset A0010h - A0000h =
    // 10h.
    dos::pokeb(0xA000, 0x0010, 0xC3);
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(p.vga().plane_byte(plane, 0x10), 0xC3);
    EXPECT_EQ(p.m().memory()[0xA0010], 0);  // never in RAM
    // B0000h-BFFFFh is outside the 64 KB map: reads FFh, writes go nowhere.
    dos::pokeb(0xB000, 0x0000, 0x12);
    EXPECT_EQ(dos::peekb(0xB000, 0x0000), 0xFF);
    // B0000h - A0000h = 10000h is where the byte would land if the window ran on past 64 KB.
    EXPECT_EQ(p.vga().plane_byte(0, 0x10000), 0);
}

TEST(address_space, words_are_low_byte_first_and_wrap_in_the_segment) {
    Pc p;
    // The low byte EFh goes to 2FFFFh. The offset then wraps from FFFFh to 0, so BEh goes back to
    // 20000h and not on to 30000h.
    dos::pokew(0x2000, 0xFFFF, 0xBEEF);
    EXPECT_EQ(dos::peekb(0x2000, 0xFFFF), 0xEF);
    EXPECT_EQ(dos::peekb(0x2000, 0x0000), 0xBE);
    EXPECT_EQ(dos::peekw(0x2000, 0xFFFF), 0xBEEF);
    // read16 and write16 take a linear address, so no segment wrap comes into this round trip.
    p.m().write16(0x30000, 0x1234);
    EXPECT_EQ(p.m().read16(0x30000), 0x1234);
}

TEST(address_space, power_on_leaves_vectors_and_bios_cells_in_place) {
    Pc p;
    for (const uint8_t v : {0x00, 0x10, 0x21, 0x33, 0xFF}) {
        // A vector is four bytes in segment 0, the offset word first and then the segment: vector
        // 21h lies at 0084h and 0086h.
        const uint16_t off = dos::peekw(0, v * 4u), seg = dos::peekw(0, v * 4u + 2);
        EXPECT_NE(seg, 0) << int(v);
        EXPECT_EQ(dos::peekb(seg, off), 0xCF) << int(v);  // an IRET
    }
    EXPECT_EQ(dos::peekw(0x40, 0x13), 640);  // KB of conventional memory
    // The BIOS data cell 0040:0049 and the machine's own accessor must agree on the mode.
    EXPECT_EQ(dos::peekb(0x40, 0x49), 0x03);
    EXPECT_EQ(p.m().video_mode(), 0x03);
}

// --- Ports ---

TEST(ports, unknown_ports_read_ff_and_ignore_writes) {
    Pc p;
    const uint16_t ports[] = {0x00, 0x20, 0x64, 0x70, 0x80, 0x201, 0x378, 0x3B4, 0x3F8, 0xFFFF};
    for (const uint16_t port : ports) {
        // The write of 00h comes first, so a port that stored it would read back 00h instead of
        // FFh.
        p.m().out8(port, 0x00);
        EXPECT_EQ(p.m().in8(port), 0xFF) << std::hex << port;
        EXPECT_EQ(p.m().in16(port), 0xFFFF) << std::hex << port;
    }
}

TEST(ports, out16_writes_index_then_data_and_traces_once_with_the_interrupt_flag) {
    Pc p;
    p.set_mode(0x12);
    // Tracing starts after the mode set, so the entries counted below come only from the writes in
    // this test.
    p.m().trace_ports(true);
    // The low byte 08h goes to the index port 3CEh and the high byte 55h to the data port 3CFh.
    p.m().out16(0x3CE, 0x5508);  // bit mask 55h
    // The flag is recorded with each write as it is made, so the two byte writes between cli and
    // sti must carry false even though the flag is on again when the trace is read.
    p.m().cli();
    p.m().out8(0x3C4, 0x02);
    p.m().out8(0x3C5, 0x03);
    p.m().sti();
    EXPECT_EQ(p.vga().gc(0x08), 0x55);
    EXPECT_EQ(p.vga().seq(0x02), 0x03);
    const std::vector<pc::PortWrite>& t = p.m().port_trace();
    // Three entries for four bytes sent: the 16-bit write counts once, with its full value and
    // width 16.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].port, 0x3CE);
    EXPECT_EQ(t[0].value, 0x5508);
    EXPECT_EQ(t[0].width, 16);
    EXPECT_TRUE(t[0].interrupts_enabled);
    EXPECT_EQ(t[1].width, 8);
    EXPECT_FALSE(t[1].interrupts_enabled);
    EXPECT_FALSE(t[2].interrupts_enabled);
    EXPECT_TRUE(p.m().interrupt_flag());
    // in16 reads the index back from 3CEh and the data from 3CFh.
    EXPECT_EQ(p.m().in16(0x3CE), 0x5508);
    // Switching the trace off stops recording but keeps the entries; they go only with
    // clear_port_trace.
    p.m().trace_ports(false);
    p.m().out8(0x3C4, 0x02);
    EXPECT_EQ(p.m().port_trace().size(), 3u);
    p.m().clear_port_trace();
    EXPECT_TRUE(p.m().port_trace().empty());
    // A trace read part way keeps growing; one that overflowed is refused
    // whole rather than returned in part.
    p.m().trace_ports(true);
    p.m().out8(0x3C4, 0x02);
    EXPECT_EQ(p.m().port_trace().size(), 1u);
    p.m().out8(0x3C5, 0x0F);
    EXPECT_EQ(p.m().port_trace().back().value, 0x0F);
    // Two entries are in the trace already, so TRACE_CAPACITY more overflow it whatever the
    // constant's value.
    for (uint32_t i = 0; i < pc::Machine::TRACE_CAPACITY; ++i)
        p.m().out8(0x3C4, 0x02);
    EXPECT_THROW(p.m().port_trace(), std::length_error);
    // Clearing also ends the overflow state. Tracing is still on, so the next write becomes entry
    // 0.
    p.m().clear_port_trace();
    p.m().out8(0x3C4, 0x04);
    ASSERT_EQ(p.m().port_trace().size(), 1u);
    EXPECT_EQ(p.m().port_trace()[0].value, 0x04);
}

// --- String operations: fast paths equal the byte-by-byte semantics ---

// Runs the same string operation on two machines in mode 13h or 12h: one
// through fill8/copy8/scan8, one through single byte accesses.
struct StringCase {
    const char* name;
    uint8_t mode;
    // Linear addresses. In a backward case dst and src name the highest byte, and the copy works
    // down from there.
    uint32_t dst, src, count;
    bool backward;
};

class string_ops : public testing::TestWithParam<StringCase> {};

TEST_P(string_ops, fast_paths_match_byte_loops) {
    const StringCase& c = GetParam();
    // Each machine has its own clock, so the accesses made on one cannot move time on the other.
    pc::VirtualClock clock_a, clock_b;
    pc::Machine a(clock_a), b(clock_b);
    for (pc::Machine* m : {&a, &b}) {
        Registers r;
        r.ax = c.mode;
        m->interrupt(0x10, r);
        for (uint32_t i = 0; i < 0x400; ++i) {
            // From i = 200h on this address is A0000h and above, and it overwrites what the next
            // line stored there 200h steps earlier. A0000h-A01FFh therefore end up with the
            // multiples of 7, and the multiples of 3 remain from A0200h. Both machines get the
            // same bytes, which is what the comparison needs.
            m->write8(0x9FE00 + i, static_cast<uint8_t>(i * 7));  // RAM up to the window
            m->write8(0xA0000 + i, static_cast<uint8_t>(i * 3));
            m->write8(0x50000 + i, static_cast<uint8_t>(i));
        }
    }
    a.copy8(c.dst, c.src, c.count, c.backward);
    // The reference reads each byte only after the one before it was written, so overlapping
    // copies repeat data. In ram_overlap_repeats, where dst = src + 1, the byte at 50000h spreads
    // over all of 50001h-50100h.
    for (uint32_t i = 0; i < c.count; ++i) {
        const uint32_t d = c.backward ? c.dst - i : c.dst + i;
        const uint32_t s = c.backward ? c.src - i : c.src + i;
        b.write8(d, b.read8(s));
    }
    for (uint32_t i = 0; i < 0x800; ++i) {
        // The ranges reach beyond each copy's destination on both sides, so a byte written too far
        // shows up as well as a wrong one.
        for (uint32_t base : {0x9FC00u, 0xA0000u, 0x4FE00u}) {
            ASSERT_EQ(a.read8(base + i), b.read8(base + i)) << c.name << " at " << base + i;
        }
    }
    // fill8 takes no direction: it fills upwards from dst, in the backward cases too.
    a.fill8(c.dst, 0x5A, c.count);
    for (uint32_t i = 0; i < c.count; ++i)
        b.write8(c.dst + i, 0x5A);
    for (uint32_t i = 0; i < 0x800; ++i) {
        ASSERT_EQ(a.read8(0x9FC00 + i), b.read8(0x9FC00 + i)) << c.name;
        ASSERT_EQ(a.read8(0x4FE00 + i), b.read8(0x4FE00 + i)) << c.name;
    }
    // The scan counts how many bytes from src on equal the first one; if none differs, the answer
    // is the whole count. In ram_backward_overlap the fill covered 500FFh-501FEh, so from 50100h
    // on there are FFh equal bytes before 501FFh differs.
    uint32_t expected = c.count;
    for (uint32_t i = 0; i < c.count; ++i) {
        if (b.read8(c.src + i) != b.read8(c.src)) {
            expected = i;
            break;
        }
    }
    EXPECT_EQ(a.scan8(c.src, a.read8(c.src), c.count, false), expected) << c.name;
}

// The cases pair plain RAM, the video window in a packed and a planar mode, and copies between
// them. ram_backward_overlap mirrors the forward overlap, spreading the byte at 50100h down to
// 50000h. straddling_the_window starts 100h bytes below A0000h and ends 100h above it, so a single
// operation has to serve both RAM and video memory.
INSTANTIATE_TEST_SUITE_P(
    machine, string_ops,
    testing::Values(StringCase{"ram_forward", 0x13, 0x50100, 0x50000, 0x200, false},
                    StringCase{"ram_overlap_repeats", 0x13, 0x50001, 0x50000, 0x100, false},
                    StringCase{"ram_backward_overlap", 0x13, 0x500FF, 0x50100, 0x100, true},
                    StringCase{"window_chain4", 0x13, 0xA0100, 0xA0000, 0x200, false},
                    StringCase{"window_planar_backward", 0x12, 0xA03FF, 0xA01FF, 0x100, true},
                    StringCase{"ram_to_window", 0x12, 0xA0000, 0x50000, 0x300, false},
                    StringCase{"straddling_the_window", 0x13, 0x9FF00, 0x50000, 0x200, false}),
    [](const testing::TestParamInfo<StringCase>& info) { return info.param.name; });

TEST(dos_calls, string_instructions_wrap_their_offsets_in_the_segment) {
    Pc p;
    uint8_t* ram = p.m().memory();
    // The offsets run FFFEh, FFFFh, 0, 1, which is 1FFFEh, 1FFFFh and then back to 10000h and
    // 10001h.
    dos::rep_stosb(0x1000, 0xFFFE, 0xAB, 4);
    EXPECT_EQ(ram[0x1FFFE], 0xAB);
    EXPECT_EQ(ram[0x1FFFF], 0xAB);
    EXPECT_EQ(ram[0x10000], 0xAB);
    EXPECT_EQ(ram[0x10001], 0xAB);
    EXPECT_EQ(ram[0x20000], 0x00);  // not the next segment's bytes
    EXPECT_EQ(ram[0x10002], 0x00);

    for (int i = 0; i < 4; ++i)
        ram[0x30000 + i] = static_cast<uint8_t>(i + 1);
    // Source and destination offsets advance separately: only the destination wraps here, while
    // the source runs 0 to 3.
    dos::rep_movsb(0x2000, 0xFFFE, 0x3000, 0x0000, 4);
    EXPECT_EQ(ram[0x2FFFE], 1);
    EXPECT_EQ(ram[0x2FFFF], 2);
    EXPECT_EQ(ram[0x20000], 3);
    EXPECT_EQ(ram[0x20001], 4);

    dos::rep_movsb_down(0x4000, 0x0001, 0x3000, 0x0003, 4);  // 3000:3..0 -> 4000:1, 0, FFFF, FFFE
    EXPECT_EQ(ram[0x40001], 4);
    EXPECT_EQ(ram[0x40000], 3);
    EXPECT_EQ(ram[0x4FFFF], 2);
    EXPECT_EQ(ram[0x4FFFE], 1);

    // An unwrapped scan from 4FFFFh would meet this byte at its second step. With the wrap none of
    // the ten bytes is 77h, and a scan without a match returns its count.
    ram[0x50000] = 0x77;
    EXPECT_EQ(dos::scan_until_equal(0x5000 - 0x1000, 0xFFFF, 0x77, 10),
              10u);                                                  // 4000:FFFF wraps to 4000:0
    // The offsets tried are FFFCh, FFFDh, FFFEh, FFFFh, 0 and 1, so the match is at index 5.
    EXPECT_EQ(dos::scan_until_equal(0x4000, 0xFFFC, 0x04, 10), 5u);  // 4000:0001 holds 4
    // The four ABh bytes stored above end at 1000:0001; the 0 at 1000:0002 stops the scan after 4.
    EXPECT_EQ(dos::scan_while_equal(0x1000, 0xFFFE, 0xAB, 10), 4u);

    const uint8_t bytes[3] = {9, 8, 7};
    // Only the far side wraps: 9 goes to 6FFFFh, then 8 and 7 to 60000h and 60001h. The copy back
    // must follow the same path to find the 7.
    dos::copy_to_far(0x6000, 0xFFFF, bytes, 3);
    EXPECT_EQ(ram[0x6FFFF], 9);
    EXPECT_EQ(ram[0x60000], 8);
    uint8_t back[3] = {};
    dos::copy_from_far(back, 0x6000, 0xFFFF, 3);
    EXPECT_EQ(back[2], 7);
}

TEST(dos_calls, int86_hands_registers_in_and_out) {
    Pc p;
    Registers in, out;
    in.ax = 0x0F00;
    in.bx = 0x1234;
    // The service has no result for ES, so the value must come through the call untouched.
    in.es = 0x5555;
    dos::int86(0x10, in, out);
    EXPECT_EQ(out.ax, 0x5003);  // 80 columns, mode 3
    EXPECT_EQ(out.bx, 0x0034);  // BH page 0, BL as it came
    EXPECT_EQ(out.es, 0x5555);
}

TEST(dos_calls, allocate_paragraphs_gives_zeroed_blocks_until_640k) {
    Pc p;
    // This byte lies in the first block to be given out, so it shows whether the block is cleared.
    p.m().memory()[0x10005] = 0xEE;
    const uint16_t a = dos::allocate_paragraphs(0x100);
    EXPECT_EQ(a, 0x1000);
    EXPECT_EQ(p.m().memory()[0x10005], 0);
    // The blocks lie back to back: 1000h + 100h = 1100h, and after this one the free space starts
    // at 1110h.
    EXPECT_EQ(dos::allocate_paragraphs(0x10), 0x1100);
    // DOS is called directly because the test needs the carry flag and BX. BX must give the free
    // paragraphs up to segment A000h: A000h - 1110h = 8EF0h.
    Registers r = p.call(0x21, 0x4800, 0x9000);  // more than what is left
    EXPECT_TRUE(r.flags & Registers::CARRY);
    EXPECT_EQ(r.bx, 0xA000 - 0x1110);  // largest block available
    // A request for exactly the rest succeeds. After it even one paragraph fails, and
    // allocate_paragraphs reports that as segment 0.
    EXPECT_EQ(dos::allocate_paragraphs(0xA000 - 0x1110), 0x1110);
    EXPECT_EQ(dos::allocate_paragraphs(1), 0);
}

// --- Clock ---

TEST(clock, tick_count_follows_the_clock_and_a_tick_wait_ends) {
    Pc p;
    p.pc.clock().advance(10'000'000'000ull);  // 10 s: 182 ticks
    // The count is two words, the low one first. At about 18.2065 ticks a second 10 s gives
    // 182.07, far enough below 183 that the steps of these reads do not matter.
    const uint32_t ticks = dos::peekw(0x0040, 0x006C) | uint32_t{dos::peekw(0x0040, 0x006E)} << 16;
    EXPECT_EQ(ticks, 182u);
    // The BIOS tick cell is a timed read: each read advances the virtual clock.
    const uint64_t before = p.pc.clock().peek_ns();
    dos::peekb(0x0000, 0x046C);
    EXPECT_EQ(p.pc.clock().peek_ns(), before + p.pc.clock().step_ns());
    // A calibration-style wait for the next tick ends within one tick of reads.
    const uint8_t first = dos::peekb(0x0000, 0x046C);
    uint32_t polls = 0;
    // The limit makes the test fail instead of hanging should the clock stand still. A tick lasts
    // about 54.9 ms, so at 1 us a read it takes at most some 54,900 polls.
    while (dos::peekb(0x0000, 0x046C) == first)
        ASSERT_LT(++polls, 60'000u);
    EXPECT_GT(polls, 0u);
}

TEST(clock, writing_the_tick_count_sets_it_and_it_runs_on) {
    Pc p;
    p.pc.clock().advance(5'000'000'000ull);
    dos::pokew(0x0040, 0x006C, 0x3456);
    dos::pokew(0x0040, 0x006E, 0x0012);
    auto ticks = [] {
        // Reading the low word in its own statement fixes the order of the two reads; inside one
        // expression C++ leaves it open.
        const uint16_t low = dos::peekw(0x0040, 0x006C);
        return low | uint32_t{dos::peekw(0x0040, 0x006E)} << 16;
    };
    EXPECT_EQ(ticks(), 0x123456u);
    // One second is 18.2 ticks. The clock stood at 5 s, which is 91.03 ticks, so even with that
    // fraction carried on the count gains 18 and not 19.
    p.pc.clock().advance(1'000'000'000ull);  // one second: 18 ticks more
    EXPECT_EQ(ticks(), 0x123456u + 18);
}

TEST(clock, retrace_waits_end_at_once) {
    Pc p;
    p.set_mode(0x12);
    for (int frame = 0; frame < 3; ++frame) {
        uint32_t polls = 0;
        // Without this first loop the second and third passes would end at once in the retrace
        // already found. Bit 3 of port 3DAh is set during vertical retrace.
        while (p.m().in8(0x3DA) & 0x08)
            ASSERT_LT(++polls, 100'000u);  // leave retrace
        while (!(p.m().in8(0x3DA) & 0x08))
            ASSERT_LT(++polls, 100'000u);  // next retrace
    }
    // Three frames at 60 Hz passed on the virtual clock, and not much more.
    EXPECT_GT(p.pc.clock().peek_ns(), 2 * 16'000'000ull);
    // Wherever in a frame the first pass begins, three retrace starts take more than two frames
    // and about three at most, 16.7 ms each. The limits of 32 ms and 66.8 ms leave room for the
    // steps of the reads.
    EXPECT_LT(p.pc.clock().peek_ns(), 4 * 16'700'000ull);
}

// --- Timer and speaker ---

TEST(speaker, a_gated_channel_2_records_a_tone) {
    Pc p;
    // B6h selects channel 2, low byte then high byte, and mode 3, the square wave. The two data
    // bytes make 04A9h = 1193.
    p.m().out8(0x43, 0xB6);
    p.m().out8(0x42, 0xA9);  // 1,193 = 1000 Hz
    p.m().out8(0x42, 0x04);
    // A loaded divisor alone makes no sound; port 61h must also switch on the gate (bit 0) and the
    // speaker (bit 1).
    EXPECT_FALSE(p.m().speaker_on());
    p.m().out8(0x61, static_cast<uint8_t>(p.m().in8(0x61) | 0x03));
    EXPECT_TRUE(p.m().speaker_on());
    EXPECT_EQ(p.m().speaker_divisor(), 1193u);
    const uint64_t start = p.pc.clock().peek_ns();
    p.pc.clock().advance(50'000'000);
    p.m().out8(0x61, static_cast<uint8_t>(p.m().in8(0x61) & ~0x03));
    EXPECT_FALSE(p.m().speaker_on());
    // The tone is looked up after the speaker goes off, when its length is known.
    ASSERT_EQ(p.pc.tones().size(), 1u);
    const pc::Tone& t = p.pc.tones()[0];
    EXPECT_EQ(t.divisor, 1193u);
    EXPECT_LE(t.start_ns, start);
    EXPECT_GE(t.length_ns, 50'000'000u);
    // The 100 us above the 50 ms allow for the time the port accesses themselves take.
    EXPECT_LT(t.length_ns, 50'100'000u);
}

TEST(speaker, gate_alone_or_speaker_bit_alone_is_silent_and_other_bits_read_back) {
    Pc p;
    p.m().out8(0x61, 0xCD);  // gate, no speaker bit; bits 2-7 arbitrary
    EXPECT_FALSE(p.m().speaker_on());
    // Bit 5 is masked out because on reading it carries the output of channel 2, not the bit last
    // written.
    EXPECT_EQ(p.m().in8(0x61) & ~0x20, 0xCD);
    p.m().out8(0x61, 0x02);
    EXPECT_FALSE(p.m().speaker_on());
    EXPECT_EQ(p.m().in8(0x61) & ~0x20, 0x02);
    EXPECT_TRUE(p.pc.tones().empty());
}

TEST(speaker, bit_5_follows_the_square_wave_of_channel_2) {
    Pc p;
    p.m().out8(0x43, 0xB6);
    p.m().out8(0x42, 0x00);
    p.m().out8(0x42, 0x12);  // 1200h clocks: about 3.9 ms a period
    // The gate is on and the speaker bit off, so the channel counts without sounding.
    p.m().out8(0x61, 0x01);
    int changes = 0;
    bool last = p.m().in8(0x61) & 0x20;
    for (int i = 0; i < 10'000; ++i) {  // 10 ms of 1 us reads
        const bool now = p.m().in8(0x61) & 0x20;
        changes += now != last;
        last = now;
    }
    // 1200h = 4608 clocks take 3.86 ms, so 10 ms hold about 2.6 periods. With two changes a period
    // that is 5, give or take one for where the reads begin.
    EXPECT_GE(changes, 4);
    EXPECT_LE(changes, 6);
}

TEST(speaker, a_new_divisor_while_sounding_starts_a_new_tone) {
    Pc p;
    p.m().out8(0x43, 0xB6);
    p.m().out8(0x42, 0x00);
    p.m().out8(0x42, 0x10);
    p.m().out8(0x61, 0x03);
    // The channel still expects a low and a high byte, so no new control word is needed.
    p.m().out8(0x42, 0x00);
    p.m().out8(0x42, 0x20);
    p.m().out8(0x61, 0x00);
    // Exactly two tones: the moment between the two bytes, with only half the divisor written,
    // must not add a third.
    ASSERT_EQ(p.pc.tones().size(), 2u);
    EXPECT_EQ(p.pc.tones()[0].divisor, 0x1000u);
    EXPECT_EQ(p.pc.tones()[1].divisor, 0x2000u);
}

TEST(timer, a_latched_count_runs_down_from_the_divisor) {
    Pc p;
    p.m().out8(0x43, 0xB4);  // channel 2, low then high, mode 2 (rate generator)
    p.m().out8(0x42, 0xE8);
    p.m().out8(0x42, 0x03);  // 1000 clocks, about 838 us
    auto latched = [&] {
        // The latch freezes one count for both reads; without it the counter could move on between
        // the low and the high byte. The low byte is kept in a variable since the order in which
        // arguments are evaluated is not fixed.
        p.m().out8(0x43, 0x80);  // latch channel 2
        const uint8_t low = p.m().in8(0x42);
        return pc::word(p.m().in8(0x42), low);
    };
    const uint16_t first = latched();
    EXPECT_LE(first, 1000);
    EXPECT_GT(first, 990);
    // 419 us at 1.19318 MHz are 500 clocks, half of 1000.
    p.pc.clock().advance(419'000);  // half the period
    const uint16_t second = latched();
    EXPECT_NEAR(second, first - 500, 5);
    p.pc.clock().advance(838'000);  // a whole period later: the same count again
    EXPECT_NEAR(latched(), second, 5);
}

// --- Keyboard (INT 21h) ---

TEST(keyboard, status_and_read_give_dos_codes) {
    Pc p;
    // AH=0Bh reports in AL whether a key waits: 00h for none, FFh for one or more.
    EXPECT_EQ(pc::lo(p.call(0x21, 0x0B00).ax), 0x00);
    p.m().push_key('a');
    p.m().push_key(27);
    p.m().push_extended_key(0x48);  // up arrow
    p.m().push_extended_key(0x3B);  // F1
    EXPECT_EQ(pc::lo(p.call(0x21, 0x0B00).ax), 0xFF);
    // An extended key takes two reads, a 0 and then its code, so four keys give six bytes.
    const uint8_t expected[] = {'a', 27, 0, 0x48, 0, 0x3B};
    for (const uint8_t code : expected)
        EXPECT_EQ(pc::lo(p.call(0x21, 0x0800).ax), code);
    EXPECT_EQ(pc::lo(p.call(0x21, 0x0B00).ax), 0x00);
}

TEST(keyboard, each_key_brings_its_shift_flags_to_int_16h_as_it_is_read) {
    Pc p;
    constexpr uint16_t FLAGS = 0x0417;  // 0040:0017
    p.m().memory()[FLAGS] = 0x20;       // Num Lock on: lock states are not the keys'
    using namespace pc::shift_flag;
    p.m().push_key(26, CTRL | LEFT_SHIFT);
    p.m().push_key('a');
    p.m().push_extended_key(0x8D, CTRL | 0x80);  // only the four keys' bits travel
    p.m().push_key('A', RIGHT_SHIFT | ALT);
    // 26h is Num Lock 20h with Ctrl 04h and left Shift 02h; 29h is 20h with Alt 08h and right
    // Shift 01h. The 'a' brings no flags and so clears those of the key before it. Both reads of
    // the extended key show 24h.
    const struct {
        uint8_t code;
        uint8_t flags;  // INT 16h AH=02h right after the read
    } reads[] = {{26, 0x26}, {'a', 0x20}, {0, 0x24}, {0x8D, 0x24}, {'A', 0x29}};
    // Four keys are queued by now, yet only Num Lock shows: flags wait with their key and do not
    // apply when it is pushed.
    EXPECT_EQ(pc::lo(p.call(0x16, 0x0200).ax), 0x20) << "before any key";
    for (const auto& r : reads) {
        EXPECT_EQ(pc::lo(p.call(0x21, 0x0800).ax), r.code);
        EXPECT_EQ(pc::lo(p.call(0x16, 0x0200).ax), r.flags) << int(r.code);
        EXPECT_EQ(p.m().memory()[FLAGS], r.flags);
    }
}

TEST(keyboard, a_read_after_the_input_ended_returns_0) {
    Pc p;
    p.m().end_input();
    // With nothing queued and the input ended, AL comes back 0 and AH as it was sent, for the
    // silent read and the echoing one alike.
    EXPECT_EQ(p.call(0x21, 0x0800).ax, 0x0800);
    EXPECT_EQ(p.call(0x21, 0x0100).ax, 0x0100);
}

// --- Close requests (a window's close button) ---

TEST(close_requests, are_escape_then_the_end_of_input_for_a_program_that_does_not_take_them) {
    Pc p;
    p.m().request_close();
    EXPECT_EQ(pc::lo(p.call(0x21, 0x0800).ax), 27);
    EXPECT_FALSE(p.m().input_ended());
    // The first request became a typed Escape; this second one ends the input instead of typing
    // another.
    p.m().request_close();
    EXPECT_TRUE(p.m().input_ended());
    EXPECT_FALSE(p.m().close_requested());
    EXPECT_FALSE(dos::close_requested()) << "nothing to take when they became keys";
}

TEST(close_requests, come_one_by_one_to_a_program_that_takes_them_and_no_key_is_typed) {
    Pc p;
    dos::handle_close_requests(true);
    p.m().request_close();
    p.m().request_close();
    EXPECT_FALSE(p.m().key_waiting());
    EXPECT_FALSE(p.m().input_ended());
    // The machine's close_requested only looks, while dos::close_requested takes one request per
    // call. Two requests therefore give true twice and then false.
    EXPECT_TRUE(p.m().close_requested());
    EXPECT_TRUE(dos::close_requested());
    EXPECT_TRUE(dos::close_requested());
    EXPECT_FALSE(dos::close_requested());
    // Given back: the requests not taken go, and the keys come again.
    p.m().request_close();
    dos::handle_close_requests(false);
    EXPECT_FALSE(p.m().close_requested());
    p.m().request_close();
    EXPECT_EQ(pc::lo(p.call(0x21, 0x0800).ax), 27);
}

// --- The application title (INT 2Fh AX=168Eh) ---

struct TitleCall {
    Pc& p;
    static constexpr uint16_t SEGMENT = 0x2000;
    Registers set(const std::string& text, bool null_pointer = false) {
        // The + 1 copies the closing NUL, which is where the service finds the end of the text.
        dos::copy_to_far(SEGMENT, 0x10, text.c_str(), text.size() + 1);
        Registers r;
        r.ax = 0x168E;
        // DX selects the operation: 0 sets the title from ES:DI, 2 fetches it into the buffer
        // there.
        r.dx = 0x0000;
        r.es = null_pointer ? 0 : SEGMENT;
        r.di = null_pointer ? 0 : 0x10;
        p.m().interrupt(0x2F, r);
        return r;
    }
    // The title as the service gives it into a buffer of `size` bytes.
    std::string get(uint16_t size) {
        // The buffer is filled with 'x' first, and all 300 bytes are returned without stopping at
        // the NUL, so a caller can see exactly which bytes the service wrote.
        std::vector<char> fill(300, 'x');
        dos::copy_to_far(SEGMENT, 0x400, fill.data(), fill.size());
        Registers r;
        r.ax = 0x168E;
        r.dx = 0x0002;
        r.cx = size;
        r.es = SEGMENT;
        r.di = 0x400;
        p.m().interrupt(0x2F, r);
        EXPECT_EQ(r.ax, 1);
        char back[300];
        dos::copy_from_far(back, SEGMENT, 0x400, sizeof back);
        return std::string(back, sizeof back);
    }
};

TEST(title, is_set_got_back_and_removed_and_the_host_hears_each_change) {
    Pc p;
    TitleCall t{p};
    EXPECT_EQ(t.set("font.fnt * - fontedit").ax, 1);
    EXPECT_EQ(p.m().title(), "font.fnt * - fontedit");
    // The title has 21 characters, so 22 bytes take in its NUL.
    EXPECT_EQ(t.get(100).substr(0, 22), std::string("font.fnt * - fontedit") + '\0');
    // A size of 5 counts the NUL: four characters and the NUL are written, and the sixth byte is
    // still 'x'.
    EXPECT_EQ(t.get(5).substr(0, 6), std::string("font") + '\0' + 'x') << "cut to fit, NUL ended";
    EXPECT_EQ(t.get(0).substr(0, 1), "x") << "no room: nothing written";
    t.set("font.fnt * - fontedit");  // the same again: no change to tell
    const std::string long_title(100, 'L');
    t.set(long_title);
    EXPECT_EQ(p.m().title(), std::string(pc::TITLE_LIMIT, 'L'));
    t.set("", false);
    EXPECT_EQ(p.m().title(), "");
    t.set("again");
    // The text is copied to memory as usual, but ES:DI is 0:0 and the pointer decides.
    t.set("ignored", true);  // a null pointer removes it too
    EXPECT_EQ(p.m().title(), "");
    // Five changes from six calls: setting the same title twice is heard once, and the long title
    // arrives already cut to 79 characters.
    EXPECT_EQ(
        p.pc.host().titles(),
        (std::vector<std::string>{"font.fnt * - fontedit", std::string(79, 'L'), "", "again", ""}));
}

TEST(title, other_calls_of_the_multiplex_interrupt_change_nothing) {
    Pc p;
    TitleCall t{p};
    t.set("kept");
    Registers r;
    r.ax = 0x168E;
    r.dx = 0x0001;  // the virtual machine's title: not there
    p.m().interrupt(0x2F, r);
    EXPECT_EQ(r.ax, 0);
    r = Registers{};
    r.ax = 0x1600;  // another service: as an IRET, registers as they were
    r.bx = 0x1234;
    p.m().interrupt(0x2F, r);
    EXPECT_EQ(r.ax, 0x1600);
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(p.m().title(), "kept");
}

TEST(keyboard, echo_goes_to_the_console_in_text_mode) {
    Pc p;
    // AH=01h echoes the key it reads, unlike the AH=08h used in the tests above. AH=02h then
    // writes the character in DL, so both reach the console in order.
    p.m().push_key('x');
    EXPECT_EQ(pc::lo(p.call(0x21, 0x0100).ax), 'x');
    p.call(0x21, 0x0200, 0, 0, 'y');
    EXPECT_EQ(p.pc.host().console_output(), "xy");
}

}  // namespace
