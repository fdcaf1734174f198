// fnttext: converts a stroke font between its FNT file and its text form.
//
//   fnttext compile FONT.txt FONT.fnt     text form -> 6,144-byte FNT file
//   fnttext decompile FONT.fnt FONT.txt   FNT file -> text form ("-": stdout)
//
// The same commands as strokefont's compile and decompile, under the name
// the build and older scripts use. Exit status 0 done, 1 failed, 2 a wrong
// command line.
#include <cstdio>
#include <string>

#include "tools/fnt_commands.h"

namespace {

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: fnttext compile FONT.txt FONT.fnt     text form -> FNT file\n"
                 "       fnttext decompile FONT.fnt FONT.txt   FNT file -> text form\n\n"
                 "compile: %s\n\ndecompile: %s\n\n"
                 "(These are strokefont's compile and decompile; see strokefont --help.)\n"
                 "--version prints the version.\n",
                 kit::COMPILE_HELP, kit::DECOMPILE_HELP);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("fnttext %s\n", STROKEFONT_VERSION);
            return 0;
        }
    }
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode == "compile") return kit::compile_text("fnttext compile", argv[2], argv[3]);
    if (mode == "decompile") return kit::decompile_fnt("fnttext decompile", argv[2], argv[3]);
    usage(stderr);
    return 2;
}
