/*
 * Opens skinned windows for the tests, records what reaches them and feeds them input. Handlers
 * run on the test's own thread and only while it pumps or sends a message, so the helpers that
 * open, close, click or capture pump too, and the records are read after that. The window's
 * overrides note each event before passing it to the base class, except for the caption double
 * click, which stops here.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "WindowScreenshot.h"

#include <chrono>
#include <thread>

namespace wktest {

bool SkinWindow::Open(HWND owner, DWORD style) {
    if (!Create(owner, L"WindowKit test", style, 0, 0, 0, 0, 0)) return false;
    CenterWindow();
    Pump(150);
    return true;
}

void SkinWindow::CloseNow() {
    // The check lets this be called on a window that has already closed itself.
    if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    Pump(50);
}

LRESULT SkinWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCLBUTTONDBLCLK) {
        messages.push_back(uMsg);
        return 0;  // the programs' windows swallow it: no maximising
    }
    if (uMsg == UIMSG_TRACK_MODAL_BOX) messages.push_back(uMsg);
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void SkinWindow::Notify(TNotifyUI& msg) {
    auto* option = dynamic_cast<COptionUI*>(msg.pSender);
    // The selection is copied now, because the base class handler called next may change it.
    notifications.push_back({msg.sType, msg.pSender ? msg.pSender->GetName() : L"", option && option->IsSelected()});
    WindowImplBase::Notify(msg);
}

CControlUI* SkinWindow::CreateControl(LPCTSTR pstrClass) {
    lastCreateControlClass = pstrClass;
    if (_wcsicmp(pstrClass, L"IeBrowser") == 0) return new CWebBrowserUI;
    return nullptr;
}

void Pump(int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessage has removed the quit message, so it's posted again for the loop outside
            // this one.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(int(msg.wParam));
                return;
            }
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(5);
    } while (std::chrono::steady_clock::now() < end);
}

void PostClick(HWND hwnd, int x, int y) {
    ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Pump(30);
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump(30);
}

INPUT MouseAt(int x, int y, DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute mouse input runs from 0 to 65535 across the screen: at a width of 1920, x = 1919
    // gives 65535.
    in.mi.dx = LONG((x * 65535.0) / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = LONG((y * 65535.0) / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return in;
}

void RealMouse(const std::vector<INPUT>& steps, int pumpMs) {
    std::thread feeder([steps] {
        for (INPUT in : steps) {
            ::SendInput(1, &in, sizeof(INPUT));
            ::Sleep(40);
        }
    });
    Pump(pumpMs);
    // The feeder may outlast pumpMs; the pump after the join handles its last events.
    feeder.join();
    Pump(100);
}

LRESULT HitTest(HWND hwnd, int clientX, int clientY) {
    POINT pt{clientX, clientY};
    ::ClientToScreen(hwnd, &pt);
    return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
}

bool SaveScreenshot(HWND hwnd, const std::wstring& name, int margin) {
    Pump(200);
    return tolk_test::SaveWindowScreenshot(hwnd, name, margin);
}

void ExpectShadowAround(HWND window, HWND shadow) {
    RECT rw, rs;
    ::GetWindowRect(window, &rw);
    ::GetWindowRect(shadow, &rs);
    EXPECT_EQ(rw.left - rs.left, 9);
    EXPECT_EQ(rs.bottom - rw.bottom, 9);
}

}  // namespace wktest
