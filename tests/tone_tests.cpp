// Speaker tones: the timer and gate writes, the tone the machine records,
// and the frequencies that have no divisor.
//
// Under the headless virtual clock a busy-wait reads no clock, so a tone's
// recorded length says nothing about its duration; how long a delay unit
// takes in host time is measured in bench/tone_bench.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

struct Speaker {
    headless::HeadlessPC pc;
    Speaker() {
        graphics_init(1, 0);
        calibrate_delay();  // delay_count from the virtual clock's ticks
        pc.machine().clear_port_trace();
        pc.machine().trace_ports(true);
    }
    // The writes to the timer and the speaker port, in order.
    std::vector<pc::PortWrite> sound_writes() {
        std::vector<pc::PortWrite> out;
        for (const pc::PortWrite& w : pc.machine().port_trace()) {
            if (w.port == 0x42 || w.port == 0x43 || w.port == 0x61) out.push_back(w);
        }
        return out;
    }
};

TEST(play_tone, a_1000_hz_tone_programs_divisor_1193_and_gates_the_speaker) {
    Speaker s;
    dos::outp(0x61, 0x00);
    s.pc.machine().clear_port_trace();
    play_tone(1000, 0);
    const std::vector<pc::PortWrite> w = s.sound_writes();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0].port, 0x43);
    EXPECT_EQ(w[0].value, 0xB6);
    EXPECT_EQ(w[1].port, 0x42);
    EXPECT_EQ(w[1].value, 0xA9);
    EXPECT_EQ(w[2].port, 0x42);
    EXPECT_EQ(w[2].value, 0x04);
    EXPECT_EQ(w[3].port, 0x61);
    EXPECT_EQ(w[3].value & 0x03, 0x03);
    EXPECT_EQ(w[4].port, 0x61);
    EXPECT_EQ(w[4].value & 0x03, 0x00);
    for (const pc::PortWrite& x : w)
        EXPECT_EQ(x.width, 8);

    // One click of the speaker at that divisor, and silence after.
    ASSERT_EQ(s.pc.tones().size(), 1u);
    EXPECT_EQ(s.pc.tones()[0].divisor, 1193u);
    EXPECT_FALSE(s.pc.machine().speaker_on());
}

TEST(play_tone, bits_2_to_7_of_port_61h_are_written_back_as_read) {
    for (const uint8_t before : {0x00, 0x0C, 0xF0, 0xFC, 0x5C}) {
        Speaker s;
        dos::outp(0x61, before);
        s.pc.machine().clear_port_trace();
        play_tone(1000, 0);
        const std::vector<pc::PortWrite> w = s.sound_writes();
        ASSERT_EQ(w.size(), 5u);
        // Bit 5 reads the timer's output, so it may come back either way.
        EXPECT_EQ(w[3].value & 0xDC, before & 0xDC) << int(before);
        EXPECT_EQ(w[4].value & 0xDC, before & 0xDC) << int(before);
        EXPECT_EQ(dos::inp(0x61) & 0xDF, before & 0xDC) << int(before);
    }
}

TEST(play_tone, divisor_is_pit_clock_1193280_over_the_frequency) {
    struct Case {
        uint16_t frequency;
        uint32_t divisor;
    };
    for (const Case c :
         {Case{1000, 1193}, Case{440, 2712}, Case{19, 62804}, Case{20000, 59}, Case{65535, 18}}) {
        Speaker s;
        play_tone(c.frequency, 1);
        ASSERT_EQ(s.pc.tones().size(), 1u) << c.frequency;
        EXPECT_EQ(s.pc.tones()[0].divisor, c.divisor) << c.frequency;
        EXPECT_FALSE(s.pc.machine().speaker_on());
    }
}

TEST(play_tone, below_19_hz_does_nothing) {
    for (const uint16_t frequency : {0, 1, 18}) {
        Speaker s;
        play_tone(frequency, 10);
        EXPECT_TRUE(s.sound_writes().empty()) << frequency;
        EXPECT_TRUE(s.pc.tones().empty()) << frequency;
    }
}

TEST(play_tone, a_tune_is_recorded_note_by_note_in_order) {
    Speaker s;
    const uint16_t notes[] = {262, 330, 392, 523};
    for (const uint16_t f : notes)
        play_tone(f, 2);
    const std::vector<pc::Tone>& tones = s.pc.tones();
    ASSERT_EQ(tones.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tones[i].divisor, PIT_CLOCK / notes[i]) << i;
        if (i > 0) {
            EXPECT_GE(tones[i].start_ns, tones[i - 1].start_ns + tones[i - 1].length_ns);
        }
    }
    // The last divisor stays in the timer.
    EXPECT_EQ(s.pc.machine().speaker_divisor(), PIT_CLOCK / 523);
}

TEST(play_tone, leaves_the_interrupt_flag_as_it_was) {
    Speaker s;
    dos::disable();
    play_tone(500, 1);
    EXPECT_FALSE(s.pc.machine().interrupt_flag());
    dos::enable();
    play_tone(500, 1);
    EXPECT_TRUE(s.pc.machine().interrupt_flag());
}

TEST(delay_units, touches_neither_ports_nor_the_clock) {
    Speaker s;
    ASSERT_GT(GraphState.delay_count, 0u);
    const uint64_t before = s.pc.clock().peek_ns();
    delay_units(3);
    EXPECT_EQ(s.pc.clock().peek_ns(), before);
    EXPECT_TRUE(s.pc.machine().port_trace().empty());
}

}  // namespace
