#pragma once
// What a built program's manifest (its RT_MANIFEST resource) declares, read from the file as
// Windows reads it.
#include <string>

namespace tolk_test {

struct DpiDeclaration {
  std::string dpiAware;      // <dpiAware> of the 2005 settings: Vista to 8.1
  std::string dpiAwareness;  // <dpiAwareness> of the 2016 settings: Windows 10 1607 on
  std::string error;         // why nothing could be read
};

// The DPI settings of the program's manifest; only elements in their own namespaces under
// <application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings> count, as for Windows.
DpiDeclaration ReadDpiDeclaration(const std::wstring& program);

}  // namespace tolk_test
