// Every Windows plug-in the build makes, as a user receives it: importing only what Windows
// XP SP3 has, stripped with its debug file beside it, and carrying its version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/pe_exports.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Every .dll and .kxm that kx_add_plugin put into the build's plug-in folders.
std::vector<fs::path> builtPlugins() {
    std::vector<fs::path> files;
    for (const char* folder : {KX_PLUGIN_FOLDER, KX_TEST_MODULE_FOLDER}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const fs::path& path = entry.path();
            if (path.extension() == ".dll" || path.extension() == ".kxm") {
                files.push_back(path);
            }
        }
    }
    return files;
}

// "library function" lines; '#' starts a comment.
std::set<std::string> allowedImports() {
    std::ifstream list(KX_XP_IMPORTS_LIST);
    std::set<std::string> allowed;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line[0] != '#') {
            allowed.insert(line);
        }
    }
    return allowed;
}

// A test module broken on purpose whose fault is a call that came with Vista (the SRW
// locks, condition variables, one-time initialisation; the C runtime's aligned allocator)
// imports it: its fault is its own, and no other module may.
bool laterCallOfABrokenModule(const fs::path& plugin, const PeImport& import) {
    static const std::set<std::string> later = {"kernel32.dll AcquireSRWLockExclusive",
                                                "kernel32.dll AcquireSRWLockShared",
                                                "kernel32.dll ReleaseSRWLockExclusive",
                                                "kernel32.dll ReleaseSRWLockShared",
                                                "kernel32.dll TryAcquireSRWLockExclusive",
                                                "kernel32.dll TryAcquireSRWLockShared",
                                                "kernel32.dll SleepConditionVariableCS",
                                                "kernel32.dll SleepConditionVariableSRW",
                                                "kernel32.dll WakeAllConditionVariable",
                                                "kernel32.dll InitOnceExecuteOnce",
                                                "msvcrt.dll _aligned_malloc",
                                                "msvcrt.dll _aligned_free"};
    const std::string name = plugin.filename().string();
    return plugin.parent_path() == fs::path(KX_TEST_MODULE_FOLDER) &&
           (name.starts_with("broken_") || name.starts_with("sound_tries_")) &&
           later.contains(import.library + " " + import.function);
}

TEST(WindowsPlugins, ImportOnlyFunctionsThatWindowsXpSp3Exports) {
    const std::set<std::string> allowed = allowedImports();
    const std::vector<fs::path> plugins = builtPlugins();
    ASSERT_GE(plugins.size(), 2U);
    std::vector<std::string> outside;
    for (const fs::path& plugin : plugins) {
        for (const PeImport& import : readPe(plugin.string()).imports) {
            if (!allowed.contains(import.library + " " + import.function) &&
                !laterCallOfABrokenModule(plugin, import)) {
                outside.push_back(plugin.filename().string() + ": " + import.library + " " +
                                  import.function);
            }
        }
    }
    EXPECT_THAT(outside, testing::IsEmpty());
}

TEST(WindowsPlugins, AllowListHoldsNoFunctionOfALaterWindows) {
    const std::set<std::string> allowed = allowedImports();
    EXPECT_GT(allowed.size(), 20U);
    for (const char* later :
         {"GetTickCount64", "InitializeCriticalSectionEx", "FlsAlloc", "FlsGetValue", "FlsSetValue",
          "FlsFree", "InitOnceExecuteOnce", "InitializeSRWLock", "InitializeConditionVariable",
          "GetCurrentProcessorNumber", "AddVectoredExceptionHandler"}) {
        EXPECT_FALSE(allowed.contains(std::string("kernel32.dll ") + later)) << later;
    }
}

TEST(WindowsPlugins, AreStrippedAndLinkTheirDebugFileBesideThem) {
    for (const fs::path& plugin : builtPlugins()) {
        SCOPED_TRACE(plugin.string());
        const PeFacts facts = readPe(plugin.string());
        EXPECT_EQ(facts.symbolCount, 0U);
        EXPECT_EQ(facts.timestamp, 0U);
        for (const std::string& section : facts.sectionNames) {
            EXPECT_FALSE(section.starts_with(".debug")) << section;
        }
        const std::string debugName = plugin.filename().string() + ".debug";
        EXPECT_EQ(facts.debugLink, debugName);
        const fs::path debugFile = plugin.parent_path() / ".debug" / debugName;
        ASSERT_TRUE(fs::exists(debugFile));
        EXPECT_THAT(readPe(debugFile.string(), true).sectionNames,
                    testing::Contains(".debug_info"));
    }
}

TEST(WindowsPlugins, CarryAVersionResourceNamingTheShippedFile) {
    for (const fs::path& plugin : builtPlugins()) {
        SCOPED_TRACE(plugin.string());
        const std::map<std::string, std::string> strings = readPe(plugin.string()).versionStrings;
        EXPECT_EQ(strings.count("OriginalFilename") ? strings.at("OriginalFilename") : "",
                  plugin.filename().string());
        for (const char* key : {"FileVersion", "ProductVersion"}) {
            EXPECT_EQ(strings.count(key) ? strings.at(key) : "", KX_PROJECT_VERSION) << key;
        }
        EXPECT_FALSE(strings.count("FileDescription") ? strings.at("FileDescription").empty()
                                                      : true);
    }
}

}  // namespace
}  // namespace kx::test
