// Runs on whichever thread first calls a late-bound function (see LateImportBinder.cpp), perhaps
// before the C++ runtime of a thread is set up: kernel32 only, no allocation, no lock.
#include "Win32Base/SystemLibraries.h"

namespace win32 {
namespace {

LibraryLoader g_loader = nullptr;

LibraryLoader CurrentLoader()
{
    const auto loader = reinterpret_cast<LibraryLoader>(
        InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_loader), nullptr, nullptr));
    return loader != nullptr ? loader : &LoadLibraryExW;
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* file)
{
    const LibraryLoader load = CurrentLoader();
    const HMODULE module = load(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;

    // The flag is unknown to this system: the full path, so that no folder is searched for the
    // library itself, and the altered search order, so that its dependencies are looked for in
    // the system folder before the program's.
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    const size_t name = static_cast<size_t>(lstrlenW(file));
    if (folder == 0 || folder + 1 + name >= MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    path[folder] = L'\\';
    for (size_t i = 0; i <= name; ++i)
        path[folder + 1 + i] = file[i];
    return load(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool LoadLibrariesFromSystemFolderOnly()
{
    // Looked up rather than imported: a program that imports it doesn't start on Windows 7
    // without KB2533623.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    return setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

LibraryLoader SetLibraryLoaderForTesting(LibraryLoader loader)
{
    return reinterpret_cast<LibraryLoader>(InterlockedExchangePointer(
        reinterpret_cast<void* volatile*>(&g_loader), reinterpret_cast<void*>(loader)));
}

}  // namespace win32
