#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/run/file_path.h"
#include "host/run/load_failure.h"

namespace kx::host {
namespace {

// The fields of a PE file that say what it is built for and how far it reaches: the offset
// of the PE header in the DOS header; in the PE header the machine, the section count, the
// optional header's size; in that the magic (0x20b for 64-bit) and the size of the headers.
constexpr std::size_t DosHeaderBytes = 64;
constexpr std::size_t PeOffsetField = 0x3c;
constexpr std::size_t MachineField = 4;
constexpr std::size_t SectionCountField = 6;
constexpr std::size_t OptionalSizeField = 20;
constexpr std::size_t OptionalHeader = 24;
constexpr std::size_t HeadersSizeField = OptionalHeader + 60;
constexpr std::size_t SectionBytes = 40;
// In a section header: its bytes' size and where they start in the file.
constexpr std::size_t RawSizeField = 16;
constexpr std::size_t RawOffsetField = 20;
constexpr uint16_t MachineX86 = 0x14c;
constexpr uint16_t MachineX64 = 0x8664;
constexpr uint16_t MachineArm64 = 0xaa64;
constexpr uint16_t Magic64 = 0x20b;

uint32_t littleEndian(const std::vector<char>& bytes, std::size_t at, std::size_t count) {
    uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = value << 8U | static_cast<uint8_t>(at + i < bytes.size() ? bytes[at + i] : 0);
    }
    return value;
}

// The bytes the file's headers and sections say it holds.
uint64_t peReach(const std::vector<char>& file, std::size_t pe) {
    const std::size_t sections =
        pe + OptionalHeader + littleEndian(file, pe + OptionalSizeField, 2);
    const uint32_t count = littleEndian(file, pe + SectionCountField, 2);
    uint64_t reach = std::max<uint64_t>(sections + uint64_t{count} * SectionBytes,
                                        littleEndian(file, pe + HeadersSizeField, 4));
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t section = sections + i * SectionBytes;
        const uint32_t size = littleEndian(file, section + RawSizeField, 4);
        if (size != 0) {
            reach = std::max<uint64_t>(
                reach, uint64_t{littleEndian(file, section + RawOffsetField, 4)} + size);
        }
    }
    return reach;
}

std::string truncated(uint64_t size, uint64_t reach) {
    return "truncated (" + std::to_string(size) + " bytes; its headers reach " +
           std::to_string(reach) + ")";
}

}  // namespace

std::string loadFailure(const std::string& path, const char* loaderReason) {
    std::ifstream in(filePath(path), std::ios::binary);
    if (!in) {
        return "No such file or directory";
    }
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(filePath(path), error);
    // The headers are in the first pages; the sections' own bytes are not needed.
    std::vector<char> file(static_cast<std::size_t>(std::min<uint64_t>(size, 1U << 16)));
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    if (file.size() >= 4 && std::memcmp(file.data(),
                                        "\x7f"
                                        "ELF",
                                        4) == 0) {
        return "a Linux library; on Windows the host loads a plug-in's Windows build";
    }
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') {
        return "not a library (no PE header)";
    }
    const std::size_t pe = littleEndian(file, PeOffsetField, 4);
    if (size < DosHeaderBytes || pe + OptionalHeader > size) {
        return truncated(size, std::max<std::size_t>(DosHeaderBytes, pe + OptionalHeader));
    }
    if (pe + OptionalHeader > file.size() || std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) {
        return "not a library (no PE header)";
    }
    const auto machine = static_cast<uint16_t>(littleEndian(file, pe + MachineField, 2));
    if (machine == MachineX64 || machine == MachineArm64 ||
        littleEndian(file, pe + OptionalHeader, 2) == Magic64) {
        return "a 64-bit library; plug-ins are 32-bit x86";
    }
    if (machine != MachineX86) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(machine));
        return std::string("a library for another processor (PE machine ") + hex +
               "); plug-ins are 32-bit x86";
    }
    if (const uint64_t reach = peReach(file, pe); size < reach) {
        return truncated(size, reach);
    }
    // The system's message may hold a place for the file's name, which the caller gives.
    std::string reason = loaderReason != nullptr ? loaderReason : "unknown error";
    if (const std::size_t at = reason.find("%1"); at != std::string::npos) {
        reason.replace(at, 2, "the file");
    }
    return reason;
}

}  // namespace kx::host
