#pragma once
// What a file or folder is, as opposed to how a path spells it: the volume's serial number and the
// file system's number for the object. Two spellings of one folder (a short name, another case,
// "..", "\\?\") give one identity; a link and its target are told apart by the link's own entry.
#include <cstdint>
#include <tuple>

namespace uninst {

struct FileIdentity {
  uint64_t volume = 0;
  uint64_t fileLow = 0;   // the 64-bit file number that directory listings report
  uint64_t fileHigh = 0;  // the upper half of a 128-bit file number (ReFS); 0 elsewhere

  bool Known() const { return volume != 0 || fileLow != 0 || fileHigh != 0; }
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.fileLow == b.fileLow && a.fileHigh == b.fileHigh;
}
inline bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
inline bool operator<(const FileIdentity& a, const FileIdentity& b) {
  return std::tie(a.volume, a.fileHigh, a.fileLow) < std::tie(b.volume, b.fileHigh, b.fileLow);
}

}  // namespace uninst
