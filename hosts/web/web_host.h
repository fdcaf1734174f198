// The web page host: the emulated PC's display in a canvas, its mouse and
// keyboard from the page's events, its speaker through Web Audio, and text
// mode in a terminal pane. The program's blocking loop hands control to the
// browser whenever it waits for input, and wakes when input arrives.
#pragma once
#include <cstdint>
#include <vector>

#include "hosts/common/dos_keys.h"
#include "hosts/common/picture.h"
#include "hosts/web/page_link.h"
#include "platform/host.h"
#include "platform/scanout.h"

namespace web {

// A DOM KeyboardEvent (its key name and modifier bits, PageEvent::SHIFT...)
// as DOS keys: characters, control codes, Ctrl+letter 1-26 and extended
// keys (Ctrl with the cursor keys has codes of its own). Empty when the key
// means nothing to DOS.
std::vector<hosts::DosKey> dom_key_to_dos(const char* key, int32_t modifiers);
// A key record's modifier bits as the BIOS's shift flags (pc::shift_flag).
uint8_t dom_shift_flags(int32_t modifiers);

class WebHost final : public pc::Host {
  public:
    explicit WebHost(Page& page);

    bool open_display(pc::Machine& m, uint8_t bios_mode) override;
    void mode_changed(pc::Machine& m, uint8_t bios_mode) override;
    void poll(pc::Machine& m, pc::Poll why) override;
    void speaker(pc::Machine& m, bool on, uint32_t divisor) override;
    void console_write(pc::Machine& m, uint8_t ch) override;
    bool pointer_present() const override { return true; }
    void title_changed(pc::Machine& m) override;

    // Scans out and shows a frame now, whatever the frame rate.
    void present(pc::Machine& m);
    uint64_t frames_presented() const { return frames_presented_; }
    // Where the picture lies in the drawable, in device pixels.
    hosts::Rect picture_rect() const { return hosts::fit_4_3(drawable_w_, drawable_h_); }

    // While the program works, it hands control to the browser at least this
    // often, so that the page paints and takes input.
    static constexpr double BUSY_SLICE_MS = 50.0;
    // Input polls that found nothing for this long, with no work between them
    // and the picture unchanged, mean the program waits for input.
    static constexpr double IDLE_AFTER_MS = 2.0;
    static constexpr double WORK_GAP_MS = 0.05;
    // After input, a frame waits until the program has answered it: until it
    // has polled for this long without working in between, so that what it
    // draws for a pointer move shows in the frame that moves the arrow; never
    // longer than one frame period.
    static constexpr double SETTLE_MS = 1.0;
    // An idle wait ends when input arrives; this bounds it when none does, and
    // the shorter one bounds it for a program that also watches the clock.
    static constexpr double IDLE_WAIT_MS = 1000.0;
    static constexpr double CLOCK_WATCH_WAIT_MS = 10.0;

  private:
    void pump(pc::Machine& m);
    bool handle(pc::Machine& m, const PageEvent& e);  // true when input reached the program
    bool push_keys(pc::Machine& m, const std::vector<hosts::DosKey>& keys, uint8_t shift_flags = 0);
    void pointer_to_machine(pc::Machine& m, const PageEvent& e);
    void release_buttons(pc::Machine& m);
    void update_page_pointer(pc::Machine& m);
    void maybe_present(pc::Machine& m, double now);
    // When the pending frame may be shown: not before the frame period since
    // the last, and once the program has settled after its input.
    double frame_due() const;
    void yield_to_page(pc::Machine& m, double timeout_ms);
    double idle_timeout(double now) const;
    bool graphics(const pc::Machine& m) const;
    int mouse_x_scale(const pc::Machine& m) const;

    Page& page_;
    bool text_mode_ = true;
    int drawable_w_ = 640, drawable_h_ = 480;

    pc::Frame frame_;
    std::vector<uint32_t> rgba_;
    bool force_present_ = false;
    bool frame_pending_ = false;
    double next_frame_ = 0.0;
    double frame_period_ = 1000.0 / 60;
    uint64_t frames_presented_ = 0;
    bool drawn_cursor_shown_ = false;
    int drawn_cursor_x_ = -1, drawn_cursor_y_ = -1;

    bool pointer_over_picture_ = false;
    bool page_pointer_hidden_ = false;

    double busy_at_ = 0.0;
    double settle_until_ = 0.0;  // a frame after input waits until then
    double pending_since_ = 0.0;
    double last_input_poll_end_ = 0.0;
    double last_yield_ = 0.0;
    bool clock_watched_ = false;  // timed reads since the last idle wait
    bool holding_ = false;        // input after a button change waits for the program's answer
    double hold_until_ = 0.0;
    bool console_pending_ = false;

    hosts::TerminalKeyDecoder terminal_keys_;
    std::vector<hosts::DosKey> keys_;  // scratch
};

}  // namespace web
