#include <filesystem>
#include <ostream>

#include "host/run/host_error.h"
#include "tools/kxhost/command_line.h"
#include "tools/kxhost/commands.h"
#include "tools/kxhost/info_report.h"
#include "tools/kxhost/plugin_folders.h"
#include "tools/kxhost/stream_checks.h"
#include "tools/kxhost/text_table.h"

namespace kx::tool {
namespace {

using nlohmann::ordered_json;

#if defined(_WIN32)
constexpr const char* ListDescription =
    R"(Lists the Karvex plug-ins in each folder DIR, or without one in the installed plug-in
folder (lib\karvex beside the folder of kxhost.exe, as the SDK installs them: bin\kxhost.exe
and lib\karvex\*.dll) and the folders that KARVEX_MODULE_PATH names, separated by
semicolons: each library's file, its interface (single-part or split) and its modules. Every
library is loaded in a child process of its own, as the host loads it; one that does not
load as a plug-in or crashes gets a warning line naming why, and the list goes on. Files
that are no PE library are left out; a folder of the defaults that does not exist too.
)";
#else
constexpr const char* ListDescription =
    R"(Lists the Karvex plug-ins in each folder DIR, or without one in the installed plug-in
folder ()" KX_PLUGIN_FOLDER R"() and the folders that KARVEX_MODULE_PATH names, separated by
colons: each library's file, its interface (single-part or split) and its modules. Every
library is loaded in a child process of its own, as the host loads it; one that does not
load as a plug-in or crashes gets a warning line naming why, and the list goes on. Files
that are no ELF library are left out; a folder of the defaults that does not exist too.
)";
#endif

const std::vector<OptionRule>& listOptions() {
    static const std::vector<OptionRule> options = {
        {.name = "json", .help = "print the list as one JSON object"},
    };
    return options;
}

std::string modulesText(const ListedFile& file) {
    std::string text;
    for (const ListedModule& module : file.modules) {
        text += (text.empty() ? "" : ", ") + module.name;
    }
    return text.empty() ? "-" : text;
}

ordered_json listAsJson(const std::vector<std::string>& folders,
                        const std::vector<ListedFile>& files) {
    ordered_json json;
    json["schemaVersion"] = JsonSchemaVersion;
    json["command"] = "list";
    json["folders"] = folders;
    json["plugins"] = ordered_json::array();
    json["failures"] = ordered_json::array();
    for (const ListedFile& file : files) {
        if (file.failure) {
            json["failures"].push_back({{"path", file.path}, {"message", *file.failure}});
            continue;
        }
        ordered_json modules = ordered_json::array();
        for (const ListedModule& module : file.modules) {
            modules.push_back({{"index", module.index}, {"name", module.name}, {"id", module.id}});
        }
        json["plugins"].push_back(
            {{"path", file.path}, {"interface", file.interface}, {"modules", modules}});
    }
    return json;
}

int runList(const ParsedArguments& arguments, const CommandStreams& streams) {
    const bool named = !arguments.positional().empty();
    const std::vector<std::string> folders =
        named ? arguments.positional() : defaultPluginFolders();
    // Every folder named is checked before any library is loaded.
    for (const std::string& folder : folders) {
        std::error_code error;
        if (named && !std::filesystem::is_directory(folder, error)) {
            throw host::HostError(folder + (std::filesystem::exists(folder, error)
                                                ? ": not a folder"
                                                : ": no such folder"));
        }
    }
    std::vector<ListedFile> files;
    for (const std::string& folder : folders) {
        std::error_code error;
        if (!named && !std::filesystem::is_directory(folder, error)) {
            continue;
        }
        for (ListedFile& file : listPluginFolder(folder)) {
            files.push_back(std::move(file));
        }
    }
    if (arguments.has("json")) {
        writeChecked(
            streams.out,
            listAsJson(folders, files).dump(2, ' ', false, ordered_json::error_handler_t::replace) +
                '\n',
            "standard output");
    } else {
        std::vector<std::vector<std::string>> rows = {{"file", "interface", "modules"}};
        for (const ListedFile& file : files) {
            if (!file.failure) {
                rows.push_back({file.path, file.interface, modulesText(file)});
            }
        }
        std::string looked;
        for (const std::string& folder : folders) {
            looked += (looked.empty() ? "" : ", ") + folder;
        }
        streams.out << (rows.size() > 1 ? formatTable(rows, "")
                                        : "no plug-ins in " + looked + "\n");
    }
    for (const ListedFile& file : files) {
        if (file.failure && !arguments.has("json")) {
            streams.err << "kxhost: warning: " << *file.failure << '\n';
        }
    }
    return 0;
}

}  // namespace

Command listCommand() {
    return {"list",
            "",
            "[DIR ...]",
            "list the plug-ins in folders, or in the installed folder and KARVEX_MODULE_PATH",
            ListDescription,
            &listOptions,
            &runList};
}

}  // namespace kx::tool
