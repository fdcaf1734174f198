// The stroke-font editor's program: the whole run from the load question on
// the text screen to the restored text mode.
#pragma once
#include <optional>
#include <string>

struct EditorArguments {
    std::optional<std::string> file;  // edited, and offered as the name to save to
};

// Reads the command line ("fontedit [FILE]", --help, --version). Returns -1
// when the editor is to run with `out`, else the status to end with: 0 after
// the help or the version, 2 after a usage error (told on stderr).
int read_arguments(int argc, char** argv, EditorArguments& out);

// Runs the editor. Returns the exit status: 0 after the normal end, 1 when
// the font could not be loaded, the graphics could not start or the run
// ended without saving, 130 when Ctrl-C ended it at a question.
int fontedit_main(const EditorArguments& arguments = {});
// Starts the 640 x 480 16-colour mode; ends the program with status 1 and
// "Mode Setting Error" when that fails.
void start_graphics();
