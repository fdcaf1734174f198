// The terminal console: raw keys in, restored on every way out.
#include "hosts/window/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace window {

namespace {

// An escape sequence arrives in one burst; an ESC with nothing after it for
// this long is the Escape key.
constexpr uint64_t LONE_ESCAPE_NS = 30'000'000;

uint64_t steady_ns() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// --- Terminal restoration, shared with the signal handlers ---
// Only async-signal-safe calls happen in the handlers: tcsetattr, signal, raise.

volatile sig_atomic_t g_raw_active = 0;
int g_fd = -1;
termios g_saved{};
termios g_raw{};

constexpr int FATAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};
bool g_handlers_installed = false;

void restore_now() {
    if (g_raw_active) {
        tcsetattr(g_fd, TCSANOW, &g_saved);
        g_raw_active = 0;
    }
}

void on_fatal_signal(int sig) {
    restore_now();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered with the default action once this handler returns
}

volatile sig_atomic_t g_stopped_raw = 0;  // stopped (Ctrl-Z) while raw: re-enter on SIGCONT

void on_stop_signal(int sig) {
    if (g_raw_active) {
        restore_now();
        g_stopped_raw = 1;
    }
    signal(sig, SIG_DFL);
    raise(sig);  // stops once this handler returns
}

void on_continue(int) {
    if (g_stopped_raw) {
        tcsetattr(g_fd, TCSANOW, &g_raw);
        g_raw_active = 1;
        g_stopped_raw = 0;
    }
    signal(SIGTSTP, on_stop_signal);
}

// Only where the signal would end or stop the process: an ignored signal
// (SIGHUP under nohup) stays ignored, and one the program handles itself (an
// editor that takes Ctrl-C as a request to finish) stays the program's.
void install(int sig, void (*handler)(int)) {
    struct sigaction previous {};
    sigaction(sig, nullptr, &previous);
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) return;
    g_previous[sig] = previous;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    g_installed[sig] = true;
}

void uninstall(int sig) {
    if (!g_installed[sig]) return;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
}

void install_handlers() {
    if (g_handlers_installed) return;
    for (int sig : FATAL_SIGNALS)
        install(sig, on_fatal_signal);
    install(SIGTSTP, on_stop_signal);
    install(SIGCONT, on_continue);
    g_handlers_installed = true;
}

void remove_handlers() {
    if (!g_handlers_installed) return;
    for (int sig : FATAL_SIGNALS)
        uninstall(sig);
    uninstall(SIGTSTP);
    uninstall(SIGCONT);
    g_handlers_installed = false;
}

void restore_at_exit() {
    restore_now();
}

}  // namespace

// --- Terminal ---

Terminal::Terminal(int fd) : fd_(fd) {
    termios t{};
    tty_ = isatty(fd) && tcgetattr(fd, &t) == 0;
    if (tty_ && t.c_cc[VEOF] != _POSIX_VDISABLE) eof_char_ = t.c_cc[VEOF];
}

Terminal::~Terminal() {
    if (raw_) {
        restore_now();
        remove_handlers();
    }
}

void Terminal::enter_raw() {
    if (raw_ || !tty_ || g_raw_active) return;
    if (tcgetattr(fd_, &g_saved) != 0) {
        tty_ = false;
        return;
    }
    g_fd = fd_;
    g_raw = g_saved;
    g_raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C is a signal
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        std::atexit(restore_at_exit);  // programs may end with exit()
        at_exit_registered = true;
    }
    install_handlers();
    if (tcsetattr(fd_, TCSANOW, &g_raw) == 0) g_raw_active = 1;
    raw_ = true;
}

Terminal::Read Terminal::read_keys(std::vector<DosKey>& out) {
    if (ended_) return Read::ended;
    enter_raw();
    const size_t before = out.size();
    uint8_t buffer[256];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {  // end of the pipe or file, or a terminal that hung up
            if (tty_) tty_keys_.flush(out);
            ended_ = true;
            break;
        }
        for (ssize_t i = 0; i < n && !ended_; ++i) {
            if (tty_ && eof_char_ >= 0 && buffer[i] == eof_char_) {
                // Ctrl-D: the raw terminal passes it on as a byte, and it
                // is still the end of the input.
                tty_keys_.flush(out);
                ended_ = true;
            } else if (tty_) {
                tty_keys_.feed(buffer[i], out);
            } else {
                pipe_keys_.feed(buffer[i], out);
            }
        }
        if (ended_) break;
        escape_since_ns_ = steady_ns();
        if (static_cast<size_t>(n) < sizeof buffer) break;
    }
    if (tty_keys_.pending() && steady_ns() - escape_since_ns_ >= LONE_ESCAPE_NS) {
        tty_keys_.flush(out);
    }
    if (out.size() > before) return Read::keys;
    return ended_ ? Read::ended : Read::nothing;
}

bool Terminal::wait(int timeout_ms) {
    if (ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) > 0;
}

}  // namespace window
