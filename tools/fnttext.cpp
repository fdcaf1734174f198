// fnttext: converts a stroke font between its FNT file and its text form.
//
//   fnttext compile FONT.txt FONT.fnt     text form -> 6,144-byte FNT file
//   fnttext decompile FONT.fnt FONT.txt   FNT file -> text form ("-": stdout)
//
// Exit status 0 on success, 1 with a message on stderr otherwise; a failed
// write leaves no partial output file behind.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/fnt_text.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "fnttext: %s\n", message.c_str());
    return 1;
}

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const void* data, size_t size) {
    if (path == "-") return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, size, 1, f) == 1;
    if (std::fclose(f) != 0 || !written) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

int compile(const std::string& in, const std::string& out) {
    std::string text;
    if (!read_file(in, text)) return fail("cannot read " + in);
    fnt_text::Words words;
    std::string error;
    if (!fnt_text::words_from_text(text, words, error)) return fail(in + ": " + error);
    const fnt_text::Bytes bytes = fnt_text::bytes_from_words(words);
    if (!write_file(out, bytes.data(), bytes.size())) return fail("cannot write " + out);
    return 0;
}

int decompile(const std::string& in, const std::string& out) {
    std::string data;
    if (!read_file(in, data)) return fail("cannot read " + in);
    if (data.size() != fnt_text::FILE_BYTES) {
        return fail(in + ": " + std::to_string(data.size()) + " bytes, an FNT file has 6144");
    }
    fnt_text::Bytes bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(data[i]);
    const std::string text = fnt_text::text_from_words(fnt_text::words_from_bytes(bytes));
    if (!write_file(out, text.data(), text.size())) return fail("cannot write " + out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode == "compile") return compile(argv[2], argv[3]);
    if (mode == "decompile") return decompile(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: %s compile FONT.txt FONT.fnt\n"
                 "       %s decompile FONT.fnt FONT.txt\n",
                 argv[0], argv[0]);
    return 1;
}
