/*
 * Stands in for the browser side of a script call, so that an object under test can find out which
 * page is calling it. One object answers as service provider, window and document at once: a
 * caller asks it for a window service, reads "document" and gets the same object back, then reads
 * "URL". A second object wraps the real external object and passes calls on to it, putting the
 * page's service provider into each one. Both live as long as the test keeps them, whatever
 * references COM callers take or drop.
 */
#pragma once
// A page document as a browser's script host shows it to the objects that the page's script
// calls: through the host's services, the calling window (whose "document" it is) and the
// document itself, with its "URL". The test owns it; COM references are not counted.

#include <string>

#include <windows.h>
#include <dispex.h>
#include <docobj.h>
#include <mshtml.h>

class CallerDocument : public IServiceProvider, public IDispatch {
public:
    explicit CallerDocument(std::wstring url) : m_url(std::move(url)) {}

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        // Both base interfaces derive from IUnknown, so the cast has to name one. IUnknown
        // requests get the IServiceProvider base each time, as COM identity requires the same
        // pointer for every such query.
        if (riid == IID_IUnknown || riid == IID_IServiceProvider) {
            *ppv = static_cast<IServiceProvider*>(this);
            return S_OK;
        }
        if (riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts: a Release by a caller can never destroy the object, which may therefore
    // live on the stack.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }

    STDMETHOD(QueryService)(REFGUID service, REFIID riid, void** ppv) override
    {
        // Either service leads to this same object, so a caller may look for the window or for the
        // container's dispatch.
        if (service == SID_SHTMLWindow || service == SID_SContainerDispatch)
            return QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        // Only the first name is looked up, and its case must match: "url" is unknown here.
        if (wcscmp(names[0], L"URL") == 0)
            ids[0] = kUrl;
        else if (wcscmp(names[0], L"document") == 0)
            ids[0] = kDocument;
        else
            return DISP_E_UNKNOWNNAME;
        return S_OK;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // Properties can only be read. A call without room for a result is refused before the
        // result is written.
        if (!(flags & DISPATCH_PROPERTYGET) || result == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        if (id == kUrl) {
            result->vt = VT_BSTR;
            // The caller owns the new string and frees it, usually with VariantClear.
            result->bstrVal = SysAllocString(m_url.c_str());
            return S_OK;
        }
        if (id == kDocument) {
            result->vt = VT_DISPATCH;
            // No AddRef is needed for the returned reference, because the Release that the caller
            // owes for it does nothing.
            result->pdispVal = static_cast<IDispatch*>(this);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    static constexpr DISPID kUrl = 1;
    static constexpr DISPID kDocument = 2;
    std::wstring m_url;
};

// window.external as the script of `document` calls it: a browser's script host names the calling
// document to the objects its scripts call. Wine's script engine names none, so a test's script is
// handed this in front of the real window.external. Not reference counted, like the document.
class ExternalCalledFrom : public IDispatchEx {
public:
    ExternalCalledFrom(IDispatch* external, IServiceProvider* document) : m_external(external), m_document(document) {}

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        // IDispatchEx extends IDispatch, so one pointer serves all three interfaces.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IDispatchEx)) {
            *ppv = static_cast<IDispatchEx*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* count) override { return m_external->GetTypeInfoCount(count); }
    STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override
    {
        return m_external->GetTypeInfo(index, lcid, info);
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        return m_external->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                      UINT*) override
    {
        // Plain dispatch calls take the same path as InvokeEx, so the document is named to the
        // target whichever interface the script engine uses.
        return InvokeEx(id, lcid, flags, params, result, excep, nullptr);
    }
    STDMETHOD(GetDispID)(BSTR name, DWORD, DISPID* id) override
    {
        LPOLESTR names[] = {name};
        // The ids are the external object's own, which is why InvokeEx can pass them on
        // untranslated. The lookup flags are dropped.
        return m_external->GetIDsOfNames(IID_NULL, names, 1, 0, id);
    }
    STDMETHOD(InvokeEx)(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                        IServiceProvider*) override
    {
        // The target must offer IDispatchEx, since IDispatch::Invoke has no argument for a service
        // provider; without it the call fails with the query's error.
        IDispatchEx* target = nullptr;
        HRESULT hr = m_external->QueryInterface(__uuidof(IDispatchEx), reinterpret_cast<void**>(&target));
        if (FAILED(hr))
            return hr;
        // The provider that the script engine passed is ignored and the test's document goes in
        // its place.
        hr = target->InvokeEx(id, lcid, flags, params, result, excep, m_document);
        target->Release();
        return hr;
    }
    STDMETHOD(DeleteMemberByName)(BSTR, DWORD) override { return S_FALSE; }
    STDMETHOD(DeleteMemberByDispID)(DISPID) override { return S_FALSE; }
    STDMETHOD(GetMemberProperties)(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHOD(GetMemberName)(DISPID, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(GetNextDispID)(DWORD, DISPID, DISPID*) override { return S_FALSE; }
    STDMETHOD(GetNameSpaceParent)(IUnknown**) override { return E_NOTIMPL; }

private:
    // Borrowed pointers: both objects must outlive this wrapper.
    IDispatch* m_external;
    IServiceProvider* m_document;
};
