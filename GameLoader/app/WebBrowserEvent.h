#pragma once
// The browser events that matter to the main window: the page's server was not found, the page
// has loaded, and pop-up windows, which go to the user's own web browser.

#include <functional>
#include <string>

#include "WindowKit/WindowKit.h"

// INET_E_RESOURCE_NOT_FOUND: the server or proxy was not found.
constexpr LONG kResourceNotFound = static_cast<LONG>(0x800C0005);

class CWebBrowserEvent : public WindowKit::CWebBrowserEventHandler {
public:
    using OpenAddress = std::function<void(const std::wstring& address)>;

    // `openAddress` hands a web address to the user's browser (the shell by default).
    explicit CWebBrowserEvent(HWND mainWindow, OpenAddress openAddress = {});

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
    HWND m_hMainWnd;
    bool m_bNavigateFailed = false;
    OpenAddress m_openAddress;
};
