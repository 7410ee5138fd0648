#include "KnownDlls.h"

#include <algorithm>
#include <cctype>

namespace tolk_test {

const std::vector<std::string>& KnownDlls() {
  // Only the names that Windows 7 lists and Windows 8, 10 and 11 still list: Windows 7 lacks
  // combase, coml2, gdiplus and shcore, and Windows 10 no longer lists wininet, urlmon, iertutil,
  // lpk and usp10. ntdll is in no list: the kernel maps it before the program's first instruction.
  static const std::vector<std::string> names = {
      "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll",    "imagehlp.dll",
      "imm32.dll",    "kernel32.dll", "msctf.dll",   "msvcrt.dll",  "normaliz.dll", "nsi.dll",
      "ole32.dll",    "oleaut32.dll", "psapi.dll",   "rpcrt4.dll",  "sechost.dll",  "setupapi.dll",
      "shell32.dll",  "shlwapi.dll",  "user32.dll",  "wldap32.dll", "ws2_32.dll",   "ntdll.dll"};
  return names;
}

bool IsKnownDll(const std::string& file) {
  std::string lower = file;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const auto& names = KnownDlls();
  return std::find(names.begin(), names.end(), lower) != names.end();
}

}  // namespace tolk_test
