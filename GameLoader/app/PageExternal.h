#pragma once
// The game page's window.external: the script bridge g_callCppFunc. Every call is checked against
// the document that makes it, at the time it is made: only the game page itself (https, on the
// page's host) is carried out; a frame of another site, or a page the browser was led to, is
// refused. A script host that names no calling document (Wine's JScript, VBScript) is trusted
// only while the top document is the game page and no frame of another origin has been
// navigated in it (PageFrames); a plain IDispatch::Invoke, which never names its caller, is
// refused.

#include <memory>
#include <string>

#include <windows.h>
#include <dispex.h>
#include <exdisp.h>

class OpenGameRequests;
class PageFrames;

// Where the bridge's commands go while the browser control lives; the control clears it when it
// goes, since page scripts may hold window.external for longer.
struct BridgeTarget {
    HWND window = nullptr;
    OpenGameRequests* requests = nullptr;
    // What the browser's events tell of the top document and its frames, for a caller that
    // names no document.
    const PageFrames* frames = nullptr;
};

// The address of the document whose script makes a call, asked of the script's caller (its
// window's document, or the document that contains the script); empty when it cannot be had.
std::wstring CallerDocumentAddress(IServiceProvider* caller);

class CPageExternal final : public IDispatchEx {
public:
    // A new object with one reference; null when there is no memory for it. `pageAddress` names
    // the game page whose documents may call.
    static CPageExternal* Create(std::shared_ptr<BridgeTarget> target, std::wstring pageAddress);

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDispatch: "g_callCppFunc" is the one name. A plain Invoke names no caller and cannot be told
    // apart from a foreign document's: it is refused.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override;
    // IDispatchEx: how a page's script calls, naming itself as the caller. A call of the game
    // page with one argument that can be read as text is carried out and answered
    // DISP_E_MEMBERNOTFOUND, as pages have always seen it; other documents get E_ACCESSDENIED.
    STDMETHOD(GetDispID)(BSTR name, DWORD flags, DISPID* id) override;
    STDMETHOD(InvokeEx)(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                        IServiceProvider* caller) override;
    STDMETHOD(DeleteMemberByName)(BSTR name, DWORD flags) override;
    STDMETHOD(DeleteMemberByDispID)(DISPID id) override;
    STDMETHOD(GetMemberProperties)(DISPID id, DWORD fetch, DWORD* properties) override;
    STDMETHOD(GetMemberName)(DISPID id, BSTR* name) override;
    STDMETHOD(GetNextDispID)(DWORD flags, DISPID id, DISPID* next) override;
    STDMETHOD(GetNameSpaceParent)(IUnknown** parent) override;

private:
    CPageExternal(std::shared_ptr<BridgeTarget> target, std::wstring pageAddress);
    ~CPageExternal() = default;
    enum class Via { PlainInvoke, ScriptHost };
    HRESULT Call(DISPID id, DISPPARAMS* params, UINT* argErr, Via via, IServiceProvider* caller);
    // Whether the call may be carried out; logs a refusal.
    bool CallerTrusted(Via via, IServiceProvider* caller) const;

    LONG m_references = 1;
    std::shared_ptr<BridgeTarget> m_target;
    std::wstring m_pageAddress;
};
