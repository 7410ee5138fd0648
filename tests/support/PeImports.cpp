#include "PeImports.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "Win32Base/UniqueHandle.h"

namespace tolk_test {
namespace {

// Reads a file's bytes at bounds-checked offsets; every failure ends in the error text.
class PeFile {
 public:
  explicit PeFile(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

  template <typename T>
  bool Read(size_t offset, T& value) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return true;
  }

  // Where a relative virtual address lies in the file, through the section that holds it.
  bool Offset(uint32_t rva, size_t& offset) const {
    for (const IMAGE_SECTION_HEADER& s : sections_) {
      const uint32_t size = s.Misc.VirtualSize != 0 ? s.Misc.VirtualSize : s.SizeOfRawData;
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size && rva - s.VirtualAddress < s.SizeOfRawData) {
        offset = size_t(s.PointerToRawData) + (rva - s.VirtualAddress);
        return true;
      }
    }
    return false;
  }

  bool Name(uint32_t rva, std::string& name) const {
    size_t at = 0;
    if (!Offset(rva, at)) return false;
    name.clear();
    for (; at < bytes_.size() && name.size() < 256; ++at) {
      if (bytes_[at] == 0) return true;
      name.push_back(char(bytes_[at]));
    }
    return false;
  }

  std::vector<IMAGE_SECTION_HEADER> sections_;

 private:
  const std::vector<unsigned char>& bytes_;
};

// The names of a directory of descriptors (import or delay import), which ends in one whose name
// is zero. nameRva gives a descriptor's name as a relative virtual address.
template <typename Descriptor, typename NameRva>
bool ReadNames(const PeFile& pe, const IMAGE_DATA_DIRECTORY& directory, NameRva nameRva,
               std::vector<std::string>& names, std::string& error) {
  if (directory.VirtualAddress == 0) return true;
  size_t at = 0;
  if (!pe.Offset(directory.VirtualAddress, at)) {
    error = "directory outside every section";
    return false;
  }
  for (;; at += sizeof(Descriptor)) {
    Descriptor d;
    if (!pe.Read(at, d)) {
      error = "directory runs past the file's end";
      return false;
    }
    const uint32_t rva = nameRva(d);
    if (rva == 0) return true;
    std::string name;
    if (!pe.Name(rva, name)) {
      error = "a library name outside the file";
      return false;
    }
    names.push_back(name);
  }
}

// The delay-load descriptor as the file lays it out (winnt.h names it differently across
// toolchains). Bit 0 of the attributes says its addresses are relative; without it they are
// virtual addresses (the oldest linkers' form).
struct DelayDescriptor {
  uint32_t attributes, dllName, moduleHandle, importAddressTable, importNameTable, boundTable,
      unloadTable, timeStamp;
};

}  // namespace

PeImports ReadPeImports(const std::vector<unsigned char>& bytes) {
  PeImports out;
  PeFile pe(bytes);
  IMAGE_DOS_HEADER dos;
  if (!pe.Read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
    out.error = "no DOS header";
    return out;
  }
  const size_t nt = size_t(uint32_t(dos.e_lfanew));
  uint32_t signature = 0;
  IMAGE_FILE_HEADER header;
  if (!pe.Read(nt, signature) || signature != IMAGE_NT_SIGNATURE || !pe.Read(nt + 4, header)) {
    out.error = "no PE header";
    return out;
  }
  const size_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
  uint16_t magic = 0;
  pe.Read(optional, magic);
  IMAGE_DATA_DIRECTORY imports{}, delayImports{};
  uint32_t directories = 0;
  uint64_t imageBase = 0;
  // The two optional headers differ in width only; the fields read are the same.
  const auto take = [&](auto header) {
    if (!pe.Read(optional, header)) out.error = "optional header cut short";
    directories = header.NumberOfRvaAndSizes;
    imageBase = header.ImageBase;
    imports = header.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    delayImports = header.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  };
  if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    take(IMAGE_OPTIONAL_HEADER32{});
  } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    take(IMAGE_OPTIONAL_HEADER64{});
  } else {
    out.error = "unknown optional header";
  }
  if (!out.error.empty()) return out;
  if (directories <= IMAGE_DIRECTORY_ENTRY_IMPORT) imports = IMAGE_DATA_DIRECTORY{};
  if (directories <= IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT) delayImports = IMAGE_DATA_DIRECTORY{};

  const size_t sectionTable = optional + header.SizeOfOptionalHeader;
  for (WORD i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s;
    if (!pe.Read(sectionTable + i * sizeof s, s)) {
      out.error = "section table cut short";
      return out;
    }
    pe.sections_.push_back(s);
  }
  const auto importName = [](const IMAGE_IMPORT_DESCRIPTOR& d) { return uint32_t(d.Name); };
  const auto delayName = [imageBase](const DelayDescriptor& d) {
    return (d.attributes & 1) != 0 || d.dllName == 0 ? d.dllName : uint32_t(d.dllName - imageBase);
  };
  if (ReadNames<IMAGE_IMPORT_DESCRIPTOR>(pe, imports, importName, out.imports, out.error))
    ReadNames<DelayDescriptor>(pe, delayImports, delayName, out.delayImports, out.error);
  return out;
}

PeImports ReadPeImports(const std::wstring& path) {
  std::vector<unsigned char> bytes;
  win32::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > (1 << 30)) {
    PeImports out;
    out.error = "cannot open the file (error " + std::to_string(GetLastError()) + ")";
    return out;
  }
  bytes.resize(size_t(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size())) {
    PeImports out;
    out.error = "cannot read the file";
    return out;
  }
  return ReadPeImports(bytes);
}

}  // namespace tolk_test
