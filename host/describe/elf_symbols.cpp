#include "host/describe/elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kx::host {
namespace {

template <class Record>
Record readAt(const std::vector<char>& file, std::size_t offset) {
    if (offset + sizeof(Record) > file.size()) {
        throw std::runtime_error("ELF file is truncated");
    }
    Record record;
    std::memcpy(&record, file.data() + offset, sizeof record);
    return record;
}

}  // namespace

ElfFacts readElf(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error(path + ": cannot open");
    }
    const std::vector<char> file{std::istreambuf_iterator<char>(stream), {}};
    const auto header = readAt<Elf32_Ehdr>(file, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        throw std::runtime_error(path + ": not an ELF file");
    }
    ElfFacts facts;
    facts.is32Bit = header.e_ident[EI_CLASS] == ELFCLASS32;
    facts.machine = header.e_machine;
    facts.type = header.e_type;
    if (!facts.is32Bit) {
        return facts;
    }
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const auto section = readAt<Elf32_Shdr>(file, header.e_shoff + i * header.e_shentsize);
        if ((section.sh_flags & (SHF_ALLOC | SHF_WRITE | SHF_EXECINSTR)) == SHF_ALLOC &&
            section.sh_type == SHT_PROGBITS) {
            facts.readOnlyData.push_back({section.sh_addr, section.sh_addr + section.sh_size});
        }
        if (section.sh_type != SHT_DYNSYM && section.sh_type != SHT_SYMTAB &&
            section.sh_type != SHT_DYNAMIC) {
            continue;
        }
        const auto strings =
            readAt<Elf32_Shdr>(file, header.e_shoff + section.sh_link * header.e_shentsize);
        if (section.sh_type == SHT_DYNAMIC) {
            for (std::size_t offset = 0; offset + sizeof(Elf32_Dyn) <= section.sh_size;
                 offset += sizeof(Elf32_Dyn)) {
                const auto entry = readAt<Elf32_Dyn>(file, section.sh_offset + offset);
                const std::size_t name = strings.sh_offset + entry.d_un.d_val;
                if (entry.d_tag == DT_SONAME && name < file.size()) {
                    facts.soname = file.data() + name;
                }
            }
            continue;
        }
        for (std::size_t offset = 0; offset + sizeof(Elf32_Sym) <= section.sh_size;
             offset += sizeof(Elf32_Sym)) {
            const auto symbol = readAt<Elf32_Sym>(file, section.sh_offset + offset);
            if (ELF32_ST_TYPE(symbol.st_info) == STT_OBJECT && symbol.st_size > 0 &&
                symbol.st_shndx != SHN_UNDEF) {
                facts.namedObjects.push_back({symbol.st_value, symbol.st_value + symbol.st_size});
            }
            const unsigned binding = ELF32_ST_BIND(symbol.st_info);
            if (section.sh_type == SHT_SYMTAB || symbol.st_shndx == SHN_UNDEF ||
                (binding != STB_GLOBAL && binding != STB_WEAK)) {
                continue;
            }
            const std::size_t name = strings.sh_offset + symbol.st_name;
            if (name >= file.size()) {
                throw std::runtime_error(path + ": symbol name outside the file");
            }
            facts.exports.emplace_back(file.data() + name);
        }
    }
    std::sort(facts.exports.begin(), facts.exports.end());
    return facts;
}

}  // namespace kx::host
