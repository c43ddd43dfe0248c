#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::host {

// Addresses [from, to) as the file gives them, before the library is loaded.
struct ElfRange {
    uint32_t from = 0;
    uint32_t to = 0;
    bool holds(uint32_t address) const noexcept { return address >= from && address < to; }
};

// What the ELF header and the dynamic symbol table of a built library say.
struct ElfFacts {
    bool is32Bit = false;
    uint16_t machine = 0;                // EM_386 for i386
    uint16_t type = 0;                   // ET_DYN for a shared object
    std::vector<std::string> exports;    // defined global and weak dynamic symbols, sorted
    std::string soname;                  // the name the library gives itself; empty if none
    std::vector<ElfRange> readOnlyData;  // loaded sections neither writable nor executable
    std::vector<ElfRange> namedObjects;  // data objects the symbol tables name, with a size
};

// Throws std::runtime_error when the file cannot be read as 32-bit ELF.
ElfFacts readElf(const std::string& path);

}  // namespace kx::host
