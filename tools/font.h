// FNT stroke fonts as the tools see them: the 6,144-byte file, its strokes in
// the file's convention (x rightward, y upward), the metrics a font implies
// and the problems a file can have.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fnt_text.h"

namespace kit {

using fnt_text::GLYPHS;
using fnt_text::SLOTS;
using fnt_text::STROKE_END;
using fnt_text::Words;
constexpr int FNT_BYTES = fnt_text::FILE_BYTES;

struct GridPoint {
    int x, y;
    bool operator==(const GridPoint&) const = default;
};

// One stroke as the file stores it: A = (bits 0-3, 4-7), B = (bits 8-11, 12-15).
struct Stroke {
    GridPoint a, b;
    bool operator==(const Stroke&) const = default;
};

Stroke decode(uint16_t word);
uint16_t encode(const Stroke& s);

// The strokes of glyph `code` that the stroke text draws: up to the first
// STROKE_END, at most 24.
std::vector<Stroke> glyph_strokes(const Words& font, int code);

// Reads an FNT file that must be exactly 6,144 bytes.
bool read_fnt(const std::string& path, Words& font, std::string& error);
// Reads whatever the file holds, as the editor would: a short file leaves
// the glyphs it does not reach empty, a long one is read for its first 6,144
// bytes. `file_bytes` is the file's size.
bool read_fnt_any(const std::string& path, Words& font, size_t& file_bytes, std::string& error);
bool write_fnt(const std::string& path, const Words& font, std::string& error);

// Metrics guessed from the glyphs' strokes (grid units, y upward).
struct Metrics {
    int baseline = 2;    // most common lowest y of the capitals and digits
    int cap_height = 5;  // most common top of the capitals, above the baseline
    int x_height = 3;    // most common top of the lower-case letters without ascenders
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;  // bounds of all strokes
    bool any_ink = false;
};
Metrics guess_metrics(const Words& font);

// A problem `check` reports. Kinds: size, off-grid, deleted, end-marker,
// hidden, duplicate, zero-length, empty.
struct Problem {
    std::string kind;
    std::string text;
};

struct Analysis {
    size_t file_bytes = FNT_BYTES;
    int glyphs_with_strokes = 0;
    int strokes = 0;
    int most_strokes = 0;
    int most_strokes_glyph = -1;
    std::array<int, SLOTS + 1> glyphs_by_strokes{};  // how many glyphs have n strokes
    Metrics metrics;
    std::vector<int> empty_printable;  // codes 33..126 without strokes
    std::vector<Problem> problems;
};
Analysis analyse(const Words& font, size_t file_bytes = FNT_BYTES);

// "glyph 65 'A'" for messages.
std::string glyph_name(int code);
// "1 stroke", "2 strokes".
std::string counted(int n, const char* one, const char* many);

}  // namespace kit
