/*
 * Turns the bytes of an FNT file into a table of stroke words and back, and derives metrics and a
 * list of problems from that table. glyph_strokes is the common reader: guess_metrics and analyse
 * both go through it, so they judge a glyph by the strokes before its first STROKE_END.
 * read_fnt_any takes a file of another size and reports that size, which analyse needs because the
 * table no longer shows it; read_fnt builds on it and insists on FNT_BYTES. Failures come back as
 * false with a text in `error`.
 */
#include "tools/font.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "tools/files.h"

namespace kit {

namespace {

// The editor's deleted-slot marker as it would stand in a file (its rows
// flipped), and as written unconverted.
constexpr uint16_t DELETED_IN_FILE = flip_rows(STROKE_DELETED);
constexpr uint16_t DELETED_RAW = STROKE_DELETED;
// The word the editor's row flip turns into STROKE_END on loading.
constexpr uint16_t READS_AS_END = flip_rows(STROKE_END);

// Slots the data does not reach keep the STROKE_END of the fill and so read as empty. An odd last
// byte is dropped: 101 bytes give 50 words, which is glyphs 0 and 1 and two slots of glyph 2.
Words words_of(const std::string& data) {
    Words w;
    w.fill(STROKE_END);
    const size_t words = std::min(data.size() / 2, w.size());
    for (size_t i = 0; i < words; ++i) {
        // The casts matter where char is signed: a byte of 80h or more would otherwise be a
        // negative number.
        w[i] = fnt_word(static_cast<uint8_t>(data[2 * i]), static_cast<uint8_t>(data[2 * i + 1]));
    }
    return w;
}

// The most common value, the smallest of equals; `fallback` when none.
int mode_of(const std::vector<int>& values, int fallback) {
    std::map<int, int> count;
    for (int v : values)
        ++count[v];
    int best = fallback, best_count = 0;
    // The map runs in ascending order and the test is strict, so a tie keeps the smaller value: 2,
    // 2, 0, 0 gives 0.
    for (const auto& [v, n] : count) {
        if (n > best_count) best = v, best_count = n;
    }
    return best;
}

// Decoded coordinates are four-bit fields, 0..15, so there is no lower bound to test.
bool off_grid(const Stroke& s) {
    return s.a.x > 7 || s.a.y > 7 || s.b.x > 7 || s.b.y > 7;
}

}  // namespace

Stroke decode(uint16_t w) {
    return {{stroke_ax(w), stroke_ay(w)}, {stroke_bx(w), stroke_by(w)}};
}

// No range check here; fit_to_grid clamps its points to 0..7 before it calls this.
uint16_t encode(const Stroke& s) {
    return make_stroke(s.a.x, s.a.y, s.b.x, s.b.y);
}

// `code` is not checked and must be 0..127. Glyph 65 starts at word 65 * 24 = 1560. Deleted-stroke
// markers come back as ordinary strokes.
std::vector<Stroke> glyph_strokes(const Words& font, int code) {
    std::vector<Stroke> out;
    for (int s = 0; s < SLOTS; ++s) {
        const uint16_t w = font[static_cast<size_t>(code) * SLOTS + static_cast<size_t>(s)];
        if (w == STROKE_END) break;
        out.push_back(decode(w));
    }
    return out;
}

std::string glyph_name(int code) {
    return fnt_text::glyph_label(code);
}

std::string counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool read_fnt_any(const std::string& path, Words& font, size_t& file_bytes, std::string& error) {
    std::string data;
    // A little more than a font, to tell a long file from an exact one.
    if (!read_input(path, data, error, size_t{64} << 20)) return false;
    file_bytes = data.size();
    font = words_of(data);
    return true;
}

bool read_fnt(const std::string& path, Words& font, std::string& error) {
    size_t bytes = 0;
    if (!read_fnt_any(path, font, bytes, error)) return false;
    // `font` is already filled when this fails, so callers must go by the result and not by the
    // table.
    if (bytes != FNT_BYTES) {
        error = path + ": " + std::to_string(bytes) +
                " bytes; an FNT file has 6144 (\"strokefont check\" says more)";
        return false;
    }
    return true;
}

bool write_fnt(const std::string& path, const Words& font, std::string& error) {
    const fnt_text::Bytes bytes = fnt_text::bytes_from_words(font);
    return write_output(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

Metrics guess_metrics(const Words& font) {
    Metrics m;
    std::vector<int> bottoms_all, bottoms, tops, x_tops;
    auto extent = [&](int code, int& lo, int& hi) {
        // Start values outside 0..15: `hi` stays -1 for a glyph without strokes, which is how the
        // caller learns to skip it.
        lo = 99, hi = -1;
        for (const Stroke& s : glyph_strokes(font, code)) {
            lo = std::min({lo, s.a.y, s.b.y});
            hi = std::max({hi, s.a.y, s.b.y});
        }
        return hi >= 0;
    };
    for (int c = 0; c < GLYPHS; ++c) {
        for (const Stroke& s : glyph_strokes(font, c)) {
            // The first stroke seeds the bounds; starting from the zero defaults would hold the
            // minimums at 0.
            if (!m.any_ink) {
                m.min_x = m.max_x = s.a.x;
                m.min_y = m.max_y = s.a.y;
                m.any_ink = true;
            }
            m.min_x = std::min({m.min_x, s.a.x, s.b.x});
            m.max_x = std::max({m.max_x, s.a.x, s.b.x});
            m.min_y = std::min({m.min_y, s.a.y, s.b.y});
            m.max_y = std::max({m.max_y, s.a.y, s.b.y});
        }
        int lo, hi;
        if (!extent(c, lo, hi)) continue;
        bottoms_all.push_back(lo);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) bottoms.push_back(lo);
    }
    // The baseline must come first, since both heights are measured from it. Without capitals or
    // digits, all glyphs with strokes vote; an empty font gives 0.
    m.baseline = mode_of(bottoms.empty() ? bottoms_all : bottoms, 0);
    for (int c = 'A'; c <= 'Z'; ++c) {
        int lo, hi;
        if (extent(c, lo, hi)) tops.push_back(hi - m.baseline);
    }
    for (const char c : std::string("acemnorsuvwxz")) {
        int lo, hi;
        if (extent(c, lo, hi)) x_tops.push_back(hi - m.baseline);
    }
    m.cap_height = std::max(1, mode_of(tops, m.any_ink ? m.max_y - m.baseline : 5));
    // Two thirds of the cap height, rounded to the nearest: 5 gives 11 / 3 = 3. The floor of 1
    // keeps both heights positive.
    m.x_height = std::max(1, mode_of(x_tops, (m.cap_height * 2 + 1) / 3));
    return m;
}

Analysis analyse(const Words& font, size_t file_bytes) {
    Analysis a;
    a.file_bytes = file_bytes;
    a.metrics = guess_metrics(font);
    auto problem = [&](const char* kind, const std::string& text) {
        a.problems.push_back({kind, text});
    };
    if (file_bytes < FNT_BYTES) {
        // A glyph takes 48 bytes, so a file of 100 bytes breaks off in glyph 2, which starts at
        // byte 96.
        problem("size", std::to_string(file_bytes) +
                            " bytes, short of the 6144 of an FNT file: glyphs from " +
                            std::to_string(file_bytes / 48) + " on are cut or missing");
    } else if (file_bytes > FNT_BYTES) {
        problem("size", std::to_string(file_bytes) + " bytes: the " +
                            std::to_string(file_bytes - FNT_BYTES) +
                            " bytes after the 6144 of the font are never read");
    }
    for (int c = 0; c < GLYPHS; ++c) {
        const std::vector<Stroke> strokes = glyph_strokes(font, c);
        const int n = static_cast<int>(strokes.size());
        ++a.glyphs_by_strokes[static_cast<size_t>(n)];
        a.strokes += n;
        if (n > 0) ++a.glyphs_with_strokes;
        // The strict test keeps the lowest code among equals, and -1 when no glyph has strokes.
        if (n > a.most_strokes) a.most_strokes = n, a.most_strokes_glyph = c;
        if (n == 0 && c > 32 && c < 127) a.empty_printable.push_back(c);
        const std::string name = glyph_name(c);
        int off = 0, deleted = 0, end_like = 0;
        std::set<std::pair<int, int>> seen;
        int duplicates = 0;
        for (int s = 0; s < n; ++s) {
            const uint16_t w = font[static_cast<size_t>(c) * SLOTS + static_cast<size_t>(s)];
            const Stroke& st = strokes[static_cast<size_t>(s)];
            // The marker words also have coordinates above 7, so they are tested before off_grid;
            // the other way round they would be counted as off-grid strokes.
            if (w == DELETED_IN_FILE || w == DELETED_RAW) {
                ++deleted;
            } else if (w == READS_AS_END) {
                ++end_like;
            } else if (off_grid(st)) {
                ++off;
            }
            // Packs each end into one number and sorts the two, so direction does not matter:
            // (1,2)-(3,4) and its reverse both give 18 and 52. Three copies count as two
            // duplicates.
            const int p = st.a.x * 16 + st.a.y, q = st.b.x * 16 + st.b.y;
            if (!seen.insert({std::min(p, q), std::max(p, q)}).second) ++duplicates;
        }
        int hidden = 0;
        // Slot n holds the STROKE_END that stopped glyph_strokes, so the search starts after it; a
        // full glyph has nothing to search.
        for (int s = n + 1; s < SLOTS; ++s) {
            if (font[static_cast<size_t>(c) * SLOTS + static_cast<size_t>(s)] != STROKE_END)
                ++hidden;
        }
        if (off > 0) {
            problem("off-grid",
                    name + ": " + counted(off, "stroke", "strokes") + " off the 8 x 8 grid");
        }
        if (deleted > 0) {
            problem("deleted",
                    name + ": " +
                        counted(deleted, "deleted-stroke marker", "deleted-stroke markers") +
                        " stored as strokes (words 9E9Eh / EEEEh)");
        }
        if (end_like > 0) {
            problem("end-marker", name + ": " + counted(end_like, "word", "words") +
                                      " 8F8Fh, which the editor reads as the end of the glyph");
        }
        if (hidden > 0) {
            problem("hidden", name + ": " + counted(hidden, "stroke", "strokes") +
                                  " after an empty slot, never drawn");
        }
        if (duplicates > 0) {
            problem("duplicate",
                    name + ": " + counted(duplicates, "stroke", "strokes") + " given twice");
        }
    }
    for (int c : a.empty_printable)
        problem("empty", glyph_name(c) + ": printable but has no strokes");
    return a;
}

}  // namespace kit
