// A block of memory written to a named file and read back: the file holds
// the block's bytes and nothing else. Failures are drawn with put_text at the
// text cursor and reported through the result; the program goes on.
#include <cstdio>

#include "graphics/core/internal.h"
#include "graphics/core/replace_file.h"

// A failed write leaves an old file as it was, and the file written keeps the
// old one's permissions (files::ReplacingFile). A size of 0 writes an empty
// file.
int write_block(const char* name, const void* data, uint16_t size) {
    files::ReplacingFile out(name, files::ReplacingFile::Fallback::refuse);
    if (out.get() == nullptr) {
        put_text("Could not Open File");
        return 0;
    }
    const bool written = size == 0 || std::fwrite(data, size, 1, out.get()) == 1;
    if (!written || !out.commit()) {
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
