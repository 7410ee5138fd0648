#include "WebBrowserEvent.h"

#include <shellapi.h>

#include "LoaderMessages.h"
#include "Logger.h"
#include "PopupAddress.h"
#include "Win32Base/UniqueHandle.h"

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

std::wstring TextOf(const VARIANT* value)
{
    if (value == nullptr)
        return std::wstring();
    const VARIANT* inner = value->vt == (VT_BYREF | VT_VARIANT) ? value->pvarVal : value;
    if (inner == nullptr || inner->vt != VT_BSTR || inner->bstrVal == nullptr)
        return std::wstring();
    return std::wstring(inner->bstrVal, SysStringLen(inner->bstrVal));
}

// The object's identity, as COM compares objects.
win32::ComPtr<IUnknown> IdentityOf(IUnknown* object)
{
    win32::ComPtr<IUnknown> identity;
    if (object != nullptr)
        object->QueryInterface(IID_IUnknown, win32::OutVoid(identity));
    return identity;
}

}  // namespace

CWebBrowserEvent::CWebBrowserEvent(HWND mainWindow, OpenAddress openAddress)
    : m_hMainWnd(mainWindow), m_openAddress(openAddress ? std::move(openAddress) : OpenInUsersBrowser)
{
}

void CWebBrowserEvent::WatchFrames(IUnknown* topLevel, PageFrames* frames)
{
    m_topLevel = topLevel;
    m_frames = frames;
}

bool CWebBrowserEvent::IsTopLevel(IDispatch* browser) const
{
    if (m_topLevel == nullptr)
        return true;
    const win32::ComPtr<IUnknown> top = IdentityOf(m_topLevel);
    return top && top.get() == IdentityOf(browser).get();
}

void CWebBrowserEvent::BeforeNavigate2(IDispatch* pDisp, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                       VARIANT_BOOL*)
{
    if (m_frames == nullptr)
        return;
    if (IsTopLevel(pDisp))
        m_frames->TopLevelNavigationStarted();
    else
        m_frames->FrameNavigated(TextOf(url));
}

void CWebBrowserEvent::NavigateComplete2(IDispatch* pDisp, VARIANT* url)
{
    if (m_frames == nullptr)
        return;
    // Where a navigation lands may differ from where it set out (redirects).
    if (IsTopLevel(pDisp))
        m_frames->TopLevelDocumentArrived(TextOf(url));
    else
        m_frames->FrameNavigated(TextOf(url));
}

void CWebBrowserEvent::NavigateError(IDispatch* pDisp, VARIANT*, VARIANT*, VARIANT* statusCode, VARIANT_BOOL*)
{
    // A frame whose host doesn't resolve is the frame's trouble, not the page's.
    if (!IsTopLevel(pDisp))
        return;
    if (statusCode == nullptr || statusCode->vt != VT_I4 || statusCode->lVal != kResourceNotFound)
        return;
    m_bNavigateFailed = true;
    PostMessageW(m_hMainWnd, WM_LOADER_NET_ERROR, 0, 0);
}

void CWebBrowserEvent::DocumentComplete(IDispatch* pDisp, VARIANT*)
{
    // Each frame completes too, a rotating one again and again: only the page itself has loaded.
    if (!m_bNavigateFailed && IsTopLevel(pDisp))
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
