// The dynamic symbols a shared object defines, read from its file: what a
// host can find with dlsym.
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "simulator/plugin_host.h"

namespace sim {

// Reads the whole file into memory and walks its section headers, gathering the names that dynamic
// symbol tables define. The sh_link of a symbol table picks the string table its names come from.
// A file that cannot be read, is shorter than an ELF header or lacks the ELF magic gives an empty
// list.
std::vector<std::string> ExportedSymbols(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (file.size() < sizeof(ElfW(Ehdr))) return names;
  ElfW(Ehdr) eh;
  memcpy(&eh, file.data(), sizeof eh);
  if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return names;
  auto section = [&](size_t i, ElfW(Shdr)* out) {
    size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (at + sizeof *out > file.size()) return false;
    memcpy(out, file.data() + at, sizeof *out);
    return true;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    ElfW(Shdr) sh, strtab;
    if (!section(i, &sh) || sh.sh_type != SHT_DYNSYM || !section(sh.sh_link, &strtab)) continue;
    if (sh.sh_offset + sh.sh_size > file.size() || strtab.sh_offset + strtab.sh_size > file.size()) continue;
    for (size_t at = 0; at + sizeof(ElfW(Sym)) <= sh.sh_size; at += sizeof(ElfW(Sym))) {
      ElfW(Sym) sym;
      memcpy(&sym, file.data() + sh.sh_offset + at, sizeof sym);
      int bind = ELF32_ST_BIND(sym.st_info);   // same bit layout in ELF64
      // SHN_UNDEF marks a symbol the object imports from elsewhere, and a name offset of 0 means
      // no name.
      if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0 || sym.st_name >= strtab.sh_size) continue;
      if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
      const char* name = file.data() + strtab.sh_offset + sym.st_name;
      // The length is bounded by what is left of the string table: at offset 90 of a 100-byte
      // table at most 10 characters are read.
      names.emplace_back(name, strnlen(name, strtab.sh_size - sym.st_name));
    }
  }
  return names;
}

}  // namespace sim
