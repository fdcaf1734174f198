// What the web host and its page say to each other. The page (JavaScript in
// the browser, a fake in tests) queues what the person does as PageEvent
// records; the host drains them while the program polls, and calls back to
// show frames, sound the speaker and wait.
#pragma once
#include <cstddef>
#include <cstdint>

namespace web {

// One input record, as the page writes it into the program's memory: six
// 32-bit fields and a short text, 40 bytes, no padding.
struct PageEvent {
    enum Type : int32_t {
        // A key pressed over the picture: text = its DOM key name (KeyboardEvent.key,
        // at most 15 bytes of UTF-8), a = modifier bits.
        key = 1,
        // A byte the terminal sent: a = the byte, b = 1 on the last byte of a burst
        // (the terminal sends each key's sequence whole).
        terminal = 2,
        // The pointer over the drawable: a, b = the device pixel under it; c, d = the
        // drawable's size in device pixels; e = the DOM button for button records.
        pointer_move = 3,
        button_down = 4,
        button_up = 5,
        pointer_left = 6,  // the pointer left the drawable
        focus_lost = 7,    // the picture lost keyboard and pointer: no release will follow
        resized = 8,       // the drawable is now a x b device pixels (also when uncovered)
    };
    // Modifier bits of a key record.
    static constexpr int32_t SHIFT = 1, CTRL = 2, ALT = 4, META = 8;

    int32_t type = 0;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    char text[16] = {};  // NUL-terminated
};
static_assert(sizeof(PageEvent) == 40 && offsetof(PageEvent, text) == 24,
              "the page writes these records byte for byte");

// The page's side of the link.
class Page {
  public:
    virtual ~Page() = default;
    // Moves up to `max` queued records into `out`; returns how many.
    virtual size_t take_events(PageEvent* out, size_t max) = 0;
    // Milliseconds on a monotonic clock.
    virtual double now_ms() = 0;
    // Hands control to the browser until an event is queued or `timeout_ms`
    // have passed (0: only long enough for the browser to paint and run its
    // handlers). The program is suspended meanwhile.
    virtual void wait(double timeout_ms) = 0;
    // Shows a frame: `rgba` holds width x height pixels, bytes R G B A, to be
    // scaled to the nearest pixel into `picture` (device pixels) of the
    // drawable, with black around it.
    virtual void show_frame(const uint32_t* rgba, int width, int height, int picture_x,
                            int picture_y, int picture_w, int picture_h) = 0;
    // A text mode is set (the terminal pane gets the keyboard, the picture
    // goes blank) or a graphics mode (the picture gets the keyboard).
    virtual void text_mode(bool text) = 0;
    // Hides the page's own pointer over the picture (the driver's arrow shows).
    virtual void hide_pointer(bool hide) = 0;
    // The speaker: a square wave of `hz` while on.
    virtual void speaker(bool on, double hz) = 0;
    // The program's title (UTF-8) for the page's own (the document's title);
    // empty: the page's own title again.
    virtual void set_title(const char* utf8) = 0;
};

}  // namespace web
