#pragma once
// The system libraries that Windows always takes from its own folder when a program imports them:
// the KnownDLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs) that every
// Windows from 7 to 11 lists, and ntdll, which the system maps into every process itself.
#include <string>
#include <vector>

namespace tolk_test {

const std::vector<std::string>& KnownDlls();

// Whether a file name as an import directory spells it ("KERNEL32.dll") is one of them.
bool IsKnownDll(const std::string& file);

}  // namespace tolk_test
