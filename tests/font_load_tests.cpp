// The font loaders: results 0, 1 and 2, what lands in font_buffer, what the
// BIOS is told, and the text state each loader resets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the test's font files, removed afterwards.
class Folder {
  public:
    // The process id keeps test programs running at the same time apart, and the counter separates
    // folders within one process: the third Folder made gets a name ending in "-2".
    Folder() {
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("font_load_tests-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::create_directories(dir_);
    }
    // The overload with an error code reports a failed removal without throwing; an exception
    // leaving a destructor would end the whole test program.
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // A file of `size` bytes, byte i = (i x 13 + salt) mod 256.
    std::string file(const char* name, size_t size, uint8_t salt = 0) {
        // Binary mode keeps byte i at offset i, with no line-end translation of 0x0A. The stream
        // closes as the function returns, so a loader given the path finds the data fully written.
        std::ofstream out(dir_ / name, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(byte(i, salt)));
        return (dir_ / name).string();
    }
    // A folder: it opens for reading, but every read fails.
    std::string unreadable(const char* name) {
        fs::create_directory(dir_ / name);
        return (dir_ / name).string();
    }
    // Creates nothing, so opening the returned path fails as long as no file of that name was made
    // here before.
    std::string missing(const char* name) const { return (dir_ / name).string(); }
    // Used both to write a file and to work out what memory should hold. The cast wraps: i = 20
    // with salt 5 gives 265, stored as 9. Neighbouring bytes differ by 13, so data landing one
    // byte off shows up.
    static uint8_t byte(size_t i, uint8_t salt) { return static_cast<uint8_t>(i * 13 + salt); }

  private:
    fs::path dir_;
};

// Members are initialised in the order they are declared, so the PC exists before font_buffer() is
// asked for the area, and both are ready when the constructor sets the mode. Keep pc first.
struct Machine {
    headless::HeadlessPC pc;
    dos::FarPtr area = font_buffer();
    Machine() { set_mode(1, 0x12, 0); }
    uint8_t* ram() { return pc.machine().memory(); }
    // The index counts from the start of the whole area: the stroke font begins at 0 and the
    // bitmap font at STROKE_FONT_BYTES.
    uint8_t area_byte(uint32_t i) { return ram()[dos::linear(area.segment, area.offset) + i]; }
    void fill_area(uint8_t value) {
        // Runs 16 bytes past the end of the area, so the bytes just behind it carry the pattern as
        // well.
        for (uint32_t i = 0; i < FONT_BUFFER_SIZE + 16u; ++i) {
            ram()[dos::linear(area.segment, area.offset) + i] = value;
        }
    }
    // The word is stored low byte first: a height of 16 is 0x10 at 0x485 and 0 at 0x486.
    uint16_t bios_char_height() { return static_cast<uint16_t>(ram()[0x485] | ram()[0x486] << 8); }
    // Each interrupt vector takes four bytes, so 43h lies at 4 x 0x43 = 0x10C. Memory holds the
    // offset word first and the segment second, while FarPtr is filled segment first.
    dos::FarPtr vector_43h() {
        return {static_cast<uint16_t>(ram()[0x10E] | ram()[0x10F] << 8),
                static_cast<uint16_t>(ram()[0x10C] | ram()[0x10D] << 8)};
    }
};

// Text state that load_bitmap_font resets, set to other values.
void disturb_bitmap_text() {
    // Each value differs from the one expect_bitmap_text_reset wants, so a field the loader
    // forgets makes the test fail.
    GraphState.text_colour = 3;
    text_direction = 2;
    text_x = 50;
    text_y = 60;
    GraphState.text_hscale = 4;
    GraphState.text_vscale = 5;
    GraphState.text_hadvance = 32;
    GraphState.text_vadvance = 80;
}

// The vertical advance is not checked here because it depends on the font: the success test
// compares it with the height just loaded.
void expect_bitmap_text_reset() {
    EXPECT_EQ(GraphState.text_colour, 15);
    EXPECT_EQ(text_direction, 1);
    EXPECT_EQ(text_x, 0);
    EXPECT_EQ(text_y, 0);
    EXPECT_EQ(GraphState.text_hscale, 1);
    EXPECT_EQ(GraphState.text_vscale, 1);
    EXPECT_EQ(GraphState.text_hadvance, 8);
}

TEST(load_bitmap_font, installs_the_font_as_the_bios_character_set) {
    // Every height gets a fresh folder and machine, so nothing installed by the previous round can
    // satisfy the checks. The files hold 4,096, 2,048 and 3,584 bytes.
    for (const uint16_t height : {16, 8, 14}) {
        Folder folder;
        Machine m;
        const std::string name = folder.file("font.fnt", height * 256u, 5);
        disturb_bitmap_text();
        EXPECT_EQ(load_bitmap_font(name.c_str(), height), 0);
        expect_bitmap_text_reset();
        for (uint32_t i = 0; i < height * 256u; ++i) {
            // An assertion stops at the first wrong byte instead of reporting thousands of them.
            ASSERT_EQ(m.area_byte(STROKE_FONT_BYTES + i), Folder::byte(i, 5)) << i;
        }
        // The BIOS points vector 43h at the font; the library reads it back.
        EXPECT_EQ(m.vector_43h().segment, m.area.segment);
        EXPECT_EQ(m.vector_43h().offset, m.area.offset + STROKE_FONT_BYTES);
        EXPECT_EQ(m.bios_char_height(), height);
        EXPECT_EQ(GraphState.char_height, height);
        EXPECT_EQ(GraphState.font_ptr.segment, m.area.segment);
        EXPECT_EQ(GraphState.font_ptr.offset, m.area.offset + STROKE_FONT_BYTES);
        EXPECT_EQ(GraphState.text_vadvance, height);
    }
}

TEST(load_bitmap_font, short_file_is_accepted_and_the_rest_keeps_its_content) {
    Folder folder;
    Machine m;
    m.fill_area(0xEE);
    // Height 16 asks for 4,096 bytes but the file has 1,000, so indices 0 to 999 are replaced and
    // 1000 still shows the fill.
    EXPECT_EQ(load_bitmap_font(folder.file("short.fnt", 1000, 1).c_str(), 16), 0);
    EXPECT_EQ(m.area_byte(STROKE_FONT_BYTES + 999), Folder::byte(999, 1));
    EXPECT_EQ(m.area_byte(STROKE_FONT_BYTES + 1000), 0xEE);
    EXPECT_EQ(GraphState.char_height, 16);
}

TEST(load_bitmap_font, longer_file_reads_only_the_font) {
    Folder folder;
    Machine m;
    m.fill_area(0xEE);
    // Height 8 needs 8 x 256 = 2,048 bytes. Byte 2,048 of the file is 1, so reading one too many
    // would replace the 0xEE.
    EXPECT_EQ(load_bitmap_font(folder.file("long.fnt", 5000, 1).c_str(), 8), 0);
    EXPECT_EQ(m.area_byte(STROKE_FONT_BYTES + 2047), Folder::byte(2047, 1));
    EXPECT_EQ(m.area_byte(STROKE_FONT_BYTES + 2048), 0xEE);
}

TEST(load_bitmap_font, failures_reset_the_text_state_but_keep_the_installed_font) {
    Folder folder;
    Machine m;
    ASSERT_EQ(load_bitmap_font(folder.file("good.fnt", 4096, 9).c_str(), 16), 0);
    const dos::FarPtr installed = GraphState.font_ptr;
    // Result 1 stands for a file that cannot be opened, 2 for a failed read or a height that is
    // refused. The tall file has all 17 x 256 bytes, so its height is the reason for the refusal
    // and not a lack of data.
    const struct {
        std::string name;
        uint16_t height;
        int result;
    } cases[] = {
        {folder.missing("none.fnt"), 8, 1},
        {folder.unreadable("folder.fnt"), 8, 2},
        // The area holds at most 16 lines a glyph; a taller font is not read.
        {folder.file("tall.fnt", 17 * 256, 3), 17, 2},
        {folder.file("zero.fnt", 256, 3), 0, 2},
    };
    for (const auto& c : cases) {
        disturb_bitmap_text();
        EXPECT_EQ(load_bitmap_font(c.name.c_str(), c.height), c.result) << c.name;
        expect_bitmap_text_reset();
        EXPECT_EQ(GraphState.char_height, 16);
        EXPECT_EQ(GraphState.font_ptr.offset, installed.offset);
        EXPECT_EQ(m.bios_char_height(), 16);
        // The good font starts with 9 and both refused files with 3, so even a partial read would
        // be noticed.
        EXPECT_EQ(m.area_byte(STROKE_FONT_BYTES), Folder::byte(0, 9));
    }
    // The bytes after the area are untouched.
    EXPECT_EQ(m.area_byte(FONT_BUFFER_SIZE), 0);
}

// --- Stroke font ---

void disturb_stroke_text() {
    // Neither 2 nor 3 occurs in an identity matrix, so every element has to be rewritten by the
    // reset.
    for (float& v : glyph_matrix.m)
        v = 2.0f;
    for (float& v : position_matrix.m)
        v = 3.0f;
    stroke_x = 10.0f;
    stroke_y = 20.0f;
    stroke_angle = 45.0f;
    stroke_colour = 1;
    text_direction = 3;
    stroke_advance_x = 16.0f;
    stroke_advance_y = 24.0f;
}

// Call disturb_stroke_text first: the advances expected at the end are the 16 and 24 it stores,
// not defaults.
void expect_stroke_text_reset() {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(glyph_matrix.m[i], identity[i]) << i;
        EXPECT_EQ(position_matrix.m[i], identity[i]) << i;
    }
    EXPECT_EQ(stroke_x, 0.0f);
    EXPECT_EQ(stroke_y, 0.0f);
    EXPECT_EQ(stroke_angle, 0.0f);
    EXPECT_EQ(stroke_colour, 7);
    EXPECT_EQ(text_direction, 1);
    // The advances keep what set_stroke_size last made them.
    EXPECT_EQ(stroke_advance_x, 16.0f);
    EXPECT_EQ(stroke_advance_y, 24.0f);
}

TEST(load_stroke_font, stores_the_words_unchanged_and_resets_the_stroke_state) {
    Folder folder;
    Machine m;
    m.fill_area(0xEE);
    disturb_stroke_text();
    // Longer than a font: bytes after the first 6,144 are never read.
    EXPECT_EQ(load_stroke_font(folder.file("font.fnt", 7000, 2).c_str()), 0);
    expect_stroke_text_reset();
    for (uint32_t i = 0; i < STROKE_FONT_BYTES; ++i) {
        ASSERT_EQ(m.area_byte(i), Folder::byte(i, 2)) << i;
    }
    // This is the first byte of the bitmap font's part, which a stroke font load must leave alone.
    EXPECT_EQ(m.area_byte(STROKE_FONT_BYTES), 0xEE);
}

TEST(load_stroke_font, short_file_keeps_the_slots_it_does_not_reach) {
    Folder folder;
    Machine m;
    m.fill_area(0xEE);
    // 101 bytes: 50 whole slots; the odd byte is no slot.
    EXPECT_EQ(load_stroke_font(folder.file("short.fnt", 101, 4).c_str()), 0);
    // Bytes 0 to 99 make up the 50 slots. Byte 100 of the file is 0x18, so storing it would change
    // the fill checked next.
    EXPECT_EQ(m.area_byte(99), Folder::byte(99, 4));
    EXPECT_EQ(m.area_byte(100), 0xEE);
    EXPECT_EQ(m.area_byte(101), 0xEE);
    EXPECT_EQ(m.area_byte(STROKE_FONT_BYTES - 1), 0xEE);
}

TEST(load_stroke_font, failures_still_reset_the_stroke_state) {
    Folder folder;
    Machine m;
    m.fill_area(0xEE);
    const struct {
        std::string name;
        int result;
    } cases[] = {{folder.missing("none.fnt"), 1}, {folder.unreadable("folder.fnt"), 2}};
    for (const auto& c : cases) {
        // Repeated for each case, since the previous failure has already put the defaults back.
        disturb_stroke_text();
        EXPECT_EQ(load_stroke_font(c.name.c_str()), c.result) << c.name;
        expect_stroke_text_reset();
        EXPECT_EQ(m.area_byte(0), 0xEE);
    }
}

// The same loading into the area as load_stroke_font, with the same results 0 and 1, but without
// the reset. The values set here differ from the reset values 7, 0 and 1, so a reset would be
// seen.
TEST(read_stroke_font, touches_no_stroke_state) {
    Folder folder;
    Machine m;
    stroke_colour = 3;
    stroke_x = 5.0f;
    text_direction = 0;
    EXPECT_EQ(read_stroke_font(folder.file("font.fnt", 6144, 6).c_str()), 0);
    EXPECT_EQ(m.area_byte(6143), Folder::byte(6143, 6));
    EXPECT_EQ(stroke_colour, 3);
    EXPECT_EQ(stroke_x, 5.0f);
    EXPECT_EQ(text_direction, 0);
    EXPECT_EQ(read_stroke_font(folder.missing("none.fnt").c_str()), 1);
}

}  // namespace
