/*
 * Drives the loader's main window from start-up to the launch of the game or the close of the
 * window. The start data, prepared by the caller or gathered in InitWindow, picks the way: with
 * tokenLogin 1 and a token the game starts at once, otherwise, unless tokenLogin is 1, a page is
 * loaded in the embedded browser and later events come in through HandleCustomMessage. Those that
 * would start the game or open a box pass IgnoredNow first, which reads the closing, started and
 * open-box state. The exit code is kept at file level so that it outlives the window object.
 */
#include "GameLoaderWnd.h"

#include <shlwapi.h>
#include <wininet.h>

#include "Apartments.h"
#include "ClientNotice.h"
#include "CustomMsgBox.h"
#include "GameLaunch.h"
#include "GameProcess.h"
#include "IeBrowserUI.h"
#include "InstallRegistration.h"
#include "LoaderConstants.h"
#include "LoaderMessages.h"
#include "Logger.h"
#include "PageAddress.h"
#include "PageNavigation.h"
#include "SettingsFile.h"
#include "ShellFolders.h"
#include "WebBrowserEvent.h"
#include "LoaderText.h"

using namespace WindowKit;

namespace {

constexpr UINT kExitMenuItem = 16;
// INTERNET_SUPPRESS_COOKIE_PERSIST, which MinGW's wininet.h lacks.
constexpr DWORD kSuppressCookiePersist = 3;
constexpr wchar_t kTipText[] = L"正在下载游戏文件，请耐心等待";

// Step of the download tip's dots: 0, 1, 2.
int g_tipStep = 0;

// How long another program's window may take to answer before it counts as hung.
constexpr UINT kAnswerTimeoutMs = 250;

// IsHungAppWindow recognises a window only after it has ignored its messages for some seconds, so
// a WM_NULL with a timeout follows to catch one that has just stopped. SMTO_BLOCK keeps this
// thread from handling other requests while it waits, at most 250 ms.
bool WindowAnswers(HWND window)
{
    DWORD_PTR result = 0;
    return !IsHungAppWindow(window) &&
           SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerTimeoutMs, &result) != 0;
}

void PostToGameManagerOf(const std::wstring& gameMgrId, UINT message)
{
    // A handle that names no window would make the post a thread message to ourselves.
    const HWND manager = WindowFromDecimalText(gameMgrId);
    if (IsWindow(manager))
        PostMessageW(manager, message, 0, 0);
}

// LoadGame from the check of the game program on: the loader's window (when it has one) hidden,
// the game started, and the game manager told when the game is missing or can't be started. The
// start has ended, one way or the other, when this returns: the loader ends right after it, and
// a start still running on a shell thread would be lost with the process.
GameStart StartGameProgram(const LaunchParams& params, const std::wstring& gameExePath, HWND ownWindow)
{
    constexpr const char* kFunction = "GameLoaderWnd::LoadGame";
    if (!PathFileExistsW(gameExePath.c_str())) {
        LOADER_LOG(2, kFunction, L"PathFileExists " << gameExePath << L" not exists");
        PostToGameManagerOf(params.gameMgrId, WM_GAMEMGR_START_FAILED);
        return GameStart::Missing;
    }
    // StartGameWithoutWindow passes null here, for which IsWindow is false, so both ways of
    // starting share this code.
    if (IsWindow(ownWindow))
        ::ShowWindow(ownWindow, SW_HIDE);
    // The structure below only points into options and gameExePath, so both strings must live
    // until ShellExecuteExW returns.
    const std::wstring options = BuildGameOptionLine(params);
    SHELLEXECUTEINFOW start = {};
    start.cbSize = sizeof start;
    // No box of the shell's own: the game manager is told, and the log says why.
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"open";
    start.lpFile = gameExePath.c_str();
    start.lpParameters = options.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&start)) {
        LOADER_LOG(0, kFunction, L"ShellExecuteExW false code:" << GetLastError());
        PostToGameManagerOf(params.gameMgrId, WM_GAMEMGR_START_FAILED);
        return GameStart::Failed;
    }
    return GameStart::Started;
}

// What the loader's process ends with, for the client that started it.
int g_exitCode = 0;

}  // namespace

WK_BEGIN_MESSAGE_MAP(GameLoaderWnd, WindowImplBase)
WK_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
WK_ON_MSGTYPE(DUI_MSGTYPE_TEXTCHANGED, OnIgnoredNotify)
WK_ON_MSGTYPE(DUI_MSGTYPE_RETURN, OnIgnoredNotify)
WK_END_MESSAGE_MAP()

GameLoaderWnd::GameLoaderWnd(const std::wstring& launchText, std::optional<LoaderStart> prepared)
    : m_strCmdJson(launchText), m_prepared(std::move(prepared))
{
}

// Ends the thread's message loop with the code the launch left behind, or with the initial 0 when
// no launch was tried.
GameLoaderWnd::~GameLoaderWnd()
{
    PostQuitMessage(g_exitCode);
}

int GameLoaderWnd::ExitCode()
{
    return g_exitCode;
}

// The object deletes itself once its window is gone, so it must have been created with new, and
// nothing may touch it after this has run.
void GameLoaderWnd::OnFinalMessage(HWND hWnd)
{
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}

// The browser control gets this window's request store and frame list: OnOpenGame takes its
// request from the same m_requests, and LoadWeb has the same m_frames watched. Null is returned
// for a class that is not handled here.
CControlUI* GameLoaderWnd::CreateControl(LPCTSTR pstrClass)
{
    if (pstrClass != nullptr && _wcsicmp(pstrClass, L"IeBrowser") == 0)
        return new CIeBrowserUI(m_hWnd, m_requests, &m_frames);
    return nullptr;
}

// Gathers what a start needs without using a window, so it can run before there is one. It has
// effects of its own: it may post to the game manager, writes the source to the settings file and
// may change how the process keeps cookies.
LoaderStart GameLoaderWnd::PrepareStart(const std::wstring& launchText)
{
    constexpr const char* kFunction = "GameLoaderWnd::InitWindow";
    LoaderStart start;
    start.gameId = kGameId;
    start.gameExePath = ::BuildGamePath(start.gameId);
    // The parameters have to be parsed first, as the game directory, the post to the manager and
    // the settings write below all read them.
    ParseCmdJson(launchText, start.params, GetSettingFilePath());

    start.gameDir = ComposeGameDir(start.params.instGamePath, GetProgramFilesX86Directory(), start.gameId);
    if (start.params.typeMode == L"1" && !start.params.gameMgrId.empty())
        PostToGameManagerOf(start.params.gameMgrId, WM_GAMEMGR_TYPE_MODE);
    WriteSetting(L"loginsource", start.params.source, GetSettingFilePath());
    LOADER_LOG(2, kFunction, L"m_nGameInstalled is " << start.params.gameInstalled);
    if (start.params.gameInstalled == 1) {
        DWORD suppress = kSuppressCookiePersist;
        // A null handle sets the option for the whole process, so it also covers the page that
        // LoadWeb opens later; cookies received from then on are not kept on disk.
        InternetSetOptionW(nullptr, INTERNET_OPTION_SUPPRESS_BEHAVIOR, &suppress, sizeof suppress);
    }
    start.fileParam = GetBagFileParam(start.gameId);
    LOADER_LOG(2, kFunction, L"GetBagFileParam fileparam=" << start.fileParam);
    return start;
}

// Follows the tokenLogin rule of InitWindow for a caller that has no window: an empty token starts
// nothing and gives 0, otherwise the outcome of the launch is returned and also kept for ExitCode.
int GameLoaderWnd::StartGameWithoutWindow(const LoaderStart& start)
{
    if (start.params.token.empty()) {
        LOADER_LOG(0, "GameLoaderWnd::InitWindow", L"tokenLogin 1 without token: the loader closes");
        return 0;
    }
    LOADER_LOG(2, "GameLoaderWnd::LoadGame", L"GameLoaderWnd LoadGame start");
    // No COM apartment here: the game program is an executable, which the shell starts without
    // any extension of its own, and entering one costs this start a good tenth of its time
    // (measured with the loader benchmark). SEE_MASK_NOASYNC alone keeps the start from being
    // lost with the process.
    g_exitCode = GameStartExitCode(StartGameProgram(start.params, start.gameExePath, nullptr));
    return g_exitCode;
}

// Wires up the window and then takes the chosen way. The event handler, the controls and the start
// data must be in place before the last branch, because LoadWeb and LoadGame read them from the
// members.
void GameLoaderWnd::InitWindow()
{
    constexpr const char* kFunction = "GameLoaderWnd::InitWindow";
    if (HICON icon = LoadIconW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(107))) {
        SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
    m_pWebEvent = std::make_unique<CWebBrowserEvent>(m_hWnd);

    // A control that the layout lacks, or that has another type, leaves its pointer null; the
    // later uses check for that.
    m_pIe = dynamic_cast<CIeBrowserUI*>(m_PaintManager.FindControl(L"ie"));
    m_pWizardTab = dynamic_cast<CTabLayoutUI*>(m_PaintManager.FindControl(L"wizardTab"));
    m_pProgress = dynamic_cast<CProgressUI*>(m_PaintManager.FindControl(L"progress"));
    m_pProgTip = m_PaintManager.FindControl(L"progTip");
    m_pDownloadLayout = m_PaintManager.FindControl(L"vLayoutDownload");

    m_strGameId = kGameId;
    // Only these ids have a background of their own: wexa, for example, gives
    // wexa_download_bk.jpg. With another id the layout stays as it was loaded.
    for (const wchar_t* themed : {L"wexa", L"mirv", L"zoqa"}) {
        if (m_strGameId == themed && m_pDownloadLayout != nullptr)
            m_pDownloadLayout->SetAttribute(L"bkimage", (m_strGameId + L"_download_bk.jpg").c_str());
    }
    // A start prepared by the caller is used up here; preparing it a second time would repeat the
    // post to the game manager and the settings write.
    LoaderStart start = m_prepared ? std::move(*m_prepared) : PrepareStart(m_strCmdJson);
    // Moving out of an optional leaves it holding a moved-from value, so it is emptied explicitly.
    m_prepared.reset();
    m_params = std::move(start.params);
    m_strGameExePath = std::move(start.gameExePath);
    m_strGameDir = std::move(start.gameDir);
    m_strFileParam = std::move(start.fileParam);
    if (m_pWizardTab != nullptr)
        m_pWizardTab->SelectItem(0);

    if (m_params.tokenLogin != L"1") {
        LoadWeb();
    } else if (m_params.token.empty()) {
        // Nothing to start and no page to show: a hidden loader would only hold the instance.
        LOADER_LOG(0, kFunction, L"tokenLogin 1 without token: the loader closes");
        CloseOwnWindow();
    } else {
        LoadGame();
    }
}

void GameLoaderWnd::BuildGamePath()
{
    m_strGameExePath = ::BuildGamePath(m_strGameId);
}

void GameLoaderWnd::LoadWeb()
{
    constexpr const char* kFunction = "GameLoaderWnd::LoadWeb";
    LOADER_LOG(2, kFunction, L"GameLoaderWnd LoadWeb");
    if (m_pIe == nullptr)
        return;
    // The handler and the frame watch are attached before the navigation, so that they are there
    // for the events of this page load.
    m_pIe->SetWebBrowserEventHandler(m_pWebEvent.get());
    m_pWebEvent->WatchFrames(m_pIe->GetWebBrowser2(), &m_frames);
    // Silent mode keeps the browser from putting up dialogs of its own, such as those for script
    // errors.
    if (IWebBrowser2* browser = m_pIe->GetWebBrowser2())
        browser->put_Silent(VARIANT_TRUE);
    LOADER_LOG(2, kFunction, L"fileparam=" << m_strFileParam);
    m_strPageAddress = ComposePageAddress(PageBaseAddress(), m_strFileParam, m_params);
    NavigateToGamePage(m_pIe->GetWebBrowser2(), m_strPageAddress);
    // The control stays hidden until WM_LOADER_PAGE_LOADED shows it and stops the timer set below.
    m_pIe->SetVisible(false);
    // A page that never completes must not leave an invisible loader behind.
    SetTimer(m_hWnd, kPageLoadTimer, kPageLoadTimeoutMs, nullptr);
}

void GameLoaderWnd::LoadGame()
{
    constexpr const char* kFunction = "GameLoaderWnd::LoadGame";
    LOADER_LOG(2, kFunction, L"GameLoaderWnd LoadGame start");
    // Without a token the started flag stays unset, so a later request can still start the game.
    if (m_params.token.empty())
        return;
    if (m_bGameStarted) {
        LOADER_LOG(0, kFunction, L"game already started: request ignored");
        return;
    }
    // Set before the launch, so that a request dispatched while the shell is at work already finds
    // it. It stays set when the launch fails, so a second try from this window is refused, and it
    // also turns off the close notice in OnBtnCloseClick.
    m_bGameStarted = true;
    // The code must be stored before the window closes, because the destructor posts it with
    // WM_QUIT.
    g_exitCode = GameStartExitCode(StartGameProgram(m_params, m_strGameExePath, m_hWnd));
    CloseOwnWindow();
}

void GameLoaderWnd::OnOpenGame(WPARAM requestKey)
{
    // Only a request this window keeps counts: the message itself may come from anywhere.
    std::optional<std::string> request = m_requests.Take(requestKey);
    // The request is tested first, so a message without a kept request is dropped without a log
    // line.
    if (!request || IgnoredNow(L"open_game"))
        return;
    if (!ReadOpenGameRequest(*request, m_params))
        return;
    LoadGame();
}

void GameLoaderWnd::OnDownloadResult(WPARAM failed)
{
    if (failed != 0) {
        // Stopped before the ignore test, so the dots end even when no box is shown.
        KillTimer(m_hWnd, TIMER_DOWNLOAD_TIP);
        if (!IgnoredNow(L"download failure"))
            ShowOwnBox([this] { ShowMessageBox(m_hWnd, L"网络异常"); });
        return;
    }
    // Blocks the window's thread until the game is gone or the 30 attempts, with a pause of one
    // second after each, are used up; the window handles no posted messages meanwhile.
    CloseRunningGameOnWorker();
}

void GameLoaderWnd::RegisterInstall()
{
    RegisterInstallation(m_strGameDir, m_strGameId, m_params.source, GetDesktopDirectory(), DisplayName());
}

void GameLoaderWnd::OnProgress(WPARAM percent)
{
    if (m_pProgress == nullptr)
        return;
    const int old = m_pProgress->GetValue();
    // A repeated value is skipped to save a repaint, and one outside the range is dropped. The
    // comparison is unsigned: with a range of 0 to 100, a -1 sent by mistake becomes a huge number
    // and fails the upper limit.
    if (percent != WPARAM(old) && percent >= WPARAM(m_pProgress->GetMinValue()) &&
        percent <= WPARAM(m_pProgress->GetMaxValue())) {
        m_pProgress->SetValue(static_cast<int>(percent));
        m_pProgress->Invalidate();
    }
    // This tests the value from before the message, so the text changes with the first message
    // after the one that reached 100: when 99, 100, 100 arrive, the third changes it.
    if (old == 100) {
        KillTimer(m_hWnd, TIMER_DOWNLOAD_TIP);
        if (m_pProgTip != nullptr)
            m_pProgTip->SetText(L"正在释放文件");
    }
}

void GameLoaderWnd::OnNetworkError()
{
    // The box below runs a message loop of its own, in which the page timer would otherwise go on
    // firing.
    KillTimer(m_hWnd, kPageLoadTimer);
    if (IgnoredNow(L"network error"))
        return;
    ShowOwnBox([this] { MessageBoxW(m_hWnd, L"网络连接异常", L"提示", MB_OK); });
    // The box's message loop may have seen the window's end already.
    if (IsWindow(m_hWnd))
        OnBtnCloseClick();
}

// Counts the box for as long as show runs. Its message loop can call this window's handlers in the
// meantime, and IgnoredNow uses the count to turn them away. The guard object lowers the count
// even when show throws.
void GameLoaderWnd::ShowOwnBox(const std::function<void()>& show)
{
    struct Counted {
        int& boxes;
        explicit Counted(int& count) : boxes(count) { ++boxes; }
        ~Counted() { --boxes; }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    } counted(m_nOwnBoxes);
    show();
}

bool GameLoaderWnd::IgnoredNow(const wchar_t* what) const
{
    // The first reason that applies wins: with a box open after the game has started, the log says
    // that the game has already started.
    const wchar_t* why = m_bClosing || !IsWindow(m_hWnd) ? L"closing"
                         : m_bGameStarted                ? L"game already started"
                         : m_nOwnBoxes > 0               ? L"a box is open"
                                                         : nullptr;
    if (why == nullptr)
        return false;
    LOADER_LOG(0, "GameLoaderWnd::HandleCustomMessage", what << L" ignored: " << why);
    return true;
}

// Closes by a posted message, so the caller can finish its work on this object before
// OnFinalMessage deletes it.
void GameLoaderWnd::CloseOwnWindow()
{
    if (IsWindow(m_hWnd))
        PostMessageW(m_hWnd, WM_CLOSE, 1, 0);
}

void GameLoaderWnd::OnBtnCloseClick()
{
    // Set ahead of the posted WM_CLOSE, so that events already waiting in the queue are turned
    // away by IgnoredNow.
    m_bClosing = true;
    // Once the game's start has begun, the client hears of the game's end from the game's own
    // run (the game-exit notice), not from this window going.
    if (m_bGameStarted) {
        LOADER_LOG(2, "GameLoaderWnd::OnBtnCloseClick", L"game started: no close notice");
    } else if (m_params.source == L"LD" && !m_params.winId.empty()) {
        // A source other than LD, or an empty window id, closes without a notice.
        LOADER_LOG(2, "GameLoaderWnd::OnBtnCloseClick", L"GameLoaderWnd close wnd");
        NotifyClient(m_params.winId, "GameLoaderWnd::OnBtnCloseClick");
    }
    CloseOwnWindow();
}

void GameLoaderWnd::TopMainWnd()
{
    LOADER_LOG(2, "GameLoaderWnd::TopMainWnd", L"OnShowMainWnd enter");
    if (IsIconic(m_hWnd))
        ::ShowWindow(m_hWnd, SW_RESTORE);
    const HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD ownThread = GetCurrentThreadId();
    // Sharing input with a thread that does not answer would make the raise below wait for it.
    bool attached = false;
    if (foregroundThread != 0 && foregroundThread != ownThread) {
        // While joined to the input of the foreground thread, this thread shares its activation
        // state, which helps the raise when another program is in front.
        if (WindowAnswers(foreground))
            attached = AttachThreadInput(foregroundThread, ownThread, TRUE) != FALSE;
        else
            LOADER_LOG(0, "GameLoaderWnd::TopMainWnd", L"foreground window not answering: raised without it");
    }
    // HWND_TOP raises the window in the Z order; HWND_NOTOPMOST then takes off a topmost style if
    // the window has one.
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Undone only if the join succeeded; left in place, it would keep the two threads' input tied
    // together after the raise.
    if (attached)
        AttachThreadInput(foregroundThread, ownThread, FALSE);
}

void GameLoaderWnd::ShowExitMenu()
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    // A popup menu whose window is not in front doesn't close when the user clicks elsewhere.
    SetForegroundWindow(m_hWnd);
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return;
    AppendMenuW(menu, MF_STRING, kExitMenuItem, L"退出");
    // TPM_RETURNCMD gives back the id of the chosen item instead of sending WM_COMMAND; a
    // dismissed menu gives 0, which matches no item.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (chosen == kExitMenuItem)
        OnBtnCloseClick();
}

LRESULT GameLoaderWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_NCLBUTTONDBLCLK)
        return 0;
    if (uMsg == WM_LOADER_MENU && lParam == WM_RBUTTONDOWN)
        ShowExitMenu();
    if (uMsg == WM_TIMER && wParam == TIMER_DOWNLOAD_TIP && m_pProgTip != nullptr) {
        // The step runs 0, 1, 2 and back to 0, so the text ends in one, two, three and then one
        // dot again: at step 2 three dots are shown and (2 + 1) % 3 gives 0.
        m_pProgTip->SetText((kTipText + std::wstring(g_tipStep + 1, L'.')).c_str());
        g_tipStep = (g_tipStep + 1) % 3;
    }
    if (uMsg == WM_COPYDATA && m_bTestPageCommands) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data != nullptr && data->dwData == kTestPageCommandData && data->lpData != nullptr) {
            // cbData counts bytes, so it is divided to get characters: 10 bytes give 5, as wchar_t
            // has two bytes on Windows. With the length given, the text needs no terminator. It is
            // copied because the sender's buffer is valid only while this message is handled.
            CallCppFunc(m_hWnd,
                        std::wstring(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t)),
                        m_requests);
            return TRUE;
        }
    }
    if (uMsg == WM_TIMER && wParam == kPageLoadTimer) {
        // Windows timers repeat until they are killed, so this one is stopped at its first tick.
        KillTimer(m_hWnd, kPageLoadTimer);
        LOADER_LOG(0, "GameLoaderWnd::HandleMessage", L"page not loaded after " << kPageLoadTimeoutMs / 1000 << L" s");
        OnNetworkError();
        return 0;
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT GameLoaderWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
{
    switch (uMsg) {
    case WM_LOADER_PAGE_LOADED:
        KillTimer(m_hWnd, kPageLoadTimer);
        if (m_pIe != nullptr)
            m_pIe->SetVisible(true);
        // A token of exactly 1 skips showing and raising the window; the browser control is made
        // visible either way.
        if (m_params.token != L"1") {
            if (IsWindow(m_hWnd))
                ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
            TopMainWnd();
        }
        break;
    case WM_LOADER_MINIMIZE:
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
        break;
    case WM_LOADER_CLOSE:
        OnBtnCloseClick();
        break;
    case WM_LOADER_OPEN_GAME:
        OnOpenGame(wParam);
        break;
    case WM_LOADER_DRAG:
        // SC_MOVE with HTCAPTION in its low bits starts the move that a mouse press on the title
        // bar would, so a window without a usable caption can be dragged too.
        SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        break;
    case WM_LOADER_ACTIVATE:
        TopMainWnd();
        break;
    case WM_LOADER_RELEASE_DONE:
        if (IgnoredNow(L"release done")) {
            break;
        } else if (wParam != 0) {
            ShowOwnBox([this] { ShowMessageBox(m_hWnd, L"释放文件出错"); });
            // Both buttons of the box already close this window as its owner; this covers a box
            // that ended another way.
            CloseOwnWindow();
        } else {
            RegisterInstall();
            // The path in hand dates from before the files were released, so it is built again
            // before LoadGame checks that the program exists.
            BuildGamePath();
            if (m_pProgTip != nullptr)
                m_pProgTip->SetText(L"正在启动游戏");
            LoadGame();
        }
        break;
    case WM_LOADER_DOWNLOAD_DONE:
        OnDownloadResult(wParam);
        break;
    case WM_LOADER_PROGRESS:
        OnProgress(wParam);
        break;
    case WM_LOADER_NET_ERROR:
        OnNetworkError();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT GameLoaderWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063 still counts
    // as SC_CLOSE, which is 0xF060.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        LOADER_LOG(2, "GameLoaderWnd::OnSysCommand", L"点击任务栏关闭窗口");
        bHandled = TRUE;
        // Takes the same way as the close button, so the closing flag is set and the client gets
        // its notice here too.
        OnBtnCloseClick();
        return 0;
    }
    return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

void GameLoaderWnd::OnClick(TNotifyUI& msg)
{
    if (msg.pSender == nullptr)
        return;
    const CDuiString& name = msg.pSender->GetName();
    // Buttons are told apart by their control names; a click on another control does nothing here.
    if (name == L"btnClose")
        OnBtnCloseClick();
    else if (name == L"btnMin")
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
}
