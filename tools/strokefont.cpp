// strokefont: inspects, converts, renders and plots stroke fonts.
//   strokefont --help; strokefont COMMAND --help
#include <string>
#include <vector>

#include "tools/commands.h"

int main(int argc, char** argv) {
    return kit::strokefont_main(std::vector<std::string>(argv, argv + argc));
}
