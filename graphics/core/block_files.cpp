// A block of memory written to a named file and read back: the file holds
// the block's bytes and nothing else. Failures are drawn with put_text at the
// text cursor and reported through the result; the program goes on.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "graphics/core/graphics.h"

namespace fs = std::filesystem;

namespace {

// The file that `name` stands for: a symbolic link is written through, so
// the link stays and its target gets the new contents.
fs::path resolve_target(const char* name, std::error_code& ec) {
    fs::path target(name);
    if (fs::is_symlink(fs::symlink_status(target, ec))) return fs::weakly_canonical(target, ec);
    ec.clear();
    return target;
}

// Creates a new file beside the target, never one that exists already.
std::FILE* create_temporary(const fs::path& target, fs::path& temp) {
    for (int n = 0; n < 100; ++n) {
        temp = target;
        temp += ".~" + std::to_string(n);
        if (std::FILE* f = std::fopen(temp.c_str(), "wbx")) return f;
        if (errno != EEXIST) break;
    }
    temp.clear();
    return nullptr;
}

// The stream the block goes to. A regular file (or a name not taken yet) is
// replaced through a temporary beside it, which `temp` then names; an
// existing file must be writable, which opening it for update checks without
// changing it. A device or pipe is written directly (temp empty).
std::FILE* open_for_writing(const fs::path& target, fs::path& temp) {
    temp.clear();
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    switch (st.type()) {
        case fs::file_type::not_found:
            return create_temporary(target, temp);
        case fs::file_type::regular: {
            std::FILE* f = std::fopen(target.c_str(), "r+b");
            if (f == nullptr) return nullptr;
            std::fclose(f);
            return create_temporary(target, temp);
        }
        case fs::file_type::character:
        case fs::file_type::block:
        case fs::file_type::fifo:
            return std::fopen(target.c_str(), "wb");
        default:
            return nullptr;
    }
}

}  // namespace

// A failed write leaves an old file as it was: the block goes to a new file
// in the target's folder, which replaces the target only once it is
// complete, and keeps the old file's permissions. A size of 0 writes an
// empty file.
int write_block(const char* name, const void* data, uint16_t size) {
    std::error_code ec;
    fs::path target, temp;
    std::FILE* f = nullptr;
    if (name != nullptr && *name != '\0') {
        target = resolve_target(name, ec);
        if (!ec) f = open_for_writing(target, temp);
    }
    if (f == nullptr) {
        put_text("Could not Open File");
        return 0;
    }

    bool written = size == 0 || std::fwrite(data, size, 1, f) == 1;
    written = std::fflush(f) == 0 && written;
    written = std::fclose(f) == 0 && written;
    if (written && !temp.empty()) {
        const fs::file_status old = fs::status(target, ec);
        if (fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
        ec.clear();
        fs::rename(temp, target, ec);
        written = !ec;
    }
    if (!written) {
        if (!temp.empty()) fs::remove(temp, ec);
        put_text("Write Error");
        return 0;
    }
    return 1;
}

// Fills the buffer with the first size bytes of the file. A file shorter
// than that is refused before anything is read, so the buffer is left as it
// was (unless the file shrinks while it is read). A size of 0 reads nothing.
int read_block(const char* name, void* buffer, uint16_t size) {
    std::FILE* f = name != nullptr ? std::fopen(name, "rb") : nullptr;
    if (f == nullptr) {
        put_text("could not open file\n");
        return 0;
    }
    bool whole = true;
    if (size != 0) {
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long length = std::ftell(f);
            whole = length < 0 || length >= static_cast<long>(size);
            std::rewind(f);
        }
        whole = whole && std::fread(buffer, size, 1, f) == 1;
    }
    std::fclose(f);
    if (!whole) {
        put_text("File read error");
        return 0;
    }
    return 1;
}
