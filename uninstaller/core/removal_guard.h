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

}  // namespace uninst
