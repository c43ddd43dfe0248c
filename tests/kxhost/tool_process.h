#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/support/text_lines.h"

namespace kx::test {

// What the kxhost program did when run as a child.
struct ToolRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
    long maxResidentKb = 0;  // the most memory it and its child held at once
};

// A kxhost started and not yet waited for: on Linux in a process group of its own (numbered
// by its process id), on Windows in a job object of its own with its children.
struct RunningTool {
    int pid = -1;
    void* process = nullptr;  // Windows: the process's handle
    void* job = nullptr;      // Windows: the job's handle
    std::string folder;
    std::string outPath;
    std::string ownFolder;  // of its standard input and output, when the start made them
};

// Runs the built kxhost with `arguments`, `input` on its standard input, and the test's
// environment with `environment` ("NAME=VALUE" each) in front.
ToolRun runKxhost(const std::vector<std::string>& arguments, const std::string& input = "",
                  const std::vector<std::string>& environment = {});

#if !defined(_WIN32)
// The same with the size of every file it writes limited to `fileBytes`, as on a disk that
// fills: a write beyond fails (the signal that would end the program is ignored). Windows
// has no such limit on a process.
ToolRun runKxhostWithFileLimit(const std::vector<std::string>& arguments, long fileBytes);
#endif

// The same with standard input and standard output opened on these paths (a directory, a
// full device); ToolRun::out stays empty.
ToolRun runKxhostOn(const std::vector<std::string>& arguments, const std::string& inputPath,
                    const std::string& outputPath);

// Starts the built kxhost with `arguments`, an empty standard input, and `environment` in
// front of the test's; waitForKxhost collects what it did.
RunningTool startKxhost(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {});
ToolRun waitForKxhost(RunningTool& tool);

// Checks that `run` ended with `status` and one line on standard error, which starts with
// "kxhost: " and matches `line`.
void expectOneErrorLine(const ToolRun& run, int status, const testing::Matcher<std::string>& line);

// Ends a started kxhost outright (SIGKILL; on Windows TerminateProcess) and waits for it;
// whether a process it started is still there after up to 5 s.
bool killOutrightLeavesAProcess(RunningTool& tool);

// This test program's process id.
int ownProcessId();

// A fresh folder for one test's files, its path with '/' between names on every platform.
std::string freshFolder(const std::string& name);

// A file of `folder` as the system joins the two: what kxhost prints for a file it found.
std::string inFolder(const std::string& folder, const std::string& name);

std::string readWholeFile(const std::string& path);

// A tool that has ended: its standard output and error read into `run`, its folders removed.
void collectOutputs(const RunningTool& tool, ToolRun& run);

}  // namespace kx::test
