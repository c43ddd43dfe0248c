#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

#include "tests/kxhost/tool_process.h"

extern char** environ;

namespace kx::test {
int ownProcessId() { return static_cast<int>(getpid()); }

namespace {

// The program started with standard input and output on these paths, standard error on a
// file of its own, the environment's settings in front of the test's own, and, when given,
// a limit on the size of its files; in a process group of its own.
RunningTool startTool(const std::vector<std::string>& arguments, const std::string& inPath,
                      const std::string& outPath, const std::vector<std::string>& environment,
                      long fileBytes) {
    static int runs = 0;
    RunningTool tool;
    tool.folder = freshFolder("spawn" + std::to_string(++runs));
    tool.outPath = outPath;
    const std::string errPath = tool.folder + "/err";

    std::vector<std::string> words = {KX_KXHOST_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> settings = environment;
    std::vector<char*> envp;
    for (std::string& setting : settings) {
        envp.push_back(setting.data());
    }
    for (char** inherited = environ; *inherited != nullptr; ++inherited) {
        envp.push_back(*inherited);
    }
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        dup2(open(inPath.c_str(), O_RDONLY), 0);
        dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (fileBytes > 0) {
            const rlimit limit{static_cast<rlim_t>(fileBytes), static_cast<rlim_t>(fileBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        }
        execve(KX_KXHOST_PATH, argv.data(), envp.data());
        _exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot run " << KX_KXHOST_PATH;
    } else {
        setpgid(child, child);
    }
    tool.pid = child;
    return tool;
}

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& inPath,
                const std::string& outPath, const std::vector<std::string>& environment,
                long fileBytes) {
    RunningTool tool = startTool(arguments, inPath, outPath, environment, fileBytes);
    ToolRun run = waitForKxhost(tool);
    run.out.clear();
    return run;
}

ToolRun runWithFiles(const std::vector<std::string>& arguments, const std::string& input,
                     const std::vector<std::string>& environment, long fileBytes) {
    static int runs = 0;
    const std::string folder = freshFolder("run" + std::to_string(++runs));
    const std::string inPath = folder + "/in";
    const std::string outPath = folder + "/out";
    std::ofstream(inPath) << input;
    ToolRun run = runTool(arguments, inPath, outPath, environment, fileBytes);
    run.out = readWholeFile(outPath);
    std::filesystem::remove_all(folder);
    return run;
}

}  // namespace

ToolRun runKxhostOn(const std::vector<std::string>& arguments, const std::string& inputPath,
                    const std::string& outputPath) {
    return runTool(arguments, inputPath, outputPath, {}, 0);
}

ToolRun runKxhost(const std::vector<std::string>& arguments, const std::string& input,
                  const std::vector<std::string>& environment) {
    return runWithFiles(arguments, input, environment, 0);
}

ToolRun runKxhostWithFileLimit(const std::vector<std::string>& arguments, long fileBytes) {
    return runWithFiles(arguments, "", {}, fileBytes);
}

RunningTool startKxhost(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
    static int runs = 0;
    const std::string folder = freshFolder("started" + std::to_string(++runs));
    std::ofstream{folder + "/in"};
    RunningTool tool = startTool(arguments, folder + "/in", folder + "/out", environment, 0);
    tool.ownFolder = folder;
    return tool;
}

ToolRun waitForKxhost(RunningTool& tool) {
    ToolRun run;
    if (tool.pid <= 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(tool.pid, &status, 0, &usage);
    tool.pid = -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxResidentKb = usage.ru_maxrss;
    collectOutputs(tool, run);
    return run;
}

bool killOutrightLeavesAProcess(RunningTool& tool) {
    const int group = tool.pid;
    kill(tool.pid, SIGKILL);
    waitForKxhost(tool);
    for (int tries = 0; tries < 500 && kill(-group, 0) == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kill(-group, 0) == 0;
}

}  // namespace kx::test
