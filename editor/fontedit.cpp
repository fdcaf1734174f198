#include "editor/fontedit.h"

#include "editor/console.h"
#include "editor/font_data.h"
#include "editor/input.h"
#include "editor/screen.h"
#include "graphics/core/graphics.h"

namespace {

constexpr uint8_t EDITOR_MODE_TYPE = 1;  // BIOS mode 12h, 640 x 480, 16 colours
constexpr uint16_t EDITOR_BIOS_ANSWER = 18;
constexpr int KEY_ESCAPE = 27;
constexpr uint8_t WRITE_OP_XOR = 24;

// Second line of the no-mouse message: a full character height below the
// first, so the two lines do not overlap.
constexpr int16_t NO_MOUSE_SECOND_LINE_Y = 192 + 16;

bool graphics_active = false;

void run_editor() {
    load_font();
    start_graphics();

    if (!mouse_init()) {
        set_text_position(80, 192);
        put_text("\nMouse not installed");
        set_text_position(80, NO_MOUSE_SECOND_LINE_Y);
        put_text("\nProgram Terminated, Press any Key");
        read_answer();
        graphics_close();
        graphics_active = false;
        throw ProgramExit{1};
    }

    GraphState.write_op = WRITE_OP_XOR;
    GraphState.driver.begin_draw();
    draw_editor_screen();
    draw_glyph_table();
    GraphState.write_op = WRITE_OP_XOR;
    GraphState.driver.begin_draw();

    int16_t x = 0, y = 0;
    for (int16_t event = wait_event(0); event != KEY_ESCAPE; event = wait_event(0)) {
        if (event == EVENT_PRESS) {
            get_mouse_position(x, y);
            on_press(x, y);
        } else if (event == EVENT_RELEASE && editor.state.anchor_valid) {
            get_mouse_position(x, y);
            on_release(x, y);
        }
    }

    set_text_position(80, 416);
    put_text("Do you want to save this FNT to a file? (y) ");
    if (read_answer() != 'n') save_font();
    graphics_close();
    graphics_active = false;
}

}  // namespace

void start_graphics() {
    graphics_active = true;
    if (graphics_init(EDITOR_MODE_TYPE, 0) != EDITOR_BIOS_ANSWER) {
        graphics_close();
        graphics_active = false;
        console_print("Mode Setting Error");
        throw ProgramExit{1};
    }
    editor.state.selected_glyph = 0;
    editor.state.stroke_count = 0;
}

int fontedit_main() {
    editor = EditorData{};
    graphics_active = false;
    try {
        run_editor();
    } catch (const ProgramExit& e) {
        return e.status;
    } catch (const InputEnded&) {
        if (graphics_active) graphics_close();
        console_print("\nInput ended before the font was saved; nothing was written.\n");
        return 1;
    }
    return 0;
}
