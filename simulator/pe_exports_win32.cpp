// The names a DLL exports, read from the export table in its file: what a
// host can find with GetProcAddress. The Windows counterpart of elf_exports.cpp.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "simulator/plugin_host.h"

namespace sim {
namespace {

// Holds the raw file, not a loaded image, so addresses found inside it must go through Offset
// before Read can use them. The section list has to be filled before that.
struct PeFile {
  std::vector<char> bytes;
  std::vector<IMAGE_SECTION_HEADER> sections;

  template <typename T>
  bool Read(size_t at, T* out) const {
    // Comparing with the bytes left avoids an overflowing sum: in a 100-byte file, 4 bytes at 98
    // fail because only 2 remain. The copy also allows for unaligned positions.
    if (at > bytes.size() || sizeof *out > bytes.size() - at) return false;
    memcpy(out, bytes.data() + at, sizeof *out);
    return true;
  }

  // File offset of a relative virtual address, through the section table.
  bool Offset(DWORD rva, size_t* out) const {
    for (const IMAGE_SECTION_HEADER& s : sections) {
      // The two sizes differ through padding or zero-filled data, so the larger one is used. With
      // a section at 0x2000 stored at 0x600, address 0x2010 becomes 0x610.
      DWORD span = s.Misc.VirtualSize > s.SizeOfRawData ? s.Misc.VirtualSize : s.SizeOfRawData;
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < span) {
        *out = static_cast<size_t>(rva - s.VirtualAddress) + s.PointerToRawData;
        return true;
      }
    }
    return false;
  }
};

// The export directory's entry in the optional header, PE32 or PE32+.
bool ExportDirectory(const PeFile& pe, size_t optionalAt, IMAGE_DATA_DIRECTORY* out) {
  WORD magic = 0;
  if (!pe.Read(optionalAt, &magic)) return false;
  // The directories lie at different offsets in the two formats because some PE32+ header fields
  // are wider.
  size_t directories;
  if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    directories = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
  } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    directories = optionalAt + offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
  } else {
    return false;
  }
  // Address 0 in the entry means that the file exports nothing.
  return pe.Read(directories + IMAGE_DIRECTORY_ENTRY_EXPORT * sizeof *out, out) && out->VirtualAddress != 0;
}

}  // namespace

// A missing file, a file that is no PE and a DLL without exports all give an empty list, with no
// error told apart.
std::vector<std::string> ExportedSymbols(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  PeFile pe;
  pe.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  IMAGE_DOS_HEADER dos;
  DWORD signature = 0;
  IMAGE_FILE_HEADER header;
  if (!pe.Read(0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return names;
  // A negative e_lfanew turns into a huge offset here, which the next Read refuses.
  size_t at = static_cast<size_t>(dos.e_lfanew);
  if (!pe.Read(at, &signature) || signature != IMAGE_NT_SIGNATURE) return names;
  if (!pe.Read(at + sizeof signature, &header)) return names;
  size_t optionalAt = at + sizeof signature + sizeof header;
  // The section table follows the optional header, whose length is taken from the file header
  // because it varies.
  for (size_t i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s;
    if (!pe.Read(optionalAt + header.SizeOfOptionalHeader + i * sizeof s, &s)) return names;
    pe.sections.push_back(s);
  }
  IMAGE_DATA_DIRECTORY dir;
  IMAGE_EXPORT_DIRECTORY exports;
  size_t exportsAt, namesAt;
  // Two steps of translation: the directory's address leads to the export record, whose
  // AddressOfNames leads to an array of further addresses.
  if (!ExportDirectory(pe, optionalAt, &dir) || !pe.Offset(dir.VirtualAddress, &exportsAt) ||
      !pe.Read(exportsAt, &exports) || !pe.Offset(exports.AddressOfNames, &namesAt)) {
    return names;
  }
  // Only named exports are counted here; those exported by ordinal alone do not appear.
  for (size_t i = 0; i < exports.NumberOfNames; ++i) {
    DWORD nameRva = 0;
    size_t nameAt;
    // A bad entry ends the list but keeps the names already read.
    if (!pe.Read(namesAt + i * sizeof nameRva, &nameRva) || !pe.Offset(nameRva, &nameAt)) break;
    if (nameAt >= pe.bytes.size()) break;
    const char* name = pe.bytes.data() + nameAt;
    // The length is limited by the end of the file in case the terminator is missing.
    names.emplace_back(name, strnlen(name, pe.bytes.size() - nameAt));
  }
  return names;
}

}  // namespace sim
