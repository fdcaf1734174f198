// Whole editor sessions driven as a user would, headless: scripted keys,
// pointer, window close and signals, with the pictures taken on the way, and
// what the screen shows checked against the bitmap font's own bits.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/fontedit.h"
#include "hosts/headless/headless.h"
#include "tests/temp_folder.h"

// Screen position of grid point (column, row).
inline int gx(int column) {
    return 28 + 17 * column;
}
inline int gy(int row) {
    return 68 + 17 * row;
}

// Script lines for one drag on the grid from one point to another.
inline std::string drag(int c0, int r0, int c1, int r1) {
    return "move " + std::to_string(gx(c0)) + " " + std::to_string(gy(r0)) + "\npress left\nmove " +
           std::to_string(gx(c1)) + " " + std::to_string(gy(r1)) + "\nrelease left\n";
}

// Typed text followed by Enter.
inline std::string type_line(const std::string& text) {
    return "text " + text + "\nkey 13\n";
}

// A press in the glyph table on the cell of glyph g.
inline std::string select_glyph(int g) {
    return "move " + std::to_string(341 + 17 * (g % 8) + 8) + " " +
           std::to_string(61 + 17 * (g / 8) + 8) + "\npress left\nrelease left\n";
}

// The word of a glyph's slot in FNT file bytes.
inline uint16_t word_at(const std::vector<unsigned char>& bytes, size_t glyph, size_t slot) {
    const size_t at = 48 * glyph + 2 * slot;
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

struct Session {
    int status;
    std::string output;               // what the editor printed on the terminal
    std::string echo;                 // the echo of what was typed there
    std::vector<pc::Frame> pictures;  // taken by the script's snapshot steps
};

inline Session run_session(const std::string& script, const EditorArguments& arguments = {},
                           headless::Options options = {}) {
    headless::HeadlessPC pc(options);
    std::string error;
    EXPECT_TRUE(pc.queue_script(script, &error)) << error;
    testing::internal::CaptureStdout();
    const int status = fontedit_main(arguments);
    return {status, testing::internal::GetCapturedStdout(), pc.host().console_output(),
            pc.host().snapshots()};
}

// The editing screen's pixels, read as the font's bits say they must be.
class ScreenText {
  public:
    // v8x16.fnt from the current folder (the tests run where the fonts are).
    ScreenText() : font_(read_file("v8x16.fnt")) {}

    // put_text's text at (x, y) over the background: each pixel differs from
    // the background exactly where its glyph has a bit. (The lowest text
    // line's last row lies on the frame, which the text crosses unseen.)
    bool drawn(const pc::Frame& f, int x, int y, const std::string& text) const {
        const uint32_t background = at(f, 5, 5);
        return cells(f, x, y, text, [&](uint32_t p, bool bit, int py) {
            return py == f.height - 1 || (p != background) == bit;
        });
    }
    // The teletype's text in character cells: white on black.
    bool typed(const pc::Frame& f, int column, int row, const std::string& text) const {
        const uint32_t white = at(f, 0, 5), black = at(f, 0, 0);  // the frame's edge and corner
        return cells(f, 8 * column, 16 * row, text,
                     [&](uint32_t p, bool bit, int) { return p == (bit ? white : black); });
    }
    // Nothing but the background in the rectangle (inclusive).
    static bool blank(const pc::Frame& f, int x0, int y0, int x1, int y1) {
        const uint32_t background = at(f, 5, 5);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (at(f, x, y) != background) return false;
            }
        }
        return true;
    }
    static uint32_t at(const pc::Frame& f, int x, int y) {
        return f.pixels[static_cast<size_t>(y) * f.width + static_cast<size_t>(x)];
    }

  private:
    template <typename Rule>
    bool cells(const pc::Frame& f, int x, int y, const std::string& text, Rule rule) const {
        if (font_.size() != 4096 || f.width != 640) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto code = static_cast<unsigned char>(text[i]);
            for (int row = 0; row < 16; ++row) {
                const uint8_t bits = font_[16 * code + static_cast<size_t>(row)];
                for (int bit = 0; bit < 8; ++bit) {
                    const int px = x + 8 * static_cast<int>(i) + bit;
                    if (!rule(at(f, px, y + row), ((bits >> (7 - bit)) & 1) != 0, y + row)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    std::vector<uint8_t> font_;
};
