#pragma once
// Whether a folder may be emptied by a removal that runs with administrator rights. The rules
// take what the folder is (its identity and those of the folders above it, as RemovalRoot found
// them through handles) and what the text of its path says, and return a verdict; they read
// nothing themselves. How a path is spelled never decides anything but the refusals that only
// text can show (a network or device path, a stream name, a relative path).
#include <string>
#include <vector>

#include "FileIdentity.h"

namespace uninst {

enum class RootRefusal {
  None,
  NotAFullPath,        // relative, or without a drive
  NetworkPath,         // \\server\share, \\?\UNC\..., a network drive
  DevicePath,          // \\.\..., \\?\GLOBALROOT\..., a device name such as CON
  StreamName,          // a ':' after the drive: a stream or an attribute of the folder
  Link,                // the folder itself is a link (junction, symbolic link, mount point)
  LinkOnTheWay,        // a folder on the way to it is a link
  Changed,             // it changed while it was being opened
  NotAFolder,
  Unreadable,          // it can't be opened or read
  VolumeRoot,          // a drive's or a volume's root
  WindowsFolder,       // the Windows folder or a folder below it
  ProtectedFolder,     // a protected folder, or a folder above one
  OtherProfile,        // named by a user's own value, but inside another user's profile
  HoldsInstallation,   // the installation lies inside it
  NotTheInstallation,  // a clean-up's folder that its "installer.ini" doesn't name
};

struct RootVerdict {
  RootRefusal refusal = RootRefusal::None;
  std::wstring which;       // the protected folder it met, as found on this machine
  unsigned long error = 0;  // the Windows error of an Unreadable folder
  bool ok() const { return refusal == RootRefusal::None; }
};

// A folder that must not be emptied, with the folders above it: a root is refused at any of them.
struct ProtectedFolder {
  FileIdentity identity;
  std::vector<FileIdentity> above;  // its real ancestors up to the volume's root
  std::wstring path;                // for the user
};

// One set for every root. atOrAbove: drive and volume roots, system, program and profile folders
// and the known folders of every profile. below: the Windows folder, nothing under which may go.
// otherProfiles: the profiles of users other than the one who runs the removal.
struct ProtectedSet {
  std::vector<ProtectedFolder> atOrAbove;
  std::vector<ProtectedFolder> below;
  std::vector<ProtectedFolder> otherProfiles;
};

// Who named the folder: the installation itself (the program's own folder, an installer script's
// $INSTDIR), or a value that an ordinary user can write (the "AppData" value, a clean-up's
// "installer.ini"). The second may not reach into another user's profile.
enum class RootRole { Installation, NamedByUser };

// The refusal that the text alone decides, or None for a full drive path ("X:\..." or
// "\\?\X:\...", either separator).
RootRefusal RootTextRefusal(const std::wstring& text);
// The text without a "\\?\" or "\??\" before a drive path.
std::wstring WithoutVerbatimPrefix(const std::wstring& text);
// The elements after the drive of a full path "X:\a\b" ({"a", "b"}); empty elements dropped.
std::vector<std::wstring> PathElements(const std::wstring& fullPath);

// Whether identity is one of chain's.
bool ChainHolds(const std::vector<FileIdentity>& chain, const FileIdentity& identity);

// The verdict on a folder that was opened as itself: chain runs from its volume's root down to
// it. installChain is the installation's own chain when the folder is judged as its resource
// folder (empty otherwise): a folder at or above the installation holds it.
RootVerdict JudgeRoot(const std::vector<FileIdentity>& chain, RootRole role,
                      const ProtectedSet& protectedSet,
                      const std::vector<FileIdentity>& installChain = {});

// The user's words for a refusal (after "目录“…”"), and short English words for the log.
std::wstring RefusalWording(const RootVerdict& verdict);
std::string RefusalLogWords(const RootVerdict& verdict);

}  // namespace uninst
