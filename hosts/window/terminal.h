// The terminal as the text-mode console: keys in (raw, no echo) and the bytes
// a program writes out. Keys arrive as DOS codes.
#pragma once
#include <cstdint>
#include <vector>

#include "hosts/common/dos_keys.h"

namespace window {

using hosts::DosKey;
using hosts::PipeKeyDecoder;
using hosts::TerminalKeyDecoder;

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
