// The floor the loader is measured against: a GUI program without a window that does nothing but
// what the loader's game start does, ShellExecuteExW of tolk.exe beside it with its own arguments.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t self[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring game(self, n);
    game = game.substr(0, game.find_last_of(L'\\') + 1) + L"tolk.exe";
    // The arguments as they were given, quoting and all.
    const std::wstring options = ::PathGetArgsW(::GetCommandLineW());
    SHELLEXECUTEINFOW start = {};
    start.cbSize = sizeof start;
    start.lpVerb = L"open";
    start.lpFile = game.c_str();
    start.lpParameters = options.c_str();
    start.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&start) ? 0 : 1;
}
