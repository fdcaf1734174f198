/*
 * Translates key names, letters and raw input bytes into the codes a DOS program reads. The
 * terminal decoder takes its cursor, editing and function keys from dos_key, so their codes stand
 * in one pair of tables. It is a state machine fed one byte at a time: ESC leaves the ground
 * state, and '[' or 'O' after it opens a CSI or SS3 sequence. The state lasts between calls, so
 * bytes must come in order and the caller must flush when a sequence stalls. The pipe decoder
 * remembers only whether the last byte was a CR.
 */
#include "hosts/common/dos_keys.h"

namespace hosts {

namespace {

constexpr uint8_t ESC = 27;
constexpr uint8_t SHIFT_TAB_SCAN = 0x0F;
constexpr uint8_t NUL_SCAN = 0x03;  // the NUL character's key: 0, then scan code 3

// Indexed by NamedKey: the control code, or the scan code of an extended key.
constexpr struct {
    bool extended;
    uint8_t code;
} NAMED[] = {
    {false, 13},  {false, 8},   {false, 27},  {false, 9},    // enter..tab
    {true, 0x48}, {true, 0x50}, {true, 0x4B}, {true, 0x4D},  // arrows
    {true, 0x47}, {true, 0x4F}, {true, 0x49}, {true, 0x51}, {true, 0x52},
    {true, 0x53},                                                          // home..del
    {true, 0x3B}, {true, 0x3C}, {true, 0x3D}, {true, 0x3E}, {true, 0x3F},  // F1-F5
    {true, 0x40}, {true, 0x41}, {true, 0x42}, {true, 0x43}, {true, 0x44},  // F6-F10
};
// The table is indexed by the enum's value, so its order must follow NamedKey. The assert checks
// the count (f10 is 23, hence 24 entries); it cannot see two entries that are swapped.
static_assert(sizeof NAMED / sizeof NAMED[0] == static_cast<size_t>(NamedKey::f10) + 1);

// The cursor keys with Ctrl: up, down, left, right, home, end, page up, page down.
constexpr struct {
    NamedKey key;
    uint8_t scan;
} WITH_CTRL[] = {
    {NamedKey::up, 0x8D},      {NamedKey::down, 0x91},      {NamedKey::left, 0x73},
    {NamedKey::right, 0x74},   {NamedKey::home, 0x77},      {NamedKey::end, 0x75},
    {NamedKey::page_up, 0x84}, {NamedKey::page_down, 0x76},
};

struct FinalByte {
    uint8_t byte;
    NamedKey key;
};

}  // namespace

DosKey dos_key(NamedKey key, bool shift, bool ctrl) {
    // Tested before Ctrl, so Ctrl+Shift+Tab gives the Shift+Tab key as well.
    if (key == NamedKey::tab && shift) return {true, SHIFT_TAB_SCAN};
    if (ctrl) {
        // A key without an entry here, such as Ctrl+F1, falls through to its plain code in NAMED.
        for (const auto& k : WITH_CTRL) {
            if (k.key == key) return {true, k.scan};
        }
    }
    const auto& k = NAMED[static_cast<size_t>(key)];
    return {k.extended, k.code};
}

std::optional<DosKey> control_key(char32_t letter) {
    if (letter >= 'a' && letter <= 'z')
        return DosKey{false, static_cast<uint8_t>(letter - 'a' + 1)};
    if (letter >= 'A' && letter <= 'Z')
        return DosKey{false, static_cast<uint8_t>(letter - 'A' + 1)};
    return std::nullopt;
}

std::optional<DosKey> character_key(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return DosKey{false, static_cast<uint8_t>(c)};
    return std::nullopt;
}

// --- Terminal bytes ---

void TerminalKeyDecoder::feed(uint8_t byte, std::vector<DosKey>& out) {
    switch (state_) {
        case State::ground:
            if (byte == ESC) {
                state_ = State::escape;
            } else if (byte == 0) {
                out.push_back({true, NUL_SCAN});  // Ctrl-@: as the PC keyboard gives it
            } else if (byte == 127) {
                out.push_back(dos_key(NamedKey::backspace));  // the Backspace key sends DEL
            } else if (byte == '\n') {
                out.push_back(dos_key(NamedKey::enter));  // after the terminal's CR-to-NL
            } else {
                out.push_back({false, byte});
            }
            return;
        case State::escape:
            if (byte == '[') {
                state_ = State::csi;
                params_[0] = params_[1] = 0;
                param_count_ = 0;
            } else if (byte == 'O') {
                state_ = State::ss3;
            } else {
                // ESC then another key (Alt+key on most terminals): both keys.
                state_ = State::ground;
                // The state is back at ground before the second byte is fed, so the recursion goes
                // one level deep. ESC ESC gives one Escape key and leaves the second ESC pending
                // as a possible start of a sequence.
                out.push_back({false, ESC});
                feed(byte, out);
            }
            return;
        case State::csi:
            if (byte >= '0' && byte <= '9') {
                if (param_count_ == 0) param_count_ = 1;
                int& p = params_[param_count_ - 1];
                // Digits stop counting once the value has reached 1000, so a parameter never
                // exceeds 9999 and cannot overflow however many digits arrive.
                if (p < 1000) p = p * 10 + (byte - '0');
            } else if (byte == ';') {
                if (param_count_ == 0) param_count_ = 1;
                // Gives the digits after ';' a place of their own: ESC [ 3 ; 5 ~ leaves 3 and 5,
                // and finish_csi, which looks only at the first, still finds Delete.
                if (param_count_ < 2) ++param_count_;
            } else if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::ground;
                finish_csi(byte, out);
            } else if (byte < 0x20 || byte > 0x3F) {
                state_ = State::ground;  // not a sequence after all: drop it
            }
            return;
        case State::ss3: {
            // An SS3 sequence is a single byte long, so the state ends here whether or not the
            // table knows the byte; an unknown one gives no key.
            state_ = State::ground;
            static constexpr FinalByte SS3[] = {{'P', NamedKey::f1},    {'Q', NamedKey::f2},
                                                {'R', NamedKey::f3},    {'S', NamedKey::f4},
                                                {'A', NamedKey::up},    {'B', NamedKey::down},
                                                {'C', NamedKey::right}, {'D', NamedKey::left},
                                                {'H', NamedKey::home},  {'F', NamedKey::end}};
            for (const FinalByte& k : SS3) {
                if (k.byte == byte) out.push_back(dos_key(k.key));
            }
            return;
        }
    }
}

void TerminalKeyDecoder::finish_csi(uint8_t final_byte, std::vector<DosKey>& out) {
    if (final_byte == 'Z') {  // Shift+Tab
        out.push_back(dos_key(NamedKey::tab, true));
        return;
    }
    static constexpr FinalByte LETTERS[] = {{'A', NamedKey::up},    {'B', NamedKey::down},
                                            {'C', NamedKey::right}, {'D', NamedKey::left},
                                            {'H', NamedKey::home},  {'F', NamedKey::end}};
    for (const FinalByte& k : LETTERS) {
        if (k.byte == final_byte) {
            out.push_back(dos_key(k.key));
            return;
        }
    }
    if (final_byte != '~') return;
    // ESC [ n ~ : editing keys and F1-F10 (vt220 numbering, gaps at 16 and 22).
    static constexpr struct {
        int number;
        NamedKey key;
    } TILDE[] = {{1, NamedKey::home}, {2, NamedKey::insert},  {3, NamedKey::del},
                 {4, NamedKey::end},  {5, NamedKey::page_up}, {6, NamedKey::page_down},
                 {7, NamedKey::home}, {8, NamedKey::end},     {11, NamedKey::f1},
                 {12, NamedKey::f2},  {13, NamedKey::f3},     {14, NamedKey::f4},
                 {15, NamedKey::f5},  {17, NamedKey::f6},     {18, NamedKey::f7},
                 {19, NamedKey::f8},  {20, NamedKey::f9},     {21, NamedKey::f10}};
    for (const auto& k : TILDE) {
        // A number in a gap, or a missing one (left at 0), matches no entry and gives no key.
        if (k.number == params_[0]) out.push_back(dos_key(k.key));
    }
}

void TerminalKeyDecoder::flush(std::vector<DosKey>& out) {
    if (state_ == State::escape) out.push_back({false, ESC});
    state_ = State::ground;
}

void PipeKeyDecoder::feed(uint8_t byte, std::vector<DosKey>& out) {
    // Worked out before after_cr_ is overwritten. CR LF gives one Enter, from the CR, which is
    // already 13; CR LF LF gives two, because the swallowed LF clears the flag.
    const bool lf_after_cr = after_cr_ && byte == '\n';
    after_cr_ = byte == '\r';
    if (lf_after_cr) return;
    if (byte == 0) {
        out.push_back({true, NUL_SCAN});
        return;
    }
    out.push_back({false, byte == '\n' ? uint8_t{13} : byte});
}

}  // namespace hosts
