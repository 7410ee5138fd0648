// A library that only tells that it was loaded: on attach it makes the file "<its own path>.loaded"
// beside itself. Copies of it under the names of system libraries are put beside a program; a
// ".loaded" file afterwards means the program took that library from its own folder.
#include <windows.h>

#include "Win32Base/UniqueHandle.h"

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      lstrcpyW(path + length, L".loaded");
      win32::UniqueHandle(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
  }
  return TRUE;
}
