// The command line of strokefont: parses arguments, calls the library, prints.
#pragma once
#include <string>
#include <vector>

namespace kit {

// Runs `strokefont ARGS...`; the exit status: 0 done, 1 failed (or problems
// found by check), 2 the command line was wrong.
int strokefont_main(const std::vector<std::string>& args);

}  // namespace kit
