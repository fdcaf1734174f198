// The text form of an FNT file: any text either compiles or is refused with
// the line it failed on, and what compiles decompiles to a canonical text that
// compiles to the same words again; any FNT file decompiles to a text that
// compiles back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/fnt_text.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "text form check failed: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fnt_text;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Words words;
    std::string error;
    if (words_from_text(text, words, error)) {
        const std::string canonical = text_from_words(words);
        Words again;
        if (!words_from_text(canonical, again, error)) fail("a decompiled text does not compile");
        if (again != words) fail("a decompiled text compiles to other words");
        if (text_from_words(again) != canonical) fail("the canonical text is not stable");
    } else if (error.rfind("line ", 0) != 0) {
        fail("a refused text names no line");
    }

    Bytes file;
    file.fill(0xFF);
    std::copy_n(data, std::min(size, file.size()), file.begin());
    Words decoded;
    if (!words_from_text(text_from_words(words_from_bytes(file)), decoded, error)) {
        fail("a decompiled FNT file does not compile");
    }
    if (bytes_from_words(decoded) != file) fail("decompile then compile changes the bytes");
    return 0;
}
