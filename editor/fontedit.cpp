/*
 * Runs one editing session from command line to exit status. fontedit_main resets the shared
 * state, installs the signal and close handling and calls run_editor, which loads the font, starts
 * the graphics, draws the screen, feeds events to the workspace until it wants no more, and then
 * asks about saving. An end in the middle of a question or a wait arrives as an exception:
 * ProgramExit carries a status, SessionEnded a cause. graphics_active and editing_began tell the
 * handler how far the run had come.
 */
#include "editor/fontedit.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "editor/console.h"
#include "editor/dialogue.h"
#include "editor/font_data.h"
#include "editor/input.h"
#include "editor/interrupts.h"
#include "editor/layout.h"
#include "editor/screen.h"
#include "editor/workspace.h"
#include "graphics/core/graphics.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t EDITOR_MODE_TYPE = 1;  // BIOS mode 12h, 640 x 480, 16 colours
constexpr uint16_t EDITOR_BIOS_ANSWER = 18;
constexpr uint8_t WRITE_OP_XOR = 24;
constexpr int STATUS_INTERRUPTED = 128 + SIGINT;  // as a shell reports an end by Ctrl-C

constexpr const char* USAGE =
    "usage: fontedit [FILE]\n"
    "Edits an 8 x 8 stroke font, an FNT file of 6,144 bytes, in a window.\n"
    "\n"
    "  FILE       the font to edit, and the name offered when saving it; a FILE\n"
    "             that does not exist yet starts a new font, to be saved there\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n"
    "\n"
    "Without FILE, fontedit first asks on the terminal whether to load a font.\n"
    "In the window, the keys are listed right of the glyph table (F1 hides\n"
    "them): Ctrl+Z undoes, Ctrl+S saves, Escape ends editing and asks whether\n"
    "and where to save the font.\n";

// Second line of the no-mouse message: a full character height below the
// first, so the two lines do not overlap.
constexpr int16_t NO_MOUSE_SECOND_LINE_Y = NO_MOUSE_Y + CHARACTER_HEIGHT;

// True from just before graphics_init until graphics_close, so that the SessionEnded handler
// closes the graphics once or not at all. The ProgramExit handler closes nothing: both throws here
// do it first.
bool graphics_active = false;
bool editing_began = false;

const char* said(Ending how) {
    switch (how) {
        case Ending::input_ended:
            return "input ended";
        case Ending::window_closed:
            return "the window was closed";
        case Ending::interrupted:
            return "interrupted";
    }
    return "ended";
}

// The line that ends a run without a save, on the terminal.
void tell_unsaved(const SessionEnded& e) {
    if (!editing_began) {
        console_print(std::string("fontedit: ") + said(e.how) + " before editing began\n");
        return;
    }
    std::string line = std::string("fontedit: the font was not saved: ") + said(e.how);
    if (!e.failed_save.empty()) line += " (last try: " + e.failed_save + ")";
    console_print(line + "\n");
}

// 0 after a save or when the person declined one; 1 when a save was given up.
int run_editor(const EditorArguments& arguments) {
    // The load question belongs to the terminal, so it comes before start_graphics.
    const FontSource source = load_font(arguments.file);
    Workspace workspace(source);
    start_graphics();

    if (!mouse_init()) {
        set_text_position(TEXT_LEFT, NO_MOUSE_Y);
        put_text("\nMouse not installed");
        set_text_position(TEXT_LEFT, NO_MOUSE_SECOND_LINE_Y);
        put_text("\nProgram Terminated, Press any Key");
        read_answer();
        graphics_close();
        graphics_active = false;
        throw ProgramExit{1};
    }

    // From here on drawing is exclusive-or: the same drawing made twice removes itself, which the
    // grid, the table and the messages rely on.
    GraphState.write_op = WRITE_OP_XOR;
    GraphState.driver.begin_draw();
    draw_editor_screen();
    draw_glyph_table();
    GraphState.write_op = WRITE_OP_XOR;
    GraphState.driver.begin_draw();
    editing_began = true;
    workspace.start();

    // A close request or Ctrl-C while editing asks to finish, as Escape does:
    // the question that follows decides about the font.
    while (workspace.handle(wait_event(0, true))) {
    }

    set_text_position(TEXT_LEFT, SAVE_QUESTION_Y);
    put_text("Do you want to save this FNT to a file? (y) ");
    // Starts as saved, so that a plain 'n' ends with status 0. Any other answer goes to save_font,
    // whose report then decides between 0 and 1.
    SaveReport saved{true, {}, {}};
    if (read_answer() != 'n') saved = save_font(workspace.offered_name());
    graphics_close();
    graphics_active = false;
    if (saved.saved) return 0;
    console_print("fontedit: the font was not saved: " + saved.failure + "\n");
    return 1;
}

}  // namespace

int read_arguments(int argc, char** argv, EditorArguments& out) {
    bool options = true;
    // Arguments count in order: "--help" after an unknown option is not reached, and the status is
    // 2.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (options && std::strcmp(a, "--version") == 0) {
            std::printf("fontedit %s\n", STROKEFONT_VERSION);
            // A lone "-" passes as a FILE because its second character is the terminator. After
            // "--", so does a name such as "-x.fnt".
            return 0;
        } else if (options && a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "fontedit: unknown option %s\n%s", visible_name(a).c_str(), USAGE);
            return 2;
        } else if (out.file) {
            std::fprintf(stderr, "fontedit: one FILE only\n%s", USAGE);
            return 2;
        } else {
            out.file = a;
        }
    }
    return -1;
}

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

int fontedit_main(const EditorArguments& arguments) {
    // These globals outlive a run; a second call must not start with the last one's font or flags.
    editor = EditorData{};
    graphics_active = false;
    editing_began = false;
    // Declared outside the try, both guards still hold while the handlers below run. They end in
    // reverse order, close requests first and then the signals.
    const InterruptCatcher interrupts;
    dos::handle_close_requests(true);
    struct Restore {
        ~Restore() { dos::handle_close_requests(false); }
    } restore;
    try {
        return run_editor(arguments);
    } catch (const ProgramExit& e) {
        return e.status;
    } catch (const SessionEnded& e) {
        // The text mode must be back before tell_unsaved prints to the terminal.
        if (graphics_active) graphics_close();
        graphics_active = false;
        tell_unsaved(e);
        return e.how == Ending::interrupted ? STATUS_INTERRUPTED : 1;
    }
}
