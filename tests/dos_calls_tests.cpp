// The DOS calls as programs get them (platform/dos.h, out of line): each
// reaches the attached machine as the library's in-line form does, checked
// here through the machine itself, never through the calls under test.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t SEG = 0x2000;  // conventional memory the tests own
constexpr uint32_t BASE = 0x20000;

struct Calls : testing::Test {
    headless::HeadlessPC pc;
    uint8_t* ram = pc.machine().memory();
};

TEST_F(Calls, bytes_and_words_go_to_memory_low_byte_first_wrapping_in_the_segment) {
    dos::pokeb(SEG, 0x0010, 0xAB);
    EXPECT_EQ(ram[BASE + 0x10], 0xAB);
    ram[BASE + 0x11] = 0x5C;
    EXPECT_EQ(dos::peekb(SEG, 0x0011), 0x5C);

    dos::pokew(SEG, 0xFFFF, 0x1234);  // the high byte wraps to offset 0
    EXPECT_EQ(ram[BASE + 0xFFFF], 0x34);
    EXPECT_EQ(ram[BASE + 0x0000], 0x12);
    EXPECT_EQ(dos::peekw(SEG, 0xFFFF), 0x1234);

    ram[BASE + 0x20] = 0x77;
    EXPECT_EQ(dos::xchgb(SEG, 0x0020, 0x99), 0x77);
    EXPECT_EQ(ram[BASE + 0x20], 0x99);
}

TEST_F(Calls, string_instructions_wrap_their_offsets_in_the_segment) {
    dos::rep_stosb(SEG, 0xFFFE, 0x42, 4);  // FFFE, FFFF, then 0000, 0001
    EXPECT_EQ(ram[BASE + 0xFFFE], 0x42);
    EXPECT_EQ(ram[BASE + 0xFFFF], 0x42);
    EXPECT_EQ(ram[BASE + 0x0000], 0x42);
    EXPECT_EQ(ram[BASE + 0x0001], 0x42);
    EXPECT_EQ(ram[BASE + 0x0002], 0x00);

    const std::array<uint8_t, 5> text = {1, 2, 3, 4, 5};
    dos::copy_to_far(SEG, 0x0100, text.data(), text.size());
    dos::rep_movsb(SEG, 0x0200, SEG, 0x0100, 5);
    std::array<uint8_t, 5> back{};
    dos::copy_from_far(back.data(), SEG, 0x0200, back.size());
    EXPECT_EQ(back, text);

    // Overlapping, forward: each byte copied is read again, so it repeats.
    dos::rep_movsb(SEG, 0x0101, SEG, 0x0100, 4);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(ram[BASE + 0x100 + i], 1) << i;
    // Backward, from the last byte down: an overlapping move keeps the order.
    dos::copy_to_far(SEG, 0x0300, text.data(), text.size());
    dos::rep_movsb_down(SEG, 0x0305, SEG, 0x0304, 5);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(ram[BASE + 0x301 + i], text[i]) << i;

    dos::copy_to_far(SEG, 0x0400, text.data(), text.size());
    EXPECT_EQ(dos::scan_until_equal(SEG, 0x0400, 4, 5), 3u);
    EXPECT_EQ(dos::scan_until_equal(SEG, 0x0400, 9, 5), 5u);
    EXPECT_EQ(dos::scan_while_equal(SEG, 0x0400, 1, 5), 1u);
}

// A far copy reads its bytes as reads one at a time would: plain RAM at once,
// and where a read does more (the video window loads the latches, the tick
// count consults the clock) byte by byte, also where the range runs into
// such a place, wraps its offset, or wraps past 1 MB.
TEST(far_copies, read_as_the_bytes_read_one_at_a_time) {
    struct Range {
        uint16_t seg, off;
        uint32_t count;
    };
    const Range ranges[] = {
        {0x2000, 0x0100, 300},   // plain RAM
        {0x9FFF, 0x0008, 16},    // into the window
        {0xA000, 0x1234, 40},    // in the window
        {0xBFFF, 0x0008, 16},    // out of the window
        {0x0040, 0x0060, 32},    // over the tick count
        {0x3000, 0xFFF0, 40},    // the offset wraps in the segment
        {0xFFFF, 0x0008, 24},    // past 1 MB, wrapping to 0
        {0x0000, 0x0000, 0},     // nothing
        {0x2000, 0x0000, 70000}  // more than a segment: the offset wraps again
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << std::hex << r.seg << ":" << r.off << " + " << r.count);
        std::unique_ptr<headless::HeadlessPC> pcs[2];
        std::vector<uint8_t> read[2];
        for (int i = 0; i < 2; ++i) {
            pcs[i] = std::make_unique<headless::HeadlessPC>();  // the attached machine
            pc::Machine& m = pcs[i]->machine();
            for (uint32_t a = 0; a < pc::MEMORY_SIZE; a += 7)
                m.memory()[a] = static_cast<uint8_t>(a >> 3);
            for (uint32_t a = 0; a < 0x10000; ++a)
                m.vga().set_plane_byte(static_cast<int>(a & 3), a, static_cast<uint8_t>(a * 5));
            read[i].resize(r.count);
            if (i == 0) {
                dos::copy_from_far(read[i].data(), r.seg, r.off, r.count);
            } else {
                for (uint32_t b = 0; b < r.count; ++b)
                    read[i][b] = dos::peekb(r.seg, static_cast<uint16_t>(r.off + b));
            }
        }
        EXPECT_EQ(read[0], read[1]);
        EXPECT_EQ(pcs[0]->machine().vga().latches(), pcs[1]->machine().vga().latches());
        EXPECT_EQ(pcs[0]->clock().peek_ns(), pcs[1]->clock().peek_ns());
    }
}

TEST_F(Calls, ports_reach_the_adapter_and_a_word_write_is_one_write) {
    pc.machine().trace_ports(true);
    dos::outp(0x3C4, 0x02);  // sequencer index: map mask
    dos::outp(0x3C5, 0x05);
    EXPECT_EQ(dos::inp(0x3C5), 0x05);
    dos::outpw(0x3C4, 0x0A02);  // index and data in one
    EXPECT_EQ(dos::inpw(0x3C4), 0x0A02);
    const std::vector<pc::PortWrite>& writes = pc.machine().port_trace();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2].port, 0x3C4);
    EXPECT_EQ(writes[2].value, 0x0A02);
    EXPECT_EQ(writes[2].width, 16);
}

TEST_F(Calls, the_interrupt_flag_and_the_console) {
    dos::disable();
    EXPECT_FALSE(pc.machine().interrupt_flag());
    dos::enable();
    EXPECT_TRUE(pc.machine().interrupt_flag());

    EXPECT_FALSE(dos::input_ended());
    pc.machine().push_key('a');
    pc.machine().end_input();
    EXPECT_FALSE(dos::input_ended()) << "a key is still waiting";
    dos::Registers in, out;
    in.ax = 0x0800;  // read a key without echo
    dos::int86(0x21, in, out);
    EXPECT_EQ(out.ax & 0xFF, 'a');
    EXPECT_TRUE(dos::input_ended());

    dos::handle_close_requests(true);
    EXPECT_FALSE(dos::close_requested());
    pc.machine().request_close();
    EXPECT_TRUE(dos::close_requested());
    EXPECT_FALSE(dos::close_requested()) << "each request is taken once";
}

TEST_F(Calls, conventional_memory_comes_zeroed_in_fresh_blocks) {
    const uint16_t a = dos::allocate_paragraphs(2);
    ASSERT_NE(a, 0);
    // What the next block will hold, dirtied first.
    const uint32_t next = (a + 2u) * 16u;
    for (uint32_t i = 0; i < 16; ++i)
        ram[next + i] = 0xFF;
    const uint16_t b = dos::allocate_paragraphs(1);
    EXPECT_EQ(b, a + 2);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(ram[next + i], 0) << i;
    EXPECT_EQ(dos::allocate_paragraphs(0xFFFF), 0) << "more than conventional memory holds";
}

}  // namespace
