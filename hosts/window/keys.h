// SDL keyboard events as DOS key codes.
#pragma once
#include <SDL.h>

#include <vector>

#include "hosts/window/terminal.h"

namespace window {

// What a key press that carries no text means to a DOS program: a control
// code (Enter 13, Backspace 8, Escape 27, Tab 9, Ctrl+letter 1-26) or an
// extended key (0 + scan code; Ctrl with the cursor keys has codes of its
// own). Empty when the key means nothing to DOS or arrives as text instead
// (SDL_TEXTINPUT).
std::vector<DosKey> keydown_to_dos(SDL_Keycode key, Uint16 mod);

// SDL's modifier state as the BIOS's shift flags (pc::shift_flag).
uint8_t shift_flags(Uint16 mod);

// The printable ASCII characters of an SDL_TEXTINPUT text (UTF-8); others are
// dropped, as the program's code page cannot show them.
std::vector<DosKey> text_to_dos(const char* utf8);

}  // namespace window
