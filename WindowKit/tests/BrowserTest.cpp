// The Internet Explorer control inside a skinned window: creation, host answers, events reaching
// a handler, and a page script calling window.external through a JScript engine.
#include <gtest/gtest.h>

#include <exdispid.h>

#include <chrono>
#include <string>
#include <vector>

#include "PageScript.h"
#include "TestSupport.h"

using namespace wktest;
using namespace pagescript;

namespace {

// The command group passed to Exec together with OLECMDID_SHOWSCRIPTERROR: a command number only
// has its meaning within its group.
const GUID kCgidDocHostCommandHandler = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
// Must differ from the event numbers that CWebBrowserUI::Invoke answers itself. The base class
// reports 1000 as not found, and the page script test depends on that.
constexpr DISPID kBridgeId = 1000;

// Extends the toolkit's browser the way the loader's bridge does: one script-callable name.
class BridgeBrowser : public CWebBrowserUI {
public:
    // The text of each one-argument bridge call, in call order. It belongs to the control, so read
    // it before the window is closed.
    std::vector<std::wstring> calls;

    // Only the first name is compared, with its exact case, and only ids[0] is filled in. Any
    // other name gets the toolkit's own answer.
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        if (count >= 1 && names && wcscmp(names[0], L"g_callCppFunc") == 0) {
            ids[0] = kBridgeId;
            return S_OK;
        }
        return CWebBrowserUI::GetIDsOfNames(riid, names, count, lcid, ids);
    }
    // Records the bridge call and then still passes it to the base class. The caller therefore
    // gets the base's "member not found" although the call was carried out.
    STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override {
        // A bridge call with no argument or with several is not recorded; it goes straight to the
        // base class.
        if (id == kBridgeId && params && params->cArgs == 1) {
            // Work on a copy, so that the conversion to text leaves the caller's argument as it
            // was.
            VARIANT v;
            ::VariantInit(&v);
            ::VariantCopy(&v, &params->rgvarg[0]);
            // A script number arrives as a numeric variant: 42 becomes "42" here. If the
            // conversion fails, the type stays something other than VT_BSTR and the next line
            // records an empty string.
            if (v.vt != VT_BSTR) ::VariantChangeType(&v, &v, 0, VT_BSTR);
            // A null BSTR is a valid empty string in COM, and building a wstring from a null
            // pointer is not allowed, hence the check.
            calls.push_back(v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : L"");
            ::VariantClear(&v);
        }
        return CWebBrowserUI::Invoke(id, riid, lcid, flags, params, result, excep, argErr);
    }
};

class BrowserWindow : public SkinWindow {
public:
    BrowserWindow() : SkinWindow(L"GameLoader.xml", kLoaderSkin) {}
    // Supplies the bridge for the layout's IeBrowser element, whatever the case of its name. A
    // null return means the class is not known here.
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        return _wcsicmp(pstrClass, L"IeBrowser") == 0 ? new BridgeBrowser : nullptr;
    }
};

class RecordingHandler : public CWebBrowserEventHandler {
public:
    // The three vectors grow together: index n in each describes the same error event.
    std::vector<VARTYPE> statusTypes;
    std::vector<LONG> statusCodes;
    std::vector<std::wstring> urls;
    void NavigateError(IDispatch*, VARIANT* url, VARIANT*, VARIANT* status, VARIANT_BOOL*) override {
        statusTypes.push_back(status ? status->vt : VARTYPE(VT_EMPTY));
        // A status that is missing or not VT_I4 is stored as 0, so a zero code in the test means a
        // wrong argument, not a real error.
        statusCodes.push_back(status && status->vt == VT_I4 ? status->lVal : 0);
        urls.push_back(url && url->vt == VT_BSTR && url->bstrVal ? url->bstrVal : L"");
    }
};

}  // namespace

class BrowserTest : public ::testing::Test {
protected:
    // OleInitialize makes this thread a single-threaded apartment with OLE support, which hosting
    // an ActiveX control needs. It is done once for the suite and paired with OleUninitialize
    // below.
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        // The module whose resources and window classes are used; set before the first window is
        // opened.
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(BrowserTest, TheControlIsCreatedInsideTheWindowWithTheHostAnswers) {
    BrowserWindow w;
    ASSERT_TRUE(w.Open());
    auto* ie = w.FindAs<BridgeBrowser>(L"ie");
    ASSERT_NE(ie, nullptr);
    ASSERT_NE(ie->GetWebBrowser2(), nullptr);
    HWND host = ie->GetHostWindow();
    ASSERT_TRUE(::IsWindow(host));
    EXPECT_TRUE(::IsChild(w, host));
    EXPECT_TRUE(::IsWindowVisible(host));
    IWebBrowser2* browser = nullptr;
    // GetControl hands out a counted reference, as QueryInterface does, so every successful call
    // is followed by a Release.
    ASSERT_EQ(ie->GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
    browser->Release();

    // The browser finds the host interfaces through its client site.
    IOleObject* object = nullptr;
    ASSERT_EQ(ie->GetControl(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    IOleClientSite* site = nullptr;
    // Goes the way the browser itself goes, from its OLE object to the site it was given, rather
    // than asking the toolkit's control directly.
    ASSERT_EQ(object->GetClientSite(&site), S_OK);
    IDocHostUIHandler* handler = nullptr;
    ASSERT_EQ(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler)), S_OK);
    // One COM identity: the host interfaces lead back to the site and its IUnknown.
    IUnknown* siteIdentity = nullptr;
    IUnknown* handlerIdentity = nullptr;
    IOleClientSite* backToSite = nullptr;
    // COM lets two interface pointers of one object differ, but asking for IUnknown has to give
    // the same pointer each time. That makes these two pointers the ones to compare.
    ASSERT_EQ(site->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&siteIdentity)), S_OK);
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&handlerIdentity)), S_OK);
    EXPECT_EQ(siteIdentity, handlerIdentity);
    ASSERT_EQ(handler->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&backToSite)), S_OK);
    backToSite->Release();
    handlerIdentity->Release();
    siteIdentity->Release();
    handler->Release();
    site->Release();
    object->Release();

    // The caller fills in cbSize before the call, as for other sized Windows structures.
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_EQ(ie->GetHostInfo(&info), S_OK);
    // An exact match, so a flag added to the host's answer fails here too, not just a missing one.
    EXPECT_EQ(info.dwFlags, DWORD(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER));
    EXPECT_EQ(info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO, 0u);

    IDispatch* external = nullptr;
    ASSERT_EQ(ie->GetExternal(&external), S_OK);
    IUnknown* externalIdentity = nullptr;
    IUnknown* controlIdentity = nullptr;
    // window.external and the control have to be one COM object as well, compared through IUnknown
    // as above.
    ASSERT_EQ(external->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&externalIdentity)), S_OK);
    ASSERT_EQ(ie->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&controlIdentity)), S_OK);
    EXPECT_EQ(externalIdentity, controlIdentity);
    controlIdentity->Release();
    externalIdentity->Release();
    external->Release();

    VARIANT answer;
    ::VariantInit(&answer);
    EXPECT_EQ(ie->Exec(&kCgidDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &answer), S_OK);
    EXPECT_EQ(answer.vt, VT_BOOL);
    EXPECT_EQ(answer.boolVal, VARIANT_TRUE);  // go on running scripts

    // Hidden with its page or by itself, the hosted window follows.
    ie->SetVisible(false);
    // Let the queued messages run before looking at the window's state.
    Pump(30);
    EXPECT_FALSE(::IsWindowVisible(host));
    // Shown again first, so that the hidden state checked next can come only from the change of
    // tab page.
    ie->SetVisible(true);
    w.FindAs<CTabLayoutUI>(L"wizardTab")->SelectItem(1);
    Pump(30);
    EXPECT_FALSE(::IsWindowVisible(host));
    w.CloseNow();
}

TEST_F(BrowserTest, ReferencesAreCountedAndOutliveTheControlSafely) {
    BrowserWindow w;
    ASSERT_TRUE(w.Open());
    auto* ie = w.FindAs<BridgeBrowser>(L"ie");
    ASSERT_NE(ie, nullptr);
    IDispatch* external = nullptr;
    ASSERT_EQ(ie->GetExternal(&external), S_OK);
    // AddRef and Release return the new count. If GetExternal left the count at n, held is n + 1;
    // the calls below then give n + 2, n + 1 and n, leaving just the reference taken by
    // GetExternal.
    const ULONG held = external->AddRef();
    EXPECT_EQ(external->AddRef(), held + 1);
    EXPECT_EQ(external->Release(), held);
    EXPECT_EQ(external->Release(), held - 1);

    // A page script keeps window.external past the control's end: its calls reach nothing.
    w.CloseNow();
    // From here on ie must not be used, only external. The id starts at 0 so that DISPID_UNKNOWN,
    // which is -1, shows that the call wrote it.
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"g_callCppFunc");
    // BridgeBrowser knew this very name while it lived, so "unknown name" shows that the call no
    // longer reaches it.
    EXPECT_EQ(external->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    VARIANT arg;
    ::VariantInit(&arg);
    // One empty argument, the shape that BridgeBrowser::Invoke would have recorded.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXPECT_EQ(external->Invoke(kBridgeId, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(external->Release(), 0u);  // the last reference frees the host
}

TEST_F(BrowserTest, NavigateErrorReachesTheEventHandler) {
    BrowserWindow w;
    ASSERT_TRUE(w.Open());
    auto* ie = w.FindAs<BridgeBrowser>(L"ie");
    ASSERT_NE(ie, nullptr);
    RecordingHandler handler;
    // The test keeps ownership of the handler, which lives on its stack, and takes it off the
    // control again before the end.
    ie->SetWebBrowserEventHandler(&handler);
    // A local address where nothing listens.
    ie->Navigate2(L"http://127.0.0.1:9/client/index/tolk?fileparam=");
    // Navigation is asynchronous and its events arrive through the message loop, so keep pumping
    // until the first error is recorded or ten seconds have passed.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handler.statusCodes.empty() && std::chrono::steady_clock::now() < end) Pump(50);
    // Stops the test before the [0] lookups below when no event came.
    ASSERT_FALSE(handler.statusCodes.empty());
    // Checked before the code itself, since the handler stores 0 for a status of another type.
    EXPECT_EQ(handler.statusTypes[0], VT_I4);
    EXPECT_NE(handler.statusCodes[0], 0);
    // Only the host is looked for, so the browser may rewrite the rest of the address.
    EXPECT_NE(handler.urls[0].find(L"127.0.0.1"), std::wstring::npos);
    // Detached before the window closes, so that events raised while it goes down do not reach the
    // handler.
    ie->SetWebBrowserEventHandler(nullptr);
    w.CloseNow();
}

TEST_F(BrowserTest, PageScriptCallsTheControlThroughWindowExternal) {
    BrowserWindow w;
    ASSERT_TRUE(w.Open());
    auto* ie = w.FindAs<BridgeBrowser>(L"ie");
    ASSERT_NE(ie, nullptr);
    IDispatch* external = nullptr;
    ASSERT_EQ(ie->GetExternal(&external), S_OK);
    // The page's window object offers this pointer to the script; the test's own reference is held
    // until the script has run.
    PageWindow window(external);
    ScriptSite site(&window);
    // Both of the first calls throw, so answers becomes ['error','error']. The third call reports
    // that as "answers: error,error"; it throws as well, but only after being recorded, and the
    // empty catch swallows it.
    const wchar_t* page = LR"(
        var answers = [];
        try { window.external.g_callCppFunc('{"funcation_name":"min_wnd"}'); answers.push('returned'); }
        catch (e) { answers.push('error'); }
        try { window.external.g_callCppFunc(42); answers.push('returned'); } catch (e) { answers.push('error'); }
        try { window.external.g_callCppFunc('answers: ' + answers.join(',')); } catch (e) {}
    )";
    EXPECT_TRUE(RunPageScript(&window, site, page));
    // Each call is carried out; then the control's own answer (member not found) reaches the
    // script as an error.
    EXPECT_EQ(ie->calls,
              (std::vector<std::wstring>{LR"({"funcation_name":"min_wnd"})", L"42", L"answers: error,error"}));
    // Errors the script catches itself are expected; whatever the engine reports to the site fails
    // the test.
    for (const std::wstring& e : site.errors) ADD_FAILURE() << "script error: " << std::string(e.begin(), e.end());
    external->Release();
    w.CloseNow();
}

namespace {

// Remembers every event the control hands over, with its arguments.
class EventLog : public CWebBrowserEventHandler {
public:
    // One line per event, so a single comparison checks the arguments, the order and that nothing
    // extra came.
    std::vector<std::wstring> log;
    void NavigateError(IDispatch* disp, VARIANT* url, VARIANT* frame, VARIANT* status, VARIANT_BOOL* cancel) override {
        // For the dispatch and cancel pointers only their presence is noted: "disp" and "cancel"
        // when given, "-" when null.
        log.push_back(L"NavigateError " + Text(url) + L" " + Text(frame) + L" " + std::to_wstring(status->lVal) +
                      (disp ? L" disp" : L" -") + (cancel ? L" cancel" : L" -"));
    }
    void DocumentComplete(IDispatch*, VARIANT* url) override { log.push_back(L"DocumentComplete " + Text(url)); }
    void NavigateComplete2(IDispatch*, VARIANT* url) override { log.push_back(L"NavigateComplete2 " + Text(url)); }
    // Sets the cancel flag as a real handler would; the test then looks for the change in its own
    // variable, behind the by-reference argument.
    void NewWindow3(IDispatch**, VARIANT_BOOL* cancel, DWORD flags, BSTR context, BSTR url) override {
        *cancel = VARIANT_TRUE;
        log.push_back(L"NewWindow3 " + std::to_wstring(flags) + L" " + context + L" " + url);
    }
    void ProgressChange(LONG progress, LONG max) override {
        log.push_back(L"ProgressChange " + std::to_wstring(progress) + L"/" + std::to_wstring(max));
    }
    HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
        log.push_back(L"ShowUI");
        return S_OK;
    }

private:
    // Gives "?" for anything but a plain string. A by-reference argument passed on without being
    // unwrapped would therefore show up in the log.
    static std::wstring Text(VARIANT* v) { return v && v->vt == VT_BSTR ? v->bstrVal : L"?"; }
};

// Event arguments as the browser sends them: last argument first, some by reference.
struct Args {
    std::vector<VARIANT> v;
    // The result points into v, so the Args object has to stay alive and v unchanged while the
    // parameters are in use. That is why the tests keep each Args in a named variable.
    DISPPARAMS params() { return DISPPARAMS{v.data(), nullptr, UINT(v.size()), 0}; }
};

// Wraps a variant the way the browser passes most navigation arguments. Only the address is
// stored, so the target must outlive the result.
VARIANT ByRef(VARIANT* target) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

// Borrows the string without copying it. Such variants are not cleared: several of them share one
// BSTR, which the test frees once at its end.
VARIANT Bstr(BSTR s) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = s;
    return v;
}

}  // namespace

TEST_F(BrowserTest, EventsReachTheHandlerWithTheirArgumentsInOrder) {
    // No window and no browser are needed: Invoke is called directly, as the browser's connection
    // point would call it.
    CWebBrowserUI control;
    EventLog events;
    control.SetWebBrowserEventHandler(&events);
    BSTR url = ::SysAllocString(L"https://example.invalid/page");
    BSTR frame = ::SysAllocString(L"main");
    VARIANT vUrl = Bstr(url), vFrame = Bstr(frame), vStatus;
    ::VariantInit(&vStatus);
    vStatus.vt = VT_I4;
    // Above the largest LONG, so the cast makes it negative: -2146697211. The expected log line
    // uses the same cast.
    vStatus.lVal = LONG(0x800C0005);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT vCancel;
    ::VariantInit(&vCancel);
    vCancel.vt = VT_BYREF | VT_BOOL;
    vCancel.pboolVal = &cancel;
    VARIANT vDisp;
    ::VariantInit(&vDisp);
    vDisp.vt = VT_DISPATCH;
    // A borrowed pointer without AddRef, which is fine because this variant is never cleared.
    vDisp.pdispVal = static_cast<IDispatch*>(&control);

    // NavigateError's order is dispatch, URL, frame, status, cancel. Reversed, cancel is at index
    // 0 and the dispatch at index 4.
    Args error{{vCancel, ByRef(&vStatus), ByRef(&vFrame), ByRef(&vUrl), vDisp}};
    DISPPARAMS p = error.params();
    EXPECT_EQ(control.Invoke(DISPID_NAVIGATEERROR, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
    Args complete{{ByRef(&vUrl), vDisp}};
    // The same two arguments serve both DocumentComplete and NavigateComplete2, whose parameters
    // are alike.
    p = complete.params();
    EXPECT_EQ(control.Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(control.Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);

    BSTR context = ::SysAllocString(L"https://example.invalid/");
    VARIANT vFlags;
    ::VariantInit(&vFlags);
    vFlags.vt = VT_I4;
    vFlags.lVal = 6;
    IDispatch* newDisp = nullptr;
    VARIANT vPpDisp;
    ::VariantInit(&vPpDisp);
    vPpDisp.vt = VT_BYREF | VT_DISPATCH;
    vPpDisp.ppdispVal = &newDisp;
    // Here the strings and flags go by value, unlike the navigation events above. Reversed again:
    // URL at 0, context at 1, flags at 2, cancel at 3, dispatch at 4.
    Args popup{{Bstr(url), Bstr(context), vFlags, vCancel, vPpDisp}};
    p = popup.params();
    EXPECT_EQ(control.Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
    // Still false until this event, since the NavigateError handler only looks at the pointer.
    EXPECT_EQ(cancel, VARIANT_TRUE);

    VARIANT progress[2];
    for (VARIANT& v : progress) {
        ::VariantInit(&v);
        v.vt = VT_I4;
    }
    progress[1].lVal = 30;  // progress
    progress[0].lVal = 100; // maximum
    DISPPARAMS pp{progress, nullptr, 2, 0};
    EXPECT_EQ(control.Invoke(DISPID_PROGRESSCHANGE, IID_NULL, 0, DISPATCH_METHOD, &pp, nullptr, nullptr, nullptr), S_OK);

    EXPECT_EQ(events.log, (std::vector<std::wstring>{
                              L"NavigateError https://example.invalid/page main " + std::to_wstring(LONG(0x800C0005)) + L" disp cancel",
                              L"DocumentComplete https://example.invalid/page",
                              L"NavigateComplete2 https://example.invalid/page",
                              L"NewWindow3 6 https://example.invalid/ https://example.invalid/page",
                              L"ProgressChange 30/100"}));

    // Other numbers and interfaces are not the control's.
    EXPECT_EQ(control.Invoke(1000, IID_NULL, 0, DISPATCH_METHOD, &pp, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // A known event number is refused as well when the interface id is not IID_NULL, as
    // IDispatch::Invoke reserves that parameter.
    EXPECT_EQ(control.Invoke(DISPID_DOCUMENTCOMPLETE, IID_IDispatch, 0, DISPATCH_METHOD, &pp, nullptr, nullptr, nullptr),
              E_INVALIDARG);

    // Host questions go to the handler, or get the handler's defaults without one.
    EXPECT_EQ(control.ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(events.log.back(), L"ShowUI");
    control.SetWebBrowserEventHandler(nullptr);
    // The same S_FALSE that the handler's base class returns, as the next test lists.
    EXPECT_EQ(control.ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    ::SysFreeString(url);
    ::SysFreeString(frame);
    ::SysFreeString(context);
}

TEST_F(BrowserTest, HandlerDefaults) {
    CWebBrowserEventHandler h;
    IDataObject* dataOut = nullptr;
    IDropTarget* dropOut = nullptr;
    IDispatch* external = nullptr;
    OLECHAR* urlOut = nullptr;
    LPOLESTR key = nullptr;
    MSG msg{};
    // All the calls run while the table is being filled; the loop afterwards compares them and
    // names the method that differs.
    struct Case { const char* op; HRESULT got, want; } cases[] = {
        {"ShowContextMenu", h.ShowContextMenu(0, nullptr, nullptr, nullptr), S_OK},
        {"GetHostInfo", h.GetHostInfo(nullptr), S_OK},
        {"ShowUI", h.ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE},
        {"HideUI", h.HideUI(), S_OK},
        {"UpdateUI", h.UpdateUI(), S_OK},
        {"EnableModeless", h.EnableModeless(TRUE), S_OK},
        {"OnDocWindowActivate", h.OnDocWindowActivate(TRUE), S_OK},
        {"OnFrameWindowActivate", h.OnFrameWindowActivate(TRUE), S_OK},
        {"ResizeBorder", h.ResizeBorder(nullptr, nullptr, TRUE), S_OK},
        {"TranslateAccelerator", h.TranslateAccelerator(&msg, nullptr, 0), S_FALSE},
        {"GetOptionKeyPath", h.GetOptionKeyPath(&key, 0), S_OK},
        {"GetDropTarget", h.GetDropTarget(nullptr, &dropOut), E_NOTIMPL},
        {"GetExternal", h.GetExternal(&external), E_NOTIMPL},
        {"TranslateUrl", h.TranslateUrl(0, nullptr, &urlOut), S_OK},
        {"FilterDataObject", h.FilterDataObject(nullptr, &dataOut), S_OK},
        {"Download", h.Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), S_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.op;

    // The control never hands the browser an address or object that the handler did not give.
    CWebBrowserUI control;
    // The handler's default for this call is S_OK, yet the control says S_FALSE: S_OK would tell
    // the browser to take the address from urlOut, which nobody has set.
    EXPECT_EQ(control.TranslateUrl(0, nullptr, &urlOut), S_FALSE);
    EXPECT_EQ(urlOut, nullptr);
    EXPECT_EQ(control.FilterDataObject(nullptr, &dataOut), S_FALSE);
    EXPECT_EQ(control.GetOptionKeyPath(&key, 0), S_OK);
    EXPECT_EQ(key, nullptr);
}
