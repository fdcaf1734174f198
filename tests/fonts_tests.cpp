// The two default fonts as the build puts them beside the programs, and the
// stroke font's text form: exact round trips, the design grid, the code
// page 437 layout of the bitmap font.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/fnt_text.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stroke font's source in the source tree.
std::filesystem::path source_text() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "fonts" / "sdflt.txt";
}

fnt_text::Bytes to_bytes(const std::string& s) {
    fnt_text::Bytes b{};
    for (size_t i = 0; i < b.size() && i < s.size(); ++i)
        b[i] = static_cast<uint8_t>(s[i]);
    return b;
}

// ---------------------------------------------------------------------------
// sdflt.fnt and sdflt.txt
// ---------------------------------------------------------------------------

struct Stroke {
    int ax, ay, bx, by;
};
Stroke decode(uint16_t w) {
    return {w & 0xF, (w >> 4) & 0xF, (w >> 8) & 0xF, w >> 12};
}

class StrokeFontFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string data = read_file("sdflt.fnt");
        ASSERT_EQ(data.size(), static_cast<size_t>(fnt_text::FILE_BYTES))
            << "sdflt.fnt missing or of the wrong size in the working directory";
        words = fnt_text::words_from_bytes(to_bytes(data));
    }
    std::vector<Stroke> glyph(int code) const {
        std::vector<Stroke> out;
        for (int s = 0; s < fnt_text::SLOTS; ++s) {
            const uint16_t w = words[static_cast<size_t>(code * fnt_text::SLOTS + s)];
            if (w == fnt_text::STROKE_END) break;
            out.push_back(decode(w));
        }
        return out;
    }
    fnt_text::Words words{};
};

TEST_F(StrokeFontFile, is_the_compiled_text_source_byte_for_byte) {
    const std::string text = read_file(source_text());
    ASSERT_FALSE(text.empty()) << source_text();
    fnt_text::Words compiled{};
    std::string error;
    ASSERT_TRUE(fnt_text::words_from_text(text, compiled, error)) << error;
    EXPECT_EQ(fnt_text::bytes_from_words(compiled), fnt_text::bytes_from_words(words));
}

TEST_F(StrokeFontFile, turns_back_into_the_text_source_exactly) {
    EXPECT_EQ(fnt_text::text_from_words(words), read_file(source_text()));
}

TEST_F(StrokeFontFile, keeps_to_the_editor_glyph_form) {
    for (int c = 0; c < fnt_text::GLYPHS; ++c) {
        SCOPED_TRACE("glyph " + std::to_string(c));
        const std::vector<Stroke> strokes = glyph(c);
        // At most 24 strokes, and every slot after the last one is empty.
        for (size_t s = strokes.size(); s < fnt_text::SLOTS; ++s) {
            EXPECT_EQ(words[static_cast<size_t>(c * fnt_text::SLOTS) + s], fnt_text::STROKE_END);
        }
        std::set<std::pair<int, int>> seen;  // strokes as unordered point pairs
        for (const Stroke& s : strokes) {
            for (int v : {s.ax, s.ay, s.bx, s.by})
                EXPECT_LE(v, 7) << "outside the 8 x 8 grid";
            EXPECT_FALSE(s.ax == s.bx && s.ay == s.by) << "a stroke of no length";
            const int a = s.ax * 8 + s.ay, b = s.bx * 8 + s.by;
            EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second) << "stroke twice";
        }
    }
}

TEST_F(StrokeFontFile, every_printable_character_has_strokes_and_space_has_none) {
    EXPECT_TRUE(glyph(' ').empty());
    for (int c = 33; c < 127; ++c) {
        EXPECT_FALSE(glyph(c).empty()) << "glyph " << c << " '" << static_cast<char>(c) << "'";
    }
}

TEST_F(StrokeFontFile, letters_sit_on_the_baseline_and_descenders_go_below) {
    auto lowest = [&](int c) {
        int y = 99;
        for (const Stroke& s : glyph(c))
            y = std::min({y, s.ay, s.by});
        return y;
    };
    auto highest = [&](int c) {
        int y = -1;
        for (const Stroke& s : glyph(c))
            y = std::max({y, s.ay, s.by});
        return y;
    };
    const std::string descenders = "gjpqy";
    for (int c = 'a'; c <= 'z'; ++c) {
        SCOPED_TRACE(std::string("letter ") + static_cast<char>(c));
        if (descenders.find(static_cast<char>(c)) != std::string::npos) {
            EXPECT_EQ(lowest(c), 0);
        } else {
            EXPECT_EQ(lowest(c), 2);
        }
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        SCOPED_TRACE(std::string("capital ") + static_cast<char>(c));
        EXPECT_EQ(lowest(c), c == 'Q' ? 1 : 2);
        EXPECT_EQ(highest(c), 7);
    }
    for (int c = '0'; c <= '9'; ++c) {
        EXPECT_EQ(lowest(c), 2) << static_cast<char>(c);
        EXPECT_EQ(highest(c), 7) << static_cast<char>(c);
    }
}

// ---------------------------------------------------------------------------
// The text form itself
// ---------------------------------------------------------------------------

TEST(fnt_text_form, any_fnt_file_round_trips_through_text) {
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        fnt_text::Words w{};
        for (uint16_t& v : w) {
            // Mostly empty slots, with gaps before later strokes, and every
            // word value, 0xEEEE included.
            const uint32_t r = random();
            v = (r & 3) ? fnt_text::STROKE_END : static_cast<uint16_t>(r >> 16);
        }
        const std::string text = fnt_text::text_from_words(w);
        fnt_text::Words back{};
        std::string error;
        ASSERT_TRUE(fnt_text::words_from_text(text, back, error)) << error;
        EXPECT_EQ(back, w);
        EXPECT_EQ(fnt_text::text_from_words(back), text);
    }
}

TEST(fnt_text_form, an_empty_slot_before_a_stroke_is_written_end) {
    fnt_text::Words w{};
    w.fill(fnt_text::STROKE_END);
    w[65 * 24 + 0] = 0x1551;  // (1, 5) to (5, 1)
    w[65 * 24 + 2] = 0x0000;
    const std::string text = fnt_text::text_from_words(w);
    EXPECT_NE(text.find("glyph 65 'A'\n  1,5 5,1\n  end\n  0,0 0,0\n"), std::string::npos) << text;
}

TEST(fnt_text_form, bytes_are_little_endian_words) {
    fnt_text::Words w{};
    w.fill(fnt_text::STROKE_END);
    w[1] = 0x1551;
    const fnt_text::Bytes b = fnt_text::bytes_from_words(w);
    EXPECT_EQ(b[2], 0x51);
    EXPECT_EQ(b[3], 0x15);
    EXPECT_EQ(b[0], 0xFF);
}

TEST(fnt_text_form, bad_input_is_refused_with_its_line_number) {
    const std::string header = "# font\n";
    struct Case {
        std::string body;
        std::string message;  // part of the error
    };
    const std::string many = [] {
        std::string s = "glyph 1\n";
        for (int i = 0; i < 25; ++i)
            s += "  0,0 1,1\n";
        return s;
    }();
    const Case cases[] = {
        {"glyph 65\n  0,0 16,0\n", "line 3: coordinates must be 0..15"},
        {"glyph 65\n  0,0 -1,0\n", "line 3: coordinates must be 0..15"},
        {"glyph 128\n", "line 2: glyph code must be 0..127"},
        {"glyph x\n", "line 2: glyph code"},
        {"glyph 66\nglyph 65\n", "line 3: glyphs must come in rising code order"},
        {"  1,1 2,2\n", "line 2: stroke before the first glyph"},
        {"glyph 1\n  1,1 2\n", "line 3: expected"},
        {"glyph 1\n  1,1 2,2 junk\n", "line 3: expected"},
        {"glyph 1\n  15,15 15,15\n", "line 3: 15,15 15,15 is the end marker"},
        {"glyph 1\n# late\n", "line 3: comments go before the first glyph"},
        {many, "line 27: more than 24 strokes in glyph 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        fnt_text::Words w{};
        std::string error;
        EXPECT_FALSE(fnt_text::words_from_text(header + c.body, w, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// ---------------------------------------------------------------------------
// v8x16.fnt
// ---------------------------------------------------------------------------

class BitmapFontFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string data = read_file("v8x16.fnt");
        ASSERT_EQ(data.size(), 4096u) << "v8x16.fnt missing or of the wrong size";
        for (size_t i = 0; i < data.size(); ++i)
            bytes[i] = static_cast<uint8_t>(data[i]);
    }
    std::array<uint8_t, 16> glyph(int code) const {
        std::array<uint8_t, 16> g{};
        for (int r = 0; r < 16; ++r)
            g[static_cast<size_t>(r)] = bytes[static_cast<size_t>(16 * code + r)];
        return g;
    }
    int lit(int code) const {
        int n = 0;
        for (uint8_t row : glyph(code))
            n += std::popcount(row);
        return n;
    }
    std::array<uint8_t, 4096> bytes{};
};

TEST_F(BitmapFontFile, printable_ascii_and_the_symbols_have_pixels) {
    for (int c = 1; c < 255; ++c) {
        if (c == ' ') continue;
        EXPECT_GT(lit(c), 0) << "glyph " << std::hex << c;
    }
    EXPECT_EQ(lit(0), 0);
    EXPECT_EQ(lit(' '), 0);
    EXPECT_EQ(lit(0xFF), 0);  // no-break space
}

TEST_F(BitmapFontFile, glyphs_are_all_different_where_code_page_437_differs) {
    std::set<std::array<uint8_t, 16>> seen;
    for (int c = 1; c < 255; ++c) {
        if (c == ' ') continue;
        EXPECT_TRUE(seen.insert(glyph(c)).second) << "glyph " << std::hex << c << " repeats";
    }
}

TEST_F(BitmapFontFile, block_elements_stand_where_code_page_437_puts_them) {
    const auto full = glyph(0xDB);
    for (uint8_t row : full)
        EXPECT_EQ(row, 0xFF);
    const auto lower = glyph(0xDC), upper = glyph(0xDF), left = glyph(0xDD), right = glyph(0xDE);
    for (size_t r = 0; r < 16; ++r) {
        EXPECT_EQ(lower[r], r < 8 ? 0x00 : 0xFF) << "row " << r;
        EXPECT_EQ(upper[r], r < 8 ? 0xFF : 0x00) << "row " << r;
        EXPECT_EQ(left[r], 0xF0) << "row " << r;
        EXPECT_EQ(right[r], 0x0F) << "row " << r;
    }
}

TEST_F(BitmapFontFile, box_drawing_lines_run_through_the_cell) {
    // Horizontal line C4h: one full row, nothing else. Vertical line B3h: the
    // same single column in every row. Cross C5h: both.
    int full_rows = 0;
    for (uint8_t row : glyph(0xC4)) {
        if (row == 0xFF)
            ++full_rows;
        else
            EXPECT_EQ(row, 0x00);
    }
    EXPECT_GE(full_rows, 1);
    const auto vertical = glyph(0xB3);
    EXPECT_EQ(std::popcount(vertical[0]), 1);
    for (uint8_t row : vertical)
        EXPECT_EQ(row, vertical[0]);
    for (uint8_t row : glyph(0xC5))
        EXPECT_NE(row & vertical[0], 0);
}

}  // namespace
