// The SDL2 window host.
#include "hosts/window/window_host.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "hosts/common/title.h"
#include "hosts/headless/headless.h"
#include "hosts/window/keys.h"
#include "platform/machine.h"

namespace window {

namespace {

using namespace std::chrono_literals;

// While the program works, input is fetched from SDL or the terminal at most
// this often: a fetch costs tens of microseconds (an X11 round of reads).
constexpr auto PUMP_INTERVAL = 500us;
// A program that spends longer than this between two input polls is working,
// not waiting.
constexpr auto WORK_GAP = 50us;
// Input polls that found nothing for this long, with the picture unchanged,
// mean the program waits: each further poll then sleeps until input arrives
// (the X connection or the terminal becomes readable, or Xlib holds events
// already) or IDLE_SLEEP_MS pass. Input wakes the sleep, so its length costs
// no latency; each wake-up costs some 40-80 microseconds of host CPU, so the
// sleep is long enough to keep a waiting program near 1 % of a core (only
// events that other threads push wait for its end).
constexpr auto IDLE_AFTER = 2ms;
constexpr int IDLE_SLEEP_MS = 10;
// After input, a frame waits until the program has answered it: until it
// has polled for this long without working in between, so that what it
// draws for a pointer move shows in the frame that moves the arrow; never
// longer than one frame period.
constexpr auto SETTLE = 1ms;
// In text mode an idle host reads the terminal whenever it has bytes, and
// drains SDL's queue (audio events) every this many sleeps.
constexpr unsigned TEXT_DRAIN_EVERY = 16;

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The frame stretched to 4:3 (nearest pixel), 320-wide modes doubled, for a
// screenshot that looks like the screen.
pc::Frame stretch_4_3(const pc::Frame& f) {
    pc::Frame out;
    out.width = static_cast<uint16_t>(f.width < 640 ? f.width * 2 : f.width);
    out.height = static_cast<uint16_t>(out.width * 3 / 4);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const int sy = (2 * y + 1) * f.height / (2 * out.height);
        for (int x = 0; x < out.width; ++x) {
            const int sx = (2 * x + 1) * f.width / (2 * out.width);
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                f.pixels[static_cast<size_t>(sy) * f.width + sx];
        }
    }
    return out;
}

}  // namespace

ModePixel window_to_pixel(int window_x, int window_y, int window_w, int window_h, int drawable_w,
                          int drawable_h, int mode_w, int mode_h) {
    if (window_w <= 0 || window_h <= 0) return {};
    // The centre of the pointer's point, in device pixels.
    const double cx = (window_x + 0.5) * drawable_w / window_w;
    const double cy = (window_y + 0.5) * drawable_h / window_h;
    return hosts::device_to_pixel(cx, cy, drawable_w, drawable_h, mode_w, mode_h);
}

WindowHost::WindowHost(WindowOptions options)
    : options_(std::move(options)), terminal_(options_.input_fd) {
    // Ctrl-C in the terminal stays a signal, which the program handles or
    // which ends it (the terminal code restores the terminal on the way); SDL
    // must not turn it into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The click that focuses the window is a click in the program too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const auto now = clock::now();
    busy_at_ = settle_until_ = last_input_poll_end_ = next_pump_ = next_frame_ = pending_since_ =
        now;
}

WindowHost::~WindowHost() {
    close_window();
    if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::fflush(stdout);
}

bool WindowHost::ensure_video() {
    if (video_ready_) return true;
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested != nullptr && *requested != '\0') {  // the person's choice, whatever it shows
        video_ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        return video_ready_;
    }
    // Only drivers that put a picture in front of a person: left to itself,
    // SDL falls back to its offscreen driver when no display answers, and the
    // program would wait for input from a window nobody can see.
    std::string reasons;
    const char* runtime_dir = SDL_getenv("XDG_RUNTIME_DIR");
    const bool wayland_reachable = runtime_dir != nullptr && *runtime_dir != '\0';
    for (const char* name : {"x11", "wayland", "KMSDRM"}) {
        // Wayland's sockets live in the runtime folder; without one its
        // client library only complains on stderr.
        if (std::string(name) == "wayland" && !wayland_reachable) {
            reasons +=
                std::string(reasons.empty() ? "" : "; ") + "wayland: XDG_RUNTIME_DIR is not set";
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (ok) {
            video_ready_ = true;
            return true;
        }
        std::string tried = name;
        const char* display = SDL_getenv("DISPLAY");
        if (tried == "x11" && display != nullptr)
            tried += std::string(" (DISPLAY=") + display + ")";
        reasons += (reasons.empty() ? "" : "; ") + tried + ": " + SDL_GetError();
    }
    SDL_SetError("no display could be reached (%s)", reasons.c_str());
    return false;
}

bool WindowHost::display_reachable(std::string& why) {
    if (ensure_video()) return true;
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        why = "no display (DISPLAY is not set)";
    } else {
        why = SDL_GetError();
    }
    return false;
}

bool WindowHost::open_display(pc::Machine& m, uint8_t) {
    if (window_ != nullptr) return true;
    if (!ensure_video()) {
        std::fprintf(stderr, "window: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // Hidden until the mode set has completed and the size is known.
    window_ = SDL_CreateWindow(window_title(m).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, 640, 480,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        std::fprintf(stderr, "window: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // The X connection, to sleep on while the program waits for input.
    x11_fd_ = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        x11_fd_ = ConnectionNumber(info.info.x11.display);
        x11_display_ = info.info.x11.display;
    }
#endif
    // No vsync: presenting must never block a poll for a whole frame.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        std::fprintf(stderr, "window: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    return true;
}

void WindowHost::close_window() {
    if (window_ == nullptr) return;
    if (host_pointer_hidden_) SDL_ShowCursor(SDL_ENABLE);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    texture_w_ = texture_h_ = 0;
    x11_fd_ = -1;
    x11_display_ = nullptr;
    fullscreen_ = false;
    pointer_in_window_ = pointer_over_picture_ = host_pointer_hidden_ = false;
}

void WindowHost::size_window_for(const pc::DisplayFormat& display) {
    // The picture at 4:3 (320-wide modes at least doubled), enlarged by whole
    // steps while it fits in 90 % of the desktop, shrunk when even 1x does not.
    const int base_w = display.width < 640 ? display.width * 2 : display.width;
    const int base_h = base_w * 3 / 4;
    int max_w = 4096, max_h = 4096;
    SDL_Rect usable{};
    const int index = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayUsableBounds(index, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        max_w = usable.w * 9 / 10;
        max_h = usable.h * 9 / 10;
    }
    int k = 1;
    while (k < 4 && base_w * (k + 1) <= max_w && base_h * (k + 1) <= max_h)
        ++k;
    int w = base_w * k, h = base_h * k;
    if (w > max_w || h > max_h) {
        const double s = std::min(static_cast<double>(max_w) / w, static_cast<double>(max_h) / h);
        w = std::max(64, static_cast<int>(w * s));
        h = w * 3 / 4;
    }
    SDL_SetWindowSize(window_, w, h);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(index),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(index));
}

void WindowHost::mode_changed(pc::Machine& m, uint8_t bios_mode) {
    const pc::DisplayFormat& display = m.vga().display();
    if (display.format == pc::PixelFormat::text) {
        if (window_ != nullptr) pump(m);  // keys typed before the switch still count
        close_window();
        std::fflush(stdout);
        return;
    }
    if (window_ == nullptr && !open_display(m, bios_mode)) return;
    frame_period_ = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / std::max<int>(1, display.frame_hz)));
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) {
        size_window_for(display);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    present(m);
}

std::string WindowHost::window_title(const pc::Machine& m) const {
    return m.title().empty() ? options_.title : hosts::title_as_utf8(m.title());
}

void WindowHost::title_changed(pc::Machine& m) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, window_title(m).c_str());
}

void WindowHost::speaker(pc::Machine&, bool on, uint32_t divisor) {
    if (options_.sound) sound_.set(on, divisor);
}

void WindowHost::console_write(pc::Machine&, uint8_t ch) {
    std::fputc(ch, stdout);
    console_pending_ = true;
    if (ch == '\n') {
        std::fflush(stdout);
        console_pending_ = false;
    }
}

// --- Polling ---

void WindowHost::poll(pc::Machine& m, pc::Poll why) {
    const auto now = clock::now();
    // Retrace and timer polls measure time for the program (retrace waits,
    // the delay calibration counts loop passes per tick): they never sleep.
    const bool input_poll = why == pc::Poll::keyboard || why == pc::Poll::mouse;
    if (input_poll && now - last_input_poll_end_ > WORK_GAP) {
        busy_at_ = now;
        if (now < settle_until_) settle_until_ = now + SETTLE;  // still answering
    }
    if (window_ != nullptr && m.vga().dirty()) busy_at_ = now;  // drawing since the last frame
    const bool idle = input_poll && now - busy_at_ >= IDLE_AFTER;

    if (!idle && now >= next_pump_) {
        next_pump_ = now + PUMP_INTERVAL;
        pump(m);
    }
    if (holding_ && input_poll && (idle || now >= hold_until_)) {
        holding_ = false;  // the program has answered the button: what came after it
        pump(m);
    }
    if (window_ != nullptr) maybe_present(m, now);
    if (idle && !holding_) idle_wait(m);  // pumps for itself
    if (input_poll) last_input_poll_end_ = clock::now();
}

// SDL queues what the person did faster than a program may poll: a press
// and the first moves of a drag can come in one pump. A button change is the
// last event a pump takes, and the ones after it wait in SDL's queue until
// the program has answered it (or a frame period, for a program that never
// idles), so that a program that reads the pointer when it sees the press
// finds it where the press was.
void WindowHost::pump(pc::Machine& m) {
    bool delivered = false;
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event e;
        while (!holding_ && SDL_PollEvent(&e)) {
            if (window_ == nullptr) continue;
            const bool reached = handle(m, e);
            delivered |= reached;
            if (reached && (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)) {
                holding_ = true;
                hold_until_ = clock::now() + frame_period_;
            }
        }
        update_host_pointer(m);
    }
    if (window_ == nullptr && m.vga().display().format == pc::PixelFormat::text) {
        delivered |= read_terminal(m);
    }
    if (console_pending_) {
        std::fflush(stdout);
        console_pending_ = false;
    }
    if (delivered) {
        busy_at_ = clock::now();
        settle_until_ = busy_at_ + SETTLE;
    }
}

WindowHost::clock::time_point WindowHost::frame_due() const {
    return std::max(next_frame_, std::min(settle_until_, pending_since_ + frame_period_));
}

// How long an idle poll may sleep: IDLE_SLEEP_MS, or less when a frame (the
// arrow moved, say) is due sooner.
int WindowHost::sleep_ms() const {
    if (!frame_pending_) return IDLE_SLEEP_MS;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(frame_due() - clock::now());
    return static_cast<int>(std::clamp<int64_t>(wait.count(), 0, IDLE_SLEEP_MS));
}

// Events Xlib read along with a reply (presenting a frame makes such round
// trips) leave the connection quiet, so a sleep would not end for them.
bool WindowHost::xlib_holds_events() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    return x11_display_ != nullptr && QLength(static_cast<Display*>(x11_display_)) > 0;
#else
    return false;
#endif
}

void WindowHost::idle_wait(pc::Machine& m) {
    if (window_ != nullptr) {
        if (x11_fd_ >= 0) {
            pollfd p{x11_fd_, POLLIN, 0};
            // Wakes at once when the X server sends something.
            ::poll(&p, 1, xlib_holds_events() ? 0 : sleep_ms());
        } else {
            SDL_Delay(static_cast<Uint32>(sleep_ms()));  // no descriptor to wait on
        }
        // Always fetch: other threads may push events, which do not wake
        // the poll.
        pump(m);
    } else if (m.vga().display().format == pc::PixelFormat::text && !terminal_.ended()) {
        // The terminal alone brings keys; SDL's queue is drained now and then.
        if (terminal_.wait(IDLE_SLEEP_MS) || ++idle_rounds_ % TEXT_DRAIN_EVERY == 0) pump(m);
    } else {
        SDL_Delay(IDLE_SLEEP_MS);
        pump(m);
    }
}

bool WindowHost::read_terminal(pc::Machine& m) {
    keys_.clear();
    const Terminal::Read r = terminal_.read_keys(keys_);
    push(m, keys_);
    if (r == Terminal::Read::ended && !m.input_ended()) {
        m.end_input();
        return true;
    }
    return !keys_.empty();
}

void WindowHost::push(pc::Machine& m, const std::vector<DosKey>& keys, uint8_t shift_flags) {
    for (const DosKey& k : keys) {
        if (k.extended) {
            m.push_extended_key(k.code, shift_flags);
        } else {
            m.push_key(k.code, shift_flags);
        }
    }
}

// --- Events ---

bool WindowHost::handle(pc::Machine& m, const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    m.request_close();  // the program, or the machine for it, decides
                    return true;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                    force_present_ = true;
                    return false;
                case SDL_WINDOWEVENT_ENTER:
                    pointer_in_window_ = true;
                    return false;
                case SDL_WINDOWEVENT_LEAVE:
                    pointer_in_window_ = pointer_over_picture_ = false;
                    return false;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A release the window will never see must not leave a button held.
                    for (int b = 0; b < 2; ++b) {
                        if (m.mouse_buttons() & (1 << b)) m.mouse_button(b, false);
                    }
                    return false;
                default:
                    return false;
            }
        case SDL_MOUSEMOTION:
            pointer_in_window_ = true;
            pointer_to_machine(m, e.motion.x, e.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            pointer_to_machine(m, e.button.x, e.button.y);
            const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                               : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                     : -1;
            if (button < 0) return false;
            m.mouse_button(button, e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }
        case SDL_KEYDOWN:
            return handle_key(m, e.key);
        case SDL_TEXTINPUT: {
            // Ctrl+key and Alt+key are not their characters (AltGr still types).
            const SDL_Keymod mod = SDL_GetModState();
            if ((mod & KMOD_CTRL) && !(mod & (KMOD_RALT | KMOD_MODE))) return false;
            if (mod & KMOD_LALT) return false;
            // The text comes after its key's press, whose modifiers it had:
            // by now the keys may be up again.
            const std::vector<DosKey> keys = text_to_dos(e.text.text);
            push(m, keys, shift_flags(keydown_mod_));
            return !keys.empty();
        }
        default:
            return false;
    }
}

bool WindowHost::handle_key(pc::Machine& m, const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    keydown_mod_ = mod;
    // The host's own keys never reach the program.
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        if (!key.repeat) {
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            force_present_ = true;
        }
        return false;
    }
    if (sym == SDLK_F12) {
        if (!key.repeat) save_screenshot(m);
        return false;
    }
    const std::vector<DosKey> keys = keydown_to_dos(sym, mod);
    push(m, keys, shift_flags(mod));
    return !keys.empty();
}

int WindowHost::mouse_x_scale(const pc::Machine& m) const {
    return m.vga().display().width == 320 ? 2 : 1;  // the driver counts 640 across mode 13h
}

void WindowHost::pointer_to_machine(pc::Machine& m, int window_x, int window_y) {
    if (renderer_ == nullptr) return;
    const pc::DisplayFormat& d = m.vga().display();
    if (d.format == pc::PixelFormat::text) return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    const ModePixel p = window_to_pixel(window_x, window_y, ww, wh, dw, dh, d.width, d.height);
    pointer_over_picture_ = p.inside;
    m.mouse_move(p.x * mouse_x_scale(m), p.y);
    update_host_pointer(m);
}

void WindowHost::update_host_pointer(pc::Machine& m) {
    const bool hide =
        window_ != nullptr && pointer_in_window_ && pointer_over_picture_ && m.mouse_cursor_shown();
    if (hide == host_pointer_hidden_) return;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    host_pointer_hidden_ = hide;
}

// --- Frames ---

Rect WindowHost::picture_rect() const {
    if (renderer_ == nullptr) return {};
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    return fit_4_3(dw, dh);
}

void WindowHost::maybe_present(pc::Machine& m, clock::time_point now) {
    update_host_pointer(m);
    const bool shown = m.mouse_cursor_shown();
    const int cx = m.mouse_x() / mouse_x_scale(m), cy = m.mouse_y();
    const bool cursor_changed =
        shown != drawn_cursor_shown_ || (shown && (cx != drawn_cursor_x_ || cy != drawn_cursor_y_));
    const bool pending = m.vga().dirty() || cursor_changed || force_present_;
    if (pending && !frame_pending_) pending_since_ = now;
    frame_pending_ = pending;
    if (frame_pending_ && now >= frame_due()) {
        present(m);
        frame_pending_ = false;
    }
}

void WindowHost::present(pc::Machine& m) {
    if (renderer_ == nullptr) return;
    pc::scan_out(m.vga(), frame_);
    m.vga().clear_dirty();
    force_present_ = false;
    next_frame_ = clock::now() + frame_period_;
    if (frame_.width == 0) return;
    if (texture_ == nullptr || texture_w_ != frame_.width || texture_h_ != frame_.height) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, frame_.width, frame_.height);
        if (texture_ == nullptr) {
            std::fprintf(stderr, "window: cannot show the picture: %s\n", SDL_GetError());
            texture_w_ = texture_h_ = 0;
            return;
        }
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        texture_w_ = frame_.width;
        texture_h_ = frame_.height;
    }
    drawn_cursor_shown_ = m.mouse_cursor_shown();
    drawn_cursor_x_ = m.mouse_x() / mouse_x_scale(m);
    drawn_cursor_y_ = m.mouse_y();
    if (drawn_cursor_shown_)
        pc::draw_mouse_cursor(m.vga(), frame_, drawn_cursor_x_, drawn_cursor_y_);
    SDL_UpdateTexture(texture_, nullptr, frame_.pixels.data(),
                      static_cast<int>(frame_.width * sizeof(uint32_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const Rect r = picture_rect();
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    ++frames_presented_;
}

void WindowHost::save_screenshot(pc::Machine& m) {
    pc::Frame f;
    pc::scan_out(m.vga(), f);
    if (f.width == 0) return;
    if (m.mouse_cursor_shown()) {
        pc::draw_mouse_cursor(m.vga(), f, m.mouse_x() / mouse_x_scale(m), m.mouse_y());
    }
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("screenshot-") + stamp + ".png";
    for (int n = 2; file_exists(name) && n < 1000; ++n) {
        name = std::string("screenshot-") + stamp + "-" + std::to_string(n) + ".png";
    }
    if (headless::write_png(stretch_4_3(f), name)) {
        std::fprintf(stderr, "window: screenshot saved as %s\n", name.c_str());
    } else {
        std::fprintf(stderr, "window: cannot save the screenshot %s\n", name.c_str());
    }
}

}  // namespace window
