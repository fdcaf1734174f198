// Runs fontedit headless on an input script (the headless host's steps, one
// a line), in the current folder, so that a browser test can compare the
// page with the same session here: "shot FILE.png" steps save the screen.
//   fontedit_session SCRIPT
// Exits with the editor's status; 2 when the script cannot be read.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/fontedit.h"
#include "hosts/headless/headless.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontedit_session SCRIPT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "fontedit_session: cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream script;
    script << in.rdbuf();
    headless::HeadlessPC pc;
    std::string error;
    if (!pc.queue_script(script.str(), &error)) {
        std::fprintf(stderr, "fontedit_session: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    return fontedit_main();
}
