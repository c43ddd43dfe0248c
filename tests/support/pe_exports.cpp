#include "tests/support/pe_exports.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kx::test {
namespace {

// Offsets of the PE format that the reader needs.
constexpr std::size_t DosHeaderPeOffset = 0x3C;
constexpr std::size_t FileHeaderSize = 20;
constexpr std::size_t SectionHeaderSize = 40;
constexpr uint16_t Pe32Magic = 0x10B;
constexpr uint16_t DllCharacteristic = 0x2000;
constexpr std::size_t DirectoriesOffset = 96;  // in the 32-bit optional header
constexpr std::size_t ImportDescriptorSize = 20;
constexpr std::size_t SymbolSize = 18;
constexpr uint32_t ImportByOrdinal = 0x80000000;
constexpr uint32_t ResourceSubdirectory = 0x80000000;
constexpr uint32_t VersionResource = 16;
constexpr uint16_t TextValue = 1;

class PeFile {
public:
    explicit PeFile(const std::string& path) : path_(path) {
        std::ifstream stream(path, std::ios::binary | std::ios::ate);
        if (!stream) {
            fail("cannot open");
        }
        bytes_.resize(static_cast<std::size_t>(stream.tellg()));
        stream.seekg(0);
        if (!stream.read(bytes_.data(), static_cast<std::streamsize>(bytes_.size()))) {
            fail("cannot read");
        }
    }

    template <class Value>
    Value at(std::size_t offset) const {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(Value)) {
            fail("truncated");
        }
        Value value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    std::string textAt(std::size_t offset) const {
        const auto end =
            std::find(bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(offset, bytes_.size())),
                      bytes_.end(), '\0');
        if (end == bytes_.end()) {
            fail("text runs past the end");
        }
        return {bytes_.begin() + static_cast<std::ptrdiff_t>(offset), end};
    }

    // UTF-16 text up to its terminator, ASCII kept and every other letter as '?'.
    std::string wideTextAt(std::size_t offset, std::size_t limit) const {
        std::string text;
        for (; offset + 2 <= limit; offset += 2) {
            const auto letter = at<uint16_t>(offset);
            if (letter == 0) {
                return text;
            }
            text.push_back(letter < 0x80 ? static_cast<char>(letter) : '?');
        }
        fail("wide text runs past its record");
    }

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(path_ + ": " + what);
    }

private:
    std::string path_;
    std::vector<char> bytes_;
};

struct Section {
    std::string name;
    uint32_t address;
    uint32_t size;
    uint32_t fileOffset;
};

// The file offset of a relative virtual address.
std::size_t offsetOf(const PeFile& file, const std::vector<Section>& sections, uint32_t rva) {
    for (const Section& section : sections) {
        if (rva >= section.address && rva - section.address < section.size) {
            return section.fileOffset + (rva - section.address);
        }
    }
    file.fail("address outside every section");
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char letter) {
        return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    });
    return text;
}

// A section's name: eight bytes, or "/N" for the name at offset N of the string table.
std::string sectionName(const PeFile& file, std::size_t header, std::size_t stringTable) {
    std::string name;
    for (std::size_t index = 0; index < 8 && file.at<char>(header + index) != '\0'; ++index) {
        name.push_back(file.at<char>(header + index));
    }
    if (name.starts_with('/') && stringTable != 0) {
        name = file.textAt(stringTable + std::stoul(name.substr(1)));
    }
    return name;
}

// The functions named by one import descriptor's lookup table.
void readImportedFunctions(const PeFile& file, const std::vector<Section>& sections,
                           std::size_t descriptor, const std::string& library,
                           std::vector<PeImport>& imports) {
    const auto lookupRva = file.at<uint32_t>(descriptor);
    const auto thunkRva = lookupRva != 0 ? lookupRva : file.at<uint32_t>(descriptor + 16);
    for (std::size_t entry = offsetOf(file, sections, thunkRva);; entry += 4) {
        const auto thunk = file.at<uint32_t>(entry);
        if (thunk == 0) {
            return;
        }
        std::string function(1, '#');
        if ((thunk & ImportByOrdinal) != 0) {
            function += std::to_string(thunk & 0xFFFF);
        } else {
            function = file.textAt(offsetOf(file, sections, thunk) + 2);
        }
        imports.push_back({library, function});
    }
}

// The data of the first resource of a type (its first name, its first language).
std::pair<std::size_t, std::size_t> findResource(const PeFile& file,
                                                 const std::vector<Section>& sections,
                                                 uint32_t resourceRva, uint32_t type) {
    const std::size_t root = offsetOf(file, sections, resourceRva);
    const auto entries = [&](std::size_t directory) {
        return static_cast<std::size_t>(file.at<uint16_t>(directory + 12)) +
               file.at<uint16_t>(directory + 14);
    };
    std::size_t directory = root;
    for (int level = 0; level < 3; ++level) {
        std::size_t chosen = 0;
        for (std::size_t index = 0; index < entries(directory); ++index) {
            const std::size_t entry = directory + 16 + 8 * index;
            if (level > 0 || file.at<uint32_t>(entry) == type) {
                chosen = entry;
                break;
            }
        }
        if (chosen == 0) {
            return {0, 0};
        }
        const auto target = file.at<uint32_t>(chosen + 4);
        const bool subdirectory = (target & ResourceSubdirectory) != 0;
        if (subdirectory != (level < 2)) {
            file.fail("resource tree of an unexpected shape");
        }
        directory = root + (target & ~ResourceSubdirectory);
    }
    return {offsetOf(file, sections, file.at<uint32_t>(directory)),
            file.at<uint32_t>(directory + 4)};
}

// The texts of a version resource: every node is a length, a value length, a type, a wide
// key and, each aligned to four bytes, its value and its children.
void readVersionNode(const PeFile& file, std::size_t start, std::size_t node, std::size_t limit,
                     std::map<std::string, std::string>& strings) {
    const auto align = [start](std::size_t offset) { return start + ((offset - start + 3) & ~3U); };
    const std::size_t end = node + file.at<uint16_t>(node);
    if (end > limit || end < node + 6) {
        file.fail("version record of a wrong length");
    }
    const auto valueLength = file.at<uint16_t>(node + 2);
    const auto type = file.at<uint16_t>(node + 4);
    const std::string key = file.wideTextAt(node + 6, end);
    const std::size_t value = align(node + 6 + 2 * (key.size() + 1));
    const std::size_t valueBytes = type == TextValue ? 2U * valueLength : valueLength;
    if (type == TextValue && valueLength > 0) {
        strings[key] = file.wideTextAt(value, end);
    }
    for (std::size_t child = align(value + valueBytes); child < end;) {
        readVersionNode(file, start, child, end, strings);
        child = align(child + file.at<uint16_t>(child));
    }
}

}  // namespace

PeFacts readPe(const std::string& path, bool headersOnly) {
    const PeFile file(path);
    if (file.at<uint16_t>(0) != 0x5A4D) {
        file.fail("not a PE file");
    }
    const auto peHeader = file.at<uint32_t>(DosHeaderPeOffset);
    if (file.at<uint32_t>(peHeader) != 0x00004550) {
        file.fail("no PE signature");
    }
    const std::size_t fileHeader = peHeader + 4;
    PeFacts facts;
    facts.machine = file.at<uint16_t>(fileHeader);
    const auto sectionCount = file.at<uint16_t>(fileHeader + 2);
    facts.timestamp = file.at<uint32_t>(fileHeader + 4);
    const auto symbolTable = file.at<uint32_t>(fileHeader + 8);
    facts.symbolCount = file.at<uint32_t>(fileHeader + 12);
    const std::size_t stringTable =
        symbolTable != 0 ? symbolTable + std::size_t{SymbolSize} * facts.symbolCount : 0;
    const auto optionalSize = file.at<uint16_t>(fileHeader + 16);
    facts.isDll = (file.at<uint16_t>(fileHeader + 18) & DllCharacteristic) != 0;
    const std::size_t optional = fileHeader + FileHeaderSize;
    facts.isPe32 = file.at<uint16_t>(optional) == Pe32Magic;
    if (!facts.isPe32) {
        return facts;
    }

    std::vector<Section> sections;
    for (std::size_t index = 0; index < sectionCount; ++index) {
        const std::size_t header = optional + optionalSize + index * SectionHeaderSize;
        sections.push_back({sectionName(file, header, stringTable), file.at<uint32_t>(header + 12),
                            std::max(file.at<uint32_t>(header + 8), file.at<uint32_t>(header + 16)),
                            file.at<uint32_t>(header + 20)});
    }
    const auto directoryCount = file.at<uint32_t>(optional + DirectoriesOffset - 4);
    for (const Section& section : sections) {
        facts.sectionNames.push_back(section.name);
        if (section.name == ".gnu_debuglink") {
            facts.debugLink = file.textAt(section.fileOffset);
        }
    }
    if (headersOnly) {
        return facts;
    }

    const auto exportRva =
        directoryCount > 0 ? file.at<uint32_t>(optional + DirectoriesOffset) : 0U;
    if (exportRva != 0) {
        const std::size_t table = offsetOf(file, sections, exportRva);
        facts.libraryName = file.textAt(offsetOf(file, sections, file.at<uint32_t>(table + 12)));
        const auto base = file.at<uint32_t>(table + 16);
        facts.exportSlots = file.at<uint32_t>(table + 20);
        const auto nameCount = file.at<uint32_t>(table + 24);
        const std::size_t names = offsetOf(file, sections, file.at<uint32_t>(table + 32));
        const std::size_t numbers = offsetOf(file, sections, file.at<uint32_t>(table + 36));
        for (std::size_t index = 0; index < nameCount; ++index) {
            const auto nameRva = file.at<uint32_t>(names + 4 * index);
            facts.exports.push_back({file.textAt(offsetOf(file, sections, nameRva)),
                                     base + file.at<uint16_t>(numbers + 2 * index)});
        }
        std::sort(facts.exports.begin(), facts.exports.end(),
                  [](const PeExport& left, const PeExport& right) {
                      return left.ordinal < right.ordinal;
                  });
    }

    const auto importRva =
        directoryCount > 1 ? file.at<uint32_t>(optional + DirectoriesOffset + 8) : 0U;
    if (importRva != 0) {
        for (std::size_t descriptor = offsetOf(file, sections, importRva);;
             descriptor += ImportDescriptorSize) {
            const auto nameRva = file.at<uint32_t>(descriptor + 12);
            if (nameRva == 0) {
                break;
            }
            const std::string name = lowerCase(file.textAt(offsetOf(file, sections, nameRva)));
            facts.importedLibraries.push_back(name);
            readImportedFunctions(file, sections, descriptor, name, facts.imports);
        }
    }

    const auto resourceRva =
        directoryCount > 2 ? file.at<uint32_t>(optional + DirectoriesOffset + 16) : 0U;
    if (resourceRva != 0) {
        const auto [version, size] = findResource(file, sections, resourceRva, VersionResource);
        if (size != 0) {
            readVersionNode(file, version, version, version + size, facts.versionStrings);
        }
    }
    return facts;
}

}  // namespace kx::test
