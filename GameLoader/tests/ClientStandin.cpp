// Plays the platform client for the demo: opens its window, starts the loader with the given
// arguments ("{winid}" in them becomes the window's handle), prints every client notice that
// reaches the window while the loader runs, and prints the loader's exit code. "--next" starts
// another run of the loader with the arguments after it, from the same window; before it the
// client waits for the file named by CLIENT_STANDIN_BETWEEN (when set) and prints it: the record
// of the game's launcher, whose end the next run reports. A run whose first argument is
// "--close-window" starts the loader's window path: the client waits for the loader's window
// (hidden until the game page has loaded), says so, and closes it as the page's close command does.
//   client_standin.exe <loader program> [--close-window] <argument>... [--next ...]...
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "LoaderMessages.h"
#include "Win32Base/TextConvert.h"

namespace {

LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcW(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::printf("client: notice received: data id %u, %u bytes", static_cast<unsigned>(data->dwData),
                static_cast<unsigned>(data->cbData));
    if (data->cbData == 528) {
        const auto* bytes = static_cast<const unsigned char*>(data->lpData);
        std::int32_t kind = 0, trailer = 0;
        memcpy(&kind, bytes, 4);
        memcpy(&trailer, bytes + 524, 4);
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes + 4));
        std::printf(", kind %d, text \"%s\", trailer %d", static_cast<int>(kind), win32::ToUtf8(text).c_str(),
                    static_cast<int>(trailer));
    }
    std::printf("\n");
    std::fflush(stdout);
    return TRUE;
}

std::wstring Quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    for (wchar_t c : argument)
        out += c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, c);
    return out + L"\"";
}

struct WindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindLoaderWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner != search->process || std::wstring(name) != L"GameLoaderResClass")
        return TRUE;
    search->found = window;
    return FALSE;
}

// The loader's main window, once it exists; null if the loader ends or a minute passes first.
HWND WaitForLoaderWindow(HANDLE loader, DWORD processId)
{
    for (int i = 0; i < 600; ++i) {
        WindowSearch search = {processId, nullptr};
        EnumWindows(FindLoaderWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        if (WaitForSingleObject(loader, 100) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}

// Keeps the window answering while the loader runs: the notice arrives during that time.
bool RunLoader(const std::wstring& program, std::vector<std::wstring> arguments, const std::wstring& handle)
{
    const bool closeWindow = !arguments.empty() && arguments.front() == L"--close-window";
    if (closeWindow)
        arguments.erase(arguments.begin());
    std::wstring commandLine = Quoted(program);
    for (const std::wstring& argument : arguments)
        commandLine += L" " + Quoted(argument);
    std::printf("client: window %s starts %s\n", win32::ToUtf8(handle).c_str(), win32::ToUtf8(commandLine).c_str());
    std::fflush(stdout);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION loader = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &loader)) {
        std::printf("client: the loader could not be started (error %lu)\n", GetLastError());
        return false;
    }
    CloseHandle(loader.hThread);
    if (closeWindow) {
        const HWND window = WaitForLoaderWindow(loader.hProcess, loader.dwProcessId);
        if (window == nullptr) {
            std::printf("client: the loader made no window\n");
        } else {
            std::printf("client: the loader's window is up (%s until the game page has loaded); the client "
                        "closes it as the page's close command does\n",
                        IsWindowVisible(window) ? "shown" : "hidden");
            PostMessageW(window, WM_LOADER_CLOSE, 0, 0);
        }
        std::fflush(stdout);
    }
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &loader.hProcess, FALSE, 120000, QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    DWORD code = 0;
    GetExitCodeProcess(loader.hProcess, &code);
    std::printf("client: the loader ended with exit code %lu\n", code);
    std::fflush(stdout);
    CloseHandle(loader.hProcess);
    return true;
}

void ShowBetweenRuns()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"CLIENT_STANDIN_BETWEEN", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    for (int i = 0; i < 300 && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    std::printf("launcher: what tolk2\\Korvane.exe received:\n");
    if (FILE* in = _wfopen(path, L"rb")) {
        char line[4096];
        while (std::fgets(line, sizeof line, in))
            std::printf("launcher:   %s", line);
        std::fclose(in);
    } else {
        std::printf("launcher:   (nothing: it was not started)\n");
    }
    std::printf("client: the game has ended\n");
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: client_standin <loader program> <argument>...\n");
        return 2;
    }
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ClientProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TolkDemoPlatformClient";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(windowClass.lpszClassName, L"platform client stand-in", WS_OVERLAPPED, 0, 0, 100,
                                100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        return 3;
    const std::wstring handle = std::to_wstring(reinterpret_cast<UINT_PTR>(window));

    std::vector<std::vector<std::wstring>> runs(1);
    for (int i = 2; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--next") {
            runs.emplace_back();
            continue;
        }
        std::wstring argument = argv[i];
        for (size_t at = argument.find(L"{winid}"); at != std::wstring::npos; at = argument.find(L"{winid}"))
            argument.replace(at, 7, handle);
        runs.back().push_back(argument);
    }
    for (size_t run = 0; run < runs.size(); ++run) {
        if (run > 0)
            ShowBetweenRuns();
        if (!RunLoader(argv[1], runs[run], handle))
            return 4;
    }
    DestroyWindow(window);
    return 0;
}
