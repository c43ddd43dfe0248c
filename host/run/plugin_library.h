#pragma once

#include <memory>
#include <string>

namespace kx::host {

// A plug-in library opened with the operating system's loader, closed again when the object
// goes. Moves, does not copy.
class PluginLibrary {
public:
    // Throws HostError naming the file and the loader's message when it does not load.
    explicit PluginLibrary(const std::string& path);
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    // The address of an exported symbol of this library, or null when it exports none by
    // that name.
    void* symbol(const char* name) const noexcept;

    // The same, but throws HostError naming the file and the missing entry.
    void* requireSymbol(const char* name) const;

    // An entry that the host finds by its export ordinal where the platform numbers its
    // exports (Windows), checked to be the export of that name; elsewhere the export of that
    // name. Throws HostError naming the file when either is missing or they differ.
    void* requireEntry(const char* name, int ordinal) const;

    const std::string& path() const noexcept { return path_; }
    // The file name of the path, as reports name the library.
    const std::string& file() const noexcept { return file_; }

private:
    void close() noexcept;

    std::string path_;
    std::string file_;
    void* handle_ = nullptr;
};

// A library loaded once and shared: by the plug-in objects that find its entries, by every
// instance made from it, and by whatever else a command asks of it. It stays loaded until the
// last holder is gone. Throws HostError as the constructor does.
std::shared_ptr<const PluginLibrary> loadLibrary(const std::string& path);

}  // namespace kx::host
