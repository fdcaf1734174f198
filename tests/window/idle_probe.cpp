// window_idle_probe: how much host CPU a program costs while it spins on
// INT 21h AH=0Bh waiting for a key, in the window and in text mode (keys from
// a pipe), and how long a key then takes to reach it.
//
//   window_idle_probe [seconds [text|window]]   (run under xvfb-run for the window part)
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "hosts/window/window_host.h"
#ifdef HAVE_X11
#include <SDL_syswm.h>
#include <X11/keysym.h>
#endif
#include "platform/clock.h"
#include "platform/dos_inline.h"
#include "platform/machine.h"
#include "tests/window/probe_figures.h"

namespace {

using steady = std::chrono::steady_clock;

double rusage_seconds() {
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

// Spins on the key status for `seconds`; returns CPU % of one core (and, in
// `tick_sampled`, getrusage's figure) and the spin count.
double spin(double seconds, long& spins, double& tick_sampled) {
    const double cpu0 = probe::cpu_seconds(), rusage0 = rusage_seconds();
    const auto t0 = steady::now();
    spins = 0;
    while (std::chrono::duration<double>(steady::now() - t0).count() < seconds) {
        if (key_status()) read_key();
        ++spins;
    }
    const double wall = std::chrono::duration<double>(steady::now() - t0).count();
    tick_sampled = 100.0 * (rusage_seconds() - rusage0) / wall;
    return 100.0 * (probe::cpu_seconds() - cpu0) / wall;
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
            while (sent_ns != 0 && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

void report_latency(const char* what, const std::vector<double>& ms) {
    const std::optional<probe::Spread> s = probe::spread(ms);
    if (!s) {
        std::printf("%s: no key arrived\n", what);
        return;
    }
    std::printf("%s: key delay over %zu keys: mean %.2f ms, median %.2f ms, max %.2f ms\n", what,
                s->count, s->mean, s->median, s->max);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const bool text = argc <= 2 || std::strcmp(argv[2], "text") == 0;
    const bool window = argc <= 2 || std::strcmp(argv[2], "window") == 0;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return 1;

    pc::HostClock clock;
    window::WindowHost host({.title = "idle probe", .sound = false, .input_fd = pipe_fds[0]});
    pc::Machine machine(clock, &host);
    dos::attach(&machine);
    long spins = 0;

    if (text) {  // keys from the (silent) pipe
        double sampled = 0;
        const double cpu = spin(seconds, spins, sampled);
        std::printf(
            "text mode, waiting on INT 21h 0Bh for %.1f s: %.2f %% of a core (getrusage: %.2f %%; "
            "%ld polls)\n",
            seconds, cpu, sampled, spins);
        report_latency("text mode (pipe)", latencies(20, [&] {
                           const char x = 'x';
                           if (::write(pipe_fds[1], &x, 1) != 1) std::perror("write");
                       }));
    }
    if (!window) return 0;

    dos::Registers in, out;
    in.ax = 0x0012;
    dos::int86(0x10, in, out);
    if (out.ax != 0x0012) {
        std::printf("window: mode 12h could not be set (no display?)\n");
        return 1;
    }
    // Let the window settle first: a software OpenGL (Xvfb's llvmpipe)
    // compiles its shaders on threads of its own for about a second.
    double ignored = 0;
    spin(1.0, spins, ignored);
    const uint64_t frames = host.frames_presented();
    double sampled = 0;
    const double cpu = spin(seconds, spins, sampled);
    std::printf(
        "window, mode 12h, waiting on INT 21h 0Bh for %.1f s: %.2f %% of a core (getrusage: %.2f "
        "%%; %ld polls, %llu frames)\n",
        seconds, cpu, sampled, spins,
        static_cast<unsigned long long>(host.frames_presented() - frames));
    report_latency("window (SDL text event from another thread)", latencies(20, [] {
                       SDL_Event e{};
                       e.type = SDL_TEXTINPUT;
                       std::strcpy(e.text.text, "x");
                       SDL_PushEvent(&e);
                   }));

#ifdef HAVE_X11
    // A key press as the X server delivers it, sent over a connection of our own.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* x = XOpenDisplay(nullptr);
    if (x != nullptr && SDL_GetWindowWMInfo(host.sdl_window(), &info) &&
        info.subsystem == SDL_SYSWM_X11) {
        const Window target = info.info.x11.window;
        const KeyCode keycode = XKeysymToKeycode(x, XK_x);
        report_latency("window (X key press from another connection)", latencies(20, [&] {
                           XEvent e{};
                           e.xkey.type = KeyPress;
                           e.xkey.display = x;
                           e.xkey.window = target;
                           e.xkey.root = DefaultRootWindow(x);
                           e.xkey.keycode = keycode;
                           e.xkey.same_screen = True;
                           e.xkey.time = CurrentTime;
                           XSendEvent(x, target, True, KeyPressMask, &e);
                           e.xkey.type = KeyRelease;
                           XSendEvent(x, target, True, KeyReleaseMask, &e);
                           XFlush(x);
                       }));
    }
    if (x != nullptr) XCloseDisplay(x);
#endif

    in.ax = 0x0003;
    dos::int86(0x10, in, out);
    dos::attach(nullptr);
    return 0;
}
