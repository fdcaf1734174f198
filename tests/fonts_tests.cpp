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

// A file that cannot be opened gives an empty string and no error, so callers check the size or
// emptiness themselves. Binary mode matters because the tests compare contents byte for byte.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stroke font's source in the source tree.
std::filesystem::path source_text() {
    // Goes up twice from this source file's path as the compiler recorded it, first to the tests
    // folder and then to its parent, so the source tree must still be there when the tests run.
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "fonts" / "sdflt.txt";
}

// Shorter input leaves zeros at the end and longer input is cut, so the caller has to check the
// size first, as SetUp does.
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
// Four bits for each coordinate, lowest first: 0x1551 gives ax 1, ay 5, bx 5, by 1. The last shift
// needs no mask because the word has 16 bits.
Stroke decode(uint16_t w) {
    return {w & 0xF, (w >> 4) & 0xF, (w >> 8) & 0xF, w >> 12};
}

// GoogleTest builds a new fixture and runs SetUp for every test, so each one starts with words
// freshly read from the file.
class StrokeFontFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string data = read_file("sdflt.fnt");
        // The name is relative, so the tests must run in the folder that holds the fonts. A fatal
        // failure here also skips the test body, which would otherwise examine zeroed words.
        ASSERT_EQ(data.size(), static_cast<size_t>(fnt_text::FILE_BYTES))
            << "sdflt.fnt missing or of the wrong size in the working directory";
        words = fnt_text::words_from_bytes(to_bytes(data));
    }
    // Reads the glyph's slots in order and stops at the first empty one, so strokes behind a gap
    // are not returned. The editor-form test checks separately that no such strokes exist. Glyph
    // 65 starts at slot 65 x 24 = 1560.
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
    // A source that could not be read arrives as empty text; stopping here names the path instead
    // of reporting a confusing mismatch.
    ASSERT_FALSE(text.empty()) << source_text();
    fnt_text::Words compiled{};
    std::string error;
    ASSERT_TRUE(fnt_text::words_from_text(text, compiled, error)) << error;
    EXPECT_EQ(fnt_text::bytes_from_words(compiled), fnt_text::bytes_from_words(words));
}

TEST_F(StrokeFontFile, turns_back_into_the_text_source_exactly) {
    // The opposite direction is stricter than compiling: comments, labels, spacing and line ends
    // in the source must be just what text_from_words writes. A hand edit can compile to the same
    // font and still fail here.
    EXPECT_EQ(fnt_text::text_from_words(words), read_file(source_text()));
}

TEST_F(StrokeFontFile, keeps_to_the_editor_glyph_form) {
    for (int c = 0; c < fnt_text::GLYPHS; ++c) {
        SCOPED_TRACE("glyph " + std::to_string(c));
        const std::vector<Stroke> strokes = glyph(c);
        // At most 24 strokes, and every slot after the last one is empty.
        for (size_t s = strokes.size(); s < fnt_text::SLOTS; ++s) {
            // The count of strokes is also the index of the first empty slot, so the loop covers
            // the rest of the glyph. A glyph using all 24 slots has nothing left to check.
            EXPECT_EQ(words[static_cast<size_t>(c * fnt_text::SLOTS) + s], fnt_text::STROKE_END);
        }
        std::set<std::pair<int, int>> seen;  // strokes as unordered point pairs
        for (const Stroke& s : strokes) {
            // A coordinate's four bits could hold up to 15, but the grid ends at 7.
            for (int v : {s.ax, s.ay, s.bx, s.by})
                EXPECT_LE(v, 7) << "outside the 8 x 8 grid";
            EXPECT_FALSE(s.ax == s.bx && s.ay == s.by) << "a stroke of no length";
            // Each point becomes one number, (1,5) giving 13 and (5,1) giving 41. Ordering the two
            // makes a stroke and its reverse the same pair, so drawing a line back over itself
            // counts as a repeat. The numbers are unique as long as coordinates stay within 0..7.
            const int a = s.ax * 8 + s.ay, b = s.bx * 8 + s.by;
            EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second) << "stroke twice";
        }
    }
}

TEST_F(StrokeFontFile, every_printable_character_has_strokes_and_space_has_none) {
    EXPECT_TRUE(glyph(' ').empty());
    // Codes 33 to 126; 127 is not a printable character and is left out.
    for (int c = 33; c < 127; ++c) {
        EXPECT_FALSE(glyph(c).empty()) << "glyph " << c << " '" << static_cast<char>(c) << "'";
    }
}

TEST_F(StrokeFontFile, letters_sit_on_the_baseline_and_descenders_go_below) {
    // y grows upwards in the stroke grid. A glyph without strokes returns 99, which matches no
    // expected row, so an empty letter fails too.
    auto lowest = [&](int c) {
        int y = 99;
        for (const Stroke& s : glyph(c))
            y = std::min({y, s.ay, s.by});
        return y;
    };
    // The counterpart for the top row, where -1 marks a glyph without strokes.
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
            // Row 2 is the baseline, which leaves rows 0 and 1 for descenders.
            EXPECT_EQ(lowest(c), 2);
        }
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        SCOPED_TRACE(std::string("capital ") + static_cast<char>(c));
        // Q is the one capital allowed below the baseline, by a single row.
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
    // The fixed seed makes every run produce the same words, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        fnt_text::Words w{};
        for (uint16_t& v : w) {
            // Mostly empty slots, with gaps before later strokes, and every
            // word value, 0xEEEE included.
            const uint32_t r = random();
            // The two lowest bits decide: three values in four leave the slot empty. The word
            // comes from the upper 16 bits, so the choice does not restrict it; r = 0x15510004
            // stores 0x1551.
            v = (r & 3) ? fnt_text::STROKE_END : static_cast<uint16_t>(r >> 16);
        }
        const std::string text = fnt_text::text_from_words(w);
        fnt_text::Words back{};
        std::string error;
        ASSERT_TRUE(fnt_text::words_from_text(text, back, error)) << error;
        EXPECT_EQ(back, w);
        // Writing the parsed words again must give the same text, so the written form is stable as
        // well as lossless.
        EXPECT_EQ(fnt_text::text_from_words(back), text);
    }
}

TEST(fnt_text_form, an_empty_slot_before_a_stroke_is_written_end) {
    fnt_text::Words w{};
    w.fill(fnt_text::STROKE_END);
    // Slot 1 stays empty between two strokes. Without a written "end" the second stroke would move
    // up into slot 1 when read back. The zero word in slot 2 is a real stroke from (0,0) to (0,0),
    // not an empty slot.
    w[65 * 24 + 0] = 0x1551;  // (1, 5) to (5, 1)
    w[65 * 24 + 2] = 0x0000;
    const std::string text = fnt_text::text_from_words(w);
    EXPECT_NE(text.find("glyph 65 'A'\n  1,5 5,1\n  end\n  0,0 0,0\n"), std::string::npos) << text;
}

TEST(fnt_text_form, bytes_are_little_endian_words) {
    fnt_text::Words w{};
    w.fill(fnt_text::STROKE_END);
    // Word 1 takes bytes 2 and 3, low byte first. Word 0 is left empty, so byte 0 shows the end
    // marker's 0xFF.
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
    // 4294967297 is 2^32 + 1, which would wrap to a valid 1 in 32-bit arithmetic, so range checks
    // must not rely on a wrapped value. The case with a zero byte passes its length of 19
    // explicitly, because a plain string literal would end at that byte.
    const Case cases[] = {
        {"glyph 65\n  0,0 16,0\n", "line 3: coordinate \"16\" is out of range 0..15"},
        {"glyph 65\n  0,0 4294967297,0\n", "line 3: coordinate \"4294967297\" is out of range"},
        {"glyph 65\n  0,0 -1,0\n",
         "line 3: expected a stroke \"ax,ay bx,by\" or \"end\" with "
         "decimal coordinates 0..15, found \"-1,0\""},
        {"glyph 65\n  +1,0 1,0\n", "line 3: expected a stroke"},
        {"glyph 65\n  0x1,0 1,0\n", "line 3: expected a stroke"},
        {"glyph 65\n  1,0,2 1,0\n", "line 3: expected a stroke"},
        {"glyph 65\n  1, 0 1,0\n", "line 3: expected a stroke"},
        {"glyph 65\n  1,0 1,\n", "line 3: expected a stroke"},
        {"glyph 65\n  1,0\n",
         "line 3: expected a stroke \"ax,ay bx,by\" or \"end\", found 1 parts"},
        {"glyph 1\n  1,1 2,2 junk\n",
         "line 3: expected a stroke \"ax,ay bx,by\" or \"end\", found 3"},
        {"glyph 1\n  end now\n", "line 3: expected a stroke"},
        {"glyph 128\n", "line 2: glyph code \"128\" is out of range 0..127"},
        {"glyph 4294967297\n", "line 2: glyph code \"4294967297\" is out of range 0..127"},
        {"glyph 0x41\n",
         "line 2: expected a decimal glyph code 0..127 after \"glyph\", found \"0x41\""},
        {"glyph +1\n",
         "line 2: expected a decimal glyph code 0..127 after \"glyph\", found \"+1\""},
        {"glyph -1\n", "line 2: expected a decimal glyph code"},
        {"glyph\n", "line 2: expected a glyph code 0..127 after \"glyph\""},
        {"glyph 65 junk\n",
         "line 2: expected the label 'A' or nothing after glyph code 65, found \"junk\""},
        {"glyph 65 'B'\n", "line 2: expected the label 'A' or nothing after glyph code 65"},
        {"glyph 32 'x'\n", "line 2: expected the label space or nothing after glyph code 32"},
        {"glyph 7 'x'\n", "line 2: expected nothing after glyph code 7, found \"'x'\""},
        {std::string("glyph 7\n  1,1 2,2\0\n", 19), "line 3: expected a stroke"},
        {"glyph 66\nglyph 65\n",
         "line 3: glyph 65 after glyph 66: glyphs must come in rising code order"},
        {"glyph 66\nglyph 66\n", "line 3: glyph 66 after glyph 66"},
        {"  1,1 2,2\n", "line 2: expected \"glyph CODE\" or a comment before the first stroke"},
        {"glyph 1\n  15,15 15,15\n", "line 3: 15,15 15,15 is the end marker"},
        {"glyph 1\n# late\n", "line 3: comments go before the first glyph"},
        {many, "line 27: more than 24 strokes in glyph 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        fnt_text::Words w{};
        std::string error;
        EXPECT_FALSE(fnt_text::words_from_text(header + c.body, w, error));
        // A search rather than an equality test, since several cases list just the start of the
        // message.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(fnt_text_form, blanks_and_line_ends_around_the_parts_are_accepted) {
    // Each text gives glyph 65 the strokes (0,0)-(3,7) and (3,7)-(6,0) after
    // an empty slot, and glyph 32 one stroke.
    const std::string texts[] = {
        "glyph 32 space\n  1,1 2,2\nglyph 65 'A'\n  0,0 3,7\n  end\n  3,7 6,0\n",
        "glyph 32\r\n\t1,1\t2,2 \r\nglyph\t65\t'A' \n0,0 3,7\nend\n\n  3,7   6,0",
        "# c\n\nglyph 032\n  01,1 2,02\nglyph 65\n  0,0 3,7\n  end\n  3,7 6,0\n",
    };
    fnt_text::Words want{};
    want.fill(fnt_text::STROKE_END);
    want[32 * 24] = make_stroke(1, 1, 2, 2);
    want[65 * 24] = make_stroke(0, 0, 3, 7);
    // The "end" line uses up slot 1, so the second stroke belongs in slot 2.
    want[65 * 24 + 2] = make_stroke(3, 7, 6, 0);
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        fnt_text::Words w{};
        std::string error;
        ASSERT_TRUE(fnt_text::words_from_text(t, w, error)) << error;
        EXPECT_EQ(w, want);
    }
}

// ---------------------------------------------------------------------------
// v8x16.fnt
// ---------------------------------------------------------------------------

class BitmapFontFile : public ::testing::Test {
  protected:
    // 256 glyphs of 16 rows, one byte a row, make 4,096 bytes. Any other size stops the test
    // before the copy, which could otherwise run past the array.
    void SetUp() override {
        const std::string data = read_file("v8x16.fnt");
        ASSERT_EQ(data.size(), 4096u) << "v8x16.fnt missing or of the wrong size";
        for (size_t i = 0; i < data.size(); ++i)
            bytes[i] = static_cast<uint8_t>(data[i]);
    }
    // Rows are stored from the top down, glyph after glyph: 'A', code 65, starts at byte 1040.
    std::array<uint8_t, 16> glyph(int code) const {
        std::array<uint8_t, 16> g{};
        for (int r = 0; r < 16; ++r)
            g[static_cast<size_t>(r)] = bytes[static_cast<size_t>(16 * code + r)];
        return g;
    }
    // Each set bit is one pixel, so adding up the bits of the rows gives 0 just for a blank glyph.
    int lit(int code) const {
        int n = 0;
        for (uint8_t row : glyph(code))
            n += std::popcount(row);
        return n;
    }
    std::array<uint8_t, 4096> bytes{};
};

TEST_F(BitmapFontFile, printable_ascii_and_the_symbols_have_pixels) {
    // Starts at 1 and stops at 254 because codes 0 and 0xFF must be blank; they are checked after
    // the loop together with space.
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
    // The three blank codes, 0, space and 0xFF, are left out because their bitmaps are equal by
    // design.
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
        // The halves meet between rows 7 and 8, so a lower block under an upper one leaves no gap.
        // Bit 7 is the leftmost pixel, which makes the left half 0xF0 and the right half 0x0F.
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
        // A partly lit row matches neither value and fails, since the line has to reach both edges
        // to join its neighbours.
        if (row == 0xFF)
            ++full_rows;
        else
            EXPECT_EQ(row, 0x00);
    }
    EXPECT_GE(full_rows, 1);
    const auto vertical = glyph(0xB3);
    // With exactly one bit set, the top row can serve as the column mask for the rest of this
    // test.
    EXPECT_EQ(std::popcount(vertical[0]), 1);
    for (uint8_t row : vertical)
        EXPECT_EQ(row, vertical[0]);
    // The cross may light more pixels in a row, so the test asks whether the vertical line's
    // column is lit and not whether the rows are equal.
    for (uint8_t row : glyph(0xC5))
        EXPECT_NE(row & vertical[0], 0);
}

}  // namespace
