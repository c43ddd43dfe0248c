#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "host/run/load_failure.h"

namespace kx::host {
namespace {

// The first bytes of an ELF file: magic, class (1 for 32-bit, 2 for 64-bit), data, version,
// padding up to e_type and e_machine (3 for x86).
constexpr std::size_t HeaderBytes = 20;
constexpr std::size_t ClassByte = 4;
constexpr std::size_t MachineByte = 18;
constexpr char Elf64 = 2;
constexpr uint16_t MachineX86 = 3;

}  // namespace

std::string loadFailure(const std::string& path, const char* loaderReason) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::strerror(errno);  // NOLINT(concurrency-mt-unsafe): read at once, here
    }
    std::array<char, HeaderBytes> header{};
    file.read(header.data(), header.size());
    // A Windows library starts with "MZ": the right plug-in, built for the other platform.
    if (file.gcount() >= 2 && header[0] == 'M' && header[1] == 'Z') {
        return "a Windows library; on Linux the host loads a plug-in's Linux build";
    }
    if (file.gcount() < 4 || std::memcmp(header.data(),
                                         "\x7f"
                                         "ELF",
                                         4) != 0) {
        return "not a library (no ELF header)";
    }
    if (file.gcount() == static_cast<std::streamsize>(HeaderBytes)) {
        if (header[ClassByte] == Elf64) {
            return "a 64-bit library; plug-ins are 32-bit x86";
        }
        const auto machine =
            static_cast<uint16_t>(static_cast<uint8_t>(header[MachineByte]) |
                                  static_cast<uint8_t>(header[MachineByte + 1]) << 8U);
        if (machine != MachineX86) {
            return "a library for another processor (ELF machine " + std::to_string(machine) +
                   "); plug-ins are 32-bit x86";
        }
    }
    // The loader's message starts with the file it was given; the caller names it already.
    std::string reason = loaderReason != nullptr ? loaderReason : "unknown error";
    const std::size_t named = reason.find(": ");
    if (named != std::string::npos) {
        const std::string loaderFile = reason.substr(0, named);
        if (loaderFile == path || loaderFile == "./" + path) {
            reason.erase(0, named + 2);
        }
    }
    return reason;
}

}  // namespace kx::host
