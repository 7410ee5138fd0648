// Plays the platform client's window (and the game manager's): every WM_COPYDATA it receives is
// appended to the file named by its argument as data id (4 bytes), byte count (4 bytes) and the
// data itself; the game manager's messages 1347 and 1348 as their number and a byte count of 0.
#include <cstdio>
#include <cstdint>
#include <string>

#include <windows.h>

namespace {
std::wstring g_dumpPath;

LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (FILE* out = _wfopen(g_dumpPath.c_str(), L"ab")) {
            const auto id = static_cast<std::uint32_t>(data->dwData);
            const auto size = static_cast<std::uint32_t>(data->cbData);
            std::fwrite(&id, sizeof id, 1, out);
            std::fwrite(&size, sizeof size, 1, out);
            if (size != 0)
                std::fwrite(data->lpData, 1, size, out);
            std::fclose(out);
        }
        return TRUE;
    }
    case WM_USER + 323:
    case WM_USER + 324:
        if (FILE* out = _wfopen(g_dumpPath.c_str(), L"ab")) {
            const std::uint32_t record[2] = {message, 0};
            std::fwrite(record, sizeof record, 1, out);
            std::fclose(out);
        }
        return 0;
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    g_dumpPath = argv[1];
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ClientProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TolkTestFakeClient";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"TolkTestFakeClient", L"fake platform client", WS_OVERLAPPED, 0, 0,
                                100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        return 3;
    // Never outlive a test that forgot to close it.
    SetTimer(window, 1, 120000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
