#include "PageNavigation.h"

#include <oleauto.h>

namespace {

struct ScopedVariant {
    ScopedVariant() { VariantInit(&value); }
    ~ScopedVariant() { VariantClear(&value); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    VARIANT value;
};

}  // namespace

HRESULT NavigateToGamePage(IWebBrowser2* browser, const std::wstring& address)
{
    if (browser == nullptr)
        return E_POINTER;
    ScopedVariant url;
    url.value.vt = VT_BSTR;
    url.value.bstrVal = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
    if (url.value.bstrVal == nullptr)
        return E_OUTOFMEMORY;
    ScopedVariant flags;
    flags.value.vt = VT_I4;
    flags.value.lVal = kPageNavigationFlags;
    ScopedVariant none;
    return browser->Navigate2(&url.value, &flags.value, &none.value, &none.value, &none.value);
}
