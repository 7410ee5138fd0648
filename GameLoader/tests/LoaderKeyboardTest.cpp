// The loader's message box answered with the X server's keyboard (xdotool), as a user types:
// Enter is its OK button, Escape its close button, Tab chooses between them without closing it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CustomMsgBox.h"
#include "WindowKit/WindowKit.h"
#include "WindowTestSupport.h"
#include "XKeyboard.h"

using namespace WindowKit;

TEST(MessageBoxKeyboard, EnterAndEscapeAnswerItAndTabOnlyChooses)
{
    OleInitialize(nullptr);
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    const struct {
        std::vector<std::string> keys;
        int result;
        bool ownerClosed;
    } cases[] = {
        {{"Return"}, kMsgBoxOk, true},
        {{"Escape"}, kMsgBoxClosed, true},
        // The close button first in reading order: Tab there, and Enter presses it.
        {{"Tab", "Return"}, kMsgBoxClosed, true},
        {{"Tab", "Tab", "Return"}, kMsgBoxOk, true},
        {{"Tab", "Tab", "space"}, kMsgBoxOk, true},
        // The system's close leaves the owner open.
        {{"alt+F4"}, 0, false},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& k : c.keys)
            what += k + " ";
        RecorderWindow owner;
        int result = -1;
        {
            Helper act([&] {
                HWND box = WaitForWindow(L"CustomMsgBox");
                if (box == nullptr) {
                    ADD_FAILURE() << "no box: " << what;
                    return;
                }
                SetForegroundWindow(box);
                for (int i = 0; i < 100 && GetForegroundWindow() != box; ++i)
                    Sleep(20);
                std::string error;
                EXPECT_TRUE(tolk_test::TypeOnXKeyboard(box, c.keys, error)) << error;
                // Keys that leave the box up: take it down, so the case ends.
                for (int i = 0; i < 100 && IsWindow(box); ++i)
                    Sleep(20);
                if (IsWindow(box))
                    PostMessageW(box, WM_CLOSE, 0, 0);
            });
            result = ShowMessageBox(owner.handle(), L"释放文件出错");
        }
        PumpMessages(100);
        EXPECT_EQ(result, c.result) << what;
        EXPECT_EQ(owner.Of(WM_CLOSE).size(), c.ownerClosed ? 1u : 0u) << what;
    }
    OleUninitialize();
}
