#include "Win32Base/ModulePath.h"

#include <vector>

namespace win32 {

std::wstring ModulePath(HMODULE module) {
  // Paths may be longer than MAX_PATH; Windows cuts the name to the buffer and says so only by
  // filling it, so the buffer grows until the name fits.
  for (DWORD units = MAX_PATH; units <= 32768; units *= 2) {
    std::vector<wchar_t> buffer(units);
    const DWORD length = GetModuleFileNameW(module, buffer.data(), units);
    if (length == 0) return std::wstring();
    if (length < units) return std::wstring(buffer.data(), length);
  }
  return std::wstring();
}

std::wstring ModuleDirectory(HMODULE module) {
  std::wstring path = ModulePath(module);
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  path.erase(slash);
  return path;
}

}  // namespace win32
