#include "ElevatedPlaces.h"

#include <sddl.h>
#include <winternl.h>

#include <cwchar>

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

// The folder as itself: a link (a junction, a symbolic link) in its place shows as a reparse
// point on the handle, which is refused; so is a file.
bool OpenAsItself(const std::wstring& path, HeldPlace& place) {
  win32::UniqueHandle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | DELETE | SYNCHRONIZE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr));
  if (!folder) return false;
  const DWORD attributes = HandleAttributes(folder.get());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  place.handle = std::move(folder);
  place.path = path;
  return true;
}

bool MakeFolder(const std::wstring& path, const wchar_t* sddl) {
  win32::LocalMemory descriptor = DescriptorFromSddl(sddl);
  if (!descriptor) return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

}  // namespace

win32::LocalMemory DescriptorFromSddl(const wchar_t* sddl) {
  win32::LocalMemory descriptor;
  if (sddl) ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.out(), nullptr);
  return descriptor;
}

std::wstring SystemTempFolder() {
  const std::wstring windows = SystemWindowsFolder();
  return windows.empty() ? windows : windows + L"\\Temp";
}

std::wstring RemovalLogFolderPath() {
  const std::wstring windows = SystemWindowsFolder();
  return windows.empty() ? windows : windows + L"\\Logs\\tolk2";
}

bool MakeFreshFolder(const std::wstring& parent, const std::wstring& stem, const wchar_t* sddl,
                     HeldPlace& place) {
  if (parent.empty()) return false;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  for (unsigned attempt = 0; attempt < 32; ++attempt) {
    wchar_t name[64];
    swprintf(name, sizeof name / sizeof *name, L"-%lu-%llx", GetCurrentProcessId(),
             static_cast<unsigned long long>(now.QuadPart) + attempt);
    const std::wstring path = parent + L"\\" + stem + name;
    if (!MakeFolder(path, sddl)) {
      // Another name only when this one was taken; any other failure would repeat.
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    return OpenAsItself(path, place);
  }
  return false;
}

bool OpenOrMakeFolder(const std::wstring& path, const wchar_t* sddl, HeldPlace& place) {
  if (path.empty()) return false;
  if (!MakeFolder(path, sddl)) {
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
      // Its parent is a folder of the system's own; where the system lacks it, it is made as the
      // system would have, with the descriptor it inherits.
      const size_t cut = path.find_last_of(L'\\');
      if (cut == std::wstring::npos || cut < 3) return false;
      CreateDirectoryW(path.substr(0, cut).c_str(), nullptr);
      if (!MakeFolder(path, sddl) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    } else if (error != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return OpenAsItself(path, place);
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
