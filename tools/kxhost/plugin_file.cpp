#include "tools/kxhost/plugin_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "host/run/file_path.h"
#include "host/run/host_error.h"

namespace kx::tool {
#if !defined(_WIN32)
namespace {

// The fields of a 32-bit little-endian ELF header that say how far the file reaches.
constexpr std::size_t HeaderBytes = 52;
constexpr std::size_t ClassByte = 4;
constexpr std::size_t DataByte = 5;
constexpr std::size_t ProgramOffset = 28;
constexpr std::size_t SectionOffset = 32;
constexpr std::size_t ProgramEntrySize = 42;
constexpr std::size_t ProgramCount = 44;
constexpr std::size_t SectionEntrySize = 46;
constexpr std::size_t SectionCount = 48;
// In a program header: where its bytes start in the file, and how many there are.
constexpr std::size_t SegmentOffset = 4;
constexpr std::size_t SegmentFileSize = 16;
constexpr std::size_t ProgramHeaderBytes = 32;

uint64_t littleEndian(const char* bytes, std::size_t count) {
    uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = value << 8U | static_cast<uint8_t>(bytes[i]);
    }
    return value;
}

// How many bytes the file's headers and segments say it holds; none when it is no 32-bit
// little-endian ELF file.
std::optional<uint64_t> elfReach(std::ifstream& file) {
    std::array<char, HeaderBytes> header{};
    file.read(header.data(), header.size());
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got < 6 || std::memcmp(header.data(), "\177ELF", 4) != 0 || header[ClassByte] != 1 ||
        header[DataByte] != 1) {
        return std::nullopt;
    }
    if (got < HeaderBytes) {
        return HeaderBytes;
    }
    const char* h = header.data();
    const uint64_t programs = littleEndian(h + ProgramOffset, 4);
    const uint64_t programSize = littleEndian(h + ProgramEntrySize, 2);
    const uint64_t programCount = littleEndian(h + ProgramCount, 2);
    uint64_t reach = std::max<uint64_t>(
        {HeaderBytes, programs + programSize * programCount,
         littleEndian(h + SectionOffset, 4) +
             littleEndian(h + SectionEntrySize, 2) * littleEndian(h + SectionCount, 2)});
    if (programSize < ProgramHeaderBytes) {
        return reach;
    }
    std::vector<char> entry(static_cast<std::size_t>(programSize));
    for (uint64_t i = 0; i < programCount; ++i) {
        file.clear();
        file.seekg(static_cast<std::streamoff>(programs + i * programSize));
        file.read(entry.data(), static_cast<std::streamsize>(entry.size()));
        if (file.gcount() != static_cast<std::streamsize>(entry.size())) {
            break;  // past the end: the program headers' own reach says so
        }
        reach = std::max(reach, littleEndian(entry.data() + SegmentOffset, 4) +
                                    littleEndian(entry.data() + SegmentFileSize, 4));
    }
    return reach;
}

}  // namespace
#endif

void checkPluginFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(host::filePath(path), error)) {
        throw host::HostError(path + ": is a directory, not a plug-in");
    }
#if !defined(_WIN32)
    // Only a regular file is read here (a pipe would wait for a writer); the loader names
    // what is wrong with anything else.
    if (!std::filesystem::is_regular_file(path, error)) {
        return;
    }
    std::ifstream file(path, std::ios::binary);
    const uint64_t size = std::filesystem::file_size(path, error);
    if (!file || error) {
        return;
    }
    const std::optional<uint64_t> reach = elfReach(file);
    if (reach && size < *reach) {
        throw host::HostError(path + ": cannot load: truncated (" + std::to_string(size) +
                              " bytes; its headers reach " + std::to_string(*reach) + ")");
    }
#endif
}

}  // namespace kx::tool
