#include "IeBrowserUI.h"

#include "LoaderMessages.h"
#include "Logger.h"
#include "OpenGameRequests.h"
#include "PageCommand.h"
#include "TextConvert.h"

const wchar_t kBridgeName[] = L"g_callCppFunc";

namespace {

UINT MessageOf(PageCommand command)
{
    switch (command) {
    case PageCommand::Minimize: return WM_LOADER_MINIMIZE;
    case PageCommand::Close: return WM_LOADER_CLOSE;
    case PageCommand::OpenGame: return WM_LOADER_OPEN_GAME;
    case PageCommand::Drag: return WM_LOADER_DRAG;
    case PageCommand::None: break;
    }
    return 0;
}

// Owns a VARIANT for the length of a call.
struct ScopedVariant {
    ScopedVariant() { VariantInit(&value); }
    ~ScopedVariant() { VariantClear(&value); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    VARIANT value;
};

}  // namespace

void CallCppFunc(HWND window, const std::wstring& text, OpenGameRequests& requests)
{
    const std::string command = WideToCodePage(CP_ACP, text);
    const PageCommand which = ReadPageCommand(command);
    if (which == PageCommand::None)
        return;
    LOADER_LOG(0, "CallCppFunc", PageCommandName(which) << L" call");
    if (which != PageCommand::OpenGame) {
        PostMessageW(window, MessageOf(which), 0, 0);
        return;
    }
    const WPARAM key = requests.Add(command);
    if (!PostMessageW(window, WM_LOADER_OPEN_GAME, key, 0))
        requests.Take(key);
}

CIeBrowserUI::CIeBrowserUI(HWND mainWindow, OpenGameRequests& requests)
    : m_hMainWnd(mainWindow), m_requests(requests)
{
}

CIeBrowserUI::~CIeBrowserUI() = default;

STDMETHODIMP CIeBrowserUI::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (names && ids && count >= 1 && names[0] && wcscmp(names[0], kBridgeName) == 0) {
        ids[0] = kBridgeDispId;
        // The bridge takes no named arguments.
        for (UINT i = 1; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    return WindowKit::CWebBrowserUI::GetIDsOfNames(riid, names, count, lcid, ids);
}

STDMETHODIMP CIeBrowserUI::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO* excep, UINT* argErr)
{
    if (id == kBridgeDispId && params && params->cArgs == 1 && params->rgvarg) {
        try {
            ScopedVariant argument;
            HRESULT hr = VariantCopyInd(&argument.value, &params->rgvarg[0]);
            if (SUCCEEDED(hr) && argument.value.vt != VT_BSTR)
                hr = VariantChangeType(&argument.value, &argument.value, 0, VT_BSTR);
            if (FAILED(hr)) {
                if (argErr)
                    *argErr = 0;
                return DISP_E_TYPEMISMATCH;
            }
            const BSTR text = argument.value.bstrVal;
            CallCppFunc(m_hMainWnd, text ? std::wstring(text, SysStringLen(text)) : std::wstring(), m_requests);
        } catch (const std::exception&) {
            return E_OUTOFMEMORY;
        }
    }
    return WindowKit::CWebBrowserUI::Invoke(id, riid, lcid, flags, params, result, excep, argErr);
}
