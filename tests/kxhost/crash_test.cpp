// A plug-in that gives up inside kxhost (a fault, an abort, an exit of the process, an
// exception let out of an entry) ends the command with one line that names the library,
// what happened and in which entry, and exit status 1: for every command and every entry
// that command calls. A render taken down keeps its files, and says how much they hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/kxhost/test_modules.h"
#include "tests/kxhost/tool_process.h"

namespace kx::test {
namespace {

struct Way {
    const char* name;  // as in the module's file name
    std::string what;  // what kxhost says happened
};

// Windows has no signals: there the C runtime's abort ends the process with status 3. (No
// Windows module throws: see tests/modules.)
const Way Ways[] = {
    {"segfault", "crashed (" + FaultName + ")"},
#if defined(_WIN32)
    {"abort", "ended the process (exit status 3)"},
    {"exit", "ended the process (exit status 3)"},
#else
    {"abort", "crashed (aborted)"},
    {"exit", "ended the process (exit status 3)"},
    {"throw", "threw an exception (the crashing module gives up)"},
#endif
};

struct Entry {
    std::vector<std::string> command;  // the words before the module
    std::string module;                // the file name without the way and suffix
    std::string phrase;
    std::string after = "";  // what the line adds: how much the files kept hold
};

// Each command with every entry of a module that it calls before it is done.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> all = {
        {{"info"}, "crashing_load", "while it was loaded"},
        {{"info"}, "crashing_main", "in its main entry"},
        {{"info"}, "crashing_dispatcher", "in its dispatcher entry (opcode 9)"},
        {{"info"}, "crashing_split_load", "while it was loaded"},
        {{"info"}, "crashing_split_properties", "in its getModuleProperties entry"},
        {{"info"}, "crashing_split_make_module", "in its makeModule entry"},
        {{"info"}, "crashing_split_dispatcher", "in its dispatcher entry (opcode 6)"},
        {{"render"}, "crashing_load", "while it was loaded"},
        {{"render"}, "crashing_main", "in its main entry"},
        {{"render"}, "crashing_dispatcher", "in its dispatcher entry (opcode 9)"},
        {{"render"},
         "crashing_process",
         "in its process entry at sample 4096",
         "; the files hold 0 to 0.09 s"},
        {{"switch"}, "crashing_split_load", "while it was loaded"},
        {{"switch"}, "crashing_split_properties", "in its getModuleProperties entry"},
        {{"switch"}, "crashing_split_make_module", "in its makeModule entry"},
        {{"switch"}, "crashing_split_dispatcher", "in its dispatcher entry (opcode 6)"},
        {{"switch"}, "crashing_split_editor", "in its editor's dispatcher entry (opcode 7)"},
    };
    return all;
}

// The sanitizers' own handlers would report the fault and the leaks of a process that ends
// half way; here the plain signal and exit are what is tested.
const std::vector<std::string> PlainSignals = {
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:detect_leaks=0:allocator_may_return_null=1"};

TEST(KxhostCrashingPlugin, OneLineNamingTheLibraryTheEntryAndWhatHappened) {
    const std::string folder = freshFolder("crash");
    for (const Way& way : Ways) {
        for (const Entry& entry : entries()) {
            const std::string file = testModuleFile(entry.module + "_" + way.name);
            std::vector<std::string> words = entry.command;
            words.push_back(testModule(entry.module + "_" + way.name));
            if (entry.command[0] == "render") {
                words.insert(words.end(), {"--out", folder, "--no-picture", "--seconds", "1"});
            }
            if (entry.command[0] == "switch") {
                words.push_back("1");
            }
            SCOPED_TRACE(testing::PrintToString(words));
            const ToolRun run = runKxhost(words, "", PlainSignals);
            EXPECT_EQ(run.status, 1);
#if defined(_WIN32)
            // Windows' loader catches a fault of the library's own loading and refuses it.
            if (std::string(way.name) == "segfault" && entry.phrase == "while it was loaded") {
                EXPECT_EQ(run.err, "kxhost: " + words[1] + ": cannot load: it crashed (" +
                                       FaultName + ") while it was loaded\n");
                continue;
            }
#endif
            EXPECT_EQ(run.err,
                      "kxhost: " + file + " " + way.what + " " + entry.phrase + entry.after + "\n");
        }
    }
}

}  // namespace
}  // namespace kx::test
