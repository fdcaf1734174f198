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
#include <string>
#include <string_view>
#include <vector>

#include "graphics/text/fnt_format.h"

namespace fnt_text {

constexpr int GLYPHS = FONT_GLYPHS;
constexpr int SLOTS = GLYPH_SLOTS;
constexpr int FILE_BYTES = FNT_FILE_BYTES;
using ::STROKE_END;

using Words = std::array<uint16_t, GLYPHS * SLOTS>;  // glyph g slot s at 24 g + s
using Bytes = std::array<uint8_t, FILE_BYTES>;

// The header text_from_fnt writes; a canonical text starts with it.
inline const char* const HEADER =
    "# Stroke font, text form of an FNT file: one block per non-empty glyph,\n"
    "# one stroke per line as \"ax,ay bx,by\" (x rightward, y upward, 0..15);\n"
    "# \"end\" marks an empty slot that a later stroke follows.\n";

inline Bytes bytes_from_words(const Words& w) {
    Bytes b{};
    for (size_t i = 0; i < w.size(); ++i) {
        b[2 * i] = fnt_low_byte(w[i]);
        b[2 * i + 1] = fnt_high_byte(w[i]);
    }
    return b;
}

inline Words words_from_bytes(const Bytes& b) {
    Words w{};
    for (size_t i = 0; i < w.size(); ++i) {
        w[i] = fnt_word(b[2 * i], b[2 * i + 1]);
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
                std::snprintf(line, sizeof line, "  %d,%d %d,%d\n", stroke_ax(v), stroke_ay(v),
                              stroke_bx(v), stroke_by(v));
            }
            out += line;
        }
    }
    return out;
}

namespace detail {

// A token of a line, shown in a message: printable, at most 24 characters.
inline std::string shown(std::string_view token) {
    std::string out = "\"";
    for (const char ch : token.substr(0, 24)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (token.size() > 24) out += "...";
    return out + "\"";
}

inline bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The line split at spaces and tabs.
inline std::vector<std::string_view> tokens_of(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        const size_t from = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > from) out.push_back(line.substr(from, i - from));
    }
    return out;
}

// A plain decimal number (digits only: no sign, no base prefix, no spaces)
// no larger than `max`. -1: not a number; -2: a number above `max`.
inline int number_of(std::string_view s, int max) {
    if (s.empty()) return -1;
    long value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return -1;
        if (value <= max) value = value * 10 + (c - '0');
    }
    return value > max ? -2 : static_cast<int>(value);
}

}  // namespace detail

// Parses a text form into words; false with a message naming the line and
// what was expected there on the first error. Every slot not given holds
// STROKE_END. The parse is strict: a glyph line is "glyph" and a decimal
// code, optionally followed by exactly the label text_from_words writes for
// it; a stroke line is two points "x,y" of decimal coordinates 0..15, or
// "end". Blanks (spaces, tabs, a CR before the line feed) may surround the
// parts; anything else on a line is refused.
inline bool words_from_text(const std::string& text, Words& w, std::string& error) {
    w.fill(STROKE_END);
    int line_no = 0;
    int glyph = -1;
    int slot = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    const std::string_view all(text);
    size_t at = 0;
    while (at < all.size()) {
        size_t eol = all.find('\n', at);
        if (eol == std::string_view::npos) eol = all.size();
        std::string_view line = all.substr(at, eol - at);
        at = eol + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> tokens = detail::tokens_of(line);
        if (tokens.empty()) continue;
        if (tokens[0][0] == '#') {
            if (glyph >= 0) return fail("comments go before the first glyph");
            continue;
        }
        if (tokens[0] == "glyph") {
            if (tokens.size() < 2) return fail("expected a glyph code 0..127 after \"glyph\"");
            const int code = detail::number_of(tokens[1], GLYPHS - 1);
            if (code == -2) {
                return fail("glyph code " + detail::shown(tokens[1]) + " is out of range 0..127");
            }
            if (code < 0) {
                return fail("expected a decimal glyph code 0..127 after \"glyph\", found " +
                            detail::shown(tokens[1]));
            }
            // What follows the code must be its label, as written, or nothing.
            const size_t code_end =
                static_cast<size_t>(tokens[1].data() + tokens[1].size() - line.data());
            std::string_view rest = line.substr(code_end);
            while (!rest.empty() && detail::blank(rest.front()))
                rest.remove_prefix(1);
            while (!rest.empty() && detail::blank(rest.back()))
                rest.remove_suffix(1);
            if (!rest.empty()) {
                const std::string label = glyph_label(code).substr(6 + std::to_string(code).size());
                const std::string expected = label.empty() ? "" : label.substr(1);
                if (rest != expected) {
                    return fail(expected.empty()
                                    ? "expected nothing after glyph code " + std::to_string(code) +
                                          ", found " + detail::shown(rest)
                                    : "expected the label " + expected +
                                          " or nothing after glyph code " + std::to_string(code) +
                                          ", found " + detail::shown(rest));
                }
            }
            if (code <= glyph) {
                return fail("glyph " + std::to_string(code) + " after glyph " +
                            std::to_string(glyph) + ": glyphs must come in rising code order");
            }
            glyph = code;
            slot = 0;
            continue;
        }
        if (glyph < 0) {
            return fail("expected \"glyph CODE\" or a comment before the first stroke, found " +
                        detail::shown(tokens[0]));
        }
        if (slot >= SLOTS) return fail("more than 24 strokes in glyph " + std::to_string(glyph));
        uint16_t word;
        if (tokens.size() == 1 && tokens[0] == "end") {
            word = STROKE_END;
        } else {
            const std::string expected = "expected a stroke \"ax,ay bx,by\" or \"end\"";
            if (tokens.size() != 2) {
                return fail(expected + ", found " + std::to_string(tokens.size()) + " parts");
            }
            int v[4];
            for (int p = 0; p < 2; ++p) {
                const std::string_view point = tokens[static_cast<size_t>(p)];
                const size_t comma = point.find(',');
                if (comma == std::string_view::npos) {
                    return fail(expected + ", found the point " + detail::shown(point));
                }
                for (int k = 0; k < 2; ++k) {
                    const std::string_view part =
                        k == 0 ? point.substr(0, comma) : point.substr(comma + 1);
                    const int n = detail::number_of(part, 15);
                    if (n == -2) {
                        return fail("coordinate " + detail::shown(part) + " is out of range 0..15");
                    }
                    if (n < 0) {
                        return fail(expected + " with decimal coordinates 0..15, found " +
                                    detail::shown(point));
                    }
                    v[2 * p + k] = n;
                }
            }
            word = make_stroke(v[0], v[1], v[2], v[3]);
            if (word == STROKE_END) {
                return fail("15,15 15,15 is the end marker, not a stroke: write \"end\"");
            }
        }
        w[static_cast<size_t>(glyph) * SLOTS + static_cast<size_t>(slot++)] = word;
    }
    return true;
}

}  // namespace fnt_text
