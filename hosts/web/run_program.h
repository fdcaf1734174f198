// Runs a DOS-style program on an emulated PC in a web page.
#pragma once
#include <functional>

namespace web {

// Runs `program` on a new machine shown in the page. When it ends, the
// terminal says so with its status, and a key starts it again on a new
// machine: the page has no shell to return to. Never returns.
[[noreturn]] void run_program(const char* name, const std::function<int()>& program);

}  // namespace web
