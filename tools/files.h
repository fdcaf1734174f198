// Whole-file input and output for the tools. Outputs go through the
// project's safe replacement: a failed write leaves the old file whole and
// nothing of ours behind; a device or pipe named as output is written, never
// removed. "-" stands for standard input or output.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// Reads all of `path` (at most `limit` bytes: a larger input is refused).
bool read_input(const std::string& path, std::string& out, std::string& error,
                size_t limit = size_t{256} << 20);

bool write_output(const std::string& path, std::string_view data, std::string& error);

}  // namespace kit
