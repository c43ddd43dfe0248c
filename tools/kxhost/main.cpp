// kxhost: the reference host on the command line. Everything it does lives in the host
// library and in the command functions; this only hands them the words and the streams.
#include <iostream>
#include <string>
#include <vector>

#include "tools/kxhost/commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    return kx::tool::runKxhost(words, std::cin, std::cout, std::cerr);
}
