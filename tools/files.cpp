/*
 * Moves whole files between named paths or the standard streams and memory, returning false with a
 * one-line message on failure. Input is gathered in chunks under a size cap. Output to a named
 * path goes through files::ReplacingFile and counts as done only once commit() succeeds.
 */
#include "tools/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "graphics/core/replace_file.h"

namespace kit {

namespace {

std::string reason(int err) {
    return err != 0 ? std::string(": ") + std::strerror(err) : std::string();
}

}  // namespace

bool read_input(const std::string& path, std::string& out, std::string& error, size_t limit) {
    out.clear();
    const bool from_stdin = path == "-";
    errno = 0;
    std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path + reason(errno);
        return false;
    }
    char chunk[65536];
    size_t got;
    bool too_big = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before appending, so out never grows past limit; an input of exactly limit bytes
        // passes.
        if (out.size() + got > limit) {
            too_big = true;
            break;
        }
        out.append(chunk, got);
    }
    // Both are taken before fclose, which can change errno and ends the stream's life.
    const int err = errno;
    const bool failed = std::ferror(f) != 0;
    if (!from_stdin) std::fclose(f);
    if (too_big) {
        error = path + ": larger than " + std::to_string(limit >> 20) + " MiB";
        return false;
    }
    if (failed) {
        error = "cannot read " + path + reason(err);
        return false;
    }
    return true;
}

bool write_output(const std::string& path, std::string_view data, std::string& error) {
    if (path == "-") {
        if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
            std::fflush(stdout) != 0) {
            error = "cannot write to standard output" + reason(errno);
            return false;
        }
        return true;
    }
    errno = 0;
    files::ReplacingFile out(path.c_str(), files::ReplacingFile::Fallback::refuse);
    if (out.get() == nullptr) {
        error = "cannot write " + path + reason(errno);
        return false;
    }
    errno = 0;
    // Writing one item of data.size() bytes makes a partial write return 0. Empty data skips the
    // call, because fwrite returns 0 for a zero size.
    const bool written = data.empty() || std::fwrite(data.data(), data.size(), 1, out.get()) == 1;
    const int err = errno;
    if (!written || !out.commit()) {
        error = "cannot write " + path + reason(err != 0 ? err : errno);
        return false;
    }
    return true;
}

}  // namespace kit
