/*
 * Declares the controls that show text, take clicks, hold an on/off state or show a value within a
 * range. They form one chain, label to button to option to check box, with the progress bar
 * branching off the label, so text colour, font and padding are handled once at the root. Each
 * class changes its look by overriding the paint hooks of CControlUI, and the image setters
 * defined here store the new description and call Invalidate so that it is drawn. Selection and
 * progress values are atomics, while the remaining fields are plain and carry no locking of their
 * own.
 */
#pragma once
// Labels, buttons, option and check boxes, progress bars.

#include <atomic>

#include "WindowKit/UIControl.h"

namespace WindowKit {

class CLabelUI : public CControlUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(DWORD dwColor);
    int GetFont() const { return m_iFont; }
    void SetFont(int index);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(UINT uStyle);
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);
    // Invalidate repaints this area, so it has to cover text that runs past the control's
    // rectangle; otherwise old glyphs could stay on screen.
    RECT GetPaintArea() const override;

protected:
    void PaintText(Gdiplus::Graphics& g) override;
    DWORD m_dwTextColor = 0;  // 0: the window's default text colour
    int m_iFont = -1;         // -1: the default font
    UINT m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    RECT m_rcTextPadding{};
};

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool IsInteractive() const override { return true; }
    // One of the conditions of IsKeyboardStop; option and check boxes inherit it, whereas a
    // progress bar keeps the base's false and is skipped by Tab.
    bool TakesKeyboardFocus() const override { return true; }
    void DoEvent(TEventUI& event) override;
    bool Activate() override;

    // v must not be null: it is assigned straight to a std::wstring, unlike in SetUserData, which
    // turns null into an empty string. The same holds for the other image setters here.
    void SetNormalImage(LPCTSTR v) { m_sNormalImage = v; Invalidate(); }
    void SetHotImage(LPCTSTR v) { m_sHotImage = v; Invalidate(); }
    void SetPushedImage(LPCTSTR v) { m_sPushedImage = v; Invalidate(); }
    CDuiString GetNormalImage() const { return m_sNormalImage; }
    CDuiString GetHotImage() const { return m_sHotImage; }
    CDuiString GetPushedImage() const { return m_sPushedImage; }
    bool IsHot() const { return m_bHot; }
    bool IsPushed() const { return m_bPushed; }
    // Space held on the focused button shows it pressed, as a mouse button held on it does.
    void ShowKeyPressed(bool pressed);

protected:
    void PaintStatusImage(Gdiplus::Graphics& g) override;
    void PaintText(Gdiplus::Graphics& g) override;
    CDuiString m_sNormalImage, m_sHotImage, m_sPushedImage, m_sDisabledImage;
    DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0;
    bool m_bHot = false;
    bool m_bPushed = false;
};

class COptionUI : public CButtonUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    // Reports "click", then toggles itself.
    bool Activate() override;

    bool IsSelected() const { return m_bSelected; }
    // Changes the state; a change is reported as "selectchanged" when bTriggerEvent is set.
    virtual void Selected(bool bSelected, bool bTriggerEvent = true);
    CDuiString GetSelectedImage() const { return m_sSelectedImage; }
    void SetSelectedImage(LPCTSTR v) { m_sSelectedImage = v; Invalidate(); }

protected:
    void PaintStatusImage(Gdiplus::Graphics& g) override;
    CDuiString m_sSelectedImage, m_sSelectedHotImage;
    std::atomic<bool> m_bSelected{false};  // read by worker threads of the programs
};

class CCheckBoxUI : public COptionUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    // Goes through the virtual Selected, so a check box has no state of its own and an override of
    // Selected sees this change too.
    void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
    bool GetCheck() const { return IsSelected(); }
};

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    int GetMinValue() const { return m_nMin; }
    void SetMinValue(int nMin);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int nMax);
    int GetValue() const { return m_nValue; }
    void SetValue(int nValue);
    bool IsHorizontal() const { return m_bHorizontal; }
    CDuiString GetForeImage() const { return m_sForeImage; }
    void SetForeImage(LPCTSTR v) { m_sForeImage = v; Invalidate(); }

protected:
    void PaintStatusImage(Gdiplus::Graphics& g) override;
    // Each value is atomic by itself, but the three are not read or written as one: after
    // SetMaxValue and then SetValue, another thread may meet the new maximum with the old value.
    std::atomic<int> m_nMin{0}, m_nMax{100}, m_nValue{0};
    bool m_bHorizontal = true;
    CDuiString m_sForeImage;
};

}  // namespace WindowKit
