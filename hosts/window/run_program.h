// Runs a DOS-style program on an emulated PC shown in a window: the host's
// clock, the SDL2 window host and a machine, attached to the dos calls.
#pragma once
#include <functional>

#include "hosts/window/options.h"

// Builds the machine, runs `program` on it and returns the program's status.
// The terminal is restored and the window closed before it returns.
int run_program(const std::function<int()>& program, const window::WindowOptions& options = {});
