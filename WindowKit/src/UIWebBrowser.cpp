/*
 * Hosts the system web browser control inside a layout and turns its COM callbacks into calls on a
 * CWebBrowserEventHandler. OnControlCreated fetches the browser, subscribes to its events, joins
 * the keyboard chain and may open the home page; ReleaseControl undoes the subscriptions before
 * the base class lets the control go. The browser talks to BrowserHostInterfaces, which shares the
 * site's COM identity and forwards to CWebBrowserUI until detached, then gives neutral answers.
 * CWebBrowserUI answers some calls itself and passes the others to the installed handler or a
 * shared default one. Its own reference counting goes to the host, since the layout owns the
 * object.
 */
#include "WindowKit/UIWebBrowser.h"

#include <exdispid.h>
#include <mshtml.h>

#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {
namespace {

// CLSID_WebBrowser and DIID_DWebBrowserEvents2, spelled out to need no extra import library.
const CLSID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const IID kDiidWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
const GUID kCgidDocHostCommandHandler = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
const IID kIidDownloadManager = {0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};
const IID kIidCustomDoc = {0x3050f3f0, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};

// Event arguments arrive last-first; by-reference variants are followed to their target.
VARIANT* Arg(DISPPARAMS* p, UINT indexFromEnd) {
    // Index 0 is the event's last argument, so with seven arguments the first one is at 6. Null
    // means the argument is absent, and the converters in Invoke accept that.
    if (!p || indexFromEnd >= p->cArgs) return nullptr;
    VARIANT* v = &p->rgvarg[indexFromEnd];
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) return v->pvarVal;
    return v;
}

// Stands in for every control without a handler of its own, so calls through Handler() need no
// null test.
CWebBrowserEventHandler g_defaultHandler;

// The browser-facing interfaces of the host's COM identity. IUnknown is the site's; every other
// call goes to the control while it is attached.
class BrowserHostInterfaces final : public CActiveXHostExtension,
                                    public IDocHostUIHandler,
                                    public IServiceProvider,
                                    public IOleCommandTarget,
                                    public IDispatch,
                                    public IDownloadManager {
public:
    BrowserHostInterfaces(CWebBrowserUI* control, IUnknown* outer) : m_control(control), m_outer(outer) {}

    // Gives out a bare pointer without adding a reference. The casts matter: each interface is a
    // different base with its own address, which a void pointer can't correct later. The event
    // interface is answered with IDispatch because events arrive through Invoke.
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDocHostUIHandler) return static_cast<IDocHostUIHandler*>(this);
        if (riid == IID_IDispatch || riid == kDiidWebBrowserEvents2) return static_cast<IDispatch*>(this);
        if (riid == IID_IServiceProvider) return static_cast<IServiceProvider*>(this);
        if (riid == IID_IOleCommandTarget) return static_cast<IOleCommandTarget*>(this);
        if (riid == kIidDownloadManager) return static_cast<IDownloadManager*>(this);
        return nullptr;
    }
    // The browser may hold references to the site longer than the control exists; from here on its
    // calls get the fallback answers below instead of reaching a dead object.
    void Detach() override { m_control = nullptr; }

    // All three go to the site, so a query through any of these interfaces sees one COM object
    // with one count, as COM identity requires.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return m_outer->QueryInterface(riid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return m_outer->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_outer->Release(); }

    // IDispatch
    STDMETHOD(GetTypeInfoCount)(UINT* n) override {
        if (!m_control) return n ? (*n = 0, S_OK) : E_POINTER;
        return m_control->GetTypeInfoCount(n);
    }
    STDMETHOD(GetTypeInfo)(UINT i, LCID lcid, ITypeInfo** info) override {
        if (!m_control) return info ? (*info = nullptr, E_UNEXPECTED) : E_POINTER;
        return m_control->GetTypeInfo(i, lcid, info);
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        if (m_control) return m_control->GetIDsOfNames(riid, names, count, lcid, ids);
        // COM callers may read the ids even on failure, so each is marked unknown.
        for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override {
        // The same answer CWebBrowserUI gives for events it doesn't handle.
        if (!m_control) return DISP_E_MEMBERNOTFOUND;
        return m_control->Invoke(id, riid, lcid, flags, params, result, excep, argErr);
    }
    // IDocHostUIHandler
    STDMETHOD(ShowContextMenu)(DWORD id, POINT* pt, IUnknown* target, IDispatch* hit) override {
        // S_FALSE tells the browser that the host did nothing and its default behaviour applies.
        return m_control ? m_control->ShowContextMenu(id, pt, target, hit) : S_FALSE;
    }
    STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override { return m_control ? m_control->GetHostInfo(info) : E_UNEXPECTED; }
    STDMETHOD(ShowUI)(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target, IOleInPlaceFrame* frame,
                      IOleInPlaceUIWindow* doc) override {
        return m_control ? m_control->ShowUI(id, active, target, frame, doc) : S_FALSE;
    }
    STDMETHOD(HideUI)() override { return m_control ? m_control->HideUI() : S_OK; }
    STDMETHOD(UpdateUI)() override { return m_control ? m_control->UpdateUI() : S_OK; }
    STDMETHOD(EnableModeless)(BOOL enable) override { return m_control ? m_control->EnableModeless(enable) : S_OK; }
    STDMETHOD(OnDocWindowActivate)(BOOL activate) override {
        return m_control ? m_control->OnDocWindowActivate(activate) : S_OK;
    }
    STDMETHOD(OnFrameWindowActivate)(BOOL activate) override {
        return m_control ? m_control->OnFrameWindowActivate(activate) : S_OK;
    }
    STDMETHOD(ResizeBorder)(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override {
        return m_control ? m_control->ResizeBorder(border, window, frame) : S_OK;
    }
    STDMETHOD(TranslateAccelerator)(LPMSG msg, const GUID* group, DWORD id) override {
        return m_control ? m_control->TranslateAccelerator(msg, group, id) : S_FALSE;
    }
    STDMETHOD(GetOptionKeyPath)(LPOLESTR* key, DWORD dw) override {
        // Cleared before the test so that the caller finds a defined value whether or not a
        // control is attached; the other methods with an out pointer do the same.
        if (key) *key = nullptr;
        return m_control ? m_control->GetOptionKeyPath(key, dw) : S_FALSE;
    }
    STDMETHOD(GetDropTarget)(IDropTarget* drop, IDropTarget** out) override {
        if (out) *out = nullptr;
        return m_control ? m_control->GetDropTarget(drop, out) : E_NOTIMPL;
    }
    STDMETHOD(GetExternal)(IDispatch** out) override {
        if (out) *out = nullptr;
        return m_control ? m_control->GetExternal(out) : E_UNEXPECTED;
    }
    STDMETHOD(TranslateUrl)(DWORD translate, OLECHAR* in, OLECHAR** out) override {
        if (out) *out = nullptr;
        return m_control ? m_control->TranslateUrl(translate, in, out) : S_FALSE;
    }
    STDMETHOD(FilterDataObject)(IDataObject* in, IDataObject** out) override {
        if (out) *out = nullptr;
        return m_control ? m_control->FilterDataObject(in, out) : S_FALSE;
    }
    // IServiceProvider
    STDMETHOD(QueryService)(REFGUID service, REFIID riid, void** out) override {
        if (out) *out = nullptr;
        return m_control ? m_control->QueryService(service, riid, out) : E_NOINTERFACE;
    }
    // IOleCommandTarget
    STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD cmds[], OLECMDTEXT* text) override {
        return m_control ? m_control->QueryStatus(group, count, cmds, text) : OLECMDERR_E_UNKNOWNGROUP;
    }
    STDMETHOD(Exec)(const GUID* group, DWORD id, DWORD opt, VARIANT* in, VARIANT* out) override {
        return m_control ? m_control->Exec(group, id, opt, in, out) : OLECMDERR_E_UNKNOWNGROUP;
    }
    // IDownloadManager
    STDMETHOD(Download)(IMoniker* mk, IBindCtx* bc, DWORD verb, LONG bindf, BINDINFO* info, LPCOLESTR headers,
                        LPCOLESTR redir, UINT cp) override {
        return m_control ? m_control->Download(mk, bc, verb, bindf, info, headers, redir, cp) : E_UNEXPECTED;
    }

private:
    // Not owned; null once Detach has run, so every forwarding method tests it first.
    CWebBrowserUI* m_control;
    // Held without a reference, since counting one here would form a cycle and keep the site alive
    // for good.
    IUnknown* m_outer;  // the site, which owns this object
};

}  // namespace

CWebBrowserUI::CWebBrowserUI() {
    m_clsid = kClsidWebBrowser;
}

CWebBrowserUI::~CWebBrowserUI() {
    // Has to happen here: once this destructor ends, the base destructor can no longer reach this
    // override, and the event subscription and browser pointer would be left behind.
    CWebBrowserUI::ReleaseControl();
}

LPCTSTR CWebBrowserUI::GetClass() const { return L"WebBrowserUI"; }

LPVOID CWebBrowserUI::GetInterface(LPCTSTR pstrName) {
    // The pointer handed out is a CWebBrowserUI, so the caller must cast it back to exactly that
    // type.
    return pstrName && _wcsicmp(pstrName, L"WebBrowser") == 0 ? this : CActiveXUI::GetInterface(pstrName);
}

void CWebBrowserUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName && _wcsicmp(pstrName, L"homepage") == 0) SetHomePage(pstrValue);
    else if (pstrName && _wcsicmp(pstrName, L"autonavi") == 0) SetAutoNavigation(ParseBool(pstrValue ? pstrValue : L""));
    else CActiveXUI::SetAttribute(pstrName, pstrValue);
}

CWebBrowserEventHandler& CWebBrowserUI::Handler() { return m_pEventHandler ? *m_pEventHandler : g_defaultHandler; }

// The steps stand on their own: a browser without connection points still gets keyboard handling
// and its home page, but raises no events here.
void CWebBrowserUI::OnControlCreated() {
    if (SUCCEEDED(GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pWebBrowser2))) && m_pWebBrowser2) {
        IConnectionPointContainer* container = nullptr;
        if (SUCCEEDED(m_pWebBrowser2->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
            container) {
            IDispatch* sink = nullptr;
            // The sink is asked of the host, so the browser's reference counts on the site rather
            // than on this layout-owned object.
            if (SUCCEEDED(QueryHost(IID_IDispatch, reinterpret_cast<void**>(&sink))) &&
                SUCCEEDED(container->FindConnectionPoint(kDiidWebBrowserEvents2, &m_pConnectionPoint)) && m_pConnectionPoint) {
                // Without a subscription there is no cookie to give back; dropping the connection
                // point keeps ReleaseControl from calling Unadvise.
                if (FAILED(m_pConnectionPoint->Advise(sink, &m_dwCookie))) {
                    m_pConnectionPoint->Release();
                    m_pConnectionPoint = nullptr;
                }
            }
            // Advise took its own reference, so the one from QueryHost is returned whether or not
            // subscribing worked.
            if (sink) sink->Release();
            container->Release();
        }
    }
    if (m_pManager) m_pManager->AddTranslateAccelerator(this);
    // Comes last so that the first page's events already find the sink connected.
    if (m_bAutoNavi && !m_sHomePage.empty()) NavigateHomePage();
}

// Events are cut off first, so none arrive while the rest is taken down, and the base class
// releases the control last. Pointers are cleared as they are released, which lets the destructor
// come through here again after an earlier call.
void CWebBrowserUI::ReleaseControl() {
    if (m_pConnectionPoint) {
        m_pConnectionPoint->Unadvise(m_dwCookie);
        m_pConnectionPoint->Release();
        m_pConnectionPoint = nullptr;
        m_dwCookie = 0;
    }
    if (m_pWebBrowser2) {
        m_pWebBrowser2->Release();
        m_pWebBrowser2 = nullptr;
    }
    if (m_pManager) m_pManager->RemoveTranslateAccelerator(this);
    CActiveXUI::ReleaseControl();
}

std::unique_ptr<CActiveXHostExtension> CWebBrowserUI::CreateHostExtension(IUnknown* outer) {
    // The extension keeps `outer` as a plain pointer, so it must not outlive that object;
    // ownership of the extension passes to the caller.
    return std::make_unique<BrowserHostInterfaces>(this, outer);
}

void CWebBrowserUI::Navigate2(LPCTSTR lpszUrl) {
    // Before the control exists the request is dropped, not remembered; the home page is opened
    // later by OnControlCreated.
    if (!lpszUrl || !m_pWebBrowser2) return;
    VARIANT url;
    ::VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = ::SysAllocString(lpszUrl);
    // One empty variant serves for flags, target frame, post data and headers, meaning none of
    // them is given. It owns nothing, so only `url` needs clearing, which frees its string.
    VARIANT empty;
    ::VariantInit(&empty);
    m_pWebBrowser2->Navigate2(&url, &empty, &empty, &empty, &empty);
    ::VariantClear(&url);
}

void CWebBrowserUI::NavigateHomePage() {
    if (!m_sHomePage.empty()) Navigate2(m_sHomePage.c_str());
}

// The handler belongs to a document, not to the browser, so each new page needs it again; Invoke
// therefore calls this on both navigation-complete and document-complete.
void CWebBrowserUI::InstallUIHandler() {
    if (!m_pWebBrowser2) return;
    IDispatch* document = nullptr;
    // There may be no document yet, in which case a later event gets another chance.
    if (FAILED(m_pWebBrowser2->get_Document(&document)) || !document) return;
    ICustomDoc* custom = nullptr;
    IDocHostUIHandler* handler = nullptr;
    // A document that doesn't offer ICustomDoc, such as one that isn't HTML, keeps its own
    // handling.
    if (SUCCEEDED(QueryHost(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler))) &&
        SUCCEEDED(document->QueryInterface(kIidCustomDoc, reinterpret_cast<void**>(&custom))) && custom) {
        custom->SetUIHandler(handler);
        custom->Release();
    }
    // Outside the block above because the handler query can succeed while the document query
    // fails.
    if (handler) handler->Release();
    document->Release();
}

// ---- IUnknown: the host's COM identity answers; the layout owns this object.

STDMETHODIMP CWebBrowserUI::QueryInterface(REFIID riid, void** ppvObject) { return QueryHost(riid, ppvObject); }

STDMETHODIMP_(ULONG) CWebBrowserUI::AddRef() {
    IUnknown* host = nullptr;
    // With no host to ask there is nothing to count, and 0 is returned. Otherwise, starting from
    // 3, the query makes 4, and the pair below goes to 5 and back, returning 4.
    if (FAILED(QueryHost(IID_IUnknown, reinterpret_cast<void**>(&host)))) return 0;
    // The query's reference is the one added; the pair below only reads the count.
    host->AddRef();
    return host->Release();
}

STDMETHODIMP_(ULONG) CWebBrowserUI::Release() {
    IUnknown* host = nullptr;
    if (FAILED(QueryHost(IID_IUnknown, reinterpret_cast<void**>(&host)))) return 0;
    // Two releases: the first returns the query's reference, the second the caller's. Starting
    // from 3, the count goes 4, 3, 2 and 2 is returned.
    host->Release();
    return host->Release();
}

// ---- IDispatch

STDMETHODIMP CWebBrowserUI::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo) *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CWebBrowserUI::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    // No type information is offered; callers have to use the numeric ids that Invoke switches on.
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) {
    for (UINT i = 0; rgDispId && i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CWebBrowserUI::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) {
    // COM reserves this parameter and requires IID_NULL.
    if (riid != IID_NULL) return E_INVALIDARG;
    CWebBrowserEventHandler& h = Handler();
    // These converters never coerce: an argument of an unexpected type becomes null, or 0 for a
    // number, so handlers must be ready for null pointers. longOf also accepts 16-bit integers and
    // widens them.
    auto dispatchOf = [](VARIANT* v) { return v && v->vt == VT_DISPATCH ? v->pdispVal : nullptr; };
    auto boolRef = [](VARIANT* v) { return v && v->vt == (VT_BYREF | VT_BOOL) ? v->pboolVal : nullptr; };
    auto longOf = [](VARIANT* v) { return v ? (v->vt == VT_I4 ? v->lVal : v->vt == VT_I2 ? LONG(v->iVal) : 0) : 0; };
    auto bstrOf = [](VARIANT* v) { return v && v->vt == VT_BSTR ? v->bstrVal : nullptr; };
    switch (dispIdMember) {
    case DISPID_BEFORENAVIGATE2:
        // Each case checks the count first, because some arguments below are read straight from
        // rgvarg without Arg's bounds test.
        if (!p || p->cArgs < 7) return DISP_E_BADPARAMCOUNT;
        // The last argument is the cancel flag, passed as a pointer into the browser's own
        // variable so that the handler's answer reaches it.
        h.BeforeNavigate2(dispatchOf(Arg(p, 6)), Arg(p, 5), Arg(p, 4), Arg(p, 3), Arg(p, 2), Arg(p, 1), boolRef(&p->rgvarg[0]));
        return S_OK;
    case DISPID_NAVIGATEERROR:
        if (!p || p->cArgs < 5) return DISP_E_BADPARAMCOUNT;
        h.NavigateError(dispatchOf(Arg(p, 4)), Arg(p, 3), Arg(p, 2), Arg(p, 1), boolRef(&p->rgvarg[0]));
        return S_OK;
    case DISPID_NAVIGATECOMPLETE2:
        if (!p || p->cArgs < 2) return DISP_E_BADPARAMCOUNT;
        // Done before the handler is told, so that during its callback the document already has
        // the host's UI handler, if it accepts one.
        InstallUIHandler();
        h.NavigateComplete2(dispatchOf(Arg(p, 1)), Arg(p, 0));
        return S_OK;
    case DISPID_DOCUMENTCOMPLETE:
        if (!p || p->cArgs < 2) return DISP_E_BADPARAMCOUNT;
        InstallUIHandler();
        h.DocumentComplete(dispatchOf(Arg(p, 1)), Arg(p, 0));
        return S_OK;
    case DISPID_PROGRESSCHANGE:
        if (!p || p->cArgs < 2) return DISP_E_BADPARAMCOUNT;
        h.ProgressChange(longOf(Arg(p, 1)), longOf(Arg(p, 0)));
        return S_OK;
    case DISPID_NEWWINDOW3: {
        if (!p || p->cArgs < 5) return DISP_E_BADPARAMCOUNT;
        // The first of five arguments is an address the handler may fill with the browser object
        // that is to take the new window. Any other variant type is passed on as null.
        VARIANT* ppDisp = &p->rgvarg[4];
        h.NewWindow3(ppDisp->vt == (VT_BYREF | VT_DISPATCH) ? ppDisp->ppdispVal : nullptr, boolRef(&p->rgvarg[3]),
                     DWORD(longOf(Arg(p, 2))), bstrOf(Arg(p, 1)), bstrOf(Arg(p, 0)));
        return S_OK;
    }
    case DISPID_COMMANDSTATECHANGE: {
        if (!p || p->cArgs < 2) return DISP_E_BADPARAMCOUNT;
        VARIANT* enable = Arg(p, 0);
        // Anything but a plain boolean counts as disabled.
        h.CommandStateChange(longOf(Arg(p, 1)), enable && enable->vt == VT_BOOL ? enable->boolVal : VARIANT_FALSE);
        return S_OK;
    }
    default:
        // Tells the browser that the event isn't handled here; this covers the events without a
        // case above.
        return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- IDocHostUIHandler: three answers of the control's own, the rest asked of the handler.

STDMETHODIMP CWebBrowserUI::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_FALSE;  // the browser shows its own menu
}

STDMETHODIMP CWebBrowserUI::GetHostInfo(DOCHOSTUIINFO* pInfo) {
    if (!pInfo) return E_POINTER;
    // Drops the browser's 3D borders so the page fills its place in the layout flat; the dialog
    // flag also turns off text selection in the page.
    pInfo->dwFlags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER;
    pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

STDMETHODIMP CWebBrowserUI::GetExternal(IDispatch** ppDispatch) {
    if (!ppDispatch) return E_POINTER;
    // Scripts reach this object as window.external. It is the host's IDispatch, the one that also
    // receives events, and since GetIDsOfNames knows no names, scripts find no members by name.
    return QueryHost(IID_IDispatch, reinterpret_cast<void**>(ppDispatch));
}

STDMETHODIMP CWebBrowserUI::ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                                   IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) {
    // Like the short forwards below, returns the handler's result unchanged, so the handler
    // decides whether the browser goes on with its default.
    return Handler().ShowUI(dwID, pActiveObject, pCommandTarget, pFrame, pDoc);
}
STDMETHODIMP CWebBrowserUI::HideUI() { return Handler().HideUI(); }
STDMETHODIMP CWebBrowserUI::UpdateUI() { return Handler().UpdateUI(); }
STDMETHODIMP CWebBrowserUI::EnableModeless(BOOL fEnable) { return Handler().EnableModeless(fEnable); }
STDMETHODIMP CWebBrowserUI::OnDocWindowActivate(BOOL fActivate) { return Handler().OnDocWindowActivate(fActivate); }
STDMETHODIMP CWebBrowserUI::OnFrameWindowActivate(BOOL fActivate) { return Handler().OnFrameWindowActivate(fActivate); }
STDMETHODIMP CWebBrowserUI::ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) {
    return Handler().ResizeBorder(prcBorder, pUIWindow, fRameWindow);
}
STDMETHODIMP CWebBrowserUI::TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) {
    return Handler().TranslateAccelerator(lpMsg, pguidCmdGroup, nCmdID);
}
STDMETHODIMP CWebBrowserUI::GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) {
    if (pchKey) *pchKey = nullptr;  // no key of our own unless the handler names one
    return Handler().GetOptionKeyPath(pchKey, dw);
}
STDMETHODIMP CWebBrowserUI::GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) {
    if (ppDropTarget) *ppDropTarget = nullptr;
    return Handler().GetDropTarget(pDropTarget, ppDropTarget);
}
STDMETHODIMP CWebBrowserUI::TranslateUrl(DWORD dwTranslate, OLECHAR* pchURLIn, OLECHAR** ppchURLOut) {
    // Without a place for the result the handler isn't asked at all.
    if (!ppchURLOut) return E_POINTER;
    *ppchURLOut = nullptr;
    HRESULT hr = Handler().TranslateUrl(dwTranslate, pchURLIn, ppchURLOut);
    // "Translated" without an address would hand the browser nothing to open.
    return hr == S_OK && !*ppchURLOut ? S_FALSE : hr;
}
STDMETHODIMP CWebBrowserUI::FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) {
    if (!ppDORet) return E_POINTER;
    *ppDORet = nullptr;
    HRESULT hr = Handler().FilterDataObject(pDO, ppDORet);
    // As in TranslateUrl, success without a result becomes S_FALSE, so the browser keeps using the
    // original data object.
    return hr == S_OK && !*ppDORet ? S_FALSE : hr;
}

// ---- IServiceProvider

STDMETHODIMP CWebBrowserUI::QueryService(REFGUID guidService, REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // Downloads are claimed only while a handler is installed. Otherwise the browser is told there
    // is no such service and uses its own download handling, and the default handler isn't asked
    // through this route.
    if (guidService == kIidDownloadManager && riid == kIidDownloadManager && m_pEventHandler) {
        return QueryHost(kIidDownloadManager, ppvObject);
    }
    return E_NOINTERFACE;
}

STDMETHODIMP CWebBrowserUI::Download(IMoniker* pmk, IBindCtx* pbc, DWORD dwBindVerb, LONG grfBINDF, BINDINFO* pBindInfo,
                                     LPCOLESTR pszHeaders, LPCOLESTR pszRedir, UINT uiCP) {
    // Reached through the interface that QueryService gives out; the handler's result tells the
    // browser whether the download was taken over.
    return Handler().Download(pmk, pbc, dwBindVerb, grfBINDF, pBindInfo, pszHeaders, pszRedir, uiCP);
}

// ---- IOleCommandTarget: script errors are answered "go on running scripts".

STDMETHODIMP CWebBrowserUI::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) { return OLECMDERR_E_UNKNOWNGROUP; }

STDMETHODIMP CWebBrowserUI::Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD, VARIANT*, VARIANT* pvaOut) {
    if (pguidCmdGroup && *pguidCmdGroup == kCgidDocHostCommandHandler) {
        if (nCmdID == OLECMDID_SHOWSCRIPTERROR) {
            // The answer is optional for the caller. Whatever the variant held is cleared first,
            // so that overwriting its type doesn't leak a string or an object.
            if (pvaOut) {
                ::VariantClear(pvaOut);
                pvaOut->vt = VT_BOOL;
                pvaOut->boolVal = VARIANT_TRUE;
            }
            // Success marks the error as dealt with, so the browser shows no error dialog of its
            // own.
            return S_OK;
        }
        // A known group with an unknown command is told apart from an unknown group, as
        // IOleCommandTarget callers expect.
        return OLECMDERR_E_NOTSUPPORTED;
    }
    return OLECMDERR_E_UNKNOWNGROUP;
}

// ---- toolkit accelerators

LRESULT CWebBrowserUI::TranslateAccelerator(MSG* pMsg) {
    // S_FALSE means the key wasn't taken and goes on through normal message handling. This
    // overload serves the toolkit's message loop; the three-argument one is the browser asking its
    // host.
    if (!pMsg || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return S_FALSE;
    if (!m_hwndHost || !m_pWebBrowser2 || !IsVisible()) return S_FALSE;
    // Only keys aimed at the host window or one inside it count, so typing in other controls of
    // the layout isn't swallowed by the page.
    if (pMsg->hwnd != m_hwndHost && !::IsChild(m_hwndHost, pMsg->hwnd)) return S_FALSE;
    IOleInPlaceActiveObject* active = nullptr;
    HRESULT hr = S_FALSE;
    if (SUCCEEDED(m_pWebBrowser2->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))) && active) {
        // The browser needs to see keys before they are dispatched, or editing and navigation keys
        // such as Tab and Ctrl+C don't work in the page. Its result is returned as it is, and S_OK
        // means the key is used up.
        hr = active->TranslateAccelerator(pMsg);
        active->Release();
    }
    return hr;
}

}  // namespace WindowKit
