// psf2fnt: builds a 256-glyph 8 x 16 bitmap font in the IBM PC code page 437
// layout from Linux console fonts (PSF1 or PSF2 with a Unicode table, plain or
// gzip-compressed).
//
//   psf2fnt OUT.fnt FONT.psf.gz [MORE.psf.gz ...]     (psf2fnt --help)
//
// For every code page position the Unicode code point it stands for is looked
// up, and then its listed stand-ins, in the fonts in the order given; the
// first font that has a glyph supplies it. Position 0 is left empty. The
// output is 256 x 16 bytes with no header: glyph c at byte 16 c, one byte per
// scan line from the top, bit 7 leftmost. Exit status 1 on any failure.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/cp437.h"
#include "tools/files.h"
#include "tools/psf_font.h"

namespace {

constexpr int GLYPHS = 256;
constexpr int HEIGHT = psf::HEIGHT;

using kit::CP437;

// Stand-ins tried when a font lacks the proper code point.
const std::map<char32_t, std::vector<char32_t>> STAND_INS = {
    {0x25BA, {0x25B6, 0x25B8}},  // black right-pointing pointer: triangles
    {0x25C4, {0x25C0, 0x25C2}},  // black left-pointing pointer
    {0x2219, {0x00B7}},          // bullet operator: middle dot
    {0x00DF, {0x03B2}},          // sharp s: beta
    {0x00B5, {0x03BC}},          // micro sign: mu
    {0x03A9, {0x2126}},          // omega: ohm sign
    {0x00A0, {0x0020}},          // no-break space: space
};

bool read_all(const std::string& path, std::vector<uint8_t>& out) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads plain files unchanged
    if (f == nullptr) return false;
    uint8_t chunk[65536];
    int got;
    while ((got = gzread(f, chunk, sizeof chunk)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    const bool ok = got == 0;
    gzclose(f);
    return ok;
}

bool load_font(const std::string& path, psf::Font& font, std::string& error) {
    std::vector<uint8_t> d;
    if (!read_all(path, d)) return error = "cannot read " + path, false;
    return psf::parse_font(d, path, font, error);
}

const std::array<uint8_t, HEIGHT>* find_glyph(const std::vector<psf::Font>& fonts, char32_t cp) {
    std::vector<char32_t> wanted{cp};
    if (auto it = STAND_INS.find(cp); it != STAND_INS.end()) {
        wanted.insert(wanted.end(), it->second.begin(), it->second.end());
    }
    for (char32_t w : wanted) {
        for (const psf::Font& f : fonts) {
            if (auto it = f.index.find(w); it != f.index.end()) return &f.glyphs[it->second];
        }
    }
    return nullptr;
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: psf2fnt OUT.fnt FONT.psf[.gz] [MORE.psf[.gz] ...]\n\n"
                 "Builds a 256-glyph 8 x 16 bitmap font in the code page 437 layout from\n"
                 "Linux console fonts (PSF1 or PSF2 with a Unicode table, plain or gzip).\n"
                 "Each position takes its glyph from the first font that has the character\n"
                 "(or a stand-in). OUT is replaced only once written in full. Exit status 1\n"
                 "on any failure, 2 on a wrong command line. --version prints the version.\n");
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
            std::printf("psf2fnt %s\n", STROKEFONT_VERSION);
            return 0;
        }
    }
    if (argc < 3) {
        usage(stderr);
        return 2;
    }
    std::vector<psf::Font> fonts(static_cast<size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        std::string error;
        if (!load_font(argv[i], fonts[static_cast<size_t>(i - 2)], error)) {
            std::fprintf(stderr, "psf2fnt: %s\n", error.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> out(GLYPHS * HEIGHT, 0);
    bool complete = true;
    for (int c = 1; c < GLYPHS; ++c) {
        const auto* glyph = find_glyph(fonts, CP437[c]);
        if (glyph == nullptr) {
            std::fprintf(stderr, "psf2fnt: no glyph for %02X (U+%04X)\n", c,
                         static_cast<unsigned>(CP437[c]));
            complete = false;
            continue;
        }
        for (int r = 0; r < HEIGHT; ++r)
            out[static_cast<size_t>(c) * HEIGHT + static_cast<size_t>(r)] = (*glyph)[r];
    }
    if (!complete) return 1;
    std::string error;
    if (!kit::write_output(argv[1],
                           std::string_view(reinterpret_cast<const char*>(out.data()), out.size()),
                           error)) {
        std::fprintf(stderr, "psf2fnt: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
