// fontedit: edits 8 x 8 stroke fonts (FNT files) in a window.
#include "editor/fontedit.h"
#include "hosts/window/run_program.h"

int main(int argc, char** argv) {
    EditorArguments arguments;
    const int status = read_arguments(argc, argv, arguments);
    if (status >= 0) return status;
    return run_program([&arguments] { return fontedit_main(arguments); }, {.needs_display = true});
}
