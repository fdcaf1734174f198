// The readable text form of an FNT stroke font, and its conversion to and
// from the 6,144-byte FNT file (128 glyphs of 24 little-endian words).
//
// Text form, one glyph a block, glyphs in code order, empty glyphs omitted:
//
//   # comment lines (only before the first glyph)
//   glyph 65 'A'
//     0,0 3,7
//     3,7 6,0
//
// Each stroke line is "ax,ay bx,by": point A (the word's bits 0-3, 4-7) and
// point B (bits 8-11, 12-15) in the file's own convention, x growing
// rightward, y growing upward, 0..15 each. A slot holding STROKE_END before
// a later stroke is written "end", so every FNT file has a text form and
// text_from_fnt(fnt_from_text(t)) == t for every canonical text t.
//
// Header-only so that the tool and the tests share one codec.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace fnt_text {

constexpr int GLYPHS = 128;
constexpr int SLOTS = 24;
constexpr int FILE_BYTES = GLYPHS * SLOTS * 2;  // 6,144
constexpr uint16_t STROKE_END = 0xFFFF;

using Words = std::array<uint16_t, GLYPHS * SLOTS>;  // glyph g slot s at 24 g + s
using Bytes = std::array<uint8_t, FILE_BYTES>;

// The header text_from_fnt writes; a canonical text starts with it.
inline const char* const HEADER =
    "# Stroke font, text form of an FNT file: one block per non-empty glyph,\n"
    "# one stroke per line as \"ax,ay bx,by\" (x rightward, y upward, 0..15);\n"
    "# \"end\" marks an empty slot that a later stroke follows.\n";

inline uint16_t stroke_word(int ax, int ay, int bx, int by) {
    return static_cast<uint16_t>(ax | (ay << 4) | (bx << 8) | (by << 12));
}

inline Bytes bytes_from_words(const Words& w) {
    Bytes b{};
    for (size_t i = 0; i < w.size(); ++i) {
        b[2 * i] = static_cast<uint8_t>(w[i]);
        b[2 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
    }
    return b;
}

inline Words words_from_bytes(const Bytes& b) {
    Words w{};
    for (size_t i = 0; i < w.size(); ++i) {
        w[i] = static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    }
    return w;
}

inline std::string glyph_label(int code) {
    std::string s = "glyph " + std::to_string(code);
    if (code > 32 && code < 127) s += std::string(" '") + static_cast<char>(code) + "'";
    if (code == 32) s += " space";
    return s;
}

inline std::string text_from_words(const Words& w) {
    std::string out = HEADER;
    for (int g = 0; g < GLYPHS; ++g) {
        int last = -1;  // last slot that holds a stroke
        for (int s = 0; s < SLOTS; ++s) {
            if (w[g * SLOTS + s] != STROKE_END) last = s;
        }
        if (last < 0) continue;
        out += '\n';
        out += glyph_label(g);
        out += '\n';
        for (int s = 0; s <= last; ++s) {
            const uint16_t v = w[g * SLOTS + s];
            char line[32];
            if (v == STROKE_END) {
                std::snprintf(line, sizeof line, "  end\n");
            } else {
                std::snprintf(line, sizeof line, "  %d,%d %d,%d\n", v & 0xF, (v >> 4) & 0xF,
                              (v >> 8) & 0xF, v >> 12);
            }
            out += line;
        }
    }
    return out;
}

// Parses a text form into words; false with a message naming the line on the
// first error. Every slot not given holds STROKE_END.
inline bool words_from_text(const std::string& text, Words& w, std::string& error) {
    w.fill(STROKE_END);
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    int glyph = -1;
    int slot = 0;
    std::array<bool, GLYPHS> seen{};
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_no;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        if (line[first] == '#') {
            if (glyph >= 0) return fail("comments go before the first glyph");
            continue;
        }
        if (line.compare(first, 6, "glyph ") == 0) {
            int code = -1;
            int used = 0;
            if (std::sscanf(line.c_str() + first + 6, "%d%n", &code, &used) != 1 || code < 0 ||
                code >= GLYPHS) {
                return fail("glyph code must be 0..127");
            }
            if (code <= glyph) return fail("glyphs must come in rising code order");
            if (seen[static_cast<size_t>(code)]) return fail("glyph given twice");
            seen[static_cast<size_t>(code)] = true;
            glyph = code;
            slot = 0;
            continue;
        }
        if (glyph < 0) return fail("stroke before the first glyph");
        if (slot >= SLOTS) return fail("more than 24 strokes in glyph " + std::to_string(glyph));
        uint16_t word;
        if (line.compare(first, std::string::npos, "end") == 0) {
            word = STROKE_END;
        } else {
            int ax, ay, bx, by, used = 0;
            if (std::sscanf(line.c_str() + first, "%d,%d %d,%d%n", &ax, &ay, &bx, &by, &used) !=
                    4 ||
                line.find_first_not_of(" \t", first + static_cast<size_t>(used)) !=
                    std::string::npos) {
                return fail("expected \"ax,ay bx,by\"");
            }
            for (int v : {ax, ay, bx, by}) {
                if (v < 0 || v > 15) return fail("coordinates must be 0..15");
            }
            word = stroke_word(ax, ay, bx, by);
            if (word == STROKE_END) return fail("15,15 15,15 is the end marker, not a stroke");
        }
        w[static_cast<size_t>(glyph * SLOTS + slot++)] = word;
    }
    return true;
}

}  // namespace fnt_text
