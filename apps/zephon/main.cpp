// zephon: the tool box. All the work is in the zephon_toolbox library.
#include <iostream>
#include <string>
#include <vector>

#include "zephon/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return toolbox::runZephon(args, std::cin, std::cout, std::cerr);
}
