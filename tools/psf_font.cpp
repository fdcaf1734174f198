// The PSF reader: header, glyphs and the Unicode table.
#include "tools/psf_font.h"

#include <cstddef>

namespace psf {

namespace {

// Reads four bytes, lowest first, without a bounds check, so the caller must know that at + 3 is
// inside d. The cast on the top byte keeps its shift out of the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence at d[pos] (pos advanced); 0xFFFFFFFF if malformed.
char32_t utf8(const std::vector<uint8_t>& d, size_t& pos, size_t end) {
    const uint8_t b = d[pos++];
    // The lead byte's top bits give the number of continuation bytes: E2 >> 4 is 14, so two
    // follow. A stray continuation byte matches no case and gives -1.
    int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0) return 0xFFFFFFFF;
    // The mask drops the length bits and keeps the payload. For E2 96 BA, more is 2, the mask 0F
    // leaves 2, and the two steps below give 96 and then 25BA (hex).
    char32_t cp = more == 0 ? b : b & (0x3F >> more);
    for (; more > 0; --more) {
        if (pos >= end || (d[pos] & 0xC0) != 0x80) return 0xFFFFFFFF;
        cp = (cp << 6) | (d[pos++] & 0x3F);
    }
    return cp;
}

}  // namespace

bool parse_font(const std::vector<uint8_t>& d, const std::string& name, Font& font,
                std::string& error) {
    font.name = name;
    size_t count = 0;
    size_t height = 0;
    size_t width = 0;
    size_t glyph_bytes = 0;
    size_t offset = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        count = (d[2] & 1) ? 512 : 256;
        if (!(d[2] & 2)) return error = name + ": no Unicode table", false;
        height = d[3];
        width = 8;
        glyph_bytes = height;
        offset = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
        psf2 = true;
        // The glyphs start where the header says, so a header longer than 32 bytes is skipped
        // correctly.
        offset = le32(d, 8);
        if (!(le32(d, 12) & 1)) return error = name + ": no Unicode table", false;
        count = le32(d, 16);
        glyph_bytes = le32(d, 20);
        height = le32(d, 24);
        width = le32(d, 28);
    } else {
        return error = name + ": not a PSF font", false;
    }
    // Must stay ahead of the copy below, which writes HEIGHT rows into fixed arrays of that size.
    if (width != 8 || height != HEIGHT || glyph_bytes != HEIGHT) {
        return error = name + ": glyphs are not 8 x 16", false;
    }
    // Covers every glyph read below. A 256-glyph PSF1 file needs at least 4 + 256 * 16 = 4100
    // bytes.
    if (offset + count * glyph_bytes > d.size()) return error = name + ": truncated", false;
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
                // FF and FE cannot occur in UTF-8, so they are tested before decoding, which would
                // reject them as malformed.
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
                if (cp == 0xFFFFFFFF) return error = name + ": bad UTF-8 in table", false;
            } else {
                if (pos + 1 >= d.size()) return error = name + ": truncated table", false;
                cp = d[pos] | (d[pos + 1] << 8);
                pos += 2;
                if (cp == 0xFFFF) break;
                if (cp == 0xFFFE) {
                    // Stays set until the glyph's terminator, so later sequences of the same glyph
                    // are skipped too.
                    in_sequence = true;
                    continue;
                }
            }
            // emplace leaves an existing entry alone, so the lowest-numbered glyph keeps a code
            // point listed twice.
            if (!in_sequence) font.index.emplace(cp, g);
        }
    }
    return true;
}

}  // namespace psf
