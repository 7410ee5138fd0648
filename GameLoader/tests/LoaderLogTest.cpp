// What the loader's log says about the client notice and the running loader's window: support
// staff read these lines, so they must say what happened and be in the file's one encoding.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <windows.h>

#include "ClientNotice.h"
#include "GameExitNotice.h"
#include "LoaderConstants.h"
#include "Logger.h"
#include "SettingsFile.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

std::string LogSoFar()
{
    return ReadFileBytes(win32::FromUtf8(Logger::instance().fileName()));
}

// The lines logged since `before`.
std::string LoggedSince(size_t before)
{
    const std::string log = LogSoFar();
    return before < log.size() ? log.substr(before) : std::string();
}

std::wstring HandleText(HWND window)
{
    return std::to_wstring(reinterpret_cast<ULONG_PTR>(window));
}

// A window on a thread of its own that handles messages (answering WM_COPYDATA with 7), or
// stops handling them until released.
class ClientThread {
public:
    explicit ClientThread(bool hung) : m_hung(hung)
    {
        m_thread = std::thread([this] { Run(); });
        WaitForSingleObject(m_ready, 10000);
    }
    ~ClientThread()
    {
        SetEvent(m_release);
        if (m_window)
            PostMessageW(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
        CloseHandle(m_ready);
        CloseHandle(m_release);
    }
    HWND window() const { return m_window; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COPYDATA)
            return 7;
        if (message == WM_CLOSE) {
            DestroyWindow(window);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    void Run()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LoaderLogTestClient";
        RegisterClassW(&windowClass);
        m_window = CreateWindowW(L"LoaderLogTestClient", L"client", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        SetEvent(m_ready);
        if (m_hung)
            WaitForSingleObject(m_release, INFINITE);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
    }

    bool m_hung;
    HANDLE m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND m_window = nullptr;
    std::thread m_thread;
};

}  // namespace

// The handle read from setting.xml, whether it names a window, and whether the client answered:
// each is its own statement in the log.
TEST(LoaderLog, TheGameExitNoticeSaysWhatBecameOfTheSend)
{
    TempDir dir;
    const std::wstring settings = dir.file(L"setting.xml");
    ASSERT_TRUE(WriteSetting(L"loginsource", L"LD", settings));

    // A window that has gone since the handle was written.
    HWND gone = CreateWindowW(L"STATIC", L"gone", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    ClientThread answering(false);
    ClientThread hung(true);
    ASSERT_NE(answering.window(), nullptr);
    ASSERT_NE(hung.window(), nullptr);

    const struct {
        const char* name;
        std::wstring handle;
        std::string expected;
    } cases[] = {
        {"stale", HandleText(gone), "is no window: notice not sent"},
        {"not a number", L"client", "is no window: notice not sent"},
        {"answered", HandleText(answering.window()), "notified: answered 7"},
        {"hung", HandleText(hung.window()), "not notified: no answer within 5000 ms or hung, code:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSetting(L"ldwindowid", c.handle, settings));
        const size_t before = LogSoFar().size();
        EXPECT_TRUE(IsGameExit(L"{type:1}", settings));
        const std::string handle = win32::ToAnsi(c.handle);
        const std::string logged = LoggedSince(before);
        EXPECT_NE(logged.find("] : Lumen Dock wnd get:" + handle + "\r\n"), std::string::npos) << logged;
        EXPECT_NE(logged.find("] : Lumen Dock wnd " + handle + " " + c.expected), std::string::npos) << logged;
    }
}

// The second start's line names the display name in the log's own code page: the whole file
// reads in one encoding, whatever the system's code page is.
TEST(LoaderLog, TheRunningWindowsNameIsInTheFilesCodePage)
{
    TempDir dir;
    std::string fileName;
    {
        Logger logger(win32::ToUtf8(dir.path() + L"\\"));
        fileName = logger.fileName();
        logger.log(2, "Main.cpp", 1, "wWinMain", FindWindowLogText());
    }
    const std::string bytes = ReadFileBytes(win32::FromUtf8(fileName));
    const std::string name = win32::Narrow(CP_ACP, L"\u96FE\u5CAD\u884C\u52A8");  // 雾岭行动
    EXPECT_NE(bytes.find("] : FindWindow:" + name + "\r\n"), std::string::npos) << bytes;
}
