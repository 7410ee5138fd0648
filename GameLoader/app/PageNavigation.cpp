#include "PageNavigation.h"

#include <oleauto.h>

#include "Win32Base/UniqueHandle.h"

HRESULT NavigateToGamePage(IWebBrowser2* browser, const std::wstring& address)
{
    if (browser == nullptr)
        return E_POINTER;
    win32::Variant url;
    url.value.vt = VT_BSTR;
    url.value.bstrVal = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
    if (url.value.bstrVal == nullptr)
        return E_OUTOFMEMORY;
    win32::Variant flags;
    flags.value.vt = VT_I4;
    flags.value.lVal = kPageNavigationFlags;
    win32::Variant none;
    return browser->Navigate2(&url.value, &flags.value, &none.value, &none.value, &none.value);
}
