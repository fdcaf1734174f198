// The programmable interval timer (ports 40h-43h) and the speaker gate (61h).
// Counters are not stepped: each value is computed from the clock when read.
#include "platform/machine.h"

namespace pc {

namespace {
constexpr uint8_t GATE2 = 0x01;    // port 61h: channel 2 counts
constexpr uint8_t SPEAKER = 0x02;  // port 61h: channel 2 drives the speaker
constexpr uint8_t OUT2 = 0x20;     // port 61h: channel 2 output (read only)

// Input clocks of the PIT in `ns` nanoseconds.
uint64_t pit_clocks(uint64_t ns) {
    constexpr uint64_t NS_PER_S = 1'000'000'000;
    return ns / NS_PER_S * PIT_INPUT_HZ + ns % NS_PER_S * PIT_INPUT_HZ / NS_PER_S;
}
uint32_t effective(uint32_t divisor) {
    return divisor == 0 ? 0x10000 : divisor;
}
}  // namespace

uint16_t Machine::pit_count(const PitChannel& ch, uint64_t now) const {
    const uint64_t elapsed = pit_clocks(now - ch.loaded_ns);
    const uint64_t d = effective(ch.divisor);
    switch (ch.mode) {
        case 0:
        case 1:
        case 4:
        case 5:
            return static_cast<uint16_t>(d - elapsed % 0x10000);
        case 3:
            return static_cast<uint16_t>(d - (elapsed * 2) % d);  // counts by two
        default:
            return static_cast<uint16_t>(d - elapsed % d);
    }
}

bool Machine::channel2_output(uint64_t now) const {
    const PitChannel& ch = pit_[2];
    if ((port61_ & GATE2) == 0) return ch.mode != 0;  // gate low holds the output high
    const uint64_t elapsed = pit_clocks(now - ch.loaded_ns);
    const uint64_t d = effective(ch.divisor);
    switch (ch.mode) {
        case 0:
            return elapsed >= d;  // goes high at the terminal count
        case 2:
            return elapsed % d != d - 1;
        default:
            return elapsed % d < (d + 1) / 2;  // square wave, high half first
    }
}

uint8_t Machine::pit_read(uint8_t channel) {
    PitChannel& ch = pit_[channel];
    const uint16_t count = ch.latched ? ch.latch : pit_count(ch, timed_now(Poll::timer));
    uint8_t value;
    if (ch.access == 1) {
        value = lo(count);
        ch.latched = false;
    } else if (ch.access == 2) {
        value = hi(count);
        ch.latched = false;
    } else {
        value = ch.read_high_next ? hi(count) : lo(count);
        if (ch.read_high_next) ch.latched = false;
        ch.read_high_next = !ch.read_high_next;
    }
    return value;
}

void Machine::pit_write(uint8_t channel, uint8_t value) {
    PitChannel& ch = pit_[channel];
    if (ch.access == 3 && !ch.high_next) {
        ch.pending = value;
        ch.high_next = true;
        return;
    }
    if (ch.access == 1) {
        ch.divisor = value;
    } else if (ch.access == 2) {
        ch.divisor = static_cast<uint32_t>(value) << 8;
    } else {
        ch.divisor = static_cast<uint32_t>(ch.pending) | (static_cast<uint32_t>(value) << 8);
        ch.high_next = false;
    }
    const uint64_t now = clock_.now_ns();
    ch.loaded_ns = now;
    if (channel == 2) speaker_update(now, true);
}

void Machine::pit_control(uint8_t value) {
    const uint8_t channel = value >> 6;
    if (channel == 3) return;  // read-back command: not modelled
    PitChannel& ch = pit_[channel];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch
        ch.latch = pit_count(ch, timed_now(Poll::timer));
        ch.latched = true;
        ch.read_high_next = false;
        return;
    }
    ch.access = access;
    const uint8_t mode = (value >> 1) & 7;
    ch.mode = mode >= 6 ? static_cast<uint8_t>(mode - 4) : mode;
    ch.high_next = false;
    ch.read_high_next = false;
    ch.latched = false;
}

void Machine::port61_write(uint8_t value) {
    const bool gate_rises = (value & GATE2) != 0 && (port61_ & GATE2) == 0;
    port61_ = static_cast<uint8_t>(value & ~OUT2);
    const uint64_t now = clock_.now_ns();
    if (gate_rises) pit_[2].loaded_ns = now;  // the count restarts on the gate's rising edge
    speaker_update(now, false);
}

// Keeps the tone record and the host in step with the gate, the speaker bit
// and the divisor. `reloaded`: channel 2 just got a new divisor.
void Machine::speaker_update(uint64_t now, bool reloaded) {
    const bool on = (port61_ & (GATE2 | SPEAKER)) == (GATE2 | SPEAKER);
    if (speaker_on_ && (!on || reloaded)) {
        tones_.back().length_ns = now - tones_.back().start_ns;
        speaker_on_ = false;
        if (!on && host_ != nullptr) host_->speaker(*this, false, pit_[2].divisor);
    }
    if (on && !speaker_on_) {
        tones_.push_back(Tone{pit_[2].divisor, now, 0});
        speaker_on_ = true;
        if (host_ != nullptr) host_->speaker(*this, true, pit_[2].divisor);
    }
}

}  // namespace pc
