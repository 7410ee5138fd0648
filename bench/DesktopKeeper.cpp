// Keeps Wine's desktop process running while a benchmark runs, as Windows keeps its desktop: Wine
// starts its desktop (explorer.exe) for the first program that makes a window and ends it once
// the last window is gone, so every program that makes a window would otherwise pay for starting
// it. Owns one hidden window until it is ended (WM_CLOSE to it, or the process ended).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"TolkBenchDesktopKeeper";
    if (!::RegisterClassW(&wc)) return 1;
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    instance, nullptr);
    if (!window) return 1;
    MSG msg;
    while (::IsWindow(window) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}
