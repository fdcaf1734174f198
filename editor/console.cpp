#include "editor/console.h"

#include <cstdio>

#include "platform/dos.h"

namespace {

constexpr int KEY_ENTER = 13;
constexpr int KEY_BACKSPACE = 8;

int dos_call(uint8_t function, uint8_t dl = 0) {
    dos::Registers in, out;
    in.ax = static_cast<uint16_t>(function << 8);
    in.dx = dl;
    dos::int86(0x21, in, out);
    return pc::lo(out.ax);
}

// Echo goes through DOS character output, which the machine shows on the
// terminal in text mode and through the BIOS teletype in graphics mode.
void echo(char c) {
    dos_call(0x02, static_cast<uint8_t>(c));
}

bool is_space(int key) {
    return key == ' ' || key == '\t' || key == KEY_ENTER || key == '\n';
}

}  // namespace

void console_print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

bool key_waiting() {
    return dos_call(0x0B) != 0;
}

int read_key() {
    std::fflush(stdout);
    if (dos::input_ended()) throw InputEnded{};
    const int key = dos_call(0x08);
    if (key == 0 && dos::input_ended()) throw InputEnded{};
    return key;
}

int read_answer() {
    const int key = read_key();
    if (key == 0) read_key();
    return key;
}

bool read_word(char* buffer, size_t size) {
    size_t length = 0;  // characters typed, also past the buffer's end
    int key;
    do {
        key = read_key();
        if (key == 0) read_key();  // an extended key is no character
    } while (key == 0 || is_space(key) || key == KEY_BACKSPACE);
    for (;;) {
        if (key == KEY_BACKSPACE) {
            if (length > 0) {
                --length;
                echo('\b');
                echo(' ');
                echo('\b');
            }
        } else if (key == 0) {
            read_key();
        } else if (is_space(key)) {
            break;
        } else {
            if (length + 1 < size) buffer[length] = static_cast<char>(key);
            ++length;
            echo(static_cast<char>(key));
        }
        key = read_key();
    }
    echo('\r');
    echo('\n');
    if (length + 1 > size) {
        buffer[0] = '\0';
        return false;
    }
    buffer[length] = '\0';
    return true;
}
