/*
 * Turns INT 33h mouse calls and keyboard reads into single events. The wrappers pass a function
 * number in AX through mouse_call and read the answers from the same variables. mouse_init must
 * come first, since mouse_present keeps the show, hide and position calls silent until it has
 * found a driver. wait_event then polls the sources in a fixed order and returns one event a call.
 */
#include "editor/input.h"

#include "editor/console.h"
#include "editor/interrupts.h"
#include "graphics/core/graphics.h"
#include "platform/dos.h"

uint16_t mouse_present = 0;
bool key_extended = false;

namespace {
constexpr uint16_t MOUSE_MOTION = 0x0B;  // INT 33h: motion counters since the last call
constexpr uint8_t KEYBOARD_BIOS = 0x16;
constexpr uint8_t SHIFT_FLAGS = 0x02;  // INT 16h AH: the shift flags into AL
}  // namespace

void mouse_call(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx) {
    dos::Registers in, out;
    in.ax = ax;
    in.bx = bx;
    in.cx = cx;
    in.dx = dx;
    dos::int86(0x33, in, out);
    ax = out.ax;
    bx = out.bx;
    cx = out.cx;
    dx = out.dx;
}

int mouse_init() {
    mouse_present = 1;
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    // Function 0 resets the driver and leaves AX at 0 when there is none. Otherwise function 4
    // puts the pointer at the screen's middle.
    if (ax == 0) {
        mouse_present = 0;
        return 0;
    }
    ax = 4;
    cx = static_cast<uint16_t>(GraphState.max_x >> 1);
    dx = static_cast<uint16_t>(GraphState.max_y >> 1);
    mouse_call(ax, bx, cx, dx);
    show_mouse();
    return 1;
}

// The driver counts hides, so each call needs its show_mouse; in nested pairs only the last show
// brings the pointer back.
void hide_mouse() {
    if (!mouse_present) return;
    uint16_t ax = 2, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
}

void show_mouse() {
    if (!mouse_present) return;
    uint16_t ax = 1, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
}

void get_mouse_position(int16_t& x, int16_t& y) {
    // Without a mouse, x and y keep the caller's values.
    if (!mouse_present) return;
    uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    x = static_cast<int16_t>(cx);
    y = static_cast<int16_t>(dx);
}

bool button_event(uint16_t function, uint16_t watched) {
    if (watched == 0 || watched == 2) {
        uint16_t ax = function, bx = 0, cx = 0, dx = 0;
        mouse_call(ax, bx, cx, dx);
        // BX returns the count since the last call for this button, so two quick presses make one
        // event.
        if (bx != 0) return true;
    }
    if (watched == 1 || watched == 2) {
        uint16_t ax = function, bx = 1, cx = 0, dx = 0;
        mouse_call(ax, bx, cx, dx);
        if (bx != 0) return true;
    }
    return false;
}

bool pointer_moved() {
    uint16_t ax = MOUSE_MOTION, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    return cx != 0 || dx != 0;
}

uint8_t shift_state() {
    dos::Registers in, out;
    in.ax = pc::word(SHIFT_FLAGS, 0);
    dos::int86(KEYBOARD_BIOS, in, out);
    return pc::lo(out.ax);
}

int16_t wait_event(uint16_t watched, bool motion) {
    for (;;) {
        if (take_interrupt()) return EVENT_INTERRUPT;
        if (dos::close_requested()) return EVENT_CLOSE;
        if (key_waiting()) {
            const int key = take_key();
            key_extended = false;
            if (key != 0) return static_cast<int16_t>(key);
            // An extended key: its second code is the event. It is waiting
            // already, and taken now, so that nothing comes between them.
            if (key_waiting()) {
                const int second = take_key();
                key_extended = true;
                if (second != 0) return static_cast<int16_t>(second);
            }
            continue;
        }
        if (button_event(5, watched)) return EVENT_PRESS;
        if (button_event(6, watched)) return EVENT_RELEASE;
        if (motion && mouse_present && pointer_moved()) return EVENT_MOVE;
        // Asked last, so that keys still waiting are delivered before the session ends.
        if (dos::input_ended()) throw SessionEnded{Ending::input_ended};
    }
}
