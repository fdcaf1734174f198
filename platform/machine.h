// The emulated PC: 1 MB address space, I/O ports, software interrupts, the
// interrupt flag and one clock. Plain, deterministic C++ with no host
// dependency; a Host only hears about what happens through its hooks.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/registers.h"
#include "platform/vga.h"

namespace pc {

constexpr uint32_t MEMORY_SIZE = 0x100000;  // 1 MB, 20-bit addresses
constexpr uint32_t PIT_INPUT_HZ = 1193182;

constexpr uint32_t linear_address(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (MEMORY_SIZE - 1);
}

// One recorded port write (tests check register sequences with it).
struct PortWrite {
    uint16_t port;
    uint16_t value;
    uint8_t width;            // 8 or 16
    bool interrupts_enabled;  // the interrupt flag at the time of the write
};

// A tone the speaker sounded: PIT channel 2 gated to the speaker.
struct Tone {
    uint32_t divisor;  // PIT channel 2 divisor (0 = 65536)
    uint64_t start_ns;
    uint64_t length_ns;
};

class Machine {
public:
    explicit Machine(Clock& clock, Host* host = nullptr);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- The processor's view ---
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    uint16_t in16(uint16_t port);             // low byte from port, high from port + 1
    void out16(uint16_t port, uint16_t value);  // low byte to port, high to port + 1
    uint8_t read8(uint32_t linear);
    void write8(uint32_t linear, uint8_t value);
    uint16_t read16(uint32_t linear);
    void write16(uint32_t linear, uint16_t value);
    // String instructions on linear addresses (the caller splits at segment
    // wraps). Same effect as the byte operations in order, only faster.
    void fill8(uint32_t linear, uint8_t value, uint32_t count);
    void copy8(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    uint32_t scan8(uint32_t linear, uint8_t value, uint32_t count, bool until_equal);
    // Software interrupt: 10h video BIOS, 21h DOS (keys, console, memory), 33h mouse.
    void interrupt(uint8_t vector, Registers& regs);
    void cli();
    void sti();
    bool interrupt_flag() const;

    // --- For hosts and tests ---
    Clock& clock();
    Host* host();
    Vga& vga();
    const Vga& vga() const;
    uint8_t* memory();  // the 1 MB of RAM (the VGA window is not here)
    uint8_t video_mode() const;  // BIOS mode byte last set (without bit 7)

    // Keyboard: DOS codes; an extended key is 0 followed by its scan code.
    void push_key(uint8_t code);
    void push_extended_key(uint8_t scan_code);
    bool key_waiting() const;
    // No more input will ever come (headless script exhausted, window closed
    // twice); key reads then return 0 instead of waiting forever.
    void end_input();
    bool input_ended() const;

    // Mouse: position in the driver's coordinates; buttons bit 0 left, bit 1 right.
    void mouse_move(int x, int y);
    void mouse_button(int button, bool pressed);
    int mouse_x() const;
    int mouse_y() const;
    int mouse_buttons() const;
    bool mouse_cursor_shown() const;  // driver's cursor counter is 0

    // Speaker: whether it sounds now, at which divisor, and every tone so far.
    bool speaker_on() const;
    uint32_t speaker_divisor() const;
    const std::vector<Tone>& tones() const;

    // Port write trace, off unless a test turns it on.
    void trace_ports(bool on);
    const std::vector<PortWrite>& port_trace() const;
    void clear_port_trace();

private:
    // See machine.cpp.
};

}  // namespace pc
