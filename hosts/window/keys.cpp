// SDL keyboard events as DOS key codes.
#include "hosts/window/keys.h"

#include "platform/machine.h"

namespace window {

namespace {

using hosts::NamedKey;

// One row pairs an SDL key code with the DOS key it stands for; two rows may share a name, as the
// two Enter keys do.
struct SdlKey {
    SDL_Keycode key;
    NamedKey name;
};

constexpr SdlKey NAMED[] = {
    {SDLK_RETURN, NamedKey::enter},
    {SDLK_KP_ENTER, NamedKey::enter},
    {SDLK_BACKSPACE, NamedKey::backspace},
    {SDLK_ESCAPE, NamedKey::escape},
    {SDLK_TAB, NamedKey::tab},
    {SDLK_UP, NamedKey::up},
    {SDLK_DOWN, NamedKey::down},
    {SDLK_LEFT, NamedKey::left},
    {SDLK_RIGHT, NamedKey::right},
    {SDLK_HOME, NamedKey::home},
    {SDLK_END, NamedKey::end},
    {SDLK_PAGEUP, NamedKey::page_up},
    {SDLK_PAGEDOWN, NamedKey::page_down},
    {SDLK_INSERT, NamedKey::insert},
    {SDLK_DELETE, NamedKey::del},
    {SDLK_F1, NamedKey::f1},
    {SDLK_F2, NamedKey::f2},
    {SDLK_F3, NamedKey::f3},
    {SDLK_F4, NamedKey::f4},
    {SDLK_F5, NamedKey::f5},
    {SDLK_F6, NamedKey::f6},
    {SDLK_F7, NamedKey::f7},
    {SDLK_F8, NamedKey::f8},
    {SDLK_F9, NamedKey::f9},
    {SDLK_F10, NamedKey::f10},
};

// The keypad's second meaning while Num Lock is off.
constexpr SdlKey KEYPAD[] = {
    {SDLK_KP_8, NamedKey::up},      {SDLK_KP_2, NamedKey::down},
    {SDLK_KP_4, NamedKey::left},    {SDLK_KP_6, NamedKey::right},
    {SDLK_KP_7, NamedKey::home},    {SDLK_KP_1, NamedKey::end},
    {SDLK_KP_9, NamedKey::page_up}, {SDLK_KP_3, NamedKey::page_down},
    {SDLK_KP_0, NamedKey::insert},  {SDLK_KP_PERIOD, NamedKey::del},
};

}  // namespace

std::vector<DosKey> keydown_to_dos(SDL_Keycode key, Uint16 mod) {
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    // The table comes before the Num Lock test, so the keypad's Enter works in either state.
    for (const SdlKey& k : NAMED) {
        // Ctrl counts only without Alt: Ctrl+Alt+Left is looked up just as plain Left is.
        if (k.key == key) return {hosts::dos_key(k.name, shift, ctrl && !alt)};
    }
    // SDL's letter codes are the lowercase ASCII values with or without Shift, so Ctrl+C arrives
    // as 99 and becomes 3. The range check keeps other keys away from the unchecked dereference
    // below.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        // Ctrl-C is 3, not a signal.
        return {*hosts::control_key(static_cast<char32_t>(key))};
    }
    // With Num Lock on, these keys yield nothing here and their digits come as SDL_TEXTINPUT.
    if ((mod & KMOD_NUM) == 0) {
        for (const SdlKey& k : KEYPAD) {
            if (k.key == key) return {hosts::dos_key(k.name)};
        }
    }
    return {};
}

uint8_t shift_flags(Uint16 mod) {
    uint8_t flags = 0;
    // The two Shift keys have a flag each, while the Ctrl and Alt masks match either side's key.
    if (mod & KMOD_RSHIFT) flags |= pc::shift_flag::RIGHT_SHIFT;
    if (mod & KMOD_LSHIFT) flags |= pc::shift_flag::LEFT_SHIFT;
    if (mod & KMOD_CTRL) flags |= pc::shift_flag::CTRL;
    if (mod & KMOD_ALT) flags |= pc::shift_flag::ALT;
    return flags;
}

std::vector<DosKey> text_to_dos(const char* utf8) {
    std::vector<DosKey> keys;
    // Going byte by byte is enough: every byte of a multi-byte UTF-8 character is 128 or more, so
    // none can pass for ASCII. The cast keeps such a byte positive where char is signed, 0xC3 as
    // 195 and not -61.
    for (const char* p = utf8; *p != '\0'; ++p) {
        if (auto k = hosts::character_key(static_cast<unsigned char>(*p))) keys.push_back(*k);
    }
    return keys;
}

}  // namespace window
