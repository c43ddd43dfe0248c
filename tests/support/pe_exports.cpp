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

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(path_ + ": " + what);
    }

private:
    std::string path_;
    std::vector<char> bytes_;
};

struct Section {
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

}  // namespace

PeFacts readPe(const std::string& path) {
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
        sections.push_back({file.at<uint32_t>(header + 12),
                            std::max(file.at<uint32_t>(header + 8), file.at<uint32_t>(header + 16)),
                            file.at<uint32_t>(header + 20)});
    }
    const auto directoryCount = file.at<uint32_t>(optional + DirectoriesOffset - 4);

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
            std::string name = file.textAt(offsetOf(file, sections, nameRva));
            std::transform(name.begin(), name.end(), name.begin(), [](char letter) {
                return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a')
                                                      : letter;
            });
            facts.importedLibraries.push_back(name);
        }
    }
    return facts;
}

}  // namespace kx::test
