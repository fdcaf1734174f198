/*
 * Converts between the text form and the binary FNT file, each way reading the whole input,
 * converting it in memory and writing last. A bad input therefore ends the command before
 * write_output is reached. Failures go through fail, whose 1 becomes the exit status.
 */
#include "tools/fnt_commands.h"

#include <cstdio>

#include "tools/files.h"
#include "tools/fnt_text.h"

namespace kit {

namespace {

int fail(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return 1;
}

}  // namespace

const char* const COMPILE_HELP =
    "The text form is one block per glyph (\"glyph 65 'A'\") and one stroke per line "
    "(\"ax,ay bx,by\", x rightward, y upward, 0..15; \"end\" for an empty slot before a "
    "later stroke). A malformed line is refused with its number and what was expected "
    "there. \"-\" reads standard input.";
const char* const DECOMPILE_HELP =
    "Writes the canonical text form: compiling it gives back the same bytes. The input must "
    "be exactly 6144 bytes. \"-\" writes to standard output.";

int compile_text(const std::string& program, const std::string& in, const std::string& out) {
    std::string text, error;
    if (!read_input(in, text, error)) return fail(program, error);
    fnt_text::Words words;
    if (!fnt_text::words_from_text(text, words, error)) return fail(program, in + ": " + error);
    const fnt_text::Bytes bytes = fnt_text::bytes_from_words(words);
    if (!write_output(out,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      error)) {
        return fail(program, error);
    }
    return 0;
}

int decompile_fnt(const std::string& program, const std::string& in, const std::string& out) {
    std::string data, error;
    // The cap sits well above 6144, so a file of 7000 bytes still reaches the size check and has
    // its exact size reported.
    if (!read_input(in, data, error, size_t{1} << 20)) return fail(program, error);
    // The copy loop relies on this check: it reads data up to index 6143.
    if (data.size() != fnt_text::FILE_BYTES) {
        return fail(program,
                    in + ": " + std::to_string(data.size()) + " bytes; an FNT file has 6144");
    }
    fnt_text::Bytes bytes;
    // Where char is signed, byte 0xFF arrives as -1 and the cast restores 255.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(data[i]);
    if (!write_output(out, fnt_text::text_from_words(fnt_text::words_from_bytes(bytes)), error)) {
        return fail(program, error);
    }
    return 0;
}

}  // namespace kit
