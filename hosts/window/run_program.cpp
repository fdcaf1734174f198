// Runs a DOS-style program on an emulated PC shown in a window.
#include "hosts/window/run_program.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "hosts/window/window_host.h"
#include "platform/clock.h"
#include "platform/dos_inline.h"
#include "platform/machine.h"

int run_program(const std::function<int()>& program, const window::WindowOptions& options) {
    pc::HostClock clock;
    window::WindowHost host(options);
    std::string why;
    if (options.needs_display && !host.display_reachable(why)) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", program_invocation_short_name,
                     why.c_str());
        return 1;
    }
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
