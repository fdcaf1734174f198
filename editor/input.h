// Mouse and keyboard input: the INT 33h mouse driver and DOS key reads,
// merged into one stream of events.
#pragma once
#include <cstdint>

constexpr int16_t EVENT_PRESS = -1;    // a watched button was pressed
constexpr int16_t EVENT_RELEASE = -2;  // a watched button was released

extern uint16_t mouse_present;

void mouse_call(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx);
int mouse_init();
void hide_mouse();
void show_mouse();
void get_mouse_position(int16_t& x, int16_t& y);
// function 5 (presses) or 6 (releases); watched 0 left, 1 right, 2 both.
bool button_event(uint16_t function, uint16_t watched);
// Blocks until a key (1..255), EVENT_PRESS or EVENT_RELEASE; keys first,
// then presses, then releases. Throws InputEnded when input has ended.
int16_t wait_event(uint16_t watched);
