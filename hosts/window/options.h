// How a program's window is set up (run_program's options).
#pragma once
#include <string>

namespace window {

struct WindowOptions {
    std::string title = "strokefont";  // until the program sets one of its own
    bool sound = true;
    int input_fd = 0;  // text-mode keys: a terminal, or plain bytes from a pipe or file
    // A program that cannot run without a window: run_program ends it with
    // one line on stderr, before it starts, when no display can be reached.
    bool needs_display = false;
};

}  // namespace window
