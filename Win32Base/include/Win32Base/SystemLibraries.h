// Where this code takes system libraries from: the system folder, never the program's folder or
// the working folder, where anyone who can write there could put a library of the same name (the
// uninstaller runs elevated, and its folder may be writable by the user who installed it).
#pragma once

#include <windows.h>

namespace win32 {

// Loads a system library (a plain file name such as L"oleacc.dll") from the system folder only;
// null with the system's error when it can't. Windows 7 without update KB2533623 rejects the
// system-folder search flag (ERROR_INVALID_PARAMETER): there the library is loaded by its full
// path in the system folder, and its own dependencies are searched from that folder first.
HMODULE LoadSystemLibrary(const wchar_t* file);

// Makes the system folder the only place where later library loads of this process look unless
// they name a full path, the loads that system components make on their own included. Called
// first thing by a program's entry, never by a library that lives in another program's process
// (that order belongs to its host). Returns false where the system lacks the call (Windows 7
// without KB2533623): there only LoadSystemLibrary's full paths keep the program's folder out.
bool LoadLibrariesFromSystemFolderOnly();

// The LoadLibraryExW that LoadSystemLibrary calls. A test replaces it to play a system that
// rejects the flag; returns the one it replaced. Null restores the system's own.
using LibraryLoader = HMODULE(WINAPI*)(LPCWSTR file, HANDLE reserved, DWORD flags);
LibraryLoader SetLibraryLoaderForTesting(LibraryLoader loader);

}  // namespace win32
