// Writes kxhost's manual page: its source text with the synopsis and the option lists made
// from the commands' option tables. Run by the build: kxhost_manual SOURCE PAGE.
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/kxhost/command_help.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kxhost_manual SOURCE PAGE\n";
        return 2;
    }
    try {
        std::ifstream source(argv[1]);
        std::ostringstream text;
        text << source.rdbuf();
        if (!source) {
            std::cerr << "kxhost_manual: " << argv[1] << ": cannot read\n";
            return 1;
        }
        std::ofstream page(argv[2]);
        page << kx::tool::manualPage(text.str());
        page.close();
        if (!page) {
            std::cerr << "kxhost_manual: " << argv[2] << ": cannot write\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "kxhost_manual: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
