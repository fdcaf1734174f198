// Mouse and keyboard input: the INT 33h mouse driver and DOS key reads,
// merged into one stream of events.
#pragma once
#include <cstdint>

constexpr int16_t EVENT_PRESS = -1;      // a watched button was pressed
constexpr int16_t EVENT_RELEASE = -2;    // a watched button was released
constexpr int16_t EVENT_CLOSE = -3;      // the person asked to close the window
constexpr int16_t EVENT_INTERRUPT = -4;  // Ctrl-C (SIGINT) reached the program

extern uint16_t mouse_present;

void mouse_call(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx);
int mouse_init();
void hide_mouse();
void show_mouse();
void get_mouse_position(int16_t& x, int16_t& y);
// function 5 (presses) or 6 (releases); watched 0 left, 1 right, 2 both.
bool button_event(uint16_t function, uint16_t watched);
// Blocks until an event: a request to close or Ctrl-C first, then a key
// (1..255), then EVENT_PRESS, then EVENT_RELEASE. Throws SessionEnded when
// input has ended.
int16_t wait_event(uint16_t watched);
