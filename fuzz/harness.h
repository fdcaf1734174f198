// What the fuzz targets that draw share: a fresh emulated PC for every input,
// with the library's globals as at program start, and a checked call that
// aborts (so that the fuzzer reports the input) when a library call
//  - changed a pixel of video memory outside ClipRect or off the virtual
//    screen while clipping was on (or changed video memory at all, for the
//    calls that must not);
//  - made a driver slot do more work than video memory can hold, or made
//    more slot calls than its own arguments allow.
// Work is counted in port and far-memory accesses (dos::accesses, which the
// fuzz build turns on).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace fuzz {

// Prints the message and the call being checked, and aborts.
[[noreturn]] void fail(const std::string& message);

// The most accesses one slot call may make: every byte of video memory a few
// times over (a planar image reads and writes each plane byte, a packed copy
// reads and writes each byte), and the port writes around them.
constexpr uint64_t SLOT_WORK = 4ull * VIDEO_MEMORY_BYTES + 65536;

// What a call may do to video memory.
enum class Effect {
    clipped,         // draws: with clipping on, only inside ClipRect and on the screen
    virtual_screen,  // may change the virtual screen, nothing beyond it
    none,            // changes no byte of video memory
    any,             // not clipped (block copies, images) or a mode set
};

// A machine for one input, in graphics mode `mode_type` (taken modulo 7).
class Session {
  public:
    explicit Session(uint8_t mode_type);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs `call` (named `name` in messages), which may make at most
    // `max_slot_calls` driver slot calls, and checks what it did.
    template <class Call>
    void run(const char* name, Effect effect, uint64_t max_slot_calls, Call call) {
        begin(name, effect, max_slot_calls);
        call();
        end();
    }

    // graphics_init through the checks (a new driver table is checked too).
    void mode_set(uint8_t mode_type, uint8_t keep_screen);

    pc::Machine& machine() { return pc_->machine(); }

  private:
    void begin(const char* name, Effect effect, uint64_t max_slot_calls);
    void end();
    void check_changes();

    std::unique_ptr<headless::HeadlessPC> pc_;
    std::vector<uint32_t>& before_;  // video memory at the start of the call
    Effect effect_ = Effect::none;
    ClipRect box_{};  // ClipRect cut to the virtual screen at the call
    bool clipping_ = false;
    bool compare_ = false;  // video memory is compared after the call
    uint64_t max_slot_calls_ = 0;
    uint64_t accesses_at_start_ = 0;
};

// Reads the fuzzer's bytes as the arguments of calls; 0 once they run out.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return size_ == 0; }
    // The bytes not read yet.
    const uint8_t* rest() const { return data_; }
    size_t rest_size() const { return size_; }
    uint8_t u8();
    uint16_t u16();
    // A coordinate: near the screen's origin, on or around the screen of the
    // current mode, one of the edge values, or any 16-bit value.
    int16_t coord();
    // A real: a small whole or halved number, or any 32-bit pattern (NaN and
    // the infinities included).
    float real();
    // Up to `max` bytes, ended early by a 0 byte; never contains 0.
    std::string text(size_t max);

  private:
    const uint8_t* data_;
    size_t size_;
};

// A file of the fuzzer's bytes for the loaders to read, in a folder of the
// process's own that goes when the process ends.
std::string write_temp_file(const char* name, const uint8_t* data, size_t size);

}  // namespace fuzz
