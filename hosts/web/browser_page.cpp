// The page's side of the link, in the browser: the functions of the page's
// script (hosts/web/page/page.js), reached from the program. The wait hands
// control to the browser through Asyncify and returns when the page wakes it.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>

#include "hosts/web/page_link.h"
#include "hosts/web/run_program.h"
#include "hosts/web/web_host.h"
#include "platform/clock.h"
#include "platform/dos_inline.h"
#include "platform/machine.h"

// clang-format off
// Writes queued records into `out` as PageEvent lays them out (40 bytes each).
EM_JS(int, page_take_events, (void* out, int max), {
    var queue = Module.webPage.events;
    var n = Math.min(max, queue.length);
    for (var i = 0; i < n; i++) {
        var r = queue[i], at = out + 40 * i, w = at >> 2;
        HEAP32[w] = r.type;
        HEAP32[w + 1] = r.a;
        HEAP32[w + 2] = r.b;
        HEAP32[w + 3] = r.c;
        HEAP32[w + 4] = r.d;
        HEAP32[w + 5] = r.e;
        stringToUTF8(r.text, at + 24, 16);
    }
    queue.splice(0, n);
    return n;
});
EM_JS(double, page_now_ms, (), {
    return performance.now();
});
EM_ASYNC_JS(void, page_wait, (double timeout_ms), {
    await Module.webPage.wait(timeout_ms);
});
EM_JS(void, page_show_frame, (const void* rgba, int width, int height, int x, int y, int w, int h), {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.webPage.showFrame(new ImageData(pixels, width, height), x, y, w, h);
});
EM_JS(void, page_text_mode, (int text), {
    Module.webPage.textMode(text !== 0);
});
EM_JS(void, page_hide_pointer, (int hide), {
    Module.webPage.hidePointer(hide !== 0);
});
EM_JS(void, page_speaker, (int on, double hz), {
    Module.webPage.speaker(on !== 0, hz);
});
EM_JS(void, page_set_title, (const char* title), {
    Module.webPage.setTitle(UTF8ToString(title));
});
EM_JS(void, page_program_ended, (const char* name, int status), {
    Module.webPage.programEnded(UTF8ToString(name), status);
});
// clang-format on

namespace web {

namespace {

class BrowserPage final : public Page {
  public:
    size_t take_events(PageEvent* out, size_t max) override {
        return static_cast<size_t>(page_take_events(out, static_cast<int>(max)));
    }
    double now_ms() override { return page_now_ms(); }
    void wait(double timeout_ms) override { page_wait(timeout_ms); }
    void show_frame(const uint32_t* rgba, int width, int height, int x, int y, int w,
                    int h) override {
        page_show_frame(rgba, width, height, x, y, w, h);
    }
    void text_mode(bool text) override { page_text_mode(text ? 1 : 0); }
    void hide_pointer(bool hide) override { page_hide_pointer(hide ? 1 : 0); }
    void speaker(bool on, double hz) override { page_speaker(on ? 1 : 0, hz); }
    void set_title(const char* utf8) override { page_set_title(utf8); }
};

constexpr uint8_t DOS_SERVICES = 0x21;
constexpr uint16_t READ_KEY_WITHOUT_ECHO = 0x0800;

}  // namespace

void run_program(const char* name, const std::function<int()>& program) {
    // Emscripten starts with a umask of 0777, which makes every new file
    // unreadable, even to the program that wrote it; a shell's usual 022.
    umask(022);
    BrowserPage page;
    for (;;) {
        pc::HostClock clock;
        WebHost host(page);
        pc::Machine machine(clock, &host);
        dos::attach(&machine);
        const int status = program();
        page.set_title("");  // the program's title goes with it
        std::fflush(stdout);
        page_program_ended(name, status);
        std::printf("\n[%s ended with status %d. Press a key to start it again.]\n", name, status);
        std::fflush(stdout);
        dos::Registers in, out;
        in.ax = READ_KEY_WITHOUT_ECHO;
        dos::int86(DOS_SERVICES, in, out);
        if (pc::lo(out.ax) == 0)
            dos::int86(DOS_SERVICES, in, out);  // an extended key's second code
        std::printf("\n");
        dos::attach(nullptr);
    }
}

}  // namespace web
