#pragma once
// Where a running program (or one of its modules) lies.
#include <windows.h>

#include <string>

namespace win32 {

// The full path of the module (the program itself when null), however long; empty when Windows
// can't give it.
std::wstring ModulePath(HMODULE module = nullptr);

// Its folder, without a trailing backslash; empty when the path can't be obtained (the caller
// decides how to fail).
std::wstring ModuleDirectory(HMODULE module = nullptr);

}  // namespace win32
