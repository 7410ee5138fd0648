#include "ProtectedFolders.h"

#include <windows.h>
#include <shlobj.h>
#include <userenv.h>

#include <vector>

#include "FileHandles.h"
#include "UserRights.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

namespace {

win32::UniqueHandle OpenFollowing(const std::wstring& path) {
  return win32::UniqueHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::wstring FinalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return n > 0 && n < buffer.size() ? std::wstring(buffer.data(), n) : std::wstring();
}

std::wstring Expanded(const std::wstring& text) {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  return n > 0 && n <= buffer.size() ? std::wstring(buffer.data()) : std::wstring();
}

std::wstring Environment(const wchar_t* name) {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  return n > 0 && n < buffer.size() ? std::wstring(buffer.data(), n) : std::wstring();
}

std::wstring KnownFolder(REFKNOWNFOLDERID id, HANDLE token) {
  win32::TaskMemory<PWSTR> path;
  if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, token, path.out())) || !path) {
    return std::wstring();
  }
  return path.get();
}

// The known folders of one user (the process's, or the one whose token is given) and of all users.
const KNOWNFOLDERID* const kKnownFolders[] = {
    &FOLDERID_ProgramData, &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
    &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramFilesCommon, &FOLDERID_ProgramFilesCommonX86,
    &FOLDERID_ProgramFilesCommonX64, &FOLDERID_UserProfiles, &FOLDERID_Public,
    &FOLDERID_PublicDesktop, &FOLDERID_PublicDocuments, &FOLDERID_PublicDownloads,
    &FOLDERID_PublicMusic, &FOLDERID_PublicPictures, &FOLDERID_PublicVideos,
    &FOLDERID_PublicGameTasks, &FOLDERID_CommonStartMenu, &FOLDERID_CommonPrograms,
    &FOLDERID_CommonStartup, &FOLDERID_CommonTemplates, &FOLDERID_CommonAdminTools,
    &FOLDERID_Fonts, &FOLDERID_ResourceDir, &FOLDERID_LocalAppDataLow,
    &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData, &FOLDERID_UserProgramFiles,
    &FOLDERID_UserProgramFilesCommon, &FOLDERID_Desktop, &FOLDERID_Documents,
    &FOLDERID_Downloads, &FOLDERID_Favorites, &FOLDERID_Links, &FOLDERID_Music,
    &FOLDERID_Pictures, &FOLDERID_Videos, &FOLDERID_Contacts, &FOLDERID_SavedGames,
    &FOLDERID_SavedSearches, &FOLDERID_StartMenu, &FOLDERID_Programs, &FOLDERID_Startup,
    &FOLDERID_Templates, &FOLDERID_SendTo, &FOLDERID_Recent, &FOLDERID_Cookies,
    &FOLDERID_History, &FOLDERID_InternetCache, &FOLDERID_NetHood, &FOLDERID_PrintHood,
    &FOLDERID_OneDrive, &FOLDERID_Profile, &FOLDERID_System, &FOLDERID_SystemX86,
    &FOLDERID_Windows,
};

// Where a profile keeps its known folders unless the user moved them; the folders of another
// user can't be asked for without that user's token.
const wchar_t* const kProfileLayout[] = {
    L"Desktop", L"Documents", L"My Documents", L"Downloads", L"Saved Games", L"Favorites",
    L"Music", L"Pictures", L"Videos", L"Contacts", L"Links", L"Searches", L"OneDrive",
    L"AppData", L"AppData\\Local", L"AppData\\LocalLow", L"AppData\\Roaming",
    L"AppData\\Local\\Programs", L"AppData\\Local\\Temp",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
};

const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::wstring RegistryPathValue(HKEY key, const wchar_t* subKey, const wchar_t* name) {
  std::vector<wchar_t> raw(32768);
  DWORD bytes = static_cast<DWORD>((raw.size() - 1) * sizeof(wchar_t));
  if (RegGetValueW(key, subKey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                   raw.data(), &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  return Expanded(raw.data());
}

// Every user's profile the system lists, and its other folders: the one that holds the profiles,
// the public and the default profile.
void ListedProfiles(std::vector<std::wstring>& profiles, std::vector<std::wstring>& others) {
  win32::RegistryKey list;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ | KEY_WOW64_64KEY, list.out()) !=
      ERROR_SUCCESS) {
    list.release();
    return;
  }
  for (const wchar_t* name : {L"ProfilesDirectory", L"Default", L"Public", L"AllUsersProfile"}) {
    std::wstring path = RegistryPathValue(list.get(), nullptr, name);
    if (path.empty()) continue;
    // "AllUsersProfile" and some old values hold a bare name inside the profiles folder.
    if (path.find(L'\\') == std::wstring::npos) {
      const std::wstring holder = RegistryPathValue(list.get(), nullptr, L"ProfilesDirectory");
      if (holder.empty()) continue;
      path = holder + L"\\" + path;
    }
    others.push_back(path);
  }
  wchar_t sid[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(list.get(), i, sid, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    const std::wstring path = RegistryPathValue(list.get(), sid, L"ProfileImagePath");
    if (!path.empty()) profiles.push_back(path);
  }
}

void Add(std::vector<ProtectedFolder>& to, const std::wstring& path) {
  if (path.empty()) return;
  ProtectedFolder folder;
  if (!FindProtectedFolder(path, folder)) return;
  for (const ProtectedFolder& known : to) {
    if (known.identity == folder.identity) return;
  }
  to.push_back(std::move(folder));
}

}  // namespace

bool FindProtectedFolder(const std::wstring& path, ProtectedFolder& folder) {
  win32::UniqueHandle handle = OpenFollowing(path);
  if (!handle || !HandleIdentity(handle.get(), folder.identity)) return false;
  folder.path = path;
  folder.above.clear();
  // The ancestors as the folder really lies, whatever link led to it.
  std::wstring real = FinalPath(handle.get());
  if (real.compare(0, 8, L"\\\\?\\UNC\\") == 0) return true;
  real = WithoutVerbatimPrefix(real);
  if (RootTextRefusal(real) != RootRefusal::None) real = path;
  const std::vector<std::wstring> elements = PathElements(real);
  std::wstring prefix = real.substr(0, 2) + L"\\";
  for (size_t i = 0; i < elements.size(); ++i) {
    win32::UniqueHandle step = OpenFollowing(prefix);
    FileIdentity id;
    if (step && HandleIdentity(step.get(), id)) folder.above.push_back(id);
    if (i > 0) prefix += L'\\';
    prefix += elements[i];
  }
  return true;
}

ProtectedSet GatherProtectedSet() {
  ProtectedSet set;
  // The Windows folder: nothing in it or below.
  {
    wchar_t windows[MAX_PATH + 1] = {};
    UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) Add(set.below, windows);
    n = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) Add(set.below, windows);
    Add(set.below, KnownFolder(FOLDERID_Windows, nullptr));
    Add(set.below, Environment(L"SystemRoot"));
  }
  std::vector<ProtectedFolder>& folders = set.atOrAbove;
  // Every drive's root.
  {
    wchar_t drives[512] = {};
    const DWORD n = GetLogicalDriveStringsW(511, drives);
    for (const wchar_t* drive = drives; n > 0 && n < 511 && *drive; drive += wcslen(drive) + 1) {
      const UINT type = GetDriveTypeW(drive);
      if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK || type == DRIVE_CDROM) {
        Add(folders, drive);
      }
    }
  }
  // This account's folders, those of the user who started the elevation, and everyone's.
  const win32::UniqueHandle user = LinkedUserToken();
  for (const KNOWNFOLDERID* id : kKnownFolders) {
    Add(folders, KnownFolder(*id, nullptr));
    if (user) Add(folders, KnownFolder(*id, user.get()));
  }
  for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"ProgramData",
                              L"CommonProgramFiles", L"CommonProgramFiles(x86)", L"CommonProgramW6432",
                              L"ALLUSERSPROFILE", L"PUBLIC", L"USERPROFILE", L"APPDATA",
                              L"LOCALAPPDATA", L"TEMP", L"TMP"}) {
    Add(folders, Environment(name));
  }
  {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n > 0 && n <= MAX_PATH) Add(folders, temp);
    if (user) Add(folders, ExpandForUser(L"%TEMP%"));
  }
  // Every listed profile with the folders it keeps, and the folders that hold the profiles.
  std::vector<std::wstring> profiles, others;
  ListedProfiles(profiles, others);
  for (const std::wstring& other : others) {
    Add(folders, other);
    for (const wchar_t* inside : kProfileLayout) Add(folders, other + L"\\" + inside);
  }
  std::vector<ProtectedFolder> listedProfiles;
  for (const std::wstring& profile : profiles) {
    Add(folders, profile);
    Add(listedProfiles, profile);
    for (const wchar_t* inside : kProfileLayout) Add(folders, profile + L"\\" + inside);
  }
  // The profiles of others: every listed one but this account's and the elevating user's.
  std::vector<ProtectedFolder> own;
  Add(own, KnownFolder(FOLDERID_Profile, nullptr));
  Add(own, Environment(L"USERPROFILE"));
  if (user) Add(own, KnownFolder(FOLDERID_Profile, user.get()));
  for (ProtectedFolder& profile : listedProfiles) {
    bool mine = false;
    for (const ProtectedFolder& o : own) mine = mine || o.identity == profile.identity;
    if (!mine) set.otherProfiles.push_back(std::move(profile));
  }
  return set;
}

const ProtectedSet& MachineProtectedSet() {
  static const ProtectedSet set = GatherProtectedSet();
  return set;
}

}  // namespace uninst
