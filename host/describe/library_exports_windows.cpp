#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/describe/library_exports.h"
#include "host/run/file_path.h"

// The export table read from the file itself, so that nothing of the library runs.
namespace kx::host {
namespace {

class ImageFile {
public:
    explicit ImageFile(const std::string& path) : path_(path) {
        std::FILE* file = _wfopen(filePath(path).c_str(), L"rb");
        if (file == nullptr) {
            throw std::runtime_error(path + ": cannot read the file");
        }
        char chunk[65536];
        for (std::size_t read = 0; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            bytes_.insert(bytes_.end(), chunk, chunk + read);
        }
        static_cast<void>(std::fclose(file));
        const auto dos = record<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) {
            throw std::runtime_error(path + ": not a Windows library");
        }
        headers_ = static_cast<std::size_t>(dos.e_lfanew);
        const auto nt = record<IMAGE_NT_HEADERS32>(headers_);
        if (nt.Signature != IMAGE_NT_SIGNATURE ||
            nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
            throw std::runtime_error(path + ": not a 32-bit Windows library");
        }
        nt_ = nt;
    }

    // The bytes of the record at `offset` in the file; throws when it runs past the end.
    template <class Record>
    Record record(std::size_t offset) const {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(Record)) {
            throw std::runtime_error(path_ + ": the library ends inside its own tables");
        }
        Record value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    // Where an address relative to the image lies in the file.
    std::size_t offsetOf(uint32_t address) const {
        const std::size_t first = headers_ + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                  nt_.FileHeader.SizeOfOptionalHeader;
        for (std::size_t index = 0; index < nt_.FileHeader.NumberOfSections; ++index) {
            const auto section =
                record<IMAGE_SECTION_HEADER>(first + index * sizeof(IMAGE_SECTION_HEADER));
            const uint32_t size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (address >= section.VirtualAddress && address - section.VirtualAddress < size) {
                return section.PointerToRawData + (address - section.VirtualAddress);
            }
        }
        throw std::runtime_error(path_ + ": an export lies outside every section");
    }

    std::string text(uint32_t address) const {
        const std::size_t offset = offsetOf(address);
        const auto* start = bytes_.data() + std::min(offset, bytes_.size());
        const auto* end = std::find(start, bytes_.data() + bytes_.size(), '\0');
        return {start, end};
    }

    const IMAGE_NT_HEADERS32& headers() const noexcept { return nt_; }

private:
    std::string path_;
    std::vector<char> bytes_;
    std::size_t headers_ = 0;
    IMAGE_NT_HEADERS32 nt_{};
};

}  // namespace

std::vector<std::string> libraryExports(const std::string& path) {
    const ImageFile image(path);
    const IMAGE_DATA_DIRECTORY table =
        image.headers().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (table.VirtualAddress == 0 || table.Size == 0) {
        return names;
    }
    const auto directory =
        image.record<IMAGE_EXPORT_DIRECTORY>(image.offsetOf(table.VirtualAddress));
    std::vector<bool> named(directory.NumberOfFunctions, false);
    for (uint32_t index = 0; index < directory.NumberOfNames; ++index) {
        const auto name = image.record<uint32_t>(
            image.offsetOf(directory.AddressOfNames + index * sizeof(uint32_t)));
        const auto slot = image.record<uint16_t>(
            image.offsetOf(directory.AddressOfNameOrdinals + index * sizeof(uint16_t)));
        if (slot < named.size()) {
            named[slot] = true;
        }
        names.push_back(image.text(name));
    }
    for (uint32_t slot = 0; slot < directory.NumberOfFunctions; ++slot) {
        const auto address = image.record<uint32_t>(
            image.offsetOf(directory.AddressOfFunctions + slot * sizeof(uint32_t)));
        if (!named[slot] && address != 0) {
            names.push_back("ordinal " + std::to_string(directory.Base + slot));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kx::host
