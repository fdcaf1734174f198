// compile and decompile, shared by strokefont and fnttext. fnttext builds the
// library's default stroke font, so these need nothing of the library.
#pragma once
#include <string>

namespace kit {

// Each returns the exit status (0 done, 1 failed with a message on stderr
// that starts with `program`).
int compile_text(const std::string& program, const std::string& in, const std::string& out);
int decompile_fnt(const std::string& program, const std::string& in, const std::string& out);

extern const char* const COMPILE_HELP;
extern const char* const DECOMPILE_HELP;

}  // namespace kit
