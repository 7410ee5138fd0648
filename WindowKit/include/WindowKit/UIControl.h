#pragma once
// The base of every element of a layout.

#include <functional>

#include "WindowKit/UIBase.h"

namespace Gdiplus { class Graphics; }

namespace WindowKit {

class CPaintManagerUI;

enum class UIEvent {
    MouseEnter,
    MouseLeave,
    MouseMove,
    ButtonDown,
    ButtonUp,
    SetFocus,
    KillFocus,
};

struct TEventUI {
    UIEvent Type = UIEvent::MouseMove;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual LPCTSTR GetClass() const;
    // The control viewed as the named toolkit class ("Control", "Label", "Button", ...), or nullptr.
    virtual LPVOID GetInterface(LPCTSTR pstrName);

    const CDuiString& GetName() const { return m_sName; }
    void SetName(LPCTSTR pstrName);
    virtual CDuiString GetText() const;
    virtual void SetText(LPCTSTR pstrText);
    CDuiString GetUserData() const { return m_sUserData; }
    void SetUserData(LPCTSTR pstrText) { m_sUserData = pstrText ? pstrText : L""; }

    // Position in window client coordinates (the window's pixels), set by the layout. The layout
    // values below (fixed position, size, padding) stay in design pixels (96 DPI) as written.
    const RECT& GetPos() const { return m_rcItem; }
    virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
    // For floating controls: "pos" relative to the parent's top-left corner.
    RECT GetFixedPos() const { return m_rcFixedPos; }
    void SetFixedPos(RECT rc);
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool bFloat = true);
    int GetFixedWidth() const { return m_cxyFixed.cx; }
    void SetFixedWidth(int cx);
    int GetFixedHeight() const { return m_cxyFixed.cy; }
    void SetFixedHeight(int cy);
    RECT GetPadding() const { return m_rcPadding; }
    void SetPadding(RECT rc);
    // Size asked of the parent layout, in the window's pixels: the fixed width and height
    // (0 means "share the rest").
    virtual SIZE EstimateSize(SIZE szAvailable);

    DWORD GetBkColor() const { return m_dwBkColor; }
    void SetBkColor(DWORD dwColor);
    CDuiString GetBkImage() const { return m_sBkImage; }
    void SetBkImage(LPCTSTR pstrImage);

    virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
    bool IsOwnVisible() const { return m_bVisible; }
    virtual void SetVisible(bool bVisible = true);
    // Visibility imposed by the parent (tab pages); the control keeps its own setting.
    virtual void SetInternVisible(bool bVisible = true);
    bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool bEnable = true);
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool bEnable = true) { m_bMouseEnabled = bEnable; }
    // Whether the control takes mouse input (buttons, check boxes, hosted windows); elsewhere
    // the caption area of a window drags it.
    virtual bool IsInteractive() const { return false; }
    bool IsFocused() const { return m_bFocused; }
    void SetFocus();
    // Whether the keyboard's focus may rest on the control at all (buttons and check boxes).
    virtual bool TakesKeyboardFocus() const { return false; }
    // A stop of Tab now: takes the focus, a tab stop ("tabstop"), shown, enabled, with a size.
    bool IsKeyboardStop() const;
    // The page's default button ("default": Enter presses it) and cancel button ("cancel":
    // Escape presses it).
    bool IsDefaultButton() const { return m_bDefault; }
    bool IsCancelButton() const { return m_bCancel; }
    // What a screen reader calls a control that shows no text of its own ("accname"), such as an
    // image button.
    const CDuiString& GetAccessibleName() const { return m_sAccName; }

    virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);

    CPaintManagerUI* GetManager() const { return m_pManager; }
    CControlUI* GetParent() const { return m_pParent; }
    virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent);
    // Called once the control is part of a window's tree.
    virtual void DoInit() {}
    // Visits this control and every descendant, parents first, in document order.
    virtual void ForEach(const std::function<void(CControlUI*)>& visit);
    // The innermost visible, enabled control at the point that takes mouse input.
    virtual CControlUI* FindInteractiveAt(POINT pt);

    virtual void DoEvent(TEventUI& event);
    virtual void DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint);
    virtual bool Activate();

    // Repaints the part of the window that the control draws (GetPaintArea).
    void Invalidate();
    // Where the control draws: its rectangle; more where its text may reach past it.
    virtual RECT GetPaintArea() const { return m_rcItem; }
    void NeedUpdate();        // this control must be laid out again
    void NeedParentUpdate();  // its parent must be laid out again

protected:
    // Design pixels in the window's pixels (as they are while the control has no window).
    long ToPixels(long value) const;
    RECT ToPixels(const RECT& rc) const;
    SIZE ToPixels(const SIZE& size) const;
    virtual void PaintBkColor(Gdiplus::Graphics& g);
    virtual void PaintBkImage(Gdiplus::Graphics& g);
    virtual void PaintStatusImage(Gdiplus::Graphics& g) { (void)g; }
    virtual void PaintText(Gdiplus::Graphics& g) { (void)g; }
    bool DrawImage(Gdiplus::Graphics& g, const CDuiString& description);
    // Runs the change on the window's thread when called from another one (dropped when the
    // window is gone); true if it was taken from the caller, who then returns.
    bool HandOverToWindowThread(std::function<void()> change);
    void NotifyManager(LPCTSTR type, WPARAM wParam = 0, LPARAM lParam = 0);

    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    CDuiString m_sName;
    CDuiString m_sText;
    CDuiString m_sUserData;
    RECT m_rcItem{};
    RECT m_rcFixedPos{};
    RECT m_rcPadding{};
    SIZE m_cxyFixed{};
    bool m_bFloat = false;
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bFocused = false;
    bool m_bTabStop = true;
    bool m_bDefault = false;
    bool m_bCancel = false;
    CDuiString m_sAccName;
    DWORD m_dwBkColor = 0;
    CDuiString m_sBkImage;
};

}  // namespace WindowKit
