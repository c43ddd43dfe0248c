#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "host/describe/plugin_description.h"
#include "host/validate/child_tally.h"
#include "host/validate/module_checks/module_identity.h"

namespace kx::host::validate {

// How a test's child ended.
struct ChildOutcome {
    enum class End { Exited, Crashed, Hung, OutOfTime };
    End end = End::Exited;
    // The exit status; for a crash, what ended the child: its signal on Linux, its exception
    // code on Windows.
    int64_t status = 0;
    ChildTally tally{};
};

// What ended a crashed child, in words: "SIGSEGV", "access violation".
std::string crashName(int64_t status);

// A child's work in words, for a child that cannot inherit it: on Windows the child is this
// program started afresh, and it finds the work again from these (module 0's identity, or
// a test by its group, name, run seed and strictness).
struct ChildTask {
    enum class Work { None, Identity, Test };
    Work work = Work::None;
    std::string plugin;
    PluginInterface kind = PluginInterface::SinglePart;
    ModuleIdentity identity;  // module 0 as the validator found it, for a test
    std::string group;
    std::string test;
    uint64_t runSeed = 0;
    int strictness = 1;
};

// Does `task` in this process, as the child it was given to.
void runChildTask(const ChildTask& task, ChildTally& tally);

// Runs `body` in a child process with a tally shared with this one. A child whose tally's
// progress stands still for `noProgress` is killed and counts as hung; one still running at
// `deadline` is killed and is out of time. Where a child cannot inherit `body` (Windows),
// it does `task` instead, which must describe the same work. Throws HostError when no child
// can be made.
ChildOutcome runInChild(
    const std::function<void(ChildTally&)>& body, std::chrono::milliseconds noProgress,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
    const ChildTask& task = {});

// Runs `body` in this process, for a debugger: a crash in it ends this process, and nothing
// stops a hang.
ChildOutcome runHere(const std::function<void(ChildTally&)>& body);

// The word that makes this program a test's child when it starts as
// `PROGRAM --validate-child SECTION` (Windows): `childMain(SECTION)` then does the task
// that the shared section of that name holds and gives the process's exit status.
inline constexpr const char* ChildWord = "--validate-child";
int childMain(const char* section);

}  // namespace kx::host::validate
