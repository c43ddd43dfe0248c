#include "tools/kxhost/plugin_folders.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/describe/plugin_description.h"
#include "host/isolate/isolated_run.h"
#include "host/run/host_error.h"
#include "host/run/split_plugin.h"
#include "tools/kxhost/plugin_file.h"
#include "tools/kxhost/system_files.h"

namespace kx::tool {
namespace {

// More modules than any library offers: a library that accepts every index stops here.
constexpr int MostModules = 256;

bool isLibraryFile(const std::filesystem::path& path) {
    const std::string_view expected = libraryMagic();
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    file.read(magic, static_cast<std::streamsize>(expected.size()));
    return file.gcount() == static_cast<std::streamsize>(expected.size()) &&
           std::memcmp(magic, expected.data(), expected.size()) == 0;
}

std::string textOr(const char* text) { return text != nullptr ? text : ""; }

// Describes the library in this process: its interface line, then one line per module,
// index, name and id separated by tabs.
std::string describeHere(const std::string& path) {
    const std::shared_ptr<const host::PluginLibrary> library = host::loadLibrary(path);
    const host::PluginInterface kind = host::pluginInterface(*library);
    std::string lines = std::string(host::interfaceName(kind)) + "\n";
    if (kind == host::PluginInterface::SinglePart) {
        const host::PluginDescription description = host::describePlugin(library);
        return lines + "0\t" + description.name.value_or("") + "\t" + description.id.value_or("") +
               "\n";
    }
    const host::SplitPlugin plugin(library);
    for (int index = 0; index < MostModules; ++index) {
        ModuleProperties properties{};
        if (plugin.getModuleProperties(index, &properties) == 0) {
            break;
        }
        lines += std::to_string(index) + "\t" + textOr(properties.name) + "\t" +
                 textOr(properties.id) + "\n";
    }
    return lines;
}

ListedFile fromLines(const std::string& path, const std::string& lines) {
    ListedFile listed{path, "", {}, std::nullopt};
    std::istringstream stream(lines);
    std::string line;
    if (!std::getline(stream, line) || line.empty()) {
        listed.failure = "the description was lost";
        return listed;
    }
    if (line.starts_with('!')) {
        listed.failure = line.substr(1);
        return listed;
    }
    listed.interface = line;
    while (std::getline(stream, line)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        int index = 0;
        static_cast<void>(std::from_chars(line.data(), line.data() + first, index));
        listed.modules.push_back(
            {index, line.substr(first + 1, second - first - 1), line.substr(second + 1)});
    }
    return listed;
}

// The library's lines, or its failure after "!": what a child process hands over.
std::string describeOrFailure(const std::string& path) {
    try {
        checkPluginFile(path);
        return describeHere(path);
    } catch (const host::HostError& error) {
        return "!" + std::string(error.what()) + "\n";
    }
}

// The library described in a child process.
ListedFile describeIsolated(const std::string& path) {
    try {
        return fromLines(path, host::runIsolatedText(&describeOrFailure, path));
    } catch (const host::HostError& error) {
        return {path, "", {}, std::string(error.what())};
    }
}

}  // namespace

std::vector<std::string> defaultPluginFolders() {
    std::vector<std::string> folders = {installedPluginFolder()};
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before anything else runs
    const char* path = std::getenv("KARVEX_MODULE_PATH");
    std::istringstream entries(path != nullptr ? path : "");
    for (std::string folder; std::getline(entries, folder, folderListSeparator());) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    return folders;
}

std::vector<ListedFile> listPluginFolder(const std::string& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_regular_file() && isLibraryFile(entry->path())) {
            files.push_back(entry->path());
        }
    }
    if (error) {
        throw host::HostError(folder + ": cannot read the folder: " + error.message());
    }
    std::sort(files.begin(), files.end());
    std::vector<ListedFile> listed;
    listed.reserve(files.size());
    for (const std::filesystem::path& file : files) {
        listed.push_back(describeIsolated(file.string()));
    }
    return listed;
}

}  // namespace kx::tool
