// SDL keyboard events as DOS key codes.
#include "hosts/window/keys.h"

namespace window {

namespace {

struct ExtendedKey {
    SDL_Keycode key;
    uint8_t scan;
};

constexpr ExtendedKey EXTENDED[] = {
    {SDLK_UP, 0x48},     {SDLK_DOWN, 0x50},   {SDLK_LEFT, 0x4B},   {SDLK_RIGHT, 0x4D},
    {SDLK_HOME, 0x47},   {SDLK_END, 0x4F},    {SDLK_PAGEUP, 0x49}, {SDLK_PAGEDOWN, 0x51},
    {SDLK_INSERT, 0x52}, {SDLK_DELETE, 0x53}, {SDLK_F1, 0x3B},     {SDLK_F2, 0x3C},
    {SDLK_F3, 0x3D},     {SDLK_F4, 0x3E},     {SDLK_F5, 0x3F},     {SDLK_F6, 0x40},
    {SDLK_F7, 0x41},     {SDLK_F8, 0x42},     {SDLK_F9, 0x43},     {SDLK_F10, 0x44},
};

// The keypad's second meaning while Num Lock is off.
constexpr ExtendedKey KEYPAD[] = {
    {SDLK_KP_8, 0x48}, {SDLK_KP_2, 0x50},      {SDLK_KP_4, 0x4B}, {SDLK_KP_6, 0x4D},
    {SDLK_KP_7, 0x47}, {SDLK_KP_1, 0x4F},      {SDLK_KP_9, 0x49}, {SDLK_KP_3, 0x51},
    {SDLK_KP_0, 0x52}, {SDLK_KP_PERIOD, 0x53},
};

}  // namespace

std::vector<DosKey> keydown_to_dos(SDL_Keycode key, Uint16 mod) {
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return {{false, 13}};
        case SDLK_BACKSPACE:
            return {{false, 8}};
        case SDLK_ESCAPE:
            return {{false, 27}};
        case SDLK_TAB:
            if (mod & KMOD_SHIFT) return {{true, 0x0F}};
            return {{false, 9}};
        default:
            break;
    }
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        return {{false, static_cast<uint8_t>(key - SDLK_a + 1)}};  // Ctrl-C is 3, not a signal
    }
    for (const ExtendedKey& k : EXTENDED) {
        if (k.key == key) return {{true, k.scan}};
    }
    if ((mod & KMOD_NUM) == 0) {
        for (const ExtendedKey& k : KEYPAD) {
            if (k.key == key) return {{true, k.scan}};
        }
    }
    return {};
}

std::vector<DosKey> text_to_dos(const char* utf8) {
    std::vector<DosKey> keys;
    for (const char* p = utf8; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F) keys.push_back({false, c});
    }
    return keys;
}

}  // namespace window
