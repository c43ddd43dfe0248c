// kxhost: the reference host on the command line. Everything it does lives in the host
// library and in the command functions; this only hands them the words and the streams.
// The command runs in a child process, so that a plug-in that crashes or ends the process
// is reported here in one line instead of taking the tool with it.
#include <iostream>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/isolated_run.h"
#include "tools/kxhost/commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    try {
        return kx::host::runIsolated(
            [&words] { return kx::tool::runKxhost(words, std::cin, std::cout, std::cerr); });
    } catch (const kx::host::HostError& error) {
        std::cerr << "kxhost: " << error.what() << '\n';
        return 1;
    }
}
