// The web page host.
#include "hosts/web/web_host.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hosts/common/title.h"
#include "platform/machine.h"

namespace web {

namespace {

using hosts::DosKey;
using hosts::NamedKey;

constexpr int32_t INTERRUPT_CHARACTER = 3;  // Ctrl-C

// The DOM's names of the keys that type no character.
constexpr struct {
    std::string_view name;
    NamedKey key;
} DOM_NAMES[] = {
    {"Enter", NamedKey::enter},    {"Backspace", NamedKey::backspace},
    {"Escape", NamedKey::escape},  {"Tab", NamedKey::tab},
    {"ArrowUp", NamedKey::up},     {"ArrowDown", NamedKey::down},
    {"ArrowLeft", NamedKey::left}, {"ArrowRight", NamedKey::right},
    {"Home", NamedKey::home},      {"End", NamedKey::end},
    {"PageUp", NamedKey::page_up}, {"PageDown", NamedKey::page_down},
    {"Insert", NamedKey::insert},  {"Delete", NamedKey::del},
    {"F1", NamedKey::f1},          {"F2", NamedKey::f2},
    {"F3", NamedKey::f3},          {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},          {"F6", NamedKey::f6},
    {"F7", NamedKey::f7},          {"F8", NamedKey::f8},
    {"F9", NamedKey::f9},          {"F10", NamedKey::f10},
};

// The one code point of a key name that is a character, or 0.
char32_t single_code_point(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    const size_t length = b0 < 0x80         ? 1
                          : (b0 >> 5) == 6  ? 2
                          : (b0 >> 4) == 14 ? 3
                          : (b0 >> 3) == 30 ? 4
                                            : 0;
    if (length == 0 || s.size() != length) return 0;
    if (length == 1) return b0;
    char32_t c = b0 & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        c = c << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    return c;
}

}  // namespace

std::vector<DosKey> dom_key_to_dos(const char* key, int32_t modifiers) {
    const std::string_view name(key);
    const bool ctrl = (modifiers & PageEvent::CTRL) != 0;
    const bool alt = (modifiers & PageEvent::ALT) != 0;
    for (const auto& k : DOM_NAMES) {
        if (k.name == name) {
            return {hosts::dos_key(k.key, (modifiers & PageEvent::SHIFT) != 0, ctrl && !alt)};
        }
    }
    const char32_t c = single_code_point(name);
    if (c == 0) return {};  // another named key (Shift, F11, ...)
    if (ctrl && !alt) {
        if (auto k = hosts::control_key(c)) return {*k};  // Ctrl-C is 3
        return {};
    }
    // Alt+key is the browser's or the system's; AltGr (reported as Ctrl+Alt on
    // some systems) still types its character.
    if (alt && !ctrl) return {};
    if (modifiers & PageEvent::META) return {};
    if (auto k = hosts::character_key(c)) return {*k};
    return {};
}

uint8_t dom_shift_flags(int32_t modifiers) {
    uint8_t flags = 0;
    if (modifiers & PageEvent::SHIFT) flags |= pc::shift_flag::LEFT_SHIFT;
    if (modifiers & PageEvent::CTRL) flags |= pc::shift_flag::CTRL;
    if (modifiers & PageEvent::ALT) flags |= pc::shift_flag::ALT;
    return flags;
}

WebHost::WebHost(Page& page) : page_(page) {
    const double now = page_.now_ms();
    busy_at_ = settle_until_ = pending_since_ = last_input_poll_end_ = last_yield_ = next_frame_ =
        now;
}

void WebHost::title_changed(pc::Machine& m) {
    page_.set_title(hosts::title_as_utf8(m.title()).c_str());
}

bool WebHost::graphics(const pc::Machine& m) const {
    return m.vga().display().format != pc::PixelFormat::text;
}

int WebHost::mouse_x_scale(const pc::Machine& m) const {
    return m.vga().display().width == 320 ? 2 : 1;  // the driver counts 640 across mode 13h
}

bool WebHost::open_display(pc::Machine&, uint8_t) {
    return true;  // the canvas is always there
}

void WebHost::mode_changed(pc::Machine& m, uint8_t) {
    const pc::DisplayFormat& display = m.vga().display();
    const bool text = display.format == pc::PixelFormat::text;
    if (text) {
        std::fflush(stdout);
        release_buttons(m);
    } else {
        frame_period_ = 1000.0 / std::max<int>(1, display.frame_hz);
    }
    if (text != text_mode_) {
        text_mode_ = text;
        page_.text_mode(text);
    }
    if (!text) present(m);
    update_page_pointer(m);
}

void WebHost::speaker(pc::Machine&, bool on, uint32_t divisor) {
    page_.speaker(on, static_cast<double>(pc::PIT_INPUT_HZ) / (divisor == 0 ? 65536.0 : divisor));
}

void WebHost::console_write(pc::Machine&, uint8_t ch) {
    std::fputc(ch, stdout);
    console_pending_ = true;
    if (ch == '\n') {
        std::fflush(stdout);
        console_pending_ = false;
    }
}

// --- Polling ---

void WebHost::poll(pc::Machine& m, pc::Poll why) {
    const double now = page_.now_ms();
    // Retrace and timer polls measure time for the program: they never wait
    // for input, though a long stretch of them still hands the browser a turn.
    const bool input_poll = why == pc::Poll::keyboard || why == pc::Poll::mouse;
    if (!input_poll) clock_watched_ = true;
    if (input_poll && now - last_input_poll_end_ > WORK_GAP_MS) {
        busy_at_ = now;
        if (now < settle_until_) settle_until_ = now + SETTLE_MS;  // still answering
    }
    if (graphics(m) && m.vga().dirty()) busy_at_ = now;  // drawing since the last frame
    pump(m);
    if (graphics(m)) maybe_present(m, now);
    if (holding_ && input_poll &&
        (page_.now_ms() - busy_at_ >= IDLE_AFTER_MS || page_.now_ms() >= hold_until_)) {
        holding_ = false;  // the program has answered the button: what came after it
        pump(m);
    }
    if (input_poll && page_.now_ms() - busy_at_ >= IDLE_AFTER_MS) {
        yield_to_page(m, idle_timeout(page_.now_ms()));
        clock_watched_ = false;
    } else if (page_.now_ms() - last_yield_ >= BUSY_SLICE_MS) {
        yield_to_page(m, 0.0);
    }
    if (input_poll) last_input_poll_end_ = page_.now_ms();
}

double WebHost::idle_timeout(double now) const {
    double timeout = clock_watched_ ? CLOCK_WATCH_WAIT_MS : IDLE_WAIT_MS;
    if (frame_pending_) timeout = std::min(timeout, std::max(0.0, frame_due() - now));
    return timeout;
}

void WebHost::yield_to_page(pc::Machine& m, double timeout_ms) {
    if (console_pending_) {
        std::fflush(stdout);
        console_pending_ = false;
    }
    page_.wait(timeout_ms);
    last_yield_ = page_.now_ms();
    pump(m);
}

// The page queues what the person did faster than a program may poll: a
// press and the first moves of a drag can come together. A button change is
// the last record a pump takes, and the ones after it wait until the program
// has answered it (or a frame period, for a program that never idles), so
// that a program that reads the pointer when it sees the press finds it
// where the press was.
void WebHost::pump(pc::Machine& m) {
    PageEvent e;
    bool delivered = false;
    while (!holding_ && page_.take_events(&e, 1) == 1) {
        const bool reached = handle(m, e);
        delivered |= reached;
        if (reached && (e.type == PageEvent::button_down || e.type == PageEvent::button_up)) {
            holding_ = true;
            hold_until_ = page_.now_ms() + frame_period_;
        }
    }
    update_page_pointer(m);
    if (delivered) {
        busy_at_ = page_.now_ms();
        settle_until_ = busy_at_ + SETTLE_MS;
    }
}

bool WebHost::handle(pc::Machine& m, const PageEvent& e) {
    switch (e.type) {
        case PageEvent::key: {
            PageEvent copy = e;
            copy.text[sizeof copy.text - 1] = '\0';
            return push_keys(m, dom_key_to_dos(copy.text, e.a), dom_shift_flags(e.a));
        }
        case PageEvent::terminal:
            // The terminal's interrupt character is a signal to the program,
            // as a terminal's line discipline makes it, not a key.
            if (e.a == INTERRUPT_CHARACTER) {
                std::raise(SIGINT);
                return true;
            }
            keys_.clear();
            terminal_keys_.feed(static_cast<uint8_t>(e.a), keys_);
            if (e.b != 0) terminal_keys_.flush(keys_);
            return push_keys(m, keys_);
        case PageEvent::pointer_move:
            pointer_to_machine(m, e);
            return graphics(m);
        case PageEvent::button_down:
        case PageEvent::button_up: {
            pointer_to_machine(m, e);
            const int button = e.e == 0 ? 0 : e.e == 2 ? 1 : -1;  // DOM: 0 main, 2 secondary
            if (button < 0 || !graphics(m)) return false;
            m.mouse_button(button, e.type == PageEvent::button_down);
            return true;
        }
        case PageEvent::pointer_left:
            pointer_over_picture_ = false;
            return false;
        case PageEvent::focus_lost:
            release_buttons(m);
            return false;
        case PageEvent::resized:
            if (e.a > 0 && e.b > 0) {
                drawable_w_ = e.a;
                drawable_h_ = e.b;
            }
            force_present_ = true;
            return false;
        default:
            return false;
    }
}

// Keys from the picture and from the terminal go to the one keyboard.
bool WebHost::push_keys(pc::Machine& m, const std::vector<DosKey>& keys, uint8_t shift_flags) {
    for (const DosKey& k : keys) {
        if (k.extended) {
            m.push_extended_key(k.code, shift_flags);
        } else {
            m.push_key(k.code, shift_flags);
        }
    }
    return !keys.empty();
}

// A release the page will never report must not leave a button held.
void WebHost::release_buttons(pc::Machine& m) {
    for (int b = 0; b < 2; ++b) {
        if (m.mouse_buttons() & (1 << b)) m.mouse_button(b, false);
    }
}

void WebHost::pointer_to_machine(pc::Machine& m, const PageEvent& e) {
    if (e.c > 0 && e.d > 0) {
        drawable_w_ = e.c;
        drawable_h_ = e.d;
    }
    if (!graphics(m)) return;
    const pc::DisplayFormat& d = m.vga().display();
    // The centre of the device pixel under the pointer.
    const hosts::ModePixel p =
        hosts::device_to_pixel(e.a + 0.5, e.b + 0.5, drawable_w_, drawable_h_, d.width, d.height);
    pointer_over_picture_ = p.inside;
    m.mouse_move(p.x * mouse_x_scale(m), p.y);
}

void WebHost::update_page_pointer(pc::Machine& m) {
    const bool hide = graphics(m) && pointer_over_picture_ && m.mouse_cursor_shown();
    if (hide == page_pointer_hidden_) return;
    page_.hide_pointer(hide);
    page_pointer_hidden_ = hide;
}

// --- Frames ---

void WebHost::maybe_present(pc::Machine& m, double now) {
    const bool shown = m.mouse_cursor_shown();
    const int cx = m.mouse_x() / mouse_x_scale(m), cy = m.mouse_y();
    const bool cursor_changed =
        shown != drawn_cursor_shown_ || (shown && (cx != drawn_cursor_x_ || cy != drawn_cursor_y_));
    const bool pending = m.vga().dirty() || cursor_changed || force_present_;
    if (pending && !frame_pending_) pending_since_ = now;
    frame_pending_ = pending;
    if (!frame_pending_ || now < frame_due()) return;
    const double started = page_.now_ms();
    present(m);
    frame_pending_ = false;
    // The browser paints only once the program hands it a turn.
    yield_to_page(m, 0.0);
    // The frame and the turn are no time the program spent looking for input:
    // input it has just been given, and not yet read, keeps it from idling.
    const double resumed = page_.now_ms();
    busy_at_ = std::min(busy_at_ + (resumed - started), resumed);
}

double WebHost::frame_due() const {
    return std::max(next_frame_, std::min(settle_until_, pending_since_ + frame_period_));
}

void WebHost::present(pc::Machine& m) {
    pc::scan_out(m.vga(), frame_);
    m.vga().clear_dirty();
    force_present_ = false;
    next_frame_ = page_.now_ms() + frame_period_;
    if (frame_.width == 0) return;
    drawn_cursor_shown_ = m.mouse_cursor_shown();
    drawn_cursor_x_ = m.mouse_x() / mouse_x_scale(m);
    drawn_cursor_y_ = m.mouse_y();
    if (drawn_cursor_shown_)
        pc::draw_mouse_cursor(m.vga(), frame_, drawn_cursor_x_, drawn_cursor_y_);
    // 0xAARRGGBB words to R G B A bytes (the page's memory is little-endian).
    rgba_.resize(frame_.pixels.size());
    for (size_t i = 0; i < rgba_.size(); ++i) {
        const uint32_t p = frame_.pixels[i];
        rgba_[i] = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    }
    const hosts::Rect r = picture_rect();
    page_.show_frame(rgba_.data(), frame_.width, frame_.height, r.x, r.y, r.w, r.h);
    ++frames_presented_;
}

}  // namespace web
