// The host CPU a program costs while it waits for input: it spins on INT 21h
// AH=0Bh (key status) for a given wall time, and the process CPU time used
// meanwhile is compared with that wall time. Any host can be measured: the
// window host's benchmark calls this with its own machine.
#pragma once
#include <sys/resource.h>

#include <chrono>
#include <cstdint>

#include "platform/machine.h"

namespace bench {

struct IdleCost {
    double cpu_share;  // process CPU seconds per wall second (1.0 = one busy core)
    uint64_t polls;    // key status calls made
};

inline double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline IdleCost measure_idle(pc::Machine& machine, double wall_seconds) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const double cpu_start = process_cpu_seconds();
    uint64_t polls = 0;
    double elapsed = 0;
    do {
        for (int i = 0; i < 64; ++i) {
            pc::Registers r;
            r.ax = 0x0B00;
            machine.interrupt(0x21, r);
            ++polls;
        }
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < wall_seconds);
    return IdleCost{(process_cpu_seconds() - cpu_start) / elapsed, polls};
}

}  // namespace bench
