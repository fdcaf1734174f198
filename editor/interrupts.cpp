#include "editor/interrupts.h"

#include <signal.h>

#include <atomic>

namespace {

// Each Ctrl-C counts: two in quick succession while editing are the request
// to finish and then the answer "end now" to the question that follows.
std::atomic<int> pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "touched by a signal handler");

struct sigaction previous_int {
}, previous_pipe{};

void on_interrupt(int) {
    pending.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    pending.store(0);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read that waits (a pipe named as the font) returns
    // early, so that the request is seen.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previous_int);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_pipe);
}

InterruptCatcher::~InterruptCatcher() {
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGPIPE, &previous_pipe, nullptr);
}

bool take_interrupt() {
    int n = pending.load(std::memory_order_relaxed);
    while (n > 0) {
        if (pending.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
    }
    return false;
}

bool interrupt_pending() {
    return pending.load(std::memory_order_relaxed) > 0;
}
