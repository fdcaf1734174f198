#include "editor/console.h"

#include <climits>
#include <cstdio>

#include "editor/interrupts.h"
#include "platform/dos.h"

const size_t NAME_LIMIT = PATH_MAX - 1;

namespace {

constexpr int KEY_ENTER = 13;
constexpr int KEY_LINE_FEED = 10;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_CTRL_U = 21;
constexpr int KEY_ESCAPE = 27;
constexpr int NUL_SCAN = 0x03;  // the NUL character's key: 0, then scan code 3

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

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Columns a piece of visible text takes on a terminal: one a character, a
// character of UTF-8 being its lead byte with the bytes that continue it.
size_t columns(const std::string& text, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < text.size(); ++i)
        n += !is_continuation(text[i]);
    return n;
}

}  // namespace

void console_print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void console_print(const std::string& text) {
    console_print(text.c_str());
}

bool key_waiting() {
    return dos_call(0x0B) != 0;
}

int take_key() {
    return dos_call(0x08);
}

int read_key() {
    std::fflush(stdout);
    // Status first and the read only once a key is there: a request to end
    // (Ctrl-C, the window's close button) must not wait behind a key.
    for (;;) {
        if (take_interrupt()) throw SessionEnded{Ending::interrupted};
        if (dos::close_requested()) throw SessionEnded{Ending::window_closed};
        if (key_waiting()) return take_key();
        if (dos::input_ended()) throw SessionEnded{Ending::input_ended};
    }
}

int read_answer() {
    const int key = read_key();
    if (key == 0) read_key();
    return key;
}

std::string visible_name(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            shown.push_back('^');
            shown.push_back(static_cast<char>(u ^ 0x40));
        } else {
            shown.push_back(c);
        }
    }
    return shown;
}

std::string read_name(NameEcho& echo, const std::string& offered, bool allow_empty,
                      bool escape_gives_up) {
    std::string name = offered.substr(0, NAME_LIMIT + 1);
    echo.show(visible_name(name));
    for (;;) {
        int key = read_key();
        if (key == 0) {
            if (read_key() != NUL_SCAN) continue;  // a cursor or function key
        } else if (key == KEY_ESCAPE && escape_gives_up) {
            name.clear();
            break;
        } else if (key == KEY_ENTER || key == KEY_LINE_FEED) {
            if (name.empty() && !allow_empty) continue;
            break;
        } else if (key == KEY_BACKSPACE) {
            while (!name.empty() && is_continuation(name.back()))
                name.pop_back();
            if (!name.empty()) name.pop_back();
            echo.show(visible_name(name));
            continue;
        } else if (key == KEY_CTRL_U) {
            name.clear();
            echo.show(visible_name(name));
            continue;
        } else if ((key == ' ' || key == '\t') && name.empty()) {
            continue;
        }
        if (name.size() > NAME_LIMIT) continue;  // already known to be too long
        name.push_back(static_cast<char>(key));
        echo.show(visible_name(name));
    }
    echo.finish();
    return name;
}

std::optional<std::string> read_line(NameEcho& echo, const std::string& offered, size_t limit) {
    std::string line = offered.substr(0, limit);
    echo.show(line);
    for (;;) {
        const int key = read_key();
        if (key == 0) {
            read_key();  // a cursor or function key: no character
            continue;
        }
        if (key == KEY_ESCAPE) {
            echo.finish();
            return std::nullopt;
        }
        if (key == KEY_ENTER || key == KEY_LINE_FEED) break;
        if (key == KEY_BACKSPACE) {
            if (!line.empty()) line.pop_back();
        } else if (key == KEY_CTRL_U) {
            line.clear();
        } else if (key >= 0x20 && key < 0x7F && line.size() < limit) {
            line.push_back(static_cast<char>(key));
        } else {
            continue;
        }
        echo.show(line);
    }
    echo.finish();
    return line;
}

void TerminalEcho::show(const std::string& visible) {
    size_t same = 0;
    while (same < shown_.size() && same < visible.size() && shown_[same] == visible[same])
        ++same;
    while (same > 0 && same < shown_.size() && is_continuation(shown_[same]))
        --same;
    const size_t erase = columns(shown_, same);
    for (size_t i = 0; i < erase; ++i)
        echo('\b');
    for (size_t i = 0; i < erase; ++i)
        echo(' ');
    for (size_t i = 0; i < erase; ++i)
        echo('\b');
    for (size_t i = same; i < visible.size(); ++i)
        echo(visible[i]);
    shown_ = visible;
}

void TerminalEcho::finish() {
    echo('\r');
    echo('\n');
    shown_.clear();
}
