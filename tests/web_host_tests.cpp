// The web page host against a fake page: keys from the page and from the
// terminal pane, the pointer through the letterbox at any drawable size, the
// frames it hands the page, its waits while the program idles or works, and
// the speaker.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "hosts/common/picture.h"
#include "hosts/web/web_host.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "tests/interrupt_call.h"

namespace {

using hosts::DosKey;

// A page whose clock runs only as the host reads it (a small step per read)
// and through its waits, with events that arrive at given times.
class FakePage final : public web::Page {
  public:
    double read_step_ms = 0.001;
    // A busy browser: a turn (a wait of 0) takes this long, and a timer fires
    // this late.
    double turn_ms = 0.0;
    double timer_late_ms = 0.0;

    struct Timed {
        double at;
        web::PageEvent event;
    };
    struct Shown {
        std::vector<uint32_t> rgba;
        int width, height;
        hosts::Rect picture;
    };

    void at(double time, const web::PageEvent& e) { scheduled.push_back({time, e}); }
    void now(const web::PageEvent& e) { at(now_, e); }

    size_t take_events(web::PageEvent* out, size_t max) override {
        size_t n = 0;
        while (n < max && !scheduled.empty() && scheduled.front().at <= now_) {
            out[n++] = scheduled.front().event;
            scheduled.pop_front();
        }
        return n;
    }
    double now_ms() override { return now_ += read_step_ms; }
    void wait(double timeout_ms) override {
        waits.push_back(timeout_ms);
        double until = now_ + (timeout_ms == 0.0 ? turn_ms : timeout_ms + timer_late_ms);
        if (!scheduled.empty() && scheduled.front().at < until)
            until = std::max(now_, scheduled.front().at);
        now_ = until;
    }
    void show_frame(const uint32_t* rgba, int width, int height, int x, int y, int w,
                    int h) override {
        shown.push_back({std::vector<uint32_t>(rgba, rgba + static_cast<size_t>(width) * height),
                         width,
                         height,
                         {x, y, w, h}});
    }
    void text_mode(bool text) override { modes.push_back(text); }
    void hide_pointer(bool hide) override { pointer_hidden = hide; }
    void speaker(bool on, double hz) override { tones.push_back({on, hz}); }
    void set_title(const char* utf8) override { titles.push_back(utf8); }

    double time() const { return now_; }

    std::deque<Timed> scheduled;
    std::vector<double> waits;
    std::vector<Shown> shown;
    std::vector<bool> modes;
    std::vector<std::string> titles;
    bool pointer_hidden = false;
    struct Tone {
        bool on;
        double hz;
    };
    std::vector<Tone> tones;

  private:
    double now_ = 0.0;
};

web::PageEvent key_event(const char* name, int32_t modifiers = 0) {
    web::PageEvent e;
    e.type = web::PageEvent::key;
    e.a = modifiers;
    std::strncpy(e.text, name, sizeof e.text - 1);
    return e;
}

web::PageEvent terminal_byte(uint8_t byte, bool last) {
    web::PageEvent e;
    e.type = web::PageEvent::terminal;
    e.a = byte;
    e.b = last ? 1 : 0;
    return e;
}

web::PageEvent pointer(int32_t type, int x, int y, int drawable_w, int drawable_h, int button = 0) {
    web::PageEvent e;
    e.type = type;
    e.a = x;
    e.b = y;
    e.c = drawable_w;
    e.d = drawable_h;
    e.e = button;
    return e;
}

constexpr uint8_t DOS = 0x21, VIDEO = 0x10, MOUSE = 0x33;

class WebHostTest : public testing::Test {
  protected:
    FakePage page_;
    web::WebHost host_{page_};
    pc::VirtualClock clock_;
    pc::Machine machine_{clock_, &host_};

    void set_mode(uint8_t mode) { interrupt_call(machine_, VIDEO, mode); }
    // Every key the program can read now, as DOS keys.
    std::vector<DosKey> take_keys() {
        std::vector<DosKey> keys;
        while (machine_.key_waiting()) {
            const uint8_t code = pc::lo(interrupt_call(machine_, DOS, 0x0800).ax);
            if (code == 0) {
                keys.push_back({true, pc::lo(interrupt_call(machine_, DOS, 0x0800).ax)});
            } else {
                keys.push_back({false, code});
            }
        }
        return keys;
    }
    // One poll of the kind the editor's loop makes (key status).
    void poll_keys() { interrupt_call(machine_, DOS, 0x0B00); }
    // Polls until the host has taken every record queued so far.
    void poll_until_taken() {
        while (!page_.scheduled.empty())
            poll_keys();
    }
};

TEST(dom_keys, key_names_and_modifiers_become_dos_keys) {
    using web::PageEvent;
    const struct {
        const char* key;
        int32_t modifiers;
        std::vector<DosKey> keys;
    } cases[] = {
        {"a", 0, {{false, 'a'}}},
        {"A", PageEvent::SHIFT, {{false, 'A'}}},
        {" ", 0, {{false, ' '}}},
        {"~", PageEvent::SHIFT, {{false, '~'}}},
        {"Enter", 0, {{false, 13}}},
        {"Backspace", 0, {{false, 8}}},
        {"Escape", 0, {{false, 27}}},
        {"Tab", 0, {{false, 9}}},
        {"Tab", PageEvent::SHIFT, {{true, 0x0F}}},
        {"ArrowUp", 0, {{true, 0x48}}},
        {"ArrowLeft", 0, {{true, 0x4B}}},
        {"ArrowLeft", PageEvent::CTRL, {{true, 0x73}}},  // Ctrl with a cursor key: its own code
        {"ArrowUp", PageEvent::CTRL | PageEvent::SHIFT, {{true, 0x8D}}},
        {"PageDown", PageEvent::CTRL, {{true, 0x76}}},
        {"ArrowUp", PageEvent::CTRL | PageEvent::ALT, {{true, 0x48}}},
        {"PageDown", 0, {{true, 0x51}}},
        {"Delete", 0, {{true, 0x53}}},
        {"F1", 0, {{true, 0x3B}}},
        {"F10", 0, {{true, 0x44}}},
        {"c", PageEvent::CTRL, {{false, 3}}},  // Ctrl-C is a key, not an interruption
        {"Z", PageEvent::CTRL | PageEvent::SHIFT, {{false, 26}}},
        {"1", PageEvent::CTRL, {}},
        {"a", PageEvent::ALT, {}},                                // the browser's
        {"@", PageEvent::CTRL | PageEvent::ALT, {{false, '@'}}},  // AltGr types
        {"a", PageEvent::META, {}},
        {"\xc3\xa9", 0, {}},  // not in the program's code page
        {"Shift", PageEvent::SHIFT, {}},
        {"F11", 0, {}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " modifiers " + std::to_string(c.modifiers));
        EXPECT_EQ(web::dom_key_to_dos(c.key, c.modifiers), c.keys);
    }
}

TEST_F(WebHostTest, each_key_brings_the_shift_flags_it_was_typed_with) {
    using web::PageEvent;
    page_.now(key_event("Z", PageEvent::CTRL | PageEvent::SHIFT));
    page_.now(key_event("z", PageEvent::CTRL));
    page_.now(key_event("ArrowUp", PageEvent::ALT | PageEvent::CTRL));
    page_.now(terminal_byte('t', true));  // the terminal's bytes carry none
    poll_keys();
    const struct {
        uint8_t code;
        uint8_t flags;  // INT 16h AH=02h right after the read
    } reads[] = {{26, 0x06}, {26, 0x04}, {0, 0x0C}, {0x48, 0x0C}, {'t', 0x00}};
    for (const auto& r : reads) {
        EXPECT_EQ(pc::lo(interrupt_call(machine_, DOS, 0x0800).ax), r.code);
        EXPECT_EQ(pc::lo(interrupt_call(machine_, 0x16, 0x0200).ax), r.flags) << int(r.code);
    }
}

TEST_F(WebHostTest, the_page_shows_the_title_the_program_sets) {
    auto set_title = [&](const std::string& title) {
        for (size_t i = 0; i <= title.size(); ++i)
            machine_.write8(0x20000 + static_cast<uint32_t>(i), i < title.size() ? title[i] : 0);
        pc::Registers r;
        r.ax = 0x168E;
        r.dx = 0;
        r.es = 0x2000;
        machine_.interrupt(0x2F, r);
    };
    set_title("font.fnt * - fontedit");
    set_title("caf\xE9.fnt");
    set_title("");
    EXPECT_EQ(page_.titles,
              (std::vector<std::string>{"font.fnt * - fontedit", "caf\xEF\xBF\xBD.fnt", ""}));
}

// A program that draws in answer to a pointer move shows its drawing in the
// frame that moves the arrow, not one frame later.
TEST_F(WebHostTest, what_a_program_draws_for_a_move_shows_in_the_frame_with_the_arrow) {
    set_mode(0x12);
    interrupt_call(machine_, MOUSE, 0x0000);
    interrupt_call(machine_, MOUSE, 0x0001);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        page_.wait(100.0);  // the last frame long gone
        page_.now(pointer(web::PageEvent::pointer_move, 100 + 40 * i, 200, 640, 480));
        const int x = 100 + 40 * i;
        while (machine_.mouse_x() != x)
            poll_keys();
        const size_t frames = page_.shown.size();
        machine_.write8(0xA0000 + 80 * 10 + static_cast<uint32_t>(i), 0xFF);  // the answer
        const double drawn = page_.time();
        while (page_.shown.size() == frames)
            poll_keys();
        EXPECT_EQ(page_.shown.size(), frames + 1) << "one frame, with both";
        EXPECT_FALSE(machine_.vga().dirty()) << "the frame shows the drawing";
        EXPECT_LT(page_.time() - drawn, 1000.0 / 60) << "within a frame";
    }
}

// In a busy browser the frame a program waits for is late, and input comes
// first. The frame then shown takes the browser's turn: what the program
// does meanwhile is not waiting for input, so it still answers the input
// before the host takes it for idle.
TEST_F(WebHostTest, input_that_comes_with_a_late_frame_is_answered_at_once) {
    set_mode(0x12);
    interrupt_call(machine_, MOUSE, 0x0000);
    interrupt_call(machine_, MOUSE, 0x0001);
    page_.turn_ms = 4.0;
    page_.timer_late_ms = 20.0;
    page_.wait(100.0);
    // Moves: the last one waits for the next frame, which comes late, after
    // the press.
    const double t = page_.time();
    for (int k = 0; k < 3; ++k)
        page_.at(t + 4.0 * k, pointer(web::PageEvent::pointer_move, 100 + k, 100, 640, 480));
    const double pressed = t + 30.0;
    page_.at(pressed, pointer(web::PageEvent::button_down, 102, 100, 640, 480));
    // A loop like the editor's: key status and other calls, then the
    // driver's press count.
    do {
        poll_keys();
        poll_keys();
    } while (interrupt_call(machine_, MOUSE, 0x0005, 0).bx == 0);
    EXPECT_LT(page_.time() - pressed, 3 * page_.turn_ms)
        << "the program read the press after a wait of " << page_.waits.back() << " ms";
}

// A press and the moves of a drag can reach the host together; a program
// that reads the pointer when it sees the press finds it where the press
// was, and the moves after it, and the release, in turn.
TEST_F(WebHostTest, a_program_sees_a_button_change_before_the_moves_after_it) {
    set_mode(0x12);
    interrupt_call(machine_, MOUSE, 0x0000);
    const int w = 640, h = 480;
    page_.now(pointer(web::PageEvent::pointer_move, 100, 50, w, h));
    page_.now(pointer(web::PageEvent::button_down, 100, 50, w, h));
    page_.now(pointer(web::PageEvent::pointer_move, 150, 60, w, h));
    page_.now(pointer(web::PageEvent::pointer_move, 200, 70, w, h));
    page_.now(pointer(web::PageEvent::button_up, 200, 70, w, h));
    page_.now(pointer(web::PageEvent::pointer_move, 300, 80, w, h));
    // The editor's loop: key status, then presses, releases, the position.
    struct Seen {
        int function, x, y;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    while (seen.size() < 2 && page_.time() < 1000.0) {
        poll_keys();
        for (const uint16_t function : {0x0005, 0x0006}) {
            if (interrupt_call(machine_, MOUSE, function, 0).bx == 0) continue;
            const pc::Registers at = interrupt_call(machine_, MOUSE, 0x0003);
            seen.push_back({function, at.cx, at.dx});
        }
    }
    EXPECT_EQ(seen, (std::vector<Seen>{{5, 100, 50}, {6, 200, 70}}));
    poll_until_taken();
    EXPECT_EQ(machine_.mouse_x(), 300) << "what followed came too";

    // A program that draws all the time never idles: the move after a press
    // still reaches it within a frame period.
    page_.wait(100.0);
    const double pressed = page_.time();
    page_.now(pointer(web::PageEvent::button_down, 300, 80, w, h));
    page_.now(pointer(web::PageEvent::pointer_move, 400, 90, w, h));
    while (machine_.mouse_x() != 400 && page_.time() < pressed + 1000.0) {
        machine_.write8(0xA0000, 0xFF);
        interrupt_call(machine_, MOUSE, 0x0003);
    }
    EXPECT_LT(page_.time() - pressed, 1000.0 / 60 + 1.0);
}

TEST_F(WebHostTest, keys_from_the_picture_and_the_terminal_reach_the_program_in_order) {
    page_.now(key_event("x"));
    page_.now(key_event("ArrowDown"));
    // The terminal sends a sequence whole; a lone ESC at the end of a burst
    // is the Escape key at once.
    for (const char c : std::string("\x1b[A"))
        page_.now(terminal_byte(static_cast<uint8_t>(c), c == 'A'));
    page_.now(terminal_byte('\x7f', true));
    page_.now(terminal_byte(27, true));
    page_.now(key_event("Shift", web::PageEvent::SHIFT));
    poll_keys();
    EXPECT_EQ(take_keys(), (std::vector<DosKey>{
                               {false, 'x'}, {true, 0x50}, {true, 0x48}, {false, 8}, {false, 27}}));
}

namespace interrupted {
volatile sig_atomic_t count = 0;
void note(int) {
    count = count + 1;
}
}  // namespace interrupted

TEST_F(WebHostTest, ctrl_c_in_the_terminal_is_an_interrupt_and_over_the_picture_a_key) {
    const auto previous = std::signal(SIGINT, interrupted::note);
    interrupted::count = 0;
    page_.now(terminal_byte(3, true));
    poll_keys();
    EXPECT_EQ(interrupted::count, 1);
    EXPECT_FALSE(machine_.key_waiting())
        << "the terminal takes Ctrl-C, as its line discipline does";
    page_.now(key_event("c", web::PageEvent::CTRL));
    poll_keys();
    EXPECT_EQ(interrupted::count, 1);
    EXPECT_EQ(take_keys(), (std::vector<DosKey>{{false, 3}}));
    std::signal(SIGINT, previous);
}

TEST_F(WebHostTest, a_key_read_waits_once_for_input_instead_of_spinning) {
    page_.at(400.0, terminal_byte('y', true));
    const uint8_t key = pc::lo(interrupt_call(machine_, DOS, 0x0800).ax);
    EXPECT_EQ(key, 'y');
    // The program spun only until it was seen to idle, then handed the
    // browser control once, for as long as no input came.
    ASSERT_FALSE(page_.waits.empty());
    EXPECT_EQ(page_.waits.front(), web::WebHost::IDLE_WAIT_MS);
    EXPECT_LE(page_.waits.size(), 2u);
    EXPECT_GE(page_.time(), 400.0);
    EXPECT_LT(page_.time(), 400.0 + web::WebHost::IDLE_AFTER_MS + 1.0);
}

TEST_F(WebHostTest, a_program_that_watches_the_clock_waits_in_short_steps) {
    page_.at(100.0, terminal_byte('k', true));
    // Key status, then the tick count, until a key comes.
    while (!machine_.key_waiting()) {
        poll_keys();
        machine_.read8(pc::TICK_CELL);
        for (int i = 0; i < 2000 && !machine_.key_waiting(); ++i)
            machine_.read8(pc::TICK_CELL);
    }
    ASSERT_FALSE(page_.waits.empty());
    for (const double w : page_.waits)
        EXPECT_LE(w, web::WebHost::CLOCK_WATCH_WAIT_MS);
}

TEST_F(WebHostTest, a_busy_program_still_gives_the_browser_turns) {
    set_mode(0x12);
    page_.waits.clear();
    page_.read_step_ms = 1.0;  // each poll takes a while of page time
    // Drawing and reading the retrace status, never asking for input, for a
    // while of page time: the page still gets a turn every slice.
    const double start = page_.time();
    while (page_.time() - start < 10 * web::WebHost::BUSY_SLICE_MS) {
        machine_.write8(0xA0000, 0xFF);
        machine_.in8(0x3DA);
    }
    ASSERT_GE(page_.waits.size(), 9u);
    for (const double w : page_.waits)
        EXPECT_EQ(w, 0.0) << "a working program never waits for input";
}

TEST_F(WebHostTest, graphics_frames_are_the_scanned_out_picture_with_the_arrow) {
    set_mode(0x12);
    ASSERT_EQ(page_.modes, (std::vector<bool>{false}));
    ASSERT_FALSE(page_.shown.empty()) << "the new mode shows at once";
    interrupt_call(machine_, MOUSE, 0x0000);
    interrupt_call(machine_, MOUSE, 0x0001);
    // Something to see: colour 15 in the left half of row 200, all planes set.
    for (uint32_t i = 0; i < 40; ++i)
        machine_.write8(0xA0000 + 80 * 200 + i, 0xFF);
    const size_t before = page_.shown.size();
    page_.wait(100.0);  // the next frame is due
    poll_keys();
    ASSERT_GT(page_.shown.size(), before);
    const FakePage::Shown& shown = page_.shown.back();
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    EXPECT_EQ(shown.picture, hosts::fit_4_3(640, 480));

    pc::Frame expected;
    pc::scan_out(machine_.vga(), expected);
    pc::draw_mouse_cursor(machine_.vga(), expected, machine_.mouse_x(), machine_.mouse_y());
    int wrong = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        const uint32_t p = expected.pixels[i];
        const uint8_t want[4] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                 static_cast<uint8_t>(p), 0xFF};
        uint8_t got[4];
        std::memcpy(got, &shown.rgba[i], 4);  // bytes R G B A, as the page reads them
        wrong += std::memcmp(want, got, 4) != 0;
    }
    EXPECT_EQ(wrong, 0);
    uint8_t white_row[4];
    std::memcpy(white_row, &shown.rgba[640 * 200], 4);
    EXPECT_EQ(white_row[0], 0xFF) << "the drawn row shows";

    set_mode(0x03);
    EXPECT_EQ(page_.modes, (std::vector<bool>{false, true})) << "the terminal takes over";
}

// The pointer over device pixel (dx, dy) of a drawable moves the driver to the
// mode pixel the page shows there, wherever the bars and whatever the scale.
TEST_F(WebHostTest, the_pointer_lands_on_the_pixel_shown_under_it) {
    const struct {
        uint8_t mode;
        int width, height;  // the mode's pixels
        int drawable_w, drawable_h;
    } cases[] = {
        {0x12, 640, 480, 640, 480},  {0x12, 640, 480, 1280, 960}, {0x12, 640, 480, 1000, 500},
        {0x12, 640, 480, 777, 1203}, {0x10, 640, 350, 800, 600},  {0x13, 320, 200, 1111, 833},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::hex << int(c.mode) << std::dec
                                          << " in " << c.drawable_w << " x " << c.drawable_h);
        set_mode(c.mode);
        interrupt_call(machine_, MOUSE, 0x0000);
        const hosts::Rect r = hosts::fit_4_3(c.drawable_w, c.drawable_h);
        int wrong = 0;
        for (int dy = -3; dy < c.drawable_h + 3; dy += 7) {
            for (int dx = -3; dx < c.drawable_w + 3; dx += 5) {
                page_.now(
                    pointer(web::PageEvent::pointer_move, dx, dy, c.drawable_w, c.drawable_h));
                poll_keys();
                // Nearest-neighbour scaling in whole numbers: device pixel d
                // of the picture shows mode pixel (2d + 1) * size / (2 * extent).
                const int ix = std::clamp(dx - r.x, 0, r.w - 1);
                const int iy = std::clamp(dy - r.y, 0, r.h - 1);
                const int px = (2 * ix + 1) * c.width / (2 * r.w);
                const int py = (2 * iy + 1) * c.height / (2 * r.h);
                const int scale = c.width == 320 ? 2 : 1;  // the driver's 640 across mode 13h
                wrong += machine_.mouse_x() != px * scale || machine_.mouse_y() != py;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(WebHostTest, buttons_are_counted_by_the_driver_and_a_lost_focus_releases_them) {
    set_mode(0x12);
    interrupt_call(machine_, MOUSE, 0x0000);
    const int w = 640, h = 480;
    page_.now(pointer(web::PageEvent::button_down, 100, 50, w, h, 0));
    page_.now(pointer(web::PageEvent::button_down, 100, 50, w, h, 1));  // the middle: no button
    page_.now(pointer(web::PageEvent::button_down, 100, 50, w, h, 2));
    poll_until_taken();
    EXPECT_EQ(machine_.mouse_buttons(), 3);
    const pc::Registers left = interrupt_call(machine_, MOUSE, 0x0005, 0);
    EXPECT_EQ(left.bx, 1);
    EXPECT_EQ(left.cx, 100);
    EXPECT_EQ(left.dx, 50);
    page_.now(web::PageEvent{web::PageEvent::focus_lost});
    poll_until_taken();
    EXPECT_EQ(machine_.mouse_buttons(), 0);
    EXPECT_EQ(interrupt_call(machine_, MOUSE, 0x0006, 1).bx, 1) << "the right button's release";

    set_mode(0x03);
    page_.now(pointer(web::PageEvent::button_down, 10, 10, w, h, 0));
    poll_until_taken();
    EXPECT_EQ(machine_.mouse_buttons(), 0) << "no clicks reach a text screen";
}

TEST_F(WebHostTest, the_page_pointer_hides_over_the_picture_while_the_arrow_shows) {
    set_mode(0x12);
    interrupt_call(machine_, MOUSE, 0x0000);
    page_.now(pointer(web::PageEvent::pointer_move, 100, 100, 800, 480));
    poll_keys();
    EXPECT_FALSE(page_.pointer_hidden) << "the driver's arrow is hidden after a reset";
    interrupt_call(machine_, MOUSE, 0x0001);
    poll_keys();
    EXPECT_TRUE(page_.pointer_hidden);
    page_.now(pointer(web::PageEvent::pointer_move, 10, 100, 800, 480));  // over the left bar
    poll_keys();
    EXPECT_FALSE(page_.pointer_hidden);
    page_.now(pointer(web::PageEvent::pointer_move, 400, 100, 800, 480));
    page_.now(web::PageEvent{web::PageEvent::pointer_left});
    poll_keys();
    EXPECT_FALSE(page_.pointer_hidden);
}

TEST_F(WebHostTest, a_resized_drawable_gets_a_frame_in_its_new_letterbox) {
    set_mode(0x12);
    page_.wait(100.0);  // the next frame is due
    page_.now(web::PageEvent{web::PageEvent::resized, 1000, 500});
    const size_t before = page_.shown.size();
    poll_keys();
    ASSERT_GT(page_.shown.size(), before);
    EXPECT_EQ(page_.shown.back().picture, (hosts::Rect{167, 0, 666, 500}));
}

TEST_F(WebHostTest, the_speaker_sounds_the_programmed_frequency) {
    machine_.out8(0x43, 0xB6);
    machine_.out8(0x42, static_cast<uint8_t>(1193));
    machine_.out8(0x42, static_cast<uint8_t>(1193 >> 8));
    machine_.out8(0x61, 0x03);
    machine_.out8(0x61, 0x00);
    ASSERT_GE(page_.tones.size(), 2u);
    EXPECT_TRUE(page_.tones.front().on);
    EXPECT_NEAR(page_.tones.front().hz, 1193182.0 / 1193, 1e-9);
    EXPECT_FALSE(page_.tones.back().on);
}

}  // namespace
