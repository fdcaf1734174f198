// A fresh folder for one test's files, removed with all it holds (even after
// a test took away its write permission), and whole-file reads and writes.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix) {
        // The pid separates test processes running at once and the counter separates folders
        // within one process: prefix "db" in process 42 gives "db-42-0", then "db-42-1".
        root_ = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(count_++));
        // Pids get reused, so a killed run may have left a folder of this name.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~TempFolder() {
        // With an error code these calls report failure without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        // Entries can't be removed from a folder without write permission, so it is restored
        // first, on the root only.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }
    // A copy's destructor would delete the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_))
            names.push_back(e.path().filename());
        // Directory iteration order is unspecified.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    static inline int count_ = 0;
    std::filesystem::path root_;
};

// A file that can't be opened yields an empty vector, just as an empty file does.
inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Opening replaces old content; the temporary stream closes when this statement ends, so a
    // read can follow at once.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
