// What the window probes share: the CPU time of the whole process, as the
// scheduler counts it, and the spread of a set of delays.
#pragma once
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace probe {

// Seconds of CPU of every thread (/proc/self/task/*/schedstat): getrusage's
// figure is sampled at timer ticks and overstates a process that wakes on
// timers, so it serves only where the scheduler's is missing.
inline double cpu_seconds() {
    double total = 0.0;
    bool any = false;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long run_ns = 0;
        if (in >> run_ns) {
            total += static_cast<double>(run_ns) / 1e9;
            any = true;
        }
    }
    if (any) return total;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Spread {
    size_t count;
    double mean, median, p90, max;
};

// Nothing for no values.
inline std::optional<Spread> spread(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double v : values)
        sum += v;
    const size_t n = values.size();
    return Spread{n, sum / static_cast<double>(n), values[n / 2], values[n * 9 / 10],
                  values.back()};
}

}  // namespace probe
