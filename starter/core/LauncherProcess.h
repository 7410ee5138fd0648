#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "Win32Base/UniqueHandle.h"

namespace starter {

using win32::UniqueHandle;

// Starts the launcher through the shell ("open", shown, its own folder as working directory) and
// hands back its process handle; empty when the shell refused (the shell shows its own dialog).
UniqueHandle StartLauncher(const std::wstring& parameters, const std::wstring& launcher_path);

// Waits without a time limit on the launcher, through the handle the shell returned (a reopen by
// id could be refused when the launcher runs elevated), and reads its exit code.
std::optional<DWORD> WaitForExit(HANDLE process);

}  // namespace starter
