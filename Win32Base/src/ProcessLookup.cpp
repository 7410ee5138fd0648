#include "Win32Base/ProcessLookup.h"

#include <tlhelp32.h>

#include "Win32Base/UniqueHandle.h"

namespace win32 {

std::optional<DWORD> FindProcessByName(std::wstring_view imageName,
                                      const std::function<void(std::wstring_view)>& seen) {
  if (imageName.empty()) return std::nullopt;
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (seen) seen(entry.szExeFile);
    if (imageName == std::wstring_view(entry.szExeFile)) return entry.th32ProcessID;
  }
  return std::nullopt;
}

std::optional<DWORD> FindChildProcessByName(DWORD parent, std::wstring_view imageName) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID != parent) continue;
    const std::wstring_view name(entry.szExeFile);
    if (CompareStringOrdinal(name.data(), static_cast<int>(name.size()), imageName.data(),
                             static_cast<int>(imageName.size()), TRUE) == CSTR_EQUAL) {
      return entry.th32ProcessID;
    }
  }
  return std::nullopt;
}

}  // namespace win32
