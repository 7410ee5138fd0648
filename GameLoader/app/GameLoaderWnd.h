#pragma once
// The loader's main window: a fixed-size skinned window whose content is the game's web page,
// driven by the page (script bridge), the browser's events, a second loader and the user.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LaunchParams.h"
#include "OpenGameRequests.h"
#include "PageFrames.h"
#include "WindowKit/WindowKit.h"

class CIeBrowserUI;
class CWebBrowserEvent;

// The main window's style: the toolkit's frame without WS_VISIBLE. The window stays hidden until
// its page has loaded, so it is never shown for the moment between creation and hiding (a flash
// of an empty frame, and under X11 a mapped window whose withdrawal is waited for).
constexpr DWORD kMainWindowStyle = WS_OVERLAPPEDWINDOW;

// The main window's class, by which a second loader finds the first.
constexpr wchar_t kMainWindowClass[] = L"GameLoaderResClass";

// How long the page may take to complete before the loader gives up on the network.
constexpr UINT kPageLoadTimeoutMs = 60000;
// Timer of that wait (beside TIMER_DOWNLOAD_TIP).
constexpr UINT_PTR kPageLoadTimer = 1140;

// What the start-up works out before any window is needed: the launch parameters and the game's
// program, folder and page parameter.
struct LoaderStart {
    LaunchParams params;
    std::wstring gameId;
    std::wstring gameExePath;
    std::wstring gameDir;
    std::wstring fileParam;
};

class GameLoaderWnd : public WindowKit::WindowImplBase {
public:
    // `prepared`: the start-up steps that need no window, already run by PrepareStart; without
    // it InitWindow runs them itself.
    explicit GameLoaderWnd(const std::wstring& launchText, std::optional<LoaderStart> prepared = std::nullopt);
    // Posts WM_QUIT (with ExitCode()): the loader's message loop ends with its window.
    ~GameLoaderWnd() override;

    // The steps of the window's start-up that need no window, in their order: the launch text
    // read, the game manager told of typeMode 1, "loginsource" stored, the cookie option, the
    // page's file parameter, and their log lines.
    static LoaderStart PrepareStart(const std::wstring& launchText);
    // True when the start-up starts the game at once (tokenLogin 1) instead of loading the page.
    static bool StartsGameAtOnce(const LoaderStart& start) { return start.params.tokenLogin == L"1"; }
    // The start-up's end for tokenLogin 1 where no window is made, as the window would do it:
    // the game is started (nothing without a token); the loader then ends with the exit code
    // returned.
    static int StartGameWithoutWindow(const LoaderStart& start);
    // The exit code of the loader's process once its window has gone: that of the game's start,
    // 0 when none was made.
    static int ExitCode();

    void InitWindow() override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void OnClick(WindowKit::TNotifyUI& msg) override;
    WindowKit::CControlUI* CreateControl(LPCTSTR pstrClass) override;

    // The close procedure: the client notice (login source "LD" with a client window), then
    // WM_CLOSE to the own window.
    void OnBtnCloseClick();
    // Restores and raises the window; a hidden window stays hidden.
    void TopMainWnd();

    // The loader built for the tests takes page commands by WM_COPYDATA (kTestPageCommandData).
    void AcceptTestPageCommands() { m_bTestPageCommands = true; }

    const LaunchParams& Params() const { return m_params; }
    const std::wstring& GameExePath() const { return m_strGameExePath; }
    const std::wstring& GameDir() const { return m_strGameDir; }
    const std::wstring& PageAddress() const { return m_strPageAddress; }
    CIeBrowserUI* Browser() const { return m_pIe; }

protected:
    void OnFinalMessage(HWND hWnd) override;
    LPCTSTR GetWindowClassName() const override { return kMainWindowClass; }
    WindowKit::CDuiString GetSkinFolder() override { return WindowKit::CDuiString(); }
    WindowKit::CDuiString GetSkinFile() override { return L"GameLoader.xml"; }
    WindowKit::UILIB_RESOURCETYPE GetResourceType() const override { return WindowKit::UILIB_ZIPRESOURCE; }
    WindowKit::CDuiString GetZIPFileName() const override { return WindowKit::CDuiString(); }
    UINT GetResourceID() const override { return 130; }

    WK_DECLARE_MESSAGE_MAP()

private:
    void OnIgnoredNotify(WindowKit::TNotifyUI&) {}
    void LoadWeb();
    void LoadGame();
    void BuildGamePath();
    void OnOpenGame(WPARAM requestKey);
    void OnDownloadResult(WPARAM failed);
    void RegisterInstall();
    void OnProgress(WPARAM percent);
    void OnNetworkError();
    void ShowExitMenu();
    void CloseOwnWindow();
    // Shows one of the loader's own boxes; while it is up, requests that would open another box,
    // start the game or close the window are ignored (see IgnoredNow).
    void ShowOwnBox(const std::function<void()>& show);
    // True, with a log line naming `what`, while the window is closing, the game has been started
    // or a box of the loader's own is up: a request then would act on a window on its way out.
    bool IgnoredNow(const wchar_t* what) const;

    std::unique_ptr<CWebBrowserEvent> m_pWebEvent;
    CIeBrowserUI* m_pIe = nullptr;
    WindowKit::CTabLayoutUI* m_pWizardTab = nullptr;
    WindowKit::CProgressUI* m_pProgress = nullptr;
    WindowKit::CControlUI* m_pProgTip = nullptr;
    WindowKit::CControlUI* m_pDownloadLayout = nullptr;
    std::wstring m_strGameExePath;
    std::wstring m_strCmdJson;
    std::optional<LoaderStart> m_prepared;
    LaunchParams m_params;
    std::wstring m_strGameId;
    std::wstring m_strFileParam;
    std::wstring m_strGameDir;
    std::wstring m_strPageAddress;
    OpenGameRequests m_requests;
    PageFrames m_frames;
    bool m_bClosing = false;
    // The game is started once per loader, whoever asks again.
    bool m_bGameStarted = false;
    int m_nOwnBoxes = 0;
    bool m_bTestPageCommands = false;
};
