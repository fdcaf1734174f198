// A program's title as a host shows it.
#pragma once
#include <string>

namespace hosts {

// The bytes a program gave as its title, as UTF-8 for a window or a page:
// valid UTF-8 is kept, a byte that starts no character becomes U+FFFD, and
// so does every control character.
std::string title_as_utf8(const std::string& bytes);

}  // namespace hosts
