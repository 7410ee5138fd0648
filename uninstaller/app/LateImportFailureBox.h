// What the uninstaller and its plug-in do when a system library bound at its first call can't be
// bound (cmake/LateImports.cmake): the code that called it can't go on.
#pragma once

#include <windows.h>

namespace uninst {

// The exit code of a process ended by a library that couldn't be bound.
constexpr UINT kLateImportFailureExitCode = 3;

// Shows a box that names the library, the function and the system's error, then ends the process
// with kLateImportFailureExitCode. A win32::LateImportFailureHandler.
[[noreturn]] void ShowLateImportFailureAndExit(const char* library, const char* function, DWORD error);

}  // namespace uninst
