#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx::tool {

// One module a plug-in library offers: a single-part library has one, a split library one
// for each index its getModuleProperties entry accepts.
struct ListedModule {
    int index = 0;
    std::string name;
    std::string id;
};

// A file of a plug-in folder, as `kxhost list` found it: a plug-in with its interface and
// modules, or a library that did not load as one and why.
struct ListedFile {
    std::string path;
    std::string interface;  // "single-part" or "split"; empty when it failed
    std::vector<ListedModule> modules;
    std::optional<std::string> failure;
};

// The folders `kxhost list` looks in without any named: the installed plug-in folder, then
// those that KARVEX_MODULE_PATH names, separated by colons; each once.
std::vector<std::string> defaultPluginFolders();

// The libraries of `folder` in the order of their names, each loaded in a child process of
// its own so that one that crashes is reported and the rest are still listed. Files that are
// no ELF library are left out. Throws HostError for a folder that cannot be read.
std::vector<ListedFile> listPluginFolder(const std::string& folder);

}  // namespace kx::tool
