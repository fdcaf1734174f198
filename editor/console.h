// Console input and output of the editor: the terminal in text mode, the
// window and the BIOS teletype in graphics mode, both reached through DOS.
#pragma once
#include <cstddef>

// Thrown when input ends for good (the terminal's input closed, or the window
// was closed while a question was open): the program ends without saving.
struct InputEnded {};

// Thrown to end the program with a status, as exit() would, after the caller
// has restored what it must.
struct ProgramExit {
    int status;
};

// Text to standard output, flushed so that it shows before the next read.
void console_print(const char* text);
// Whether a key is waiting (DOS function 0Bh).
bool key_waiting();
// One key without echo (DOS function 08h); an extended key gives 0 first.
int read_key();
// One key press for a question or a "press a key" wait: as read_key, but an
// extended key's second code is taken too (the answer is then 0), so it is
// not left waiting to be read as the next typed character.
int read_answer();
// One whitespace-delimited word, echoed as it is typed, Backspace erasing.
// Leading white space is skipped. Stores at most size - 1 characters and the
// terminating zero; returns false (buffer empty) when the word was longer, so
// that an over-long name is never cut to another name.
bool read_word(char* buffer, size_t size);
