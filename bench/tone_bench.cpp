// How long delay units take in host time, on a machine whose clock is the
// host's: delay_count is measured by calibrate_delay against real BIOS timer
// ticks (54.9 ms), so a unit should cost the same whatever n is, and n units
// n times one.
#include <benchmark/benchmark.h>

#include "graphics/core/internal.h"
#include "platform/clock.h"
#include "platform/dos_inline.h"
#include "platform/machine.h"

namespace {

constexpr double TICK_SECONDS = 65536.0 / 1193180.0;

// One machine for the whole run, calibrated once (about two ticks).
pc::Machine& calibrated_machine() {
    static pc::HostClock clock;
    static pc::Machine machine(clock);
    static const bool calibrated = [] {
        dos::attach(&machine);
        calibrate_delay();
        return true;
    }();
    (void)calibrated;
    return machine;
}

void report(benchmark::State& state, double units_per_iteration) {
    state.counters["delay_count"] = GraphState.delay_count;
    state.counters["seconds_per_unit"] =
        benchmark::Counter(units_per_iteration * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // One unit was meant to be about a 44th of a tick when both loops cost
    // the same per pass; the ratio says how far the emulated loops differ.
    state.counters["unit_vs_tick_over_44"] =
        benchmark::Counter(units_per_iteration * static_cast<double>(state.iterations()) *
                               TICK_SECONDS / DELAY_DIVISOR,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void delay_units_bench(benchmark::State& state) {
    calibrated_machine();
    const auto n = static_cast<uint16_t>(state.range(0));
    for (auto _ : state)
        delay_units(n);
    report(state, n);
}
BENCHMARK(delay_units_bench)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// A whole tone: timer and gate writes around the delay, on the headless
// machine model without a host.
void play_tone_bench(benchmark::State& state) {
    calibrated_machine();
    const auto n = static_cast<uint16_t>(state.range(0));
    for (auto _ : state)
        play_tone(440, n);
    report(state, n);
}
BENCHMARK(play_tone_bench)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
