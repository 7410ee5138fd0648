#include "ElevatedPlaces.h"

#include <sddl.h>
#include <winternl.h>

#include <cwchar>
#include <vector>

#include "FileHandles.h"

namespace uninst {

// P: the parent's entries are not inherited. OICI: files and folders made inside get the same.
const wchar_t kAdministratorsOnly[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
const wchar_t kAdministratorsWriteUsersRead[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)";

namespace {

std::wstring SystemWindowsFolder() {
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  std::wstring folder(windows, length);
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE |
                                FILE_READ_ATTRIBUTES | DELETE | SYNCHRONIZE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The parent, a folder of the system's own (the Windows folder's Temp or Logs), by its path.
win32::UniqueHandle OpenParent(const std::wstring& path) {
  return win32::UniqueHandle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                         kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

void Split(const std::wstring& path, std::wstring& parent, std::wstring& name) {
  const size_t cut = path.find_last_of(L'\\');
  parent = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
  name = cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The folder `name` in the held parent, as itself: the parent's listing must show a folder that is
// no link (some systems follow a link even when asked to open it as itself, so the handle alone
// can't tell), and the folder opened must be the one listed.
bool OpenAsItselfIn(HANDLE parent, const std::wstring& parentPath, const std::wstring& name, HeldPlace& place) {
  std::vector<FolderEntry> entries;
  DWORD error = 0;
  if (!ReadFolder(parent, entries, error)) return false;
  const FolderEntry* entry = nullptr;
  for (const FolderEntry& e : entries) {
    if (SameElementName(e.name, name)) entry = &e;
  }
  if (!entry || (entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(entry->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  win32::UniqueHandle folder = OpenInFolder(parent, entry->name, kFolderAccess, kShareAll, FILE_DIRECTORY_FILE, error);
  uint64_t number = 0;
  const DWORD attributes = folder ? HandleAttributes(folder.get()) : INVALID_FILE_ATTRIBUTES;
  if (!folder || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !HandleFileNumber(folder.get(), number) || (entry->fileId != 0 && number != entry->fileId)) {
    SetLastError(folder ? ERROR_CANT_ACCESS_FILE : error);
    return false;
  }
  place.handle = std::move(folder);
  place.path = parentPath + L"\\" + entry->name;
  return true;
}

// A new folder `name` in the held parent, made with the descriptor: never one that is there.
bool MakeIn(HANDLE parent, const std::wstring& parentPath, const std::wstring& name, const wchar_t* sddl,
            HeldPlace& place, DWORD& error) {
  win32::LocalMemory descriptor = DescriptorFromSddl(sddl);
  if (!descriptor) {
    error = GetLastError();
    return false;
  }
  win32::UniqueHandle folder =
      CreateInFolder(parent, name, kFolderAccess, kShareAll, FILE_DIRECTORY_FILE, descriptor.get(), error);
  if (!folder) return false;
  place.handle = std::move(folder);
  place.path = parentPath + L"\\" + name;
  return true;
}

// Tries "<stem>-<process>-<n><extension>" until `make` succeeds, on to the next name only when
// the last one was taken (by anything: what bears a name is never opened); false on any other
// failure, which would repeat.
template <typename Make>
bool TryFreshNames(const std::wstring& stem, const std::wstring& extension, Make make) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  for (unsigned attempt = 0; attempt < 32; ++attempt) {
    wchar_t number[64];
    swprintf(number, sizeof number / sizeof *number, L"-%lu-%llx", GetCurrentProcessId(),
             static_cast<unsigned long long>(now.QuadPart) + attempt);
    DWORD error = 0;
    if (make(stem + number + extension, error)) return true;
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      SetLastError(error);
      return false;
    }
  }
  return false;
}

}  // namespace

win32::LocalMemory DescriptorFromSddl(const wchar_t* sddl) {
  win32::LocalMemory descriptor;
  if (sddl) ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.out(), nullptr);
  return descriptor;
}

std::wstring SystemFolder() {
  wchar_t system[MAX_PATH + 1] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH + 1);
  return n > 0 && n <= MAX_PATH ? std::wstring(system, n) : std::wstring();
}

void DeleteThroughHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

std::wstring SystemTempFolder() {
  const std::wstring windows = SystemWindowsFolder();
  return windows.empty() ? windows : windows + L"\\Temp";
}

std::wstring RemovalLogFolderPath() {
  const std::wstring windows = SystemWindowsFolder();
  return windows.empty() ? windows : windows + L"\\Logs\\tolk2";
}

bool HoldSystemFolder(const std::wstring& path, HeldPlace& place) {
  if (path.empty()) return false;
  place.handle = OpenParent(path);
  place.path = path;
  return static_cast<bool>(place.handle);
}

bool MakeFreshFolder(const std::wstring& parent, const std::wstring& stem, const wchar_t* sddl,
                     HeldPlace& place) {
  HeldPlace held;
  if (!HoldSystemFolder(parent, held)) return false;
  return TryFreshNames(stem, std::wstring(), [&](const std::wstring& name, DWORD& error) {
    return MakeIn(held.handle.get(), parent, name, sddl, place, error);
  });
}

win32::UniqueHandle MakeFreshFile(const HeldPlace& folder, const std::wstring& stem, const std::wstring& extension,
                                  DWORD access, const wchar_t* sddl, std::wstring& path) {
  win32::UniqueHandle file;
  TryFreshNames(stem, extension, [&](const std::wstring& name, DWORD& error) {
    file = MakeNewFile(folder, name, access, sddl, error);
    if (file) path = folder.path + L"\\" + name;
    return static_cast<bool>(file);
  });
  return file;
}

bool OpenOrMakeFolder(const std::wstring& path, const wchar_t* sddl, HeldPlace& place) {
  std::wstring parentPath, name;
  Split(path, parentPath, name);
  if (parentPath.size() < 3 || name.empty()) return false;
  win32::UniqueHandle parent = OpenParent(parentPath);
  if (!parent && GetLastError() == ERROR_FILE_NOT_FOUND) {
    // Its parent is a folder of the system's own; where the system lacks it, it is made as the
    // system would have, with the descriptor it inherits.
    CreateDirectoryW(parentPath.c_str(), nullptr);
    parent = OpenParent(parentPath);
  }
  if (!parent) return false;
  DWORD error = 0;
  if (MakeIn(parent.get(), parentPath, name, sddl, place, error)) return true;
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
    SetLastError(error);
    return false;
  }
  return OpenAsItselfIn(parent.get(), parentPath, name, place);
}

win32::UniqueHandle MakeNewFile(const HeldPlace& place, const std::wstring& name, DWORD access,
                                const wchar_t* sddl, DWORD& error) {
  win32::LocalMemory descriptor = DescriptorFromSddl(sddl);
  if (sddl && !descriptor) {
    error = GetLastError();
    return win32::UniqueHandle();
  }
  win32::UniqueHandle file = CreateInFolder(place.handle.get(), name, access | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ, FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT,
                                            descriptor.get(), error);
  if (!file) return file;
  const DWORD attributes = HandleAttributes(file.get());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      HandleLinkCount(file.get()) != 1) {
    error = ERROR_CANT_ACCESS_FILE;
    return win32::UniqueHandle();
  }
  return file;
}

}  // namespace uninst
