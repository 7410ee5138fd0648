#include "WebBrowserEvent.h"

#include <shellapi.h>

#include "LoaderMessages.h"
#include "Logger.h"
#include "PopupAddress.h"

namespace {

void OpenInUsersBrowser(const std::wstring& address)
{
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// An address for the log: its query may carry the login token, so it stays out.
std::wstring WithoutQuery(const std::wstring& address)
{
    return address.substr(0, address.find_first_of(L"?#"));
}

}  // namespace

CWebBrowserEvent::CWebBrowserEvent(HWND mainWindow, OpenAddress openAddress)
    : m_hMainWnd(mainWindow), m_openAddress(openAddress ? std::move(openAddress) : OpenInUsersBrowser)
{
}

void CWebBrowserEvent::NavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT* statusCode, VARIANT_BOOL*)
{
    if (statusCode == nullptr || statusCode->vt != VT_I4 || statusCode->lVal != kResourceNotFound)
        return;
    m_bNavigateFailed = true;
    PostMessageW(m_hMainWnd, WM_LOADER_NET_ERROR, 0, 0);
}

void CWebBrowserEvent::DocumentComplete(IDispatch*, VARIANT*)
{
    if (!m_bNavigateFailed)
        PostMessageW(m_hMainWnd, WM_LOADER_PAGE_LOADED, 0, 0);
}

void CWebBrowserEvent::NewWindow3(IDispatch**, VARIANT_BOOL* cancel, DWORD, BSTR, BSTR bstrUrl)
{
    if (cancel)
        *cancel = VARIANT_TRUE;
    const std::wstring address = bstrUrl ? std::wstring(bstrUrl, SysStringLen(bstrUrl)) : std::wstring();
    if (!IsWebAddress(address)) {
        LOADER_LOG(0, "CWebBrowserEvent::NewWindow3", L"pop-up not opened, not a web address:" << WithoutQuery(address));
        return;
    }
    m_openAddress(address);
}
