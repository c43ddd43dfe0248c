#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kx::test {

// One export of a PE file's export table, as the loader finds it by name and by number.
struct PeExport {
    std::string name;
    uint32_t ordinal = 0;

    bool operator==(const PeExport&) const = default;
};

// One function of another library that a PE file imports, by name or by number ("#12").
struct PeImport {
    std::string library;  // in lower case, as the loader compares them
    std::string function;

    bool operator==(const PeImport&) const = default;
};

// What the headers, the export table, the import table and the version resource of a built
// Windows library say.
struct PeFacts {
    uint16_t machine = 0;                        // 0x14C for i386
    bool isPe32 = false;                         // the 32-bit optional header
    bool isDll = false;                          // the DLL bit of the file header
    std::string libraryName;                     // the name the export table gives the library
    uint32_t exportSlots = 0;                    // entries of the address table, named or not
    std::vector<PeExport> exports;               // the named exports, by ordinal
    std::vector<std::string> importedLibraries;  // in lower case, as the loader compares them
    std::vector<PeImport> imports;               // every imported function, library by library
    uint32_t timestamp = 0;                      // the link time of the file header
    uint32_t symbolCount = 0;                    // entries of the COFF symbol table
    std::vector<std::string> sectionNames;       // long names looked up in the string table
    std::string debugLink;                       // the debug file .gnu_debuglink names
    std::map<std::string, std::string> versionStrings;  // the version resource's texts
};

inline constexpr uint16_t PeMachineI386 = 0x14C;

// The libraries of Windows itself that a plug-in may import: every Windows has them, where
// a compiler's runtime DLL would have to be copied beside the plug-in.
inline const std::vector<std::string> SystemLibraries{"kernel32.dll", "msvcrt.dll"};

// Throws std::runtime_error when the file cannot be read as a 32-bit PE file. A debug file
// split off a library keeps the headers and sections but not the tables they point to:
// headersOnly reads no further than the sections.
PeFacts readPe(const std::string& path, bool headersOnly = false);

}  // namespace kx::test
