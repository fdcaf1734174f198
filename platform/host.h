// What a host backend (window or headless) offers the emulated machine.
// The machine calls these hooks; it never reaches the host otherwise.
#pragma once
#include <cstdint>

namespace pc {

class Machine;

// Why the program is polling: lets a host pump input, present frames or sleep.
enum class Poll : uint8_t {
    keyboard,  // INT 21h key status or key read
    mouse,     // INT 33h call
    retrace,   // read of input status 1 (3DAh)
    timer,     // read of the BIOS tick count
};

class Host {
  public:
    virtual ~Host() = default;

    // A graphics mode is about to be set. Returning false makes the mode set
    // fail (AH = 82h) and leaves the machine unchanged.
    virtual bool open_display(Machine&, uint8_t /*bios_mode*/) { return true; }
    // A mode set has completed (text mode included: a window host closes then).
    virtual void mode_changed(Machine&, uint8_t /*bios_mode*/) {}
    // The program is polling; the host may deliver input, present or sleep.
    virtual void poll(Machine&, Poll) {}
    // The speaker started or stopped sounding. While on, it plays a square wave
    // of PIT_INPUT_HZ / divisor (a divisor of 0 counts as 65536).
    virtual void speaker(Machine&, bool /*on*/, uint32_t /*divisor*/) {}
    // A character the program writes to the console while a text mode is set.
    virtual void console_write(Machine&, uint8_t /*ch*/) {}
    // Whether a pointing device exists (INT 33h reset answers accordingly).
    virtual bool pointer_present() const { return true; }
    // The program set its title (Machine::title()); a host with a window
    // shows it there.
    virtual void title_changed(Machine&) {}
};

}  // namespace pc
