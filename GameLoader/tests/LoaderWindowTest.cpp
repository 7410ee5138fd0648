// The loader's main window in this process: start-up, the page's commands through JScript, the
// browser's events, the message table and the close procedure.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CallerDocument.h"
#include "CustomMsgBox.h"
#include "GameLoaderWnd.h"
#include "IeBrowserUI.h"
#include "LaunchParams.h"
#include "LoaderConstants.h"
#include "LoaderMessages.h"
#include "Logger.h"
#include "PageAddress.h"
#include "PageExternal.h"
#include "PageFrames.h"
#include "PageNavigation.h"
#include "PageOrigin.h"
#include "PageScript.h"
#include "RecordingBrowser.h"
#include "ScreenScale.h"
#include "SettingsFile.h"
#include "TestSupport.h"
#include "WebBrowserEvent.h"
#include "WindowTestSupport.h"
#include "WindowScreenshot.h"
#include "XKeyboard.h"
#include "Win32Base/TextConvert.h"

using namespace WindowKit;

namespace {

// Reads the whole log file anew at each call, so a caller also sees what was written since its
// last look.
std::string OwnLog()
{
    return ReadFileBytes(win32::FromUtf8(Logger::instance().fileName()));
}

// Compares bytes in the ANSI code page, hence the conversion. The search covers the whole log, not
// only what was added lately; a test that needs just the new part compares against the log's
// earlier size instead, as the one on unnamed callers does.
bool Logged(const std::wstring& text)
{
    return OwnLog().find(win32::ToAnsi(text)) != std::string::npos;
}

// RegSetKeyValueW creates the key if it isn't there, which it isn't at the start of a LoaderWindow
// test. The size is in bytes and counts the terminator: "fp 1" is 4 characters, so (4 + 1) * 2 =
// 10 bytes.
void SetEntryValue(const wchar_t* name, const std::wstring& value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, UninstallEntryKeyPath(kGameId).c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The buffer starts zeroed, so a missing value, or one that is no REG_SZ, comes back as an empty
// string rather than as an error.
std::wstring EntryValue(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    // In bytes, as RegGetValueW wants it, not in characters.
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, UninstallEntryKeyPath(kGameId).c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size);
    return value;
}

// An install folder whose "tolk.exe" records how it was started.
struct GameFolder {
    TempDir dir;
    std::wstring folder;
    explicit GameFolder(const std::wstring& sub = L"")
    {
        // Without a name the temporary directory itself is the install folder. With one, the game
        // lies a level deeper, the layout a test needs when it passes the parent as
        // --instGamePath.
        folder = sub.empty() ? dir.path() : dir.file(sub);
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    // Has to run before the window is asked to start the game, as this copy is the program that
    // writes launched.txt.
    void AddGame() const { CopyFileW(HelperProgram(L"game_recorder.exe").c_str(), (folder + L"\\tolk.exe").c_str(), FALSE); }
    // Only the folder of this path matters to the tests: no tolk_main.exe is put there, and the
    // window is expected to find tolk.exe beside it. Call it before Open.
    void Register() const { SetEntryValue(L"DisplayIcon", folder + L"\\tolk_main.exe"); }
    // Empty until the started program has written its file. That program runs on its own, so tests
    // poll this instead of reading it once.
    std::wstring Launched() const { return win32::FromUtf8(ReadFileBytes(folder + L"\\launched.txt")); }
    // Splits the recorded command line by the system's own rules and drops the program name, so
    // that a test compares what the game would see as its arguments, quoting already undone.
    std::vector<std::wstring> LaunchedArguments() const
    {
        std::wstring line = Launched();
        // CommandLineToArgvW parts arguments at spaces and tabs only, so a line break left at the
        // end would become part of the last argument.
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r'))
            line.pop_back();
        int count = 0;
        // For an empty line this returns the path of the running program as the single entry. The
        // first entry is dropped below, so a game that was never started still gives an empty
        // list.
        LPWSTR* list = CommandLineToArgvW(line.c_str(), &count);
        std::vector<std::wstring> args(list, list + count);
        // The array and its strings are one block, freed only after the strings have been copied
        // into args.
        LocalFree(list);
        return std::vector<std::wstring>(args.begin() + (args.empty() ? 0 : 1), args.end());
    }
};

// Event arguments as the browser sends them: last argument first, some by reference.
struct NavigateErrorArgs {
    // The plain variants hold the values and the Ref ones point at them inside this same object,
    // so an instance must stay where it was built: in a copy the references would still lead to
    // the original.
    VARIANT url, frame, status, cancelRef, urlRef, frameRef, statusRef, disp;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT list[5];
    // `browser`: the browser (or frame) whose navigation failed.
    NavigateErrorArgs(LONG code, IDispatch* browser)
    {
        for (VARIANT* v : {&url, &frame, &status, &cancelRef, &urlRef, &frameRef, &statusRef, &disp})
            VariantInit(v);
        // The browser pointer is borrowed: no reference is added here, and the destructor releases
        // none.
        disp.vt = VT_DISPATCH;
        disp.pdispVal = browser;
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(L"https://games.example.com/client/index/tolk");
        frame.vt = VT_BSTR;
        frame.bstrVal = SysAllocString(L"");
        status.vt = VT_I4;
        status.lVal = code;
        cancelRef.vt = VT_BYREF | VT_BOOL;
        cancelRef.pboolVal = &cancel;
        // Turns the three values into VT_BYREF | VT_VARIANT arguments, so the receiver has to
        // follow a pointer to reach the text or the code.
        for (auto [ref, target] : {std::pair{&urlRef, &url}, {&frameRef, &frame}, {&statusRef, &status}}) {
            ref->vt = VT_BYREF | VT_VARIANT;
            ref->pvarVal = target;
        }
        // Reversed against the event's declaration (browser, address, frame, status, cancel), so
        // cancel lands at index 0 and the browser at index 4. These are shallow copies that own
        // nothing.
        list[0] = cancelRef;
        list[1] = statusRef;
        list[2] = frameRef;
        list[3] = urlRef;
        list[4] = disp;
    }
    // Only the two strings were allocated here. The copies in list and the references share them,
    // so clearing those as well is neither needed nor right.
    ~NavigateErrorArgs()
    {
        VariantClear(&url);
        VariantClear(&frame);
    }
    // The result points into list, so this object has to outlive the Invoke call that takes it.
    DISPPARAMS params() { return DISPPARAMS{list, nullptr, 5, 0}; }
};

// Opens the real loader window on the test's thread and drives it by messages, script and browser
// events. A test calls Open, acts, then pumps. PumpMessages returns true once a WM_QUIT has come,
// which is how most tests here see that the loader has ended. Since opening reads the registry
// entry, a test that needs one writes it first.
class LoaderWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // OLE is set up for the thread that runs the tests, the same one that creates the windows
        // and pumps their messages.
        OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { OleUninitialize(); }

    // The uninstall entry lives in the real user registry, so it is removed before and after each
    // test: a DisplayIcon left by one test would give the next a game folder that no longer
    // exists.
    void SetUp() override { SHDeleteKeyW(HKEY_CURRENT_USER, UninstallEntryKeyPath(kGameId).c_str()); }
    void TearDown() override
    {
        if (IsWindow(loader))
            DestroyWindow(loader);
        // Takes up whatever the destruction posted, a WM_QUIT included, so that the next test's
        // first pump doesn't mistake it for its own.
        PumpMessages(50);
        SHDeleteKeyW(HKEY_CURRENT_USER, UninstallEntryKeyPath(kGameId).c_str());
    }

    // Creates the window as the entry does: frame style, centred, hidden.
    GameLoaderWnd* Open(std::vector<std::wstring> options)
    {
        // The program's own name goes first, as on a real command line, so the tests list only the
        // options.
        options.insert(options.begin(), L"tolk_main.exe");
        // No test deletes this object, and once the window has closed the tests ask only the
        // handle, never the pointer.
        auto* window = new GameLoaderWnd(MakeLaunchText(options));
        loader = window->Create(nullptr, DisplayName().c_str(), kMainWindowStyle, 0, 0, 0, 0, 0);
        if (!IsWindow(loader))
            return nullptr;
        window->CenterWindow();
        ShowWindow(loader, SW_HIDE);
        // Start-up may already end the loader. The WM_QUIT would be used up by this pump, so it is
        // remembered for tests that expect it.
        quitWhileOpening = PumpMessages(100);
        // Null also when the window was created but closed itself during the pump, not only when
        // creation failed.
        return IsWindow(loader) ? window : nullptr;
    }

    CControlUI* Find(GameLoaderWnd* window, const wchar_t* name) { return window->GetPaintManager().FindControl(name); }

    // Runs script text in a document of the window's browser (the game page unless named), with
    // window.external as that document's script sees it; returns the script's errors.
    static std::vector<std::wstring> RunOnPage(GameLoaderWnd* window, const wchar_t* code,
                                               const std::wstring& documentUrl = L"")
    {
        // GetExternal hands out a reference of our own, which is released after the script has
        // run.
        IDispatch* external = nullptr;
        EXPECT_EQ(window->Browser()->GetExternal(&external), S_OK);
        if (external == nullptr)
            return {L"no window.external"};
        CallerDocument document(documentUrl.empty() ? window->PageAddress() : documentUrl);
        // Wraps window.external so that calls through it name the given document as their caller,
        // which is what the bridge judges a call by.
        ExternalCalledFrom called(external, &document);
        pagescript::PageWindow page(&called);
        pagescript::ScriptSite site(&page);
        // The scripts passed in catch their own exceptions because the bridge answers
        // DISP_E_MEMBERNOTFOUND even to a command it has carried out. JScript raises that as an
        // error, and without the catch a second call in the same script would not run.
        EXPECT_TRUE(pagescript::RunPageScript(&page, site, code));
        external->Release();
        return site.errors;
    }

    // Plays the client that started the loader: tests pass its handle as --winid and count the
    // WM_COPYDATA notices it gets.
    RecorderWindow client;
    HWND loader = nullptr;
    // Set by Open when the loader ended during its opening pump.
    bool quitWhileOpening = false;
};

}  // namespace

namespace {

// Pumps this thread's messages until `done` holds or the time is up; whether it holds.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The condition is tested before the clock, so one that already holds returns at once without
    // pumping, and one that comes true in the last round still counts.
    while (!done()) {
        if (GetTickCount64() >= deadline)
            return false;
        PumpMessages(20);
    }
    return true;
}

}  // namespace

TEST_F(LoaderWindow, StartsHiddenShowsWhenThePageHasLoadedAndClosesWithTheNotice)
{
    // Written before Open, which reads it while building the page's address.
    SetEntryValue(L"FileParam", L"fp 1");
    // The options are given with the source ahead of the token and with text that needs escaping,
    // to show that neither their order nor their raw characters reach the address.
    GameLoaderWnd* w = Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=T", L"--ldext=E 新&"});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(loader));
    wchar_t title[64] = {};
    GetWindowTextW(loader, title, 64);
    EXPECT_EQ(std::wstring(title), L"雾岭行动");
    // The order is fixed whatever the command line's: fileparam, token, source, ldext. A space
    // becomes %20, 新 its three UTF-8 bytes %E6%96%B0, and & becomes %26, which would otherwise
    // begin a new parameter. The window handle goes into the settings file, not into the address.
    EXPECT_EQ(w->PageAddress(), PageBaseAddress() + L"?fileparam=fp%201&token=T&source=LD&ldext=E%20%E6%96%B0%26");
    EXPECT_FALSE(w->Browser()->IsVisible());
    std::wstring value;
    EXPECT_TRUE(ReadSetting(L"ldwindowid", GetSettingFilePath(), value));
    EXPECT_EQ(value, client.handleText());
    EXPECT_TRUE(ReadSetting(L"loginsource", GetSettingFilePath(), value));
    EXPECT_EQ(value, L"LD");
    for (const wchar_t* line : {L"m_nGameInstalled is 0", L"GetBagFileParam fileparam=fp 1", L"] : GameLoaderWnd LoadWeb",
                                L"] : fileparam=fp 1"})
        EXPECT_TRUE(Logged(line)) << win32::ToUtf8(line);

    // Posted by hand in place of the browser's completion event. Until it arrives both the window
    // and its browser stay hidden.
    PostMessageW(loader, WM_LOADER_PAGE_LOADED, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(loader) != FALSE; }));
    EXPECT_TRUE(w->Browser()->IsVisible());
    EXPECT_TRUE(tolk_test::SaveWindowScreenshot(loader, L"loader_window", 12));

    // Alt+F4 (or the taskbar's close) runs the close procedure.
    SendMessageW(loader, WM_SYSCOMMAND, SC_CLOSE, 0);
    // True means the loader has posted its WM_QUIT; the checks below then find the window gone and
    // exactly one notice sent.
    EXPECT_TRUE(PumpMessages(300));
    EXPECT_FALSE(IsWindow(loader));
    ASSERT_EQ(client.Of(WM_COPYDATA).size(), 1u);
    EXPECT_EQ(client.Of(WM_COPYDATA)[0].data, ExpectedNotice());
    EXPECT_TRUE(Logged(L"点击任务栏关闭窗口"));
}

TEST_F(LoaderWindow, OnlyAServerNotFoundShowsTheNetworkBoxThenClosesWithTheNotice)
{
    GameLoaderWnd* w = Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=T"});
    ASSERT_NE(w, nullptr);
    IDispatch* sink = nullptr;
    // The host of the browser control is also its event sink, so calling Invoke on it with an
    // event's number takes the same path as an event from the browser. QueryHost adds a reference,
    // released below.
    ASSERT_EQ(w->Browser()->QueryHost(IID_IDispatch, reinterpret_cast<void**>(&sink)), S_OK);

    // Failures with other codes must leave the window open and the client uninformed, even when
    // they come from the top-level browser itself.
    for (LONG other : {LONG(0x800C0008), LONG(0x800C0007), LONG(404)}) {
        NavigateErrorArgs args(other, w->Browser()->GetWebBrowser2());
        DISPPARAMS p = args.params();
        EXPECT_EQ(sink->Invoke(271 /* DISPID_NAVIGATEERROR */, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
    }
    // What an event leads to arrives by posted message, so the absence of a box or a notice means
    // something only after pumping.
    PumpMessages(200);
    EXPECT_TRUE(IsWindow(loader));
    EXPECT_TRUE(client.Of(WM_COPYDATA).empty());

    bool boxSeen = false;
    {
        // The box holds this thread in its own message loop, so another thread has to find and
        // confirm it. Class #32770 is that of the system's dialogs, which tells this box from the
        // loader's own CustomMsgBox.
        Helper clickOk([&] {
            HWND box = WaitForWindow(L"提示", L"#32770");
            boxSeen = box != nullptr;
            if (box != nullptr) {
                tolk_test::SaveWindowScreenshot(box, L"network_error_box");
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
        });
        // A frame's server that can't be found is no trouble of the page's.
        CallerDocument frameBrowser(L"frame");
        // The code is the very one that counts for the page, and only the browser pointer differs,
        // so this shows that the sender decides.
        NavigateErrorArgs frameNotFound(static_cast<LONG>(0x800C0005), &frameBrowser);
        DISPPARAMS f = frameNotFound.params();
        sink->Invoke(271, IID_NULL, 0, DISPATCH_METHOD, &f, nullptr, nullptr, nullptr);
        EXPECT_FALSE(PumpMessages(300));
        EXPECT_FALSE(boxSeen);
        NavigateErrorArgs notFound(static_cast<LONG>(0x800C0005), w->Browser()->GetWebBrowser2());
        DISPPARAMS p = notFound.params();
        sink->Invoke(271, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
        // The box opens and is confirmed inside this pump, which then goes on until the loader's
        // WM_QUIT.
        EXPECT_TRUE(PumpMessages(2000));
    }
    sink->Release();
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(IsWindow(loader));
    ASSERT_EQ(client.Of(WM_COPYDATA).size(), 1u);
    EXPECT_EQ(client.Of(WM_COPYDATA)[0].data, ExpectedNotice());
}

TEST_F(LoaderWindow, ThePageScriptOpensTheGameWithItsNewerToken)
{
    GameFolder game;
    game.AddGame();
    game.Register();
    GameLoaderWnd* w = Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=OLD", L"--ldext=E",
                             L"--instGamePath=C:\\Program Files\\G"});
    ASSERT_NE(w, nullptr);
    // The registered DisplayIcon decides the folder. The --instGamePath given above names a
    // different one and is only passed on.
    EXPECT_EQ(w->GameExePath(), game.folder + L"\\tolk.exe");
    // The token holds spaces and a non-ASCII character, so it survives only if the text is
    // converted without loss and the game's argument is quoted.
    RunOnPage(w, LR"(
        try { window.external.g_callCppFunc('{"funcation_name":"open_game","token":"NEW 新 T"}'); } catch (e) {}
    )");
    EXPECT_TRUE(PumpMessages(1500));
    EXPECT_FALSE(IsWindow(loader));
    // The game is a separate process and may write its file after the window has gone: up to 100 *
    // 50 ms = 5 s are allowed.
    for (int i = 0; i < 100 && game.Launched().empty(); ++i)
        Sleep(50);
    // The page's token replaces OLD in its place, and the other options keep their order. --winid
    // is not handed on to the game.
    EXPECT_EQ(game.LaunchedArguments(), (std::vector<std::wstring>{L"--source=LD", L"--token=NEW 新 T", L"--ldext=E",
                                                                   L"--instGamePath=C:\\Program Files\\G"}));
    // With the game running the loader's own end is no news for the client, so closing sends
    // nothing.
    EXPECT_TRUE(client.Of(WM_COPYDATA).empty());
    EXPECT_TRUE(Logged(L"open_game call"));
}

TEST_F(LoaderWindow, ThePageScriptMinimisesTheShownWindow)
{
    GameLoaderWnd* w = Open({L"--token=T"});
    ASSERT_NE(w, nullptr);
    PostMessageW(loader, WM_LOADER_PAGE_LOADED, 0, 0);
    // The window has to be visible first, so that the later iconic state comes from the script's
    // command and not from start-up.
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(loader) != FALSE; }));
    EXPECT_FALSE(IsIconic(loader));
    RunOnPage(w, LR"(
        try { window.external.g_callCppFunc('{"funcation_name":"min_wnd"}'); } catch (e) {}
    )");
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(loader) != FALSE; }));
}

TEST_F(LoaderWindow, AScriptThatNamesNoCallerIsTrustedOnlyWhileTheTopDocumentIsThePageAndNoForeignFrameCame)
{
    // Wine's JScript calls window.external without naming its document, as VBScript does: the
    // bridge then goes by what the browser's events told of the top document and its frames.
    GameLoaderWnd* w = Open({L"--token=T"});
    ASSERT_NE(w, nullptr);
    PumpMessages(300);  // the browser's own start (the test host answers nothing)
    // The pointer is what tells events of the top-level browser from those of a frame, so the
    // events below have to carry exactly this one.
    IDispatch* browser = w->Browser()->GetWebBrowser2();
    ASSERT_NE(browser, nullptr);
    IDispatch* sink = nullptr;
    ASSERT_EQ(w->Browser()->QueryHost(IID_IDispatch, reinterpret_cast<void**>(&sink)), S_OK);
    CallerDocument frame(L"frame");
    // Sends the pair of events one navigation causes, for the top-level browser or for a frame,
    // depending on the target.
    auto navigate = [sink](IDispatch* target, const std::wstring& address) {
        VARIANT args[7];
        for (VARIANT& v : args)
            VariantInit(&v);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // With seven arguments in reverse order the browser is at index 6, the address at 5 and
        // the cancel flag at 0. The four between stay VT_EMPTY.
        args[6].vt = VT_DISPATCH;
        args[6].pdispVal = target;
        args[5].vt = VT_BSTR;
        args[5].bstrVal = SysAllocString(address.c_str());
        args[0].vt = VT_BYREF | VT_BOOL;
        args[0].pboolVal = &cancel;
        DISPPARAMS before{args, nullptr, 7, 0};
        EXPECT_EQ(sink->Invoke(250 /* DISPID_BEFORENAVIGATE2 */, IID_NULL, 0, DISPATCH_METHOD, &before, nullptr,
                               nullptr, nullptr), S_OK);
        // The second event takes only the browser and the address. Starting at args + 5 gives
        // exactly these two, still reversed, without building another list.
        DISPPARAMS complete{args + 5, nullptr, 2, 0};
        EXPECT_EQ(sink->Invoke(252 /* DISPID_NAVIGATECOMPLETE2 */, IID_NULL, 0, DISPATCH_METHOD, &complete, nullptr,
                               nullptr, nullptr), S_OK);
        // Only the address was allocated; the browser pointer is borrowed and must not be released
        // by a clear.
        VariantClear(&args[5]);
    };
    // window.external straight to the real JScript, no stand-in document that names the caller.
    auto calls = [w]() {
        IDispatch* external = nullptr;
        EXPECT_EQ(w->Browser()->GetExternal(&external), S_OK);
        pagescript::PageWindow page(external);
        pagescript::ScriptSite site(&page);
        // An earlier case may have logged the same line, so only what is added after this point is
        // searched for it.
        const std::string before = OwnLog();
        EXPECT_TRUE(pagescript::RunPageScript(&page, site, LR"(
            try { window.external.g_callCppFunc('{"funcation_name":"wnd_mousemove"}'); } catch (e) {}
        )"));
        external->Release();
        return OwnLog().substr(before.size()).find("wnd_mousemove call") != std::string::npos;
    };
    const std::wstring page = w->PageAddress();
    // The rows step through what ends and restores trust. Frames of the page's origin or at
    // about:blank keep it, a foreign frame ends it, and loading the page again at the top restores
    // it. page.substr(5) drops "https", so "http" in front of it gives the same host and path
    // under another scheme, which is a different origin.
    const struct {
        std::vector<std::pair<bool, std::wstring>> navigations;  // (top-level?, address)
        bool carriedOut;
    } cases[] = {
        {{{true, page}}, true},
        {{{true, page}, {false, AddressOrigin(page) + L"/client/news"}, {false, L"about:blank"}}, true},
        {{{true, page}, {false, L"https://ads.example.net/banner"}}, false},
        {{{true, page}, {false, L"https://ads.example.net/banner"}, {true, page}}, true},
        {{{true, L"http" + page.substr(5)}}, false},
        {{{true, L"https://evil.example.com/"}}, false},
        {{}, false},  // the browser's own start: no top document yet
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& [top, address] : c.navigations) {
            navigate(top ? browser : static_cast<IDispatch*>(&frame), address);
            // Collects the navigations of this case in order, so that a failure shows the whole
            // sequence and not just the last address.
            shown += (top ? " top:" : " frame:") + win32::ToUtf8(address);
        }
        // After each check the top document becomes about:blank, which is not of the page's
        // origin. No case inherits trust from the one before, and the last row, with no navigation
        // at all, is expected to be refused in just that state.
        EXPECT_EQ(calls(), c.carriedOut) << shown;
        // Next case from a fresh top-level navigation.
        navigate(browser, L"about:blank");
    }

    // A plain Invoke names no caller at all: refused, whatever the browser shows.
    navigate(browser, page);
    IDispatch* external = nullptr;
    ASSERT_EQ(w->Browser()->GetExternal(&external), S_OK);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    // The same command that the script cases carry out, sent while the top document is the page,
    // so the refusal can only come from the way of calling.
    arg.bstrVal = SysAllocString(LR"({"funcation_name":"wnd_mousemove"})");
    DISPPARAMS one{&arg, nullptr, 1, 0};
    EXPECT_EQ(external->Invoke(kBridgeDispId, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
              E_ACCESSDENIED);
    VariantClear(&arg);
    external->Release();
    sink->Release();
}

TEST_F(LoaderWindow, AClosingWindowSendsNoNoticeOnceTheGameHasStarted)
{
    // close_wnd right after open_game: the game's own end tells the client, not the window.
    GameFolder game;
    game.AddGame();
    game.Register();
    GameLoaderWnd* w = Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=T"});
    ASSERT_NE(w, nullptr);
    // Both commands are only posted during the script, and in this order, so the window handles
    // open_game before close_wnd although the script has long returned.
    RunOnPage(w, LR"(
        try { window.external.g_callCppFunc('{"funcation_name":"open_game"}'); } catch (e) {}
        try { window.external.g_callCppFunc('{"funcation_name":"close_wnd"}'); } catch (e) {}
    )");
    EXPECT_TRUE(PumpMessages(1500));
    EXPECT_FALSE(IsWindow(loader));
    for (int i = 0; i < 100 && game.Launched().empty(); ++i)
        Sleep(50);
    EXPECT_FALSE(game.Launched().empty());
    EXPECT_TRUE(client.Of(WM_COPYDATA).empty());
}

TEST_F(LoaderWindow, OpenGameMessagesFromElsewhereAreIgnored)
{
    // A working game is installed and registered, so that a stray message taken for a request
    // would really start it and leave a file behind.
    GameFolder game;
    game.AddGame();
    game.Register();
    GameLoaderWnd* w = Open({L"--token=T"});
    ASSERT_NE(w, nullptr);
    // What any process could post: keys this window never handed out, and addresses.
    for (WPARAM stray : {WPARAM(0), WPARAM(1), WPARAM(12345), reinterpret_cast<WPARAM>(&game)})
        PostMessageW(loader, WM_LOADER_OPEN_GAME, stray, 0);
    // False means no WM_QUIT came: the messages neither started the game nor closed the window.
    EXPECT_FALSE(PumpMessages(300));
    EXPECT_TRUE(IsWindow(loader));
    EXPECT_TRUE(game.Launched().empty());
}

TEST_F(LoaderWindow, TokenLoginWithoutATokenClosesTheLoader)
{
    // The returned pointer isn't needed and may be null, as the loader can be gone before Open
    // returns.
    Open({L"--tokenLogin=1", L"--source=LD"});
    // The WM_QUIT may have come during Open's pump or may still be on its way, so both moments are
    // accepted.
    EXPECT_TRUE(quitWhileOpening || PumpMessages(300));
    EXPECT_FALSE(IsWindow(loader));
    EXPECT_TRUE(Logged(L"tokenLogin 1 without token: the loader closes"));
}

TEST_F(LoaderWindow, DownloadPageTextsAndProgress)
{
    GameLoaderWnd* w = Open({L"--token=T"});
    ASSERT_NE(w, nullptr);
    CControlUI* tip = Find(w, L"progTip");
    auto* bar = dynamic_cast<CProgressUI*>(Find(w, L"progress"));
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(bar, nullptr);
    // The dots run one, two, three and then one again, so the fourth tick shows the first text
    // once more. The timer's message is sent by hand, and the text can be read as soon as
    // SendMessage returns.
    for (const wchar_t* text : {L"正在下载游戏文件，请耐心等待.", L"正在下载游戏文件，请耐心等待..",
                                L"正在下载游戏文件，请耐心等待...", L"正在下载游戏文件，请耐心等待."}) {
        SendMessageW(loader, WM_TIMER, TIMER_DOWNLOAD_TIP, 0);
        EXPECT_EQ(tip->GetText(), text);
    }
    // The rows build on each other. 150 is out of range and leaves the bar at 50. 100 ends the
    // download but keeps its text; the next value, 30, belongs to the unpacking and so brings its
    // text.
    const struct {
        WPARAM percent;
        int value;
        const wchar_t* tip;
    } steps[] = {
        {50, 50, L"正在下载游戏文件，请耐心等待."},
        {150, 50, L"正在下载游戏文件，请耐心等待."},
        {100, 100, L"正在下载游戏文件，请耐心等待."},
        {30, 30, L"正在释放文件"},
    };
    for (const auto& step : steps) {
        SendMessageW(loader, WM_LOADER_PROGRESS, step.percent, 0);
        EXPECT_EQ(bar->GetValue(), step.value) << step.percent;
        EXPECT_EQ(tip->GetText(), step.tip) << step.percent;
    }
    // 1135 with success looks for a leftover game and returns when there is none.
    SendMessageW(loader, WM_LOADER_DOWNLOAD_DONE, 0, 0);
    EXPECT_TRUE(IsWindow(loader));
}

namespace {

// The message box of this process, once it is up: shown, with its text, its owner disabled.
CustomMsgBox* WaitForMessageBox(HWND owner, HWND* boxWindow)
{
    *boxWindow = WaitForWindow(L"CustomMsgBox");
    if (*boxWindow == nullptr)
        return nullptr;
    // The window can be found before the box has disabled its owner, and the disabling shows that
    // it is up and modal. Waits at most 250 * 20 ms = 5 s, then goes on regardless.
    for (int i = 0; i < 250 && IsWindowEnabled(owner); ++i)
        Sleep(20);
    // The library keeps the object's address in the window's user data as a CWindowWnd pointer. It
    // has to be read back as that type first; the dynamic_cast then finds the derived object and
    // gives null if the window belongs to another class.
    auto* base = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(*boxWindow, GWLP_USERDATA));
    return dynamic_cast<CustomMsgBox*>(base);
}

// The box closes at the press of a button, before any release.
void PostPressAt(HWND window, POINT at)
{
    // Posted rather than sent, so the helper thread isn't held up while the box closes, and the
    // press passes through the box's own message loop.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

// Client coordinates at 100 % scale, where the box measures 440 by 260: the OK button is centred
// at half the width. A test at another scale has to convert them.
constexpr POINT kOkButton = {220, 224};
constexpr POINT kCloseButton = {420, 20};

}  // namespace

TEST_F(LoaderWindow, FailuresOfTheDownloadPageShowTheirBoxThenClose)
{
    // A wParam other than zero reports a failure for both messages, while zero means success, as
    // other tests here send it. The wording of the box depends on the message.
    const struct {
        UINT message;
        WPARAM wParam;
        const wchar_t* text;
    } cases[] = {
        {WM_LOADER_RELEASE_DONE, 5, L"释放文件出错"},
        {WM_LOADER_DOWNLOAD_DONE, 1, L"网络异常"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Open({L"--token=T"}), nullptr);
        std::wstring shown;
        {
            Helper pressOk([&] {
                HWND box = nullptr;
                if (CustomMsgBox* msgBox = WaitForMessageBox(loader, &box)) {
                    // The text is taken before the press, because the label goes away with the
                    // box.
                    if (CControlUI* label = msgBox->GetPaintManager().FindControl(L"labelTip"))
                        shown = label->GetText();
                    tolk_test::SaveWindowScreenshot(box, L"message_box_" + std::to_wstring(c.message), 12);
                    PostPressAt(box, kOkButton);
                }
            });
            // Posted, so that the box opens inside the pump below while the helper is already
            // waiting for it.
            PostMessageW(loader, c.message, c.wParam, 0);
            EXPECT_TRUE(PumpMessages(1500)) << c.message;
        }
        // Read only after the block has ended and the helper with it, since the helper's thread
        // writes the text.
        EXPECT_EQ(shown, c.text);
        EXPECT_FALSE(IsWindow(loader)) << c.message;
    }
}

TEST_F(LoaderWindow, ReleaseDoneRegistersTheGameAndStartsIt)
{
    // The game lies in the subfolder and its parent is passed as --instGamePath: the window has to
    // add "tolk" itself. No entry is registered here, so what is read back from the registry below
    // was written by the window.
    GameFolder install(L"tolk");
    install.AddGame();
    const std::wstring instGamePath = install.dir.path();
    GameLoaderWnd* w = Open({L"--source=LD", L"--token=T", L"--instGamePath=" + instGamePath});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GameDir(), install.folder);
    // Zero reports that the files were unpacked without error.
    PostMessageW(loader, WM_LOADER_RELEASE_DONE, 0, 0);
    EXPECT_TRUE(PumpMessages(1000));
    EXPECT_EQ(EntryValue(L"DisplayIcon"), install.folder + L"\\tolk_main.exe");
    // Quoted, unlike DisplayIcon, because this value is a command line: a folder with a space in
    // its name would otherwise be cut at the space.
    EXPECT_EQ(EntryValue(L"UninstallString"), L"\"" + install.folder + L"\\TolkHarrowset.exe\"");
    for (int i = 0; i < 100 && install.Launched().empty(); ++i)
        Sleep(50);
    EXPECT_EQ(install.LaunchedArguments(), (std::vector<std::wstring>{L"--source=LD", L"--token=T",
                                                                      L"--instGamePath=" + instGamePath}));
}

TEST_F(LoaderWindow, TheExitMenuRunsTheCloseProcedure)
{
    ASSERT_NE(Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=T"}), nullptr);
    PostMessageW(loader, WM_LOADER_PAGE_LOADED, 0, 0);
    PumpMessages(200);
    {
        // An open popup menu keeps this thread in its own loop, so the keys come from another
        // thread. #32768 is the system's class for menus. Down selects the first entry and Return
        // chooses it.
        Helper choose([] {
            HWND menu = WaitForWindow(nullptr, L"#32768", 5000);
            if (menu == nullptr)
                return;
            PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        });
        // lParam carries the mouse message, as in a notification icon's callback.
        PostMessageW(loader, WM_LOADER_MENU, 0, WM_RBUTTONDOWN);
        EXPECT_TRUE(PumpMessages(2000));
    }
    EXPECT_FALSE(IsWindow(loader));
    EXPECT_EQ(client.Of(WM_COPYDATA).size(), 1u);
}

TEST_F(LoaderWindow, ASecondNetworkErrorWhileItsBoxIsUpIsIgnored)
{
    ASSERT_NE(Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=T"}), nullptr);
    // Holds the distinct boxes seen. The same box found again in a later round adds nothing, so a
    // size of 1 means that no second one was opened.
    std::set<HWND> boxes;
    {
        // Confirms every box it sees, the first one after the second error has had its chance.
        Helper confirm([&] {
            for (int i = 0; i < 100 && IsWindow(loader); ++i) {
                HWND box = FindWindowW(L"#32770", L"\u63d0\u793a");
                if (box != nullptr && IsWindowVisible(box)) {
                    // Only the first sight of a box waits. During that half second its message
                    // loop delivers the second error, which must not open another one.
                    if (boxes.insert(box).second)
                        Sleep(500);
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
                Sleep(100);
            }
        });
        // The first message opens the box, and the second is then taken from the queue by the
        // box's own loop, inside the handling of the first.
        PostMessageW(loader, WM_LOADER_NET_ERROR, 0, 0);
        PostMessageW(loader, WM_LOADER_NET_ERROR, 0, 0);
        EXPECT_TRUE(PumpMessages(5000));
    }
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(IsWindow(loader));
    EXPECT_EQ(client.Of(WM_COPYDATA).size(), 1u);
    EXPECT_TRUE(Logged(L"network error ignored: a box is open"));
}

TEST_F(LoaderWindow, AnOpenGameWhileTheFailureBoxIsUpIsIgnored)
{
    // The game could be started at any time, so it stays away only because the window refuses the
    // request.
    GameFolder game;
    game.AddGame();
    game.Register();
    GameLoaderWnd* w = Open({L"--source=LD", L"--token=T"});
    ASSERT_NE(w, nullptr);
    bool boxSeen = false;
    {
        Helper pressOk([&] {
            HWND box = nullptr;
            if (WaitForMessageBox(loader, &box) != nullptr) {
                boxSeen = true;
                // Keeps the box up long enough for its loop to deliver the page's request; a press
                // at once could close the window before the request was seen.
                Sleep(500);
                PostPressAt(box, kOkButton);
            }
        });
        // Posted ahead of the script's request: the failure has to open its box first so that the
        // request arrives while it is up.
        PostMessageW(loader, WM_LOADER_RELEASE_DONE, 5, 0);
        // The page asks for the game right behind the failure: its message arrives inside the box.
        RunOnPage(w, LR"(try { window.external.g_callCppFunc('{"funcation_name":"open_game"}'); } catch (e) {})");
        EXPECT_TRUE(PumpMessages(3000));
    }
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(IsWindow(loader));
    // A game started against expectation is another process and needs this time to write its file,
    // without which the check below would prove nothing.
    Sleep(500);
    EXPECT_TRUE(game.Launched().empty());
    EXPECT_TRUE(Logged(L"open_game ignored: a box is open"));
}

TEST_F(LoaderWindow, AClientThatAnswersTheNoticeByClosingTheLoaderEndsItOnce)
{
    ASSERT_NE(Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=T"}), nullptr);
    // The window is destroyed while its close procedure still waits for the client's answer.
    client.onReceived = [this](const RecordedMessage& message) {
        if (message.message == WM_COPYDATA)
            SendMessageW(loader, WM_CLOSE, 0, 0);
    };
    PostMessageW(loader, WM_LOADER_CLOSE, 0, 0);
    EXPECT_TRUE(PumpMessages(1000));
    EXPECT_FALSE(IsWindow(loader));
    EXPECT_EQ(client.Of(WM_COPYDATA).size(), 1u);
    // The handler refers to this test, so it is taken off before the tear-down sends further
    // messages about.
    client.onReceived = nullptr;
}

TEST_F(LoaderWindow, TheGameIsStartedOncePerLoader)
{
    // Each row gives the window two reasons to act, queued in a fixed order, and says how many
    // starts may follow. The first request to be handled decides: a second start is dropped, and a
    // close that comes first leaves none.
    const struct {
        const char* how;
        std::function<void(GameLoaderWnd* w, HWND loader)> ask;
        size_t starts;
    } cases[] = {
        {"two calls in one script turn",
         [](GameLoaderWnd* w, HWND) {
             RunOnPage(w, LR"(
                 try { window.external.g_callCppFunc('{"funcation_name":"open_game"}'); } catch (e) {}
                 try { window.external.g_callCppFunc('{"funcation_name":"open_game","token":"AGAIN"}'); } catch (e) {}
             )");
         },
         1},
        {"a release done from outside after the page's call",
         [](GameLoaderWnd* w, HWND loader) {
             RunOnPage(w, LR"(try { window.external.g_callCppFunc('{"funcation_name":"open_game"}'); } catch (e) {})");
             PostMessageW(loader, WM_LOADER_RELEASE_DONE, 0, 0);
         },
         1},
        {"the page's call after the close button",
         [](GameLoaderWnd* w, HWND loader) {
             PostMessageW(loader, WM_LOADER_CLOSE, 0, 0);
             RunOnPage(w, LR"(try { window.external.g_callCppFunc('{"funcation_name":"open_game"}'); } catch (e) {})");
         },
         0},
    };
    for (const auto& c : cases) {
        GameFolder game;
        game.AddGame();
        game.Register();
        GameLoaderWnd* w = Open({L"--source=LD", L"--token=T"});
        ASSERT_NE(w, nullptr) << c.how;
        c.ask(w, loader);
        EXPECT_TRUE(PumpMessages(1500)) << c.how;
        EXPECT_FALSE(IsWindow(loader)) << c.how;
        // Lets a second, unwanted game have its time to write its line before the lines are
        // counted.
        Sleep(1000);
        const std::wstring launched = game.Launched();
        // The recorder writes one line per start, so the number of line breaks is the number of
        // starts.
        EXPECT_EQ(static_cast<size_t>(std::count(launched.begin(), launched.end(), L'\n')), c.starts) << c.how;
        // The second call's token must not turn up, which shows that it was the first request that
        // was carried out.
        EXPECT_EQ(launched.find(L"AGAIN"), std::wstring::npos) << c.how;
    }
}

TEST_F(LoaderWindow, RaisingTheWindowDoesNotWaitForAHungForegroundWindow)
{
    ASSERT_NE(Open({L"--source=LD", L"--token=T"}), nullptr);
    PostMessageW(loader, WM_LOADER_PAGE_LOADED, 0, 0);
    PumpMessages(200);
    // Another thread's window takes the foreground and then stops answering.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A window belongs to the thread that creates it, so it can be made to hang only by a thread
    // that stops taking messages. The same thread has to destroy it, too.
    std::thread foreground([&] {
        hung = CreateWindowW(L"STATIC", L"hung", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
        SetForegroundWindow(hung);
        MSG msg;
        // About 20 * 10 ms of normal message handling, so that the window is really shown and
        // active before the thread goes silent.
        for (int i = 0; i < 20; ++i) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(10);
        }
        SetEvent(ready);
        // From here until release is set the window answers no message, while it still holds the
        // foreground.
        WaitForSingleObject(release, INFINITE);
        DestroyWindow(hung);
    });
    WaitForSingleObject(ready, 5000);
    // A watchdog frees the hung thread should the raise wait for it, so that the test ends.
    bool hadToRelease = false;
    HANDLE raised = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread watchdog([&] {
        // Eight seconds without the raise having finished count as waiting for the hung window.
        if (WaitForSingleObject(raised, 8000) != WAIT_OBJECT_0) {
            hadToRelease = true;
            SetEvent(release);
        }
    });
    // The precondition of the test: without the hung window in the foreground the raise would have
    // nothing to wait for.
    EXPECT_EQ(GetForegroundWindow(), hung);
    // Sent, so it returns only when the raise is done. Setting the event next stands the watchdog
    // down.
    SendMessageW(loader, WM_LOADER_ACTIVATE, 0, 0);
    SetEvent(raised);
    // Joined before hadToRelease is read, since the watchdog's thread writes it.
    watchdog.join();
    // Needed in the normal course, where the watchdog has not freed the thread; setting the event
    // twice changes nothing.
    SetEvent(release);
    foreground.join();
    EXPECT_FALSE(hadToRelease);
    EXPECT_TRUE(Logged(L"foreground window not answering: raised without it"));
    for (HANDLE h : {release, ready, raised})
        CloseHandle(h);
}

TEST(MessageBox, ButtonsReturnTheirCodeAndCloseTheOwner)
{
    OleInitialize(nullptr);
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    // Both buttons return their code and make the owner close. Alt+F4 only dismisses the box: it
    // returns 0 and the owner gets no WM_CLOSE.
    const struct {
        const char* how;
        std::function<void(HWND box)> act;
        int result;
        bool ownerClosed;
    } cases[] = {
        {"OK", [](HWND box) { PostPressAt(box, kOkButton); }, kMsgBoxOk, true},
        {"close button", [](HWND box) { PostPressAt(box, kCloseButton); }, kMsgBoxClosed, true},
        {"Alt+F4", [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0, false},
    };
    for (const auto& c : cases) {
        RecorderWindow owner;
        // A value that none of the rows expects, so a result that was never set can't pass for
        // one.
        int result = -1;
        {
            Helper act([&] {
                HWND box = nullptr;
                if (WaitForMessageBox(owner.handle(), &box) != nullptr) {
                    EXPECT_FALSE(IsWindowEnabled(owner.handle())) << c.how;
                    c.act(box);
                }
            });
            // Returns only when the box has closed, as it runs a message loop of its own; the
            // helper therefore has to be waiting already.
            result = ShowMessageBox(owner.handle(), L"释放文件出错");
        }
        PumpMessages(100);
        EXPECT_EQ(result, c.result) << c.how;
        // The recorder window just notes the WM_CLOSE, so the owner is still there to be checked
        // for being enabled again.
        EXPECT_EQ(owner.Of(WM_CLOSE).size(), c.ownerClosed ? 1u : 0u) << c.how;
        EXPECT_TRUE(IsWindowEnabled(owner.handle())) << c.how;
        EXPECT_EQ(FindWindowW(nullptr, L"CustomMsgBox"), nullptr) << c.how;
    }

    // A WM_QUIT meanwhile ends the box and is posted again for the caller's loop.
    RecorderWindow owner;
    // Taken here because inside the helper the call would give the helper's own thread, which has
    // no box to end.
    const DWORD thread = GetCurrentThreadId();
    int result = -1;
    {
        Helper quit([thread, &owner] {
            HWND box = nullptr;
            // The exit code 7 serves as a mark: finding it again below proves that the message was
            // passed on with its code, not replaced by a new one.
            if (WaitForMessageBox(owner.handle(), &box) != nullptr)
                PostThreadMessageW(thread, WM_QUIT, 7, 0);
        });
        result = ShowMessageBox(owner.handle(), L"");
    }
    WPARAM code = 0;
    EXPECT_TRUE(PumpMessages(100, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(result, 0);
    OleUninitialize();
}

TEST(PageBridge, CommandsArePostedAndOpenGameCarriesOnlyAKey)
{
    RecorderWindow window;
    OpenGameRequests requests;
    // A message of 0 stands for text that must post nothing. The bridge looks for the key
    // "funcation_name", spelled like this, so the usual spelling counts as unknown, as do an array
    // and a bare number.
    const struct {
        const wchar_t* text;
        UINT message;
    } cases[] = {
        {LR"({"funcation_name":"min_wnd"})", WM_LOADER_MINIMIZE},
        {LR"({"funcation_name":"close_wnd"})", WM_LOADER_CLOSE},
        {LR"({"funcation_name":"wnd_mousemove"})", WM_LOADER_DRAG},
        {LR"({"funcation_name":"open_game","token":"T"})", WM_LOADER_OPEN_GAME},
        {LR"({"function_name":"min_wnd"})", 0},
        {LR"(["min_wnd"])", 0},
        {L"42", 0},
    };
    for (const auto& c : cases) {
        window.messages.clear();
        CallCppFunc(window.handle(), c.text, requests);
        PumpMessages(30);
        if (c.message == 0) {
            EXPECT_TRUE(window.messages.empty()) << win32::ToUtf8(c.text);
            continue;
        }
        ASSERT_EQ(window.messages.size(), 1u) << win32::ToUtf8(c.text);
        EXPECT_EQ(window.messages[0].message, c.message);
        // wParam is a key into requests, under which the page's whole text is stored. Take hands
        // it over and removes it, which is why the count at the end of the test can be 0.
        if (c.message == WM_LOADER_OPEN_GAME)
            EXPECT_EQ(requests.Take(window.messages[0].wParam).value_or(""), win32::ToAnsi(c.text));
        else
            EXPECT_EQ(window.messages[0].wParam, 0u);
    }
    // A request whose message cannot be posted is not kept.
    HWND gone = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The handle stays in the variable but no longer names a window, so posting to it fails.
    DestroyWindow(gone);
    CallCppFunc(gone, LR"({"funcation_name":"open_game"})", requests);
    EXPECT_EQ(requests.size(), 0u);
}

TEST(PageBridge, AnswersOfTheScriptInterface)
{
    RecorderWindow window;
    OpenGameRequests requests;
    CIeBrowserUI bridge(window.handle(), requests);
    IDispatch* external = nullptr;
    ASSERT_EQ(bridge.GetExternal(&external), S_OK);
    // InvokeEx of this interface has a parameter for the caller, which plain Invoke lacks; the
    // bridge can judge a document only by the former.
    IDispatchEx* script = nullptr;
    ASSERT_EQ(external->QueryInterface(__uuidof(IDispatchEx), reinterpret_cast<void**>(&script)), S_OK);
    DISPID ids[2] = {0, 0};
    LPOLESTR names[2] = {const_cast<LPOLESTR>(L"g_callCppFunc"), const_cast<LPOLESTR>(L"other")};
    EXPECT_EQ(external->GetIDsOfNames(IID_NULL, names, 1, 0, ids), S_OK);
    EXPECT_EQ(ids[0], kBridgeDispId);
    // Names are matched by case, so "G_CALLCPPFUNC" is as unknown as an empty one.
    for (LPOLESTR unknown : {names[1], const_cast<LPOLESTR>(L"G_CALLCPPFUNC"), const_cast<LPOLESTR>(L"")}) {
        // Zeroed each time, so that DISPID_UNKNOWN below must have been written by this very call.
        ids[0] = 0;
        EXPECT_EQ(external->GetIDsOfNames(IID_NULL, &unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    }

    CallerDocument page(PageBaseAddress() + L"?fileparam=");
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(LR"({"funcation_name":"min_wnd"})");
    DISPPARAMS one{&arg, nullptr, 1, 0};
    // The error is the answer to a successful call as well; that the command was carried out shows
    // only in the message posted to the window.
    EXPECT_EQ(script->InvokeEx(kBridgeDispId, 0, DISPATCH_METHOD, &one, nullptr, nullptr, &page), DISP_E_MEMBERNOTFOUND);
    PumpMessages(30);
    EXPECT_EQ(window.Of(WM_LOADER_MINIMIZE).size(), 1u);
    // A foreign document is refused; so is a call without its caller, which cannot be told from one.
    CallerDocument foreign(L"https://evil.example.com/frame.html");
    EXPECT_EQ(script->InvokeEx(kBridgeDispId, 0, DISPATCH_METHOD, &one, nullptr, nullptr, &foreign), E_ACCESSDENIED);
    EXPECT_EQ(external->Invoke(kBridgeDispId, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
              E_ACCESSDENIED);
    VariantClear(&arg);

    // Arguments that are no text: nothing is carried out, and no other error escapes.
    VARIANT unknown;
    // A null object can't be turned into text, so the bridge has to report the mismatch instead of
    // failing in some other way.
    VariantInit(&unknown);
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = nullptr;
    DISPPARAMS notText{&unknown, nullptr, 1, 0};
    EXPECT_EQ(script->InvokeEx(kBridgeDispId, 0, DISPATCH_METHOD, &notText, nullptr, nullptr, &page),
              DISP_E_TYPEMISMATCH);
    // A call without arguments gets the same answer as a command carried out, but posts nothing.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(script->InvokeEx(kBridgeDispId, 0, DISPATCH_METHOD, &none, nullptr, nullptr, &page),
              DISP_E_MEMBERNOTFOUND);
    PumpMessages(30);
    // Still the one message from the first call, so none of the refused or malformed calls got
    // through.
    EXPECT_EQ(window.messages.size(), 1u);
    script->Release();
    external->Release();
}

TEST(PageBridge, OnlyTheGamePagesOwnDocumentsAreCarriedOut)
{
    OleInitialize(nullptr);
    RecorderWindow window;
    OpenGameRequests requests;
    // Declared outside the block because the reference is kept on purpose beyond the life of the
    // control that handed it out.
    IDispatch* external = nullptr;
    {
        CIeBrowserUI bridge(window.handle(), requests);
        ASSERT_EQ(bridge.GetExternal(&external), S_OK);
        const std::wstring page = PageBaseAddress();  // https://<test host>/client/index/tolk
        // The refused rows resemble the page in one respect each: the host under http, the page's
        // host as the beginning of a longer one, the page's address inside a query. Only a
        // comparison of the whole origin tells them apart, while any path under that origin is
        // accepted.
        const struct {
            std::wstring document;  // the document whose script calls; empty: none to be had
            bool carriedOut;
        } cases[] = {
            {page + L"?fileparam=&token=T&source=LD", true},
            {AddressOrigin(page) + L"/client/other", true},
            {L"http" + page.substr(5), false},
            {L"https://evil.example.com/frame.html", false},
            {page.substr(0, page.find(L"/client")) + L".evil.example.com/", false},
            {L"https://evil.example.com/?" + page, false},
            {L"about:blank", false},
            {L"", false},
        };
        for (const auto& c : cases) {
            window.messages.clear();
            CallerDocument document(c.document);
            // A null document stands for a caller that can't be found out, which is refused like a
            // foreign one.
            ExternalCalledFrom called(external, c.document.empty() ? nullptr : &document);
            pagescript::PageWindow pageWindow(&called);
            pagescript::ScriptSite site(&pageWindow);
            EXPECT_TRUE(pagescript::RunPageScript(&pageWindow, site, LR"(
                try { window.external.g_callCppFunc('{"funcation_name":"open_game","token":"FOREIGN"}'); } catch (e) {}
            )"));
            PumpMessages(30);
            const std::string shown = win32::ToUtf8(c.document);
            EXPECT_EQ(window.Of(WM_LOADER_OPEN_GAME).size(), c.carriedOut ? 1u : 0u) << shown;
            if (!c.carriedOut) {
                // The log names the refused document by its origin only, or as unknown if it has
                // none, so paths and queries of foreign pages stay out of it.
                EXPECT_TRUE(Logged(L"call refused, calling document:" +
                                   (AddressOrigin(c.document).empty() ? L"(unknown)" : AddressOrigin(c.document))))
                    << shown;
            }
        }
        // The two accepted rows each left a request behind, because the recorder window notes the
        // message without taking the request. The refused rows stored nothing.
        EXPECT_EQ(requests.size(), 2u);
    }
    // Kept past the control: answered, and nothing is carried out any more.
    CallerDocument page(PageBaseAddress());
    ExternalCalledFrom called(external, &page);
    pagescript::PageWindow pageWindow(&called);
    pagescript::ScriptSite site(&pageWindow);
    window.messages.clear();
    EXPECT_TRUE(pagescript::RunPageScript(&pageWindow, site, LR"(
        try { window.external.g_callCppFunc('{"funcation_name":"min_wnd"}'); } catch (e) {}
    )"));
    PumpMessages(30);
    EXPECT_TRUE(window.messages.empty());
    external->Release();
    OleUninitialize();
}

TEST(BrowserEvents, ServerNotFoundStopsThePageFromBeingReported)
{
    RecorderWindow window;
    std::vector<std::wstring> opened;
    // The callback only notes addresses, so that no real browser is opened by a test.
    CWebBrowserEvent events(window.handle(), [&opened](const std::wstring& address) { opened.push_back(address); });
    VARIANT status;
    VariantInit(&status);
    status.vt = VT_I4;
    for (LONG other : {LONG(0x800C0008), LONG(0x800C0007), LONG(0)}) {
        status.lVal = other;
        events.NavigateError(nullptr, nullptr, nullptr, &status, nullptr);
    }
    // Without a browser to tell frames by, every event counts as the top-level browser's.
    events.DocumentComplete(nullptr, nullptr);
    events.DocumentComplete(nullptr, nullptr);
    // Two completions give two messages: the event handler doesn't merge them, and earlier errors
    // with other codes hold nothing back.
    PumpMessages(30);
    EXPECT_EQ(window.Of(WM_LOADER_PAGE_LOADED).size(), 2u);
    EXPECT_TRUE(window.Of(WM_LOADER_NET_ERROR).empty());

    // From this code on, a completed document is no longer reported, so the count of loaded pages
    // stays at 2 and a failed page can't show the window.
    status.lVal = kResourceNotFound;
    events.NavigateError(nullptr, nullptr, nullptr, &status, nullptr);
    events.DocumentComplete(nullptr, nullptr);
    PumpMessages(30);
    EXPECT_EQ(window.Of(WM_LOADER_NET_ERROR).size(), 1u);
    EXPECT_EQ(window.Of(WM_LOADER_PAGE_LOADED).size(), 2u);
    EXPECT_TRUE(events.navigateFailed());
}

TEST(BrowserEvents, OnlyTheTopLevelBrowserDrivesThePageAndFramesAreRecorded)
{
    RecorderWindow window;
    CWebBrowserEvent events(window.handle(), [](const std::wstring&) {});
    CallerDocument top(L"top");
    CallerDocument frame(L"frame");
    PageFrames frames;
    // Has to come before the events: the first pointer says which browser is the top-level one,
    // and the recorder then learns of documents and frames from what follows. frames must live as
    // long as events uses it.
    events.WatchFrames(static_cast<IDispatch*>(&top), &frames);
    const std::wstring page = PageBaseAddress();
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    // Fires the two events in the browser's own order. The address is allocated for each
    // navigation and freed after both.
    auto navigate = [&](IDispatch* browser, const std::wstring& address) {
        url.bstrVal = SysAllocString(address.c_str());
        events.BeforeNavigate2(browser, &url, nullptr, nullptr, nullptr, nullptr, nullptr);
        events.NavigateComplete2(browser, &url);
        VariantClear(&url);
        // VariantClear leaves the variant VT_EMPTY, so its type has to be set again for the next
        // address.
        url.vt = VT_BSTR;
    };
    navigate(&top, page + L"?fileparam=");
    EXPECT_EQ(frames.topDocument(), page + L"?fileparam=");
    EXPECT_TRUE(frames.TrustsUnnamedCaller(page));

    // A frame whose host doesn't resolve, and the frames' completions, are no news of the page.
    VARIANT status;
    VariantInit(&status);
    status.vt = VT_I4;
    status.lVal = kResourceNotFound;
    events.NavigateError(&frame, nullptr, nullptr, &status, nullptr);
    events.DocumentComplete(&frame, nullptr);
    events.DocumentComplete(&frame, nullptr);
    PumpMessages(30);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_FALSE(events.navigateFailed());
    // The same event that was ignored for the frame counts once it comes from the top-level
    // browser.
    events.DocumentComplete(&top, nullptr);
    PumpMessages(30);
    EXPECT_EQ(window.Of(WM_LOADER_PAGE_LOADED).size(), 1u);

    // Frames of the page's own origin, or without an address of their own, keep the trust; one
    // of another origin ends it until the top-level browser shows a document again.
    navigate(&frame, AddressOrigin(page) + L"/client/frame");
    navigate(&frame, L"about:blank");
    EXPECT_TRUE(frames.TrustsUnnamedCaller(page));
    // One foreign frame is enough to end the trust, since an unnamed caller might then be that
    // frame.
    navigate(&frame, L"https://ads.example.net/banner");
    EXPECT_FALSE(frames.TrustsUnnamedCaller(page));
    navigate(&top, page);
    EXPECT_TRUE(frames.TrustsUnnamedCaller(page));
    navigate(&top, L"http" + page.substr(5));
    EXPECT_FALSE(frames.TrustsUnnamedCaller(page));

    // The top-level browser's own "not found" still ends the page.
    events.NavigateError(&top, nullptr, nullptr, &status, nullptr);
    PumpMessages(30);
    EXPECT_EQ(window.Of(WM_LOADER_NET_ERROR).size(), 1u);
}

TEST(PageNavigation, TheGamePageGoesNeitherIntoTheHistoryNorIntoTheCache)
{
    // Its address carries the login token.
    RecordingBrowser browser;
    const std::wstring address = PageBaseAddress() + L"?fileparam=&token=T";
    EXPECT_EQ(NavigateToGamePage(&browser, address), S_OK);
    EXPECT_EQ(browser.url, address);
    // Checked first and fatally, as lVal means something only in a VT_I4 variant.
    ASSERT_EQ(browser.flags.vt, VT_I4);
    // Masked, so that further flags may be set without breaking the test.
    EXPECT_EQ(browser.flags.lVal & navNoHistory, navNoHistory);
    EXPECT_EQ(browser.flags.lVal & navNoWriteToCache, navNoWriteToCache);
    EXPECT_EQ(NavigateToGamePage(nullptr, address), E_POINTER);
}

TEST(BrowserEvents, PopUpsNeverOpenInTheLoaderAndOnlyWebAddressesLeaveIt)
{
    RecorderWindow window;
    std::vector<std::wstring> opened;
    CWebBrowserEvent events(window.handle(), [&opened](const std::wstring& address) { opened.push_back(address); });
    // Only http and https addresses may go to the callback. Files, scripts, network shares and
    // bare program names must be dropped, as opening one of them through the system could run
    // something.
    const struct {
        const wchar_t* address;
        bool opens;
    } cases[] = {
        {L"https://games.example.com/news?id=1", true},
        {L"http://games.example.com/", true},
        {L"file:///C:/Windows/System32/calc.exe", false},
        {L"javascript:alert(1)", false},
        {L"C:\\Windows\\System32\\cmd.exe", false},
        {L"\\\\server\\share\\x.exe", false},
        {L"calc.exe", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        VARIANT_BOOL cancel = VARIANT_FALSE;
        BSTR url = SysAllocString(c.address);
        // The address stays ours and is freed right after the call, so the handler can't keep the
        // pointer.
        events.NewWindow3(nullptr, &cancel, 0, nullptr, url);
        SysFreeString(url);
        // The pop-up is cancelled in both cases: an accepted address is passed to the callback
        // instead of opening a window of the loader.
        EXPECT_EQ(cancel, VARIANT_TRUE) << win32::ToUtf8(c.address);
        EXPECT_EQ(opened, c.opens ? std::vector<std::wstring>{c.address} : std::vector<std::wstring>{})
            << win32::ToUtf8(c.address);
    }
    EXPECT_TRUE(Logged(L"pop-up not opened, not a web address:file:///C:/Windows/System32/calc.exe"));
}

namespace {

// Returns the inner size without frame and caption, zero by zero if the call fails.
SIZE ClientSize(HWND window)
{
    RECT rc{};
    GetClientRect(window, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

}  // namespace

// The window and its box at every scale users set, each in a process started with the system's
// scale set: they grow with it, and the box's OK button answers the mouse where it is drawn.
TEST_F(LoaderWindow, AtEveryScreenScaleTheWindowAndItsBoxGrowWithTheScale)
{
    // The first process only starts the others and is then done. In a process started for one
    // scale the call returns false and the checks below run.
    if (tolk_test::RunAtEveryScreenScale())
        return;
    const UINT dpi = tolk_test::SystemDpi();
    using tolk_test::AtDpi;
    ASSERT_NE(Open({L"--token=T"}), nullptr);
    PostMessageW(loader, WM_LOADER_PAGE_LOADED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(loader) != FALSE; }));
    const SIZE size = ClientSize(loader);
    // 960 by 620 is the size at 96 dpi. At 144 dpi, one and a half times that, 1440 by 930 is
    // expected.
    EXPECT_EQ(size.cx, AtDpi(960, dpi));
    EXPECT_EQ(size.cy, AtDpi(620, dpi));
    EXPECT_TRUE(tolk_test::SaveWindowScreenshot(loader, L"loader_window" + tolk_test::ScaleSuffix(dpi), AtDpi(12, dpi)));

    SIZE boxSize{};
    bool pressMissed = false;
    {
        Helper pressOk([&] {
            HWND box = nullptr;
            if (WaitForMessageBox(loader, &box) != nullptr) {
                boxSize = ClientSize(box);
                tolk_test::SaveWindowScreenshot(box, L"message_box" + tolk_test::ScaleSuffix(dpi), AtDpi(12, dpi));
                // The press moves with the scale: at 144 dpi the point (220, 224) becomes (330,
                // 336). If only the drawing grew and not the area that answers the mouse, it would
                // miss.
                PostPressAt(box, POINT{AtDpi(kOkButton.x, dpi), AtDpi(kOkButton.y, dpi)});
                // A press that missed leaves the box up: closed here, so the failure is told
                // rather than the test waiting on the box for ever.
                for (int i = 0; i < 100 && IsWindow(box); ++i)
                    Sleep(20);
                // After 100 * 20 ms = 2 s a box still up counts as missed. WM_CLOSE then ends its
                // loop, so that the pump of the test's thread can return.
                if (IsWindow(box)) {
                    pressMissed = true;
                    PostMessageW(box, WM_CLOSE, 0, 0);
                }
            }
        });
        PostMessageW(loader, WM_LOADER_DOWNLOAD_DONE, 1, 0);
        EXPECT_TRUE(PumpMessages(1500));
    }
    EXPECT_EQ(boxSize.cx, AtDpi(440, dpi));
    EXPECT_EQ(boxSize.cy, AtDpi(260, dpi));
    EXPECT_FALSE(pressMissed) << "the box's OK button was not where it is drawn";
    EXPECT_FALSE(IsWindow(loader));
}

// The window by the X server's keyboard alone, as a user types. The game page is all the page's
// own (its buttons are the page's): Escape and Alt+F4 run the close procedure as the page's close
// does, and the client hears of it; the other keys close nothing.
TEST_F(LoaderWindow, TheKeyboardAloneClosesIt)
{
    // Tab moves the focus first in two rows, to show that Escape works wherever the focus is and
    // that Space or Return on what Tab reached does nothing to the window.
    const struct {
        std::vector<std::string> keys;
        bool closed;
    } cases[] = {
        {{"Escape"}, true},
        {{"alt+F4"}, true},
        {{"Tab", "Escape"}, true},
        {{"Tab", "space", "Return", "shift+Tab"}, false},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& k : c.keys)
            what += k + " ";
        // The client lives through all rows and keeps its notices, so each row is measured against
        // the count before it.
        const size_t notices = client.Of(WM_COPYDATA).size();
        ASSERT_NE(Open({L"--winid=" + client.handleText(), L"--source=LD", L"--token=T"}), nullptr) << what;
        PostMessageW(loader, WM_LOADER_PAGE_LOADED, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(loader) != FALSE; })) << what;
        SetForegroundWindow(loader);
        // Keys from the X server go to the active window, so typing waits until the loader really
        // is that.
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == loader; }, 5000)) << what;
        bool typed = false;
        std::string error;
        {
            // A copy for the typing thread and the pump, so that neither depends on the fixture's
            // member.
            const HWND window = loader;
            Helper type([&] { typed = tolk_test::TypeOnXKeyboard(window, c.keys, error); });
            // Where the window should close, this ends as soon as it does. Where it should not,
            // the full 1.5 s pass, giving a late close the chance to show. The result is ignored
            // because the window itself is checked below.
            PumpUntil([&] { return !IsWindow(window); }, c.closed ? 5000 : 1500);
        }
        PumpMessages(100);
        EXPECT_TRUE(typed) << what << error;
        EXPECT_EQ(!IsWindow(loader), c.closed) << what;
        EXPECT_EQ(client.Of(WM_COPYDATA).size(), notices + (c.closed ? 1 : 0)) << what;
        // The row whose keys close nothing leaves its window open; it is destroyed here so that
        // the next one starts alone.
        if (IsWindow(loader))
            DestroyWindow(loader);
        // Uses up what the destruction posted, so that no WM_QUIT is left for a later pump.
        PumpMessages(50);
    }
}
