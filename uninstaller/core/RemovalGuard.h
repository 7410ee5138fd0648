#pragma once
// The uninstaller empties the directory it lies in. A copy that lies in a drive root or in a
// system or profile folder must not erase everything there.
#include <string>
#include <vector>

namespace uninst {

// Upper case, backslashes, no "\\?\" prefix, no trailing backslash ("C:\" becomes "C:").
std::wstring NormaliseGuardPath(const std::wstring& path);
// Whether emptying dir (normalised) would erase a protected folder: dir is not an absolute path,
// is a drive or share root, or is one of the protected folders or lies above one of them.
bool IsDangerousRemovalTarget(const std::wstring& dir, const std::vector<std::wstring>& protectedDirs);
// Whether dir (normalised) lies strictly above other (normalised).
bool IsAncestorPath(const std::wstring& dir, const std::wstring& other);

// The protected folders of this machine and user (Windows, system, program files, profiles,
// desktop, documents, application data...), each in its literal and its resolved form. Found on
// the first call, then kept.
std::vector<std::wstring> ProtectedFolders();
// The full path with links and short names resolved where the object exists.
std::wstring ResolvedPath(const std::wstring& path);

// True when dir (ANSI) must not be emptied, by its literal or its resolved path.
bool IsProtectedDirectory(const std::string& dir);
bool IsProtectedDirectory(const std::wstring& dir);

// Why a resource folder that the registry names outside the installation must be left alone.
enum class ResourceRefusal {
  None,
  NotAbsolute,        // not a full path, or a drive or share root
  LinkOnTheWay,       // it or a folder on the way to it is a link
  WindowsFolder,      // the Windows folder or inside it
  KnownFolder,        // a folder of the system or of a user, or one that holds such a folder
  OtherProfile,       // inside another user's profile
  HoldsInstallation,  // the installation lies inside it
};

// The folders that decide it, normalised (NormaliseGuardPath).
struct GuardFolders {
  std::vector<std::wstring> windows;   // the Windows folder, literal and resolved
  std::vector<std::wstring> known;     // known folders of the system and of this user
  std::vector<std::wstring> profiles;  // every user's profile
  std::vector<std::wstring> ownProfile;
};

// The rule on normalised paths; linkOnTheWay comes from the file system.
ResourceRefusal ClassifyOutsideResources(const std::wstring& resources,
                                         const std::wstring& installDir, bool linkOnTheWay,
                                         const GuardFolders& folders);
// This machine's folders, found on the first call.
const GuardFolders& MachineGuardFolders();
// Whether the path (full) or a folder on the way to it is a link, checked from its drive root.
bool LinkOnTheWay(const std::wstring& fullPath);
// The rule for this machine: resources and installDir are full paths.
ResourceRefusal OutsideResourcesRefusal(const std::wstring& resources, const std::wstring& installDir);

}  // namespace uninst
