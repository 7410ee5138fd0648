#include "IeBrowserUI.h"

#include "LoaderMessages.h"
#include "Logger.h"
#include "OpenGameRequests.h"
#include "PageAddress.h"
#include "PageCommand.h"
#include "Win32Base/TextConvert.h"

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

}  // namespace

void CallCppFunc(HWND window, const std::wstring& text, OpenGameRequests& requests)
{
    // UTF-8: in the ANSI code pages of East Asia a character's second byte may be a backslash,
    // which the JSON reader would take for an escape.
    const std::string command = win32::ToUtf8(text);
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

CIeBrowserUI::CIeBrowserUI(HWND mainWindow, OpenGameRequests& requests, const PageFrames* frames)
    : m_target(std::make_shared<BridgeTarget>(BridgeTarget{mainWindow, &requests, frames}))
{
}

CIeBrowserUI::~CIeBrowserUI()
{
    *m_target = BridgeTarget();
}

STDMETHODIMP CIeBrowserUI::GetExternal(IDispatch** ppDispatch)
{
    if (ppDispatch == nullptr)
        return E_POINTER;
    *ppDispatch = CPageExternal::Create(m_target, PageBaseAddress());
    return *ppDispatch != nullptr ? S_OK : E_OUTOFMEMORY;
}
