#include "LauncherPath.h"

#include <windows.h>

#include "Win32Base/ModulePath.h"

namespace starter {

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the root prefix ("D:\", "D:", "\", "\\server\share\") that a parent never loses.
std::size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') {
    return (path.size() >= 3 && IsSeparator(path[2])) ? 3 : 2;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t server_end = path.find_first_of(L"\\/", 2);
    if (server_end == std::wstring::npos) return path.size();
    std::size_t share_end = path.find_first_of(L"\\/", server_end + 1);
    return share_end == std::wstring::npos ? path.size() : share_end + 1;
  }
  return (!path.empty() && IsSeparator(path[0])) ? 1 : 0;
}
}  // namespace

std::wstring ParentPath(const std::wstring& path) {
  const std::size_t root = RootLength(path);
  std::size_t end = path.size();
  while (end > root && !IsSeparator(path[end - 1])) --end;  // the last element
  while (end > root && IsSeparator(path[end - 1])) --end;   // the separators before it
  return path.substr(0, end);
}

std::wstring AppendPath(const std::wstring& base, const std::wstring& tail) {
  if (base.empty()) return tail;
  if (IsSeparator(base.back())) return base + tail;
  return base + L'\\' + tail;
}

std::wstring ExecutableDirectory() {
  const std::wstring self = win32::ModulePath();
  return self.empty() ? L"./" : ParentPath(self);
}

FilePresence ProbeFile(const std::wstring& path) {
  // No access is asked for, so a file we may not read still counts as there; backup semantics
  // let a folder open too, and reparse points are followed.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return FilePresence::Present;
  }
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
      return FilePresence::Absent;
    default:
      return FilePresence::Unknown;
  }
}

}  // namespace starter
