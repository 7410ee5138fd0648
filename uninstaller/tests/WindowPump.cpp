#include "WindowPump.h"

#include "WindowKit/WindowKit.h"

namespace testing_support {

void Pump(int milliseconds) {
  const DWORD until = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (static_cast<int>(until - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!WindowKit::CPaintManagerUI::TranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    Sleep(10);
  }
}

void PostClick(HWND window, POINT client) {
  const LPARAM at = MAKELPARAM(client.x, client.y);
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Pump(30);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
  Pump(30);
}

}  // namespace testing_support
