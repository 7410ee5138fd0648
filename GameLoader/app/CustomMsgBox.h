#pragma once
// The loader's own modal message box: a title, a warning icon, one line of text, an OK and a
// close button. Both buttons also close the box's owner.

#include "WindowKit/WindowKit.h"

class CustomMsgBox : public WindowKit::WindowImplBase {
public:
    CustomMsgBox() = default;
    ~CustomMsgBox() override = default;

    void InitWindow() override;
    void Notify(WindowKit::TNotifyUI& msg) override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    void SetCloseOwnerOnOk(bool close) { m_bCloseOwnerOnOk = close; }

protected:
    LPCTSTR GetWindowClassName() const override { return L"CustomMsgBoxClass"; }
    WindowKit::CDuiString GetSkinFolder() override { return WindowKit::CDuiString(); }
    WindowKit::CDuiString GetSkinFile() override { return L"CustomMsgBox.xml"; }
    WindowKit::UILIB_RESOURCETYPE GetResourceType() const override { return WindowKit::UILIB_ZIPRESOURCE; }
    UINT GetResourceID() const override { return 130; }

private:
    WindowKit::CControlUI* m_pBtnClose = nullptr;
    WindowKit::CControlUI* m_pBtnOk = nullptr;
    bool m_bCloseOwnerOnOk = false;
};

// wParam of the WM_CLOSE that each button posts to the box.
constexpr int kMsgBoxOk = 1;
constexpr int kMsgBoxClosed = 8;

// Shows the box with `text` over `owner` and returns once it is gone: kMsgBoxOk after the OK
// button, kMsgBoxClosed after the close button, 0 when it closed another way. A WM_QUIT that
// arrives meanwhile ends the box and is posted again for the caller's loop.
int ShowMessageBox(HWND owner, const std::wstring& text);
