// Keys as a DOS program reads them, whatever host they come from: the names
// of the keys that type no character, and the decoders for the bytes a
// terminal or a pipe sends.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace hosts {

// One DOS key: a character code, or an extended key (0 followed by a scan code).
struct DosKey {
    bool extended = false;
    uint8_t code = 0;
    friend bool operator==(const DosKey&, const DosKey&) = default;
};

// The keys that carry no character. Each host maps its own key identifiers
// to these; what they mean to DOS is kept in one table.
enum class NamedKey : uint8_t {
    enter,
    backspace,
    escape,
    tab,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
};

// What a named key types: a control code (Enter 13, Backspace 8, Escape 27,
// Tab 9) or an extended key. Shift matters for Tab only (Shift+Tab is 0 0Fh);
// Ctrl for the cursor keys, which have codes of their own with it (Ctrl+Up
// is 0 8Dh, as the enhanced keyboard's BIOS gives them).
DosKey dos_key(NamedKey key, bool shift = false, bool ctrl = false);

// Ctrl+letter (either case) is its control code 1-26; nothing for other keys.
std::optional<DosKey> control_key(char32_t letter);

// A printable ASCII character (20h-7Eh) as a key; nothing for others, which
// the program's code page cannot show.
std::optional<DosKey> character_key(char32_t c);

// Turns the bytes a terminal sends into DOS keys: escape sequences of cursor,
// editing and function keys become extended keys, DEL (127) becomes
// Backspace (8), a newline becomes Enter (13) and NUL becomes the key DOS
// reports for it (0, then scan code 3), so that it cannot be read as the
// first half of an extended key. A lone Escape cannot be told from the start
// of a sequence until no byte follows it for a moment: the caller then calls
// flush().
class TerminalKeyDecoder {
  public:
    void feed(uint8_t byte, std::vector<DosKey>& out);
    // Ends an unfinished sequence: a lone ESC is the Escape key (27), a
    // broken sequence is dropped.
    void flush(std::vector<DosKey>& out);
    bool pending() const { return state_ != State::ground; }

  private:
    enum class State : uint8_t { ground, escape, csi, ss3 };
    void finish_csi(uint8_t final_byte, std::vector<DosKey>& out);

    State state_ = State::ground;
    int params_[2] = {0, 0};  // the first two numeric parameters of a CSI sequence
    int param_count_ = 0;
};

// Bytes piped into the program (not a terminal): passed as they are, except
// that a line end (LF, or CR LF) is Enter (13) and NUL is its DOS key (0, 3).
class PipeKeyDecoder {
  public:
    void feed(uint8_t byte, std::vector<DosKey>& out);

  private:
    bool after_cr_ = false;
};

}  // namespace hosts
