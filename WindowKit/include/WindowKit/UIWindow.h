#pragma once
// A window object bound to a Win32 window.

#include "WindowKit/UIBase.h"

namespace WindowKit {

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // Registers the window class on first use and creates the window; nullptr on failure.
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
                int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                HMENU hMenu = nullptr);

    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    void ShowWindow(int nCmdShow);
    void Close(UINT nRet = IDOK);  // posts WM_CLOSE with nRet
    // Centres over the owner window, or on the work area of the window's monitor.
    void CenterWindow();
    // Small and big icon from the icon group nRes of the toolkit's module.
    virtual void SetIcon(UINT nRes);

    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return CS_DBLCLKS; }
    // After the window is gone (WM_NCDESTROY) and every call of the window procedure that was
    // running on this object has returned; the object may delete itself here.
    virtual void OnFinalMessage(HWND hWnd);

    HWND m_hWnd = nullptr;

private:
    // Calls of the window procedure on this object that have not returned yet. A window is often
    // destroyed from inside one of its own handlers (a nested message loop of a message box, a
    // message sent back by another window); the object must outlive all of them.
    int m_nProcDepth = 0;
    bool m_bFinalPending = false;

    bool RegisterWindowClass();
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};

}  // namespace WindowKit
