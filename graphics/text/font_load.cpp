// The font loaders: the bitmap font, made the BIOS graphics character set,
// and the stroke font, each read into its part of font_buffer. Files are
// found by open_font_file: the current folder first.
#include <cstdio>

#include "graphics/core/internal.h"
#include "graphics/text/fnt_format.h"
#include "graphics/text/font_file.h"

namespace {

constexpr uint16_t BITMAP_FONT_BYTES = FONT_BUFFER_SIZE - STROKE_FONT_BYTES;  // 4,096
constexpr uint16_t MAX_CHAR_HEIGHT = BITMAP_FONT_BYTES / 256;                 // 16 lines

constexpr uint16_t VECTOR_43H = 0x43 * 4;    // 0000:010Ch, offset then segment
constexpr uint16_t BIOS_CHAR_HEIGHT = 0x85;  // 0040:0085h, scan lines per glyph

dos::FarPtr bitmap_area() {
    const dos::FarPtr base = font_buffer();
    return {base.segment, static_cast<uint16_t>(base.offset + STROKE_FONT_BYTES)};
}

}  // namespace

int load_bitmap_font(const char* name, uint16_t height) {
    GraphState.text_colour = 15;
    text_direction = 1;
    set_text_position(0, 0);
    set_text_scale(1, 1);

    std::FILE* file = open_font_file(name);
    if (file == nullptr) return 1;
    // The area holds 256 glyphs of at most 16 lines; a taller (or empty)
    // font cannot be loaded.
    if (height == 0 || height > MAX_CHAR_HEIGHT) {
        std::fclose(file);
        return 2;
    }
    const size_t wanted = size_t{height} * 256;
    uint8_t bytes[BITMAP_FONT_BYTES];
    const size_t got = std::fread(bytes, 1, wanted, file);
    // The bytes read stand at the start of the area; the rest keeps its
    // former content, also when the file is short.
    const dos::FarPtr area = bitmap_area();
    if (area.segment == 0) {  // no conventional memory for the font area
        std::fclose(file);
        return 2;
    }
    dos::copy_to_far(area.segment, area.offset, bytes, got);
    const bool failed = got < wanted && !std::feof(file);
    std::fclose(file);
    if (failed) return 2;

    install_bios_font(area, height);
    read_bios_font();
    GraphState.text_vadvance =
        static_cast<uint16_t>(GraphState.text_vscale * GraphState.char_height);
    return 0;
}

// INT 10h AX=1121h: user graphics characters at ES:BP, CX bytes a glyph, 25
// character rows. The BIOS points vector 43h at the font and records the
// height.
void install_bios_font(dos::FarPtr font, uint16_t height) {
    dos::Registers in;
    in.ax = 0x1121;
    in.bx = 0x0002;
    in.cx = height;
    in.es = font.segment;
    in.bp = font.offset;
    dos::Registers out;
    dos::int86(0x10, in, out);
}

// Text uses what the BIOS reports, not what was asked for.
void read_bios_font() {
    GraphState.char_height = dos::peekw(0x0040, BIOS_CHAR_HEIGHT);
    GraphState.font_ptr.offset = dos::peekw(0x0000, VECTOR_43H);
    GraphState.font_ptr.segment = dos::peekw(0x0000, VECTOR_43H + 2);
}

int load_stroke_font(const char* name) {
    matrix_identity(&glyph_matrix);
    stroke_colour = 7;
    text_direction = 1;
    // The position (0, 0) at angle 0 with no turn in either matrix, stored
    // directly: set_stroke_angle turns the glyph matrix from the current
    // angle, which would undo the identity just set.
    stroke_x = 0.0f;
    stroke_y = 0.0f;
    stroke_angle = 0.0f;
    matrix_identity(&position_matrix);
    return read_stroke_font(name);
}

// One 2-byte item a slot, stored as the file has it. A slot past the end of a
// short file keeps its former content.
int read_stroke_font(const char* name) {
    std::FILE* file = open_font_file(name);
    if (file == nullptr) return 1;
    const dos::FarPtr area = font_buffer();
    if (area.segment == 0) {  // no conventional memory for the font area
        std::fclose(file);
        return 2;
    }
    uint16_t offset = area.offset;
    for (int glyph = 0; glyph < FONT_GLYPHS; ++glyph) {
        for (int slot = 0; slot < GLYPH_SLOTS; ++slot, offset += 2) {
            uint8_t item[2];
            if (std::fread(item, sizeof item, 1, file) != 1) {
                if (std::feof(file)) continue;
                std::fclose(file);
                return 2;
            }
            dos::pokeb(area.segment, offset, item[0]);
            dos::pokeb(area.segment, static_cast<uint16_t>(offset + 1), item[1]);
        }
    }
    std::fclose(file);
    return 0;
}
