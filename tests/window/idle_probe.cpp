// window_idle_probe: how much host CPU a program costs while it spins on
// INT 21h AH=0Bh waiting for a key, in the window and in text mode (keys from
// a pipe), and how long a key then takes to reach it.
//
//   window_idle_probe [seconds]     (run under xvfb-run for the window part)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "hosts/window/window_host.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

using steady = std::chrono::steady_clock;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool key_status() {
    dos::Registers in, out;
    in.ax = 0x0B00;
    dos::int86(0x21, in, out);
    return pc::lo(out.ax) == 0xFF;
}

uint8_t read_key() {
    dos::Registers in, out;
    in.ax = 0x0800;
    dos::int86(0x21, in, out);
    return pc::lo(out.ax);
}

// Spins on the key status for `seconds`; returns CPU % of one core and the spin count.
double spin(double seconds, long& spins) {
    const double cpu0 = cpu_seconds();
    const auto t0 = steady::now();
    spins = 0;
    while (std::chrono::duration<double>(steady::now() - t0).count() < seconds) {
        if (key_status()) read_key();
        ++spins;
    }
    const double wall = std::chrono::duration<double>(steady::now() - t0).count();
    return 100.0 * (cpu_seconds() - cpu0) / wall;
}

// Sends `count` keys with `send` at irregular moments while the program spins,
// and returns the delays (ms) from sending to the key status seeing them.
template <typename Send>
std::vector<double> latencies(int count, Send send) {
    std::vector<double> out;
    std::atomic<int64_t> sent_ns{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; i < count && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(37 + 13 * (i % 5)));
            sent_ns = steady::now().time_since_epoch().count();
            send();
            while (sent_ns != 0 && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto give_up = steady::now() + std::chrono::seconds(30);
    while (static_cast<int>(out.size()) < count && steady::now() < give_up) {
        if (key_status()) {
            const int64_t now = steady::now().time_since_epoch().count();
            read_key();
            out.push_back(static_cast<double>(now - sent_ns.load()) / 1e6);
            sent_ns = 0;
        }
    }
    stop = true;
    sender.join();
    return out;
}

void report_latency(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%s: no key arrived\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("%s: key delay over %zu keys: mean %.2f ms, median %.2f ms, max %.2f ms\n", what,
                ms.size(), sum / ms.size(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return 1;

    pc::HostClock clock;
    window::WindowHost host({.title = "idle probe", .sound = false, .input_fd = pipe_fds[0]});
    pc::Machine machine(clock, &host);
    dos::attach(&machine);
    long spins = 0;

    // Text mode: keys from the (silent) pipe.
    double cpu = spin(seconds, spins);
    std::printf("text mode, waiting on INT 21h 0Bh for %.1f s: %.2f %% of a core (%ld polls)\n",
                seconds, cpu, spins);
    report_latency("text mode (pipe)", latencies(20, [&] {
                       const char x = 'x';
                       if (::write(pipe_fds[1], &x, 1) != 1) std::perror("write");
                   }));

    dos::Registers in, out;
    in.ax = 0x0012;
    dos::int86(0x10, in, out);
    if (out.ax != 0x0012) {
        std::printf("window: mode 12h could not be set (no display?)\n");
        return 1;
    }
    cpu = spin(seconds, spins);
    std::printf("window, mode 12h, waiting on INT 21h 0Bh for %.1f s: %.2f %% of a core (%ld polls)\n",
                seconds, cpu, spins);
    report_latency("window (SDL text event from another thread)", latencies(20, [] {
                       SDL_Event e{};
                       e.type = SDL_TEXTINPUT;
                       std::strcpy(e.text.text, "x");
                       SDL_PushEvent(&e);
                   }));

    in.ax = 0x0003;
    dos::int86(0x10, in, out);
    dos::attach(nullptr);
    return 0;
}
