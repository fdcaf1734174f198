#include "graphics/core/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace files {

namespace {

// The file a name stands for, following symbolic links (to a file that may
// not exist yet); empty for a chain of links that does not end.
std::string resolve_links(std::string path) {
    constexpr int MAX_LINKS = 40;  // as the kernel's own limit
    for (int i = 0; i < MAX_LINKS; ++i) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) return {};
        path = to.is_absolute() ? to.string() : (fs::path(path).parent_path() / to).string();
    }
    return {};
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const char* name, Fallback fallback) {
    if (name == nullptr || *name == '\0') return;
    target_ = resolve_links(name);
    if (target_.empty()) return;
    struct stat st;
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (exists) {
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
            file_ = std::fopen(target_.c_str(), "wb");
            return;
        }
        if (!S_ISREG(st.st_mode)) return;
        // Opening for update tells whether we may write it, without a change.
        std::FILE* probe = std::fopen(target_.c_str(), "r+b");
        if (probe == nullptr) return;
        std::fclose(probe);
    }
    std::string pattern = target_ + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        if (exists && fallback == Fallback::in_place) file_ = std::fopen(target_.c_str(), "wb");
        return;
    }
    // mkstemp makes the file private; it takes the old file's mode, or the
    // one "wb" would give a new file.
    fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode());
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        close(fd);
        unlink(pattern.c_str());
        return;
    }
    temp_ = pattern;
}

ReplacingFile::~ReplacingFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

bool ReplacingFile::commit() {
    if (file_ == nullptr) return false;
    bool written = std::fflush(file_) == 0;
    // On disk before it replaces the old file, so that a crash just after
    // the rename cannot leave an empty file in its place.
    if (!temp_.empty()) written = fsync(fileno(file_)) == 0 && written;
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    if (!written || temp_.empty()) return written;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    temp_.clear();
    return true;
}

}  // namespace files
