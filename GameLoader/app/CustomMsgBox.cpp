/*
 * Runs a modal message box on the calling thread: ShowMessageBox creates the window, disables its
 * owner and pumps messages itself until the box is gone. The buttons carry their answer in the
 * wParam of a posted WM_CLOSE, which that loop reads as it takes the message off the queue.
 * Posting matters, since a sent WM_CLOSE would go straight to the window procedure and leave the
 * result at 0.
 */
#include "CustomMsgBox.h"

#include <memory>

using namespace WindowKit;

void CustomMsgBox::InitWindow()
{
    m_pBtnClose = m_PaintManager.FindControl(L"btnClose");
    m_pBtnOk = m_PaintManager.FindControl(L"btnOk");
}

void CustomMsgBox::Notify(TNotifyUI& msg)
{
    // The box closes at a mouse press on a button, which reports the focus first; the focus that
    // Tab moves between the buttons only chooses, as in any message box.
    if ((msg.sType == DUI_MSGTYPE_SETFOCUS || msg.sType == DUI_MSGTYPE_KILLFOCUS) && msg.wParam == kFocusFromKeyboard)
        return;
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (msg.pSender != nullptr && msg.pSender == m_pBtnClose) {
        if (::IsWindow(m_hWnd))
            ::PostMessageW(m_hWnd, WM_CLOSE, kMsgBoxClosed, 0);
        ::PostMessageW(owner, WM_CLOSE, 0, 0);
    } else if (msg.pSender != nullptr && msg.pSender == m_pBtnOk) {
        if (::IsWindow(m_hWnd))
            ::PostMessageW(m_hWnd, WM_CLOSE, kMsgBoxOk, 0);
        // Unlike the close button, OK takes the owner along only when the flag is set, as
        // ShowMessageBox does.
        if (m_bCloseOwnerOnOk)
            ::PostMessageW(owner, WM_CLOSE, 0, 0);
    }
}

LRESULT CustomMsgBox::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A double click on the caption would maximize the box, so it is swallowed.
    if (uMsg == WM_NCLBUTTONDBLCLK)
        return 0;
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

int ShowMessageBox(HWND owner, const std::wstring& text)
{
    auto box = std::make_unique<CustomMsgBox>();
    box->SetCloseOwnerOnOk(true);
    const HWND window = box->Create(owner, L"CustomMsgBox", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
    if (window == nullptr)
        return 0;
    if (!text.empty()) {
        if (CControlUI* label = box->GetPaintManager().FindControl(L"labelTip"))
            label->SetText(text.c_str());
    }
    box->CenterWindow();
    // The owner is read back from the window, because Windows puts the top-level parent in place
    // of a child window passed as owner.
    const HWND realOwner = ::GetWindow(window, GW_OWNER);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::EnableWindow(realOwner, FALSE);
    ::SendMessageW(realOwner, UIMSG_TRACK_MODAL_BOX, 0, reinterpret_cast<LPARAM>(window));

    int result = 0;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg = {};
    while (::IsWindow(window)) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (got < 0)
            break;
        // The owner is enabled before the box is destroyed; while disabled it couldn't take the
        // activation, and Windows would bring some other window forward.
        if (msg.message == WM_CLOSE && msg.hwnd == window) {
            result = static_cast<int>(msg.wParam);
            ::EnableWindow(realOwner, TRUE);
            ::SetFocus(realOwner);
        }
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    ::EnableWindow(realOwner, TRUE);
    ::SetFocus(realOwner);
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
    // A box still open here (the loop ended on WM_QUIT) goes before its object does.
    if (::IsWindow(window))
        ::DestroyWindow(window);
    return result;
}
