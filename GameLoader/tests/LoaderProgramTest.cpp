// tolk_main.exe as the platform client starts it: a real process, with stand-ins of ours for the
// platform client (and game manager) window and for the game program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include <shlwapi.h>

#include "ClientNotice.h"
#include "LoaderConstants.h"
#include "LoaderMessages.h"
#include "ProgramManifest.h"
#include "SettingsFile.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "WindowScreenshot.h"
#include "Win32Base/TextConvert.h"
#include "LoaderText.h"

namespace {

// The day's log of the loader programs.
std::string LoaderLog()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    const std::wstring name = L"tolk_main.exe_" + std::to_wstring(local->tm_year + 1900) + L"_" +
                              std::to_wstring(local->tm_mon + 1) + L"_" + std::to_wstring(local->tm_mday) + L".log";
    return ReadFileBytes(GetLocalAppDataDirectory() + L"\\Lumen_Dock\\Log\\" + name);
}

class LoaderProgram : public testing::Test {
protected:
    TempDir dir;
    std::wstring install;
    FakeClient fakeClient{dir.file(L"received.bin")};
    HWND client = fakeClient.window();
    std::vector<HANDLE> loaders;
    std::string logBefore;

    void SetUp() override
    {
        SHDeleteKeyW(HKEY_CURRENT_USER, UninstallEntryKeyPath(kGameId).c_str());
        install = dir.file(L"install");
        CreateDirectoryW(install.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(TOLK_LOADER_EXE, (install + L"\\tolk_main.exe").c_str(), FALSE));
        ASSERT_NE(client, nullptr);
        logBefore = LoaderLog();
    }
    void TearDown() override
    {
        for (HANDLE loader : loaders) {
            if (WaitForSingleObject(loader, 0) != WAIT_OBJECT_0)
                TerminateProcess(loader, 1);
            WaitForSingleObject(loader, 5000);
            CloseHandle(loader);
        }
        SHDeleteKeyW(HKEY_CURRENT_USER, UninstallEntryKeyPath(kGameId).c_str());
    }

    std::wstring ClientText() const { return std::to_wstring(reinterpret_cast<UINT_PTR>(client)); }

    HANDLE Start(const std::wstring& arguments)
    {
        HANDLE process = StartProcess(L"\"" + install + L"\\tolk_main.exe\" " + arguments);
        if (process != nullptr)
            loaders.push_back(process);
        return process;
    }

    // The exit code once the process has ended within the time; -1 otherwise.
    static long ExitCode(HANDLE process, int timeoutMs = 15000)
    {
        if (process == nullptr || WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        return static_cast<long>(code);
    }

    // What the loader logged since the test began.
    std::string NewLog() const { return LoaderLog().substr(logBefore.size()); }

    void AddGame() const
    {
        CopyFileW(HelperProgram(L"game_recorder.exe").c_str(), (install + L"\\tolk.exe").c_str(), FALSE);
    }
    // Removes the last start's record, once the game that wrote it has let it go.
    void ForgetLaunch() const
    {
        const std::wstring path = install + L"\\launched.txt";
        for (int i = 0; i < 200 && !DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND; ++i)
            Sleep(50);
    }
    std::vector<std::wstring> LaunchedArguments() const
    {
        // The game is started, not waited for; an emulated 32-bit start can take seconds. Its
        // line is whole once it ends in a line feed.
        std::string bytes;
        for (int i = 0; i < 600; ++i) {
            bytes = ReadFileBytes(install + L"\\launched.txt");
            if (!bytes.empty() && bytes.back() == '\n')
                break;
            Sleep(50);
        }
        std::wstring line = win32::FromUtf8(bytes);
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r'))
            line.pop_back();
        if (line.empty())
            return {};
        int count = 0;
        LPWSTR* list = CommandLineToArgvW(line.c_str(), &count);
        std::vector<std::wstring> args(list + 1, list + count);
        LocalFree(list);
        return args;
    }
    // What the platform client (or game manager) stand-in received.
    std::string Received() const { return fakeClient.received(); }
    // The same once it is `want`, or as it stands at the deadline: the stand-in is another
    // process, which records what it was sent on its own time.
    std::string ReceivedOnce(const std::string& want, DWORD timeoutMs = 15000) const
    {
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        std::string got = Received();
        while (got != want && GetTickCount64() < deadline) {
            Sleep(20);
            got = Received();
        }
        return got;
    }
    static std::string ManagerRecord(UINT message)
    {
        const std::uint32_t record[2] = {message, 0};
        return std::string(reinterpret_cast<const char*>(record), sizeof record);
    }
};

}  // namespace

TEST_F(LoaderProgram, StartsHiddenAndASecondStartOnlyRaisesIt)
{
    DeleteFileW(GetSettingFilePath().c_str());
    HANDLE first = Start(L"--winid=" + ClientText() + L" --source=LD --token=TOKSECRET --ldext=E");
    ASSERT_NE(first, nullptr);
    HWND window = WaitForProcessWindow(GetProcessId(first), L"GameLoaderResClass", DisplayName().c_str(), 15000);
    ASSERT_NE(window, nullptr);
    // The window is found while it is still being made; its start-up writes the settings, and
    // once they are there it has had its chance to show itself.
    std::wstring value;
    for (int i = 0; i < 100 && !ReadSetting(L"loginsource", GetSettingFilePath(), value); ++i)
        Sleep(100);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(ReadSetting(L"ldwindowid", GetSettingFilePath(), value));
    EXPECT_EQ(value, ClientText());
    EXPECT_TRUE(ReadSetting(L"loginsource", GetSettingFilePath(), value));
    EXPECT_EQ(value, L"LD");

    // A second start only raises the first; its own options are lost.
    HANDLE second = Start(L"--source=LD --token=OTHER");
    EXPECT_EQ(ExitCode(second), 0);
    // The first raises itself once its window thread gets to the message.
    std::string log = NewLog();
    for (int i = 0; i < 200 && log.find("] : OnShowMainWnd enter") == std::string::npos; ++i) {
        Sleep(50);
        log = NewLog();
    }
    const std::string displayName = win32::ToAnsi(DisplayName());
    for (const std::string& line : {std::string("] : Logger::initializePathDir:"),
                                    std::string("] : CreateMutex not ERROR_ALREADY_EXISTS:tolk_main.exe"),
                                    std::string("szArgList:--token=******"),
                                    std::string("] : CreateMutex ERROR_ALREADY_EXISTS:tolk_main.exe"),
                                    "] : FindWindow:" + displayName, std::string("] : OnShowMainWnd enter")})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("TOKSECRET"), std::string::npos);
    EXPECT_EQ(log.find("OTHER"), std::string::npos);
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(IsWindow(window));

    // The page's close command: the client is told, and the loader ends with 0.
    PostMessageW(window, WM_LOADER_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(first), 0);
    EXPECT_EQ(ReceivedOnce(ExpectedNotice()), ExpectedNotice());
}

TEST_F(LoaderProgram, APageThatNeverCompletesEndsInTheNetworkBoxAfterAMinute)
{
    // The test build's page host is a loopback port where nothing listens: the browser reports no
    // "not found" and no page completes, so only the wait for the page can end the loader.
    HANDLE loader = Start(L"--winid=" + ClientText() + L" --source=LD --token=T");
    ASSERT_NE(loader, nullptr);
    HWND box = WaitForProcessWindow(GetProcessId(loader), L"#32770", L"提示", 120000, true);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(tolk_test::SaveWindowScreenshot(box, L"network_error_box_program"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(ExitCode(loader), 0);
    EXPECT_EQ(ReceivedOnce(ExpectedNotice()), ExpectedNotice());
    EXPECT_NE(NewLog().find("page not loaded after 60 s"), std::string::npos);
}

TEST_F(LoaderProgram, AGameExitNoticeIsAnsweredWhileALoaderRuns)
{
    HANDLE first = Start(L"--winid=" + ClientText() + L" --source=LD --token=T");
    ASSERT_NE(first, nullptr);
    HWND window = WaitForProcessWindow(GetProcessId(first), L"GameLoaderResClass", DisplayName().c_str(), 15000);
    ASSERT_NE(window, nullptr);

    // The notice needs no window: the client learns that the game has ended, and the running
    // loader is left as it is.
    HANDLE notice = Start(L"{type:1}");
    EXPECT_EQ(ExitCode(notice), 0);
    EXPECT_EQ(ReceivedOnce(ExpectedNotice()), ExpectedNotice());
    const std::string log = NewLog();
    EXPECT_NE(log.find("] : Lumen Dock wnd get"), std::string::npos);
    EXPECT_EQ(log.find("] : CreateMutex ERROR_ALREADY_EXISTS:"), std::string::npos);
    EXPECT_TRUE(IsWindow(window));

    PostMessageW(window, WM_LOADER_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(first), 0);
    EXPECT_EQ(ReceivedOnce(ExpectedNotice() + ExpectedNotice()), ExpectedNotice() + ExpectedNotice());
}

// With tokenLogin 1 the game starts at once, before any window is made, with the options that
// were given (a game manager's window as "--winid="); the internet library is bound at its
// first call, without any COM apartment, for an installed game; the log reads as the window's
// start-up, each step from the window's source file, in order.
TEST_F(LoaderProgram, TokenLoginStartsTheGameAtOnce)
{
    const std::string installed0 = "GameLoaderWnd::InitWindow] : m_nGameInstalled is 0";
    const std::string fileParam = "GameLoaderWnd::InitWindow] : GetBagFileParam fileparam=";
    const std::string loadGame = "GameLoaderWnd::LoadGame] : GameLoaderWnd LoadGame start";
    const struct {
        const char* what;
        std::wstring arguments;
        std::vector<std::wstring> launched;
        std::vector<std::string> logLines;
    } cases[] = {
        {"plain", L"--source=LD --tokenLogin=1 --token=T",
         {L"--source=LD", L"--tokenLogin=1", L"--token=T"}, {installed0, fileParam, loadGame}},
        {"with a game manager", L"--source=LD --tokenLogin=1 --token=T --gameMgrId=" + ClientText(),
         {L"--source=LD", L"--tokenLogin=1", L"--token=T", L"--winid=" + ClientText()}, {installed0, loadGame}},
        {"for an installed game", L"--source=LD --tokenLogin=1 --token=T --installed=1",
         {L"--source=LD", L"--tokenLogin=1", L"--token=T"},
         {"GameLoaderWnd::InitWindow] : m_nGameInstalled is 1", loadGame}},
    };
    AddGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetLaunch();
        logBefore = LoaderLog();
        HANDLE loader = Start(c.arguments);
        EXPECT_EQ(ExitCode(loader), 0);
        EXPECT_EQ(LaunchedArguments(), c.launched);
        const std::string log = NewLog();
        size_t at = 0;
        for (const std::string& line : c.logLines) {
            const size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << log;
            const size_t lineStart = log.rfind('\n', found) + 1;
            EXPECT_EQ(log.compare(log.find('[', lineStart), 19, "[GameLoaderWnd.cpp<"), 0) << line;
            at = found + line.size();
        }
        EXPECT_TRUE(Received().empty());
    }
}

TEST_F(LoaderProgram, WithoutTheGameProgramTheGameManagerIsTold)
{
    HANDLE loader = Start(L"--source=LD --tokenLogin=1 --token=T --gameMgrId=" + ClientText());
    EXPECT_EQ(ExitCode(loader), 1);
    EXPECT_EQ(ReceivedOnce(ManagerRecord(WM_GAMEMGR_START_FAILED)), ManagerRecord(WM_GAMEMGR_START_FAILED));
    EXPECT_NE(NewLog().find("] : PathFileExists " + win32::ToAnsi(install) + "\\tolk.exe not exists"),
              std::string::npos);
}

TEST_F(LoaderProgram, TypeModeOneTellsTheGameManagerAtStart)
{
    HANDLE loader = Start(L"--typeMode=1 --token=T --gameMgrId=" + ClientText());
    ASSERT_NE(loader, nullptr);
    HWND window = WaitForProcessWindow(GetProcessId(loader), L"GameLoaderResClass", nullptr, 15000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ReceivedOnce(ManagerRecord(WM_GAMEMGR_TYPE_MODE)), ManagerRecord(WM_GAMEMGR_TYPE_MODE));
    PostMessageW(window, WM_LOADER_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(loader), 0);
}

TEST_F(LoaderProgram, TokenLoginWithoutATokenEnds)
{
    HANDLE loader = Start(L"--source=LD --tokenLogin=1");
    EXPECT_EQ(ExitCode(loader), 0);
}

TEST_F(LoaderProgram, TheGameExitNoticeReachesTheClientWithoutAWindow)
{
    ASSERT_TRUE(WriteSetting(L"loginsource", L"LD", GetSettingFilePath()));
    ASSERT_TRUE(WriteSetting(L"ldwindowid", ClientText(), GetSettingFilePath()));
    HANDLE loader = Start(L"{type:1}");
    EXPECT_EQ(ExitCode(loader), 0);
    EXPECT_EQ(ReceivedOnce(ExpectedNotice()), ExpectedNotice());
    EXPECT_NE(NewLog().find("] : Lumen Dock wnd get"), std::string::npos);
}

TEST_F(LoaderProgram, TheTokenStaysMaskedAfterValuesEndingInABackslashByte)
{
    // Under code page 936 the second byte of each of these characters is 0x5C, a backslash: a
    // launch text escaped byte by byte lets it escape the closing quote of the value before the
    // token, and the token went to the log in clear.
    const std::wstring values[] = {
        L"D:\\Games\\\u597d\u904b",  // 好運
        L"\u9326",                   // 錦
        L"C:\\\u8aa0",               // 誠
        L"\u6dfa \u6dfa",            // 淺 淺
    };
    ASSERT_EQ(GetACP(), 936u);
    AddGame();
    const std::string secret = "S3cretT0ken";
    const std::string maskedToken = "\"token\":\"******\"";
    for (const std::wstring& value : values) {
        logBefore = LoaderLog();
        ForgetLaunch();
        HANDLE loader = Start(L"\"--instGamePath=" + value + L"\" \"--source=" + value +
                              L"\" --tokenLogin=1 --token=" + win32::FromAnsi(secret));
        EXPECT_EQ(ExitCode(loader), 0);
        const std::string shown = win32::ToUtf8(value);
        // The game receives the values as they were given.
        EXPECT_EQ(LaunchedArguments(), (std::vector<std::wstring>{L"--source=" + value, L"--tokenLogin=1",
                                                                  L"--token=" + win32::FromAnsi(secret),
                                                                  L"--instGamePath=" + value}))
            << shown;
        const std::string log = NewLog();
        EXPECT_EQ(log.find(secret), std::string::npos) << shown << "\n" << log;
        std::wstring escaped = value;
        ReplaceAll(escaped, L"\\", L"\\\\");
        const std::string launchText = win32::ToAnsi(L"{\"instGamePath\":\"" + escaped + L"\",\"source\":\"" +
                                                                  escaped + L"\",") +
                                       maskedToken + ",\"tokenLogin\":\"1\"}";
        for (const std::string& line : {"] : IsGameExit:" + launchText, "] : m_strCmdJson is:" + launchText})
            EXPECT_NE(log.find(line), std::string::npos) << shown << "\n" << line << "\n" << log;
    }
}

TEST_F(LoaderProgram, AGameProgramThatCannotBeStartedEndsTheLoaderWithItsCodeAndLogLine)
{
    // A file of the game's name that is no program: the shell's start fails, and the loader must
    // say so rather than end as if the game had started.
    WriteFileBytes(install + L"\\tolk.exe", "not a program");
    HANDLE loader = Start(L"--source=LD --tokenLogin=1 --token=T --gameMgrId=" + ClientText());
    EXPECT_EQ(ExitCode(loader), 2);
    EXPECT_EQ(ReceivedOnce(ManagerRecord(WM_GAMEMGR_START_FAILED)), ManagerRecord(WM_GAMEMGR_START_FAILED));
    EXPECT_NE(NewLog().find("GameLoaderWnd::LoadGame] : ShellExecuteExW false code:"), std::string::npos) << NewLog();
}

TEST_F(LoaderProgram, NoTokenReachesTheLogOrTheSettingsFileWhateverCarriesIt)
{
    AddGame();
    const std::string secret = "S3cr3tTok";
    const std::wstring token = win32::FromAnsi(secret);
    const struct {
        std::wstring arguments;
        std::wstring gameToken;  // what the game receives as its token; empty: none
    } cases[] = {
        {L"\"--winid=123 --token=" + token + L"\" --source=LD --tokenLogin=1 --token=T", L"T"},
        {L"\"--source=LD --token=" + token + L"\" --winid=123 --tokenLogin=1", token},
        {L"--source=LD --winid=123 --tokenLogin=1 --token=T --ldext={\\\"token\\\":\\\"" + token + L"\\\"}", L"T"},
        {L"\"{\\\"winid\\\":\\\"123 --token=" + token + L"\\\",\\\"source\\\":\\\"LD\\\",\\\"tokenLogin\\\":\\\"1\\\",\\\"token\\\":\\\"T\\\"}\"", L"T"},
        {L"--source=LD --winid=123 --tokenLogin=1 \"--instGamePath=C:\\G --token=" + token + L"\"", token},
    };
    for (const auto& c : cases) {
        const std::string shown = win32::ToUtf8(c.arguments);
        DeleteFileW(GetSettingFilePath().c_str());
        ForgetLaunch();
        logBefore = LoaderLog();
        HANDLE loader = Start(c.arguments);
        EXPECT_EQ(ExitCode(loader), 0) << shown;
        const std::vector<std::wstring> launched = LaunchedArguments();
        EXPECT_NE(std::find(launched.begin(), launched.end(), L"--token=" + c.gameToken), launched.end()) << shown;
        const std::string log = NewLog();
        EXPECT_NE(log.find("] : m_strCmdJson is:"), std::string::npos) << shown;
        EXPECT_EQ(log.find(secret), std::string::npos) << shown << "\n" << log;
        const std::string settings = ReadFileBytes(GetSettingFilePath());
        EXPECT_NE(settings.find("<loginsource>LD</loginsource>"), std::string::npos) << shown << "\n" << settings;
        EXPECT_EQ(settings.find(secret), std::string::npos) << shown << "\n" << settings;
    }
}

// Under the code pages of East Asia (932 and 936 here) a character's second byte may be 0x5C, a
// backslash: read through the ANSI code page, the page's command text would break its JSON.
TEST_F(LoaderProgram, ThePagesOpenGameTextReachesTheGameAsThePageSentIt)
{
    ASSERT_TRUE(GetACP() == 932 || GetACP() == 936) << GetACP();
    AddGame();
    const struct {
        const wchar_t* command;
        const wchar_t* token;
        const wchar_t* ldExt;
    } cases[] = {
        {LR"({"funcation_name":"open_game","ldext":"\u8868\u793a","token":"abc"})", L"abc", L"\u8868\u793a"},  // 表示
        {LR"({"funcation_name":"open_game","token":"\u8868n42"})", L"\u8868n42", L"E"},                      // 表n42
        {L"{\"funcation_name\":\"open_game\",\"token\":\"\u8aa0\u4e57\",\"ldext\":\"\u904b\u8a31\"}", L"\u8aa0\u4e57",
         L"\u904b\u8a31"},  // 誠乗, 運許
    };
    for (const auto& c : cases) {
        const std::string shown = win32::ToUtf8(c.command);
        ForgetLaunch();
        HANDLE loader = Start(L"--source=LD --token=OLD --ldext=E");
        ASSERT_NE(loader, nullptr);
        HWND window = WaitForProcessWindow(GetProcessId(loader), L"GameLoaderResClass", nullptr, 15000);
        ASSERT_NE(window, nullptr);
        const std::wstring command = c.command;
        COPYDATASTRUCT data = {kTestPageCommandData, static_cast<DWORD>(command.size() * sizeof(wchar_t)),
                               const_cast<wchar_t*>(command.data())};
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        EXPECT_EQ(ExitCode(loader), 0) << shown;
        EXPECT_EQ(LaunchedArguments(), (std::vector<std::wstring>{L"--source=LD", std::wstring(L"--token=") + c.token,
                                                                  std::wstring(L"--ldext=") + c.ldExt}))
            << shown;
    }
}

TEST_F(LoaderProgram, ASecondStartRaisesTheLoaderNotAnotherWindowOfItsTitle)
{
    HANDLE first = Start(L"--source=LD --token=T");
    ASSERT_NE(first, nullptr);
    HWND window = WaitForProcessWindow(GetProcessId(first), L"GameLoaderResClass", DisplayName().c_str(), 15000);
    ASSERT_NE(window, nullptr);
    // Another program's window of the same title, newer and so found first by title alone (an
    // Explorer folder named after the game).
    HWND decoy = CreateWindowExW(0, L"STATIC", DisplayName().c_str(), WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(decoy, nullptr);
    HANDLE second = Start(L"--source=LD --token=OTHER");
    EXPECT_EQ(ExitCode(second), 0);
    std::string log = NewLog();
    for (int i = 0; i < 200 && log.find("] : OnShowMainWnd enter") == std::string::npos; ++i) {
        Sleep(50);
        log = NewLog();
    }
    EXPECT_NE(log.find("] : OnShowMainWnd enter"), std::string::npos);
    MSG stray = {};
    EXPECT_FALSE(PeekMessageW(&stray, decoy, WM_LOADER_ACTIVATE, WM_LOADER_ACTIVATE, PM_REMOVE));
    DestroyWindow(decoy);
    PostMessageW(window, WM_LOADER_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(first), 0);
}

// Windows scales a program that doesn't say it draws at the screen's scale itself, blurring it:
// the program says so, per monitor (v2, else v1) and for older systems at the system's scale.
TEST(ProgramManifest, TheLoaderDrawsAtTheScreensScaleItself)
{
    const auto declared = tolk_test::ReadDpiDeclaration(TOLK_SHIPPED_LOADER_EXE);
    ASSERT_EQ(declared.error, "");
    EXPECT_EQ(declared.dpiAwareness, "PerMonitorV2, PerMonitor");
    EXPECT_EQ(declared.dpiAware, "true/pm");
}
