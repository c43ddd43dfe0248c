#include "host/run/plugin_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kx::host {
namespace {

PluginCallSite ownSite;
PluginCallSite* activeSite = &ownSite;

void copyFile(PluginCallSite& site, const std::string& file) noexcept {
    const std::size_t length = std::min(file.size(), sizeof site.file - 1);
    std::memcpy(site.file, file.data(), length);
    site.file[length] = '\0';
}

}  // namespace

PluginCallSite& pluginCallSite() noexcept { return *activeSite; }

void usePluginCallSite(PluginCallSite* site) noexcept {
    activeSite = site != nullptr ? site : &ownSite;
}

void keepEscapedException(PluginCallSite& site) noexcept {
    try {
        if (std::exception_ptr escaped = std::current_exception()) {
            std::rethrow_exception(escaped);
        }
    } catch (const std::exception& error) {
        static_cast<void>(std::snprintf(site.thrown, sizeof site.thrown, "%s", error.what()));
    } catch (...) {
        static_cast<void>(std::snprintf(site.thrown, sizeof site.thrown, "%s", "?"));
    }
}

std::string pluginFileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string describeCallSite(const PluginCallSite& site) {
    std::string text = site.entry != nullptr ? site.entry : "in one of its entries";
    if (site.opcode >= 0) {
        text += " (opcode " + std::to_string(site.opcode) + ")";
    }
    if (site.sample >= 0) {
        text += " at sample " + std::to_string(site.sample);
    }
    return text;
}

std::string escapedFromPlugin(const std::string& what) {
    PluginCallSite& site = pluginCallSite();
    if (site.depth.load() <= 0) {
        return what;
    }
    std::string message =
        std::string(site.file) + " threw an exception (" + what + ") " + describeCallSite(site);
    site.depth.store(0);
    site.entry = nullptr;
    site.opcode = -1;
    site.sample = -1;
    return message;
}

PluginCall::PluginCall(const std::string& file, const char* entry, int32_t opcode,
                       int64_t sample) noexcept
    : site_(pluginCallSite()),
      entry_(site_.entry),
      opcode_(site_.opcode),
      sample_(site_.sample),
      nested_(site_.depth.load() > 0) {
    if (nested_) {
        std::memcpy(file_, site_.file, sizeof file_);
    }
    copyFile(site_, file);
    site_.entry = entry;
    site_.opcode = opcode;
    site_.sample = sample;
    site_.depth.fetch_add(1, std::memory_order_seq_cst);
}

PluginCall::~PluginCall() {
    site_.depth.fetch_sub(1, std::memory_order_seq_cst);
    site_.entry = entry_;
    site_.opcode = opcode_;
    site_.sample = sample_;
    if (nested_) {
        std::memcpy(site_.file, file_, sizeof file_);
    }
}

}  // namespace kx::host
