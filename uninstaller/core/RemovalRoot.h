#pragma once
// The one layer through which every folder that a removal empties passes: the installation's
// folder, its resource folder, the folder an "AppData" value names and a clean-up's folder. Each
// is opened once, as itself, element by element from its volume's root and never through a link;
// it is judged by what it is (RootRules) while its handle is held, and the handle is held until
// the removal ends. Everything below it is listed and removed through that handle (HeldTree).
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileIdentity.h"
#include "RootRules.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

// A folder opened and judged acceptable. Nobody can rename or delete it while it is held (it is
// shared for reading and writing only), so no link can take its place.
class HeldRoot {
 public:
  HeldRoot(win32::UniqueHandle parent, win32::UniqueHandle folder, std::wstring path,
           std::vector<FileIdentity> chain, std::wstring objectName);
  HeldRoot(const HeldRoot&) = delete;
  HeldRoot& operator=(const HeldRoot&) = delete;

  HANDLE handle() const { return folder_.get(); }
  HANDLE parentHandle() const { return parent_.get(); }
  // Its full path in long names, as its parents list them.
  const std::wstring& path() const { return path_; }
  // Its last element, as its parent lists it.
  std::wstring name() const;
  const FileIdentity& identity() const { return chain_.back(); }
  // From its volume's root down to it.
  const std::vector<FileIdentity>& chain() const { return chain_; }
  // The system's name of it, against which everything removed below it is checked.
  const std::wstring& objectName() const { return objectName_; }

  // Lets the folder itself go (before it is removed through its parent).
  void ReleaseFolder() { folder_.reset(); }

  // The folders below it that a removal holds open, from the top down: the listing's index of
  // each, and its handle.
  std::vector<std::pair<size_t, win32::UniqueHandle>> openBelow;

 private:
  win32::UniqueHandle parent_;
  win32::UniqueHandle folder_;
  std::wstring path_;
  std::vector<FileIdentity> chain_;
  std::wstring objectName_;
};

enum class RootState { Present, Missing, Refused };

struct AcquiredRoot {
  RootState state = RootState::Missing;
  RootVerdict verdict;              // why it was refused
  bool insideInstallation = false;  // it is the installation's folder or lies in it
  std::wstring path;                // as found (long names) when it was reached; the text before
  std::vector<FileIdentity> chain;  // as far as it was reached
  std::shared_ptr<HeldRoot> held;   // present and acceptable, or inside the installation
};

struct RootContext {
  RootRole role = RootRole::Installation;
  const ProtectedSet* protectedSet = nullptr;  // the machine's when null
  // The installation's chain, when the folder is judged as its resource folder.
  std::vector<FileIdentity> installChain;
};

// Opens the folder that text names and judges it. Missing: nothing there, or a file. A folder
// inside the installation (installChain) is only opened, not judged: it is part of the
// installation, whose own judgement stands.
AcquiredRoot AcquireRoot(const std::wstring& text, const RootContext& context);

// A real folder (no link) directly in root, named exactly `name` (no short name, no other case
// of a different element): its identity. False when there is none.
bool FindSubfolder(const HeldRoot& root, const std::wstring& name, FileIdentity& identity);

// Reads at most `limit` bytes of the file `name` directly in root, through root's handle and only
// when it is root's own file (no link out of it). False when it isn't there or can't be read.
bool ReadFileIn(const HeldRoot& root, const std::wstring& name, std::string& bytes, size_t limit);

}  // namespace uninst
