#pragma once
// A page script without an HTML engine: Wine's JScript engine runs script text in which
// "window.external" is the dispatch interface a test hands in, as a page's script would see the
// browser host's window.external.

#include <activscp.h>

#include <string>
#include <vector>

namespace pagescript {

inline const IID kIidActiveScriptSite = {0xdb01a1e3, 0xa42b, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};

// The page's global "window" object, as far as a script needs it here: its "external".
class PageWindow : public IDispatch {
public:
    explicit PageWindow(IDispatch* external) : m_external(external) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* n) override { *n = 0; return S_OK; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** ti) override { *ti = nullptr; return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count >= 1 && wcscmp(names[0], L"external") == 0) {
            ids[0] = 1;
            return S_OK;
        }
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id != 1 || !(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_DISPATCH;
        result->pdispVal = m_external;
        m_external->AddRef();
        return S_OK;
    }

private:
    IDispatch* m_external;
};

class ScriptSite : public IActiveScriptSite {
public:
    explicit ScriptSite(IDispatch* window) : m_window(window) {}
    std::vector<std::wstring> errors;
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == kIidActiveScriptSite) {
            *ppv = static_cast<IActiveScriptSite*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetLCID)(LCID*) override { return E_NOTIMPL; }
    STDMETHOD(GetItemInfo)(LPCOLESTR name, DWORD mask, IUnknown** unk, ITypeInfo** ti) override {
        if (wcscmp(name, L"window") != 0) return TYPE_E_ELEMENTNOTFOUND;
        if ((mask & SCRIPTINFO_IUNKNOWN) && unk) {
            *unk = m_window;
            m_window->AddRef();
        }
        if ((mask & SCRIPTINFO_ITYPEINFO) && ti) *ti = nullptr;
        return S_OK;
    }
    STDMETHOD(GetDocVersionString)(BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(OnScriptTerminate)(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    STDMETHOD(OnStateChange)(SCRIPTSTATE) override { return S_OK; }
    STDMETHOD(OnScriptError)(IActiveScriptError* error) override {
        EXCEPINFO info{};
        error->GetExceptionInfo(&info);
        errors.push_back(info.bstrDescription ? info.bstrDescription : L"script error");
        ::SysFreeString(info.bstrDescription);
        ::SysFreeString(info.bstrSource);
        ::SysFreeString(info.bstrHelpFile);
        return S_OK;
    }
    STDMETHOD(OnEnterScript)() override { return S_OK; }
    STDMETHOD(OnLeaveScript)() override { return S_OK; }

private:
    IDispatch* m_window;
};

// Runs page script text with "window" as a named item; false (with a test failure) when the
// engine cannot run it. Script errors land in site.errors.
bool RunPageScript(IDispatch* window, ScriptSite& site, const wchar_t* code);

}  // namespace pagescript
