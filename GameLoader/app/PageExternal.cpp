#include "PageExternal.h"

#include <docobj.h>
#include <mshtml.h>

#include <new>

#include "IeBrowserUI.h"
#include "Logger.h"
#include "PageFrames.h"
#include "PageOrigin.h"
#include "Win32Base/UniqueHandle.h"

namespace {


template <class T>
struct ScopedInterface {
    T* pointer = nullptr;
    ScopedInterface() = default;
    ~ScopedInterface()
    {
        if (pointer != nullptr)
            pointer->Release();
    }
    ScopedInterface(const ScopedInterface&) = delete;
    ScopedInterface& operator=(const ScopedInterface&) = delete;
    void** out() { return reinterpret_cast<void**>(&pointer); }
};

// A property read by name through late binding, as the page's objects offer them to scripts.
bool GetProperty(IDispatch* object, const wchar_t* name, VARIANT* value)
{
    if (object == nullptr)
        return false;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return false;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value, nullptr,
                                    nullptr));
}

std::wstring UrlOfDocument(IDispatch* document)
{
    win32::Variant url;
    if (!GetProperty(document, L"URL", &url.value) || url.value.vt != VT_BSTR || url.value.bstrVal == nullptr)
        return std::wstring();
    return std::wstring(url.value.bstrVal, SysStringLen(url.value.bstrVal));
}

}  // namespace

std::wstring CallerDocumentAddress(IServiceProvider* caller)
{
    if (caller == nullptr)
        return std::wstring();
    // The window whose script calls (a frame's own window for a frame), and its document.
    ScopedInterface<IDispatch> window;
    if (SUCCEEDED(caller->QueryService(SID_SHTMLWindow, IID_IDispatch, window.out())) && window.pointer != nullptr) {
        win32::Variant document;
        if (GetProperty(window.pointer, L"document", &document.value) && document.value.vt == VT_DISPATCH) {
            const std::wstring url = UrlOfDocument(document.value.pdispVal);
            if (!url.empty())
                return url;
        }
    }
    // The document that holds the calling script.
    ScopedInterface<IDispatch> container;
    if (SUCCEEDED(caller->QueryService(SID_SContainerDispatch, IID_IDispatch, container.out())))
        return UrlOfDocument(container.pointer);
    return std::wstring();
}

CPageExternal* CPageExternal::Create(std::shared_ptr<BridgeTarget> target, std::wstring pageAddress)
{
    // The object deletes itself with its last reference (Release).
    return new (std::nothrow) CPageExternal(std::move(target), std::move(pageAddress));
}

CPageExternal::CPageExternal(std::shared_ptr<BridgeTarget> target, std::wstring pageAddress)
    : m_target(std::move(target)), m_pageAddress(std::move(pageAddress))
{
}

STDMETHODIMP CPageExternal::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IDispatchEx)) {
        *ppv = static_cast<IDispatchEx*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CPageExternal::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) CPageExternal::Release()
{
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CPageExternal::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CPageExternal::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CPageExternal::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (names == nullptr || ids == nullptr || count == 0)
        return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    // The bridge takes no named arguments.
    if (names[0] != nullptr && wcscmp(names[0], kBridgeName) == 0) {
        ids[0] = kBridgeDispId;
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CPageExternal::Invoke(DISPID id, REFIID riid, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT* argErr)
{
    if (riid != IID_NULL)
        return E_INVALIDARG;
    return Call(id, params, argErr, Via::PlainInvoke, nullptr);
}

STDMETHODIMP CPageExternal::GetDispID(BSTR name, DWORD, DISPID* id)
{
    if (id == nullptr)
        return E_POINTER;
    LPOLESTR names[] = {name};
    return GetIDsOfNames(IID_NULL, names, 1, 0, id);
}

STDMETHODIMP CPageExternal::InvokeEx(DISPID id, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     IServiceProvider* caller)
{
    return Call(id, params, nullptr, Via::ScriptHost, caller);
}

bool CPageExternal::CallerTrusted(Via via, IServiceProvider* caller) const
{
    std::wstring refused;
    if (via == Via::PlainInvoke) {
        refused = L"(unknown)";
    } else {
        const std::wstring document = CallerDocumentAddress(caller);
        if (!document.empty()) {
            if (IsGamePageDocument(document, m_pageAddress))
                return true;
            // Only the origin: a document's address may carry what is nobody's business.
            const std::wstring origin = AddressOrigin(document);
            refused = origin.empty() ? L"(unknown)" : origin;
        } else {
            if (m_target && m_target->frames != nullptr && m_target->frames->TrustsUnnamedCaller(m_pageAddress))
                return true;
            refused = L"(unknown)";
        }
    }
    LOADER_LOG(0, "CallCppFunc", L"call refused, calling document:" << refused);
    return false;
}

HRESULT CPageExternal::Call(DISPID id, DISPPARAMS* params, UINT* argErr, Via via, IServiceProvider* caller)
{
    if (id != kBridgeDispId)
        return DISP_E_MEMBERNOTFOUND;
    try {
        if (!CallerTrusted(via, caller))
            return E_ACCESSDENIED;
        if (params == nullptr || params->cArgs != 1 || params->rgvarg == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        win32::Variant argument;
        HRESULT hr = VariantCopyInd(&argument.value, &params->rgvarg[0]);
        if (SUCCEEDED(hr) && argument.value.vt != VT_BSTR)
            hr = VariantChangeType(&argument.value, &argument.value, 0, VT_BSTR);
        if (FAILED(hr)) {
            if (argErr != nullptr)
                *argErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
        const BSTR text = argument.value.bstrVal;
        if (m_target && m_target->requests != nullptr)
            CallCppFunc(m_target->window, text ? std::wstring(text, SysStringLen(text)) : std::wstring(),
                        *m_target->requests);
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return DISP_E_MEMBERNOTFOUND;
}

STDMETHODIMP CPageExternal::DeleteMemberByName(BSTR, DWORD)
{
    return S_FALSE;
}

STDMETHODIMP CPageExternal::DeleteMemberByDispID(DISPID)
{
    return S_FALSE;
}

STDMETHODIMP CPageExternal::GetMemberProperties(DISPID, DWORD, DWORD*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CPageExternal::GetMemberName(DISPID id, BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = nullptr;
    if (id != kBridgeDispId)
        return DISP_E_UNKNOWNNAME;
    *name = SysAllocString(kBridgeName);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CPageExternal::GetNextDispID(DWORD, DISPID id, DISPID* next)
{
    if (next == nullptr)
        return E_POINTER;
    *next = id == DISPID_STARTENUM ? kBridgeDispId : DISPID_UNKNOWN;
    return id == DISPID_STARTENUM ? S_OK : S_FALSE;
}

STDMETHODIMP CPageExternal::GetNameSpaceParent(IUnknown** parent)
{
    if (parent != nullptr)
        *parent = nullptr;
    return E_NOTIMPL;
}
