#include "removal_guard.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "file_util.h"
#include "unique_handle.h"

namespace uninst {

namespace {

bool HasDriveRoot(const std::wstring& p) {
  return p.size() >= 2 && p[1] == L':' &&
         ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

void AddFolder(std::vector<std::wstring>& out, const std::wstring& path) {
  if (path.empty()) return;
  out.push_back(NormaliseGuardPath(path));
  out.push_back(NormaliseGuardPath(ResolvedPath(path)));
}

std::wstring SpecialFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    return std::wstring();
  }
  return buffer;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) result = path;
  CoTaskMemFree(path);
  return result;
}

std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH * 2);
  return length > 0 && length < MAX_PATH * 2 ? std::wstring(buffer, length) : std::wstring();
}

std::wstring ParentOf(const std::wstring& path) {
  const auto cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

}  // namespace

std::wstring NormaliseGuardPath(const std::wstring& path) {
  std::wstring p = path;
  for (auto& c : p) {
    if (c == L'/') c = L'\\';
  }
  if (p.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    p = L"\\\\" + p.substr(8);
  } else if (p.compare(0, 4, L"\\\\?\\") == 0 || p.compare(0, 4, L"\\??\\") == 0) {
    p = p.substr(4);
  }
  while (p.size() > 1 && p.back() == L'\\') p.pop_back();
  if (!p.empty()) CharUpperBuffW(&p[0], static_cast<DWORD>(p.size()));
  return p;
}

bool IsAncestorPath(const std::wstring& dir, const std::wstring& other) {
  return other.size() > dir.size() + 1 && other.compare(0, dir.size(), dir) == 0 &&
         other[dir.size()] == L'\\';
}

bool IsDangerousRemovalTarget(const std::wstring& dir,
                              const std::vector<std::wstring>& protectedDirs) {
  // Only absolute paths: a drive path with its root, or a share path with server and share.
  if (HasDriveRoot(dir)) {
    if (dir.size() <= 3) return true;  // "C:" or "C:\"
    if (dir[2] != L'\\') return true;  // "C:dir" is relative to a current directory
  } else if (dir.compare(0, 2, L"\\\\") == 0) {
    const auto server = dir.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2) return true;
    const auto share = dir.find(L'\\', server + 1);
    if (share == std::wstring::npos) return true;  // "\\server\share" itself
  } else {
    return true;
  }
  for (const std::wstring& guarded : protectedDirs) {
    if (guarded.empty()) continue;
    if (dir == guarded || IsAncestorPath(dir, guarded)) return true;
  }
  return false;
}

std::wstring ResolvedPath(const std::wstring& path) {
  if (path.empty()) return path;
  std::vector<wchar_t> full(32768);
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  std::wstring result(full.data(), length);
  FileHandle handle(CreateFileW(result.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle) {
    length = GetFinalPathNameByHandleW(handle.get(), full.data(), static_cast<DWORD>(full.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length > 0 && length < full.size()) return std::wstring(full.data(), length);
  }
  length = GetLongPathNameW(result.c_str(), full.data(), static_cast<DWORD>(full.size()));
  if (length > 0 && length < full.size()) return std::wstring(full.data(), length);
  return result;
}

namespace {

std::vector<std::wstring> FindProtectedFolders() {
  static const int kFolders[] = {
      CSIDL_WINDOWS,          CSIDL_SYSTEM,          CSIDL_SYSTEMX86,
      CSIDL_PROGRAM_FILES,    CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
      CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE,   CSIDL_DESKTOPDIRECTORY,
      CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,  CSIDL_COMMON_DOCUMENTS,
      CSIDL_APPDATA,          CSIDL_LOCAL_APPDATA,   CSIDL_COMMON_APPDATA,
      CSIDL_MYMUSIC,          CSIDL_MYPICTURES,      CSIDL_MYVIDEO,
      CSIDL_PROGRAMS,         CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU,
      CSIDL_COMMON_STARTMENU,
  };
  std::vector<std::wstring> out;
  for (int csidl : kFolders) AddFolder(out, SpecialFolder(csidl));
  AddFolder(out, KnownFolder(FOLDERID_Downloads));
  AddFolder(out, KnownFolder(FOLDERID_Public));
  for (const wchar_t* name : {L"SystemRoot", L"windir", L"ProgramFiles", L"ProgramFiles(x86)",
                              L"ProgramW6432", L"ProgramData", L"USERPROFILE", L"PUBLIC"}) {
    AddFolder(out, Environment(name));
  }
  // The folder that holds every profile.
  AddFolder(out, ParentOf(SpecialFolder(CSIDL_PROFILE)));
  return out;
}

}  // namespace

std::vector<std::wstring> ProtectedFolders() {
  // The folders don't move while the program runs, and resolving them all takes a while (the
  // window's thread asks when the uninstall button is pressed): once per process.
  static const std::vector<std::wstring> folders = FindProtectedFolders();
  return folders;
}

bool IsProtectedDirectory(const std::string& dir) {
  const std::wstring wide = FileSystemPath(dir);
  if (wide.empty()) return true;
  const std::vector<std::wstring> guarded = ProtectedFolders();
  if (IsDangerousRemovalTarget(NormaliseGuardPath(wide), guarded)) return true;
  const std::wstring resolved = NormaliseGuardPath(ResolvedPath(wide));
  return IsDangerousRemovalTarget(resolved, guarded);
}

}  // namespace uninst
