// Speaker tones: PIT channel 2 as a square-wave generator gated to the
// speaker for a number of calibrated busy-wait delay units.
#include "graphics/core/internal.h"

namespace {

constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint16_t PIT_CHANNEL2 = 0x42;
constexpr uint16_t SPEAKER_PORT = 0x61;

// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t CHANNEL2_SQUARE_WAVE = 0xB6;
// Port 61h bit 0 gates channel 2, bit 1 connects its output to the speaker.
constexpr uint8_t SPEAKER_GATES = 0x03;

// Below this the divisor PIT_CLOCK / frequency does not fit in 16 bits.
constexpr uint16_t LOWEST_FREQUENCY = 19;

// Reads port 61h, sets or clears the two gate bits and writes the other six
// back as they were read. The machine behind the port needs no recovery time
// between the two accesses.
void set_speaker_gates(bool on) {
    const uint8_t old = dos::inp(SPEAKER_PORT);
    dos::outp(SPEAKER_PORT, static_cast<uint8_t>(on ? old | SPEAKER_GATES : old & ~SPEAKER_GATES));
}

}  // namespace

// Sounds frequency hertz for duration delay units. With duration 0 the
// speaker only clicks. Frequencies below 19 Hz (0 included) have no divisor
// and do nothing. The divisor stays in the timer; the interrupt flag is left
// as it was.
void play_tone(uint16_t frequency, uint16_t duration) {
    if (frequency < LOWEST_FREQUENCY) return;
    const auto divisor = static_cast<uint16_t>(PIT_CLOCK / frequency);
    dos::outp(PIT_CONTROL, CHANNEL2_SQUARE_WAVE);
    dos::outp(PIT_CHANNEL2, static_cast<uint8_t>(divisor));
    dos::outp(PIT_CHANNEL2, static_cast<uint8_t>(divisor >> 8));
    set_speaker_gates(true);
    if (duration != 0) delay_units(duration);
    set_speaker_gates(false);
}

// Busy-waits n units. A unit is delay_count / DELAY_DIVISOR + 1 passes of a
// decrement-and-branch loop, so it takes about the same time on fast and slow
// processors; without a calibration (delay_count 0) it returns at once. The
// counter is volatile so that the compiler keeps every pass.
void delay_units(uint16_t n) {
    if (GraphState.delay_count == 0) return;
    const auto k = static_cast<int32_t>(GraphState.delay_count / DELAY_DIVISOR);
    for (uint16_t unit = 0; unit < n; ++unit) {
        volatile int32_t counter = k;
        do {
            counter = counter - 1;
        } while (counter >= 0);
    }
}
