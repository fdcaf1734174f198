// The SDL2 window host, with a real window (under Xvfb in CI): the window's
// life, the pointer through scaling and letterbox, keys, what the window
// shows, the terminal console and the speaker's samples.
#include <gtest/gtest.h>
// After gtest: the X11 headers SDL_syswm.h pulls in define None and Bool.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "hosts/common/title.h"
#include "hosts/headless/headless.h"
#include "hosts/window/keys.h"
#include "hosts/window/speaker_sound.h"
#include "hosts/window/terminal.h"
#include "hosts/window/window_host.h"
#include "platform/clock.h"
#include "platform/dos_inline.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace {

using window::DosKey;

bool display_available() {
    static const bool available = [] {
#ifdef HAVE_X11
        // Held for the whole run: an X server resets when its last client
        // leaves and refuses connections meanwhile, and every test closes
        // its window before the next opens one.
        static Display* keep_alive = XOpenDisplay(nullptr);
        (void)keep_alive;
#endif
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // SDL's fallbacks (offscreen, dummy) are no display to test on.
        const std::string driver = SDL_GetCurrentVideoDriver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (driver == "x11" || driver == "wayland") return true;
        SDL_SetError("only the %s video driver is available", driver.c_str());
        return false;
    }();
    return available;
}

bool have_program(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A machine on the real window host. Text-mode keys come from a pipe the
// test holds open (and may write to), never from the terminal running the tests.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
        ASSERT_EQ(::pipe(input_), 0);
        host_ = std::make_unique<window::WindowHost>(
            window::WindowOptions{.title = "window test", .sound = false, .input_fd = input_[0]});
        machine_ = std::make_unique<pc::Machine>(clock_, host_.get());
        dos::attach(machine_.get());
    }
    void TearDown() override {
        dos::attach(nullptr);
        machine_.reset();
        host_.reset();
        if (input_[0] >= 0) ::close(input_[0]);
        if (input_[1] >= 0) ::close(input_[1]);
    }

    pc::Machine& m() { return *machine_; }
    window::WindowHost& host() { return *host_; }

    uint16_t int86(uint8_t vector, uint16_t ax, uint16_t bx = 0) {
        dos::Registers in, out;
        in.ax = ax;
        in.bx = bx;
        dos::int86(vector, in, out);
        return out.ax;
    }
    uint16_t set_mode(uint8_t mode) { return int86(0x10, mode); }

    // Lets the host run (as a program polling for input does) until `done`
    // holds or two seconds pass; returns whether it holds.
    bool poll_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            host_->poll(*machine_, pc::Poll::keyboard);
        }
        return true;
    }

    void poll_for(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            host_->poll(*machine_, pc::Poll::keyboard);
    }

    // Resizes the window and waits until the renderer has the new size.
    void resize(int w, int h) {
        SDL_SetWindowPosition(host_->sdl_window(), 0, 0);  // wholly on the screen
        SDL_SetWindowSize(host_->sdl_window(), w, h);
        ASSERT_TRUE(poll_until([&] {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(host_->sdl_window(), &ww, &wh);
            return ww == w && wh == h && host_->picture_rect() == window::fit_4_3(w, h);
        })) << "window never became "
            << w << " x " << h;
    }

    void open_for_keys();

    std::vector<DosKey> take_keys() {
        std::vector<DosKey> keys;
        while (m().key_waiting()) {
            const uint8_t code = pc::lo(int86(0x21, 0x0800));
            if (code == 0) {
                keys.push_back({true, pc::lo(int86(0x21, 0x0800))});
            } else {
                keys.push_back({false, code});
            }
        }
        return keys;
    }

    pc::HostClock clock_;
    int input_[2] = {-1, -1};
    std::unique_ptr<window::WindowHost> host_;
    std::unique_ptr<pc::Machine> machine_;
};

#ifdef HAVE_X11
struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

X11Window x11_of(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

bool x11_window_exists(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n; ++i)
        found |= children[i] == w;
    if (children != nullptr) XFree(children);
    return found;
}

// What the X server shows in the window, 0x00RRGGBB per pixel.
std::vector<uint32_t> grab(const X11Window& x, int w, int h) {
    XSync(x.display, False);
    XImage* image = XGetImage(x.display, x.window, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (image == nullptr) return pixels;
    pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x2 = 0; x2 < w; ++x2) {
            pixels[static_cast<size_t>(y) * w + x2] =
                static_cast<uint32_t>(XGetPixel(image, x2, y)) & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    return pixels;
}

pc::Frame as_frame(const std::vector<uint32_t>& pixels, int w, int h) {
    pc::Frame f;
    f.width = static_cast<uint16_t>(w);
    f.height = static_cast<uint16_t>(h);
    f.pixels.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        f.pixels[i] = 0xFF000000u | pixels[i];
    return f;
}
#endif

// --- The window's life ---

TEST_F(WindowTest, window_opens_at_a_graphics_mode_set_and_goes_at_text_mode) {
    EXPECT_FALSE(host().window_open());
    EXPECT_EQ(set_mode(0x12), 0x0012);
    ASSERT_TRUE(host().window_open());
    SDL_Window* w = host().sdl_window();
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    EXPECT_EQ(ww * 3, wh * 4) << ww << " x " << wh << " is not 4:3";
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);

    // Another graphics mode keeps the same window.
    EXPECT_EQ(set_mode(0x13), 0x0013);
    EXPECT_EQ(host().sdl_window(), w);
#ifdef HAVE_X11
    const X11Window x = x11_of(w);
    ASSERT_NE(x.display, nullptr);
    EXPECT_TRUE(x11_window_exists(x.display, x.window));
#endif
    EXPECT_EQ(set_mode(0x03), 0x0003);
    EXPECT_FALSE(host().window_open());
#ifdef HAVE_X11
    EXPECT_FALSE(x11_window_exists(x.display, x.window)) << "the X window is still there";
#endif
}

TEST(window_host, graphics_mode_set_fails_when_no_window_can_open) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65000", 1);  // no server there
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");  // SDL's fallbacks (offscreen) show nothing: refused
            pc::HostClock clock;
            window::WindowHost host({.sound = false});
            pc::Machine m(clock, &host);
            pc::Registers r;
            r.ax = 0x0012;
            m.interrupt(0x10, r);
            const bool refused = r.ax == 0x8212 && m.video_mode() == 0x03 && !host.window_open();
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "window: cannot open a window");
}

// --- Pointer ---

struct PointerCase {
    uint8_t mode;
    int window_w, window_h;  // window size in points (no HiDPI under Xvfb)
    int at_x, at_y;          // where the pointer goes, window coordinates
    int driver_x, driver_y;  // where INT 33h must report it
};

TEST_F(WindowTest, pointer_lands_on_the_mode_pixel_under_it) {
    const PointerCase cases[] = {
        // 12h at exactly 2x: window point (641, 479) shows pixel (320, 239).
        {0x12, 1280, 960, 641, 479, 320, 239},
        {0x12, 1280, 960, 1279, 959, 639, 479},
        // 13h in 1200 x 600: picture 800 x 600 from x = 200, 2.5 x 3 per pixel;
        // pixel (100, 50), and the driver doubles x in mode 13h.
        {0x13, 1200, 600, 451, 151, 200, 50},
        // Over the left bar: clamped to the picture's edge.
        {0x13, 1200, 600, 100, 300, 0, 100},
        // 10h (640 x 350) stretched to 640 x 480: row 175 at y = 240.
        {0x10, 640, 480, 10, 240, 10, 175},
        // 5Fh (1024 x 768) shrunk to 512 x 384: half a pixel per point.
        {0x5F, 512, 384, 300, 200, 601, 401},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << std::hex << int(c.mode) << std::dec << " window " << c.window_w
                     << "x" << c.window_h << " at (" << c.at_x << ", " << c.at_y << ")");
        ASSERT_EQ(pc::hi(set_mode(c.mode)), 0x00);
        ASSERT_EQ(int86(0x33, 0x0000), 0xFFFF);
        resize(c.window_w, c.window_h);
        // Away first, so the move to the target is a move.
        SDL_WarpMouseInWindow(host().sdl_window(), c.at_x > 5 ? 2 : 20, c.at_y > 5 ? 2 : 20);
        poll_for(std::chrono::milliseconds(30));
        SDL_WarpMouseInWindow(host().sdl_window(), c.at_x, c.at_y);
        EXPECT_TRUE(poll_until([&] {
            return m().mouse_x() == c.driver_x && m().mouse_y() == c.driver_y;
        })) << "driver position ("
            << m().mouse_x() << ", " << m().mouse_y() << ")";
    }
}

TEST_F(WindowTest, host_pointer_hides_over_the_picture_while_the_arrow_shows) {
    ASSERT_EQ(set_mode(0x13), 0x0013);
    ASSERT_EQ(int86(0x33, 0x0000), 0xFFFF);
    resize(1200, 600);  // picture from x = 200 to 999
    SDL_Window* w = host().sdl_window();
    SDL_WarpMouseInWindow(w, 600, 300);
    ASSERT_TRUE(poll_until([&] { return m().mouse_x() == 320; }));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "hidden arrow: the host pointer shows";
    int86(0x33, 0x0001);
    poll_for(std::chrono::milliseconds(20));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the driver's arrow replaces it";
    SDL_WarpMouseInWindow(w, 100, 300);  // over the bar
    ASSERT_TRUE(poll_until([&] { return m().mouse_x() == 0; }));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "over the bar the host pointer shows";
    SDL_WarpMouseInWindow(w, 600, 300);
    ASSERT_TRUE(poll_until([&] { return m().mouse_x() == 320; }));
    int86(0x33, 0x0002);
    poll_for(std::chrono::milliseconds(20));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// A program that draws in answer to a move (a rubber band) shows its
// drawing in the same frame as the arrow's move, not one frame later.
TEST_F(WindowTest, what_a_program_draws_for_a_move_shows_in_the_frame_with_the_arrow) {
    ASSERT_EQ(set_mode(0x12), 0x0012);
    ASSERT_EQ(int86(0x33, 0x0000), 0xFFFF);
    int86(0x33, 0x0001);
    resize(640, 480);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const int x = 100 + 40 * i;
        poll_for(std::chrono::milliseconds(40));  // the last frame long gone
        SDL_WarpMouseInWindow(host().sdl_window(), x, 200);
        ASSERT_TRUE(poll_until([&] { return m().mouse_x() == x; }));
        const uint64_t frames = host().frames_presented();
        dos::pokeb(0xA000, static_cast<uint16_t>(80 * 10 + i), 0xFF);  // the answer, at once
        const auto drawn = std::chrono::steady_clock::now();
        EXPECT_TRUE(poll_until([&] { return host().frames_presented() > frames; }));
        const auto shown = std::chrono::steady_clock::now() - drawn;
        EXPECT_EQ(frames, host().frames_presented() - 1) << "one frame, with both";
        EXPECT_LT(shown, std::chrono::milliseconds(17)) << "within a frame of 60 Hz";
        EXPECT_FALSE(m().vga().dirty()) << "the frame shows the drawing";
    }
}

TEST_F(WindowTest, buttons_reach_the_driver_where_the_pointer_is) {
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_EQ(set_mode(0x12), 0x0012);
    ASSERT_EQ(int86(0x33, 0x0000), 0xFFFF);
    resize(1280, 960);
    SDL_WarpMouseInWindow(host().sdl_window(), 201, 401);  // pixel (100, 200)
    ASSERT_TRUE(poll_until([&] { return m().mouse_x() == 100 && m().mouse_y() == 200; }));
    // Left press and release, then a right click, as the X server sends them.
    ASSERT_EQ(std::system("xdotool mousedown 1 mouseup 1 click 3"), 0);
    ASSERT_TRUE(poll_until([&] { return m().mouse_events_waiting() && m().mouse_buttons() == 0; }));
    poll_for(std::chrono::milliseconds(30));
    const struct { uint16_t function, button; } queries[] = {{5, 0}, {6, 0}, {5, 1}, {6, 1}};
    for (const auto& q : queries) {
        SCOPED_TRACE(::testing::Message() << "INT 33h " << q.function << " button " << q.button);
        dos::Registers in, out;
        in.ax = q.function;
        in.bx = q.button;
        dos::int86(0x33, in, out);
        EXPECT_EQ(out.bx, 1) << "one event";
        EXPECT_EQ(out.cx, 100);
        EXPECT_EQ(out.dx, 200);
        EXPECT_EQ(out.ax, 0) << "no button down now";
    }
}

// A press and the moves of a drag that arrive together: the program, which
// reads the pointer when it sees the press, finds it where the press was;
// the moves follow once it has answered, or after a frame period.
TEST_F(WindowTest, moves_after_a_press_wait_until_the_program_has_seen_it) {
    ASSERT_EQ(set_mode(0x12), 0x0012);
    ASSERT_EQ(int86(0x33, 0x0000), 0xFFFF);
    resize(1280, 960);
    poll_for(std::chrono::milliseconds(30));
    const Uint32 id = SDL_GetWindowID(host().sdl_window());
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button = {SDL_MOUSEBUTTONDOWN, 0, id, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 201, 401};
    SDL_Event drag{};
    drag.type = SDL_MOUSEMOTION;
    drag.motion = {SDL_MOUSEMOTION, 0, id, 0, SDL_BUTTON_LMASK, 401, 601, 200, 200};
    for (SDL_Event* e : {&press, &drag, &drag})
        ASSERT_EQ(SDL_PushEvent(e), 1) << SDL_GetError();
    // A program that keeps drawing never idles: the moves wait a frame period.
    host().poll(m(), pc::Poll::mouse);
    EXPECT_EQ(m().mouse_buttons(), 1);
    EXPECT_EQ(m().mouse_x(), 100);
    EXPECT_EQ(m().mouse_y(), 200);
    ASSERT_TRUE(poll_until([&] { return m().mouse_x() == 200 && m().mouse_y() == 300; }));
    EXPECT_EQ(m().mouse_buttons(), 1);
}

// --- The title ---

#ifdef HAVE_X11
std::string x11_title(const X11Window& x) {
    XSync(x.display, False);
    char* name = nullptr;
    if (!XFetchName(x.display, x.window, &name) || name == nullptr) return {};
    std::string title = name;
    XFree(name);
    return title;
}
#endif

TEST_F(WindowTest, the_window_shows_the_title_the_program_sets) {
    auto set_title = [&](const std::string& title) {
        dos::copy_to_far(0x2000, 0, title.c_str(), title.size() + 1);
        dos::Registers in, out;
        in.ax = 0x168E;
        in.dx = 0;
        in.es = 0x2000;
        dos::int86(0x2F, in, out);
        EXPECT_EQ(out.ax, 1);
    };
    set_title("before the window");
    ASSERT_EQ(set_mode(0x12), 0x0012);
    EXPECT_STREQ(SDL_GetWindowTitle(host().sdl_window()), "before the window");
    set_title("font.fnt * - fontedit");
    EXPECT_STREQ(SDL_GetWindowTitle(host().sdl_window()), "font.fnt * - fontedit");
#ifdef HAVE_X11
    const X11Window x = x11_of(host().sdl_window());
    ASSERT_NE(x.display, nullptr);
    EXPECT_EQ(x11_title(x), "font.fnt * - fontedit");
#endif
    set_title("");
    EXPECT_STREQ(SDL_GetWindowTitle(host().sdl_window()), "window test")
        << "without one of the program's, the host's own";
}

// --- Keys ---

// Mode 12h in a 640 x 480 window with the pointer over it: without a window
// manager the keyboard follows the pointer.
void WindowTest::open_for_keys() {
    ASSERT_EQ(set_mode(0x12), 0x0012);
    resize(640, 480);
    SDL_WarpMouseInWindow(host().sdl_window(), 320, 240);
    poll_for(std::chrono::milliseconds(50));
}

TEST_F(WindowTest, keys_typed_in_the_window_become_dos_codes) {
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NO_FATAL_FAILURE(open_for_keys());
    // F12 saves a screenshot into the current folder: use an empty one.
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("window_keys_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);

    const struct {
        const char* xdotool;
        std::vector<DosKey> codes;
    } cases[] = {
        {"a", {{false, 'a'}}},
        {"shift+a", {{false, 'A'}}},
        {"space", {{false, ' '}}},
        {"Return", {{false, 13}}},
        {"BackSpace", {{false, 8}}},
        {"Escape", {{false, 27}}},
        {"Tab", {{false, 9}}},
        {"ctrl+c", {{false, 3}}},
        {"ctrl+z", {{false, 26}}},
        {"ctrl+shift+z", {{false, 26}}},
        {"ctrl+Up", {{true, 0x8D}}},
        {"ctrl+Left", {{true, 0x73}}},
        {"Up", {{true, 0x48}}},
        {"Down", {{true, 0x50}}},
        {"Left", {{true, 0x4B}}},
        {"Right", {{true, 0x4D}}},
        {"Home", {{true, 0x47}}},
        {"End", {{true, 0x4F}}},
        {"Prior", {{true, 0x49}}},
        {"Next", {{true, 0x51}}},
        {"Insert", {{true, 0x52}}},
        {"Delete", {{true, 0x53}}},
        {"F1", {{true, 0x3B}}},
        {"F10", {{true, 0x44}}},
        {"F12", {}},         // the screenshot key: the host's own
        {"alt+Return", {}},  // fullscreen on...
        {"alt+Return", {}},  // ...and off: neither reaches the program
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdotool);
        ASSERT_EQ(std::system((std::string("xdotool key --clearmodifiers ") + c.xdotool).c_str()),
                  0);
        // The key arrives within the poll; nothing more comes after it.
        if (!c.codes.empty()) {
            EXPECT_TRUE(poll_until([&] { return m().key_waiting(); }));
        }
        poll_for(std::chrono::milliseconds(30));
        EXPECT_EQ(take_keys(), c.codes);
    }
    std::vector<std::filesystem::path> pngs;
    for (const auto& entry : std::filesystem::directory_iterator(scratch))
        pngs.push_back(entry.path());
    std::filesystem::current_path(saved);
    ASSERT_EQ(pngs.size(), 1u) << "F12 saves exactly one screenshot";
    EXPECT_EQ(pngs[0].extension(), ".png");
    EXPECT_EQ(pngs[0].filename().string().rfind("screenshot-", 0), 0u);
    EXPECT_GT(std::filesystem::file_size(pngs[0]), 100u);
    std::filesystem::remove_all(scratch);
}

TEST_F(WindowTest, each_key_brings_the_shift_flags_it_was_typed_with) {
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NO_FATAL_FAILURE(open_for_keys());
    const struct {
        const char* xdotool;
        uint8_t code;
        uint8_t flags;  // INT 16h AH=02h right after the key's read
    } cases[] = {
        {"ctrl+shift+z", 26, 0x06},
        {"ctrl+z", 26, 0x04},
        {"shift+b", 'B', 0x02},
        {"c", 'c', 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdotool);
        ASSERT_EQ(std::system((std::string("xdotool key --clearmodifiers ") + c.xdotool).c_str()),
                  0);
        ASSERT_TRUE(poll_until([&] { return m().key_waiting(); }));
        EXPECT_EQ(pc::lo(int86(0x21, 0x0800)), c.code);
        EXPECT_EQ(pc::lo(int86(0x16, 0x0200)) & 0x0F, c.flags);
        poll_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(m().key_waiting());
    }
}

#ifdef HAVE_X11
// Presses the window's close button as a window manager does: WM_DELETE_WINDOW.
void press_close_button(const X11Window& x) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x.window;
    e.xclient.message_type = XInternAtom(x.display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display, x.window, False, NoEventMask, &e);
    XFlush(x.display);
}

TEST_F(WindowTest, close_button_is_escape_first_then_the_end_of_input) {
    ASSERT_EQ(set_mode(0x12), 0x0012);
    const X11Window x = x11_of(host().sdl_window());
    ASSERT_NE(x.display, nullptr) << SDL_GetError();
    press_close_button(x);
    ASSERT_TRUE(poll_until([&] { return m().key_waiting(); }));
    EXPECT_EQ(take_keys(), (std::vector<DosKey>{{false, 27}}));
    EXPECT_FALSE(m().input_ended());
    EXPECT_TRUE(host().window_open()) << "the program decides when the window goes";
    press_close_button(x);
    ASSERT_TRUE(poll_until([&] { return m().input_ended(); }));
    EXPECT_FALSE(m().key_waiting());
    EXPECT_EQ(pc::lo(int86(0x21, 0x0800)), 0) << "key reads return 0 once input has ended";
}

TEST_F(WindowTest, close_button_is_a_request_to_a_program_that_takes_them) {
    dos::handle_close_requests(true);
    ASSERT_EQ(set_mode(0x12), 0x0012);
    const X11Window x = x11_of(host().sdl_window());
    ASSERT_NE(x.display, nullptr) << SDL_GetError();
    for (int i = 0; i < 2; ++i) {
        press_close_button(x);
        ASSERT_TRUE(poll_until([&] { return m().close_requested(); }));
        EXPECT_TRUE(dos::close_requested());
        EXPECT_FALSE(m().key_waiting());
        EXPECT_FALSE(m().input_ended()) << "a second close is a second request";
        EXPECT_TRUE(host().window_open());
    }
    dos::handle_close_requests(false);
}

// --- What the window shows ---

// Random video memory, so that any misplaced pixel shows.
void fill_random(pc::Vga& vga, uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t offset = 0; offset < 128 * 1024; ++offset) {
        const uint32_t v = rng();
        for (int p = 0; p < 4; ++p)
            vga.set_plane_byte(p, offset, static_cast<uint8_t>(v >> (8 * p)));
    }
}

struct ShowCase {
    uint8_t mode;
    int window_w, window_h;
};

TEST_F(WindowTest, window_shows_the_scan_out_with_the_arrow_scaled_to_4_3) {
    const ShowCase cases[] = {
        {0x12, 1280, 960},  // exactly 2x: every window pixel is checked
        {0x13, 1600, 960},  // 4 x 4.8 per pixel with bars of 160 at the sides
        {0x10, 800, 700},   // 640 x 350 at 800 x 600, bars of 50 above and below
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::hex << int(c.mode));
        ASSERT_EQ(pc::hi(set_mode(c.mode)), 0x00);
        ASSERT_EQ(int86(0x33, 0x0000), 0xFFFF);
        resize(c.window_w, c.window_h);
        fill_random(m().vga(), c.mode);
        SDL_WarpMouseInWindow(host().sdl_window(), c.window_w / 3, c.window_h / 3);
        int86(0x33, 0x0001);  // the arrow shows where the pointer is
        const uint64_t before = host().frames_presented();
        ASSERT_TRUE(poll_until([&] {
            return host().frames_presented() > before && !m().vga().dirty() &&
                   m().mouse_x() != 320 && m().mouse_cursor_shown();
        })) << host().frames_presented() - before
            << " frames, dirty " << m().vga().dirty() << ", mouse x " << m().mouse_x() << ", shown "
            << m().mouse_cursor_shown();
        poll_for(std::chrono::milliseconds(40));  // a frame with the arrow at rest

        pc::Frame expected;
        pc::scan_out(m().vga(), expected);
        const int scale_x = expected.width == 320 ? 2 : 1;
        pc::draw_mouse_cursor(m().vga(), expected, m().mouse_x() / scale_x, m().mouse_y());
        const std::vector<uint32_t> shown =
            grab(x11_of(host().sdl_window()), c.window_w, c.window_h);
        ASSERT_EQ(shown.size(), static_cast<size_t>(c.window_w) * c.window_h);

        const window::Rect r = window::fit_4_3(c.window_w, c.window_h);
        int wrong = 0;
        // The centre of every mode pixel's area shows that pixel...
        for (int py = 0; py < expected.height; ++py) {
            for (int px = 0; px < expected.width; ++px) {
                const int wx = r.x + static_cast<int>((px + 0.5) * r.w / expected.width);
                const int wy = r.y + static_cast<int>((py + 0.5) * r.h / expected.height);
                const uint32_t want =
                    expected.pixels[static_cast<size_t>(py) * expected.width + px];
                wrong += shown[static_cast<size_t>(wy) * c.window_w + wx] != (want & 0xFFFFFF);
            }
        }
        // ...and the bars are black.
        for (int wy = 0; wy < c.window_h; ++wy) {
            for (int wx = 0; wx < c.window_w; ++wx) {
                const bool bar = wx < r.x || wx >= r.x + r.w || wy < r.y || wy >= r.y + r.h;
                if (bar) wrong += shown[static_cast<size_t>(wy) * c.window_w + wx] != 0;
            }
        }
        if (c.window_w == 2 * expected.width && c.window_h == 2 * expected.height) {
            // At exactly 2x every window pixel is its mode pixel.
            for (int wy = 0; wy < c.window_h; ++wy) {
                for (int wx = 0; wx < c.window_w; ++wx) {
                    const uint32_t want =
                        expected.pixels[static_cast<size_t>(wy / 2) * expected.width + wx / 2];
                    wrong += shown[static_cast<size_t>(wy) * c.window_w + wx] != (want & 0xFFFFFF);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        if (wrong != 0) {
            char name[32];
            std::snprintf(name, sizeof name, "window_shows_mode_%02Xh", c.mode);
            headless::save_test_picture(expected, std::string(name) + "_expected");
            headless::save_test_picture(as_frame(shown, c.window_w, c.window_h),
                                        std::string(name) + "_shown");
        }
        int86(0x33, 0x0002);
    }
}
#endif  // HAVE_X11

// --- Text mode: the terminal (here a pipe) ---

TEST_F(WindowTest, piped_input_becomes_keys_and_its_end_ends_input) {
    const char bytes[] = "ab\r\nc\n\x1b[A";  // CR LF is one Enter; no escape decoding in a pipe
    ASSERT_EQ(::write(input_[1], bytes, sizeof bytes - 1), static_cast<ssize_t>(sizeof bytes - 1));
    ::close(input_[1]);
    input_[1] = -1;
    ASSERT_TRUE(poll_until([&] { return m().input_ended(); }));
    EXPECT_EQ(take_keys(), (std::vector<DosKey>{{false, 'a'},
                                                {false, 'b'},
                                                {false, 13},
                                                {false, 'c'},
                                                {false, 13},
                                                {false, 27},
                                                {false, '['},
                                                {false, 'A'}}));
}

}  // namespace

// --- Without a display ---

TEST(terminal_key_decoder, terminal_sequences_become_dos_keys) {
    const struct {
        const char* bytes;
        std::vector<DosKey> keys;
    } cases[] = {
        {"x", {{false, 'x'}}},
        {"\x7f", {{false, 8}}},  // the Backspace key sends DEL
        {"\n", {{false, 13}}},   // Enter, after the terminal's CR to NL
        {"\x03", {{false, 3}}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {{true, 0x48}, {true, 0x50}, {true, 0x4D}, {true, 0x4B}}},
        {"\x1bOA\x1b[H\x1b[F\x1bOH\x1bOF",
         {{true, 0x48}, {true, 0x47}, {true, 0x4F}, {true, 0x47}, {true, 0x4F}}},
        {"\x1b[1;5C", {{true, 0x4D}}},  // Ctrl+Right: the arrow
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~",
         {{true, 0x52}, {true, 0x53}, {true, 0x49}, {true, 0x51}, {true, 0x47}, {true, 0x4F}}},
        {"\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~",
         {{true, 0x3B}, {true, 0x3E}, {true, 0x3F}, {true, 0x40}, {true, 0x44}}},
        {"\x1b[99~q", {{false, 'q'}}},  // unknown sequence dropped, the next key kept
        {"\x1bx", {{false, 27}, {false, 'x'}}},
        {"\x1b\x1b[A", {{false, 27}, {true, 0x48}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        window::TerminalKeyDecoder decoder;
        std::vector<DosKey> keys;
        for (const char* p = c.bytes; *p != '\0'; ++p)
            decoder.feed(static_cast<uint8_t>(*p), keys);
        EXPECT_FALSE(decoder.pending());
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(terminal_key_decoder, lone_escape_is_the_escape_key_once_flushed) {
    window::TerminalKeyDecoder decoder;
    std::vector<DosKey> keys;
    decoder.feed(27, keys);
    EXPECT_TRUE(keys.empty()) << "could still be the start of a sequence";
    EXPECT_TRUE(decoder.pending());
    decoder.flush(keys);
    EXPECT_EQ(keys, (std::vector<DosKey>{{false, 27}}));
    decoder.feed('[', keys);  // after the flush a '[' is only a '['
    EXPECT_EQ(keys.back(), (DosKey{false, '['}));
}

TEST(terminal_key_decoder, a_nul_is_the_key_dos_gives_for_it_not_half_an_extended_key) {
    window::TerminalKeyDecoder tty;
    window::PipeKeyDecoder pipe;
    std::vector<DosKey> from_tty, from_pipe;
    for (const uint8_t byte : {uint8_t{'a'}, uint8_t{0}, uint8_t{'b'}}) {
        tty.feed(byte, from_tty);
        pipe.feed(byte, from_pipe);
    }
    const std::vector<DosKey> expected = {{false, 'a'}, {true, 0x03}, {false, 'b'}};
    EXPECT_EQ(from_tty, expected);
    EXPECT_EQ(from_pipe, expected);
}

// A pseudo-terminal: the Terminal reads the slave side, the test types into
// the master side.
class Pty {
  public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool open() const { return slave_ >= 0; }
    int slave() const { return slave_; }
    void type(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

  private:
    int master_ = -1, slave_ = -1;
};

TEST(terminal, ctrl_d_typed_at_a_terminal_ends_its_input) {
    Pty pty;
    if (!pty.open()) GTEST_SKIP() << "no pseudo-terminal";
    window::Terminal terminal(pty.slave());
    ASSERT_TRUE(terminal.is_terminal());
    std::vector<DosKey> keys;
    terminal.read_keys(keys);  // raw from here on, as when a program first asks for a key
    pty.type("abq");
    for (int i = 0; i < 50 && !terminal.ended(); ++i) {
        terminal.wait(100);
        terminal.read_keys(keys);
    }
    EXPECT_TRUE(terminal.ended());
    EXPECT_EQ(keys, (std::vector<DosKey>{{false, 'a'}, {false, 'b'}})) << "nothing after Ctrl-D";
    EXPECT_EQ(terminal.read_keys(keys), window::Terminal::Read::ended);
}

namespace handled {
void on_signal(int) {}
}  // namespace handled

TEST(terminal, a_signal_the_program_handles_stays_the_programs) {
    Pty pty;
    if (!pty.open()) GTEST_SKIP() << "no pseudo-terminal";
    struct sigaction mine {
    }, saved_int{}, saved_term{}, now{};
    mine.sa_handler = handled::on_signal;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGINT, &mine, &saved_int);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &by_default, &saved_term);
    {
        window::Terminal terminal(pty.slave());
        std::vector<DosKey> keys;
        terminal.read_keys(keys);  // raw: the terminal's handlers are in place
        sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, handled::on_signal);
        sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_DFL) << "restores the terminal, then ends";
    }
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, handled::on_signal) << "not taken back to what it was before";
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGTERM, &saved_term, nullptr);
}

TEST(sdl_keys, keys_without_text_become_dos_codes) {
    const struct {
        SDL_Keycode key;
        Uint16 mod;
        std::vector<DosKey> codes;
    } cases[] = {
        {SDLK_KP_ENTER, KMOD_NONE, {{false, 13}}},
        {SDLK_TAB, KMOD_LSHIFT, {{true, 0x0F}}},
        {SDLK_a, KMOD_LCTRL, {{false, 1}}},
        {SDLK_z, KMOD_RCTRL, {{false, 26}}},
        {SDLK_a, KMOD_NONE, {}},                 // a letter arrives as text
        {SDLK_KP_8, KMOD_NONE, {{true, 0x48}}},  // the keypad's arrows with Num Lock off
        {SDLK_KP_8, KMOD_NUM, {}},               // with Num Lock on it types 8 as text
        {SDLK_KP_PERIOD, KMOD_NONE, {{true, 0x53}}},
        {SDLK_F11, KMOD_NONE, {}},
        // Ctrl with the cursor keys: the enhanced keyboard's own codes.
        {SDLK_UP, KMOD_LCTRL, {{true, 0x8D}}},
        {SDLK_DOWN, KMOD_RCTRL, {{true, 0x91}}},
        {SDLK_LEFT, KMOD_LCTRL, {{true, 0x73}}},
        {SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT, {{true, 0x74}}},
        {SDLK_HOME, KMOD_LCTRL, {{true, 0x77}}},
        {SDLK_END, KMOD_LCTRL, {{true, 0x75}}},
        {SDLK_PAGEUP, KMOD_LCTRL, {{true, 0x84}}},
        {SDLK_PAGEDOWN, KMOD_LCTRL, {{true, 0x76}}},
        {SDLK_UP, KMOD_LCTRL | KMOD_LALT, {{true, 0x48}}},  // not with Alt
        {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, {{false, 26}}},  // Shift shows in the flags
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(window::keydown_to_dos(c.key, c.mod), c.codes);
    }
    EXPECT_EQ(window::text_to_dos("a\xc3\xa9~"), (std::vector<DosKey>{{false, 'a'}, {false, '~'}}));
}

TEST(sdl_keys, modifiers_become_the_bios_shift_flags) {
    const struct {
        Uint16 mod;
        uint8_t flags;
    } cases[] = {
        {KMOD_NONE, 0x00},   {KMOD_RSHIFT, 0x01},
        {KMOD_LSHIFT, 0x02}, {KMOD_LCTRL, 0x04},
        {KMOD_RCTRL, 0x04},  {KMOD_LALT | KMOD_RALT, 0x08},
        {KMOD_NUM, 0x00},    {KMOD_LCTRL | KMOD_LSHIFT | KMOD_CAPS, 0x06},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window::shift_flags(c.mod), c.flags) << std::hex << c.mod;
}

TEST(host_title, a_programs_bytes_become_valid_utf8) {
    const std::string bad = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"font.fnt * - fontedit", "font.fnt * - fontedit"},
        {"caf\xC3\xA9.fnt", "caf\xC3\xA9.fnt"},                              // UTF-8 kept
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},  // 3 and 4 bytes
        {"caf\xE9.fnt", "caf" + bad + ".fnt"},                               // a Latin-1 byte
        {"\xC3", bad},                                                       // cut short
        {"\xC0\xAF", bad + bad},                                             // an overlong form
        {"\xED\xA0\x80", bad + bad + bad},                                   // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},                         // past U+10FFFF
        {"a\tb\x7F", "a" + bad + "b" + bad},                                 // control characters
        {"\xC2\x85", bad},                                                   // a C1 control
    };
    for (const auto& c : cases)
        EXPECT_EQ(hosts::title_as_utf8(c.in), c.out) << c.in;
}

TEST(window_geometry, picture_is_the_largest_centred_4_3_rectangle) {
    EXPECT_EQ(window::fit_4_3(1280, 960), (window::Rect{0, 0, 1280, 960}));
    EXPECT_EQ(window::fit_4_3(1600, 960), (window::Rect{160, 0, 1280, 960}));
    EXPECT_EQ(window::fit_4_3(800, 700), (window::Rect{0, 50, 800, 600}));
    EXPECT_EQ(window::fit_4_3(0, 480), (window::Rect{}));
    // HiDPI: a 640 x 480 point window with a 1280 x 960 drawable; point (10, 10)
    // covers device pixels 20-21, which show mode 12h pixel (10, 10).
    const window::ModePixel p = window::window_to_pixel(10, 10, 640, 480, 1280, 960, 640, 480);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    EXPECT_TRUE(p.inside);
}

// --- Speaker samples ---

TEST(speaker_sound, square_wave_ramps_in_and_out_without_a_jump) {
    window::SpeakerSound sound(false);
    const int rate = sound.rate();
    std::vector<float> s(static_cast<size_t>(rate) / 10);  // 100 ms
    sound.render(s.data(), 64);
    EXPECT_EQ(*std::max_element(s.begin(), s.begin() + 64), 0.0f) << "silent while off";

    sound.set(true, 1193182 / 1000);  // 1000 Hz
    sound.render(s.data(), static_cast<int>(s.size()));
    float peak = 0.0f;
    int sign_changes = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
        if ((s[i] > 0) != (s[i - 1] > 0) && s[i] != 0 && s[i - 1] != 0) ++sign_changes;
    }
    float first_ms = 0.0f;  // the loudest sample of the first millisecond
    for (int i = 0; i < rate / 1000; ++i)
        first_ms = std::max(first_ms, std::fabs(s[i]));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(first_ms, 0.35f * peak) << "the tone swells in over milliseconds";
    for (int i = rate / 100; i < static_cast<int>(s.size()); ++i) {
        ASSERT_EQ(std::fabs(s[i]), peak) << "full amplitude after 10 ms, sample " << i;
    }
    EXPECT_NEAR(sign_changes, 200, 4) << "1000 Hz for 100 ms";

    sound.set(false, 1193182 / 1000);
    sound.render(s.data(), static_cast<int>(s.size()));
    EXPECT_GT(std::fabs(s[0]), 0.5f * peak) << "continues where it was";
    EXPECT_LT(std::fabs(s[rate / 100]), 0.01f) << "quiet within 10 ms";
    EXPECT_EQ(s.back(), 0.0f);

    // A tone that starts and stops between two buffers still sounds.
    sound.set(true, 1193182 / 500);
    sound.set(false, 1193182 / 500);
    sound.render(s.data(), static_cast<int>(s.size()));
    EXPECT_GT(*std::max_element(s.begin(), s.end()), 0.1f);
}
