#pragma once
// What a file or folder is, as opposed to how a path spells it: the volume's serial number and the
// file system's number for the object. Two spellings of one folder (a short name, another case,
// "..", "\\?\") give one identity; a link and its target are told apart by the link's own entry.
// Every identity has one width, the 64-bit number that folder listings report: a held folder's,
// read from its handle, is compared with its parent's listing and with the protected folders', so
// all come from the same field (a 128-bit number's low half is not the listed number on ReFS).
#include <cstdint>
#include <tuple>

namespace uninst {

struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;  // the 64-bit file number that directory listings report

  bool Known() const { return volume != 0 || file != 0; }
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.file == b.file;
}
inline bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
inline bool operator<(const FileIdentity& a, const FileIdentity& b) {
  return std::tie(a.volume, a.file) < std::tie(b.volume, b.file);
}

}  // namespace uninst
