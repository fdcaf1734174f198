// Runs a DOS-style program on an emulated PC shown in a window.
#include "hosts/window/run_program.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"

int run_program(const std::function<int()>& program, const window::WindowOptions& options) {
    pc::HostClock clock;
    window::WindowHost host(options);
    pc::Machine machine(clock, &host);
    dos::attach(&machine);
    // Detach however the program leaves (a return or an exception).
    struct Detach {
        ~Detach() { dos::attach(nullptr); }
    } detach;
    const int status = program();
    std::fflush(stdout);
    return status;
}
