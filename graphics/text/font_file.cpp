/*
 * Opens a font by trying the name as given and then, for the two default fonts only, folders
 * derived from the running program's location and from the build settings, stopping at the first
 * fopen that succeeds.
 */
#include "graphics/text/font_file.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

std::string program_folder() {
    char path[4096];
    // readlink adds no terminating zero, so one byte of the buffer is held back for the one stored
    // below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return {};
    *slash = '\0';
    return path;
}

}  // namespace

FILE* open_font_file(const char* name) {
    if (FILE* f = std::fopen(name, "rb")) return f;
    if (std::strcmp(name, "v8x16.fnt") != 0 && std::strcmp(name, "sdflt.fnt") != 0) {
        return nullptr;
    }
    const std::string beside = program_folder();
    if (!beside.empty()) {
        if (FILE* f = std::fopen((beside + "/" + name).c_str(), "rb")) return f;
#ifdef STROKEFONT_DATADIR_RELATIVE
        // An installed tree moved as a whole: bin/ beside share/strokefont/.
        const std::string moved = beside + "/../" + STROKEFONT_DATADIR_RELATIVE + "/" + name;
        if (FILE* f = std::fopen(moved.c_str(), "rb")) return f;
#endif
    }
#ifdef STROKEFONT_DATADIR
    if (FILE* f = std::fopen((std::string(STROKEFONT_DATADIR) + "/" + name).c_str(), "rb")) {
        return f;
    }
#endif
    return nullptr;
}
