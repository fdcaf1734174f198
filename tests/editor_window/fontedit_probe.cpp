// fontedit_probe: the editor in a real window, measured from outside as a
// person meets it. First the host CPU it costs while it waits with nothing to
// do; then how long the rubber band takes to follow the pointer: with the
// button held after a press on a grid point, the pointer is moved by the X
// server's test extension, and the window's picture (read back from the X
// server) is watched until the band shows at its new place. One frame of
// the 640 x 480 mode is 1/60 s.
//
//   fontedit_probe [idle-seconds [moves]]   (under xvfb-run, in the folder of the fonts)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/fontedit.h"
#include "editor/layout.h"
#include "hosts/window/window_host.h"
#include "platform/clock.h"
#include "platform/dos_inline.h"
#include "platform/machine.h"
#include "tests/window/probe_figures.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr uint32_t BAND_RGB = 0xFFFF55;  // yellow in the default palette

double ms_since(steady::time_point t) {
    return std::chrono::duration<double, std::milli>(steady::now() - t).count();
}

// The editor's window on the X server, found by its title.
Window find_window(Display* d, Window w) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        const bool ours = std::string(name).find("fontedit") != std::string::npos;
        XFree(name);
        if (ours) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; ++i)
        found = find_window(d, children[i]);
    if (children != nullptr) XFree(children);
    return found;
}

struct Probe {
    Display* d = nullptr;
    Window window = 0;
    int width = 0, height = 0;

    // The window position of the centre of mode pixel (x, y).
    void position(int x, int y, int& wx, int& wy) const {
        const window::Rect r = window::fit_4_3(width, height);
        wx = r.x + static_cast<int>((x + 0.5) * r.w / 640);
        wy = r.y + static_cast<int>((y + 0.5) * r.h / 480);
    }
    uint32_t pixel(int x, int y) const {
        int wx = 0, wy = 0;
        position(x, y, wx, wy);
        XImage* image = XGetImage(d, window, wx, wy, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }
    void move_to(int x, int y) const {
        int wx = 0, wy = 0;
        position(x, y, wx, wy);
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(d, window, DefaultRootWindow(d), wx, wy, &rx, &ry, &child);
        XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
        XFlush(d);
    }
    void button(bool down) const {
        XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
        XFlush(d);
    }
    void key(KeySym sym) const {
        const KeyCode code = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
    }
};

void report(const char* what, const std::vector<double>& ms) {
    const std::optional<probe::Spread> s = probe::spread(ms);
    if (!s) {
        std::printf("%s: nothing measured\n", what);
        return;
    }
    std::printf("%s over %zu moves: mean %.2f ms, median %.2f ms, 90th %.2f ms, max %.2f ms\n",
                what, s->count, s->mean, s->median, s->p90, s->max);
}

// Runs beside the editor: waits for its window, measures, then ends it.
void measure(double idle_seconds, int moves, std::atomic<bool>& failed) {
    Probe p;
    p.d = XOpenDisplay(nullptr);
    if (p.d == nullptr) {
        std::fprintf(stderr, "fontedit_probe: no X display\n");
        failed = true;
        return;
    }
    const auto give_up = steady::now() + std::chrono::seconds(20);
    while ((p.window = find_window(p.d, DefaultRootWindow(p.d))) == 0 && steady::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (p.window == 0) {
        std::fprintf(stderr, "fontedit_probe: the editor's window did not appear\n");
        failed = true;
        std::_Exit(1);
    }
    // A software renderer warms up on threads of its own for a moment.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    XWindowAttributes a;
    XGetWindowAttributes(p.d, p.window, &a);
    p.width = a.width;
    p.height = a.height;

    // Idle: the pointer outside the grid and the table, nothing typed.
    p.move_to(560, 440);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu0 = probe::cpu_seconds();
    const auto t0 = steady::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
    const double wall = ms_since(t0) / 1000.0;
    std::printf("idle in the window for %.1f s: %.2f %% of a core\n", wall,
                100.0 * (probe::cpu_seconds() - cpu0) / wall);

    // The band: pressed on grid point (1, 1), the pointer goes by turns to a
    // point beside grid point (7, 1) and (3, 1) (below and right of it, so
    // that the arrow stays off the band). Watched: the pixel on row 1 in
    // column 4, which the band to (7, 1) crosses and the band to (3, 1) does not.
    const int row_y = grid_y(1), watched_x = grid_x(4) + 3;
    p.move_to(grid_x(1), grid_y(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p.button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<double> shown, gone;
    for (int i = 0; i < moves; ++i) {
        const bool far = i % 2 == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 17 * (i % 7)));
        const auto sent = steady::now();
        p.move_to(grid_x(far ? 7 : 3) + 6, row_y + 6);
        const auto deadline = sent + std::chrono::milliseconds(500);
        bool seen = false;
        while (!seen && steady::now() < deadline)
            seen = (p.pixel(watched_x, row_y) == BAND_RGB) == far;
        if (seen) (far ? shown : gone).push_back(ms_since(sent));
    }
    p.button(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    report("the band reaching a point further on", shown);
    report("the band drawn back", gone);
    if (shown.size() + gone.size() < static_cast<size_t>(moves)) {
        std::printf("%zu moves were not seen within 500 ms\n",
                    static_cast<size_t>(moves) - shown.size() - gone.size());
        failed = true;
    }
    std::printf("one frame: %.2f ms\n", 1000.0 / 60);

    // The end: Escape, and no save.
    p.key(XK_Escape);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    p.key(XK_n);
    XCloseDisplay(p.d);
}

}  // namespace

int main(int argc, char** argv) {
    const double idle_seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int moves = argc > 2 ? std::atoi(argv[2]) : 40;
    const std::string file =
        (std::filesystem::temp_directory_path() / ("fontedit_probe_" + std::to_string(getpid())))
            .string();
    pc::HostClock clock;
    window::WindowHost host({.title = "fontedit probe", .sound = false, .needs_display = true});
    pc::Machine machine(clock, &host);
    dos::attach(&machine);
    std::atomic<bool> failed{false};
    std::thread prober(measure, idle_seconds, moves, std::ref(failed));
    EditorArguments arguments;
    arguments.file = file;
    const int status = fontedit_main(arguments);
    prober.join();
    dos::attach(nullptr);
    std::printf("fontedit ended with status %d\n", status);
    return failed || status != 0 ? 1 : 0;
}
