/*
 * Implements the controls that show text and state: labels, buttons, options, check boxes and
 * progress bars. Each class takes the attributes it knows and passes the rest down the chain to
 * CControlUI. Mouse events set the hot and pushed flags and ask for a repaint, and
 * PaintStatusImage and PaintText then choose images and colours from those flags. A click ends in
 * Activate, which checks the control's state, sends the notice and, for options, flips the
 * selection.
 */
#include "WindowKit/UIControls.h"

#include <climits>

#include "Render.h"
#include "WindowKit/Accessibility.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {
namespace {
// A null name matches nothing, so a null attribute drops through to the base class.
bool Is(LPCTSTR a, const wchar_t* b) { return a && _wcsicmp(a, b) == 0; }
}  // namespace

// ---- CLabelUI

LPCTSTR CLabelUI::GetClass() const { return L"LabelUI"; }

LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"Label") ? this : CControlUI::GetInterface(pstrName);
}

// The alignment, ellipsis and multiline names change just their own bits of the text style.
// Multiline swaps the single line flag for word breaking and back, so one of the two is set
// afterwards, and GetPaintArea relies on that flag. A font that is not a number becomes index 0.
void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString name = pstrName ? pstrName : L"", value = pstrValue ? pstrValue : L"";
    if (HandOverToWindowThread([this, name, value] { SetAttribute(name.c_str(), value.c_str()); })) return;
    if (Is(pstrName, L"textcolor")) SetTextColor(ParseColor(value).value_or(0));
    else if (Is(pstrName, L"font")) SetFont(int(std::wcstol(value.c_str(), nullptr, 10)));
    else if (Is(pstrName, L"align") || Is(pstrName, L"valign")) SetTextStyle(ApplyAlign(m_uTextStyle, value));
    else if (Is(pstrName, L"textpadding")) SetTextPadding(ParseRect(value));
    else if (Is(pstrName, L"endellipsis"))
        SetTextStyle(ParseBool(value) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~UINT(DT_END_ELLIPSIS)));
    else if (Is(pstrName, L"multiline"))
        SetTextStyle(ParseBool(value) ? ((m_uTextStyle & ~UINT(DT_SINGLELINE)) | DT_WORDBREAK)
                                      : ((m_uTextStyle & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE));
    else CControlUI::SetAttribute(pstrName, pstrValue);
}

// A colour does not move the text, so one repaint is enough, unlike for the font and the style.
void CLabelUI::SetTextColor(DWORD dwColor) {
    m_dwTextColor = dwColor;
    Invalidate();
}

// GetPaintArea depends on the font size, so the area is asked for before and after the change.
void CLabelUI::SetFont(int index) {
    Invalidate();  // the text as it was placed
    m_iFont = index;
    Invalidate();
}

void CLabelUI::SetTextStyle(UINT uStyle) {
    Invalidate();  // the text as it was placed
    m_uTextStyle = uStyle;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
    Invalidate();  // the text as it was placed
    m_rcTextPadding = rc;
    Invalidate();
}

// Without a parent the bound runs from -1073741824 to 1073741823; halving the limits keeps its
// width of 2147483647 within a LONG.
RECT CLabelUI::GetPaintArea() const {
    RECT area = m_rcItem;
    if (m_sText.empty()) return area;
    // Text is not clipped to the control, only to its parent: one line reaches past the sides
    // it grows to when it is longer than the control, and above and below when the font is
    // taller than the control; more lines reach down. A change must repaint all of that.
    const RECT bound = m_pParent ? m_pParent->GetPos() : RECT{LONG_MIN / 2, LONG_MIN / 2, LONG_MAX / 2, LONG_MAX / 2};
    // Wrapped text may cover any number of lines, so the whole parent area is taken rather than
    // measuring it.
    if (!(m_uTextStyle & DT_SINGLELINE)) {
        area = bound;
    } else {
        const TFontInfo* font = m_pManager ? m_pManager->GetFontInfo(m_iFont) : nullptr;
        // Without font data a size of 32 units is assumed, scaled like any other length.
        const LONG grow = ToPixels(font ? font->iSize : 32);
        area.top -= grow;
        area.bottom += grow;
        // Take a control at 100 to 200 in a parent at 0 to 400. Left-aligned text gives 100 to
        // 400, right-aligned 0 to 200 and centred 0 to 400.
        if (m_uTextStyle & (DT_CENTER | DT_RIGHT)) area.left = bound.left;
        if (!(m_uTextStyle & DT_RIGHT)) area.right = bound.right;
        // A control wholly outside its parent leaves an empty area here. The union that follows
        // puts the control's own rectangle back in, so the result covers at least that.
        if (!::IntersectRect(&area, &area, &bound)) area = RECT{};
    }
    ::UnionRect(&area, &area, &m_rcItem);
    return area;
}

// The text padding narrows only the space for the text; background and images still use the full
// rectangle.
void CLabelUI::PaintText(Gdiplus::Graphics& g) {
    const RECT padding = ToPixels(m_rcTextPadding);
    RECT rc = m_rcItem;
    rc.left += padding.left;
    rc.top += padding.top;
    rc.right -= padding.right;
    rc.bottom -= padding.bottom;
    DrawTextIn(g, m_pManager, rc, m_sText, m_dwTextColor, m_iFont, m_uTextStyle);
}

// ---- CButtonUI

CButtonUI::CButtonUI() { m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

LPCTSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"Button") ? this : CLabelUI::GetInterface(pstrName);
}

// For the hot and pushed text colours, 0 means not set, and a colour that can't be parsed ends up
// the same: PaintText then falls back to another colour.
void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString name = pstrName ? pstrName : L"", value = pstrValue ? pstrValue : L"";
    if (HandOverToWindowThread([this, name, value] { SetAttribute(name.c_str(), value.c_str()); })) return;
    if (Is(pstrName, L"normalimage")) SetNormalImage(value.c_str());
    else if (Is(pstrName, L"hotimage")) SetHotImage(value.c_str());
    else if (Is(pstrName, L"pushedimage")) SetPushedImage(value.c_str());
    else if (Is(pstrName, L"disabledimage")) m_sDisabledImage = value;
    else if (Is(pstrName, L"hottextcolor")) m_dwHotTextColor = ParseColor(value).value_or(0);
    else if (Is(pstrName, L"pushedtextcolor")) m_dwPushedTextColor = ParseColor(value).value_or(0);
    else CLabelUI::SetAttribute(pstrName, pstrValue);
}

// Changes only the look, sending no click. It shares m_bPushed with the mouse handling.
void CButtonUI::ShowKeyPressed(bool pressed) {
    if (m_bPushed == pressed) return;
    m_bPushed = pressed;
    Invalidate();
}

// A press sets m_bPushed, moves keep it in step with the pointer, and a release inside the control
// becomes a click. A disabled button never gets pushed by the mouse, so its release does nothing.
void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEvent::MouseEnter:
        if (IsEnabled()) { m_bHot = true; Invalidate(); }
        break;
    case UIEvent::MouseLeave:
        m_bHot = false;
        Invalidate();
        break;
    case UIEvent::ButtonDown:
        if (IsEnabled()) { m_bPushed = true; Invalidate(); }
        break;
    case UIEvent::MouseMove:
        if (m_bPushed || ::GetCapture() == (m_pManager ? m_pManager->GetPaintWindow() : nullptr)) {
            bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
            // Dragging off the button lifts it and dragging back presses it again, but only while
            // the left button is held; a plain move can't press it.
            if (inside != m_bPushed && (event.wParam & MK_LBUTTON)) { m_bPushed = inside; Invalidate(); }
        }
        break;
    case UIEvent::ButtonUp: {
        // Must be worked out before the flag is cleared on the next line. Releasing outside the
        // button cancels the click.
        bool click = m_bPushed && ::PtInRect(&m_rcItem, event.ptMouse);
        m_bPushed = false;
        Invalidate();
        // Comes after the flag is cleared, so a click handler finds the button already released.
        if (click) Activate();
        break;
    }
    default:
        break;
    }
    // The base class keeps track of the focus, so events are passed on after the button has used
    // them.
    CLabelUI::DoEvent(event);
}

// A hidden or disabled button sends no notice and returns false, which COptionUI::Activate uses to
// leave its selection alone.
bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    NotifyManager(DUI_MSGTYPE_CLICK);
    return true;
}

// Tries the images from the most specific state to the plainest and moves on whenever DrawImage
// returns false. A pushed button without a pushed image thus shows its hot image if the pointer is
// over it, or else the normal one.
void CButtonUI::PaintStatusImage(Gdiplus::Graphics& g) {
    if (!IsEnabled() && DrawImage(g, m_sDisabledImage)) return;
    if (m_bPushed && DrawImage(g, m_sPushedImage)) return;
    if (m_bHot && DrawImage(g, m_sHotImage)) return;
    DrawImage(g, m_sNormalImage);
}

void CButtonUI::PaintText(Gdiplus::Graphics& g) {
    // CLabelUI::PaintText reads its colour from the member, so the state's colour is lent to it
    // for the call and the real one put back. Pushed wins over hot when both are set.
    DWORD saved = m_dwTextColor;
    if (m_bPushed && m_dwPushedTextColor) m_dwTextColor = m_dwPushedTextColor;
    else if (m_bHot && m_dwHotTextColor) m_dwTextColor = m_dwHotTextColor;
    CLabelUI::PaintText(g);
    m_dwTextColor = saved;
}

// ---- COptionUI

LPCTSTR COptionUI::GetClass() const { return L"OptionUI"; }

LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"Option") ? this : CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString name = pstrName ? pstrName : L"", value = pstrValue ? pstrValue : L"";
    if (HandOverToWindowThread([this, name, value] { SetAttribute(name.c_str(), value.c_str()); })) return;
    // The false keeps a selection made by attribute from sending a selectchanged notice.
    if (Is(pstrName, L"selected")) Selected(ParseBool(value), false);
    else if (Is(pstrName, L"selectedimage")) SetSelectedImage(value.c_str());
    else if (Is(pstrName, L"selectedhotimage")) m_sSelectedHotImage = value;
    else CButtonUI::SetAttribute(pstrName, pstrValue);
}

// The click notice goes out before the selection flips, so a click handler still sees the old
// state. The new state is worked out afterwards, so a change made by that handler is what gets
// reversed.
bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    Selected(!m_bSelected);
    return true;
}

// Setting the state it already has does nothing. A real change is reported to assistive tools even
// when bTriggerEvent holds back the notice to the program.
void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
    if (HandOverToWindowThread([this, bSelected, bTriggerEvent] { Selected(bSelected, bTriggerEvent); })) return;
    if (m_bSelected == bSelected) return;
    m_bSelected = bSelected;
    Invalidate();
    NotifyAccessibleEvent(m_pManager, this, EVENT_OBJECT_STATECHANGE);
    if (bTriggerEvent) NotifyManager(DUI_MSGTYPE_SELECTCHANGED);
}

// The selected image goes on top of the usual button image, so transparent parts let that show
// through. A missing hot version falls back to the plain selected one.
void COptionUI::PaintStatusImage(Gdiplus::Graphics& g) {
    CButtonUI::PaintStatusImage(g);
    if (!m_bSelected) return;
    if (m_bHot && DrawImage(g, m_sSelectedHotImage)) return;
    DrawImage(g, m_sSelectedImage);
}

LPCTSTR CCheckBoxUI::GetClass() const { return L"CheckBoxUI"; }

// Adds just a name to the option; toggling, notices and painting are inherited.
LPVOID CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"CheckBox") ? this : COptionUI::GetInterface(pstrName);
}

// ---- CProgressUI

CProgressUI::CProgressUI() { m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

LPCTSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"Progress") ? this : CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString name = pstrName ? pstrName : L"", value = pstrValue ? pstrValue : L"";
    if (HandOverToWindowThread([this, name, value] { SetAttribute(name.c_str(), value.c_str()); })) return;
    // Parsed up front for the three numeric names, and ignored by the others. Text that is not a
    // number gives 0.
    int number = int(std::wcstol(value.c_str(), nullptr, 10));
    if (Is(pstrName, L"foreimage")) SetForeImage(value.c_str());
    else if (Is(pstrName, L"min")) SetMinValue(number);
    else if (Is(pstrName, L"max")) SetMaxValue(number);
    else if (Is(pstrName, L"value")) SetValue(number);
    else if (Is(pstrName, L"hor")) { m_bHorizontal = ParseBool(value); Invalidate(); }
    else CLabelUI::SetAttribute(pstrName, pstrValue);
}

// The stored value is not adjusted to the new limit. It is held in range only while painting, so
// the limits and the value can be set in any order: a value of 150 set under a maximum of 100
// shows as 150 once the maximum is 200.
void CProgressUI::SetMinValue(int nMin) {
    if (HandOverToWindowThread([this, nMin] { SetMinValue(nMin); })) return;
    m_nMin = nMin;
    Invalidate();
}

void CProgressUI::SetMaxValue(int nMax) {
    if (HandOverToWindowThread([this, nMax] { SetMaxValue(nMax); })) return;
    m_nMax = nMax;
    Invalidate();
}

void CProgressUI::SetValue(int nValue) {
    if (HandOverToWindowThread([this, nValue] { SetValue(nValue); })) return;
    // Repeating the same value costs no repaint, which helps callers that report progress often.
    if (m_nValue == nValue) return;
    m_nValue = nValue;
    Invalidate();
}

void CProgressUI::PaintStatusImage(Gdiplus::Graphics& g) {
    const int lo = m_nMin, hi = m_nMax;
    // An empty or inverted range draws nothing, which also keeps the division below from meeting
    // zero.
    if (hi <= lo || m_sForeImage.empty()) return;
    int value = m_nValue;
    value = value < lo ? lo : value > hi ? hi : value;
    RECT rc = m_rcItem;
    // The range may span all of int: its width is only taken in 64 bits.
    const long long done = (long long)value - lo, range = (long long)hi - lo;
    // Multiplies before dividing, so small steps are not lost. With 200 pixels, a range of 0 to 50
    // and a value of 20, the bar is 200 * 20 / 50 = 80 pixels long. A vertical bar grows upwards
    // from the bottom edge.
    if (m_bHorizontal) rc.right = rc.left + LONG((long long)(rc.right - rc.left) * done / range);
    else rc.top = rc.bottom - LONG((long long)(rc.bottom - rc.top) * done / range);
    // At the minimum the bar has no length, so there is nothing to draw.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    DrawImageDescription(g, m_pManager, rc, m_sForeImage);
}

}  // namespace WindowKit
