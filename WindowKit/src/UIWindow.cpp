/*
 * Ties a C++ object to a native window. Create passes the object as the last argument of
 * CreateWindowExW, WndProc stores that pointer in the window's user data at WM_NCCREATE, and later
 * messages find it there and go to HandleMessage. WM_NCDESTROY cuts the tie, and OnFinalMessage
 * follows once the outermost WndProc call on the object unwinds. The helpers that show, close,
 * centre or give an icon test the handle first and do nothing without a live window.
 */
#include "WindowKit/UIWindow.h"

#include "WindowKit/UIManager.h"

namespace WindowKit {

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = GetClassStyle();
    wc.lpfnWndProc = &CWindowWnd::WndProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GetWindowClassName();
    if (::GetClassInfoExW(wc.hInstance, wc.lpszClassName, &wc)) return true;
    // Another thread may register the name between the lookup above and this call; the class is
    // usable all the same, so that error counts as success.
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx, int cy,
                        HMENU hMenu) {
    if (!RegisterWindowClass()) return nullptr;
    // A failed creation may end in OnFinalMessage, which may delete this object: only the
    // returned handle is used afterwards.
    return ::CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent, hMenu,
                             CPaintManagerUI::GetInstance(), this);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HMENU hMenu) {
    // CreateWindowExW wants a width and height, not a far corner: {10, 20, 310, 220} becomes 300
    // by 200 at (10, 20).
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hMenu);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
    if (!::IsWindow(m_hWnd)) return;
    ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::ShowWindow(int nCmdShow) {
    if (::IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, nCmdShow);
}

void CWindowWnd::Close(UINT nRet) {
    // Posted, not sent: the caller returns before the window sees WM_CLOSE, and nRet travels as
    // its wParam.
    if (::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, WPARAM(nRet), 0);
}

void CWindowWnd::CenterWindow() {
    if (!::IsWindow(m_hWnd)) return;
    RECT rcDlg;
    ::GetWindowRect(m_hWnd, &rcDlg);
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // A child has a parent rather than an owner, so it is centred over the parent.
    if (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD) owner = ::GetParent(m_hWnd);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT rcArea = mi.rcWork;
    RECT rcCenter = rcArea;
    // A hidden or minimised owner has no useful place on screen; the centre of the monitor's work
    // area serves instead.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &rcCenter);
    const LONG w = rcDlg.right - rcDlg.left, h = rcDlg.bottom - rcDlg.top;
    LONG x = (rcCenter.left + rcCenter.right) / 2 - w / 2;
    LONG y = (rcCenter.top + rcCenter.bottom) / 2 - h / 2;
    // Right and bottom are corrected first, left and top last, so a window larger than the work
    // area keeps its top left corner in view. With an area of 0 to 1920 and a width of 2000, x
    // goes from -40 to -80 and ends at 0.
    if (x + w > rcArea.right) x = rcArea.right - w;
    if (y + h > rcArea.bottom) y = rcArea.bottom - h;
    if (x < rcArea.left) x = rcArea.left;
    if (y < rcArea.top) y = rcArea.top;
    // Up to here x and y are screen coordinates, but SetWindowPos places a child in its parent's
    // client coordinates.
    if (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD) {
        POINT pt{x, y};
        ::ScreenToClient(owner, &pt);
        x = pt.x;
        y = pt.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) {
    if (!::IsWindow(m_hWnd)) return;
    HINSTANCE inst = CPaintManagerUI::GetInstance();
    // Shared icons belong to the system; nothing to free.
    HANDLE big = ::LoadImageW(inst, MAKEINTRESOURCEW(nRes), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                              ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR | LR_SHARED);
    HANDLE small = ::LoadImageW(inst, MAKEINTRESOURCEW(nRes), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED);
    if (big) ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small) ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CALLBACK CWindowWnd::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    // Messages can arrive before WM_NCCREATE (WM_GETMINMAXINFO does); the user data is still 0
    // then, and they go to DefWindowProcW below. The handle is stored before HandleMessage runs,
    // so handlers can rely on m_hWnd from the first message they get.
    if (uMsg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->m_hWnd = hWnd;
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    }
    if (!self) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);

    // Counts nested calls. If a WM_CLOSE handler destroys the window, WM_NCDESTROY arrives at
    // depth 2 and only marks the end as pending; OnFinalMessage waits until the WM_CLOSE call
    // brings the depth back to 0.
    ++self->m_nProcDepth;
    LRESULT lRes = 0;
    // No exception may unwind through the system's code that called us: a handler that throws
    // fails its message (creation fails, anything else is answered 0).
    try {
        lRes = self->HandleMessage(uMsg, wParam, lParam);
    } catch (...) {
        lRes = uMsg == WM_CREATE ? -1 : 0;
    }
    if (uMsg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        self->m_bFinalPending = true;
    }
    if (--self->m_nProcDepth == 0 && self->m_bFinalPending) {
        // The outermost call on the object: nothing of it runs on any more.
        self->m_bFinalPending = false;
        // The object may be deleted in here, so self must not be touched afterwards. The handle
        // comes from the parameter because m_hWnd is already null.
        try {
            self->OnFinalMessage(hWnd);
        } catch (...) {
        }
    }
    return lRes;
}

}  // namespace WindowKit
