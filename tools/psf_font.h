// The reader of Linux console fonts (PSF1, or PSF2 with a Unicode table) that
// psf2fnt builds its bitmap font from: glyphs of 8 x 16 pixels and the code
// points each one stands for.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace psf {

constexpr int HEIGHT = 16;  // scan lines of the glyphs read

struct Font {
    std::string name;
    std::vector<std::array<uint8_t, HEIGHT>> glyphs;
    std::map<char32_t, size_t> index;  // code point -> glyph (first mapping wins)
};

// Decodes a whole font file already read (and decompressed) into `data`;
// false with a message naming `name` when it is not an 8 x 16 PSF font with
// a Unicode table, or is cut short.
bool parse_font(const std::vector<uint8_t>& data, const std::string& name, Font& font,
                std::string& error);

}  // namespace psf
