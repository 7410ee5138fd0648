// Binding of the late imports. Runs on whichever thread calls an unbound function first, so it
// keeps to kernel32 and leaves no lock held: two threads that race bind the same address, and the
// loser's extra library reference is given back.
#include "Win32Base/LateImports.h"

#include "Win32Base/SystemLibraries.h"

namespace win32 {
namespace {

LateImportFailureHandler g_failureHandler = nullptr;

// Only the system folder: a library of the same name beside the program or in the working folder
// must never be bound in its place. The generated libraries name their files in plain ASCII.
HMODULE LoadImportedLibrary(const char* file)
{
    wchar_t wide[MAX_PATH];
    size_t i = 0;
    for (; file[i] != '\0'; ++i) {
        if (i + 1 == MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(file[i]));
    }
    wide[i] = L'\0';
    return win32::LoadSystemLibrary(wide);
}

[[noreturn]] void Fail(const char* library, const char* function, DWORD error)
{
    const auto handler = reinterpret_cast<LateImportFailureHandler>(
        InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_failureHandler), nullptr, nullptr));
    if (handler != nullptr)
        handler(library, function, error);
    ExitProcess(3);
}

}  // namespace

LateImportFailureHandler SetLateImportFailureHandler(LateImportFailureHandler handler)
{
    return reinterpret_cast<LateImportFailureHandler>(InterlockedExchangePointer(
        reinterpret_cast<void* volatile*>(&g_failureHandler), reinterpret_cast<void*>(handler)));
}

extern "C" void* BindLateImport(LateImport* import)
{
    LateImportLibrary& library = *import->library;
    auto* module = static_cast<HMODULE>(InterlockedCompareExchangePointer(
        reinterpret_cast<void* volatile*>(&library.module), nullptr, nullptr));
    if (module == nullptr) {
        const HMODULE loaded = LoadImportedLibrary(library.file);
        if (loaded == nullptr)
            Fail(library.file, import->name, GetLastError());
        module = static_cast<HMODULE>(InterlockedCompareExchangePointer(
            reinterpret_cast<void* volatile*>(&library.module), loaded, nullptr));
        if (module == nullptr)
            module = loaded;
        else
            FreeLibrary(loaded);
    }
    void* const function = reinterpret_cast<void*>(GetProcAddress(module, import->name));
    if (function == nullptr)
        Fail(library.file, import->name, GetLastError());
    InterlockedExchangePointer(reinterpret_cast<void* volatile*>(import->slot), function);
    return function;
}

}  // namespace win32
