// The headless host: a complete emulated PC for tests and scripts, with a
// virtual clock, scripted input consumed as the program polls, PNG
// screenshots and a record of speaker tones.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace headless {

// One step of an input script.
struct InputEvent {
    enum class Kind : uint8_t { move, press, release, key, extended_key, wait_ms, end_input };
    Kind kind;
    int a = 0;  // x, button (0 left, 1 right), key code, scan code or milliseconds
    int b = 0;  // y for move
};

struct Options {
    bool mouse = true;               // false: INT 33h reset reports no mouse
    uint64_t clock_step_ns = 1000;   // virtual time added per timed read
};

class HeadlessHost;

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

    // Input, delivered one event per idle poll of the program, in order.
    void queue(const InputEvent& event);
    void queue_text(const std::string& text);  // keys, '\n' becomes Enter (13)
    // Parses a script (one step a line: "move X Y", "press left", "release
    // right", "key 27", "ext 72", "text hello world", "wait 100", "end").
    // Returns false with a message on the first bad line.
    bool queue_script(const std::string& script, std::string* error = nullptr);
    size_t pending_input() const;

    // The current picture at native resolution, optionally with the mouse arrow.
    pc::Frame frame(bool with_cursor = false);
    // PNG of the picture at the mode's 4:3 aspect (640 x 350 and 320 x 200
    // stretched); false with a message on stderr when it cannot be written.
    bool screenshot(const std::string& png_path, bool with_cursor = false);

    // Every tone the speaker sounded so far.
    const std::vector<pc::Tone>& tones() const;

private:
    std::unique_ptr<pc::VirtualClock> clock_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<pc::Machine> machine_;
};

// Writes frame as a PNG (native size, no scaling); false on failure.
bool write_png(const pc::Frame& frame, const std::string& path);
// FNV-1a hash of a frame's pixels and size, for golden-value tests.
uint64_t frame_hash(const pc::Frame& frame);
// Where tests put pictures of failures: $TEST_OUTPUT_DIR (made if missing)
// or the current folder, plus name + ".png". Writes the picture and returns
// the path.
std::string save_test_picture(const pc::Frame& frame, const std::string& name);

}  // namespace headless
