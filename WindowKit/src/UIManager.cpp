/*
 * Runs one toolkit window: it turns mouse and key messages into control events, lays out the
 * control tree and paints it into a 32-bit buffer that is then copied to the screen. Init ties the
 * manager to a window and AttachDialog gives it a tree; from then on MessageHandler is the way in,
 * with TranslateMessage seeing messages before dispatch. Layout and layered painting are put off:
 * a flag marks the work, one posted message or timer carries it out, and requests made meanwhile
 * join it. Calls out to controls, listeners and tasks run inside an EventScope, which keeps a
 * replaced tree alive until the outermost one ends. The task queue has a mutex so that other
 * threads can post to it; the rest is unlocked and belongs to the window's thread.
 */
#include "WindowKit/UIManager.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>

#include "Render.h"
#include "WindowKit/Accessibility.h"
#include "WindowKit/KeyboardNavigation.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIControls.h"
#include "WindowKit/UIShadow.h"

namespace WindowKit {
namespace {

// Offers a message to each filter until one handles it. The list is copied first: a filter may
// add or remove filters while it runs.
bool OfferToFilters(std::vector<IMessageFilterUI*> filters, UINT uMsg, WPARAM wParam, LPARAM lParam,
                    LRESULT& lRes) {
    for (IMessageFilterUI* f : filters) {
        // Starts afresh for each filter. The result of a filter that did not handle the message is
        // dropped, and lRes keeps the caller's value unless one did.
        bool handled = false;
        LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    return false;
}

// Hands one event to a control, stamped with the time it happened.
void DeliverEvent(CControlUI* control, UIEvent type, POINT pt = {}, WPARAM wParam = 0, LPARAM lParam = 0) {
    TEventUI e;
    e.Type = type;
    e.pSender = control;
    e.ptMouse = pt;
    e.wParam = wParam;
    e.lParam = lParam;
    e.dwTimestamp = ::GetTickCount();
    control->DoEvent(e);
}

// Null until SetInstance is called; GetInstance then answers with the module of the running
// program.
HINSTANCE g_hInstance = nullptr;

// The managers of this thread's windows, for the pre-translation of nested message loops.
std::vector<CPaintManagerUI*>& ThreadManagers() {
    // Each thread has its own list, so no lock is needed, but a manager must be added and removed
    // on the same thread.
    thread_local std::vector<CPaintManagerUI*> managers;
    return managers;
}

// A registered message has the same number for the same text in the whole session and lies above
// the WM_USER and WM_APP ranges, so it cannot clash with a program's own messages. The static
// keeps the number after the first call.
UINT TaskMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"WindowKit.RunTask");
    return msg;
}

UINT LayoutMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"WindowKit.Layout");
    return msg;
}

UINT LayeredPaintMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"WindowKit.PaintLayered");
    return msg;
}

// Refuses null and duplicates with false. Items stay in the order they were added, which is also
// the order they are called in. The list does not own them.
template <class T>
bool AddUnique(std::vector<T*>& list, T* item) {
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}

template <class T>
bool RemoveItem(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// A layered window is painted at most this often; changes in between wait for the next frame.
constexpr long long kFrameUs = 16000;
// The frame timer's id: a toolkit-owned id, well away from the small numbers programs use.
constexpr UINT_PTR kFrameTimerId = 0x574B0001;

// The steady clock does not jump when the system time is set, so the difference of two readings is
// a true length of time.
long long NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#ifndef WM_DPICHANGED
// Headers set for an older Windows target leave the name out; the number is the system's own.
#define WM_DPICHANGED 0x02E0
#endif

// Far beyond any window: the whole window, however large it becomes.
constexpr RECT kEverything{-0x1000000, -0x1000000, 0x1000000, 0x1000000};

// Keeps one bounding rectangle, not a list: {0,0,10,10} joined with {90,90,100,100} gives
// {0,0,100,100}, and the pixels between are redrawn too.
void AddRect(RECT& dirty, const RECT& rc) {
    if (::IsRectEmpty(&rc)) return;
    if (::IsRectEmpty(&dirty)) dirty = rc;
    else ::UnionRect(&dirty, &dirty, &rc);
}

}  // namespace

// The window's pixels: a 32-bit top-down DIB section selected into a memory DC, kept from paint
// to paint so that a paint draws only what changed.
class PaintBuffer {
public:
    // Reports no failure itself: callers ask Ok() before they use the buffer.
    PaintBuffer(int width, int height) : m_width(width), m_height(height) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
        bmi.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, which is how Render addresses it. At
        // 32 bits a pixel the rows have no padding, so a row is exactly width * 4 bytes.
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        if (m_dc && m_bitmap) m_old = ::SelectObject(m_dc, m_bitmap);
    }
    ~PaintBuffer() {
        // A bitmap cannot be deleted while it is selected into a DC, so the DC's first bitmap goes
        // back before either is freed.
        if (m_old) ::SelectObject(m_dc, m_old);
        if (m_bitmap) ::DeleteObject(m_bitmap);
        if (m_dc) ::DeleteDC(m_dc);
    }
    // A copy would free the same handles a second time.
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;
    bool Ok() const { return m_dc && m_bitmap && m_bits; }
    // False for a buffer that failed to build as well, so the caller makes a new one in both
    // cases.
    bool Fits(int width, int height) const { return Ok() && width == m_width && height == m_height; }
    HDC Dc() const { return m_dc; }
    void* Bits() const { return m_bits; }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    // Memory that belongs to m_bitmap and goes with it; it is not freed on its own.
    void* m_bits = nullptr;
};

// Counts how deep the manager is in calls to outside code. Say a click handler calls AttachDialog:
// the count is above 0, so ReleaseRoot sets the old tree aside, the clicked button can finish its
// event, and the tree is deleted when the count returns to 0.
struct CPaintManagerUI::EventScope {
    explicit EventScope(CPaintManagerUI& pm) : m(pm) { ++m.m_iEventDepth; }
    ~EventScope() {
        if (--m.m_iEventDepth == 0) m.m_rootToRelease.reset();
    }
    CPaintManagerUI& m;
};

CPaintManagerUI::CPaintManagerUI() : m_drawnImages(std::make_unique<DrawnImageCache>()) {}

// Repeats the clean-up of WM_NCDESTROY for a manager whose window has not sent it. The tree is
// freed here in the body, not with the members, so controls going away still find the manager's
// other members alive.
CPaintManagerUI::~CPaintManagerUI() {
    DisconnectWindowAccessible(m_accessible);
    m_accessible = nullptr;
    DropPendingTasks();
    RemoveItem(ThreadManagers(), this);
    m_shadow.reset();
    m_iEventDepth = 0;
    m_root.reset();
    m_rootToRelease.reset();
}

void CPaintManagerUI::SetInstance(HINSTANCE hInst) { g_hInstance = hInst; }

HINSTANCE CPaintManagerUI::GetInstance() { return g_hInstance ? g_hInstance : ::GetModuleHandleW(nullptr); }

int CPaintManagerUI::MessageLoop() {
    MSG msg{};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The unqualified name is the class's own TranslateMessage. When it takes a message, the
        // message is not dispatched and its window does not see it.
        if (!TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // After WM_QUIT this is the exit code that was given to PostQuitMessage.
    return int(msg.wParam);
}

bool CPaintManagerUI::TranslateMessage(const LPMSG pMsg) {
    if (!pMsg || !pMsg->hwnd) return false;
    // Copy: a handler may create or destroy windows.
    std::vector<CPaintManagerUI*> managers = ThreadManagers();
    for (CPaintManagerUI* pm : managers) {
        HWND own = pm->m_hWndPaint;
        // Messages of child windows at any depth count as the manager's too. A manager whose
        // window has gone has a null handle and is passed over.
        if (!own || (pMsg->hwnd != own && !::IsChild(own, pMsg->hwnd))) continue;
        // Keys go to the accelerators first; whatever they leave, and every other message, goes to
        // the pre-message filters.
        if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && pm->TranslateAccelerator(pMsg)) return true;
        LRESULT lRes = 0;
        if (pm->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes)) return true;
    }
    return false;
}

int CPaintManagerUI::QueryWindowDpi(HWND hWnd) {
    // Looked up by name: Windows before 10 1607 has no such function, and the program must start there.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && hWnd) {
        // Zero means the window handle was not valid; the density of the screen is used then.
        if (const UINT dpi = getDpiForWindow(hWnd)) return HeldDpi(int(dpi));
    }
    int dpi = kDesignDpi;
    if (HDC screen = ::GetDC(nullptr)) {
        dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
        ::ReleaseDC(nullptr, screen);
    }
    return HeldDpi(dpi > 0 ? dpi : kDesignDpi);
}

// The value is limited first and compared after, so a request that ends at the present density
// costs nothing. Font descriptions are kept; only the objects made from them are dropped.
void CPaintManagerUI::SetDpi(int dpi) {
    dpi = HeldDpi(dpi);
    if (dpi == m_dpi) return;
    m_dpi = dpi;
    // Text is drawn at the new size, never stretched: the fonts are made again when next used.
    for (auto& f : m_fonts) f.second.font.reset();
    m_fallbackFont.font.reset();
    if (m_shadow) m_shadow->OnDpiChanged();
    NeedUpdate();
}

// Call it on the window's own thread, as the manager joins the calling thread's list. Until then
// Invalidate and UpdateLayout do nothing and PostTask returns false.
void CPaintManagerUI::Init(HWND hWnd) {
    m_hWndPaint = hWnd;
    m_dwThreadId = ::GetWindowThreadProcessId(hWnd, nullptr);
    m_dpi = QueryWindowDpi(hWnd);
    {
        // A second copy of the handle for PostTask, which may run on another thread and must not
        // read the unlocked m_hWndPaint.
        std::lock_guard<std::mutex> lock(m_taskLock);
        m_hWndTasks = hWnd;
    }
    // The three results are not used: the calls fill the statics, so the numbers are ready before
    // the first message is compared with them.
    TaskMessage();
    LayoutMessage();
    LayeredPaintMessage();
    AddUnique(ThreadManagers(), this);
}

// Takes ownership of the tree and deletes the former one, at once or at the end of the running
// event. Null is refused and leaves the former tree in place.
bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
    if (!pControl) return false;
    ReleaseRoot();
    m_root.reset(pControl);
    m_root->SetManager(this, nullptr);
    // Two passes on purpose: all names are known before the first DoInit, so a control can find
    // one that comes later in the tree.
    m_root->ForEach([this](CControlUI* c) { NameControl(c); });
    m_root->ForEach([](CControlUI* c) { c->DoInit(); });
    NeedUpdate();
    return true;
}

// Hot, pushed, focused and key-pressed pointers and the name table all point into the tree without
// owning it, so they are cleared before it goes. No KillFocus or MouseLeave is sent.
void CPaintManagerUI::ReleaseRoot() {
    m_pHot = m_pPushed = m_pFocus = m_pKeyPressed = nullptr;
    m_names.clear();
    if (m_iEventDepth > 0) m_rootToRelease = std::move(m_root);
    else m_root.reset();
}

// Unnamed controls are left out; of two with the same name, the one registered later is found.
void CPaintManagerUI::NameControl(CControlUI* pControl) {
    if (pControl && !pControl->GetName().empty()) m_names[pControl->GetName()] = pControl;
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
    if (!pstrName) return nullptr;
    auto it = m_names.find(pstrName);
    return it == m_names.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    return m_root ? m_root->FindInteractiveAt(pt) : nullptr;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* p) { return AddUnique(m_notifiers, p); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* p) { return RemoveItem(m_notifiers, p); }
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* p) { return AddUnique(m_filters, p); }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* p) { return RemoveItem(m_filters, p); }
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* p) { return AddUnique(m_preFilters, p); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* p) { return RemoveItem(m_preFilters, p); }
bool CPaintManagerUI::AddTranslateAccelerator(ITranslateAccelerator* p) { return AddUnique(m_translators, p); }
bool CPaintManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* p) { return RemoveItem(m_translators, p); }

// Tells every listener about one event. The mouse position is in client coordinates once there is
// a window, in screen coordinates before.
void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = pstrMessage ? pstrMessage : L"";
    msg.pSender = pControl;
    msg.dwTimestamp = ::GetTickCount();
    ::GetCursorPos(&msg.ptMouse);
    if (m_hWndPaint) ::ScreenToClient(m_hWndPaint, &msg.ptMouse);
    msg.wParam = wParam;
    msg.lParam = lParam;
    EventScope scope(*this);
    std::vector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* n : notifiers) {
        // An earlier listener may have removed this one during the round, so it is looked up in
        // the live list again. One added during the round is not in the copy and hears only the
        // next event.
        if (std::find(m_notifiers.begin(), m_notifiers.end(), n) != m_notifiers.end()) n->Notify(msg);
    }
}

// Moves the focus in a fixed order: the old mark is invalidated, a key press in progress is
// dropped, the old control loses the focus, then the new one gets it. Null just takes the focus
// away.
void CPaintManagerUI::SetFocus(CControlUI* pControl, bool fromKeyboard) {
    const WPARAM how = fromKeyboard ? kFocusFromKeyboard : 0;
    if (pControl == m_pFocus) return;
    EventScope scope(*this);
    // Must come while m_pFocus is still the old control, since the area is worked out from it.
    InvalidateFocusMark();
    ShowKeyPress(nullptr);
    if (CControlUI* old = m_pFocus) {
        // Cleared before the handlers run, so a handler that calls SetFocus itself does not send
        // the old control a second KillFocus.
        m_pFocus = nullptr;
        DeliverEvent(old, UIEvent::KillFocus);
        SendNotify(old, DUI_MSGTYPE_KILLFOCUS, how);
    }
    // Tested after the old control's handlers, as they may have hidden or disabled the new one. A
    // control that fails the test does not get the focus, though the old one has already lost it.
    if (pControl && pControl->GetManager() == this && pControl->IsVisible() && pControl->IsEnabled()) {
        m_pFocus = pControl;
        InvalidateFocusMark();
        NotifyAccessibleEvent(this, pControl, EVENT_OBJECT_FOCUS);
        DeliverEvent(pControl, UIEvent::SetFocus);
        SendNotify(pControl, DUI_MSGTYPE_SETFOCUS, how);
    }
}

std::vector<CControlUI*> CPaintManagerUI::GetKeyboardStops() const {
    std::vector<CControlUI*> stops;
    if (!m_root) return stops;
    m_root->ForEach([&](CControlUI* c) {
        if (c->IsKeyboardStop()) stops.push_back(c);
    });
    // Runs parallel to stops: ReadingOrder answers with indices, so an order of 2, 0, 1 puts the
    // third stop first. The positions must be up to date, which is why MoveFocus lays out
    // beforehand.
    std::vector<RECT> rects;
    rects.reserve(stops.size());
    for (CControlUI* c : stops) rects.push_back(c->GetPos());
    std::vector<CControlUI*> ordered;
    ordered.reserve(stops.size());
    for (size_t i : ReadingOrder(rects)) ordered.push_back(stops[i]);
    return ordered;
}

bool CPaintManagerUI::MoveFocus(bool forward) {
    if (m_bNeedUpdate) UpdateLayout();  // positions decide the order
    const std::vector<CControlUI*> stops = GetKeyboardStops();
    const auto at = std::find(stops.begin(), stops.end(), m_pFocus);
    // With the focus on the third of five stops this is 2; -1 says that the focus is on none of
    // them.
    const int current = at == stops.end() ? -1 : int(at - stops.begin());
    const int next = StepFocus(int(stops.size()), current, forward);
    // A move by keyboard turns the mark on. It is invalidated here as well because SetFocus
    // returns at once when the only stop already has the focus, and the mark would not appear.
    if (!m_bShowFocusMark) {
        m_bShowFocusMark = true;
        InvalidateFocusMark();
    }
    if (next < 0) return false;
    SetFocus(stops[size_t(next)], true);
    return true;
}

namespace {
// The first shown, enabled control the test accepts, in document order.
CControlUI* FindShown(CControlUI* root, bool (CControlUI::*test)() const) {
    CControlUI* found = nullptr;
    if (root) {
        root->ForEach([&](CControlUI* c) {
            // ForEach visits the whole tree, so the test on found is what keeps the first match
            // from being replaced by a later one.
            if (!found && (c->*test)() && c->IsVisible() && c->IsEnabled()) found = c;
        });
    }
    return found;
}
}  // namespace

// Searched anew at each call, so a button hidden or disabled since the last key is passed over.
// Null when there is none, which PressControl accepts.
CControlUI* CPaintManagerUI::FindDefaultButton() const { return FindShown(m_root.get(), &CControlUI::IsDefaultButton); }
CControlUI* CPaintManagerUI::FindCancelButton() const { return FindShown(m_root.get(), &CControlUI::IsCancelButton); }

// The mark lies around the control, so that it shows on a check box as small as its tick; its
// line is one design pixel wide, as the system's.
constexpr LONG kFocusMarkOutset = 3;
constexpr LONG kFocusMarkLine = 1;

void CPaintManagerUI::InvalidateFocusMark() {
    if (!m_pFocus || !m_bShowFocusMark) return;
    RECT rc = m_pFocus->GetPos();
    // Covers the gap and the line together: with Scale leaving the values as they are, 3 + 1 = 4
    // pixels on each side.
    const LONG reach = Scale(kFocusMarkOutset) + Scale(kFocusMarkLine);
    ::InflateRect(&rc, reach, reach);
    Invalidate(rc);
}

void CPaintManagerUI::PaintFocusMark(Gdiplus::Graphics& g) {
    if (!m_bShowFocusMark || !m_pFocus || !m_pFocus->IsVisible()) return;
    RECT rc = m_pFocus->GetPos();
    const LONG outset = Scale(kFocusMarkOutset), line = std::max<LONG>(1, Scale(kFocusMarkLine));
    ::InflateRect(&rc, outset, outset);
    // A dotted frame in the skin's own colour ("focuscolor"). A line wider than a pixel lies
    // inside the frame's rectangle, as the one-pixel line does.
    Gdiplus::Pen pen{Gdiplus::Color(m_dwFocusColor), static_cast<Gdiplus::REAL>(line)};
    pen.SetDashStyle(Gdiplus::DashStyleDot);
    // Without smoothing the dots fill whole pixels instead of blurring across two. The caller's
    // mode is put back at the end.
    const Gdiplus::SmoothingMode smoothing = g.GetSmoothingMode();
    g.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    if (line == 1) {
        // A one-pixel pen draws on the far edge as well, hence the - 1. A control at {10,10,30,30}
        // grows to {7,7,33,33}; a width of 25 puts the right line in column 32, the last one
        // inside.
        g.DrawRectangle(&pen, Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left - 1, rc.bottom - rc.top - 1));
    } else {
        pen.SetAlignment(Gdiplus::PenAlignmentInset);
        g.DrawRectangle(&pen, Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
    }
    g.SetSmoothingMode(smoothing);
}

// At most one control looks pressed by key: the former is let up before the new one goes down, and
// null only lets up. A control without the "Button" interface shows nothing but is still
// remembered, so the release of the key presses it.
void CPaintManagerUI::ShowKeyPress(CControlUI* pControl) {
    auto face = [](CControlUI* c) { return c ? static_cast<CButtonUI*>(c->GetInterface(L"Button")) : nullptr; };
    if (CButtonUI* was = face(m_pKeyPressed)) was->ShowKeyPressed(false);
    m_pKeyPressed = pControl;
    if (CButtonUI* now = face(pControl)) now->ShowKeyPressed(true);
}

// False means nothing was pressed: the control was null, hidden or disabled. The Cancel key relies
// on this to close the window instead.
bool CPaintManagerUI::PressControl(CControlUI* pControl) {
    if (!pControl || !pControl->IsVisible() || !pControl->IsEnabled()) return false;
    EventScope scope(*this);
    pControl->Activate();
    return true;
}

bool CPaintManagerUI::OnKey(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Bit 30 says the key was already down, which on a key-down message means auto-repeat. It is
    // set on every key-up too, so only the key-down part below uses it.
    const bool repeat = (lParam & (1 << 30)) != 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool ctrlOrAlt = ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
    const KeyAction action = KeyActionFor(UINT(wParam), shift, ctrlOrAlt);
    // The focus may sit on a control that has since gone or been switched off: it takes no key.
    CControlUI* focused = m_pFocus && m_pFocus->IsKeyboardStop() ? m_pFocus : nullptr;
    if (uMsg == WM_KEYUP) {
        // A release without a press begun here is not taken, for example when the focus moved
        // while the key was held, as SetFocus drops the press.
        if (action != KeyAction::PressFocused || !m_pKeyPressed) return false;
        CControlUI* pressed = m_pKeyPressed;
        ShowKeyPress(nullptr);
        // As with the system's buttons, Space presses at its release.
        if (pressed == focused) PressControl(pressed);
        return true;
    }
    switch (action) {
    case KeyAction::FocusNext:
    case KeyAction::FocusPrevious:
        MoveFocus(action == KeyAction::FocusNext);
        return true;
    case KeyAction::PressFocused:
        // Repeats leave the pressed look as it is but are still taken, so holding the key does not
        // pass it on to anyone else.
        if (!repeat) ShowKeyPress(focused);
        return focused != nullptr;
    case KeyAction::PressDefault: {
        // Holding the key presses the button once, not once for each repeat.
        if (repeat) return true;
        // A focused push button is the default while it has the focus; on a check box Enter
        // goes to the page's default button.
        CControlUI* target = focused && focused->GetInterface(L"Button") && !focused->GetInterface(L"Option")
                                 ? focused
                                 : FindDefaultButton();
        PressControl(target);
        return true;
    }
    case KeyAction::Cancel:
        if (repeat) return true;
        // With no usable cancel button the window is asked to close as from its title bar, so its
        // WM_CLOSE handling still decides. The window may be gone when the call returns; nothing
        // after it may use the members.
        if (!PressControl(FindCancelButton())) ::SendMessageW(m_hWndPaint, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    default:
        return false;
    }
}

// Can be called from any thread and returns before the task runs. False means the task was not
// queued and will not run: there is no window yet, it has gone, or the message could not be
// posted.
bool CPaintManagerUI::PostTask(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(m_taskLock);
    if (!m_hWndTasks) return false;
    m_tasks.push_back(std::move(task));
    // Only the step from empty to one task posts a message, since RunPendingTasks takes all that
    // are waiting: three tasks queued before the window gets round to them cost one message. If
    // the post fails the task is taken out again, or later ones would wait for a message that is
    // not coming.
    if (m_tasks.size() == 1 && !::PostMessageW(m_hWndTasks, TaskMessage(), 0, 0)) {
        m_tasks.pop_back();
        return false;
    }
    return true;
}

bool CPaintManagerUI::IsToolkitMessage(UINT uMsg) {
    return uMsg == TaskMessage() || uMsg == LayoutMessage() || uMsg == LayeredPaintMessage();
}

size_t CPaintManagerUI::PendingTaskCount() const {
    std::lock_guard<std::mutex> lock(m_taskLock);
    return m_tasks.size();
}

// Takes the whole queue under the lock and runs it without, in the order of posting. A task may
// therefore call PostTask without blocking itself; the new task finds an empty queue, posts a
// message and runs in a later round.
void CPaintManagerUI::RunPendingTasks() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        tasks.swap(m_tasks);
    }
    EventScope scope(*this);
    for (auto& task : tasks) {
        // Calling an empty std::function would throw.
        if (task) task();
    }
}

void CPaintManagerUI::DropPendingTasks() {
    // Declared outside the locked block so that the tasks are destroyed after the lock is
    // released: what they captured may call back into the manager as it dies.
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        tasks.swap(m_tasks);
        // Cleared under the same lock that empties the queue, so no task can slip in between;
        // PostTask refuses from here on.
        m_hWndTasks = nullptr;
    }
}

void CPaintManagerUI::Invalidate() { Invalidate(kEverything); }

void CPaintManagerUI::Invalidate(const RECT& rc) {
    if (!m_hWndPaint || ::IsRectEmpty(&rc)) return;
    // A layered window gets its picture through UpdateLayeredWindow, not through WM_PAINT, so the
    // manager gathers the changed area itself.
    if (m_bLayered) {
        AddRect(m_rcDirty, rc);
        ScheduleLayeredPaint();
    } else {
        ::InvalidateRect(m_hWndPaint, &rc, FALSE);
    }
}

// Any number of calls before the message arrives lead to one layout. If the post fails the flag
// stays false and the next call tries again; Render also lays out when it finds the layout still
// due.
void CPaintManagerUI::NeedUpdate() {
    m_bNeedUpdate = true;
    Invalidate();
    if (!m_bLayoutPending && m_hWndPaint) m_bLayoutPending = ::PostMessageW(m_hWndPaint, LayoutMessage(), 0, 0) != FALSE;
}

void CPaintManagerUI::UpdateLayout() {
    if (!m_root || !m_hWndPaint) return;
    RECT rc{};
    // The picture of a layered window covers the whole window, frame included, so its window
    // rectangle is moved to the origin: {100,50,500,350} becomes {0,0,400,300}. Other windows use
    // the client area.
    if (m_bLayered) {
        ::GetWindowRect(m_hWndPaint, &rc);
        ::OffsetRect(&rc, -rc.left, -rc.top);
    } else {
        ::GetClientRect(m_hWndPaint, &rc);
    }
    // Returns with m_bNeedUpdate still set, so the layout is made once the window has a size.
    if (rc.right <= 0 || rc.bottom <= 0) return;
    // Cleared before SetPos: a control that calls NeedUpdate during the layout gets another one.
    m_bNeedUpdate = false;
    EventScope scope(*this);
    m_root->SetPos(rc, false);
}

void CPaintManagerUI::ScheduleLayeredPaint() {
    if (m_bLayeredPaintPending || !m_hWndPaint) return;
    // One paint a frame: changes that come sooner wait for the frame's end, and all of them are
    // drawn together then.
    const long long wait = m_lastLayeredPaintUs + kFrameUs - NowUs();
    if (wait > 1000) {
        m_bFrameTimer = ::SetTimer(m_hWndPaint, kFrameTimerId, UINT(wait / 1000), &CPaintManagerUI::OnFrameTimer) != 0;
        // If no timer could be set, the paint goes by posted message below rather than being lost.
        m_bLayeredPaintPending = m_bFrameTimer;
        if (m_bLayeredPaintPending) return;
    }
    m_bLayeredPaintPending = ::PostMessageW(m_hWndPaint, LayeredPaintMessage(), 0, 0) != FALSE;
}

void CALLBACK CPaintManagerUI::OnFrameTimer(HWND hWnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hWnd, id);
    // A timer callback gets only the window handle, so the manager is found through the thread's
    // list. The timer would repeat, which is why it is killed first.
    for (CPaintManagerUI* pm : ThreadManagers()) {
        if (pm->m_hWndPaint != hWnd || !pm->m_bFrameTimer) continue;
        pm->m_bFrameTimer = false;
        pm->m_bLayeredPaintPending = false;
        if (pm->m_bLayered) pm->PaintLayered();
        // Leaves the loop straight after painting, as the paint runs control code that may change
        // the list being walked.
        return;
    }
}

void CPaintManagerUI::SetLayered(bool bLayered) {
    m_bLayered = bLayered;
    if (!m_hWndPaint) return;
    LONG_PTR ex = ::GetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE);
    ex = bLayered ? (ex | WS_EX_LAYERED) : (ex & ~LONG_PTR(WS_EX_LAYERED));
    ::SetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE, ex);
    // The two kinds of window are laid out in different areas, window or client, so the old
    // positions no longer hold.
    NeedUpdate();
}

// Names are compared without regard to case, unknown ones are ignored, and null counts as empty
// text. A colour that cannot be read becomes opaque black, 0xFF000000.
void CPaintManagerUI::SetWindowAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString name = pstrName ? pstrName : L"", value = pstrValue ? pstrValue : L"";
    auto is = [&](const wchar_t* n) { return _wcsicmp(name.c_str(), n) == 0; };
    if (is(L"size")) { SIZE s = ParseSize(value); SetInitSize(s.cx, s.cy); }
    else if (is(L"sizebox")) SetSizeBox(ParseRect(value));
    else if (is(L"caption")) SetCaptionRect(ParseRect(value));
    else if (is(L"mininfo")) { SIZE s = ParseSize(value); SetMinInfo(s.cx, s.cy); }
    else if (is(L"maxinfo")) { SIZE s = ParseSize(value); SetMaxInfo(s.cx, s.cy); }
    else if (is(L"bktrans")) SetLayered(ParseBool(value));
    else if (is(L"layeredimage")) SetLayeredImage(value.c_str());
    else if (is(L"defaultfontcolor")) SetDefaultTextColor(ParseColor(value).value_or(0xFF000000));
    else if (is(L"focuscolor")) m_dwFocusColor = ParseColor(value).value_or(0xFF000000);
    else if (is(L"showshadow") || is(L"shadowimage") || is(L"shadowcorner")) {
        // Made at the first shadow attribute, whichever comes first; a window without any has no
        // shadow object.
        if (!m_shadow) m_shadow = std::make_unique<CShadowUI>(this);
        if (is(L"showshadow")) m_shadow->ShowShadow(ParseBool(value));
        else if (is(L"shadowimage")) m_shadow->SetImage(value.c_str());
        else m_shadow->SetShadowCorner(ParseRect(value));
    }
}

void CPaintManagerUI::AddFont(int id, const TFontInfo& font, bool bDefault) {
    FontEntry& e = m_fonts[id];
    e.info = font;
    e.font.reset();
    // The first font added becomes the default even if it does not ask to, so an unknown id has
    // something to fall back on.
    if (bDefault || m_iDefaultFont < 0) m_iDefaultFont = id;
    Invalidate();
}

// Falls back from the id to the default font and then to null, where GetFont would use its
// fallback entry.
const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
    auto it = m_fonts.find(id);
    if (it == m_fonts.end()) it = m_fonts.find(m_iDefaultFont);
    return it == m_fonts.end() ? nullptr : &it->second.info;
}

// Makes the font at first use and keeps it. The manager owns the result, and SetDpi or an AddFont
// with the same id destroys it, so callers must not hold on to the pointer.
Gdiplus::Font* CPaintManagerUI::GetFont(int id) {
    EnsureGdiplus();
    auto it = m_fonts.find(id);
    if (it == m_fonts.end()) it = m_fonts.find(m_iDefaultFont);
    FontEntry& e = it == m_fonts.end() ? m_fallbackFont : it->second;
    if (!e.font) {
        const LONG pixels = std::max<LONG>(1, Scale(e.info.iSize));
        LOGFONTW lf{};
        // A negative height asks for the character height without the extra space above it, the
        // same measure as the UnitPixel size further down.
        lf.lfHeight = -pixels;
        lf.lfWeight = e.info.bBold ? FW_BOLD : FW_NORMAL;
        lf.lfUnderline = e.info.bUnderline;
        lf.lfItalic = e.info.bItalic;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = ANTIALIASED_QUALITY;
        // Copies at most 31 characters; the zeroed structure supplies the terminator.
        wcsncpy(lf.lfFaceName, e.info.sFontName.c_str(), LF_FACESIZE - 1);
        HDC dc = ::GetDC(nullptr);
        e.font = std::make_unique<Gdiplus::Font>(dc, &lf);
        ::ReleaseDC(nullptr, dc);
        // GDI+ refuses fonts that are not TrueType or OpenType, and an empty name would leave the
        // choice to GDI. Both get the generic sans serif in the same size and style.
        if (e.font->GetLastStatus() != Gdiplus::Ok || e.info.sFontName.empty()) {
            INT style = (e.info.bBold ? Gdiplus::FontStyleBold : 0) | (e.info.bUnderline ? Gdiplus::FontStyleUnderline : 0) |
                        (e.info.bItalic ? Gdiplus::FontStyleItalic : 0);
            e.font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), Gdiplus::REAL(pixels),
                                                     style, Gdiplus::UnitPixel);
        }
    }
    return e.font.get();
}

CPaintManagerUI::ScaledImage CPaintManagerUI::GetScaledImage(const CDuiString& name) {
    if (!m_skin || name.empty()) return {};
    const int want = ScalePercent(m_dpi);
    auto known = m_imageScales.find({name, want});
    // What is remembered is the chosen scale, not the image. 0 stands for "no variant found", so a
    // missing image is searched for only once at each density.
    if (known == m_imageScales.end()) {
        // Only the chosen variant is decoded: the others are never read.
        int chosen = 0;
        for (int scale : ImageScalePreference(want)) {
            if (m_skin->GetImage(ImageNameAtScale(name, scale))) {
                chosen = scale;
                break;
            }
        }
        known = m_imageScales.emplace(std::make_pair(name, want), chosen).first;
    }
    if (known->second == 0) return {};
    return {m_skin->GetImage(ImageNameAtScale(name, known->second)), known->second};
}

void CPaintManagerUI::Render(void* bits, int width, int height) { Render(bits, width, height, RECT{0, 0, width, height}); }

// Draws one part of the picture. The bits must hold width * height pixels of 32 bits, top row
// first, without padding.
void CPaintManagerUI::Render(void* bits, int width, int height, const RECT& rc) {
    EnsureGdiplus();
    // The layout comes before the check of the bits, so a call with null bits still lays the tree
    // out at the given size.
    if (m_root && m_bNeedUpdate) {
        m_bNeedUpdate = false;
        m_root->SetPos({0, 0, width, height}, false);
    }
    RECT part{0, 0, width, height};
    if (!bits || !::IntersectRect(&part, &part, &rc)) return;
    const PaintTarget target{static_cast<uint32_t*>(bits), width, height};
    // The part starts empty: transparent in a layered window, white in any other.
    const uint32_t empty = m_bLayered ? 0u : 0xFFFFFFFFu;
    for (LONG y = part.top; y < part.bottom; ++y) {
        uint32_t* row = target.bits + size_t(y) * size_t(width);
        std::fill(row + part.left, row + part.right, empty);
    }
    // GDI+ draws straight into the caller's memory. The format has the colours already multiplied
    // by alpha, as UpdateLayeredWindow needs them.
    Gdiplus::Bitmap canvas(width, height, width * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
    Gdiplus::Graphics g(&canvas);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    // Only the part was cleared. Without the clip, half-transparent drawing outside it would be
    // laid over its own earlier result and grow denser with each paint.
    g.SetClip(ToGdiRect(part));
    // Points to a local, so it holds only for the time of this call and is cleared before
    // returning.
    m_pPaintTarget = &target;
    RECT all{0, 0, width, height};
    if (!m_sLayeredImage.empty()) DrawImageDescription(g, this, all, m_sLayeredImage);
    if (m_root && m_root->IsVisible()) m_root->DoPaint(g, part);
    PaintFocusMark(g);
    m_pPaintTarget = nullptr;
}

void CPaintManagerUI::Paint(HDC hdc, const RECT& rcPaint) {
    RECT rc;
    ::GetClientRect(m_hWndPaint, &rc);
    if (rc.right <= 0 || rc.bottom <= 0) return;
    RECT part;
    if (!::IntersectRect(&part, &rc, &rcPaint)) return;
    // A new buffer gets only the requested part drawn, which is enough: nothing else is copied to
    // the window, and each later paint draws its own part first.
    if (!m_buffer || !m_buffer->Fits(rc.right, rc.bottom)) {
        m_buffer.reset();
        m_buffer = std::make_unique<PaintBuffer>(rc.right, rc.bottom);
        if (!m_buffer->Ok()) {
            m_buffer.reset();
            return;
        }
    }
    Render(m_buffer->Bits(), rc.right, rc.bottom, part);
    ::GdiFlush();
    ::BitBlt(hdc, part.left, part.top, part.right - part.left, part.bottom - part.top, m_buffer->Dc(), part.left,
             part.top, SRCCOPY);
}

void CPaintManagerUI::PaintLayered() {
    RECT rc;
    ::GetWindowRect(m_hWndPaint, &rc);
    SIZE size{rc.right - rc.left, rc.bottom - rc.top};
    if (size.cx <= 0 || size.cy <= 0) return;
    RECT all{0, 0, size.cx, size.cy};
    if (!m_buffer || !m_buffer->Fits(size.cx, size.cy)) {
        // A new size: everything is drawn anew.
        m_buffer.reset();
        m_buffer = std::make_unique<PaintBuffer>(size.cx, size.cy);
        if (!m_buffer->Ok()) {
            m_buffer.reset();
            return;
        }
        m_rcDirty = all;
    }
    RECT dirty;
    // Nothing changed inside the window, so there is nothing to send.
    if (!::IntersectRect(&dirty, &all, &m_rcDirty)) return;
    // Emptied before drawing, so that a control invalidated while it paints is kept for the next
    // frame.
    m_rcDirty = RECT{};
    m_lastLayeredPaintUs = NowUs();
    Render(m_buffer->Bits(), size.cx, size.cy, dirty);
    ::GdiFlush();
    POINT dst{rc.left, rc.top}, src{0, 0};
    // 255 adds no fading of the whole window; the alpha of each pixel alone decides.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Only the changed part travels to the screen; the rest of the window stays as it was.
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof(info);
    info.pptDst = &dst;
    info.psize = &size;
    info.hdcSrc = m_buffer->Dc();
    info.pptSrc = &src;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &dirty;
    // The plain call sends the whole picture instead of the changed part. It is complete, because
    // the buffer keeps what earlier paints drew.
    if (!::UpdateLayeredWindowIndirect(m_hWndPaint, &info))
        ::UpdateLayeredWindow(m_hWndPaint, nullptr, &dst, &size, m_buffer->Dc(), &src, 0, &blend, ULW_ALPHA);
}

// The old control gets its MouseLeave before the new one gets MouseEnter. No EventScope is opened
// here: the callers hold one.
void CPaintManagerUI::SetHot(CControlUI* pControl, POINT pt) {
    if (pControl == m_pHot) return;
    TEventUI e;
    e.ptMouse = pt;
    e.dwTimestamp = ::GetTickCount();
    if (CControlUI* old = m_pHot) {
        m_pHot = nullptr;
        e.Type = UIEvent::MouseLeave;
        e.pSender = old;
        old->DoEvent(e);
    }
    m_pHot = pControl;
    if (pControl) {
        e.Type = UIEvent::MouseEnter;
        e.pSender = pControl;
        pControl->DoEvent(e);
    }
}

bool CPaintManagerUI::TranslateAccelerator(LPMSG pMsg) {
    std::vector<ITranslateAccelerator*> list = m_translators;
    for (ITranslateAccelerator* t : list) {
        // S_OK means the key was used; any other result passes it to the next translator.
        if (t->TranslateAccelerator(pMsg) == S_OK) return true;
    }
    return false;
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    return OfferToFilters(m_preFilters, uMsg, wParam, lParam, lRes);
}

// True means the message is answered and lRes holds the result; false leaves it to further
// handling. The toolkit's own messages come before the filters, so a filter never sees them; the
// filters come before the shadow and the cases below.
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!m_hWndPaint) return false;
    if (uMsg == TaskMessage()) {
        RunPendingTasks();
        lRes = 0;
        return true;
    }
    if (uMsg == LayoutMessage()) {
        // Reset first, so that a NeedUpdate during the layout can post a new message. The layout
        // itself may already have been done by a paint or by WM_SIZE.
        m_bLayoutPending = false;
        if (m_bNeedUpdate) UpdateLayout();
        lRes = 0;
        return true;
    }
    if (uMsg == LayeredPaintMessage()) {
        m_bLayeredPaintPending = false;
        if (m_bLayered) PaintLayered();
        lRes = 0;
        return true;
    }
    if (OfferToFilters(m_filters, uMsg, wParam, lParam, lRes)) return true;
    if (m_shadow) m_shadow->OnOwnerMessage(uMsg, wParam, lParam);

    switch (uMsg) {
    case WM_ERASEBKGND:
        // Claims the background is erased: the buffer covers every pixel of the painted part, and
        // erasing first would flicker.
        lRes = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(m_hWndPaint, &ps);
        // BeginPaint and EndPaint still have to run, or the system would go on sending WM_PAINT;
        // the picture itself takes the layered path.
        if (m_bLayered) Invalidate();
        else Paint(hdc, ps.rcPaint);
        ::EndPaint(m_hWndPaint, &ps);
        lRes = 0;
        return true;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam), kEverything);
        lRes = 0;
        return true;
    case WM_SIZE:
        // A minimised window keeps its layout. Otherwise it is laid out at once, so the controls
        // are in place before the next paint; the posted message then finds nothing to do.
        if (wParam != SIZE_MINIMIZED) {
            NeedUpdate();
            UpdateLayout();
        }
        return false;
    case WM_SHOWWINDOW:
        NeedUpdate();
        return false;
    case WM_DPICHANGED: {
        // The window moved to a screen of another density, or the user changed it: the new
        // density in wParam, and the place the system suggests for the window at it.
        SetDpi(LOWORD(wParam));
        // Comes after SetDpi, so that the WM_SIZE caused by the move lays out at the new density.
        if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
            ::SetWindowPos(m_hWndPaint, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        lRes = 0;
        return true;
    }
    case WM_MOUSEMOVE: {
        // The system reports one leave for each request, so tracking is asked for again at the
        // first move after every WM_MOUSELEAVE.
        if (!m_bMouseTracking) {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWndPaint, 0};
            m_bMouseTracking = ::TrackMouseEvent(&tme) != FALSE;
        }
        // These macros keep the sign: with the mouse captured, a point left of the window can be
        // -5, which LOWORD would read as 65531.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        EventScope scope(*this);
        SetHot(FindControl(pt), pt);
        // The pushed control follows the mouse even outside its own area, as a drag needs.
        if (m_pPushed) {
            DeliverEvent(m_pPushed, UIEvent::MouseMove, pt, wParam);
        }
        return false;
    }
    case WM_MOUSELEAVE: {
        m_bMouseTracking = false;
        EventScope scope(*this);
        // While a control is pushed the capture keeps bringing moves, so the hot control is left
        // to them.
        if (!m_pPushed) SetHot(nullptr, POINT{-1, -1});
        return false;
    }
    // A double click counts as one more press, so fast clicking gives a ButtonDown for each click.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        CControlUI* pControl = FindControl(pt);
        if (!pControl) return false;
        EventScope scope(*this);
        ::SetCapture(m_hWndPaint);
        m_pPushed = pControl;
        SetHot(pControl, pt);
        DeliverEvent(pControl, UIEvent::ButtonDown, pt, wParam, lParam);
        // The handler may have ended the press or replaced the tree, both of which clear
        // m_pPushed; the focus then stays where the handler put it.
        if (m_pPushed == pControl) SetFocus(pControl);
        lRes = 0;
        return true;
    }
    case WM_LBUTTONUP: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        CControlUI* pControl = m_pPushed;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: that case would
        // otherwise take this normal release for a lost capture.
        m_pPushed = nullptr;
        if (::GetCapture() == m_hWndPaint) ::ReleaseCapture();
        if (!pControl) return false;
        EventScope scope(*this);
        DeliverEvent(pControl, UIEvent::ButtonUp, pt, wParam, lParam);
        lRes = 0;
        return true;
    }
    case WM_CAPTURECHANGED:
        // lParam names the window that gains the capture; this window taking it again is no loss.
        if (m_pPushed && reinterpret_cast<HWND>(lParam) != m_hWndPaint) {
            // Capture taken away: the press ends without a click.
            CControlUI* pControl = m_pPushed;
            m_pPushed = nullptr;
            EventScope scope(*this);
            TEventUI e;
            e.Type = UIEvent::ButtonUp;
            e.pSender = pControl;
            e.ptMouse = POINT{-1, -1};
            pControl->DoEvent(e);
        }
        return false;
    case WM_GETOBJECT:
        // Made when a client first asks for it and kept until the window goes.
        if (!m_accessible) m_accessible = CreateWindowAccessible(this);
        return AnswerGetObject(m_accessible, wParam, lParam, lRes);
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (OnKey(uMsg, wParam, lParam)) {
            lRes = 0;
            return true;
        }
        return false;
    case WM_SETCURSOR:
        // Only over the client area; the frame keeps the system's sizing cursors.
        if (LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
            lRes = TRUE;
            return true;
        }
        return false;
    case WM_DESTROY:
        // At this point the window and its children still exist, so controls can clean up against
        // live handles.
        ReleaseRoot();
        return false;
    case WM_NCDESTROY: {
        // Tasks still queued for this window would never run: free them.
        DropPendingTasks();
        if (m_bFrameTimer) ::KillTimer(m_hWndPaint, kFrameTimerId);
        m_bFrameTimer = m_bLayeredPaintPending = false;
        m_buffer.reset();
        m_shadow.reset();
        // A reader that still holds the window's object gets "not connected" from now on.
        DisconnectWindowAccessible(m_accessible);
        m_accessible = nullptr;
        RemoveItem(ThreadManagers(), this);
        // Comes last, because the timer above is killed through this handle. With it null,
        // MessageHandler, Invalidate and UpdateLayout do nothing more.
        m_hWndPaint = nullptr;
        return false;
    }
    default:
        return false;
    }
}

}  // namespace WindowKit
