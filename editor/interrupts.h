// Ctrl-C (SIGINT) as a request the editor answers in its own time, between
// two reads of its input, instead of an end that loses the font.
#pragma once

// Catches SIGINT for its lifetime and ignores SIGPIPE (a pipe named as the
// file to save whose reader goes away is a failed write, not the end of the
// program); the previous dispositions come back when it goes.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// Takes one SIGINT that arrived and has not been taken yet.
bool take_interrupt();
// Whether one is waiting, without taking it.
bool interrupt_pending();
