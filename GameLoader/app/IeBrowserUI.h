#pragma once
// The loader's browser control: the toolkit's web browser extended by the page's script bridge,
// window.external.g_callCppFunc(text).

#include <string>

#include "WindowKit/WindowKit.h"

class OpenGameRequests;

// Script name and dispatch number of the bridge.
extern const wchar_t kBridgeName[];
constexpr DISPID kBridgeDispId = 1000;

// Carries out one page command (Part of the page's script interface): logs it and posts the
// matching message to `window`. An "open_game" text is kept in `requests`, and the message
// carries only its key; a request whose post fails is dropped again.
void CallCppFunc(HWND window, const std::wstring& text, OpenGameRequests& requests);

class CIeBrowserUI : public WindowKit::CWebBrowserUI {
public:
    // `requests` belongs to the main window, which outlives its layout.
    CIeBrowserUI(HWND mainWindow, OpenGameRequests& requests);
    ~CIeBrowserUI() override;

    // "g_callCppFunc" is the one name of the bridge; every other name is unknown.
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // A bridge call with one argument that can be read as text is carried out; an argument that
    // cannot is answered DISP_E_TYPEMISMATCH. Otherwise (and afterwards) the toolkit answers,
    // which for the bridge's number is DISP_E_MEMBERNOTFOUND, as pages have always seen it.
    STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override;

private:
    HWND m_hMainWnd;
    OpenGameRequests& m_requests;
};
