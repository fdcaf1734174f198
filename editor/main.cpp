// fontedit: edits 8 x 8 stroke fonts (FNT files) in a window.
#include "editor/fontedit.h"
#include "hosts/window/run_program.h"

int main() {
    return run_program(fontedit_main);
}
