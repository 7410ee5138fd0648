// The loader's process entry: one loader per session, the game-exit notice without a window, and
// otherwise the main window until it is closed. Every path ends with exit code 0.
#include <windows.h>

#include <optional>
#include <utility>

#include "Apartments.h"
#include "GameExitNotice.h"
#include "GameLoaderWnd.h"
#include "LaunchParams.h"
#include "LoaderConstants.h"
#include "LoaderMessages.h"
#include "Logger.h"
#include "WindowKit/WindowKit.h"
#include "Win32Base/LateImports.h"
#include "Win32Base/SystemLibraries.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace {
constexpr const char* kFunction = "wWinMain";

// The window's libraries are bound at their first call (see the build): one that is missing or
// lacks a function ends the loader with a line in its log, as every other start-up failure does,
// rather than with a jump to nowhere.
void OnLateImportFailure(const char* library, const char* function, DWORD error)
{
    static LONG failing = 0;
    if (InterlockedExchange(&failing, 1) == 0) {
        LOADER_LOG(0, "BindLateImport", L"LoadLibrary false:" << win32::FromAnsi(library) << L" "
                                            << win32::FromAnsi(function) << L" code:" << error);
    }
    ExitProcess(0);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int)
{
    // Before anything loads a library: what the system's own components load later (the browser's,
    // COM's servers) comes from the system folder, not from the loader's folder.
    win32::LoadLibrariesFromSystemFolderOnly();
    win32::SetLateImportFailureHandler(OnLateImportFailure);
    WindowKit::CPaintManagerUI::SetInstance(hInstance);
    const std::wstring logFolder = PrepareLogFolder();
    Logger::initializePathDir(win32::ToUtf8(logFolder));
    LOADER_LOG(2, kFunction, L"Logger::initializePathDir:" << logFolder);

    const std::wstring displayName = DisplayName();
    const std::wstring mutexName = win32::FromAnsi(kInstanceMutexName);

    // A game-exit notice needs no window: it is answered even while another loader runs, which
    // would otherwise only be raised and the client never told that the game has ended.
    std::wstring launchText;
    const bool parsed = ParseCmdParam(launchText);
    if (parsed && IsGameExit(launchText))
        return 0;

    // The handle stays open until the process ends: the mutex's existence is the signal.
    win32::UniqueHandle instance(CreateMutexW(nullptr, TRUE, mutexName.c_str()));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        LOADER_LOG(2, kFunction, L"CreateMutex ERROR_ALREADY_EXISTS:" << mutexName);
        // The loader's own window class: any other top-level window may carry the title (an
        // Explorer folder of that name).
        const HWND running = FindWindowW(kMainWindowClass, displayName.c_str());
        if (IsWindow(running)) {
            LOADER_LOG(2, kFunction, FindWindowLogText());
            // The running loader may come to the front: this start is what the user just did.
            DWORD runningProcess = 0;
            GetWindowThreadProcessId(running, &runningProcess);
            AllowSetForegroundWindow(runningProcess);
            PostMessageW(running, WM_LOADER_ACTIVATE, 0, 0);
        }
        return 0;
    }
    if (instance)
        ReleaseMutex(instance.get());
    LOADER_LOG(2, kFunction, L"CreateMutex not ERROR_ALREADY_EXISTS:" << mutexName);

    if (!parsed) {
        LOADER_LOG(0, kFunction, L"ParseCmdParam false");
        return 0;
    }

    // The window and its browser need OLE's single-threaded apartment. Starting the game at once
    // (tokenLogin 1) makes no window; the start enters only what the shell needs, for as long as
    // it takes (under Wine OLE's hidden window alone would load the display driver and its
    // theme).
    std::optional<OleApartment> com;
    const auto enterApartment = [&com] {
        com.emplace();
        if (com->ok())
            return true;
        LOADER_LOG(0, kFunction, L"CoInitialize false");
        return false;
    };
    if (!LaunchTextStartsGameAtOnce(launchText) && !enterApartment())
        return 0;
    // The start-up's window-free steps come first: with tokenLogin 1 they end in the game's start,
    // and a window that would never be shown is not made at all (nor the browser, the skin and
    // the display's libraries that it would bring in).
    LoaderStart start = GameLoaderWnd::PrepareStart(launchText);
    if (GameLoaderWnd::StartsGameAtOnce(start))
        return GameLoaderWnd::StartGameWithoutWindow(start);
    // Both readings of tokenLogin agree (a test holds them together); were they ever to part, the
    // window would still get its apartment.
    if (!com && !enterApartment())
        return 0;
    WindowKit::CShadowUI::Initialize(hInstance);

    // The window deletes itself when it is destroyed.
    auto* window = new (std::nothrow) GameLoaderWnd(launchText, std::move(start));
    if (window == nullptr) {
        LOADER_LOG(0, kFunction, L"new GameLoaderWnd false");
        return 0;
    }
#ifdef TOLK_TEST_PAGE_COMMANDS
    window->AcceptTestPageCommands();
#endif
    const HWND created = window->Create(nullptr, displayName.c_str(), kMainWindowStyle, 0, 0, 0, 0, 0);
    if (!IsWindow(created)) {
        // A creation that failed half-way may have deleted the object already: it is left to the
        // process's end.
        const DWORD error = GetLastError();
        LOADER_LOG(0, kFunction, L"Create GameLoaderWnd false code:" << error);
        return 0;
    }
    window->CenterWindow();
    // Hidden until the page reports that it has loaded.
    if (IsWindow(created))
        ShowWindow(created, SW_HIDE);
    WindowKit::CPaintManagerUI::MessageLoop();
    return GameLoaderWnd::ExitCode();
}
