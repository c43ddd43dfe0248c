#include "tests/kxhost/tool_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace kx::test {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string freshFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                         ("kxhost-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

ToolRun runKxhostOn(const std::vector<std::string>& arguments, const std::string& inputPath,
                    const std::string& outputPath) {
    static int runs = 0;
    const std::string folder = freshFolder("spawn" + std::to_string(++runs));
    const std::string errPath = folder + "/err";

    std::vector<std::string> words = {KX_KXHOST_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, KX_KXHOST_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ToolRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << KX_KXHOST_PATH;
        return run;
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errPath);
    std::filesystem::remove_all(folder);
    return run;
}

ToolRun runKxhost(const std::vector<std::string>& arguments, const std::string& input) {
    static int runs = 0;
    const std::string folder = freshFolder("run" + std::to_string(++runs));
    const std::string inPath = folder + "/in";
    const std::string outPath = folder + "/out";
    std::ofstream(inPath) << input;
    ToolRun run = runKxhostOn(arguments, inPath, outPath);
    run.out = readFile(outPath);
    std::filesystem::remove_all(folder);
    return run;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace kx::test
