// The headless host: a complete emulated PC for tests and scripts, with a
// virtual clock, scripted input consumed as the program polls, PNG
// screenshots and a record of speaker tones.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/host.h"

namespace pc {
class Machine;  // platform/machine.h, for the tests in the tree
struct Tone;
}  // namespace pc

namespace headless {

// One step of an input script.
struct InputEvent {
    enum class Kind : uint8_t {
        move,
        press,
        release,
        key,
        extended_key,
        wait_ms,
        end_input,
        close,       // the window's close button
        signal,      // a signal to the process, as from the terminal (Ctrl-C) or kill
        snapshot,    // the picture is kept (snapshots()) when the program polls here
        screenshot,  // the picture as the screen shows it (arrow included) into `path`
    };
    Kind kind;
    int a = 0;  // x, button (0 left, 1 right), key code, scan code, milliseconds or signal
    int b = 0;  // y for move; the shift flags (pc::shift_flag) a key is typed with
    std::string path = {};  // PNG file of a screenshot step
};

struct Options {
    bool mouse = true;              // false: INT 33h reset reports no mouse
    uint64_t clock_step_ns = 1000;  // virtual time added per timed read
    // A program that keeps polling for input this many times after the script
    // has ended is stuck: the host says so on stderr and aborts (0: never).
    uint64_t stuck_polls = 50'000'000;
    bool console_to_stdout = false;  // also print text-mode console output
};

// The host side: hands scripted input to the machine one event per idle poll
// and collects what the program writes to the console in text mode.
//
// A poll is idle when the program asks for input (key status or read, mouse
// press/release data or motion counters) and nothing is waiting: no key, no
// uncollected press or release, and no move that a program reading motion
// has not read yet (for at most PATIENCE polls, so that a program that
// stops reading motion still gets its next event). Position reads never
// take an event, so a position read right after a press sees where the
// press happened. A "wait" step holds until the
// virtual clock has advanced that far; while the program only polls, each
// idle poll moves the clock on by up to IDLE_STEP_NS.
class HeadlessHost final : public pc::Host {
  public:
    static constexpr uint64_t IDLE_STEP_NS = 1'000'000;
    // Position reads in a row after which a program that never asks for
    // events (it polls buttons through function 3) gets the next one anyway.
    static constexpr uint32_t PATIENCE = 1000;

    HeadlessHost(const Options& options, pc::VirtualClock& clock);

    void queue(const InputEvent& event) {
        events_.push_back(event);
        polls_after_end_ = 0;
    }
    size_t pending() const { return events_.size(); }
    // Everything written to the console while a text mode was set.
    const std::string& console_output() const { return console_; }
    void clear_console_output() { console_.clear(); }
    // Modes set so far, in order (text modes included).
    const std::vector<uint8_t>& modes_set() const { return modes_; }
    // The pictures taken by snapshot steps, in order (an empty frame in a text mode).
    const std::vector<pc::Frame>& snapshots() const { return snapshots_; }
    // Every title the program set, in order (an empty one when it removed it).
    const std::vector<std::string>& titles() const { return titles_; }

    bool pointer_present() const override { return options_.mouse; }
    void poll(pc::Machine& machine, pc::Poll why) override;
    void console_write(pc::Machine& machine, uint8_t ch) override;
    void mode_changed(pc::Machine& machine, uint8_t bios_mode) override;
    void title_changed(pc::Machine& machine) override;

  private:
    void deliver(pc::Machine& machine);

    Options options_;
    pc::VirtualClock& clock_;
    std::deque<InputEvent> events_;
    bool waiting_ = false;  // the head is a wait that has started
    uint64_t wait_until_ns_ = 0;
    uint32_t other_idle_polls_ = 0;
    uint32_t unread_motion_polls_ = 0;
    uint64_t polls_after_end_ = 0;
    std::string console_;
    std::vector<uint8_t> modes_;
    std::vector<pc::Frame> snapshots_;
    std::vector<std::string> titles_;
};

// Machine + virtual clock + headless host, attached to the dos calls for its
// lifetime (one at a time).
class HeadlessPC {
  public:
    explicit HeadlessPC(Options options = {});
    ~HeadlessPC();
    HeadlessPC(const HeadlessPC&) = delete;
    HeadlessPC& operator=(const HeadlessPC&) = delete;

    pc::Machine& machine();
    pc::VirtualClock& clock();
    HeadlessHost& host();

    // Input, delivered one event per idle poll of the program, in order. New
    // input revives a machine whose input had ended with the last script.
    void queue(const InputEvent& event);
    void queue_text(const std::string& text);  // keys, '\n' becomes Enter (13)
    // Parses a script (one step a line: "move X Y", "press left", "release
    // right", "key 27", "ext 72", "text hello world", "wait 100", "end",
    // "close" for the window's close button, "signal 2" to raise a signal,
    // "snapshot" to keep the picture, "shot PICTURE.png" to save what the
    // screen shows, arrow included). A key or ext step may name the keys
    // held with it: "key 26 ctrl shift", "ext 0x8D ctrl" (shift, ctrl, alt).
    // Returns false with a message on the first bad line.
    bool queue_script(const std::string& script, std::string* error = nullptr);
    size_t pending_input() const;

    // The current picture at native resolution, optionally with the mouse arrow.
    pc::Frame frame(bool with_cursor = false);
    // PNG of the picture at the mode's 4:3 aspect (640 x 350 and 320 x 200
    // stretched); false with a message on stderr when it cannot be written.
    bool screenshot(const std::string& png_path, bool with_cursor = false);

    // Every tone the speaker sounded so far. Lengths are virtual time, which
    // advances only on timed reads: a tone timed by a busy loop (play_tone's
    // delay) reads no clock, so its length says nothing about its duration.
    const std::vector<pc::Tone>& tones() const;

  private:
    std::unique_ptr<pc::VirtualClock> clock_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<pc::Machine> machine_;
};

// The machine's picture at native resolution, optionally with the mouse arrow.
pc::Frame picture(pc::Machine& machine, bool with_cursor);
// The frame at 4:3 for people: at least 640 wide, nearest neighbour (640 x 350,
// 640 x 400 and 320 x 200 become 640 x 480; 4:3 frames stay as they are).
pc::Frame to_four_by_three(const pc::Frame& frame);
// Writes frame as a PNG (native size, no scaling); false on failure.
bool write_png(const pc::Frame& frame, const std::string& path);
// The same PNG in memory, for callers that write files their own way.
bool encode_png(const pc::Frame& frame, std::vector<uint8_t>& png);
// FNV-1a hash of a frame's pixels and size, for golden-value tests.
uint64_t frame_hash(const pc::Frame& frame);
// Where tests put pictures of failures: $TEST_OUTPUT_DIR (made if missing)
// or the current folder, plus name + ".png". Writes the picture and returns
// the path.
std::string save_test_picture(const pc::Frame& frame, const std::string& name);

}  // namespace headless
