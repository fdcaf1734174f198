// Wild input stays bounded. With clipping on, no call draws a pixel outside
// ClipRect or off the virtual screen, whatever ClipRect holds (inverted, off
// the screen, reaching past it); a call's work is bounded by what video memory
// holds, whatever its corners. Checked in every ModeType on the emulated
// planes, which are read here from the memory layout alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

const GraphStateRecord pristine = GraphState;

int16_t clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

struct Pixel {
    int32_t x, y;
};

// A machine in one ModeType, replacing, with colours that differ from the
// cleared screen.
class Screen {
  public:
    explicit Screen(uint8_t mode_type) : mode_type_(mode_type) {
        GraphState = pristine;
        graphics_init(mode_type, 0);
        GraphState.colour = 15;
        GraphState.fill_colour = 9;
        GraphState.text_colour = 14;
        stroke_colour = 13;
    }
    ~Screen() { GraphState = pristine; }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    pc::Vga& vga() { return pc_.machine().vga(); }
    std::vector<uint32_t> memory() {
        const uint32_t* p = vga().planes();
        return {p, p + pc::Vga::PLANE_SIZE};
    }
    // Deterministic noise in all of video memory.
    void fill_noise() {
        uint32_t seed = 12345;
        for (uint32_t off = 0; off < pc::Vga::PLANE_SIZE; ++off) {
            for (int p = 0; p < 4; ++p) {
                seed = seed * 1103515245u + 12345u;
                vga().set_plane_byte(p, off, static_cast<uint8_t>(seed >> 16));
            }
        }
    }

    // The pixels whose colour differs between two copies of video memory,
    // placed by the layout of the mode: planar, bit 7 - x mod 8 of byte
    // y x bytes_per_line + x / 8 of each plane; packed, byte
    // y x bytes_per_line + x of chain-4 memory, whose plane word i holds
    // bytes 4i to 4i + 3 in the card's modes and i to i + 3 in mode 13h (the
    // standard VGA's layout, every fourth word used). Bytes beyond the
    // virtual screen give pixels below it.
    std::vector<Pixel> changed(const std::vector<uint32_t>& a,
                               const std::vector<uint32_t>& b) const {
        std::vector<Pixel> out;
        const uint32_t line = GraphState.bytes_per_line;
        const uint32_t word_bytes = mode_type_ == 2 ? 1 : 4;  // ModeType 2 is mode 13h
        for (uint32_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            const uint32_t d = a[i] ^ b[i];
            if (GraphState.packed_mode == 1) {
                for (uint32_t p = 0; p < 4; ++p) {
                    if (((d >> (8 * p)) & 0xFF) == 0) continue;
                    const uint32_t at = word_bytes * i + p;
                    out.push_back(
                        {static_cast<int32_t>(at % line), static_cast<int32_t>(at / line)});
                }
                continue;
            }
            const uint32_t bits = (d | d >> 8 | d >> 16 | d >> 24) & 0xFF;
            for (uint32_t k = 0; k < 8; ++k) {
                if (bits & (0x80u >> k)) {
                    out.push_back(
                        {static_cast<int32_t>(i % line * 8 + k), static_cast<int32_t>(i / line)});
                }
            }
        }
        return out;
    }

  private:
    uint8_t mode_type_;
    headless::HeadlessPC pc_;
};

// What clipping on may touch: ClipRect and the virtual screen, both.
bool in_clip_and_screen(const Pixel& p, const ClipRect& c) {
    return p.x >= std::max<int32_t>(c.x0, 0) && p.y >= std::max<int32_t>(c.y0, 0) &&
           p.x <= std::min<int32_t>(c.x1, GraphState.virtual_max_x) &&
           p.y <= std::min<int32_t>(c.y1, GraphState.virtual_max_y);
}

std::string describe(const std::vector<Pixel>& pixels) {
    std::string s = std::to_string(pixels.size()) + " pixels, first";
    for (size_t i = 0; i < pixels.size() && i < 4; ++i)
        s += " (" + std::to_string(pixels[i].x) + ", " + std::to_string(pixels[i].y) + ")";
    return s;
}

// --- Clip rectangles that hold no pixel of the screen -------------------------

// One drawing call aimed at ClipRect c: its coordinates lie in and around c.
struct Call {
    const char* name;
    void (*draw)(const ClipRect& c);
};

int16_t mid(int16_t a, int16_t b) {
    return static_cast<int16_t>((int32_t{a} + b) / 2);
}

const Call calls[] = {
    {"put_pixel",
     [](const ClipRect& c) {
         GraphState.driver.put_pixel(mid(c.x0, c.x1), mid(c.y0, c.y1));
         GraphState.driver.put_pixel(c.x0, c.y0);
     }},
    {"draw_line",
     [](const ClipRect& c) {
         GraphState.driver.draw_line(c.x0, c.y0, c.x1, c.y1);
         GraphState.driver.draw_line(c.x0, mid(c.y0, c.y1), c.x1, mid(c.y0, c.y1));
         GraphState.driver.draw_line(mid(c.x0, c.x1), c.y0, mid(c.x0, c.x1), c.y1);
     }},
    {"fill_rect_one_row",
     [](const ClipRect& c) {
         GraphState.driver.fill_rect(clamp16(c.x0 - 10), mid(c.y0, c.y1), clamp16(c.x1 + 10),
                                     mid(c.y0, c.y1));
     }},
    {"fill_rect",
     [](const ClipRect& c) {
         GraphState.driver.fill_rect(
             clamp16(std::min(c.x0, c.x1) - 10), clamp16(std::min(c.y0, c.y1) - 10),
             clamp16(std::max(c.x0, c.x1) + 10), clamp16(std::max(c.y0, c.y1) + 10));
     }},
    {"fill_polygon",
     [](const ClipRect& c) {
         const int16_t xs[] = {c.x0, c.x1, mid(c.x0, c.x1)};
         const int16_t ys[] = {c.y0, c.y0, c.y1};
         fill_polygon(3, xs, ys);
     }},
    {"draw_rectangle", [](const ClipRect& c) { draw_rectangle(c.x0, c.y0, c.x1, c.y1); }},
    {"draw_polyline",
     [](const ClipRect& c) {
         const int16_t xs[] = {c.x0, c.x1, c.x0};
         const int16_t ys[] = {c.y0, c.y1, c.y1};
         draw_polyline(3, xs, ys);
     }},
    {"draw_ellipse",
     [](const ClipRect& c) { draw_ellipse(mid(c.x0, c.x1), mid(c.y0, c.y1), 20, 10); }},
    {"put_text",
     [](const ClipRect& c) {
         set_text_scale(2, 1);
         set_text_position(c.x0, c.y0);
         put_text("\xDB\xDBWild");
     }},
    {"put_stroke_text",
     [](const ClipRect& c) {
         set_stroke_size(3, 3);
         set_stroke_position(c.x0, static_cast<float>(GraphState.max_y - c.y1));
         put_stroke_text("WWW");
     }},
    {"seed_fill", [](const ClipRect& c) { seed_fill(mid(c.x0, c.x1), mid(c.y0, c.y1), 15); }},
};

struct EmptyClip {
    const char* name;
    // Edges x0, y0, x1, y1; a value past the screen is taken from the mode.
    int32_t x0, y0, x1, y1;
};
constexpr int32_t RIGHT = 1 << 20;   // virtual_max_x + 1 of the mode
constexpr int32_t BOTTOM = 1 << 21;  // virtual_max_y + 1 of the mode

ClipRect resolve(const EmptyClip& e) {
    const auto edge = [](int32_t v) {
        if (v == RIGHT) return static_cast<int16_t>(GraphState.virtual_max_x + 1);
        if (v == BOTTOM) return static_cast<int16_t>(GraphState.virtual_max_y + 1);
        return static_cast<int16_t>(v);
    };
    return {edge(e.x0), edge(e.y0), edge(e.x1), edge(e.y1)};
}

const EmptyClip empty_clips[] = {
    {"left_edge_right_of_right_edge", 20, 0, 10, 100},
    {"top_edge_below_bottom_edge", 0, 10, 100, 5},
    {"left_of_the_screen", -32768, 0, -12012, 100},
    {"above_the_screen", 0, -32768, 100, -12012},
    {"right_of_the_screen", RIGHT, 0, 32767, 100},
    {"below_the_screen", 0, BOTTOM, 100, 32767},
};

class empty_clip : public testing::TestWithParam<uint8_t> {};

// Each call, aimed at the clip, leaves every byte of video memory as it was.
TEST_P(empty_clip, draws_nothing_anywhere) {
    for (const EmptyClip& e : empty_clips) {
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(e.name) + ", " + call.name);
            Screen s(GetParam());
            const ClipRect c = resolve(e);
            set_clip(c.y1, c.x1, c.y0, c.x0);
            const std::vector<uint32_t> before = s.memory();
            call.draw(c);
            const std::vector<Pixel> changed = s.changed(before, s.memory());
            EXPECT_TRUE(changed.empty()) << describe(changed);
            // What was stored is what get_clip returns.
            ClipRect back{};
            get_clip(&back);
            EXPECT_EQ(back.x0, c.x0);
            EXPECT_EQ(back.y0, c.y0);
            EXPECT_EQ(back.x1, c.x1);
            EXPECT_EQ(back.y1, c.y1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(mode_types, empty_clip, testing::Range<uint8_t>(0, 7));

// --- Clip rectangles reaching past the screen, and glyphs crossing the clip ---

class clip_at_the_screen : public testing::TestWithParam<uint8_t> {};

// A ClipRect larger than the screen draws the screen and nothing beyond: the
// fills cover exactly the virtual screen, the seed fill (no border pixel)
// exactly the pixels strictly inside it, the edges of the screen bounding it
// as ClipRect's edges do; lines across it end at its edges.
TEST_P(clip_at_the_screen, a_clip_past_the_screen_draws_exactly_on_the_virtual_screen) {
    struct Draw {
        const char* name;
        void (*draw)();
        // The pixels that change, all of them, on a screen whose last pixel
        // is (right, bottom).
        ClipRect (*drawn)(int16_t right, int16_t bottom);
    };
    const Draw draws[] = {
        {"fill_rect", [] { GraphState.driver.fill_rect(-32768, -32768, 32767, 32767); },
         [](int16_t r, int16_t b) {
             return ClipRect{0, 0, r, b};
         }},
        {"fill_polygon",
         [] {
             const int16_t xs[] = {-10000, 20000, 20000, -10000};
             const int16_t ys[] = {-10000, -10000, 20000, 20000};
             fill_polygon(4, xs, ys);
         },
         [](int16_t r, int16_t b) {
             return ClipRect{0, 0, r, b};
         }},
        {"seed_fill", [] { seed_fill(5, 5, 15); },
         [](int16_t r, int16_t b) {
             return ClipRect{1, 1, static_cast<int16_t>(r - 1), static_cast<int16_t>(b - 1)};
         }},
        {"horizontal_line", [] { GraphState.driver.draw_line(-20000, 3, 20000, 3); },
         [](int16_t r, int16_t) {
             return ClipRect{0, 3, r, 3};
         }},
        {"vertical_line", [] { GraphState.driver.draw_line(3, 30000, 3, -30000); },
         [](int16_t, int16_t b) {
             return ClipRect{3, 0, 3, b};
         }},
    };
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.name);
        Screen s(GetParam());
        set_clip(32767, 32767, -10, -10);
        const ClipRect drawn = d.drawn(GraphState.virtual_max_x, GraphState.virtual_max_y);
        const std::vector<uint32_t> before = s.memory();
        d.draw();
        const std::vector<Pixel> changed = s.changed(before, s.memory());
        size_t outside = 0;
        for (const Pixel& p : changed)
            outside += !in_clip_and_screen(p, drawn);
        EXPECT_EQ(outside, 0u) << describe(changed);
        EXPECT_EQ(changed.size(), static_cast<size_t>(drawn.x1 - drawn.x0 + 1) *
                                      static_cast<size_t>(drawn.y1 - drawn.y0 + 1));
    }
}

// A character whose corner lies inside the clip is cut where it crosses it:
// at the right of the screen it used to run on into the next row, below
// ClipRect past its bottom edge.
TEST_P(clip_at_the_screen, characters_are_cut_at_the_clip) {
    Screen s(GetParam());
    const int32_t right = GraphState.max_x, bottom = GraphState.max_y;
    struct Case {
        int16_t x, y;
        uint8_t hscale, vscale;
    };
    const Case cases[] = {
        {static_cast<int16_t>(right - 3), 10, 1, 1},                            // 4 of 8 columns
        {static_cast<int16_t>(right - 12), 40, 3, 1},                           // 13 of 24 columns
        {20, static_cast<int16_t>(bottom - 5), 1, 1},                           // 6 of 16 lines
        {60, static_cast<int16_t>(bottom - 20), 2, 3},                          // 21 of 48 lines
        {static_cast<int16_t>(right - 1), static_cast<int16_t>(bottom), 1, 2},  // 2 x 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const std::vector<uint32_t> before = s.memory();
        set_text_scale(c.hscale, c.vscale);
        GraphState.driver.draw_char(-37, c.x, c.y);  // DBh, the full block
        const std::vector<Pixel> changed = s.changed(before, s.memory());
        const int32_t x1 = std::min<int32_t>(c.x + 8 * c.hscale - 1, right);
        const int32_t y1 = std::min<int32_t>(c.y + 16 * c.vscale - 1, bottom);
        size_t inside = 0;
        for (const Pixel& p : changed)
            inside += p.x >= c.x && p.x <= x1 && p.y >= c.y && p.y <= y1;
        EXPECT_EQ(inside, changed.size()) << describe(changed);
        EXPECT_EQ(changed.size(), static_cast<size_t>((x1 - c.x + 1) * (y1 - c.y + 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(mode_types, clip_at_the_screen, testing::Range<uint8_t>(0, 7));

// --- Work bounded by video memory, whatever the corners ----------------------

// A call with wild corners gives what the same call cut to the rows that
// video memory holds gives (its top rows), on a twin machine.
struct Bounded {
    const char* name;
    uint8_t mode_type;
    std::function<void()> wild;
    std::function<void()> cut;
};

// A FillPattern with a row of holes, under XOR: each pixel stored counts.
void patterned_xor() {
    GraphState.fill_pattern[2] = 0x5A;
    GraphState.write_op = WRITE_XOR;
    GraphState.driver.begin_draw();
}

void copy(bool reverse, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dx, int16_t dy) {
    (reverse ? GraphState.driver.copy_block_reverse : GraphState.driver.copy_block)(x0, y0, x1, y1,
                                                                                    dx, dy);
}

// A font of `height` lines at the start of conventional memory's free blocks,
// installed as the BIOS character set.
void install_tall_font(uint16_t height) {
    const uint16_t seg = dos::allocate_paragraphs(0x1000);  // 64 KB
    ASSERT_NE(seg, 0);
    for (uint32_t i = 0; i < 0x10000; ++i)
        dos::pokeb(seg, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 73 + (i >> 8)));
    install_bios_font({seg, 0}, height);
    read_bios_font();
}

void PrintTo(const Bounded& b, std::ostream* out) {
    *out << b.name;
}

// Glyph 0 of such a font 255 times as wide.
void tall_character(uint16_t height) {
    install_tall_font(height);
    set_text_scale(255, 1);
    GraphState.driver.draw_char(0, 3, 2);
}

class bounded_work : public testing::TestWithParam<Bounded> {};

// Packed: 1 MB of video memory holds 16 rows of 65,536 bytes. Planar: 256 KB
// per plane hold 4 rows of a fill from x = -32768 to 32759 (from byte 4096
// round to byte 4094: 65,535 bytes a row), or 64 rows of a copy from x = 0 to
// 32767 (4,096 bytes).
TEST_P(bounded_work, wild_corners_draw_the_rows_video_memory_holds) {
    const Bounded& b = GetParam();
    std::vector<uint32_t> results[2];
    for (int run = 0; run < 2; ++run) {
        Screen s(b.mode_type);
        s.fill_noise();
        GraphState.clip_enabled = 0;
        (run == 0 ? b.wild : b.cut)();
        results[run] = s.memory();
    }
    EXPECT_TRUE(results[0] == results[1]);
}

INSTANTIATE_TEST_SUITE_P(
    calls, bounded_work,
    testing::Values(
        Bounded{"packed_fill_rect", 4,
                [] { GraphState.driver.fill_rect(-32768, -32768, 32767, 32767); },
                [] { GraphState.driver.fill_rect(-32768, -32768, 32767, -32768 + 15); }},
        Bounded{"packed_fill_rect_patterned_xor", 3,
                [] {
                    patterned_xor();
                    GraphState.driver.fill_rect(-32768, 0, 32767, 32767);
                },
                [] {
                    patterned_xor();
                    GraphState.driver.fill_rect(-32768, 0, 32767, 15);
                }},
        Bounded{"packed_copy_block", 4, [] { copy(false, -32768, -32768, 32767, 32767, 5, 7); },
                [] { copy(false, -32768, -32768, 32767, -32768 + 15, 5, 7); }},
        Bounded{"packed_copy_block_reverse", 2,
                [] { copy(true, -32768, -32768, 32767, 32767, 5, 7); },
                [] { copy(true, -32768, -32768, 32767, -32768 + 15, 5, 7); }},
        Bounded{"planar_fill_rect_patterned_xor", 1,
                [] {
                    patterned_xor();
                    GraphState.driver.fill_rect(-32768, -32768, 32759, 32767);
                },
                [] {
                    patterned_xor();
                    GraphState.driver.fill_rect(-32768, -32768, 32759, -32768 + 3);
                }},
        Bounded{"planar_copy_block", 1, [] { copy(false, 0, -32768, 32767, 32767, 8, 3); },
                [] { copy(false, 0, -32768, 32767, -32768 + 63, 8, 3); }},
        Bounded{"planar_copy_block_reverse", 6, [] { copy(true, 0, -32768, 32767, 32767, 8, 3); },
                [] { copy(true, 0, -32768, 32767, -32768 + 63, 8, 3); }},
        // Swept from the bottom, 32 lines of 32,001 pixels fit in 1 MB, the
        // 33rd would not.
        Bounded{"packed_polygon", 4,
                [] {
                    const int16_t xs[] = {-16000, 16000, 16000, -16000};
                    const int16_t ys[] = {-16000, -16000, 16000, 16000};
                    fill_polygon(4, xs, ys);
                },
                [] { GraphState.driver.fill_rect(-16000, 16000 - 31, 16000, 16000); }},
        // 2,040 pixels across: 514 lines fill 1 MB (packed); the planar
        // driver keeps as many.
        Bounded{"packed_tall_character", 4, [] { tall_character(65535); },
                [] { tall_character(514); }},
        Bounded{"planar_tall_character", 5, [] { tall_character(65535); },
                [] { tall_character(514); }}),
    [](const testing::TestParamInfo<Bounded>& info) { return info.param.name; });

// The largest planar image: 4 planes of 256 KB after its 5-byte header.
constexpr size_t MAX_PLANAR_IMAGE = 5 + VIDEO_MEMORY_BYTES;

// get_image takes only the rows video memory holds, and its header says so;
// put_image of a header claiming more reads no further than the largest
// image and puts the rows that fit.
TEST(bounded_work, planar_images_hold_no_more_than_video_memory) {
    Screen s(1);
    s.fill_noise();
    std::vector<uint8_t> image(MAX_PLANAR_IMAGE + 16, 0xEE);
    GraphState.driver.get_image(-32768, -32768, 32767, 32767, image.data());
    const uint32_t rows = image[0] | image[1] << 8;
    const uint32_t row_bytes = image[2] | image[3] << 8;
    EXPECT_EQ(row_bytes, 8192u);
    EXPECT_EQ(rows, 32u);
    const size_t used = 5 + 4 * size_t{rows} * row_bytes;
    EXPECT_EQ(std::count(image.begin() + static_cast<ptrdiff_t>(used), image.end(), 0xEE),
              static_cast<ptrdiff_t>(image.size() - used));

    // A header of 65,535 rows of 65,535 bytes (no buffer holds that): it is
    // read as the image of the 4 rows that fit, planes one after the other.
    std::vector<uint8_t> wild(MAX_PLANAR_IMAGE);
    for (size_t i = 0; i < wild.size(); ++i)
        wild[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
    wild[0] = wild[1] = wild[2] = wild[3] = 0xFF;
    wild[4] = 0xF0;
    std::vector<uint8_t> cut(wild.begin(), wild.begin() + 5 + 4 * 4 * 65535);
    cut[0] = 4;
    cut[1] = 0;
    std::vector<uint32_t> results[2];
    for (int run = 0; run < 2; ++run) {
        Screen t(1);
        GraphState.driver.put_image(3, 7, run == 0 ? wild.data() : cut.data());
        results[run] = t.memory();
    }
    EXPECT_TRUE(results[0] == results[1]);
}

}  // namespace
