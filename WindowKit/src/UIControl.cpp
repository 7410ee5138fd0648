/*
 * Gives controls their common behaviour: stored properties, painting, focus and the route to the
 * manager. A setter stores its value, then asks the manager either to repaint the control's area
 * through Invalidate or to lay out again through NeedUpdate. Without a manager the values are just
 * kept, sizes stay unscaled and no request goes out. Setters that begin with
 * HandOverToWindowThread may be called from other threads, as the change is then carried out on
 * the window's own. Notices are matched to handlers by tables chained from a class to its base.
 */
#include "WindowKit/UIControl.h"

#include "WindowKit/Accessibility.h"

#include "Render.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {

// Searches the object's own table first and then its base tables, stopping at the first match. A
// derived entry therefore hides a base entry of the same type, and one handler at most runs. An
// entry with a null type ends a table.
bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
    for (const NotifyMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const NotifyMapEntry* e = map->entries; e && e->type; ++e) {
            if (msg.sType == e->type) {
                (this->*(e->handler))(msg);
                return true;
            }
        }
    }
    return false;
}

// The end of the chain: no entries and no base, so the walk in NotifyPump stops here.
const NotifyMap* CNotifyPump::GetThisMessageMap() {
    static const NotifyMapEntry entries[] = {{nullptr, nullptr}};
    static const NotifyMap map{nullptr, entries};
    return &map;
}

const NotifyMap* CNotifyPump::GetMessageMap() const { return GetThisMessageMap(); }

CControlUI::CControlUI() = default;
CControlUI::~CControlUI() = default;

LPCTSTR CControlUI::GetClass() const { return L"ControlUI"; }

// The last class asked, so a name that none of them knows ends as null.
LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
    return pstrName && _wcsicmp(pstrName, L"Control") == 0 ? this : nullptr;
}

// The name is stored first because NameControl is given just the control. Before there is a
// manager, naming is left to CContainerUI::Add.
void CControlUI::SetName(LPCTSTR pstrName) {
    m_sName = pstrName ? pstrName : L"";
    if (m_pManager) m_pManager->NameControl(this);
}

CDuiString CControlUI::GetText() const { return m_sText; }

void CControlUI::SetText(LPCTSTR pstrText) {
    CDuiString text = pstrText ? pstrText : L"";
    if (HandOverToWindowThread([this, text] { SetText(text.c_str()); })) return;
    if (m_sText == text) return;
    Invalidate();  // where the old text was drawn
    m_sText = text;
    // The area can differ now, as a label with text reports a larger one than an empty label.
    Invalidate();
}

// An inverted rectangle becomes empty: left 60 and right 40 are stored as 60 and 60. Containers
// lean on this when insets or padding exceed the space. With bNeedInvalidate, both the old and the
// new place are repainted.
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    if (bNeedInvalidate) Invalidate();
    m_rcItem = rc;
    if (bNeedInvalidate) Invalidate();
}

// Also replaces the fixed size: 10,20,110,50 gives 100 by 30. A width or height must be set after
// the position to win. The size may come out negative here, which the layouts treat as not set.
void CControlUI::SetFixedPos(RECT rc) {
    m_rcFixedPos = rc;
    m_cxyFixed = {rc.right - rc.left, rc.bottom - rc.top};
    NeedParentUpdate();
}

void CControlUI::SetFloat(bool bFloat) {
    m_bFloat = bFloat;
    NeedParentUpdate();
}

// Zero means no fixed width, leaving the layout to choose; negative values are taken as that.
void CControlUI::SetFixedWidth(int cx) {
    m_cxyFixed.cx = cx < 0 ? 0 : cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    m_cxyFixed.cy = cy < 0 ? 0 : cy;
    NeedParentUpdate();
}

void CControlUI::SetPadding(RECT rc) {
    m_rcPadding = rc;
    NeedParentUpdate();
}

// Ignores the space on offer. A side of zero or less tells the container that the control has no
// size of its own there.
SIZE CControlUI::EstimateSize(SIZE) { return ToPixels(m_cxyFixed); }

long CControlUI::ToPixels(long value) const { return m_pManager ? m_pManager->Scale(value) : value; }
RECT CControlUI::ToPixels(const RECT& rc) const { return m_pManager ? m_pManager->Scale(rc) : rc; }
SIZE CControlUI::ToPixels(const SIZE& size) const { return m_pManager ? m_pManager->Scale(size) : size; }

void CControlUI::SetBkColor(DWORD dwColor) {
    m_dwBkColor = dwColor;
    Invalidate();
}

void CControlUI::SetBkImage(LPCTSTR pstrImage) {
    CDuiString image = pstrImage ? pstrImage : L"";
    if (HandOverToWindowThread([this, image] { SetBkImage(image.c_str()); })) return;
    m_sBkImage = image;
    Invalidate();
}

void CControlUI::SetVisible(bool bVisible) {
    if (HandOverToWindowThread([this, bVisible] { SetVisible(bVisible); })) return;
    if (m_bVisible == bVisible) return;
    m_bVisible = bVisible;
    // Tested after the change is stored, so a control that has just been hidden gives up the
    // keyboard.
    if (!IsVisible() && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
    // Hiding or showing a control changes the room left to its neighbours, so a repaint alone
    // would not do.
    NeedParentUpdate();
}

// The parent's state is kept apart from m_bVisible, so a control hidden on its own account stays
// hidden when its parent returns. No repaint or layout is asked for here; that is up to whoever
// started the change.
void CControlUI::SetInternVisible(bool bVisible) {
    m_bInternVisible = bVisible;
    // A control on a page that goes away can't keep the keyboard.
    if (!IsVisible() && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool bEnable) {
    if (HandOverToWindowThread([this, bEnable] { SetEnabled(bEnable); })) return;
    // Compared before the new state is stored, so assistive tools hear of real changes only, while
    // the repaint is asked for either way.
    const bool changed = m_bEnabled != bEnable;
    m_bEnabled = bEnable;
    if (!bEnable && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
    Invalidate();
    if (changed) NotifyAccessibleEvent(m_pManager, this, EVENT_OBJECT_STATECHANGE);
}

void CControlUI::SetFocus() {
    if (m_pManager) m_pManager->SetFocus(this);
}

// A control with an empty rectangle is passed over, so the keyboard can't land on something with
// no visible extent.
bool CControlUI::IsKeyboardStop() const {
    return TakesKeyboardFocus() && m_bTabStop && IsVisible() && IsEnabled() && m_rcItem.right > m_rcItem.left &&
           m_rcItem.bottom > m_rcItem.top;
}

// Derived classes try their own names first and end here, where an unknown name is ignored. A
// colour that can't be parsed becomes 0.
void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString name = pstrName ? pstrName : L"", value = pstrValue ? pstrValue : L"";
    if (HandOverToWindowThread([this, name, value] { SetAttribute(name.c_str(), value.c_str()); })) return;
    auto is = [&](const wchar_t* n) { return _wcsicmp(name.c_str(), n) == 0; };
    if (is(L"name")) SetName(value.c_str());
    else if (is(L"text")) SetText(value.c_str());
    else if (is(L"pos")) SetFixedPos(ParseRect(value));
    else if (is(L"float")) SetFloat(ParseBool(value));
    else if (is(L"width")) SetFixedWidth(int(ParseLength(value)));
    else if (is(L"height")) SetFixedHeight(int(ParseLength(value)));
    else if (is(L"padding")) SetPadding(ParseRect(value));
    else if (is(L"bkcolor")) SetBkColor(ParseColor(value).value_or(0));
    else if (is(L"bkimage")) SetBkImage(value.c_str());
    else if (is(L"visible")) SetVisible(ParseBool(value));
    else if (is(L"enabled")) SetEnabled(ParseBool(value));
    else if (is(L"mouse")) SetMouseEnabled(ParseBool(value));
    else if (is(L"userdata")) SetUserData(value.c_str());
    else if (is(L"tabstop")) m_bTabStop = ParseBool(value);
    else if (is(L"default")) m_bDefault = ParseBool(value);
    else if (is(L"cancel")) m_bCancel = ParseBool(value);
    else if (is(L"accname")) m_sAccName = value;
}

// Sets the links for this control alone; CContainerUI extends it to the children.
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent) {
    m_pManager = pManager;
    m_pParent = pParent;
}

void CControlUI::ForEach(const std::function<void(CControlUI*)>& visit) { visit(this); }

// Answers for this control alone; CContainerUI asks its children before coming here.
CControlUI* CControlUI::FindInteractiveAt(POINT pt) {
    if (!IsVisible() || !IsEnabled() || !IsMouseEnabled() || !::PtInRect(&m_rcItem, pt)) return nullptr;
    return IsInteractive() ? this : nullptr;
}

void CControlUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEvent::SetFocus) m_bFocused = true;
    else if (event.Type == UIEvent::KillFocus) m_bFocused = false;
}

// Paints from back to front: colour, image, status image, text.
void CControlUI::DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint) {
    RECT rc;
    if (!::IntersectRect(&rc, &rcPaint, &m_rcItem)) return;
    Gdiplus::GraphicsState state = g.Save();
    g.SetClip(ToGdiRect(rc), Gdiplus::CombineModeIntersect);
    PaintBkColor(g);
    PaintBkImage(g);
    PaintStatusImage(g);
    // The narrow clip must be lifted before the text, since clips are intersected and could not be
    // widened again.
    g.Restore(state);
    // Text may reach past a control lower than its font, as GDI text does; it stays inside the
    // area the parent paints.
    state = g.Save();
    g.SetClip(ToGdiRect(rcPaint), Gdiplus::CombineModeIntersect);
    PaintText(g);
    g.Restore(state);
}

// Does nothing but tell whether acting is allowed; derived classes check it before they act.
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::PaintBkColor(Gdiplus::Graphics& g) { FillColor(g, m_pManager, m_rcItem, m_dwBkColor); }

void CControlUI::PaintBkImage(Gdiplus::Graphics& g) { DrawImage(g, m_sBkImage); }

bool CControlUI::DrawImage(Gdiplus::Graphics& g, const CDuiString& description) {
    return DrawImageDescription(g, m_pManager, m_rcItem, description);
}

// A hidden control asks for nothing, which is why SetVisible requests a layout instead.
void CControlUI::Invalidate() {
    if (m_pManager && IsVisible()) m_pManager->Invalidate(GetPaintArea());
}

void CControlUI::NeedUpdate() {
    if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    if (m_pManager) m_pManager->NeedUpdate();
}

// True means the change was passed on and the caller must return at once; false means carry on
// here. The posted change calls the same setter again, which then finds itself on the window
// thread and goes through. It must hold its data by value, because it may run after the caller has
// returned. With no manager or no known window thread, the change is made on the spot.
bool CControlUI::HandOverToWindowThread(std::function<void()> change) {
    if (!m_pManager) return false;
    DWORD windowThread = m_pManager->GetWindowThreadId();
    if (windowThread == 0 || ::GetCurrentThreadId() == windowThread) return false;
    // Once the window is gone the change is dropped: the control may be gone with it.
    m_pManager->PostTask(std::move(change));
    return true;
}

void CControlUI::NotifyManager(LPCTSTR type, WPARAM wParam, LPARAM lParam) {
    if (m_pManager) m_pManager->SendNotify(this, type, wParam, lParam);
}

}  // namespace WindowKit
