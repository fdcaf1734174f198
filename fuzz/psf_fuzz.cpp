// The console-font reader of psf2fnt: any bytes are decoded or refused with a
// message, and a decoded font's Unicode table points only at its glyphs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    psf::Font font;
    std::string error;
    if (!psf::parse_font(bytes, "input.psf", font, error)) {
        if (error.empty()) {
            std::fprintf(stderr, "psf check failed: refused without a message\n");
            std::abort();
        }
        return 0;
    }
    for (const auto& [code_point, glyph] : font.index) {
        if (glyph >= font.glyphs.size()) {
            std::fprintf(stderr, "psf check failed: U+%04X names glyph %zu of %zu\n",
                         static_cast<unsigned>(code_point), glyph, font.glyphs.size());
            std::abort();
        }
    }
    return 0;
}
