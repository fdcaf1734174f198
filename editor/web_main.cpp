// fontedit in a web page: the same program, its window a canvas and its
// terminal a terminal pane. The page's address gives the command line
// (?arg=FONT.fnt is "fontedit FONT.fnt").
#include "editor/fontedit.h"
#include "hosts/web/run_program.h"

int main(int argc, char** argv) {
    EditorArguments arguments;
    const int status = read_arguments(argc, argv, arguments);
    if (status >= 0) return status;
    web::run_program("fontedit", [&arguments] { return fontedit_main(arguments); });
}
