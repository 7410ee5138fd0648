/*
 * Keeps child controls in containers and places, shows, hit-tests and paints them. A layout starts
 * at SetPos: the container stores its own rectangle, takes the inset off in InnerRect, and hands
 * each child a rectangle through the child's SetPos, so a whole tree is placed from the top down.
 * Visibility travels the same way, from PropagateVisibility to the children's SetInternVisible.
 * The container classes share m_items and differ in how they place children: stacked over each
 * other, in a line with ArrangeInLine, or as pages of which one shows.
 */
#include "WindowKit/UIContainer.h"

#include "Render.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {
namespace {
// A null name matches nothing, so it falls through to the base class; case is ignored.
bool Is(LPCTSTR a, const wchar_t* b) { return a && _wcsicmp(a, b) == 0; }

// A line of many children sums their lengths: the sums are taken in 64 bits and the positions
// held where a few more of the layout's numbers still fit in 32 bits.
LONG HeldOnScreen(long long v) {
    // This is 268,435,456, an eighth of 2^31, so two held positions still add up without overflow.
    // A sum of 3,000,000,000 comes back as 268,435,456.
    constexpr long long kFar = 1LL << 28;
    return LONG(v < -kFar ? -kFar : v > kFar ? kFar : v);
}
}  // namespace

// ---- CContainerUI

LPCTSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

// Each class answers to its own name and passes other names to its base, ending in null at
// CControlUI. The untyped result must be cast to the class that was asked for.
LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"Container") ? this : CControlUI::GetInterface(pstrName);
}

// The strings are copied because the change may run on the window thread after the caller's
// buffers are gone. Names not known here go on to CControlUI.
void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString name = pstrName ? pstrName : L"", value = pstrValue ? pstrValue : L"";
    if (HandOverToWindowThread([this, name, value] { SetAttribute(name.c_str(), value.c_str()); })) return;
    if (Is(pstrName, L"inset")) SetInset(ParseRect(pstrValue ? pstrValue : L""));
    else if (Is(pstrName, L"childpadding")) { m_iChildPadding = int(ParseLength(pstrValue)); NeedUpdate(); }
    else CControlUI::SetAttribute(pstrName, pstrValue);
}

// An index outside the list gives null, so callers can probe without checking the count.
CControlUI* CContainerUI::GetItemAt(int iIndex) const {
    return iIndex >= 0 && iIndex < GetCount() ? m_items[size_t(iIndex)].get() : nullptr;
}

// Compares addresses from the front and gives -1 when the control is not a direct child; deeper
// descendants are not searched.
int CContainerUI::GetItemIndex(CControlUI* pControl) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == pControl) return int(i);
    }
    return -1;
}

// Takes ownership, so the control must not belong to another container already. With a manager
// present, the whole added subtree is named before the first DoInit runs, so a DoInit can rely on
// every name in it. Without one, only the parent link is set, and neither naming nor DoInit
// happens here.
bool CContainerUI::Add(CControlUI* pControl) {
    if (!pControl) return false;
    m_items.emplace_back(pControl);
    if (m_pManager) {
        pControl->SetManager(m_pManager, this);
        pControl->ForEach([this](CControlUI* c) { m_pManager->NameControl(c); });
        pControl->ForEach([](CControlUI* c) { c->DoInit(); });
    } else {
        pControl->SetManager(nullptr, this);
    }
    // The new child has to learn whether its parent is showing; in a tab layout, also whether it
    // is the chosen page.
    PropagateVisibility();
    NeedUpdate();
    return true;
}

void CContainerUI::SetInset(RECT rc) {
    m_rcInset = rc;
    NeedUpdate();
}

// The result can be inverted when the insets exceed the control: 100 wide with 60 on both sides
// gives left 60 and right 40. CControlUI::SetPos later turns such a rectangle into an empty one.
RECT CContainerUI::InnerRect() const {
    const RECT inset = ToPixels(m_rcInset);
    return RECT{m_rcItem.left + inset.left, m_rcItem.top + inset.top, m_rcItem.right - inset.right,
                m_rcItem.bottom - inset.bottom};
}

// A floating child is placed from the container's outer corner, so the inset does not move it.
void CContainerUI::SetFloatPos(CControlUI* pControl) {
    const RECT p = ToPixels(pControl->GetFixedPos());
    const SIZE fixed = ToPixels(SIZE{pControl->GetFixedWidth(), pControl->GetFixedHeight()});
    RECT rc{m_rcItem.left + p.left, m_rcItem.top + p.top, m_rcItem.left + p.right, m_rcItem.top + p.bottom};
    // The fixed size steps in only where the position gives no extent. With the container at 100,
    // a position from 10 to 0 and a width of 50, the child spans 110 to 160.
    if (p.right <= p.left && fixed.cx > 0) rc.right = rc.left + fixed.cx;
    if (p.bottom <= p.top && fixed.cy > 0) rc.bottom = rc.top + fixed.cy;
    pControl->SetPos(rc, false);
}

// Children share the same inner area and may overlap. One without a fixed size fills the area less
// its padding; a skipped child keeps its last rectangle.
void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // This must come first, since InnerRect reads the rectangle stored here.
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT inner = InnerRect();
    for (auto& item : m_items) {
        if (!item->IsOwnVisible()) continue;
        if (item->IsFloat()) {
            SetFloatPos(item.get());
            continue;
        }
        const RECT pad = ToPixels(item->GetPadding());
        RECT r{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom};
        SIZE sz = item->EstimateSize({r.right - r.left, r.bottom - r.top});
        if (sz.cx > 0) r.right = r.left + sz.cx;
        if (sz.cy > 0) r.bottom = r.top + sz.cy;
        item->SetPos(r, false);
    }
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent) {
    CControlUI::SetManager(pManager, pParent);
    for (auto& item : m_items) item->SetManager(pManager, this);
}

// Reaches direct children; a child container carries the state on from its own SetInternVisible.
void CContainerUI::PropagateVisibility() {
    for (auto& item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    PropagateVisibility();
}

// The early return saves a walk through the subtree. Propagation has to follow the base call,
// because it reads the new state through IsVisible.
void CContainerUI::SetVisible(bool bVisible) {
    if (HandOverToWindowThread([this, bVisible] { SetVisible(bVisible); })) return;
    if (m_bVisible == bVisible) return;
    CControlUI::SetVisible(bVisible);
    PropagateVisibility();
}

// Visits the container before its children, in list order. The visitor must not add or remove
// children, as that would invalidate the running loop.
void CContainerUI::ForEach(const std::function<void(CControlUI*)>& visit) {
    visit(this);
    for (auto& item : m_items) item->ForEach(visit);
}

// A hidden or disabled container shuts out its whole subtree. Being closed to the mouse only rules
// out the container itself, since that is tested in the CControlUI call at the end.
CControlUI* CContainerUI::FindInteractiveAt(POINT pt) {
    if (!IsVisible() || !IsEnabled() || !::PtInRect(&m_rcItem, pt)) return nullptr;
    // Later children are painted over earlier ones, so the search runs backwards to find the
    // topmost first.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (CControlUI* hit = (*it)->FindInteractiveAt(pt)) return hit;
    }
    return CControlUI::FindInteractiveAt(pt);
}

void CContainerUI::DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint) {
    RECT rc;
    if (!::IntersectRect(&rc, &rcPaint, &m_rcItem)) return;
    CControlUI::DoPaint(g, rcPaint);
    Gdiplus::GraphicsState state = g.Save();
    // Children are cut off at the container's edge, which matches the hit test: what lies outside
    // is neither drawn nor found.
    g.SetClip(ToGdiRect(rc), Gdiplus::CombineModeIntersect);
    for (auto& item : m_items) {
        if (item->IsVisible()) item->DoPaint(g, rc);
    }
    g.Restore(state);
}

// Works in two passes: measure, then place. With a height of 300, a child padding of 10, one child
// of 40 and two without a height, 60 is used and each flexible child gets 120. They land at 0 to
// 40, 50 to 170 and 180 to 300.
void CContainerUI::ArrangeInLine(bool vertical) {
    RECT inner = InnerRect();
    const LONG width = inner.right - inner.left, height = inner.bottom - inner.top;
    const LONG length = vertical ? height : width;
    // Fixed lengths first; the children without one share what is left.
    long long used = 0;
    int flexible = 0, count = 0;
    const LONG childPadding = ToPixels(m_iChildPadding);
    for (auto& item : m_items) {
        // Both passes must leave out the same children, or the shares would not match the places
        // handed out.
        if (!item->IsOwnVisible() || item->IsFloat()) continue;
        const RECT pad = ToPixels(item->GetPadding());
        SIZE sz = item->EstimateSize({width, height});
        const LONG own = vertical ? sz.cy : sz.cx;
        used += (vertical ? pad.top + pad.bottom : pad.left + pad.right) + (own > 0 ? own : 0);
        if (own <= 0) ++flexible;
        ++count;
    }
    // There is one gap fewer than there are children, and none for a single child.
    if (count > 1) used += (long long)childPadding * (count - 1);
    // When the fixed lengths already fill the line, flexible children get no length and the rest
    // run past the end. The division rounds down, so a few pixels may stay free at the end.
    const LONG share = flexible > 0 && length > used ? HeldOnScreen((length - used) / flexible) : 0;
    long long along = vertical ? inner.top : inner.left;
    for (auto& item : m_items) {
        if (!item->IsOwnVisible()) continue;
        if (item->IsFloat()) {
            SetFloatPos(item.get());
            continue;
        }
        const RECT pad = ToPixels(item->GetPadding());
        SIZE sz = item->EstimateSize({width, height});
        if (vertical) {
            LONG h = sz.cy > 0 ? sz.cy : share;
            // Across the line, a child without a size of its own fills the inner area less its
            // padding.
            LONG w = sz.cx > 0 ? sz.cx : width - pad.left - pad.right;
            const LONG top = HeldOnScreen(along + pad.top);
            item->SetPos({inner.left + pad.left, top, inner.left + pad.left + w, HeldOnScreen((long long)top + h)}, false);
            along = HeldOnScreen(along + pad.top + h + pad.bottom + childPadding);
        } else {
            LONG w = sz.cx > 0 ? sz.cx : share;
            LONG h = sz.cy > 0 ? sz.cy : height - pad.top - pad.bottom;
            const LONG left = HeldOnScreen(along + pad.left);
            item->SetPos({left, inner.top + pad.top, HeldOnScreen((long long)left + w), inner.top + pad.top + h}, false);
            along = HeldOnScreen(along + pad.left + w + pad.right + childPadding);
        }
    }
}

// ---- CVerticalLayoutUI

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"VerticalLayout") ? this : CContainerUI::GetInterface(pstrName);
}

// Calls CControlUI directly, skipping the stacked placement of CContainerUI that ArrangeInLine
// would only overwrite.
void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    ArrangeInLine(true);
}

// ---- CHorizontalLayoutUI

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"HorizontalLayout") ? this : CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    ArrangeInLine(false);
}

// ---- CTabLayoutUI

LPCTSTR CTabLayoutUI::GetClass() const { return L"TabLayoutUI"; }

LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"TabLayout") ? this : CContainerUI::GetInterface(pstrName);
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Unlike SelectItem, this checks no range and sends no notice. Text that is not a number
    // selects page 0.
    if (Is(pstrName, L"selectedid")) {
        // The layout names the page before its pages exist: the choice waits for them.
        m_iCurSel = int(std::wcstol(pstrValue ? pstrValue : L"0", nullptr, 10));
        PropagateVisibility();
        NeedUpdate();
    } else {
        CContainerUI::SetAttribute(pstrName, pstrValue);
    }
}

bool CTabLayoutUI::Add(CControlUI* pControl) { return CContainerUI::Add(pControl); }

// A page shows only when the tab layout does and its index is the chosen one; an index past the
// last page hides them all.
void CTabLayoutUI::PropagateVisibility() {
    for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->SetInternVisible(IsVisible() && int(i) == m_iCurSel);
}

bool CTabLayoutUI::SelectItem(int iIndex) {
    // From another thread, true means the request was handed over, before the index has been
    // checked.
    if (HandOverToWindowThread([this, iIndex] { SelectItem(iIndex); })) return true;
    if (iIndex < 0 || iIndex >= GetCount()) return false;
    if (iIndex == m_iCurSel) return true;
    int old = m_iCurSel;
    m_iCurSel = iIndex;
    PropagateVisibility();
    NeedUpdate();
    // Sent last, so a handler already finds the new page in place. It carries the new index first,
    // then the old one.
    NotifyManager(DUI_MSGTYPE_TABSELECT, WPARAM(m_iCurSel), LPARAM(old));
    return true;
}

// Hidden pages are placed too, and a page fills the inner area less its padding whatever its fixed
// size.
void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT inner = InnerRect();
    for (auto& item : m_items) {
        if (item->IsFloat()) {
            SetFloatPos(item.get());
            continue;
        }
        const RECT pad = ToPixels(item->GetPadding());
        item->SetPos({inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom}, false);
    }
}

}  // namespace WindowKit
