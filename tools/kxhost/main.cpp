// kxhost: the reference host on the command line. Everything it does lives in the host
// library and in the command functions; this only hands them the words and the streams.
// The command runs in a child process, so that a plug-in that crashes or ends the process
// is reported here in one line instead of taking the tool with it, and the files of a render
// it took down are put in place here, as whole as the child left them.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/kxhost/descriptor_output.h"
#include "tools/kxhost/isolated_command.h"

int main(int argc, char** argv) {
    // The streams' own buffers report a failed read or write (a directory as standard input,
    // a full disk) on the stream, where the commands check for it; a closed pipe becomes such
    // a failed write rather than a signal.
    std::ios::sync_with_stdio(false);
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    const std::vector<std::string> words(argv + 1, argv + argc);
    const bool terminal = isatty(STDIN_FILENO) != 0;
    // Standard output keeps the reason of a write that fails, for the one line that says so.
    kx::tool::DescriptorOutput standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    return kx::tool::runCommandIsolated(words, out, terminal);
}
