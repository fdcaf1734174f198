// Mouse and keyboard input: the INT 33h mouse driver and DOS key reads,
// merged into one stream of events.
#pragma once
#include <cstdint>

#include "platform/services.h"

constexpr int16_t EVENT_PRESS = -1;      // a watched button was pressed
constexpr int16_t EVENT_RELEASE = -2;    // a watched button was released
constexpr int16_t EVENT_CLOSE = -3;      // the person asked to close the window
constexpr int16_t EVENT_INTERRUPT = -4;  // Ctrl-C (SIGINT) reached the program
constexpr int16_t EVENT_MOVE = -5;       // the pointer moved (when asked for)

extern uint16_t mouse_present;
// Whether the key wait_event returned last was an extended key (its second
// code): 48h is then the Up arrow, not the letter H.
extern bool key_extended;
// Either Shift key, in the BIOS's shift flags.
constexpr uint8_t SHIFT_HELD = pc::shift_flag::LEFT_SHIFT | pc::shift_flag::RIGHT_SHIFT;

void mouse_call(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx);
int mouse_init();
void hide_mouse();
void show_mouse();
void get_mouse_position(int16_t& x, int16_t& y);
// function 5 (presses) or 6 (releases); watched 0 left, 1 right, 2 both.
bool button_event(uint16_t function, uint16_t watched);
// Blocks until an event: a request to close or Ctrl-C first, then a key
// (1..255), then EVENT_PRESS, then EVENT_RELEASE, and with `motion`
// EVENT_MOVE last, when the pointer moved since it was last looked at
// (INT 33h function 0Bh). Throws SessionEnded when input has ended.
int16_t wait_event(uint16_t watched, bool motion = false);
// Whether the pointer moved since this was last asked (or since mouse_init).
bool pointer_moved();
// The shift flags of the key read last (INT 16h AH=02h; pc::shift_flag bits).
uint8_t shift_state();
