#include "RemovalGuard.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "FileUtil.h"
#include "Win32Base/UniqueHandle.h"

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
  win32::UniqueHandle handle(CreateFileW(result.c_str(), 0,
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

namespace {

bool AtOrUnder(const std::wstring& path, const std::vector<std::wstring>& folders) {
  for (const std::wstring& folder : folders) {
    if (!folder.empty() && (path == folder || IsAncestorPath(folder, path))) return true;
  }
  return false;
}

bool AtOrAbove(const std::wstring& path, const std::vector<std::wstring>& folders) {
  for (const std::wstring& folder : folders) {
    if (!folder.empty() && (path == folder || IsAncestorPath(path, folder))) return true;
  }
  return false;
}

// Every profile this machine knows, from the system's list of them.
std::vector<std::wstring> ProfileFolders() {
  std::vector<std::wstring> out;
  win32::RegistryKey list;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                    KEY_READ | KEY_WOW64_64KEY, list.out()) != ERROR_SUCCESS) {
    list.release();
    return out;
  }
  wchar_t sid[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(list.get(), i, sid, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    wchar_t raw[MAX_PATH * 2] = {};
    DWORD bytes = sizeof(raw) - sizeof(wchar_t);
    if (RegGetValueW(list.get(), sid, L"ProfileImagePath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, raw, &bytes) != ERROR_SUCCESS) {
      continue;
    }
    wchar_t expanded[MAX_PATH * 2] = {};
    const DWORD n = ExpandEnvironmentStringsW(raw, expanded, MAX_PATH * 2);
    AddFolder(out, n > 0 && n <= MAX_PATH * 2 ? expanded : raw);
  }
  return out;
}

GuardFolders FindGuardFolders() {
  GuardFolders folders;
  AddFolder(folders.windows, SpecialFolder(CSIDL_WINDOWS));
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) AddFolder(folders.windows, windows);
  folders.known = ProtectedFolders();
  static const KNOWNFOLDERID* const kKnown[] = {
      &FOLDERID_ProgramData,  &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
      &FOLDERID_ProgramFilesCommon, &FOLDERID_UserProfiles, &FOLDERID_Public,
      &FOLDERID_PublicDesktop, &FOLDERID_PublicDocuments, &FOLDERID_PublicDownloads,
      &FOLDERID_PublicMusic,  &FOLDERID_PublicPictures, &FOLDERID_PublicVideos,
      &FOLDERID_CommonStartMenu, &FOLDERID_CommonPrograms, &FOLDERID_CommonStartup,
      &FOLDERID_CommonTemplates, &FOLDERID_Fonts, &FOLDERID_LocalAppDataLow,
      &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData, &FOLDERID_Desktop,
      &FOLDERID_Documents,    &FOLDERID_Downloads,    &FOLDERID_Favorites,
      &FOLDERID_Links,        &FOLDERID_Music,        &FOLDERID_Pictures,
      &FOLDERID_Videos,       &FOLDERID_SavedGames,   &FOLDERID_StartMenu,
      &FOLDERID_Programs,     &FOLDERID_Startup,      &FOLDERID_Templates,
      &FOLDERID_SendTo,       &FOLDERID_Recent,       &FOLDERID_Cookies,
      &FOLDERID_History,      &FOLDERID_InternetCache, &FOLDERID_Profile,
      &FOLDERID_System,       &FOLDERID_SystemX86,    &FOLDERID_Windows,
  };
  for (const KNOWNFOLDERID* id : kKnown) AddFolder(folders.known, KnownFolder(*id));
  folders.profiles = ProfileFolders();
  AddFolder(folders.ownProfile, SpecialFolder(CSIDL_PROFILE));
  AddFolder(folders.ownProfile, Environment(L"USERPROFILE"));
  // The folder of the profiles is known; so is every profile in it.
  for (const std::wstring& profile : folders.profiles) folders.known.push_back(profile);
  return folders;
}

}  // namespace

ResourceRefusal ClassifyOutsideResources(const std::wstring& resources,
                                         const std::wstring& installDir, bool linkOnTheWay,
                                         const GuardFolders& folders) {
  if (IsDangerousRemovalTarget(resources, {})) return ResourceRefusal::NotAbsolute;
  if (linkOnTheWay) return ResourceRefusal::LinkOnTheWay;
  if (AtOrUnder(resources, folders.windows)) return ResourceRefusal::WindowsFolder;
  if (AtOrAbove(resources, folders.known)) return ResourceRefusal::KnownFolder;
  for (const std::wstring& profile : folders.profiles) {
    if (profile.empty() || AtOrUnder(profile, folders.ownProfile)) continue;
    if (resources == profile || IsAncestorPath(profile, resources)) return ResourceRefusal::OtherProfile;
  }
  if (resources == installDir || IsAncestorPath(resources, installDir)) {
    return ResourceRefusal::HoldsInstallation;
  }
  return ResourceRefusal::None;
}

const GuardFolders& MachineGuardFolders() {
  static const GuardFolders folders = FindGuardFolders();
  return folders;
}

bool LinkOnTheWay(const std::wstring& fullPath) {
  // Each folder from the one below the root down to the path itself, taken as it is.
  file_util& files = CurrentFileUtil();
  size_t at = fullPath.compare(0, 2, L"\\\\") == 0 ? fullPath.find(L'\\', fullPath.find(L'\\', 2) + 1)
                                                 : fullPath.find(L'\\');
  while (at != std::wstring::npos) {
    at = fullPath.find(L'\\', at + 1);
    const std::wstring step = fullPath.substr(0, at);
    if (files.Inspect(step) == EntryKind::Link) return true;
  }
  return false;
}

ResourceRefusal OutsideResourcesRefusal(const std::wstring& resources, const std::wstring& installDir) {
  const std::wstring full = FullPath(resources);
  if (full.empty()) return ResourceRefusal::NotAbsolute;
  return ClassifyOutsideResources(NormaliseGuardPath(full), NormaliseGuardPath(FullPath(installDir)),
                                  LinkOnTheWay(full), MachineGuardFolders());
}

std::vector<std::wstring> ProtectedFolders() {
  // The folders don't move while the program runs, and resolving them all takes a while (the
  // window's thread asks when the uninstall button is pressed): once per process.
  static const std::vector<std::wstring> folders = FindProtectedFolders();
  return folders;
}

bool IsProtectedDirectory(const std::string& dir) { return IsProtectedDirectory(FileSystemPath(dir)); }

bool IsProtectedDirectory(const std::wstring& wide) {
  if (wide.empty()) return true;
  const std::vector<std::wstring> guarded = ProtectedFolders();
  if (IsDangerousRemovalTarget(NormaliseGuardPath(wide), guarded)) return true;
  const std::wstring resolved = NormaliseGuardPath(ResolvedPath(wide));
  return IsDangerousRemovalTarget(resolved, guarded);
}

}  // namespace uninst
