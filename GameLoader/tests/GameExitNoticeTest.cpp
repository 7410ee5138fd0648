/*
 * Checks the notice that tells the platform client about a game's end, from its bytes to the
 * decision to send it. The first tests look at the record itself and at sending it to a window on
 * another thread, either answering or stuck. A table then fixes how launch texts are classified.
 * The fixture tests at the end run the whole path: settings are written to a temporary folder,
 * IsGameExit reads them, and a client window in another process dumps what arrives. There the
 * return value and the sending are checked separately, because a text can be a game exit while no
 * notice goes out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClientNotice.h"
#include "GameExitNotice.h"
#include "SettingsFile.h"
#include "TestSupport.h"

TEST(ClientNotice, IsTheExact528ByteRecord)
{
    // Comparing all 528 bytes also proves that the unused ones are zero. The layout is a 4-byte
    // number at 0, 520 bytes of text from 4 and a 4-byte number at 524, so 4 + 520 + 4 = 528.
    const ClientNoticeRecord record = MakeClientNotice();
    unsigned char expected[528] = {};
    expected[0] = 1;
    expected[4] = '1';
    expected[524] = 1;
    EXPECT_EQ(std::memcmp(&record, expected, sizeof expected), 0);
}

namespace {

// A client window on a thread of its own that records the notices its window procedure handles.
struct NoticeRecorder {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COPYDATA) {
            // The pointer is stored only after CreateWindowW has returned. Messages sent during
            // creation do not come here, as they are not WM_COPYDATA.
            auto* self = reinterpret_cast<NoticeRecorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::lock_guard<std::mutex> lock(self->mutex);
            // The bytes are copied because the sender's data is valid only while the message is
            // being handled.
            self->notices.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::vector<std::string> Notices()
    {
        // The window's thread appends while the test's thread reads, so a copy is handed out under
        // the lock.
        std::lock_guard<std::mutex> lock(mutex);
        return notices;
    }
    std::mutex mutex;
    std::vector<std::string> notices;
};

}  // namespace

// A client that answers gets the notice before the send returns; one whose window thread handles
// nothing until the sender has returned (a send without a time limit would wait for ever) does
// not hold the sender, and has handled nothing when the send returns.
TEST(ClientNotice, AnAnsweringClientGetsItAndAHungOneDoesNotHoldTheSender)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = NoticeRecorder::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"NoticeRecorderTest";
    RegisterClassW(&windowClass);
    const ClientNoticeRecord record = MakeClientNotice();
    const std::string expected(reinterpret_cast<const char*>(&record), sizeof record);
    for (const bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "hung client" : "answering client");
        NoticeRecorder recorder;
        // Manual-reset event: once set, it stays set and ends the client thread's wait whenever
        // that thread gets to it.
        HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HWND client = nullptr;
        std::thread clientThread([&] {
            client = CreateWindowW(L"NoticeRecorderTest", L"client", 0, 0, 0, 10, 10, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
            SetWindowLongPtrW(client, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&recorder));
            SetEvent(ready);
            // Answering: handles sent messages while it waits. Hung: handles nothing, and lets
            // the window go without looking at what was sent meanwhile.
            while (MsgWaitForMultipleObjects(1, &released, FALSE, INFINITE, hung ? 0 : QS_SENDMESSAGE) ==
                   WAIT_OBJECT_0 + 1) {
                // Peeking is what delivers sent messages to the window procedure; PM_NOREMOVE does
                // not prevent that. With a wake mask of 0 the hung client never gets here, as only
                // the event ends its wait.
                MSG msg;
                PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            }
            // A window can be destroyed only by the thread that created it, so this cannot move
            // behind the join.
            DestroyWindow(client);
        });
        // The client variable is written by the other thread and may be read only after this
        // event.
        WaitForSingleObject(ready, INFINITE);
        ASSERT_TRUE(IsWindow(client));
        SendClientNotice(client);
        // The copy has to be taken before the client is released, so that it shows what had been
        // handled when the send returned.
        const std::vector<std::string> notices = recorder.Notices();
        SetEvent(released);
        // Joining here ensures that the window is gone before the recorder it points to goes out
        // of scope.
        clientThread.join();
        if (hung) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], expected);
        }
        CloseHandle(ready);
        CloseHandle(released);
    }
    // A class can be unregistered only when no window of it is left, hence after both rounds.
    UnregisterClassW(L"NoticeRecorderTest", GetModuleHandleW(nullptr));
}

// The number 1.0 counts as 1, but the string "1" and true do not. 4294967297 is 2^32 + 1 and would
// become 1 if cut to 32 bits; the expected 0 guards against that. The unquoted forms are expected
// to match only without blanks or a newline around them.
TEST(GameExitType, RecognisesTheNotice)
{
    const struct {
        const wchar_t* launchText;
        int type;
    } cases[] = {
        {L"{type:1}", 1},       {L"type:1", 1},           {L"{\"type\":1}", 1},     {L"{\"type\":1.0}", 1},
        {L"{\"type\":2}", 2},   {L"{\"type\":\"1\"}", 0}, {L"{\"type\":true}", 0},  {L"{\"type\":4294967297}", 0},
        {L"[1]", 0},            {L"1", 0},                {L"null\n", 0},           {L"{}", 0},
        {L"type:2", -1},        {L" {type:1}", -1},       {L"{type:1}\n", -1},      {L"--token=x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameExitType(c.launchText), c.type) << c.launchText;
}

namespace {

// A stand-in platform client window in its own process; it records every WM_COPYDATA it gets.
class PlatformClient : public testing::Test {
protected:
    // Declaration order matters: the paths are built from dir, and the client is started with
    // dump. Destruction runs the other way, so the client goes before the folder.
    TempDir dir;
    const std::wstring dump = dir.file(L"received.bin");
    const std::wstring settings = dir.file(L"setting.xml");
    FakeClient client{dump};

    // A fatal failure here keeps the test body from running without a client window.
    void SetUp() override { ASSERT_NE(client.window(), nullptr); }
    std::wstring WindowText() const { return client.windowText(); }
    std::string Received() const { return client.received(); }
};


}  // namespace

TEST_F(PlatformClient, ReceivesTheNoticeForEachFormOfTheGameExitText)
{
    ASSERT_TRUE(WriteSetting(L"loginsource", L"LD", settings));
    ASSERT_TRUE(WriteSetting(L"ldwindowid", WindowText(), settings));
    const struct {
        const wchar_t* launchText;
        bool notice;
    } cases[] = {
        {L"{type:1}", true}, {L"type:1", true}, {L"{\"type\":1,\"token\":\"secret\"}", true},
        {L"{\"type\":2}", false}, {L"[1]", false}, {L"null\n", false}, {L"{\"source\":\"LD\"}", false},
    };
    // The client appends to its dump, so the expected bytes grow with each notice. After the three
    // exit texts they hold three records, and a notice sent for any later text would show up as a
    // surplus.
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_EQ(IsGameExit(c.launchText, settings), c.notice) << c.launchText;
        if (c.notice)
            expected += ExpectedNotice();
        EXPECT_EQ(Received(), expected) << c.launchText;
    }
}

// Each exit text is still recognised, whatever the settings lack; only the sending is dropped.
TEST_F(PlatformClient, NothingIsSentWithoutLoginSourceOrWindow)
{
    const struct {
        const char* file;
    } cases[] = {
        {"<settings><ldwindowid>@</ldwindowid></settings>"},
        {"<settings><loginsource></loginsource><ldwindowid>@</ldwindowid></settings>"},
        {"<settings><loginsource>LD</loginsource></settings>"},
        {"<settings><loginsource>LD</loginsource><ldwindowid>65535</ldwindowid></settings>"},  // broadcast
        {"<settings><loginsource>LD</loginsource><ldwindowid>x</ldwindowid></settings>"},
        {"not xml"},
    };
    const std::wstring wideWindow = WindowText();
    const std::string windowText(wideWindow.begin(), wideWindow.end());
    for (const auto& c : cases) {
        std::string content = c.file;
        // The @ marks where the real window's number goes, so those cases fail to send for want of
        // a login source and not for want of a window.
        const size_t at = content.find('@');
        if (at != std::string::npos)
            content.replace(at, 1, windowText);
        WriteFileBytes(settings, content);
        EXPECT_TRUE(IsGameExit(L"{type:1}", settings)) << content;
        EXPECT_EQ(Received(), "") << content;
    }
    // A settings file that does not exist behaves like one without the values.
    EXPECT_TRUE(IsGameExit(L"{type:1}", dir.file(L"missing.xml")));
    EXPECT_EQ(Received(), "");
}

// Together with the empty element in the previous test, this shows that the login source must be
// present but need not be "LD".
TEST_F(PlatformClient, AnyLoginSourceLetsTheNoticeGo)
{
    ASSERT_TRUE(WriteSetting(L"ldwindowid", WindowText(), settings));
    ASSERT_TRUE(WriteSetting(L"loginsource", L"web", settings));
    EXPECT_TRUE(IsGameExit(L"{type:1}", settings));
    EXPECT_EQ(Received(), ExpectedNotice());
}
