// fontedit in a web page: the same program, its window a canvas and its
// terminal a terminal pane.
#include "editor/fontedit.h"
#include "hosts/web/run_program.h"

int main() {
    web::run_program("fontedit", fontedit_main);
}
