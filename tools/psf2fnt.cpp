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

namespace {

constexpr int GLYPHS = 256;
constexpr int HEIGHT = 16;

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

struct Font {
    std::string name;
    std::vector<std::array<uint8_t, HEIGHT>> glyphs;
    std::map<char32_t, size_t> index;  // code point -> glyph (first mapping wins)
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

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence at d[pos] (pos advanced); 0xFFFFFFFF if malformed.
char32_t utf8(const std::vector<uint8_t>& d, size_t& pos, size_t end) {
    const uint8_t b = d[pos++];
    int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0) return 0xFFFFFFFF;
    char32_t cp = more == 0 ? b : b & (0x3F >> more);
    for (; more > 0; --more) {
        if (pos >= end || (d[pos] & 0xC0) != 0x80) return 0xFFFFFFFF;
        cp = (cp << 6) | (d[pos++] & 0x3F);
    }
    return cp;
}

bool load_font(const std::string& path, Font& font, std::string& error) {
    std::vector<uint8_t> d;
    if (!read_all(path, d)) return error = "cannot read " + path, false;
    font.name = path;
    size_t count = 0;
    size_t height = 0;
    size_t width = 0;
    size_t glyph_bytes = 0;
    size_t offset = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        count = (d[2] & 1) ? 512 : 256;
        if (!(d[2] & 2)) return error = path + ": no Unicode table", false;
        height = d[3];
        width = 8;
        glyph_bytes = height;
        offset = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
        psf2 = true;
        offset = le32(d, 8);
        if (!(le32(d, 12) & 1)) return error = path + ": no Unicode table", false;
        count = le32(d, 16);
        glyph_bytes = le32(d, 20);
        height = le32(d, 24);
        width = le32(d, 28);
    } else {
        return error = path + ": not a PSF font", false;
    }
    if (width != 8 || height != HEIGHT || glyph_bytes != HEIGHT) {
        return error = path + ": glyphs are not 8 x 16", false;
    }
    if (offset + count * glyph_bytes > d.size()) return error = path + ": truncated", false;
    font.glyphs.resize(count);
    for (size_t g = 0; g < count; ++g) {
        for (size_t r = 0; r < HEIGHT; ++r)
            font.glyphs[g][r] = d[offset + g * glyph_bytes + r];
    }
    // The table: per glyph, single code points, then optional sequences
    // (ignored), ended by a terminator. PSF1 uses 16-bit words (FFFE starts a
    // sequence, FFFF ends the glyph), PSF2 UTF-8 (FE and FF).
    size_t pos = offset + count * glyph_bytes;
    for (size_t g = 0; g < count && pos < d.size(); ++g) {
        bool in_sequence = false;
        while (pos < d.size()) {
            char32_t cp;
            if (psf2) {
                if (d[pos] == 0xFF) {
                    ++pos;
                    break;
                }
                if (d[pos] == 0xFE) {
                    ++pos;
                    in_sequence = true;
                    continue;
                }
                cp = utf8(d, pos, d.size());
                if (cp == 0xFFFFFFFF) return error = path + ": bad UTF-8 in table", false;
            } else {
                if (pos + 1 >= d.size()) return error = path + ": truncated table", false;
                cp = d[pos] | (d[pos + 1] << 8);
                pos += 2;
                if (cp == 0xFFFF) break;
                if (cp == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
            }
            if (!in_sequence) font.index.emplace(cp, g);
        }
    }
    return true;
}

const std::array<uint8_t, HEIGHT>* find_glyph(const std::vector<Font>& fonts, char32_t cp) {
    std::vector<char32_t> wanted{cp};
    if (auto it = STAND_INS.find(cp); it != STAND_INS.end()) {
        wanted.insert(wanted.end(), it->second.begin(), it->second.end());
    }
    for (char32_t w : wanted) {
        for (const Font& f : fonts) {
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
                 "on any failure, 2 on a wrong command line.\n");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
    }
    if (argc < 3) {
        usage(stderr);
        return 2;
    }
    std::vector<Font> fonts(static_cast<size_t>(argc - 2));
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
            out[static_cast<size_t>(c * HEIGHT + r)] = (*glyph)[r];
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
