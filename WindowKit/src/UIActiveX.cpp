/*
 * Hosts a COM control inside a layout. CActiveXUI makes a child window, creates the COM object and
 * gives it a CActiveXSite, through which the object asks about its surroundings. Creation needs a
 * class ID and a manager with a paint window, so setting the ID, initialising and positioning can
 * each bring it about. From then on, changes of position and visibility are passed on to the child
 * window. Teardown runs object, site, window, because the object may still call the site while it
 * closes.
 */
#include "WindowKit/UIActiveX.h"

#include <ocidl.h>

#include <atomic>

#include "Render.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {
namespace {

constexpr wchar_t kHostClass[] = L"WindowKitActiveXHost";

bool RegisterHostClass() {
    static const bool ok = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = CPaintManagerUI::GetInstance();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kHostClass;
        // A name that is already registered counts as success, since the class can be used then
        // too.
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return ok;
}

}  // namespace

// The container side of the hosted control: client site, in-place site and frame, plus the
// owner's host extension; one COM identity, reference counted. The owner holds one reference
// and detaches the site when the control goes; whoever still holds it then gets inert answers.
class CActiveXSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    explicit CActiveXSite(CActiveXUI* owner) : m_owner(owner) {
        // The owner's m_pSite is not assigned until this constructor returns, so QueryHost finds
        // nothing yet; an extension that needs the site must use the pointer passed here.
        m_extension = owner->CreateHostExtension(static_cast<IOleClientSite*>(this));
    }
    // Runs from ReleaseControl and again from the destructor. The second run finds the owner and
    // active object cleared, but the extension is still there, so its Detach must stand being
    // called twice.
    void Detach() {
        m_owner = nullptr;
        if (m_extension) m_extension->Detach();
        if (m_active) m_active->Release();
        m_active = nullptr;
    }
    // Returned without an added reference: the caller must not release it, and it may go when the
    // control sets another active object.
    IOleInPlaceActiveObject* ActiveObject() const { return m_active; }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is inherited through three bases. COM identity demands the same pointer for
        // each IUnknown query, so the IOleClientSite one is used throughout.
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *ppv = static_cast<IOleInPlaceSite*>(this);
        else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) *ppv = static_cast<IOleInPlaceFrame*>(this);
        else if (m_extension) *ppv = m_extension->FindInterface(riid);
        if (!*ppv) return E_NOINTERFACE;
        // The reference is counted on the site even when the extension supplied the interface, so
        // the extension's interfaces have to pass their Release on to the site.
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override {
        // The count is kept in a local because m_refs can't be read once the object has deleted
        // itself.
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    // IOleClientSite
    STDMETHOD(SaveObject)() override { return E_NOTIMPL; }
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** ppmk) override {
        if (ppmk) *ppmk = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetContainer)(IOleContainer** ppContainer) override {
        if (ppContainer) *ppContainer = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD(ShowObject)() override { return S_OK; }
    STDMETHOD(OnShowWindow)(BOOL) override { return S_OK; }
    STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }
    // IOleWindow
    STDMETHOD(GetWindow)(HWND* phwnd) override {
        if (!phwnd) return E_POINTER;
        *phwnd = m_owner ? m_owner->GetHostWindow() : nullptr;
        return *phwnd ? S_OK : E_FAIL;
    }
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
    // IOleInPlaceSite
    STDMETHOD(CanInPlaceActivate)() override { return m_owner ? S_OK : S_FALSE; }
    STDMETHOD(OnInPlaceActivate)() override { return S_OK; }
    STDMETHOD(OnUIActivate)() override { return S_OK; }
    STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) override {
        if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect) return E_POINTER;
        *ppFrame = static_cast<IOleInPlaceFrame*>(this);
        // The frame pointer is handed out with its own reference, which the control releases. The
        // null document window tells it that frame and document window are the same.
        AddRef();
        *ppDoc = nullptr;
        // Both rectangles are the host's client area, so the control fills its host: 300 by 200
        // gives 0, 0, 300, 200. Without a host they stay empty.
        RECT rc{};
        if (m_owner && m_owner->GetHostWindow()) ::GetClientRect(m_owner->GetHostWindow(), &rc);
        *lprcPosRect = rc;
        *lprcClipRect = rc;
        if (lpFrameInfo) {
            lpFrameInfo->fMDIApp = FALSE;
            // The frame window is the manager's paint window, the parent of the host window.
            lpFrameInfo->hwndFrame = m_owner && m_owner->GetManager() ? m_owner->GetManager()->GetPaintWindow() : nullptr;
            lpFrameInfo->haccel = nullptr;
            lpFrameInfo->cAccelEntries = 0;
        }
        return S_OK;
    }
    STDMETHOD(Scroll)(SIZE) override { return E_NOTIMPL; }
    STDMETHOD(OnUIDeactivate)(BOOL) override { return S_OK; }
    STDMETHOD(OnInPlaceDeactivate)() override { return S_OK; }
    STDMETHOD(DiscardUndoState)() override { return E_NOTIMPL; }
    STDMETHOD(DeactivateAndUndo)() override { return E_NOTIMPL; }
    STDMETHOD(OnPosRectChange)(LPCRECT) override { return S_OK; }
    // IOleInPlaceUIWindow
    STDMETHOD(GetBorder)(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR) override {
        // The new object is referenced before the old one is released, so setting the same object
        // again can't drop its last reference in between. Null just clears the entry.
        if (pActiveObject) pActiveObject->AddRef();
        if (m_active) m_active->Release();
        m_active = pActiveObject;
        return S_OK;
    }
    // IOleInPlaceFrame
    STDMETHOD(InsertMenus)(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHOD(SetMenu)(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHOD(RemoveMenus)(HMENU) override { return S_OK; }
    STDMETHOD(SetStatusText)(LPCOLESTR) override { return S_OK; }
    STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
    STDMETHOD(TranslateAccelerator)(LPMSG, WORD) override { return S_FALSE; }

private:
    // Private, so a site can only live on the heap and end through Release.
    ~CActiveXSite() { Detach(); }
    std::atomic<ULONG> m_refs{1};
    // Not a counted reference: it is null after Detach, and the methods that use it test for that
    // first.
    CActiveXUI* m_owner;
    std::unique_ptr<CActiveXHostExtension> m_extension;
    IOleInPlaceActiveObject* m_active = nullptr;
};

CActiveXUI::CActiveXUI() = default;

// The qualified name states that this class's own version runs; parts of a derived class are
// already destroyed here.
CActiveXUI::~CActiveXUI() { CActiveXUI::ReleaseControl(); }

LPCTSTR CActiveXUI::GetClass() const { return L"ActiveXUI"; }

LPVOID CActiveXUI::GetInterface(LPCTSTR pstrName) {
    return pstrName && _wcsicmp(pstrName, L"ActiveX") == 0 ? this : CControlUI::GetInterface(pstrName);
}

void CActiveXUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // When the manager already has its window, "clsid" creates the control at once, so
    // "delaycreate" has to be set before it to have an effect on that.
    if (pstrName && _wcsicmp(pstrName, L"clsid") == 0) CreateControl(pstrValue);
    else if (pstrName && _wcsicmp(pstrName, L"delaycreate") == 0) SetDelayCreate(ParseBool(pstrValue ? pstrValue : L""));
    else CControlUI::SetAttribute(pstrName, pstrValue);
}

bool CActiveXUI::CreateControl(LPCTSTR pstrCLSID) {
    CLSID clsid{};
    if (!pstrCLSID || FAILED(::CLSIDFromString(const_cast<LPOLESTR>(pstrCLSID), &clsid))) return false;
    return CreateControl(clsid);
}

// True can also mean that the class ID was merely stored; DoInit or SetPos then creates the object
// later. Callers that need the object must check with GetControl.
bool CActiveXUI::CreateControl(const CLSID& clsid) {
    m_clsid = clsid;
    if (!m_bDelayCreate && m_pManager && m_pManager->GetPaintWindow()) return DoCreateControl();
    return true;
}

HRESULT CActiveXUI::GetControl(const IID& iid, LPVOID* ppRet) {
    if (!ppRet) return E_POINTER;
    *ppRet = nullptr;
    // On success the caller owns a reference and must release it.
    return m_pUnk ? m_pUnk->QueryInterface(iid, ppRet) : E_NOINTERFACE;
}

// With null the site answers for its own interfaces alone.
std::unique_ptr<CActiveXHostExtension> CActiveXUI::CreateHostExtension(IUnknown*) { return nullptr; }

// Asks the site, the container's side, where GetControl asks the hosted object.
HRESULT CActiveXUI::QueryHost(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return m_pSite ? m_pSite->QueryInterface(riid, ppv) : E_NOINTERFACE;
}

void CActiveXUI::DoInit() {
    if (!m_bDelayCreate && m_clsid != CLSID{}) DoCreateControl();
}

bool CActiveXUI::DoCreateControl() {
    // m_bCreated records an attempt, not a success: after a failed one, later calls return false
    // at once instead of trying again at every layout pass. ReleaseControl clears it.
    if (m_bCreated) return m_pUnk != nullptr;
    // Leaving here doesn't count as an attempt, so a call made once the window and class ID are
    // there can still succeed.
    if (!m_pManager || !m_pManager->GetPaintWindow() || m_clsid == CLSID{} || !RegisterHostClass()) return false;
    // Set before the window and object are made, so that a call coming back here during their
    // creation doesn't start a second one.
    m_bCreated = true;
    RECT rc = m_rcItem;
    m_hwndHost = ::CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (IsVisible() ? WS_VISIBLE : 0),
                                   rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                   m_pManager->GetPaintWindow(), nullptr, CPaintManagerUI::GetInstance(), nullptr);
    if (!m_hwndHost) return false;
    // Without the object the host window has no use, so a failure destroys it again.
    if (FAILED(::CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&m_pUnk)))) {
        m_pUnk = nullptr;
        ::DestroyWindow(m_hwndHost);
        m_hwndHost = nullptr;
        return false;
    }
    // The new site starts with one reference, which m_pSite holds until ReleaseControl.
    m_pSite = new CActiveXSite(this);
    // The site comes before initialisation and activation because the object asks it for the
    // window and rectangles as it activates.
    m_pUnk->SetClientSite(static_cast<IOleClientSite*>(m_pSite));
    IPersistStreamInit* persist = nullptr;
    // InitNew gives the object its default state, as there is no saved one to load. Objects
    // without this interface are used as they are.
    if (SUCCEEDED(m_pUnk->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) && persist) {
        persist->InitNew();
        persist->Release();
    }
    RECT rcHost;
    ::GetClientRect(m_hwndHost, &rcHost);
    m_pUnk->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_pSite), 0, m_hwndHost, &rcHost);
    // Called last, when GetControl and QueryHost can both answer.
    OnControlCreated();
    return true;
}

// Can be called at any time and repeatedly, since each part is tested and then cleared. The class
// ID stays, so a later DoInit or SetPos can create the control anew.
void CActiveXUI::ReleaseControl() {
    if (m_pUnk) {
        IOleInPlaceObject* inplace = nullptr;
        if (SUCCEEDED(m_pUnk->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inplace))) && inplace) {
            inplace->InPlaceDeactivate();
            inplace->Release();
        }
        m_pUnk->Close(OLECLOSE_NOSAVE);
        // Makes the object give up its reference to the site before the site is detached.
        m_pUnk->SetClientSite(nullptr);
        m_pUnk->Release();
        m_pUnk = nullptr;
    }
    if (m_pSite) {
        // Detaching comes before the release because others may still hold references: the site
        // can then outlive this element without reaching back into it.
        m_pSite->Detach();
        m_pSite->Release();
        m_pSite = nullptr;
    }
    // The host is a child window and may already have been destroyed together with its parent,
    // hence the IsWindow test.
    if (m_hwndHost && ::IsWindow(m_hwndHost)) ::DestroyWindow(m_hwndHost);
    m_hwndHost = nullptr;
    m_bCreated = false;
}

void CActiveXUI::UpdateHostWindow() {
    if (!m_hwndHost) return;
    RECT rc = m_rcItem;
    ::SetWindowPos(m_hwndHost, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (IsVisible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    IOleInPlaceObject* inplace = nullptr;
    if (m_pUnk && SUCCEEDED(m_pUnk->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inplace))) && inplace) {
        // The object's rectangles are relative to the host window, so they start at zero: an item
        // at 10, 20, 110, 70 gives 0, 0, 100, 50.
        RECT local{0, 0, rc.right - rc.left, rc.bottom - rc.top};
        inplace->SetObjectRects(&local, &local);
        inplace->Release();
    }
}

void CActiveXUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    // The delay flag is not looked at here, so the first positioning is what creates a delayed
    // control.
    if (!m_bCreated && m_clsid != CLSID{}) DoCreateControl();
    UpdateHostWindow();
}

void CActiveXUI::SetVisible(bool bVisible) {
    // When the call has been handed over, the lambda repeats it on the window's thread and nothing
    // more is done here.
    if (HandOverToWindowThread([this, bVisible] { SetVisible(bVisible); })) return;
    CControlUI::SetVisible(bVisible);
    // Follows the base call because UpdateHostWindow reads the new state through IsVisible.
    UpdateHostWindow();
}

void CActiveXUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    UpdateHostWindow();
}

// Only the element's own drawing happens here; the hosted object shows itself in the host window.
void CActiveXUI::DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint) { CControlUI::DoPaint(g, rcPaint); }

}  // namespace WindowKit
