// Console input and output of the editor: the terminal in text mode, the
// window and the BIOS teletype in graphics mode, both reached through DOS.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

// How a run ends before its normal end: the person closed the window, typed
// Ctrl-C at a question, or the input ended for good (the terminal's Ctrl-D,
// the end of a pipe).
enum class Ending { input_ended, window_closed, interrupted };

// Thrown by every read of a key when the run ends that way.
struct SessionEnded {
    explicit SessionEnded(Ending h) : how(h) {}
    Ending how;
    std::string failed_save;  // "name: reason" of a save tried before, if one failed
};

// Thrown to end the program with a status, as exit() would, after the caller
// has restored what it must.
struct ProgramExit {
    int status;
};

// The longest file name the system takes (PATH_MAX less the terminating zero).
extern const size_t NAME_LIMIT;

// Text to standard output, flushed so that it shows before the next read.
void console_print(const char* text);
void console_print(const std::string& text);
// Whether a key is waiting (DOS function 0Bh).
bool key_waiting();
// The key key_waiting() found, read without echo (DOS function 08h).
int take_key();
// One key without echo (DOS function 08h); an extended key gives 0 first.
// Waits until a key comes; throws SessionEnded when the window is closed,
// Ctrl-C arrives or the input ends first.
int read_key();
// One key press for a question or a "press a key" wait: as read_key, but an
// extended key's second code is taken too (the answer is then 0), so it is
// not left waiting to be read as the next typed character.
int read_answer();

// The name as it may be shown: control characters as ^@, ^A, ... ^?, so
// that neither the terminal nor the teletype acts on them.
std::string visible_name(const std::string& name);

// Where the name being typed is shown.
class NameEcho {
  public:
    virtual ~NameEcho() = default;
    // The name typed so far, in its visible form.
    virtual void show(const std::string& visible) = 0;
    // Typing has ended (Enter).
    virtual void finish() = 0;
};

// The name typed at a prompt, up to Enter. `offered` stands typed already
// and may be edited. White space before the name is skipped; from its first
// character on, every key but Enter, Backspace and Ctrl-U is part of it,
// blanks included (a name is any the system takes). Backspace erases a
// character, Ctrl-U the whole line. Control characters are taken into the
// name (shown as ^X) for the caller to refuse; an extended key other than
// the NUL character's is no character. With `allow_empty` false, Enter
// before anything is typed waits for a name. With `escape_gives_up`, Escape
// ends the reading with an empty name. At most NAME_LIMIT + 1 bytes are
// kept, so that a longer name is known as such; further keys are dropped.
std::string read_name(NameEcho& echo, const std::string& offered, bool allow_empty,
                      bool escape_gives_up = false);

// A line of printable text (20h-7Eh) typed at a prompt, up to Enter, at
// most `limit` characters; `offered` stands typed already. Backspace erases
// a character, Ctrl-U the line; other keys are ignored. Escape gives up:
// nothing is returned.
std::optional<std::string> read_line(NameEcho& echo, const std::string& offered, size_t limit);

// The echo on the terminal (text mode), through DOS character output.
class TerminalEcho final : public NameEcho {
  public:
    void show(const std::string& visible) override;
    void finish() override;

  private:
    std::string shown_;
};
