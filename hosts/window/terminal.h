// The terminal as the text-mode console: keys in (raw, no echo) and the bytes
// a program writes out. Keys arrive as DOS codes.
#pragma once
#include <cstdint>
#include <vector>

namespace window {

// One DOS key: a character code, or an extended key (0 followed by a scan code).
struct DosKey {
    bool extended = false;
    uint8_t code = 0;
    friend bool operator==(const DosKey&, const DosKey&) = default;
};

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

// Standard input in non-canonical mode without echo while the program reads
// keys, restored when this object goes, at exit and on fatal or stop signals
// (those the program does not handle itself). The terminal's end-of-file
// key (Ctrl-D) ends the input. A descriptor that is not a terminal is read
// as plain bytes.
class Terminal {
  public:
    explicit Terminal(int fd);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    enum class Read : uint8_t { nothing, keys, ended };
    // Reads whatever is waiting without blocking and appends its keys.
    // `ended` once the input is closed (end of a pipe or file); every later
    // call says `ended` as well.
    Read read_keys(std::vector<DosKey>& out);
    // Waits up to timeout_ms for input to arrive (false if none did).
    bool wait(int timeout_ms);
    bool is_terminal() const { return tty_; }
    bool ended() const { return ended_; }

  private:
    void enter_raw();

    int fd_;
    bool tty_ = false;
    bool raw_ = false;
    bool ended_ = false;
    int eof_char_ = -1;             // the terminal's end-of-file key, if it has one
    uint64_t escape_since_ns_ = 0;  // when an unfinished escape sequence began
    TerminalKeyDecoder tty_keys_;
    PipeKeyDecoder pipe_keys_;
};

}  // namespace window
