// Loading and saving FNT files: 128 glyphs x 24 little-endian words, y up.
#include <cstdio>
#include <optional>

#include "editor/console.h"
#include "editor/font_data.h"
#include "graphics/core/graphics.h"
#include "graphics/core/replace_file.h"

EditorData editor = {};

namespace {

constexpr size_t NAME_BUFFER = 80;

bool read_item(StrokeCode& word, FILE* f) {
    unsigned char bytes[2];
    if (std::fread(bytes, 2, 1, f) != 1) return false;
    word = static_cast<StrokeCode>(bytes[0] | bytes[1] << 8);
    return true;
}

bool write_item(StrokeCode word, FILE* f) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(word),
                                    static_cast<unsigned char>(word >> 8)};
    return std::fwrite(bytes, 2, 1, f) == 1;
}

}  // namespace

void load_font() {
    StrokeFont& font = editor.font;
    for (Glyph& g : font.glyph) {
        for (StrokeCode& s : g.slot)
            s = STROKE_END;
    }
    console_print("Do you want edit an existing FNT? (y) ");
    if (read_answer() == 'n') return;
    console_print("Enter FNT file name: ");
    char name[NAME_BUFFER];
    FILE* f = read_word(name, sizeof name) ? std::fopen(name, "rb") : nullptr;
    if (f == nullptr) {
        console_print("could not open file\n");
        throw ProgramExit{1};
    }
    for (Glyph& g : font.glyph) {
        for (StrokeCode& slot : g.slot) {
            if (!read_item(editor.state.scratch_code, f)) {
                if (!std::feof(f)) console_print("File read error\n");
                break;
            }
            if (editor.state.scratch_code != STROKE_END) {
                editor.state.scratch_code = flip_rows(editor.state.scratch_code);
            }
            slot = editor.state.scratch_code;
        }
    }
    std::fclose(f);
}

namespace {

// The BIOS cursor follows the bitmap-text cursor, so the echo of a typed
// name appears right after the prompt.
void place_echo_at_text_cursor() {
    const int height = GraphState.char_height > 0 ? GraphState.char_height : 16;
    dos::Registers in, out;
    in.ax = 0x0200;
    in.bx = 0;
    in.dx = pc::word(static_cast<uint8_t>(text_y / height), static_cast<uint8_t>(text_x / 8));
    dos::int86(0x10, in, out);
}

}  // namespace

void save_font() {
    set_text_position(80, 432);
    put_text("Enter the name of the file store the FONT in: ");
    GraphState.driver.end_draw();
    place_echo_at_text_cursor();
    char name[NAME_BUFFER];
    const bool name_fits = read_word(name, sizeof name);
    GraphState.driver.begin_draw();

    // The editor ends after saving, so where no file can be made beside an
    // old font the font is written in place rather than lost.
    std::optional<files::ReplacingFile> out;
    if (name_fits) out.emplace(name, files::ReplacingFile::Fallback::in_place);
    if (!out || out->get() == nullptr) {
        set_text_position(80, 464);
        put_text("Could not open file, Press a Key");
        read_answer();
        return;
    }
    bool complete = true;
    for (const Glyph& g : editor.font.glyph) {
        for (StrokeCode slot : g.slot) {
            editor.state.scratch_code = slot;
            if (editor.state.scratch_code != STROKE_END) {
                editor.state.scratch_code = flip_rows(editor.state.scratch_code);
            }
            if (!write_item(editor.state.scratch_code, out->get())) {
                put_text("File Write error");
                complete = false;
            }
        }
    }
    // Buffered data that cannot reach the disk shows up only when closing.
    if (complete && !out->commit()) put_text("File Write error");
}
