#pragma once
// The browser events that matter to the main window: the page's server was not found, the page
// has loaded, and pop-up windows, which go to the user's own web browser. Only the top-level
// browser's events drive the page's state; frames' navigations are only recorded (PageFrames),
// for the script bridge to judge callers that it cannot name.

#include <functional>
#include <string>

#include "PageFrames.h"
#include "WindowKit/WindowKit.h"

// INET_E_RESOURCE_NOT_FOUND: the server or proxy was not found.
constexpr LONG kResourceNotFound = static_cast<LONG>(0x800C0005);

class CWebBrowserEvent : public WindowKit::CWebBrowserEventHandler {
public:
    using OpenAddress = std::function<void(const std::wstring& address)>;

    // `openAddress` hands a web address to the user's browser (the shell by default).
    explicit CWebBrowserEvent(HWND mainWindow, OpenAddress openAddress = {});

    // From now on events whose browser is not `topLevel` (the control's own) are a frame's, and
    // navigations are recorded in `frames` (both outlive this object). Until this is called
    // every event counts as the top-level browser's.
    void WatchFrames(IUnknown* topLevel, PageFrames* frames);

    void BeforeNavigate2(IDispatch* pDisp, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                         VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
    void NavigateComplete2(IDispatch* pDisp, VARIANT* url) override;
    // Resource not found: posts WM_LOADER_NET_ERROR; other errors are left to the browser.
    void NavigateError(IDispatch* pDisp, VARIANT* url, VARIANT* targetFrameName, VARIANT* statusCode,
                       VARIANT_BOOL* cancel) override;
    // Posts WM_LOADER_PAGE_LOADED unless a resource-not-found error was seen.
    void DocumentComplete(IDispatch* pDisp, VARIANT* url) override;
    // No pop-up opens inside the loader; web addresses go to the user's browser, anything else is
    // dropped.
    void NewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD dwFlags, BSTR bstrUrlContext,
                    BSTR bstrUrl) override;

    bool navigateFailed() const { return m_bNavigateFailed; }

private:
    bool IsTopLevel(IDispatch* browser) const;

    HWND m_hMainWnd;
    IUnknown* m_topLevel = nullptr;
    PageFrames* m_frames = nullptr;
    bool m_bNavigateFailed = false;
    OpenAddress m_openAddress;
};
