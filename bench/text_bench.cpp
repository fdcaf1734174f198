// Text throughput: 100,000 bitmap characters (8 x 16) through put_text and
// 10,000 stroke characters at size 2 through put_stroke_text, on the emulated
// adapter, against the same work done straight into a host 8-bit buffer.
// Compare the time per character of each pair from one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

// A target, rounded up to whole lines: 100000 / 78 + 1 is 1283 lines, or 100,074 characters.
// STROKE_CHARS likewise becomes 264 lines of 38, or 10,032. The item counts use these real totals,
// so the time per character stays exact.
constexpr int BITMAP_CHARS = 100000;
constexpr int STROKE_CHARS = 10000;
constexpr int LINE_CHARS = 78;  // a 640-pixel line of 8-pixel characters, minus a margin

// 78 printable characters, different on every line.
std::string line_text(int line) {
    std::string s(LINE_CHARS, ' ');
    for (int i = 0; i < LINE_CHARS; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(33 + (line + i) % 94);
    return s;
}

// Holds 256 glyphs of 16 bytes, one byte per pixel row. If the file cannot be opened the glyphs
// stay zero; if it is shorter than 4096 bytes every row becomes 0xAA.
std::array<uint8_t, 4096> read_bitmap_font() {
    std::array<uint8_t, 4096> f{};
    if (FILE* in = std::fopen("v8x16.fnt", "rb")) {
        if (std::fread(f.data(), f.size(), 1, in) != 1) f.fill(0xAA);
        std::fclose(in);
    }
    return f;
}

// Holds 128 glyphs of 24 words. 0xFFFF ends a glyph, so prefilling with it makes every glyph empty
// when the file is missing or short.
std::array<uint16_t, 128 * 24> read_stroke_font() {
    std::array<uint16_t, 128 * 24> f{};
    f.fill(0xFFFF);
    if (FILE* in = std::fopen("sdflt.fnt", "rb")) {
        // Read into a separate buffer, so that a short read leaves the prefilled table untouched.
        // The words are then put together low byte first, whatever the host's byte order: 0x34,
        // 0x12 gives 0x1234.
        uint8_t bytes[6144];
        if (std::fread(bytes, sizeof bytes, 1, in) == 1) {
            for (size_t i = 0; i < f.size(); ++i)
                f[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        std::fclose(in);
    }
    return f;
}

// --- Bitmap characters ------------------------------------------------------

void put_text_on_the_adapter(benchmark::State& state) {
    headless::HeadlessPC pc;
    // The benchmark's argument is the mode type, 1 or 4 as registered below. A result of 0 is
    // taken as failure and ends the benchmark before any text is drawn.
    if (graphics_init(static_cast<uint8_t>(state.range(0)), 0) == 0) {
        state.SkipWithError("graphics_init failed (run in the folder with the fonts)");
        return;
    }
    const int lines = BITMAP_CHARS / LINE_CHARS + 1;
    std::vector<std::string> text;
    // 29 lines of 16 pixels take 464 of the 480 rows. The strings are built before timing starts,
    // so the loop measures drawing alone.
    for (int l = 0; l < 29; ++l)
        text.push_back(line_text(l));
    for (auto _ : state) {
        for (int l = 0; l < lines; ++l) {
            set_text_position(4, static_cast<int16_t>(16 * (l % 29)));
            put_text(text[static_cast<size_t>(l % 29)].c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * lines * LINE_CHARS);
}
BENCHMARK(put_text_on_the_adapter)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("mode_type")
    ->Unit(benchmark::kMillisecond);

// The same characters into a 640 x 480 host buffer, one byte a pixel.
void bitmap_text_host_baseline(benchmark::State& state) {
    const std::array<uint8_t, 4096> font = read_bitmap_font();
    std::vector<uint8_t> screen(640 * 480, 0);
    const int lines = BITMAP_CHARS / LINE_CHARS + 1;
    std::vector<std::string> text;
    for (int l = 0; l < 29; ++l)
        text.push_back(line_text(l));
    for (auto _ : state) {
        for (int l = 0; l < lines; ++l) {
            const std::string& s = text[static_cast<size_t>(l % 29)];
            const int y0 = 16 * (l % 29);
            int x = 4;
            for (char ch : s) {
                // char may be signed, so the code goes through uint8_t before it becomes an index.
                // The letter A, code 65, starts at byte 1040.
                const uint8_t* glyph = &font[static_cast<size_t>(static_cast<uint8_t>(ch)) * 16];
                for (int row = 0; row < 16; ++row) {
                    uint8_t* p = &screen[static_cast<size_t>((y0 + row) * 640 + x)];
                    const uint8_t bits = glyph[row];
                    for (int b = 0; b < 8; ++b) {
                        // Bit 7 is the leftmost pixel: a row of 0x18 sets p[3] and p[4]. Clear
                        // bits leave the buffer as it was.
                        if (bits & (0x80 >> b)) p[b] = 15;
                    }
                }
                x += 8;
            }
        }
        benchmark::DoNotOptimize(screen.data());
        // Together with the line above this makes the compiler treat the buffer as read after each
        // pass, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * lines * LINE_CHARS);
}
BENCHMARK(bitmap_text_host_baseline)->Unit(benchmark::kMillisecond);

// --- Stroke characters at size 2 ---------------------------------------------

constexpr int STROKE_LINE = 38;  // 16-pixel pitch on a 640-pixel line

void put_stroke_text_on_the_adapter(benchmark::State& state) {
    headless::HeadlessPC pc;
    if (graphics_init(static_cast<uint8_t>(state.range(0)), 0) == 0) {
        state.SkipWithError("graphics_init failed (run in the folder with the fonts)");
        return;
    }
    set_stroke_size(2, 2);
    const int lines = STROKE_CHARS / STROKE_LINE + 1;
    std::vector<std::string> text;
    // 24 lines, 20 pixels apart, span 460 pixels from the first to the last; with a max_y of 479
    // the y positions below run from 463 to 3.
    for (int l = 0; l < 24; ++l)
        text.push_back(line_text(l).substr(0, STROKE_LINE));
    for (auto _ : state) {
        for (int l = 0; l < lines; ++l) {
            set_stroke_position(8, static_cast<float>(GraphState.max_y - 16 - 20 * (l % 24)));
            put_stroke_text(text[static_cast<size_t>(l % 24)].c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * lines * STROKE_LINE);
    // Puts the size back so that the setting does not carry over to later stroke text. The early
    // return above comes before the size is changed.
    set_stroke_size(1, 1);
}
BENCHMARK(put_stroke_text_on_the_adapter)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("mode_type")
    ->Unit(benchmark::kMillisecond);

// The same glyphs scaled about (3.5, 3.5) in float and drawn with Bresenham
// into a 640 x 480 host buffer.
void stroke_text_host_baseline(benchmark::State& state) {
    const std::array<uint16_t, 128 * 24> font = read_stroke_font();
    std::vector<uint8_t> screen(640 * 480, 0);
    auto plot_line = [&](int x0, int y0, int x1, int y1) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            // Tested per pixel because strokes can leave the screen: on the top line oy is 476 and
            // a scaled y can reach 26.5, which lands above row 0. Such pixels are stepped over but
            // not stored.
            if (x0 >= 0 && x0 < 640 && y0 >= 0 && y0 < 480)
                screen[static_cast<size_t>(y0 * 640 + x0)] = 7;
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    };
    const int lines = STROKE_CHARS / STROKE_LINE + 1;
    std::vector<std::string> text;
    for (int l = 0; l < 24; ++l)
        text.push_back(line_text(l).substr(0, STROKE_LINE));
    for (auto _ : state) {
        for (int l = 0; l < lines; ++l) {
            float ox = 8;
            const float oy = static_cast<float>(16 + 20 * (l % 24));
            for (char ch : text[static_cast<size_t>(l % 24)]) {
                // The mask keeps the glyph number within the table's 128 entries; the letter A
                // starts at word 1560.
                const uint16_t* glyph = &font[static_cast<size_t>(ch & 0x7F) * 24];
                // A glyph that uses all 24 words has no end marker, so the count must be tested
                // before the word is read; for the last glyph the next word would lie beyond the
                // table.
                for (int s = 0; s < 24 && glyph[s] != 0xFFFF; ++s) {
                    const uint16_t w = glyph[s];
                    // A word holds one segment as four 4-bit coordinates, from the low end ax, ay,
                    // bx, by. Doubling about 3.5 is (v - 3.5) * 2 + 3.5, or 2v - 3.5. The word
                    // 0x4321 gives a = (-1.5, 0.5) and b = (2.5, 4.5).
                    const float ax = 2.0f * (w & 0xF) - 3.5f, ay = 2.0f * ((w >> 4) & 0xF) - 3.5f;
                    const float bx = 2.0f * ((w >> 8) & 0xF) - 3.5f, by = 2.0f * (w >> 12) - 3.5f;
                    // Font y grows upwards and buffer rows grow downwards, hence 479 minus y. The
                    // casts cut off the fraction: with ox 8 and oy 16, the word 0x4321 draws from
                    // (10, 458) to (6, 462).
                    plot_line(static_cast<int>(ox + bx), static_cast<int>(479 - (oy + by)),
                              static_cast<int>(ox + ax), static_cast<int>(479 - (oy + ay)));
                }
                ox += 16;
            }
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * lines * STROKE_LINE);
}
BENCHMARK(stroke_text_host_baseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
