// The SDL2 window host: the emulated PC's display, mouse, keyboard and
// speaker for a person. Graphics modes show in a window; text mode is the
// terminal the program was started from.
#pragma once
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/picture.h"
#include "hosts/window/options.h"
#include "hosts/window/speaker_sound.h"
#include "hosts/window/terminal.h"
#include "platform/host.h"
#include "platform/scanout.h"

namespace window {

using hosts::fit_4_3;
using hosts::ModePixel;
using hosts::Rect;

// A pointer position in window coordinates (points, as SDL reports them)
// mapped to a pixel of the mode through the HiDPI scale and the letterbox:
// the pixel whose picture is under the centre of the pointer's point,
// clamped to the picture. `inside` tells whether the pointer is over it.
ModePixel window_to_pixel(int window_x, int window_y, int window_w, int window_h, int drawable_w,
                          int drawable_h, int mode_w, int mode_h);

class WindowHost final : public pc::Host {
  public:
    explicit WindowHost(WindowOptions options = {});
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    bool open_display(pc::Machine& m, uint8_t bios_mode) override;
    void mode_changed(pc::Machine& m, uint8_t bios_mode) override;
    void poll(pc::Machine& m, pc::Poll why) override;
    void speaker(pc::Machine& m, bool on, uint32_t divisor) override;
    void console_write(pc::Machine& m, uint8_t ch) override;
    bool pointer_present() const override { return true; }
    void title_changed(pc::Machine& m) override;

    // Whether a window can be opened at all; `why` says why not.
    bool display_reachable(std::string& why);

    // --- For tests and tools ---
    bool window_open() const { return window_ != nullptr; }
    SDL_Window* sdl_window() const { return window_; }
    // Where the picture lies in the drawable, in device pixels.
    Rect picture_rect() const;
    // Scans out and presents a frame now, whatever the frame rate.
    void present(pc::Machine& m);
    uint64_t frames_presented() const { return frames_presented_; }

  private:
    using clock = std::chrono::steady_clock;

    bool ensure_video();
    void close_window();
    void size_window_for(const pc::DisplayFormat& display);
    void pump(pc::Machine& m);
    bool handle(pc::Machine& m, const SDL_Event& e);  // true when input reached the program
    bool handle_key(pc::Machine& m, const SDL_KeyboardEvent& key);
    void pointer_to_machine(pc::Machine& m, int window_x, int window_y);
    void update_host_pointer(pc::Machine& m);
    void maybe_present(pc::Machine& m, clock::time_point now);
    // When the pending frame may be presented: not before the frame period
    // since the last, and once the program has settled after its input.
    clock::time_point frame_due() const;
    void save_screenshot(pc::Machine& m);
    bool read_terminal(pc::Machine& m);
    void push(pc::Machine& m, const std::vector<DosKey>& keys, uint8_t shift_flags = 0);
    std::string window_title(const pc::Machine& m) const;
    void idle_wait(pc::Machine& m);
    bool xlib_holds_events() const;
    int sleep_ms() const;
    int mouse_x_scale(const pc::Machine& m) const;

    WindowOptions options_;
    Terminal terminal_;
    SpeakerSound sound_;

    bool video_ready_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    bool fullscreen_ = false;

    pc::Frame frame_;
    bool force_present_ = false;
    bool frame_pending_ = false;  // something changed that the next frame will show
    clock::time_point next_frame_{};
    clock::time_point pending_since_{};  // when frame_pending_ last became true
    clock::duration frame_period_ = std::chrono::milliseconds(14);
    uint64_t frames_presented_ = 0;

    // The driver's arrow as last presented: a change calls for a new frame.
    bool drawn_cursor_shown_ = false;
    int drawn_cursor_x_ = -1, drawn_cursor_y_ = -1;

    // The host pointer: over the window, over the picture, hidden by us.
    bool pointer_in_window_ = false;
    bool pointer_over_picture_ = false;
    bool host_pointer_hidden_ = false;

    // Idle detection: a program that polls for input and finds none, without
    // drawing or working between polls, is waiting; the host then sleeps.
    clock::time_point next_pump_{};
    int x11_fd_ = -1;              // the X server connection, or -1 (another video driver)
    void* x11_display_ = nullptr;  // its Display, for the events Xlib holds
    unsigned idle_rounds_ = 0;
    clock::time_point busy_at_{};  // the last time the program did something
    bool holding_ = false;         // events after a button change wait for the program's answer
    clock::time_point hold_until_{};
    clock::time_point settle_until_{};  // a frame after input waits until then
    clock::time_point last_input_poll_end_{};
    bool console_pending_ = false;
    std::vector<DosKey> keys_;  // scratch
    Uint16 keydown_mod_ = 0;    // the modifiers of the last key pressed
};

}  // namespace window
