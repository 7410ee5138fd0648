/*
 * Runs a window whose frame and content are drawn from a skin. OnCreate opens the skin source,
 * builds the control tree from the layout and attaches it to m_PaintManager; the size limits,
 * sizing border and caption area are then read from that manager. HandleMessage tries its own
 * cases first, then the manager for toolkit messages, then HandleCustomMessage, then the manager
 * again, and ends in the default of CWindowWnd. OnFinalMessage takes back the registrations and
 * releases the tree.
 */
#include "WindowKit/WindowImplBase.h"

#include <windowsx.h>

#include "WindowKit/DialogBuilder.h"
#include "WindowKit/UIShadow.h"
#include "Win32Base/ModulePath.h"

namespace WindowKit {
namespace {

// An empty directory stays empty; adding the backslash regardless would turn it into the root of
// the current drive.
std::wstring ModuleFolder() {
    const std::wstring folder = win32::ModuleDirectory(CPaintManagerUI::GetInstance());
    return folder.empty() ? folder : folder + L"\\";
}

// A colon in second place ("C:\skin") or a leading slash makes a path absolute. An empty string
// counts as relative, so an empty skin folder leads to the module's own folder.
bool IsRelative(const std::wstring& p) { return p.size() < 2 || (p[1] != L':' && p[0] != L'\\' && p[0] != L'/'); }

}  // namespace

WK_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
WK_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
WK_END_MESSAGE_MAP()

WindowImplBase::~WindowImplBase() = default;

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

// The box may have been destroyed since its handle was stored, so the handle is tested at each
// use.
HWND WindowImplBase::GetModalBox() const { return m_hModalBox && ::IsWindow(m_hModalBox) ? m_hModalBox : nullptr; }

void WindowImplBase::OnFinalMessage(HWND) {
    // Also reached when OnCreate gave up halfway, in which case the notifier was never added and
    // no root was attached.
    m_PaintManager.RemovePreMessageFilter(this);
    m_PaintManager.RemoveNotifier(this);
    m_PaintManager.ReleaseRoot();
    m_hModalBox = nullptr;
}

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

// The result is the answer to WM_CREATE: -1 makes the system destroy the window and
// CreateWindowExW return null.
LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    // The skin draws the whole window: no caption of the system's, children clipped.
    LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    style = (style & ~LONG_PTR(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);

    m_PaintManager.Init(m_hWnd);
    m_PaintManager.AddPreMessageFilter(this);

    CDuiString folder = GetSkinFolder();
    std::shared_ptr<SkinSource> skin;
    CDuiString layout = GetSkinFile();
    switch (GetResourceType()) {
    case UILIB_ZIPRESOURCE:
        skin = SkinSource::FromZipResource(CPaintManagerUI::GetInstance(), GetResourceID());
        // Here the folder is a path inside the archive: "skin" and "main.xml" give
        // "skin/main.xml".
        if (!folder.empty()) layout = folder + L"/" + layout;
        break;
    case UILIB_ZIP: {
        CDuiString zip = GetZIPFileName();
        if (IsRelative(zip)) zip = ModuleFolder() + (folder.empty() ? L"" : folder + L"\\") + zip;
        skin = SkinSource::FromZipFile(zip);
        break;
    }
    case UILIB_FILE:
        skin = SkinSource::FromFolder(IsRelative(folder) ? ModuleFolder() + folder : folder);
        break;
    default:
        break;
    }
    if (!skin) return -1;
    // The builder is given the manager and no skin, so the skin has to be set before it runs.
    m_PaintManager.SetSkin(skin);
    CControlUI* root = CDialogBuilder::Create(layout, this, &m_PaintManager);
    if (!root) return -1;  // no layout, no window: Create fails
    m_PaintManager.AttachDialog(root);
    m_PaintManager.AddNotifier(this);

    if (IsFixedSize()) {
        // Nothing to maximise to: the taskbar and the system menu offer no maximise either.
        LONG_PTR fixed = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~LONG_PTR(WS_MAXIMIZEBOX);
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, fixed);
    }
    // If either dimension is 0, the window keeps the size it was created with.
    const SIZE size = m_PaintManager.Scale(m_PaintManager.GetInitSize());
    if (size.cx > 0 && size.cy > 0) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (CShadowUI* shadow = m_PaintManager.GetShadow()) {
        CShadowUI::Initialize(CPaintManagerUI::GetInstance());
        (void)shadow;
    }
    // Comes last, so that the control tree is attached and the size set when it runs.
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
    // ptMaxPosition counts from the monitor's own corner: on a monitor starting at x = 1920 with a
    // 60 pixel bar on its left, rcWork.left is 1980 and the position 60.
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    // Maximised: the work area of the monitor, not the whole screen.
    mmi->ptMaxPosition = {mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
    mmi->ptMaxSize = {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
    const SIZE minInfo = m_PaintManager.Scale(m_PaintManager.GetMinInfo());
    const SIZE maxInfo = m_PaintManager.Scale(m_PaintManager.GetMaxInfo());
    // A limit of 0 means none, and the value the system filled in stays.
    if (minInfo.cx > 0) mmi->ptMinTrackSize.x = minInfo.cx;
    if (minInfo.cy > 0) mmi->ptMinTrackSize.y = minInfo.cy;
    // An upper limit also caps the maximised size: with 800, the window maximises to a width of
    // 800 however wide the monitor is.
    if (maxInfo.cx > 0) mmi->ptMaxTrackSize.x = mmi->ptMaxSize.x = maxInfo.cx;
    if (maxInfo.cy > 0) mmi->ptMaxTrackSize.y = mmi->ptMaxSize.y = maxInfo.cy;
    bHandled = TRUE;
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    // The macros keep the sign. Left of the primary monitor x is negative, and -5 read as an
    // unsigned word would be 65531.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    RECT rcClient;
    ::GetClientRect(m_hWnd, &rcClient);

    // The sizing border, where the window can change its size at all.
    if (!::IsZoomed(m_hWnd) && !IsFixedSize() && (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_THICKFRAME)) {
        const RECT box = m_PaintManager.Scale(m_PaintManager.GetSizeBox());
        // Far edges are exclusive: in a client width of 300 with 4 pixel borders, x from 0 to 3 is
        // left and from 296 to 299 is right.
        bool left = pt.x < rcClient.left + box.left, right = pt.x >= rcClient.right - box.right;
        bool top = pt.y < rcClient.top + box.top, bottom = pt.y >= rcClient.bottom - box.bottom;
        // Corners come before edges; otherwise a corner would answer as a plain edge and size in
        // one direction only.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
    }

    // The caption area: insets from the left and right, a band from the top; a bottom of -1
    // (or any negative value) reaches the bottom of the window.
    const RECT design = m_PaintManager.GetCaptionRect();
    const RECT cap = m_PaintManager.Scale(design);
    // The sign is tested on the design value, so the result doesn't depend on what scaling makes
    // of -1.
    const LONG capBottom = design.bottom < 0 ? rcClient.bottom : cap.bottom;
    if (pt.x >= rcClient.left + cap.left && pt.x < rcClient.right - cap.right && pt.y >= cap.top && pt.y < capBottom) {
        // A control lying over the caption area wins: the point counts as client area, and the
        // control gets the mouse instead of starting a drag.
        if (!m_PaintManager.FindControl(pt)) return HTCAPTION;
    }
    return HTCLIENT;
}

// Both limits must be set and equal in both directions, such as 600 by 400 twice. Limits of 0 are
// equal too but mean no limit, hence the tests against 0.
bool WindowImplBase::IsFixedSize() const {
    SIZE minInfo = m_PaintManager.GetMinInfo(), maxInfo = m_PaintManager.GetMaxInfo();
    return minInfo.cx > 0 && minInfo.cx == maxInfo.cx && minInfo.cy > 0 && minInfo.cy == maxInfo.cy;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    // The system uses the low four bits itself (a double click on the caption sends 0xF032 for
    // SC_MAXIMIZE, 0xF030), so they are masked off. WM_CLOSE is sent, so the window may be gone on
    // return; OnFinalMessage still waits for this call to unwind.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return 0;
    }
    if ((wParam & 0xFFF0) == SC_MAXIMIZE && IsFixedSize()) return 0;
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    // Starts as TRUE, so a case that only sets lRes ends the message here; a case that wants it to
    // travel on must set FALSE.
    BOOL bHandled = TRUE;
    switch (uMsg) {
    case WM_CREATE:
        lRes = OnCreate(uMsg, wParam, lParam, bHandled);
        break;
    case WM_NCCALCSIZE:
        lRes = 0;  // the client area is the whole window
        break;
    case WM_NCPAINT:
        lRes = 0;
        break;
    // TRUE lets the activation change go ahead; answering FALSE to a deactivation would block it.
    case WM_NCACTIVATE:
        if (::IsIconic(m_hWnd)) bHandled = FALSE;
        else lRes = TRUE;  // nothing of the system's frame to redraw
        break;
    case WM_NCHITTEST:
        lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
        break;
    case WM_GETMINMAXINFO:
        lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
        break;
    case WM_SYSCOMMAND:
        lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
        break;
    case WM_SIZE:
        // A fixed-size window that was maximised all the same (ShowWindow from elsewhere) goes
        // straight back to its own place and size.
        if (wParam == SIZE_MAXIMIZED && IsFixedSize()) ::ShowWindow(m_hWnd, SW_RESTORE);
        bHandled = FALSE;
        break;
    case UIMSG_TRACK_MODAL_BOX:
        m_hModalBox = reinterpret_cast<HWND>(lParam);
        lRes = 0;
        break;
    case WM_ACTIVATE:
        // Activating the owner of a shown modal box (from the taskbar, say) raises the box.
        if (LOWORD(wParam) != WA_INACTIVE) {
            if (HWND box = GetModalBox()) {
                // Only the stacking order changes; activating the box here would start another
                // activation inside this one.
                if (::IsWindowVisible(box)) ::SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        }
        bHandled = FALSE;
        break;
    default:
        bHandled = FALSE;
        break;
    }
    if (bHandled) return lRes;
    // The manager comes before HandleCustomMessage for these, so an override never sees a toolkit
    // message that the manager has handled.
    if (CPaintManagerUI::IsToolkitMessage(uMsg) && m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;

    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace WindowKit
