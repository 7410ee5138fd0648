#pragma once
// The loader's browser control: the toolkit's web browser extended by the page's script bridge,
// window.external.g_callCppFunc(text).

#include <memory>
#include <string>

#include "PageExternal.h"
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
    // `requests` and `frames` belong to the main window, which outlives its layout.
    CIeBrowserUI(HWND mainWindow, OpenGameRequests& requests, const PageFrames* frames = nullptr);
    ~CIeBrowserUI() override;

    // The page's window.external is the bridge (CPageExternal), which carries out calls of the
    // game page's own documents only.
    STDMETHOD(GetExternal)(IDispatch** ppDispatch) override;

private:
    // Shared with every window.external handed out; cleared when the control goes.
    std::shared_ptr<BridgeTarget> m_target;
};
