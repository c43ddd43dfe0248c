#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "host/run/host_error.h"

namespace kx::host {

// Where the host stands in a plug-in: which library, which entry, and for a process call the
// sample at which its block starts. A crash report reads it after the process that held it
// has died, so it holds no pointer into the heap: texts are copied, entry phrases are
// constants of the program.
struct PluginCallSite {
    std::atomic<int32_t> depth{0};  // above 0 while a plug-in's code runs
    const char* entry = nullptr;    // "in its process entry", "while it was loaded", ...
    int32_t opcode = -1;            // the dispatcher's opcode, -1 for other entries
    int64_t sample = -1;            // the block's first sample, -1 when there is none
    char file[256] = {};            // the library's file name (a file name has at most 255 bytes)
    // The text of an exception that ended the process from inside the plug-in, where the
    // runtime could not hand it back to the host (out of a library's initialiser, say).
    char thrown[256] = {};
};

// The site that every plug-in call of this process marks. An isolated run points it at
// memory it shares with the parent that reports the crash.
PluginCallSite& pluginCallSite() noexcept;
void usePluginCallSite(PluginCallSite* site) noexcept;

// Keeps the text of the exception being handled, if any, in the site's `thrown`: called where
// an escaped exception is about to end the process, so that the parent can report it.
void keepEscapedException(PluginCallSite& site) noexcept;

// What the entry phrases of a site read, with the file name first:
// "bpm_clock.so ... in its process entry at sample 4096".
namespace PluginEntry {
inline constexpr const char* Load = "while it was loaded";
inline constexpr const char* Unload = "while it was unloaded";
inline constexpr const char* Main = "in its main entry";
inline constexpr const char* Dispatcher = "in its dispatcher entry";
inline constexpr const char* Process = "in its process entry";
inline constexpr const char* Event = "in its event entry";
inline constexpr const char* GetModuleProperties = "in its getModuleProperties entry";
inline constexpr const char* MakeModule = "in its makeModule entry";
inline constexpr const char* EditorDispatcher = "in its editor's dispatcher entry";
}  // namespace PluginEntry

// The file name of a library's path: what a report names it by.
std::string pluginFileName(const std::string& path);

// "in its dispatcher entry (opcode 6)", "in its process entry at sample 4096".
std::string describeCallSite(const PluginCallSite& site);

// The message for an exception that reached the caller while the site still stands in a
// plug-in: one that passed the entry's own handler by (thrown through the loader, whose
// frames the unwinder may not see), named as coming from the plug-in; the site is cleared.
// Any other message is returned as it is.
std::string escapedFromPlugin(const std::string& what);

// Marks the site for the length of one call into a plug-in; the site before is restored
// afterwards, so that a call made from inside another (a close in a destructor) leaves the
// outer one standing.
class PluginCall {
public:
    PluginCall(const std::string& file, const char* entry, int32_t opcode = -1,
               int64_t sample = -1) noexcept;
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
    ~PluginCall();

private:
    PluginCallSite& site_;
    const char* entry_;
    int32_t opcode_;
    int64_t sample_;
    bool nested_;
    char file_[sizeof PluginCallSite::file] = {};  // the outer call's, when nested
};

// Calls `function`, one entry of a plug-in, with the site marked. An exception that the
// plug-in lets out becomes a HostError that says where it came from.
template <class Function>
decltype(auto) callPlugin(const std::string& file, const char* entry, int32_t opcode,
                          int64_t sample, Function&& function) {
    const PluginCall call(file, entry, opcode, sample);
    try {
        return function();
    } catch (const std::exception& error) {
        throw HostError(file + " threw an exception (" + error.what() + ") " +
                        describeCallSite(pluginCallSite()));
    } catch (...) {
        throw HostError(file + " threw an exception " + describeCallSite(pluginCallSite()));
    }
}

}  // namespace kx::host
