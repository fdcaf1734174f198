// The source tree as text, for the tests that check what files include and
// what the reference documents: the sources of a folder, the includes of a
// file, and the public headers the build installs.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tree {

inline const std::filesystem::path& root() {
    static const std::filesystem::path r = STROKEFONT_SOURCE_DIR;
    return r;
}

inline std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The C++ sources (.cpp, .h) under `folder`, as paths from the top.
inline std::vector<std::string> sources_under(const std::string& folder) {
    std::vector<std::string> out;
    const std::filesystem::path base = root() / folder;
    if (!std::filesystem::exists(base)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
            out.push_back(std::filesystem::relative(entry.path(), root()).generic_string());
        }
    }
    return out;
}

// The files named in `#include "..."` lines (quotes only: the tree's own).
inline std::vector<std::string> quoted_includes(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#') continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
        const size_t open = line.find('"', at + 7);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

// The headers the build installs for programs (the libraries' public header
// sets, comma-separated in STROKEFONT_PUBLIC_HEADERS), as paths from the top.
inline std::vector<std::string> public_headers() {
    std::vector<std::string> out;
    std::istringstream list(STROKEFONT_PUBLIC_HEADERS);
    for (std::string path; std::getline(list, path, ',');) {
        if (!path.empty()) {
            out.push_back(std::filesystem::relative(path, root()).generic_string());
        }
    }
    return out;
}

}  // namespace tree
