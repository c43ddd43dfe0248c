#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

#include "host/run/host_error.h"
#include "tools/kxhost/render_picture.h"
#include "tools/kxhost/system_reason.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace kx::tool {
namespace {

// The last line gnuplot wrote to its error stream (its message; the lines before it show
// where), as ": TEXT", or nothing.
std::string lastMessage(std::FILE* messages) {
    if (messages == nullptr) {
        return "";
    }
    std::rewind(messages);
    std::string last;
    std::string line;
    for (int c = std::fgetc(messages); c != EOF; c = std::fgetc(messages)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            last = line;
        }
        line.clear();
    }
    if (line.find_first_not_of(" \t") != std::string::npos) {
        last = line;
    }
    return last.empty() ? "" : ": " + last;
}

}  // namespace

bool gnuplotOptional() noexcept { return false; }

bool gnuplotInstalled() {
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, colon - start);
        const std::string program = (folder.empty() ? "." : folder) + "/gnuplot";
        if (access(program.c_str(), X_OK) == 0) {
            return true;
        }
        start = colon + 1;
    }
    return false;
}

void runGnuplot(const std::string& folder, const std::string& scriptName,
                const std::string& shownName) {
    std::string program = "gnuplot";
    std::string argument = scriptName;
    char* const arguments[] = {program.data(), argument.data(), nullptr};
    // gnuplot's own messages are kept, to follow kxhost's line rather than come before it.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> messages(std::tmpfile(), &std::fclose);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (messages) {
        posix_spawn_file_actions_adddup2(&actions, fileno(messages.get()), STDERR_FILENO);
    }
    // The script names its picture relative to its own folder: it runs there.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int error = posix_spawnp(&child, "gnuplot", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw host::HostError("cannot draw the picture: gnuplot does not run (" +
                              systemReason(error) + "); tools/setup-machine installs it");
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw host::HostError("cannot draw the picture: gnuplot failed on " + shownName +
                              lastMessage(messages.get()));
    }
}

}  // namespace kx::tool
