/*
 * Lets a test hand over an IWebBrowser2 without creating a real browser control. A call to
 * Navigate2 stores the address and the flags in two public fields and reports success, and the
 * test reads the fields afterwards. Nothing is loaded and no browser events are raised.
 */
#pragma once
// A browser that only records where it is sent and how: the one call the loader makes to open
// the game page. Every other member answers E_NOTIMPL. The test owns it; references are not
// counted.
#include <string>

#include <windows.h>
#include <exdisp.h>

// Each method of the interface needs a body here, or the class would be abstract and could not be
// created. The object has to outlive every interface pointer taken from it, because no reference
// keeps it alive.
class RecordingBrowser : public IWebBrowser2 {
public:
    // Holds the address of the latest call that passed a string. It stays empty before that, and a
    // later call without a string leaves the old value in place.
    std::wstring url;
    // Zero-initialised, which makes its type VT_EMPTY, so a test can tell that no flags have
    // arrived yet.
    VARIANT flags{};

    // Target frame, post data and headers are accepted and ignored, so a test cannot learn from
    // this class whether they were given. Success is returned even when there was no usable
    // address.
    STDMETHOD(Navigate2)(VARIANT* URL, VARIANT* Flags, VARIANT*, VARIANT*, VARIANT*) override
    {
        // bstrVal is a member of a union and may be read only when vt says VT_BSTR; a string
        // passed by reference (VT_BYREF) is therefore not recorded. The length comes from the BSTR
        // itself, so embedded null characters are kept.
        if (URL != nullptr && URL->vt == VT_BSTR && URL->bstrVal != nullptr)
            url.assign(URL->bstrVal, SysStringLen(URL->bstrVal));
        // A plain structure copy, not VariantCopy. That is enough for numeric flags; a string or
        // interface pointer inside would still belong to the caller and be valid only as long as
        // the caller keeps it.
        if (Flags != nullptr)
            flags = *Flags;
        return S_OK;
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        // The three interfaces form one inheritance line, so a single pointer serves them all. The
        // bases in between, IWebBrowser and IWebBrowserApp, are not answered when asked for by
        // their ids.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2) {
            *ppv = static_cast<IWebBrowser2*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        // The out pointer has been cleared by now, as COM demands of a failed query.
        return E_NOINTERFACE;
    }
    // The fixed results of AddRef and Release are both above zero, so smart pointers can pair
    // their calls and a caller is never told that the object is gone.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // The IDispatch part does not work either: a late-bound call by name or id fails, so
    // navigation has to go through the interface method to be recorded.
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // From here on the out parameters are left untouched, so a caller must look at the HRESULT
    // before using a value.
    STDMETHOD(GoBack)() override { return E_NOTIMPL; }
    STDMETHOD(GoForward)() override { return E_NOTIMPL; }
    STDMETHOD(GoHome)() override { return E_NOTIMPL; }
    STDMETHOD(GoSearch)() override { return E_NOTIMPL; }
    // The older call is refused and leaves url as it was; code that switched to it would show up
    // in a test as a missing address.
    STDMETHOD(Navigate)(BSTR, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHOD(Refresh)() override { return E_NOTIMPL; }
    STDMETHOD(Refresh2)(VARIANT *) override { return E_NOTIMPL; }
    STDMETHOD(Stop)() override { return E_NOTIMPL; }
    STDMETHOD(get_Application)(IDispatch **) override { return E_NOTIMPL; }
    STDMETHOD(get_Parent)(IDispatch **) override { return E_NOTIMPL; }
    STDMETHOD(get_Container)(IDispatch **) override { return E_NOTIMPL; }
    STDMETHOD(get_Document)(IDispatch **) override { return E_NOTIMPL; }
    STDMETHOD(get_TopLevelContainer)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(get_Type)(BSTR *) override { return E_NOTIMPL; }
    STDMETHOD(get_Left)(LONG *) override { return E_NOTIMPL; }
    STDMETHOD(put_Left)(LONG) override { return E_NOTIMPL; }
    STDMETHOD(get_Top)(LONG *) override { return E_NOTIMPL; }
    STDMETHOD(put_Top)(LONG) override { return E_NOTIMPL; }
    STDMETHOD(get_Width)(LONG *) override { return E_NOTIMPL; }
    STDMETHOD(put_Width)(LONG) override { return E_NOTIMPL; }
    STDMETHOD(get_Height)(LONG *) override { return E_NOTIMPL; }
    STDMETHOD(put_Height)(LONG) override { return E_NOTIMPL; }
    STDMETHOD(get_LocationName)(BSTR *) override { return E_NOTIMPL; }
    STDMETHOD(get_LocationURL)(BSTR *) override { return E_NOTIMPL; }
    // Gives no busy state, and get_ReadyState gives no ready state, so code that waits for a page
    // to finish loading cannot take its answer from this object.
    STDMETHOD(get_Busy)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(Quit)() override { return E_NOTIMPL; }
    STDMETHOD(ClientToWindow)(int *, int *) override { return E_NOTIMPL; }
    STDMETHOD(PutProperty)(BSTR, VARIANT) override { return E_NOTIMPL; }
    STDMETHOD(GetProperty)(BSTR, VARIANT *) override { return E_NOTIMPL; }
    STDMETHOD(get_Name)(BSTR *) override { return E_NOTIMPL; }
    STDMETHOD(get_HWND)(SHANDLE_PTR *) override { return E_NOTIMPL; }
    STDMETHOD(get_FullName)(BSTR *) override { return E_NOTIMPL; }
    STDMETHOD(get_Path)(BSTR *) override { return E_NOTIMPL; }
    STDMETHOD(get_Visible)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_Visible)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_StatusBar)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_StatusBar)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_StatusText)(BSTR *) override { return E_NOTIMPL; }
    STDMETHOD(put_StatusText)(BSTR) override { return E_NOTIMPL; }
    STDMETHOD(get_ToolBar)(int *) override { return E_NOTIMPL; }
    STDMETHOD(put_ToolBar)(int) override { return E_NOTIMPL; }
    STDMETHOD(get_MenuBar)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_MenuBar)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_FullScreen)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_FullScreen)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(QueryStatusWB)(OLECMDID, OLECMDF *) override { return E_NOTIMPL; }
    STDMETHOD(ExecWB)(OLECMDID, OLECMDEXECOPT, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHOD(ShowBrowserBar)(VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHOD(get_ReadyState)(READYSTATE *) override { return E_NOTIMPL; }
    STDMETHOD(get_Offline)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_Offline)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_Silent)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    // The put methods store nothing and fail, so a setting made on this browser can neither be
    // read back nor checked by a test.
    STDMETHOD(put_Silent)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_RegisterAsBrowser)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_RegisterAsBrowser)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_RegisterAsDropTarget)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_RegisterAsDropTarget)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_TheaterMode)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_TheaterMode)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_AddressBar)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_AddressBar)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(get_Resizable)(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHOD(put_Resizable)(VARIANT_BOOL) override { return E_NOTIMPL; }
};
