// The one clock that everything timed on the emulated machine reads.
#pragma once
#include <chrono>
#include <cstdint>

namespace pc {

class Clock {
  public:
    virtual ~Clock() = default;
    // Nanoseconds since the machine started. Called on every read of a
    // time-dependent port or memory cell, so a virtual clock may advance here.
    virtual uint64_t now_ns() = 0;
};

// Deterministic time for tests and scripts: every read advances a fixed step,
// so retrace and tick waits end after a bounded number of polls.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(uint64_t step_ns = 1000) : step_ns_(step_ns) {}
    uint64_t now_ns() override { return now_ += step_ns_; }
    uint64_t peek_ns() const { return now_; }
    void advance(uint64_t ns) { now_ += ns; }
    uint64_t step_ns() const { return step_ns_; }

  private:
    uint64_t now_ = 0;
    uint64_t step_ns_;
};

// The host's monotonic clock, for people in front of a window.
class HostClock final : public Clock {
  public:
    HostClock() : start_(std::chrono::steady_clock::now()) {}
    uint64_t now_ns() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now() - start_)
                                         .count());
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace pc
