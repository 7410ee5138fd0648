/*
 * Splits browser hosting in two: a layout control implements the COM interfaces that the browser
 * calls, and a replaceable handler object has virtual methods that mirror the browser's events and
 * host questions. Events enter the control through IDispatch, host questions through
 * IDocHostUIHandler and downloads through IDownloadManager. The home page, the automatic
 * navigation flag and the handler are plain members whose setters touch no browser, so they can be
 * set before one exists. The browser pointer is null until the control has been created.
 */
#pragma once
// The Internet Explorer WebBrowser control as a layout element, and the handler through which it
// reports browser events and asks host questions.

#include <downloadmgr.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include "WindowKit/UIActiveX.h"

namespace WindowKit {

// Every method has a body, so a host overrides only what it needs. The casts to void just silence
// unused-parameter warnings. The HRESULTs carry meaning: S_OK, S_FALSE and E_NOTIMPL are different
// answers in the COM contracts these methods mirror, so changing a default changes behaviour.
class CWebBrowserEventHandler {
public:
    virtual ~CWebBrowserEventHandler() = default;
    // DWebBrowserEvents2 notifications.
    virtual void BeforeNavigate2(IDispatch* pDisp, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                 VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) {
        (void)pDisp; (void)url; (void)flags; (void)targetFrameName; (void)postData; (void)headers; (void)cancel;
    }
    // Setting *cancel to VARIANT_TRUE keeps the browser from showing its own error page.
    virtual void NavigateError(IDispatch* pDisp, VARIANT* url, VARIANT* targetFrameName, VARIANT* statusCode,
                               VARIANT_BOOL* cancel) {
        (void)pDisp; (void)url; (void)targetFrameName; (void)statusCode; (void)cancel;
    }
    virtual void NavigateComplete2(IDispatch* pDisp, VARIANT* url) { (void)pDisp; (void)url; }
    // Raised for each frame as well as for the page. The whole page is done when pDisp is the same
    // COM object as the top-level browser.
    virtual void DocumentComplete(IDispatch* pDisp, VARIANT* url) { (void)pDisp; (void)url; }
    // nProgress is -1 once loading has finished and nProgressMax can be 0, so check both before
    // working out a percentage.
    virtual void ProgressChange(LONG nProgress, LONG nProgressMax) { (void)nProgress; (void)nProgressMax; }
    // An override either sets *cancel to VARIANT_TRUE to stop the window or puts the browser that
    // is to receive the page into *ppDisp.
    virtual void NewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD dwFlags, BSTR bstrUrlContext,
                            BSTR bstrUrl) {
        (void)ppDisp; (void)cancel; (void)dwFlags; (void)bstrUrlContext; (void)bstrUrl;
    }
    virtual void CommandStateChange(long command, VARIANT_BOOL enable) { (void)command; (void)enable; }

    // IDocHostUIHandler questions.
    virtual HRESULT ShowContextMenu(DWORD dwID, POINT* pptPosition, IUnknown* pCommandTarget, IDispatch* pDispatchObjectHit) {
        (void)dwID; (void)pptPosition; (void)pCommandTarget; (void)pDispatchObjectHit;
        // In this contract S_OK means the host has dealt with the menu, so the browser shows none
        // of its own; S_FALSE would ask for the browser's menu.
        return S_OK;
    }
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* pInfo) { (void)pInfo; return S_OK; }
    virtual HRESULT ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                           IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) {
        (void)dwID; (void)pActiveObject; (void)pCommandTarget; (void)pFrame; (void)pDoc;
        // S_FALSE says the host put up no menus or toolbars of its own, leaving that to the
        // browser.
        return S_FALSE;
    }
    virtual HRESULT HideUI() { return S_OK; }
    virtual HRESULT UpdateUI() { return S_OK; }
    virtual HRESULT EnableModeless(BOOL fEnable) { (void)fEnable; return S_OK; }
    virtual HRESULT OnDocWindowActivate(BOOL fActivate) { (void)fActivate; return S_OK; }
    virtual HRESULT OnFrameWindowActivate(BOOL fActivate) { (void)fActivate; return S_OK; }
    virtual HRESULT ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) {
        (void)prcBorder; (void)pUIWindow; (void)fFrameWindow;
        return S_OK;
    }
    virtual HRESULT TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) {
        (void)lpMsg; (void)pguidCmdGroup; (void)nCmdID;
        // S_FALSE means the key was not handled here, so the browser goes on to process it.
        return S_FALSE;
    }
    virtual HRESULT GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) { (void)pchKey; (void)dw; return S_OK; }
    virtual HRESULT GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) {
        (void)pDropTarget; (void)ppDropTarget;
        // Declines to replace the drop target, so the browser keeps the one it offered in
        // pDropTarget.
        return E_NOTIMPL;
    }
    virtual HRESULT GetExternal(IDispatch** ppDispatch) { (void)ppDispatch; return E_NOTIMPL; }
    virtual HRESULT TranslateUrl(DWORD dwTranslate, OLECHAR* pchURLIn, OLECHAR** ppchURLOut) {
        (void)dwTranslate; (void)pchURLIn; (void)ppchURLOut;
        return S_OK;
    }
    virtual HRESULT FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) { (void)pDO; (void)ppDORet; return S_OK; }
    // IDownloadManager: a download the page starts.
    virtual HRESULT Download(IMoniker* pmk, IBindCtx* pbc, DWORD dwBindVerb, LONG grfBINDF, BINDINFO* pBindInfo,
                             LPCOLESTR pszHeaders, LPCOLESTR pszRedir, UINT uiCP) {
        (void)pmk; (void)pbc; (void)dwBindVerb; (void)grfBINDF; (void)pBindInfo; (void)pszHeaders; (void)pszRedir; (void)uiCP;
        // S_OK reports the download as taken over. A host that wants the file overrides this and
        // binds the moniker itself.
        return S_OK;
    }
};

// The control and the COM interfaces that the browser talks to. The layout owns the control;
// the browser and page scripts are handed the host's COM identity (see CActiveXUI::QueryHost),
// reference counted and passing each call on to the control's methods below while the control
// lives, and answering without it afterwards. The control's own IUnknown methods act on that
// identity too, so the interfaces below may also be called directly.
class CWebBrowserUI : public CActiveXUI,
                      public IDocHostUIHandler,
                      public IServiceProvider,
                      public IOleCommandTarget,
                      public IDispatch,
                      public IDownloadManager,
                      public ITranslateAccelerator {
public:
    CWebBrowserUI();
    // Once CActiveXUI's destructor runs, virtual calls no longer reach this class's overrides.
    // Cleanup that depends on the ReleaseControl below must therefore happen here or earlier.
    ~CWebBrowserUI() override;

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    // Only stores the address, with null kept as an empty string; it starts no navigation.
    void SetHomePage(LPCTSTR lpszUrl) { m_sHomePage = lpszUrl ? lpszUrl : L""; }
    CDuiString GetHomePage() const { return m_sHomePage; }
    void SetAutoNavigation(bool bAuto) { m_bAutoNavi = bAuto; }
    bool IsAutoNavigation() const { return m_bAutoNavi; }
    // Keeps a bare pointer and cannot notice the handler's end, so set nullptr before destroying a
    // handler that the control may still call.
    void SetWebBrowserEventHandler(CWebBrowserEventHandler* pEventHandler) { m_pEventHandler = pEventHandler; }
    CWebBrowserEventHandler* GetWebBrowserEventHandler() const { return m_pEventHandler; }
    void Navigate2(LPCTSTR lpszUrl);
    void NavigateHomePage();
    // The browser of the control, without a reference of its own (nullptr before creation).
    IWebBrowser2* GetWebBrowser2() const { return m_pWebBrowser2; }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
    // The five COM interfaces among the bases each bring their own IUnknown, and this one override
    // serves them all. Converting the control to IUnknown* is ambiguous unless the cast goes
    // through one of them first.
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDispatch: browser events arrive here; so do calls of page scripts on window.external.
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    // Page scripts bind late: a member name used on window.external is turned into a DISPID here
    // before Invoke is called with it.
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    // Arguments arrive in pDispParams->rgvarg in reverse order. BeforeNavigate2 has seven, so
    // cancel is rgvarg[0] and pDisp is rgvarg[6].
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    // IDocHostUIHandler
    STDMETHOD(ShowContextMenu)(DWORD dwID, POINT* pptPosition, IUnknown* pCommandTarget, IDispatch* pDispatchObjectHit) override;
    STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* pInfo) override;
    STDMETHOD(ShowUI)(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                      IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) override;
    STDMETHOD(HideUI)() override;
    STDMETHOD(UpdateUI)() override;
    STDMETHOD(EnableModeless)(BOOL fEnable) override;
    STDMETHOD(OnDocWindowActivate)(BOOL fActivate) override;
    STDMETHOD(OnFrameWindowActivate)(BOOL fActivate) override;
    STDMETHOD(ResizeBorder)(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) override;
    // The browser asks the host about a key through this one. The toolkit's overload below takes
    // only a MSG and works the other way, offering the key to the browser.
    STDMETHOD(TranslateAccelerator)(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override;
    STDMETHOD(GetOptionKeyPath)(LPOLESTR* pchKey, DWORD dw) override;
    STDMETHOD(GetDropTarget)(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) override;
    STDMETHOD(GetExternal)(IDispatch** ppDispatch) override;
    STDMETHOD(TranslateUrl)(DWORD dwTranslate, OLECHAR* pchURLIn, OLECHAR** ppchURLOut) override;
    STDMETHOD(FilterDataObject)(IDataObject* pDO, IDataObject** ppDORet) override;
    // IServiceProvider
    STDMETHOD(QueryService)(REFGUID guidService, REFIID riid, void** ppvObject) override;
    // IOleCommandTarget
    STDMETHOD(QueryStatus)(const GUID* pguidCmdGroup, ULONG cCmds, OLECMD prgCmds[], OLECMDTEXT* pCmdText) override;
    // A null pguidCmdGroup means the standard OLECMDID commands, so nCmdID has to be read together
    // with the group.
    STDMETHOD(Exec)(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) override;
    // IDownloadManager
    STDMETHOD(Download)(IMoniker* pmk, IBindCtx* pbc, DWORD dwBindVerb, LONG grfBINDF, BINDINFO* pBindInfo,
                        LPCOLESTR pszHeaders, LPCOLESTR pszRedir, UINT uiCP) override;
    // ITranslateAccelerator (toolkit): keyboard messages for the browser's own accelerators.
    LRESULT TranslateAccelerator(MSG* pMsg) override;

protected:
    void ReleaseControl() override;
    void OnControlCreated() override;
    std::unique_ptr<CActiveXHostExtension> CreateHostExtension(IUnknown* outer) override;
    // Makes this object the UI handler of the current document, so that window.external is it.
    void InstallUIHandler();
    // Returns a reference although m_pEventHandler may be null, so callers need no null test. The
    // handler class has no pure virtuals, which lets a plain instance stand in with the default
    // answers.
    CWebBrowserEventHandler& Handler();

    CDuiString m_sHomePage;
    bool m_bAutoNavi = false;
    CWebBrowserEventHandler* m_pEventHandler = nullptr;
    // A raw COM pointer: nothing releases it automatically, and copies handed out by
    // GetWebBrowser2 hold no reference.
    IWebBrowser2* m_pWebBrowser2 = nullptr;
    // Identifies the event connection made on m_pConnectionPoint. Unadvise needs this cookie on
    // that same connection point, so the two must be set and cleared together.
    DWORD m_dwCookie = 0;
    IConnectionPoint* m_pConnectionPoint = nullptr;
};

}  // namespace WindowKit
