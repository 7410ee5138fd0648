#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ClientNotice.h"
#include "GameExitNotice.h"
#include "SettingsFile.h"
#include "TestSupport.h"

TEST(ClientNotice, IsTheExact528ByteRecord)
{
    const ClientNoticeRecord record = MakeClientNotice();
    unsigned char expected[528] = {};
    expected[0] = 1;
    expected[4] = '1';
    expected[524] = 1;
    EXPECT_EQ(std::memcmp(&record, expected, sizeof expected), 0);
}

TEST(ClientNotice, AHungClientDoesNotHoldTheSender)
{
    // The client's window thread stops handling messages until the sender has returned: a send
    // without a time limit would wait for ever.
    HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND client = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool received = false;
    std::thread hung([&] {
        client = CreateWindowW(L"STATIC", L"hung client", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetEvent(ready);
        WaitForSingleObject(released, INFINITE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        received = true;
        DestroyWindow(client);
    });
    WaitForSingleObject(ready, INFINITE);
    ASSERT_TRUE(IsWindow(client));
    SendClientNotice(client);
    SetEvent(released);
    hung.join();
    EXPECT_TRUE(received);
    CloseHandle(ready);
    CloseHandle(released);
}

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
    TempDir dir;
    const std::wstring dump = dir.file(L"received.bin");
    const std::wstring settings = dir.file(L"setting.xml");
    FakeClient client{dump};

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
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_EQ(IsGameExit(c.launchText, settings), c.notice) << c.launchText;
        if (c.notice)
            expected += ExpectedNotice();
        EXPECT_EQ(Received(), expected) << c.launchText;
    }
}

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
        const size_t at = content.find('@');
        if (at != std::string::npos)
            content.replace(at, 1, windowText);
        WriteFileBytes(settings, content);
        EXPECT_TRUE(IsGameExit(L"{type:1}", settings)) << content;
        EXPECT_EQ(Received(), "") << content;
    }
    EXPECT_TRUE(IsGameExit(L"{type:1}", dir.file(L"missing.xml")));
    EXPECT_EQ(Received(), "");
}

TEST_F(PlatformClient, AnyLoginSourceLetsTheNoticeGo)
{
    ASSERT_TRUE(WriteSetting(L"ldwindowid", WindowText(), settings));
    ASSERT_TRUE(WriteSetting(L"loginsource", L"web", settings));
    EXPECT_TRUE(IsGameExit(L"{type:1}", settings));
    EXPECT_EQ(Received(), ExpectedNotice());
}
