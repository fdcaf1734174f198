#include "graphics/core/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// A device or a pipe, opened without waiting: a pipe nobody reads fails at
// once (ENXIO) instead of blocking until a reader comes. Once open, writes
// block as usual.
std::FILE* open_stream(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    std::FILE* f = nullptr;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) f = fdopen(fd, "wb");
    if (f == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

}  // namespace

// The first failure is the one to report; errno says it too, for callers
// that look there.
void ReplacingFile::fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    errno = error_;
}

ReplacingFile::ReplacingFile(const char* name, Fallback fallback) {
    if (name == nullptr || *name == '\0') {
        fail(ENOENT);
        return;
    }
    target_ = resolve_links(name);
    if (target_.empty()) {
        fail(ELOOP);
        return;
    }
    struct stat st;
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (exists) {
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
            file_ = open_stream(target_);
            if (file_ == nullptr) fail(errno);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            fail(S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
            return;
        }
        // Opening for update tells whether we may write it, without a change.
        std::FILE* probe = std::fopen(target_.c_str(), "r+b");
        if (probe == nullptr) {
            fail(errno);
            return;
        }
        std::fclose(probe);
    }
    std::string pattern = target_ + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        const int error = errno;
        if (exists && fallback == Fallback::in_place) file_ = std::fopen(target_.c_str(), "wb");
        if (file_ == nullptr) fail(exists && fallback == Fallback::in_place ? errno : error);
        return;
    }
    // mkstemp makes the file private; it takes the old file's mode, or the
    // one "wb" would give a new file.
    fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode());
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        fail(errno);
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
    // A write that failed earlier leaves the stream's error flag; its errno
    // is gone, but the flush below usually meets the same cause again.
    bool written = !std::ferror(file_);
    if (std::fflush(file_) != 0) {
        fail(errno);
        written = false;
    }
    // On disk before it replaces the old file, so that a crash just after
    // the rename cannot leave an empty file in its place.
    if (!temp_.empty() && fsync(fileno(file_)) != 0) {
        fail(errno);
        written = false;
    }
    if (std::fclose(file_) != 0) {
        fail(errno);
        written = false;
    }
    file_ = nullptr;
    if (!written) {
        fail(EIO);
        return false;
    }
    if (temp_.empty()) return true;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        fail(errno);
        return false;
    }
    temp_.clear();
    return true;
}

}  // namespace files
